/*
 * Builds a student's schedule page: upcoming lessons in rows of cards, then a header with two
 * tabs, then the lessons of the chosen history, completed or make-up. The upcoming list and the
 * first history page are requested together, and the list is rebuilt only once both have been
 * received. Further history pages, asked for when the scroll bar reaches its end, and the page
 * loaded after a tab switch go below the header already there. showingCompleted selects the
 * history in use, and a set of flags tells a first load from an appended page, a kept header or a
 * failed load. A failed or unreadable answer replaces the whole list with one row that can ask for
 * a reload.
 */
#include "home/StudentCoursePage.h"

#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "core/SignalQueueMgr.h"
#include "home/CourseCompleteHeader.h"
#include "home/CourseLoadFail.h"
#include "home/CourseNotStartedHeader.h"
#include "home/CoursePageLessonWindows.h"
#include "home/CourseSaveUnstarted.h"
#include "home/GlobalAppMgr.h"
#include "home/LessonCardFormat.h"
#include "home/ReplySlots.h"
#include "home/StudentCompleteCoursItem.h"
#include "home/StudentMinorPage.h"
#include "home/StudentNotStartCourseItem.h"
#include "home/WidgetNoCourseToBegin.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/ToastWidget.h"

#include "ui_StudentCoursePage.h"

#include <QDebug>
#include <QEvent>
#include <QLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr int kToastMs = 2000;
constexpr int kToastLowerPart = 2;
const QSize kHistoryNoticeSize(871, 128);
const QSize kUnstartedNoticeSize(910, 128);

// A row of upcoming cards: the cards sit edge to edge from the left, each in its share of the row, so four
// whole cards fit beside the way home (the last row's extra width stays on the right).
CourseSaveUnstarted *newCardRow(QWidget *list)
{
    // Parented to the list itself. setItemWidget later moves the row to the list's viewport, and
    // resetListState uses that difference in parent to tell a row still unplaced from one the list
    // already owns.
    auto *row = new CourseSaveUnstarted(list);
    row->layout()->setSpacing(0);
    row->layout()->setAlignment(Qt::AlignLeft);
    return row;
}

} // namespace

StudentCoursePage::StudentCoursePage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::StudentCoursePage>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->listWidgetCourseDetails->verticalScrollBar()->setObjectName(QStringLiteral("scrollCourseDetails"));
    ui->listWidgetCourseDetails->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The rows are as tall as the page: one wheel notch moves one row, not the scroll bar's three steps.
    ui->listWidgetCourseDetails->viewport()->installEventFilter(this);
    curUnstartCourseObj = newCardRow(ui->listWidgetCourseDetails);
    curUnstartCourseObj->hide();
    // Handed over as a function, not a value, so that a call gives the tab shown at that moment: 1
    // for completed, 2 for make-up.
    m_lessonWindows = new CoursePageLessonWindows(this, [this] { return showingCompleted ? 1 : 2; });
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_oldPreviewClicked, m_lessonWindows,
        &CoursePageLessonWindows::slot_onOldPreView);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_openHomeTesting, m_lessonWindows,
        &CoursePageLessonWindows::slot_openHomeTesting);
    connect(ui->btnReturnHome, &QPushButton::clicked, this, &StudentCoursePage::on_btnReturnHome_clicked);
    requestSchedule();
    connect(ui->listWidgetCourseDetails->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &StudentCoursePage::onSliderChanged);
    // The page listens to its own signals. Both ends live in one thread, so an emit runs the slot
    // to its end before the emitting method goes on.
    connect(this, &StudentCoursePage::signal_updateCompletedSchedule, this, &StudentCoursePage::onUpdateSchedule);
    connect(this, &StudentCoursePage::signal_setAllCourse, this, &StudentCoursePage::slot_onSetAllCourse);
}

// Defaulted here and not in the class, because the unique_ptr can only delete the Ui object where
// its full type is known, which ui_StudentCoursePage.h provides.
StudentCoursePage::~StudentCoursePage() = default;

