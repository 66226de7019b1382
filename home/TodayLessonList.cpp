/*
 * Requests one day's booked lessons and shows them as rows in a list widget. A reload replaces the
 * request still under way, and both the success and the failure handler end with signal_reloaded,
 * so a listener can rely on it for either outcome. The old rows are cleared only once a new answer
 * has been parsed, which keeps them on screen after a failed or unreadable one.
 */
#include "home/TodayLessonList.h"

#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TodayLessonList::TodayLessonList(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("widgetTodayLessons"));
    m_list->setObjectName(QStringLiteral("listTodayLessons"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
}

void TodayLessonList::reload(qint64 dayStart)
{
    // An earlier request is dropped so that its late answer can't overwrite the newer one. The
    // QPointer is null once that holder has been deleted, which makes the test valid at any later
    // call.
    if (m_reply) {
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_reply = StudentApis::instance()->getBookedClass(this, dayStart);
    m_reply->setAutoDelete(true);
    connect(
        m_reply, &EntityNetworkReplyHolder::signal_onSuccess, this, &TodayLessonList::slot_onSuccess_getBookedClass);
    connect(
        m_reply, &EntityNetworkReplyHolder::signal_onFailure, this, &TodayLessonList::slot_onFailure_getBookedClass);
}

void TodayLessonList::slot_onSuccess_getBookedClass(const QString &response)
{
    BookedCourseDetailsResponse answer;
    if (!parseBookedCourseDetailsResponse(response, answer)) {
        qCritical("from json to BookedCourseDetails failed");
        emit signal_reloaded();
        return;
    }
    m_list->clear();
    // The answer groups lessons by day; the groups are flattened in the order received, without
    // sorting. An answer without lessons leaves an empty list.
    for (const BookedCourseDetails &day : answer.data) {
        for (const BookedCourseDetail &lesson : day.data)
            addLesson(lesson);
    }
    qInfo("today's lessons: %d", m_list->count());
    emit signal_reloaded();
}

void TodayLessonList::slot_onFailure_getBookedClass(const BaseEntity &baseEntity)
{
    qWarning().noquote() << "getBookedClass failed:" << baseEntity.toString();
    emit signal_reloaded();
}

void TodayLessonList::addLesson(const BookedCourseDetail &lesson)
{
    // Created without a parent, because setItemWidget() below hands it to the list.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("widgetLesson_") + lesson.id);
    auto *layout = new QHBoxLayout(row);
    // The start time is text in epoch seconds and is shown in local time. Unreadable text converts
    // to 0, which is the start of 1970.
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(lesson.begin_time.toLongLong());
    // All three values go into one arg() call, so a "%1" inside a course name is not taken for a
    // placeholder.
    auto *text
        = new QLabel(QStringLiteral("%1  %2  %3")
                         .arg(begin.toString(QStringLiteral("HH:mm")), lesson.materials.cname, lesson.materials.mname),
            row);
    text->setObjectName(QStringLiteral("labelLesson_") + lesson.id);
    auto *join = new QPushButton(tr("Join"), row);
    join->setObjectName(QStringLiteral("btnJoin_") + lesson.id);
    // The lesson is captured by value: the reference points into an answer that is gone by the
    // time of a click.
    connect(join, &QPushButton::clicked, this, [this, lesson] { emit signal_clickedJoinClass(lesson); });
    layout->addWidget(text, 1);
    layout->addWidget(join);
    auto *item = new QListWidgetItem(m_list);
    // An item doesn't take its height from its widget, so the hint is copied, and only after the
    // layout has been filled.
    item->setSizeHint(row->sizeHint());
    m_list->setItemWidget(item, row);
}
