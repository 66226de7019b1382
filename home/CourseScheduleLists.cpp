/*
 * Builds the schedule in one list widget: upcoming lessons on top, then a header with two tabs and
 * the completed or missed lessons below it. loadScheduleLists sends the requests, whose answers
 * may come in any order; a tab page that arrives before the upcoming lessons waits in heldPage, so
 * the order of rows holds. Each tab has its own request, page position and lesson cache, while the
 * open row container, appendPage and loading serve both. A failed or unreadable list answer
 * replaces all rows with one failure row, and loadFailed then drops the successful answers that
 * follow.
 */
#include "home/CourseScheduleLists.h"

#include "core/LogMask.h"
#include "home/CourseCompleteHeader.h"
#include "home/CourseCompleteItem.h"
#include "home/CourseLoadFail.h"
#include "home/CourseMainWidget.h"
#include "home/CourseMicroClass.h"
#include "home/CourseMissedItem.h"
#include "home/CourseNotStartedHeader.h"
#include "home/CourseNotStartedItem.h"
#include "home/CourseSaveComplete.h"
#include "home/CourseSaveUnstarted.h"
#include "home/ReplySlots.h"
#include "home/WidgetNoCourseToBegin.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QDebug>
#include <QListWidget>
#include <QScrollBar>

namespace {

// A list answer carries the lessons' channel keys: only its masked form is logged.
void logResponse(const QString &response)
{
    qInfo().noquote() << QStringLiteral("schedule page: response: %1").arg(maskSecrets(response));
}

QString sizeLine(CourseScheduleLists::Tab tab, int count)
{
    return tab == CourseScheduleLists::Completed ? QStringLiteral("schedule page: completed course size: %1").arg(count)
                                                 : QStringLiteral("schedule page: missed course size: %1").arg(count);
}

// The four page slots of each tab, by Tab.
struct PageSlots
{
    void (CourseScheduleLists::*start)();
    void (CourseScheduleLists::*finish)();
    void (CourseScheduleLists::*success)(QString);
    void (CourseScheduleLists::*failure)(BaseEntity);
};
// Indexed directly with the Tab value, so the entries must stay in the order of the enum,
// completed before missed.
const PageSlots kPageSlots[] = {
    {&CourseScheduleLists::slot_onStart_getCompleteClassList, &CourseScheduleLists::slot_onFinish_getCompleteClassList,
        &CourseScheduleLists::slot_onSuccess_getCompleteClassList,
        &CourseScheduleLists::slot_onFailure_getCompleteClassList},
    {&CourseScheduleLists::slot_onStart_getMissedClassList, &CourseScheduleLists::slot_onFinish_getMissedClassList,
        &CourseScheduleLists::slot_onSuccess_getMissedClassList,
        &CourseScheduleLists::slot_onFailure_getMissedClassList},
};

} // namespace

CourseScheduleLists::CourseScheduleLists(CourseMainWidget *owner, QListWidget *courseList)
    : QObject(owner)
    , window(owner)
    , list(courseList)
{ }

CourseCompleteHeader *CourseScheduleLists::header() const
{
    return completeHeader.data();
}

EntityNetworkReplyHolder *CourseScheduleLists::request(Tab tab) const
{
    return tabs[tab].reply.data();
}

EntityNetworkReplyHolder *CourseScheduleLists::unstartedRequest() const
{
    return unstartedReply.data();
}

QString CourseScheduleLists::emptyText(Tab tab)
{
    return tab == Completed ? kNoCompletedText : kNoMissedText;
}

// ---- loading and state ----

