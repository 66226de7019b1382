// The texts and the cover picture the lesson cards share: time labels, the lesson's end, the unit name's
// elision.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class QLabel;
class QListWidget;
class QWidget;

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

    // Upcoming card: the date and time labels of begin_time; a lesson without a chosen time says so
    // rather than show the first day of 1970.
    static void showUpcomingTime(QLabel *date, QLabel *hours, const QString &beginTime, const QDate &today);
    // A step frame and its flag: shown with the server's state, the flag hidden on a test lesson.
    static void showStep(QWidget *frame, QWidget *flag, bool shown, bool done, bool testLesson);
    // The cancel link: hidden when the lesson cannot be cancelled (0), else in the look of its state
    // (1 allowed, 2 closed).
    static void showCancelLink(QLabel *link, int canCancel);

    // Empties a lesson list, deleting each row's card with its row.
    static void clearList(QListWidget *list);

    // Shows the downloaded cover: resets the placeholder style, then the picture scaled into the label,
    // aligned to the top. An unreadable file leaves an empty picture.
    static void showCover(QLabel *label, const QString &filePath, const QString &resetStyle);
    // The picture alone, scaled into the label and aligned to the top.
    static void showCoverPicture(QLabel *label, const QString &filePath);
};
