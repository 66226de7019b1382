#include "media/MaterialListPanelForm.h"

#include "widgets/BaseMainWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

void MaterialListPanelForm::setupUi(BaseMainWidget *panel, const QString &title, const QString &outerLayoutName)
{
    panel->setFixedSize(310, 422);
    panel->setWindowFlags(panel->windowFlags() | Qt::FramelessWindowHint);
    panel->setResizable(false);

    auto *outer = new QVBoxLayout(panel);
    outer->setObjectName(outerLayoutName);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    widgetRoot = new QWidget(panel);
    widgetRoot->setObjectName(QStringLiteral("widgetRoot"));
    widgetRoot->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(widgetRoot);
    auto *rootLayout = new QVBoxLayout(widgetRoot);
    rootLayout->setObjectName(QStringLiteral("verticalLayout"));
    rootLayout->setSpacing(0);
    rootLayout->setContentsMargins(1, 1, 1, 1);

    auto *header = new QHBoxLayout();
    header->setObjectName(QStringLiteral("horizontalLayout"));
    header->setSpacing(0);
    header->setContentsMargins(16, 10, 16, 10);
    labelTitle = new QLabel(title, widgetRoot);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    closePushButton = new QPushButton(widgetRoot);
    closePushButton->setObjectName(QStringLiteral("closePushButton"));
    closePushButton->setFixedSize(20, 20);
    closePushButton->setCursor(Qt::PointingHandCursor);
    header->addWidget(labelTitle);
    header->addStretch(1);
    header->addWidget(closePushButton);
    rootLayout->addLayout(header);

    widgetContent = new QWidget(widgetRoot);
    widgetContent->setObjectName(QStringLiteral("widgetContent"));
    vlayoutContent = new QVBoxLayout(widgetContent);
    vlayoutContent->setObjectName(QStringLiteral("vlayoutContent"));
    vlayoutContent->setSpacing(0);
    vlayoutContent->setContentsMargins(0, 0, 0, 0);
    listWidget = new QListWidget(widgetContent);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    listWidget->setFocusPolicy(Qt::NoFocus);
    listWidget->setFrameShape(QFrame::NoFrame);
    listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vlayoutContent->addWidget(listWidget);
    rootLayout->addWidget(widgetContent, 1);
}
