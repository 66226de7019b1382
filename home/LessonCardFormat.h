// The texts and the cover picture the lesson cards share: time labels, the lesson's end, the unit name's
// elision.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class QLabel;

class LessonCardFormat
{
public:
    // Every lesson lasts 25 minutes; the end wraps past midnight to 00.
    static QString endTimeText(int hour, int minute);
    // The lesson's start as local time; a begin_time that is not a number reads as 0.
    static QDateTime startOf(const QString &beginTime);
    // "hh:mm-" and the end time.
    static QString timeRangeText(const QDateTime &start);
    // Upcoming card: the weekday with " (今日)" or " (明日)", else the date "yyyy-MM-dd".
    static QString dateLabelText(const QDateTime &start, const QDate &today);
    // Completed and missed cards: "yyyy-MM-dd " and the time range.
    static QString dateTimeText(const QDateTime &start);

    // Widest unit name shown whole, measured with a default font of 14 points.
    static constexpr int kUnitNameWidth = 432;
    static QString elidedUnitName(const QString &name);
    static int unitNameWidth(const QString &name);

    // Shows the downloaded cover: resets the placeholder style, then the picture scaled into the label,
    // aligned to the top. An unreadable file leaves an empty picture.
    static void showCover(QLabel *label, const QString &filePath, const QString &resetStyle);
};
