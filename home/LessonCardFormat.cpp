/*
 * Turns a lesson's begin time into the labels of its card and sets the card's step frames, cancel
 * link, lists and cover. The time texts build on each other: a start becomes a range through
 * endTimeText(), and the date labels put a day or weekday in front or beside it. Nothing is kept
 * between calls, so what a label shows follows from the arguments and from the label's own size
 * and look.
 */
#include "home/LessonCardFormat.h"

#include "core/TimeUtil.h"
#include "widgets/StepFlag.h"
#include "widgets/StyleSheetUtil.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QVariant>

QString LessonCardFormat::endTimeText(int hour, int minute)
{
    // The minutes are summed first and the hour takes the carry. For 23:50 the total is 75, so the
    // hour becomes 24, wraps to 0, and the text is "00:15".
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
    // The student's windows are Chinese: the day's name is too, whatever the system's locale ("周一").
    const QString weekday = QLocale(QLocale::Chinese, QLocale::China).toString(start, QStringLiteral("ddd"));
    // Calendar days are compared, not hours: at 23:50 a lesson starting at 00:10 already counts as
    // tomorrow. A past date gives a negative number and gets the plain date.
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
    // The font must stay the same as in elidedUnitName(), or the width test and the cut would
    // disagree.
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

void LessonCardFormat::showUpcomingTime(QLabel *date, QLabel *hours, const QString &beginTime, const QDate &today)
{
    if (beginTime.isEmpty() || beginTime == QLatin1String("0")) {
        date->setText(QStringLiteral("未选时间"));
        date->adjustSize();
        hours->clear();
        return;
    }
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(qint64(beginTime.toULongLong()));
    date->setText(dateLabelText(begin, today));
    date->adjustSize();
    hours->setText(timeRangeText(begin));
}

void LessonCardFormat::showStep(QWidget *frame, QWidget *flag, bool shown, bool done, bool testLesson)
{
    frame->setVisible(shown);
    if (!shown)
        return;
    // The flag is hidden before its look is set, so a test lesson leaves the flag's done state as
    // it was.
    if (testLesson) {
        flag->hide();
        return;
    }
    flag->show();
    setStepFlagDone(flag, done);
}

void LessonCardFormat::showCancelLink(QLabel *link, int canCancel)
{
    if (canCancel == 0) {
        link->hide();
        return;
    }
    link->show();
    // A value other than 0, 1 or 2 shows the link in the look it already has.
    if (canCancel == 1)
        StyleSheetUtil::setLook(link, "cancelState", QStringLiteral("allowed"));
    else if (canCancel == 2)
        StyleSheetUtil::setLook(link, "cancelState", QStringLiteral("closed"));
}

void LessonCardFormat::clearList(QListWidget *list)
{
    while (list->count() > 0) {
        // Row 0 is taken each round because the remaining rows move up. The widget is fetched
        // while the item is still in the list, and takeItem() hands the item over, so it is
        // deleted here.
        QListWidgetItem *item = list->item(0);
        QWidget *widget = list->itemWidget(item);
        list->removeItemWidget(item);
        delete widget;
        delete list->takeItem(0);
    }
}

void LessonCardFormat::showCover(QLabel *label, const QString &filePath, const QString &resetStyle)
{
    label->setStyleSheet(resetStyle);
    showCoverPicture(label, filePath);
}

void LessonCardFormat::showCoverPicture(QLabel *label, const QString &filePath)
{
    // The picture is scaled to the label's present size, so the label must be laid out first. A
    // 200 by 100 image in a 100 by 100 label becomes 100 by 50.
    const QImage image(filePath);
    QPixmap picture;
    if (!image.isNull())
        picture = QPixmap::fromImage(
            image.scaled(label->width(), label->height(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // At the top of its place and centred across it: a picture narrower than its label does not hang on
    // the card's edge.
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    label->setPixmap(picture);
}