void CourseScheduleLists::loadScheduleLists()
{
    // Requests of an earlier load are ended first, or their answers would add rows to the new
    // list. Disconnecting before abort() keeps signals sent by the abort away from this object.
    for (EntityNetworkReplyHolder *running :
        {unstartedReply.data(), tabs[Completed].reply.data(), tabs[Missed].reply.data(), checkReply.data()}) {
        if (running) {
            running->disconnect(this);
            running->abort();
        }
    }
    StudentApis *api = StudentApis::instance();
    // The make-up check runs only while the completed tab is selected, because on the missed tab
    // the page request below asks for the same first page. Without a check hasMissed keeps its
    // former value.
    if (completedSelected) {
        checkReply = api->getMakeUpLessons(window, 1);
        checkReply->setAutoDelete(true);
        // The missed tab points at the check's holder as well, so one holder can be reached
        // through two pointers; disconnectTab and disconnectCheck therefore each remove only their
        // own slots.
        tabs[Missed].reply = checkReply;
        connect(checkReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
            &CourseScheduleLists::slot_onSuccess_CheckMissedClass);
        connect(checkReply, &EntityNetworkReplyHolder::signal_onFailure, this,
            &CourseScheduleLists::slot_onFailure_CheckMissedClasst);
    }
    unstartedReply = api->getClassList(window);
    unstartedReply->setAutoDelete(true);
    connectReply(unstartedReply, this, &CourseScheduleLists::slot_onStart_getUnstartClassList,
        &CourseScheduleLists::slot_onFinish_getUnstartClassList,
        &CourseScheduleLists::slot_onSuccess_getUnstartClassList,
        &CourseScheduleLists::slot_onFailure_getUnstartClassList);

    // onPage appends to the cache, so the cache has to be empty before page 1 is asked for again,
    // or its lessons would be in it twice.
    tabs[selectedTab()].cache.clear();
    requestPage(selectedTab(), 1);
}

void CourseScheduleLists::resetScheduleState()
{
    // The containers are made as children of the list, so a caller that empties the list does that
    // first, as showScheduleLoadFail does. The selected tab, hasMissed and the caches are not
    // touched here.
    createRowContainers();
    unstartedCount = 0;
    completeCount = 0;
    pageHeld = false;
    unstartedAnswered = false;
    headerPresent = false;
    appendPage = false;
    loadFailed = false;
    tabs[selectedTab()].pageIndex = 0;
    tabs[selectedTab()].totalPages = 0;
}

void CourseScheduleLists::createRowContainers()
{
    // Containers never placed in the list are the list's children only: release them here.
    if (unstartedRow && !unstartedRowPlaced)
        delete unstartedRow.data();
    if (completeRow && !completeRowPlaced)
        delete completeRow.data();
    unstartedRow = new CourseSaveUnstarted(list);
    unstartedRow->hide();
    unstartedRowPlaced = false;
    completeRow = new CourseSaveComplete(list);
    completeRowPlaced = false;
}

void CourseScheduleLists::requestPage(Tab tab, int page)
{
    StudentApis *api = StudentApis::instance();
    EntityNetworkReplyHolder *holder
        = tab == Completed ? api->getClassHistory(window, page) : api->getMakeUpLessons(window, page);
    holder->setAutoDelete(true);
    // Stored before it is connected, so that disconnectTab can later find the request by its tab.
    tabs[tab].reply = holder;
    connectTab(tab, holder);
}

void CourseScheduleLists::connectTab(Tab tab, EntityNetworkReplyHolder *holder)
{
    const PageSlots &page = kPageSlots[tab];
    connectReply(holder, this, page.start, page.finish, page.success, page.failure);
}

void CourseScheduleLists::disconnectTab(Tab tab)
{
    EntityNetworkReplyHolder *holder = tabs[tab].reply;
    if (!holder)
        return;
    // Only the page slots: the same holder may still carry the make-up check's answer.
    const PageSlots &page = kPageSlots[tab];
    disconnectReply(holder, this, page.start, page.finish, page.success, page.failure);
}

void CourseScheduleLists::disconnectCheck()
{
    if (!checkReply)
        return;
    disconnect(checkReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &CourseScheduleLists::slot_onSuccess_CheckMissedClass);
    disconnect(checkReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &CourseScheduleLists::slot_onFailure_CheckMissedClasst);
}

bool CourseScheduleLists::readPage(const QString &response, ClassListPage &page, const char *what)
{
    // The caller's page is written only on success; after false it is unchanged.
    ClassListPageResponse answer;
    if (!parseClassListPageResponse(response, answer)) {
        qCritical("schedule page: the %s answer is no lesson page", what);
        return false;
    }
    page = answer.data;
    return true;
}

bool CourseScheduleLists::droppedWhileFailed(const QString &response)
{
    // Logged before the check, so a dropped answer shows up in the log too. Dropping it keeps late
    // answers from adding rows below the failure row.
    logResponse(response);
    if (!loadFailed)
        return false;
    qCritical("schedule page: course request failed");
    return true;
}

// ---- the make-up check ----

