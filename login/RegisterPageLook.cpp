#include "login/RegisterPageLook.h"

#include "net/BaseEntity.h"
#include "widgets/StyleSheetHelper.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

QString RegisterPageLook::backgroundPath()
{
    return isDay() ? QStringLiteral(":/image/login/student_login_background_day.png")
                   : QStringLiteral(":/image/login/student_login_background_night.png");
}

bool RegisterPageLook::isDay()
{
    return StyleSheetHelper::isDayHour(StyleSheetHelper::localTime().hour());
}

void RegisterPageLook::paint(QWidget *page, const QString &backgroundPath, int bgBottom)
{
    QPainter painter(page);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF card(1, 1, page->width() - 2, page->height() - 2);

    QPainterPath fill;
    fill.setFillRule(Qt::WindingFill);
    // Rounded corners of 10 % of each side, as a relative round rectangle draws them.
    fill.addRoundedRect(card, 10, 10, Qt::RelativeSize);
    painter.fillPath(fill, QBrush(Qt::white));

    painter.drawPixmap(QRect(1, 1, page->width() - 2, bgBottom - 2), QPixmap(backgroundPath));

    QPainterPath border;
    border.setFillRule(Qt::WindingFill);
    border.addRoundedRect(card, 8, 8, Qt::RelativeSize);
    QColor colour(20, 20, 20);
    colour.setAlpha(110);
    painter.setPen(colour);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
}

QString RegisterPageLook::failureText(const BaseEntity &entity)
{
    return entity.errorCode == -99 ? QStringLiteral("网络错误，请重试") : entity.errorMsg;
}

void RegisterPageLook::showError(QLabel *warning, QLabel *line, const QString &message)
{
    line->setText(message);
    warning->show();
}

void RegisterPageLook::clearError(QLabel *warning, QLabel *line)
{
    warning->hide();
    line->clear();
}

void RegisterPageLook::addErrorRow(QWidget *parent, QVBoxLayout *column, const QString &lineName,
    const QString &lineSheet, QLabel *&warning, QLabel *&line)
{
    auto *row = new QHBoxLayout;
    warning = new QLabel(parent);
    warning->setObjectName(QStringLiteral("label_warning"));
    warning->setFixedSize(16, 14);
    warning->setStyleSheet(QStringLiteral("background-image: url(:/image/login/icon_warning.png);"));
    line = new QLabel(parent);
    line->setObjectName(lineName);
    line->setFixedSize(280, 20);
    line->setStyleSheet(lineSheet);
    row->addStretch();
    row->addWidget(warning);
    row->addWidget(line);
    row->addStretch();
    column->addLayout(row);
}

QVBoxLayout *RegisterPageLook::addContentColumn(QWidget *page, QWidget *&background)
{
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    background = new QWidget(page);
    background->setObjectName(QStringLiteral("widget_bg"));
    pageLayout->addWidget(background);
    auto *bgLayout = new QVBoxLayout(background);
    bgLayout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(background);
    content->setObjectName(QStringLiteral("widget_content"));
    bgLayout->addWidget(content);
    return new QVBoxLayout(content);
}

QPushButton *RegisterPageLook::addReturnLoginRow(QVBoxLayout *column, const QString &family, int pointSize)
{
    auto *row = new QWidget(column->parentWidget());
    row->setObjectName(QStringLiteral("widget_login"));
    auto *rowLayout = new QHBoxLayout(row);
    auto *back = new QPushButton(QStringLiteral("返回登录"), row);
    back->setObjectName(QStringLiteral("btnReturnLogin"));
    back->setFixedSize(120, 24);
    QFont font(family, pointSize);
    font.setBold(true);
    back->setFont(font);
    back->setCursor(Qt::PointingHandCursor);
    rowLayout->addWidget(back, 0, Qt::AlignHCenter);
    column->addWidget(row);
    return back;
}

void RegisterPageLook::addTitleRow(
    QVBoxLayout *column, const QString &rowName, int helpX, int closeX, QPushButton *&help, QPushButton *&close)
{
    QWidget *content = column->parentWidget();
    auto *title = new QWidget(content);
    title->setObjectName(rowName);
    title->setMinimumSize(370, 30);
    help = new QPushButton(title);
    help->setObjectName(QStringLiteral("pushBtnHelp"));
    help->setGeometry(helpX, 0, 28, 28);
    close = new QPushButton(title);
    close->setObjectName(QStringLiteral("closePushButton"));
    close->setGeometry(closeX, 0, 28, 28);
    column->addWidget(title);
}