// Turns wheel movement over the list into whole rows and swallows the event; if it went on to the
// view, the list would scroll a second time by its own step.
bool StudentCoursePage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || watched != ui->listWidgetCourseDetails->viewport())
        return QWidget::eventFilter(watched, event);
    constexpr int kNotch = 120; // QWheelEvent's angle delta of one notch
    const auto *wheel = static_cast<QWheelEvent *>(event);
    // Fine wheels and touchpads send less than a notch at a time, so the rest is carried over. Two
    // deltas of 80 make 160: one row moves and 40 stays for the next event. Division and remainder
    // both round toward zero, so scrolling the other way works alike with negative numbers.
    m_wheelRemainder += wheel->angleDelta().y();
    const int rows = m_wheelRemainder / kNotch;
    m_wheelRemainder %= kNotch;
    QScrollBar *bar = ui->listWidgetCourseDetails->verticalScrollBar();
    // A positive delta means the wheel turned away from the user, which moves the list up, hence
    // the minus: from row 3, a delta of 120 leads to row 2.
    bar->setValue(bar->value() - rows);
    return true;
}

QListWidget *StudentCoursePage::listWidget() const
{
    return ui->listWidgetCourseDetails;
}

CourseCompleteHeader *StudentCoursePage::historyHeader() const
{
    return completedHeader.data();
}

// Asks for everything again from the first page of the shown tab. It touches no rows itself: the
// old ones stay visible until slot_onSetAllCourse replaces them or a failure clears them. While
// the list is being freed the call does nothing but log.
void StudentCoursePage::reloadSchedule()
{
    if (isDoingFreeListWidget) {
        qCritical("isDoingFreeListWidget is true.");
        return;
    }
    // appendingPage and headerKept must be off before the request, since either one would make
    // onHistoryPage add the first page under the old rows at once and not wait for the upcoming
    // list.
    appendingPage = false;
    loadFailedShown = false;
    headerKept = false;
    historyLoading = false;
    requestSchedule();
}

// ---- requests ----

void StudentCoursePage::requestSchedule()
{
    dropReply(unstartedReply, this);
    dropReply(completedHistory.reply, this);
    dropReply(missedHistory.reply, this);
    StudentApis *api = StudentApis::instance();
    // On the completed tab the first make-up page is fetched only to learn whether there is any
    // missed lesson, which decides the header's state. On the make-up tab that list is requested
    // below anyway, and no probe is sent.
    if (showingCompleted) {
        missedHistory.reply = api->getMakeUpLessons(this, 1);
        connectProbe(missedHistory.reply);
    }
    unstartedReply = api->getClassList(this);
    connectReply(unstartedReply, this, &StudentCoursePage::slot_onStart_getUnstartClassList,
        &StudentCoursePage::slot_onFinish_getUnstartClassList, &StudentCoursePage::slot_onSuccess_getUnstartClassList,
        &StudentCoursePage::slot_onFailure_getUnstartClassList);
    History &shown = history(showingCompleted);
    // Answers are appended to this cache, so a reload has to empty it first or the first page
    // would be held twice.
    shown.lessons.clear();
    shown.reply = requestHistory(showingCompleted, 1);
}

// Connects the reply to the slots of the list it belongs to, so the answer arrives already marked
// as completed or make-up. The caller stores the returned holder in that history, where the next
// request finds it to drop it.
EntityNetworkReplyHolder *StudentCoursePage::requestHistory(bool completed, int page)
{
    StudentApis *api = StudentApis::instance();
    EntityNetworkReplyHolder *reply = nullptr;
    if (completed) {
        reply = api->getClassHistory(this, page);
        connectReply(reply, this, &StudentCoursePage::slot_onStart_getCompleteClassList,
            &StudentCoursePage::slot_onFinish_getCompleteClassList,
            &StudentCoursePage::slot_onSuccess_getCompleteClassList,
            &StudentCoursePage::slot_onFailure_getCompleteClassList);
    } else {
        reply = api->getMakeUpLessons(this, page);
        connectReply(reply, this, &StudentCoursePage::slot_onStart_getMissedClassList,
            &StudentCoursePage::slot_onFinish_getMissedClassList, &StudentCoursePage::slot_onSuccess_getMissedClassList,
            &StudentCoursePage::slot_onFailure_getMissedClassList);
    }
    return reply;
}

