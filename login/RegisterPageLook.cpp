/*
 * Paints and words the input pages without holding any state: the caller passes the page, the
 * picture path and the labels with each call. The card is built in layers, first the white fill,
 * then the picture, then the border, so the order of drawing decides what stays visible.
 */
#include "login/RegisterPageLook.h"

#include "net/BaseEntity.h"
#include "widgets/StyleSheetHelper.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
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
    // One pixel in on every side, so a 400 by 552 page gets a 398 by 550 card.
    const QRectF card(1, 1, page->width() - 2, page->height() - 2);

    QPainterPath fill;
    fill.setFillRule(Qt::WindingFill);
    // Rounded corners of 10 % of each side, as a relative round rectangle draws them.
    fill.addRoundedRect(card, 10, 10, Qt::RelativeSize);
    painter.fillPath(fill, QBrush(Qt::white));

    // Scaled to fit the rectangle; a bgBottom of 300 fills rows 1 to 298.
    painter.drawPixmap(QRect(1, 1, page->width() - 2, bgBottom - 2), QPixmap(backgroundPath));

    QPainterPath border;
    border.setFillRule(Qt::WindingFill);
    // The 8 is a percentage of half the width and half the height, so the corners are elliptical:
    // about 16 by 22 pixels on a 398 by 550 card.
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