void CourseScheduleLists::slot_onSuccess_CheckMissedClass(QString response)
{
    if (droppedWhileFailed(response))
        return;
    ClassListPageResponse answer;
    if (!parseClassListPageResponse(response, answer)) {
        // An unreadable check counts as a failed one.
        slot_onFailure_CheckMissedClasst(BaseEntity());
        return;
    }
    // Only whether the first page holds a lesson matters here; the lessons themselves are not
    // cached. setHeaderStateFor reads the flag when a header is added or clicked.
    hasMissed = !answer.data.result.isEmpty();
    disconnectCheck();
}

void CourseScheduleLists::slot_onFailure_CheckMissedClasst(BaseEntity baseEntity)
{
    qCritical("slot_onFailure_CheckMissedClasst failed, errorCode:%d, errorMsg:%s", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
    // The lists still build: only the make-up tab stays disabled.
    hasMissed = false;
    disconnectCheck();
}

// ---- answers ----

void CourseScheduleLists::slot_onSuccess_getUnstartClassList(QString response)
{
    if (droppedWhileFailed(response))
        return;
    ClassListPage page;
    if (!readPage(response, page, "upcoming")) {
        showScheduleLoadFail();
        return;
    }
    // Set before the rows are built; from now on a tab page goes straight into the list instead of
    // being held.
    unstartedAnswered = true;
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(QSize(list->width() - 40, 84));
    list->setItemWidget(item, new CourseNotStartedHeader(list));
    const QString line = QStringLiteral("schedule page: unstarted course size: %1").arg(page.result.size());
    if (!page.result.isEmpty()) {
        qInfo().noquote() << line;
        buildUnstartedRows(page.result);
    } else {
        qWarning().noquote() << line;
        addEmptyRow(kNoUnstartedText);
    }
    // The tab page came first and has been waiting; with the upcoming rows in place it can go
    // below them.
    if (pageHeld)
        showHeldPage();
}

void CourseScheduleLists::slot_onStart_getCompleteClassList()
{
    // While this is set, clicks on the header do not switch tabs; each way out of onPage and
    // onPageFailure clears it.
    loading = true;
}

void CourseScheduleLists::slot_onStart_getMissedClassList()
{
    loading = true;
}

void CourseScheduleLists::slot_onSuccess_getCompleteClassList(QString response)
{
    onPage(Completed, response);
}

void CourseScheduleLists::slot_onSuccess_getMissedClassList(QString response)
{
    onPage(Missed, response);
}

void CourseScheduleLists::onPage(Tab tab, const QString &response)
{
    if (droppedWhileFailed(response)) {
        loading = false;
        return;
    }
    ClassListPage page;
    if (!readPage(response, page, tab == Completed ? "completed" : "missed")) {
        loading = false;
        showScheduleLoadFail();
        return;
    }
    // Adding rows now would put them above the upcoming lessons. The page is kept whole and
    // slot_onSuccess_getUnstartClassList shows it later; neither cache nor page index changes
    // until then.
    if (!unstartedAnswered) {
        qCritical("schedule page: bUnStartCourseMsg is false.");
        heldPage = page;
        pageHeld = true;
        loading = false;
        return;
    }
    TabState &state = tabs[tab];
    state.pageIndex = page.page;
    state.totalPages = page.total_page;
    state.cache += page.result;
    if (tab == Completed)
        qInfo().noquote() << QStringLiteral("completeSeveralDaysCourseList count: %1").arg(state.cache.size());
    qInfo().noquote() << QStringLiteral("schedule page: nCurSchedulePageIndex: %1, nTotalSchedulePage: %2")
                             .arg(state.pageIndex)
                             .arg(state.totalPages);
    // A first page needs the header above it, unless a tab switch has left the old one in place,
    // which headerPresent tells. The flag holds for one page only. A further page skips all this
    // and just adds cards.
    if (!appendPage) {
        if (!headerPresent)
            addCompleteHeader();
        headerPresent = false;
        // The cache already includes this page, so it is empty only when the tab has no lessons at
        // all so far.
        if (state.cache.isEmpty()) {
            qWarning().noquote() << sizeLine(tab, page.result.size());
            addEmptyRow(emptyText(tab));
            loading = false;
            return;
        }
    }
    qInfo().noquote() << sizeLine(tab, page.result.size());
    buildCompleteRows(page.result);
    loading = false;
}

void CourseScheduleLists::showHeldPage()
{
    // The held page belongs to the selected tab, because a tab switch clears pageHeld.
    const Tab tab = selectedTab();
    tabs[tab].pageIndex = heldPage.page;
    tabs[tab].totalPages = heldPage.total_page;
    pageHeld = false;
    // The held lessons are the tab's first page: kept in its cache like any page, so a later page
    // and a switch back to this tab continue from them.
    tabs[tab].cache += heldPage.result;
    addCompleteHeader();
    if (heldPage.result.isEmpty()) {
        qWarning("schedule page: there is no task to do.");
        addEmptyRow(emptyText(tab));
    } else {
        buildCompleteRows(heldPage.result);
    }
    // Frees the lessons, which now live in the cache and on the cards.
    heldPage = ClassListPage();
}

// ---- failures ----

void CourseScheduleLists::slot_onFailure_getUnstartClassList(BaseEntity baseEntity)
{
    qCritical("schedule page: unstarted course request failed, errorCode:%d, errorMsg:%s", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
    // A failed upcoming request replaces the whole schedule, even if a tab page has arrived or is
    // being held.
    showScheduleLoadFail();
}

void CourseScheduleLists::slot_onFailure_getCompleteClassList(BaseEntity baseEntity)
{
    onPageFailure(Completed, baseEntity);
}

void CourseScheduleLists::slot_onFailure_getMissedClassList(BaseEntity baseEntity)
{
    onPageFailure(Missed, baseEntity);
}

void CourseScheduleLists::onPageFailure(Tab tab, const BaseEntity &baseEntity)
{
    qCritical("schedule page: %s course request failed, errorCode:%d, errorMsg:%s",
        tab == Completed ? "completed" : "missed", baseEntity.errorCode, qUtf8Printable(baseEntity.errorMsg));
    loading = false;
    showScheduleLoadFail();
}

void CourseScheduleLists::showScheduleLoadFail()
{
    // The window is in the middle of emptying the list; clearing it again from inside that would
    // disturb the running loop over its rows.
    if (window->isClearingList()) {
        qCritical("schedule page: isDoingFreeListWidget is true.");
        return;
    }
    window->clearListWidget(list);
    list->clear();
    // The reset follows the clearing, because it creates new containers inside the list. It also
    // sets loadFailed to false, so the flag can be raised only at the end of this method. A second
    // failure simply builds the failure row anew.
    resetScheduleState();
    auto *failure = new CourseLoadFail(list);
    connect(failure, &CourseLoadFail::signal_updateSchedule, window, &CourseMainWidget::slot_onUpdateAllSchedule);
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(failure->size());
    list->setItemWidget(item, failure);
    loadFailed = true;
}

// ---- rows ----

void CourseScheduleLists::addCompleteHeader()
{
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(QSize(list->width() - 40, 74));
    completeHeader = new CourseCompleteHeader(list);
    list->setItemWidget(item, completeHeader);
    connect(completeHeader, &CourseCompleteHeader::signal_CourseHeaderClicked, this,
        &CourseScheduleLists::slot_UnstartCompleteCourceSwitch);
    // Remembered so that a tab switch can remove everything below the header and leave the
    // upcoming rows above it alone.
    headerRowIndex = list->row(item);
    setHeaderStateFor(completedSelected ? Completed : Missed);
}

void CourseScheduleLists::setHeaderStateFor(int idx)
{
    if (!completeHeader)
        return;
    if (hasMissed) {
        // With missed lessons the header first gets state 3 and then the state of the chosen tab;
        // without any it stays in state 2, whichever tab is asked for.
        completeHeader->setState(3);
        if (idx == Completed || idx == Missed)
            completeHeader->setState(idx);
    } else {
        completeHeader->setState(2);
    }
}

void CourseScheduleLists::addEmptyRow(const QString &text)
{
    // Created without a parent, since setItemWidget hands the widget over to the list.
    auto *empty = new WidgetNoCourseToBegin;
    empty->setText(text);
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(QSize(871, 128));
    list->setItemWidget(item, empty);
}

QListWidgetItem *CourseScheduleLists::addRow(QWidget *container)
{
    auto *item = new QListWidgetItem(list);
    // The row takes the container's height at this moment, so the container must have its height
    // before it is added; later width changes do not alter the item.
    item->setSizeHint(QSize(list->width(), container->height()));
    list->setItemWidget(item, container);
    return item;
}

void CourseScheduleLists::buildUnstartedRows(const QVector<BookedCourseDetail> &lessons)
{
    if (!unstartedRow) {
        qCritical("schedule page: curUnstartCourseObj is null.");
        return;
    }
    // createRowContainers hides the first container, so it is shown here once there are lessons
    // for it.
    unstartedRow->setVisible(!lessons.isEmpty());
    for (const BookedCourseDetail &lesson : lessons) {
        // A full row is closed only when another lesson follows, so an exact multiple leaves no
        // empty row behind. If kUnstartedPerRow were 3, four lessons would give a row of three
        // and, after the loop, a row with one card.
        if (unstartedCount >= kUnstartedPerRow) {
            addRow(unstartedRow);
            unstartedRow->setFixedWidth(kUnstartedPerRow * kUnstartedCardWidth);
            unstartedRow = new CourseSaveUnstarted(list);
            unstartedCount = 0;
        }
        auto *card = new CourseNotStartedItem(unstartedRow);
        card->setCourseInfo(lesson);
        connect(card, &CourseNotStartedItem::signal_clickedJoinClass, window, &CourseMainWidget::slot_clickedJoinClass);
        unstartedRow->addCard(card);
        ++unstartedCount;
    }
    addRow(unstartedRow);
    unstartedRowPlaced = true;
    // The last row is only as wide as its cards, so a part-filled row does not spread them over
    // the full width.
    if (unstartedCount > 0)
        unstartedRow->setFixedWidth(unstartedCount * kUnstartedCardWidth);
}

void CourseScheduleLists::newCompleteContainer()
{
    // The former container is not deleted here: a placed one belongs to its list row, and an
    // unplaced one has to be deleted by the caller beforehand.
    completeRow = new CourseSaveComplete(list);
    completeCount = 0;
    completeRowPlaced = false;
}

void CourseScheduleLists::addCompleteCard(const BookedCourseDetail &lesson)
{
    CourseMicroClass *micro = window->microClass();
    CourseRecordCardBase *card = nullptr;
    // The card type follows the selected tab, not the lesson, so only lessons of that tab may be
    // passed in. refillCompleteTab keeps to this by disconnecting the other tab's request.
    if (completedSelected) {
        auto *completed = new CourseCompleteItem(completeRow);
        completed->setCourseInfo(lesson);
        card = completed;
    } else {
        auto *missed = new CourseMissedItem(completeRow);
        missed->setCourseInfo(lesson);
        card = missed;
    }
    connect(card, &CourseRecordCardBase::signal_clickedMicroClass, micro, &CourseMicroClass::slot_clickedMicroClass);
    completeRow->addCourseItem(card);
    ++completeCount;
}

void CourseScheduleLists::buildCompleteRows(const QVector<BookedCourseDetail> &lessons)
{
    if (!completeRow) {
        qCritical("schedule page: curCompleteCourseObj is null.");
        return;
    }
    // Index of the first lesson without a card; filling up the old row moves it on, and the loop
    // below continues from there.
    int next = 0;
    if (appendPage) {
        // The last row is in the list already when it holds cards: fill it up first.
        if (completeCount > 0 && completeCount < kCompletePerRow) {
            while (completeCount < kCompletePerRow && next < lessons.size())
                addCompleteCard(lessons.at(next++));
            completeRow->setFixedWidth(completeCount * kCompleteCardWidth);
        }
        qInfo().noquote() << QStringLiteral("schedule page: %1").arg(completeCount);
        // Used up here, so the flag applies to one page only and the next first page is again
        // handled as one.
        appendPage = false;
        // All lessons fitted into the old row, or there were none; that row is already in the
        // list, so nothing is left to place.
        if (next >= lessons.size())
            return;
        if (completeCount >= kCompletePerRow)
            newCompleteContainer();
    }
    // Were kCompletePerRow 4, with three cards in the last row and six new lessons, the first
    // would complete that row, the next four would fill a new one, and the sixth would start
    // another that is placed after the loop.
    for (; next < lessons.size(); ++next) {
        if (completeCount >= kCompletePerRow) {
            // A container placed earlier must not get a second list item, hence the check before
            // addRow.
            if (!completeRowPlaced)
                addRow(completeRow);
            completeRowPlaced = true;
            completeRow->setFixedWidth(kCompletePerRow * kCompleteCardWidth);
            newCompleteContainer();
        }
        addCompleteCard(lessons.at(next));
    }
    // An empty container stays out of the list and waits for later cards; createRowContainers or a
    // tab switch deletes it if none come.
    if (completeCount > 0 && !completeRowPlaced) {
        addRow(completeRow);
        completeRowPlaced = true;
        completeRow->setFixedWidth(completeCount * kCompleteCardWidth);
    }
}

bool CourseScheduleLists::showNextCachedPage()
{
    TabState &state = tabs[selectedTab()];
    // pageIndex counts the pages shown, so this is the first lesson not yet on a card. With three
    // full pages cached and pageIndex 1 after a switch, two calls show pages 2 and 3; the third
    // finds start equal to the cache size and returns false.
    const int start = state.pageIndex * kPageLessons;
    if (state.cache.size() <= start)
        return false;
    const QVector<BookedCourseDetail> lessons = state.cache.mid(start, kPageLessons);
    ++state.pageIndex;
    // Must be set before the build, so that the cards continue in the last row instead of starting
    // below it.
    appendPage = true;
    buildCompleteRows(lessons);
    return true;
}

// ---- paging and tabs ----

void CourseScheduleLists::onSliderChanged(int value)
{
    // Reaching the very end of the scroll range asks for more lessons, by a signal of the window
    // and not by a direct call.
    if (value == list->verticalScrollBar()->maximum())
        emit window->signal_updateCompletedSchedule();
}

void CourseScheduleLists::onUpdateSchedule()
{
    // Lessons already cached are shown first; the server is asked only when the cache has nothing
    // further.
    if (showNextCachedPage())
        return;
    const Tab tab = selectedTab();
    // Also stops before the first answer, when both numbers are 0. With pageIndex 2 of 5, page 3
    // is requested; the index moves on only when an answer is handled, so asking again meanwhile
    // requests page 3 once more.
    if (tabs[tab].pageIndex >= tabs[tab].totalPages)
        return;
    // A page still loading is left to run unheard: its answer would repeat this one.
    disconnectTab(tab);
    requestPage(tab, tabs[tab].pageIndex + 1);
    // Tells onPage to add no header and buildCompleteRows to fill up the last row first.
    appendPage = true;
}

void CourseScheduleLists::slot_UnstartCompleteCourceSwitch(int idx)
{
    // A switch during a page request is ignored, so the cards being loaded still match the
    // selected tab when they arrive.
    if (loading)
        return;
    if (idx != Completed && idx != Missed)
        return;
    // Done before the check for the same tab, so a click on the current tab still sets the header
    // to its proper state.
    setHeaderStateFor(idx);
    if ((idx == Completed) == completedSelected)
        return;
    completedSelected = idx == Completed;

    // The index stays the same because the rows below move up after each removal. The widget is
    // fetched before removeItemWidget, as the item no longer knows it afterwards; takeItem passes
    // the item to the caller, who has to delete it.
    while (list->count() > headerRowIndex + 1) {
        QListWidgetItem *item = list->item(headerRowIndex + 1);
        QWidget *row = list->itemWidget(item);
        list->removeItemWidget(item);
        delete row;
        delete list->takeItem(headerRowIndex + 1);
    }
    // A placed container was deleted with its row above, which leaves this pointer null; only one
    // that never got a row is left to delete.
    if (completeRow && !completeRowPlaced)
        delete completeRow.data();
    newCompleteContainer();
    pageHeld = false;
    loadFailed = false;
    appendPage = false;
    refillCompleteTab();
}

void CourseScheduleLists::refillCompleteTab()
{
    // The header row survived the switch, so the first page from the server must not add another.
    headerPresent = true;
    const Tab tab = selectedTab();
    // The tab left behind may still have a page on its way; it must not land under this tab.
    disconnectTab(tab == Completed ? Missed : Completed);
    TabState &state = tabs[tab];
    if (!state.cache.isEmpty()) {
        // Only the first page of the cache is shown, and pageIndex restarts at 1 to match;
        // showNextCachedPage brings the others as the user scrolls. totalPages still holds from
        // the earlier answer.
        buildCompleteRows(state.cache.mid(0, kPageLessons));
        state.pageIndex = 1;
        return;
    }
    // An empty cache means the tab was not loaded yet or had no lessons; both cases ask the
    // server.
    requestPage(tab, 1);
}