void StudentCoursePage::connectProbe(EntityNetworkReplyHolder *reply)
{
    connect(
        reply, &EntityNetworkReplyHolder::signal_onSuccess, this, &StudentCoursePage::slot_onSuccess_CheckMissedClass);
    connect(
        reply, &EntityNetworkReplyHolder::signal_onFailure, this, &StudentCoursePage::slot_onFailure_CheckMissedClasst);
}

// Removes just the two probe connections. missedHistory.reply also holds the replies of the
// make-up list itself, whose own slots stay connected.
void StudentCoursePage::disconnectProbe()
{
    if (!missedHistory.reply)
        return;
    disconnect(missedHistory.reply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentCoursePage::slot_onSuccess_CheckMissedClass);
    disconnect(missedHistory.reply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentCoursePage::slot_onFailure_CheckMissedClasst);
}

// ---- answers ----

bool StudentCoursePage::readPage(const QString &response, ClassListPageResponse &page)
{
    if (parseClassListPageResponse(response, page))
        return true;
    qWarning("schedule page: the list answer cannot be read");
    return false;
}

// Once the failure row is up, a late answer must not build rows around it, so it is discarded. For
// a history answer historyLoading is cleared as well, otherwise the tabs would stay locked.
bool StudentCoursePage::dropWhileFailed(bool historyList)
{
    if (!loadFailedShown)
        return false;
    qCritical("schedule page: course request failed");
    if (historyList)
        historyLoading = false;
    return true;
}

void StudentCoursePage::slot_onSuccess_getUnstartClassList(QString response)
{
    qInfo().noquote() << QStringLiteral("schedule page: response: %1").arg(maskSecrets(response));
    if (dropWhileFailed(false))
        return;
    ClassListPageResponse page;
    // An answer that cannot be parsed takes the same path as a failed request, with an empty
    // BaseEntity in place of the server's error.
    if (!readPage(response, page)) {
        slot_onFailure_getUnstartClassList(BaseEntity());
        return;
    }
    unstartedResponse = response;
    unstartedReceived = true;
    // The two answers may come in either order. Each side marks itself received and looks at the
    // other, so the one arriving last triggers the rebuild.
    if (history(showingCompleted).received)
        emit signal_setAllCourse();
}

void StudentCoursePage::slot_onSuccess_getCompleteClassList(QString response)
{
    onHistoryPage(true, response);
}

void StudentCoursePage::slot_onSuccess_getMissedClassList(QString response)
{
    onHistoryPage(false, response);
}

// Shared by both histories. A page that follows others, or the first one after a tab switch, is
// shown at once because the rows above it already stand; the first page of a full load waits for
// the upcoming list.
void StudentCoursePage::onHistoryPage(bool completed, const QString &response)
{
    qInfo().noquote() << QStringLiteral("schedule page: response: %1").arg(maskSecrets(response));
    if (dropWhileFailed(true))
        return;
    ClassListPageResponse page;
    if (!readPage(response, page)) {
        if (completed)
            slot_onFailure_getCompleteClassList(BaseEntity());
        else
            slot_onFailure_getMissedClassList(BaseEntity());
        return;
    }
    history(completed).response = response;
    if (appendingPage || headerKept) {
        showHistoryList(completed);
        return;
    }
    history(completed).received = true;
    if (unstartedReceived)
        emit signal_setAllCourse();
}

void StudentCoursePage::slot_onSuccess_CheckMissedClass(QString response)
{
    ClassListPageResponse page;
    if (!readPage(response, page)) {
        slot_onFailure_CheckMissedClasst(BaseEntity());
        return;
    }
    hasMissedLessons = !page.data.result.isEmpty();
    disconnectProbe();
    // The probe may answer after the history list has built its header.
    showMissedState();
}

void StudentCoursePage::slot_onStart_getCompleteClassList()
{
    historyLoading = true;
}

void StudentCoursePage::slot_onStart_getMissedClassList()
{
    historyLoading = true;
}

