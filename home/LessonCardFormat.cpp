#include "home/LessonCardFormat.h"

#include "core/TimeUtil.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>

QString LessonCardFormat::endTimeText(int hour, int minute)
{
    const int total = minute + 25;
    int endHour = hour + total / 60;
    if (endHour >= 24)
        endHour = 0;
    return QStringLiteral("%1:%2").arg(endHour, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

QDateTime LessonCardFormat::startOf(const QString &beginTime)
{
    return QDateTime::fromSecsSinceEpoch(beginTime.toLongLong());
}

QString LessonCardFormat::timeRangeText(const QDateTime &start)
{
    return start.toString(QStringLiteral("hh:mm")) + QLatin1Char('-')
        + endTimeText(start.time().hour(), start.time().minute());
}

QString LessonCardFormat::dateLabelText(const QDateTime &start, const QDate &today)
{
    const QString weekday = start.toString(QStringLiteral("ddd"));
    switch (today.daysTo(start.date())) {
    case 0:
        return weekday + QStringLiteral(" (今日)");
    case 1:
        return weekday + QStringLiteral(" (明日)");
    default:
        return formatDate(start, QStringLiteral("yyyy-MM-dd"));
    }
}

QString LessonCardFormat::dateTimeText(const QDateTime &start)
{
    return start.toString(QStringLiteral("yyyy-MM-dd ")) + timeRangeText(start);
}

int LessonCardFormat::unitNameWidth(const QString &name)
{
    QFont font;
    font.setPointSize(14);
    return QFontMetrics(font).horizontalAdvance(name);
}

QString LessonCardFormat::elidedUnitName(const QString &name)
{
    if (unitNameWidth(name) <= kUnitNameWidth)
        return name;
    QFont font;
    font.setPointSize(14);
    return QFontMetrics(font).elidedText(name, Qt::ElideRight, kUnitNameWidth);
}

void LessonCardFormat::showCover(QLabel *label, const QString &filePath, const QString &resetStyle)
{
    label->setStyleSheet(resetStyle);
    const QImage image(filePath);
    QPixmap picture;
    if (!image.isNull())
        picture = QPixmap::fromImage(
            image.scaled(label->width(), label->height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    label->setAlignment(Qt::AlignTop);
    label->setPixmap(picture);
}
