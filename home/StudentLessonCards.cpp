/*
 * Shows a student's lessons as rows of cards inside a scroll area, drawn from three server lists.
 * reload() starts one request per list, and each answer or failure is marked in m_answered before
 * rebuild() is called. rebuild() draws nothing until all three marks are set, so whichever list
 * comes last triggers the drawing. One failed list is enough to show the reload page instead, and
 * its signal leads back to reload(). A change of record tab redraws from the stored m_lessons
 * without asking the server.
 */
#include "home/StudentLessonCards.h"

#include "home/CourseCompleteHeader.h"
#include "home/CourseCompleteItem.h"
#include "home/CourseLoadFail.h"
#include "home/CourseMissedItem.h"
#include "home/CourseNotStartedHeader.h"
#include "home/CourseNotStartedItem.h"
#include "home/CourseSaveComplete.h"
#include "home/CourseSaveUnstarted.h"
#include "home/WidgetNoCourseToBegin.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QDebug>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kUpcomingPerRow = 2;
constexpr int kRecordsPerRow = 3;

} // namespace

StudentLessonCards::StudentLessonCards(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widgetLessonCards"));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollLessonCards"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("widgetLessonCardsContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    // setWidget hands m_content, created without a parent, to the scroll area. It comes after the
    // layout is set, because QScrollArea does not show a widget whose layout is added later.
    scroll->setWidget(m_content);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void StudentLessonCards::reload()
{
    m_failed = false;
    for (int list = 0; list < ListCount; ++list)
        request(list);
}

void StudentLessonCards::request(int list)
{
    if (m_replies[list]) {
        m_replies[list]->abort();
        m_replies[list]->deleteLater();
    }
    // Taking the mark back holds rebuild() until this list has answered again, so the cards
    // already drawn stay on screen during a reload.
    m_answered[list] = false;
    auto *apis = StudentApis::instance();
    EntityNetworkReplyHolder *reply = list == Upcoming ? apis->getClassList(this)
        : list == Completed                            ? apis->getClassHistory(this, 1)
                                                       : apis->getMakeUpLessons(this, 1);
    reply->setAutoDelete(true);
    m_replies[list] = reply;
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        [this, list](const QString &response) { slot_onAnswer(list, response); });
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
        [this, list](const BaseEntity &baseEntity) { slot_onFailure(list, baseEntity); });
}

void StudentLessonCards::slot_onAnswer(int list, const QString &response)
{
    ClassListPageResponse answer;
    if (!parseClassListPageResponse(response, answer)) {
        qWarning("lesson cards: the answer of list %d is not a lesson page", list);
        // An unreadable answer takes the failure path so that the list still counts as answered;
        // returning without the mark would keep rebuild() waiting for it.
        slot_onFailure(list, BaseEntity(-1, QStringLiteral("unreadable")));
        return;
    }
    m_lessons[list] = answer.data.result;
    m_answered[list] = true;
    rebuild();
}

void StudentLessonCards::slot_onFailure(int list, const BaseEntity &baseEntity)
{
    qWarning().noquote() << "lesson cards: list" << list << "failed:" << baseEntity.toString();
    m_answered[list] = true;
    // The flag outlives later good answers: if list 0 fails and lists 1 and 2 succeed, the last
    // rebuild() still shows the reload page. Only reload() clears it.
    m_failed = true;
    rebuild();
}

void StudentLessonCards::clearContent()
{
    // The header is among the widgets removed below, so the pointer is dropped first and cannot
    // dangle.
    m_recordHeader = nullptr;
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        // Deletion waits for the event loop because a rebuild can start inside a click signal of
        // the header being removed. The layout item does not own its widget and is deleted
        // separately; the stretch has an item but no widget.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void StudentLessonCards::rebuild()
{
    for (bool answered : m_answered) {
        if (!answered)
            return;
    }
    clearContent();
    if (m_failed) {
        auto *failed = new CourseLoadFail(m_content);
        connect(failed, &CourseLoadFail::signal_updateSchedule, this, &StudentLessonCards::reload);
        m_contentLayout->addWidget(failed);
        return;
    }
    addUpcoming();
    addRecords();
    m_contentLayout->addStretch();
}

void StudentLessonCards::addUpcoming()
{
    m_contentLayout->addWidget(new CourseNotStartedHeader(m_content));
    const auto &lessons = m_lessons[Upcoming];
    if (lessons.isEmpty()) {
        auto *none = new WidgetNoCourseToBegin(m_content);
        none->setText(tr("暂无待上课程"));
        m_contentLayout->addWidget(none);
        return;
    }
    CourseSaveUnstarted *row = nullptr;
    for (int i = 0; i < lessons.size(); ++i) {
        // A new row starts at every second card: five lessons open rows at i = 0, 2 and 4, and the
        // last row holds a single card. The first pass always opens one, so row is never null
        // below.
        if (i % kUpcomingPerRow == 0) {
            row = new CourseSaveUnstarted(m_content);
            m_contentLayout->addWidget(row);
        }
        auto *card = new CourseNotStartedItem(row);
        card->setCourseInfo(lessons.at(i));
        connect(
            card, &CourseNotStartedItem::signal_clickedJoinClass, this, &StudentLessonCards::signal_clickedJoinClass);
        row->addCourseItem(card);
    }
}

void StudentLessonCards::addRecords()
{
    m_recordHeader = new CourseCompleteHeader(m_content);
    m_recordHeader->setMakeUpVisible(!m_lessons[Missed].isEmpty());
    m_recordHeader->setHeaderState(m_recordTab);
    connect(m_recordHeader, &CourseCompleteHeader::signal_CourseHeaderClicked, this,
        &StudentLessonCards::slot_onHeaderClicked);
    m_contentLayout->addWidget(m_recordHeader);
    const bool missed = m_recordTab == 1;
    const auto &lessons = m_lessons[missed ? Missed : Completed];
    if (lessons.isEmpty()) {
        auto *none = new WidgetNoCourseToBegin(m_content);
        none->setText(missed ? tr("暂无待补课程") : tr("暂无已上课程"));
        m_contentLayout->addWidget(none);
        return;
    }
    CourseSaveComplete *row = nullptr;
    for (int i = 0; i < lessons.size(); ++i) {
        // The same scheme with three to a row: seven lessons open rows at i = 0, 3 and 6.
        if (i % kRecordsPerRow == 0) {
            row = new CourseSaveComplete(m_content);
            m_contentLayout->addWidget(row);
        }
        if (missed) {
            auto *card = new CourseMissedItem(row);
            card->setCourseInfo(lessons.at(i));
            connect(
                card, &CourseMissedItem::signal_clickedMicroClass, this, &StudentLessonCards::signal_clickedMicroClass);
            row->addCourseItem(card);
        } else {
            auto *card = new CourseCompleteItem(row);
            card->setCourseInfo(lessons.at(i));
            connect(card, &CourseCompleteItem::signal_clickedMicroClass, this,
                &StudentLessonCards::signal_clickedMicroClass);
            row->addCourseItem(card);
        }
    }
}

void StudentLessonCards::slot_onHeaderClicked(int idx)
{
    // Clicking the tab already shown, or the missed tab while that list is empty, changes nothing
    // and spares a rebuild.
    if (idx == m_recordTab || (idx == 1 && m_lessons[Missed].isEmpty()))
        return;
    m_recordTab = idx;
    // The header itself goes with the rebuild, after this click has been handled.
    rebuild();
}
