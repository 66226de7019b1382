#include "classroom/QTrophyTipsWidget.h"

#include <QMouseEvent>

QTrophyTipsWidget::QTrophyTipsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widgetTrophyTips"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(160, 60);
    setStyleSheet(QStringLiteral("#widgetTrophyTips{border-image: url(:/image/class/trophyTips0.png);}"));
}

void QTrophyTipsWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    emit signal_toSendPressMsg();
}