void StudentCoursePage::slot_onFailure_getUnstartClassList(BaseEntity baseEntity)
{
    unstartedReceived = false;
    qCritical("slot_onFailure_getUnstartClassList failed, errorCode:%d, errorMsg:%s", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
    showLoadFailed();
}

void StudentCoursePage::slot_onFailure_getCompleteClassList(BaseEntity baseEntity)
{
    onHistoryFailure(true, baseEntity);
}

void StudentCoursePage::slot_onFailure_getMissedClassList(BaseEntity baseEntity)
{
    onHistoryFailure(false, baseEntity);
}

// Also reached for a failed later page, so an error while scrolling clears the whole list and not
// just the part being added.
void StudentCoursePage::onHistoryFailure(bool completed, const BaseEntity &baseEntity)
{
    history(completed).received = false;
    qCritical("%s failed, errorCode:%d, errorMsg:%s",
        completed ? "slot_onFailure_getCompleteClassList" : "slot_onFailure_getMissedClassList", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
    showLoadFailed();
    historyLoading = false;
}

// A failed probe counts as a failed load, even if the two lists arrived. With no known missed
// lessons, a header that still exists is set to state 2.
void StudentCoursePage::slot_onFailure_CheckMissedClasst(BaseEntity baseEntity)
{
    qCritical("slot_onFailure_CheckMissedClasst failed, errorCode:%d, errorMsg:%s", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
    showLoadFailed();
    hasMissedLessons = false;
    disconnectProbe();
    showMissedState();
}

// ---- building the list ----

void StudentCoursePage::addRow(QWidget *widget, const QSize &sizeHint)
{
    auto *item = new QListWidgetItem(ui->listWidgetCourseDetails);
    item->setSizeHint(sizeHint);
    ui->listWidgetCourseDetails->setItemWidget(item, widget);
}

// Rebuilds the list from the two stored answers. The order matters: the old rows go first, then
// the state is reset, and the upcoming part comes before the history because showHistoryList
// refuses to add rows until showUnstartedList has set bUnStartCourseMsg.
void StudentCoursePage::slot_onSetAllCourse()
{
    freeListWidget();
    ui->listWidgetCourseDetails->clear();
    resetListState();
    showUnstartedList();
    showHistoryList(showingCompleted);
    if (GlobalAppMgr::instance()->isRefreshing())
        emit signal_refreshAnimateStop();
}

void StudentCoursePage::freeListWidget()
{
    // Held for the whole clearing, so that a reload or failure raised from within it returns early
    // and does not clear the list a second time.
    isDoingFreeListWidget = true;
    LessonCardFormat::clearList(ui->listWidgetCourseDetails);
    isDoingFreeListWidget = false;
}

void StudentCoursePage::resetListState()
{
    // A row container never placed in the list is still only the list's child.
    if (curUnstartCourseObj && curUnstartCourseObj->parentWidget() == ui->listWidgetCourseDetails)
        delete curUnstartCourseObj.data();
    curUnstartCourseObj = newCardRow(ui->listWidgetCourseDetails);
    curUnstartCourseObj->hide();
    cardsInRow = 0;
    historyPending = false;
    bUnStartCourseMsg = false;
    headerKept = false;
    // With the received flags down, the next load again waits for both answers. Left up, the first
    // new answer would trigger a rebuild together with the old text of the other list.
    unstartedReceived = false;
    completedHistory.received = false;
    missedHistory.received = false;
    appendingPage = false;
    loadFailedShown = false;
    history(showingCompleted).page = 0;
    history(showingCompleted).pageCount = 0;
}

void StudentCoursePage::showUnstartedList()
{
    ClassListPageResponse page;
    parseClassListPageResponse(unstartedResponse, page);
    bUnStartCourseMsg = true;
    QListWidget *list = ui->listWidgetCourseDetails;
    unstartedHeader = new CourseNotStartedHeader(list);
    addRow(unstartedHeader, QSize(list->width() - 40, 64));
    const QVector<BookedCourseDetail> &lessons = page.data.result;
    if (lessons.isEmpty()) {
        qWarning("schedule page: unstarted course size: %d", 0);
        auto *notice = new WidgetNoCourseToBegin(list);
        notice->setText(QStringLiteral("做的真棒！预约的课程已经完成了！"));
        addRow(notice, kUnstartedNoticeSize);
    } else {
        qInfo("schedule page: unstarted course size: %d", int(lessons.size()));
        addUnstartedCards(lessons);
    }
    if (historyPending)
        applyPendingHistory();
    historyLoading = false;
}

// Fills one row container at a time. A row is placed in the list only when a further card no
// longer fits, and the last one is placed after the loop; so exactly kCardsPerRow cards give one
// row, and one card more gives two.
void StudentCoursePage::addUnstartedCards(const QVector<BookedCourseDetail> &lessons)
{
    if (!curUnstartCourseObj) {
        qCritical("schedule page: curUnstartCourseObj is null.");
        return;
    }
    QListWidget *list = ui->listWidgetCourseDetails;
    // resetListState leaves the new container hidden, so the first row has to be made visible
    // here.
    curUnstartCourseObj->setVisible(!lessons.isEmpty());
    for (const BookedCourseDetail &lesson : lessons) {
        auto *card = new StudentNotStartCourseItem(curUnstartCourseObj);
        card->setCourseDetail(lesson);
        connect(
            card, &StudentNotStartCourseItem::signal_clickedJoinClass, this, &StudentCoursePage::slot_clickedJoinClass);
        connect(card, &StudentNotStartCourseItem::signal_cancelClassItem, this, &StudentCoursePage::slot_onCancelClass);
        connect(card, &StudentNotStartCourseItem::signal_clickedMicroClass, m_lessonWindows,
            &CoursePageLessonWindows::slot_clickedMicroClass);
        if (cardsInRow < kCardsPerRow) {
            curUnstartCourseObj->addCard(card);
        } else {
            auto *item = new QListWidgetItem(list);
            item->setSizeHint(QSize(list->width(), kCardRowHeight));
            curUnstartCourseObj->setFixedWidth(cardsInRow * kCardWidth);
            list->setItemWidget(item, curUnstartCourseObj);
            // The count restarts for the new container and is raised below, so it stands at 1
            // after the card that opened the row.
            cardsInRow = 0;
            curUnstartCourseObj = newCardRow(list);
            curUnstartCourseObj->addCard(card);
        }
        ++cardsInRow;
    }
    auto *item = new QListWidgetItem(list);
    item->setSizeHint(QSize(list->width(), kCardRowHeight));
    if (cardsInRow > 0)
        curUnstartCourseObj->setFixedWidth(cardsInRow * kCardWidth + 15);
    list->setItemWidget(item, curUnstartCourseObj);
}

// Adds one received page to the cache and to the list. The header is built for a first page only,
// and not after a tab switch, where the old one was kept. An empty first page gives the notice; an
// empty later page adds nothing.
void StudentCoursePage::showHistoryList(bool completed)
{
    const char *word = completed ? "completed" : "missed";
    ClassListPageResponse page;
    History &list = history(completed);
    parseClassListPageResponse(list.response, page);
    // The history belongs below the upcoming lessons. Without those rows the page is set aside in
    // pendingHistory and nothing is drawn.
    if (!bUnStartCourseMsg) {
        qCritical("schedule page: bUnStartCourseMsg is false.");
        pendingHistory = page;
        historyPending = true;
        historyLoading = false;
        return;
    }
    // Page number and page count come from the answer, not from the request, and onUpdateSchedule
    // works out the next page from them.
    list.page = page.data.page;
    list.pageCount = page.data.total_page;
    list.lessons += page.data.result;
    qInfo("schedule page: nCurSchedulePageIndex: %d, nTotalSchedulePage: %d", list.page, list.pageCount);
    if (!appendingPage) {
        if (!headerKept)
            addHistoryHeader();
        headerKept = false;
        if (list.lessons.isEmpty()) {
            qWarning("schedule page: %s course size: %d", word, int(page.data.result.size()));
            showNoHistory();
            historyLoading = false;
            return;
        }
    }
    qInfo("schedule page: %s course size: %d", word, int(page.data.result.size()));
    addHistoryCards(page.data.result);
    historyLoading = false;
}

void StudentCoursePage::applyPendingHistory()
{
    history(showingCompleted).page = pendingHistory.data.page;
    history(showingCompleted).pageCount = pendingHistory.data.total_page;
    addHistoryHeader();
    if (!pendingHistory.data.result.isEmpty()) {
        addHistoryCards(pendingHistory.data.result);
    } else {
        qWarning("schedule page: there is no task to do.");
        showNoHistory();
    }
}

// Remembers the header's row, because a tab switch removes everything below it. The header may be
// built after the probe has answered, so the known state is applied here too.
void StudentCoursePage::addHistoryHeader()
{
    QListWidget *list = ui->listWidgetCourseDetails;
    completedHeader = new CourseCompleteHeader(list);
    connect(completedHeader, &CourseCompleteHeader::signal_CourseHeaderClicked, this,
        &StudentCoursePage::slot_UnstartCompleteCourceSwitch);
    addRow(completedHeader, QSize(list->width() - 40, 74));
    headerRow = list->count() - 1;
    showMissedState();
    if (GlobalAppMgr::instance()->hasUserBook())
        completedHeader->setMakeUpVisible(false);
}

// State 2 stands for no missed lessons and 3 for some; on the make-up tab 3 is followed by 1.
// Without a header nothing happens, as addHistoryHeader calls this again when it makes one.
void StudentCoursePage::showMissedState()
{
    if (!completedHeader)
        return;
    if (hasMissedLessons) {
        completedHeader->setState(3);
        if (!showingCompleted)
            completedHeader->setState(1);
    } else {
        completedHeader->setState(2);
    }
}

void StudentCoursePage::addHistoryCards(const QVector<BookedCourseDetail> &lessons)
{
    qInfo("Add Complete course or make up course infomations.");
    QListWidget *list = ui->listWidgetCourseDetails;
    for (const BookedCourseDetail &lesson : lessons) {
        auto *card = new StudentCompleteCoursItem(list);
        card->setCourseDetail(lesson, showingCompleted);
        connect(card, &StudentCompleteCoursItem::signal_clickedMicroClass, m_lessonWindows,
            &CoursePageLessonWindows::slot_clickedMicroClass);
        addRow(card, QSize(list->width(), card->height()));
    }
    // The append is finished once its cards are in the list. If the flag stayed set, the next
    // first page would get neither header nor empty notice.
    appendingPage = false;
}

void StudentCoursePage::showNoHistory()
{
    auto *notice = new WidgetNoCourseToBegin(ui->listWidgetCourseDetails);
    notice->setText(
        showingCompleted ? QStringLiteral("还没有已经上过的课程哦！") : QStringLiteral("还没有需要补的课哦！"));
    addRow(notice, kHistoryNoticeSize);
}

// ---- paging and tabs ----

void StudentCoursePage::onSliderChanged(int value)
{
    const QScrollBar *bar = ui->listWidgetCourseDetails->verticalScrollBar();
    // A list short enough to need no scrolling has maximum 0 and value 0, which would otherwise
    // pass for its end and ask for more pages.
    if (value == bar->maximum() && bar->maximum() > 0)
        emit signal_updateCompletedSchedule();
}

// Shows the next page from the lessons already loaded, and returns false when there are none left.
// This matters after a tab switch, which puts back only the first page: with page at 1 the slice
// starts at index kPageSize, the second page. The sum holds only if each earlier page was full.
bool StudentCoursePage::showNextCachedPage()
{
    History &shown = history(showingCompleted);
    const int first = kPageSize * shown.page;
    if (shown.lessons.size() <= first)
        return false;
    const QVector<BookedCourseDetail> next = shown.lessons.mid(first, kPageSize);
    ++shown.page;
    appendingPage = true;
    addHistoryCards(next);
    return true;
}

void StudentCoursePage::onUpdateSchedule()
{
    if (showNextCachedPage())
        return;
    History &shown = history(showingCompleted);
    // shown.page moves on only when the answer is handled. Reaching the end again before that
    // drops the waiting reply and asks for the same page anew, so no page is skipped or added
    // twice.
    const int next = shown.page + 1;
    if (next <= shown.pageCount) {
        dropReply(shown.reply, this);
        shown.reply = requestHistory(showingCompleted, next);
        appendingPage = true;
    }
    if (appendingPage)
        loadFailedShown = false;
}

// Follows the clicked tab, where showMissedState follows the shown one. State 3 is set first, then
// 0 for completed or 1 for make-up; without missed lessons it is always 2, whatever was clicked.
void StudentCoursePage::applyHeaderState(int idx)
{
    if (!completedHeader)
        return;
    if (hasMissedLessons) {
        completedHeader->setState(3);
        if (idx == 0 || idx == 1)
            completedHeader->setState(idx);
    } else {
        completedHeader->setState(2);
    }
}

void StudentCoursePage::slot_UnstartCompleteCourceSwitch(int idx)
{
    // While a history page is on its way the click is ignored; its answer would otherwise end up
    // under the other tab.
    if (historyLoading)
        return;
    applyHeaderState(idx);
    // Index 0 is the completed tab. A click on 0 while completed lessons are shown compares true
    // with true and ends here, with only the header refreshed.
    if ((idx == 0) == showingCompleted)
        return;
    showingCompleted = !showingCompleted;
    QListWidget *list = ui->listWidgetCourseDetails;
    // The index stays the same because the rows below move up as each one goes. The widget is
    // looked up before it is detached, since the list no longer knows it afterwards, and takeItem
    // hands the item over, so it is deleted here.
    while (list->count() > headerRow + 1) {
        QListWidgetItem *item = list->item(headerRow + 1);
        QWidget *widget = list->itemWidget(item);
        list->removeItemWidget(item);
        delete widget;
        delete list->takeItem(headerRow + 1);
    }
    historyPending = false;
    loadFailedShown = false;
    restoreSwitchedList();
}

// Expects showingCompleted to be switched already. A tab loaded before gets its first page from
// the cache without a request; an empty one is fetched, and headerKept lets that answer go below
// the present header.
void StudentCoursePage::restoreSwitchedList()
{
    headerKept = true;
    History &shown = history(showingCompleted);
    if (shown.lessons.isEmpty()) {
        dropReply(history(!showingCompleted).reply, this);
        dropReply(shown.reply, this);
        shown.reply = requestHistory(showingCompleted, 1);
    } else {
        addHistoryCards(shown.lessons.mid(0, kPageSize));
    }
    // For cached lessons this makes scrolling go on with the second page. For a fetched page the
    // answer later overwrites it with its own number.
    shown.page = 1;
}

// ---- failure ----

void StudentCoursePage::showLoadFailed()
{
    if (GlobalAppMgr::instance()->isRefreshing())
        emit signal_refreshAnimateStop();
    if (loadFailedShown)
        return;
    ToastWidget::showToast(QStringLiteral("加载失败，请点击右上角刷新按钮重试"), this, kToastMs, kToastLowerPart);
    if (isDoingFreeListWidget) {
        qCritical("schedule page: isDoingFreeListWidget is true.");
        return;
    }
    freeListWidget();
    ui->listWidgetCourseDetails->clear();
    resetListState();
    auto *failed = new CourseLoadFail(ui->listWidgetCourseDetails);
    // Queued: the row is destroyed by the reload it asks for, while it is still handling the click.
    connect(failed, &CourseLoadFail::signal_updateSchedule, this, &StudentCoursePage::slot_onUpdateAllSchedule,
        Qt::QueuedConnection);
    auto *item = new QListWidgetItem(ui->listWidgetCourseDetails);
    ui->listWidgetCourseDetails->setItemWidget(item, failed);
    // Set last, because resetListState above clears it.
    loadFailedShown = true;
}

// The failure row and the state are cleared before the new request, so the page stays empty until
// the answers are in.
void StudentCoursePage::slot_onUpdateAllSchedule()
{
    qInfo("schedule page: slot_onUpdateAllSchedule");
    freeListWidget();
    ui->listWidgetCourseDetails->clear();
    resetListState();
    reloadSchedule();
}

// ---- buttons and cards ----

void StudentCoursePage::on_btnReturnHome_clicked()
{
    emit signal_returnHomePage();
    EventRecord(436, QStringLiteral("schedule_back_to_homepage")).write();
}

void StudentCoursePage::slot_clickedJoinClass(BookedCourseDetail courseInfo)
{
    qDebug() << "slot_clickedJoinClass classId:" << courseInfo.id;
    emit signal_clickedJoinClass(courseInfo);
}

// The upcoming rows are not edited in place; the new answer decides which cards remain and how
// they fill the rows.
void StudentCoursePage::slot_onCancelClass()
{
    reloadSchedule();
}
