// The student's schedule window against a local HTTPS server: the rows of the lesson list, a page that
// comes before the upcoming lessons, paging through the cache after a tab switch, failures, the micro
// classes and the window's own duties (title bar, refresh, supervision, the close question, the update
// prompt's host and today's videos). Answers are held back (the server never answers) where a test
// chooses their order itself and hands them to the window's slots.
#include "app/AppMain.h"
#include "core/SignalQueueMgr.h"
#include "home/BaseCourseMainWidget.h"
#include "home/CourseCompleteHeader.h"
#include "home/CourseCompleteItem.h"
#include "home/CourseLoadFail.h"
#include "home/CourseMainWidget.h"
#include "home/CourseMicroClass.h"
#include "home/CourseMissedItem.h"
#include "home/CourseNotStartedHeader.h"
#include "home/CourseSaveComplete.h"
#include "home/CourseSaveUnstarted.h"
#include "home/CourseScheduleLists.h"
#include "home/WidgetNoCourseToBegin.h"
#include "media/MicroClassWidget.h"
#include "net/DownloadResourceMgr.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "session/AppContext.h"
#include "session/StudentCurrentUser.h"
#include "session/Supervision.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "upgrade/QPeltoUpdateWidget.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/promptMessageWidget.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// These paths serve twice: a test scripts an answer under a path with reply() and later counts or
// inspects what arrived under the same path with requests(). Keeping both on one constant stops a
// scripted answer and its check from drifting apart.
const QString kUpcomingPath = QStringLiteral("/PTV1/PcStudents/classList");
const QString kHistoryPath = QStringLiteral("/PTV1/PcStudents/classHistory");
const QString kMissedPath = QStringLiteral("/PTV1/PcStudents/getMakeUpLessons");
const QString kMicroPath = QStringLiteral("/PTV1/PcStudents/getMicroLesson");
const QString kBookedPath = QStringLiteral("/PTV1/PcStudents/getBookedClass");
const QString kSupervisePath = QStringLiteral("/PTV1/Supervise/hasPermissionSupervise");

// Wraps data in the envelope the client expects: errorCode, errorMsg and data. A failing answer is
// made by changing the code in the body, for example 410 or 500, while the HTTP status is a
// separate matter, which microClass() sets through HttpCannedAnswer for the cover picture.
QByteArray answer(const QJsonValue &data, int code = 200, const QString &message = QString())
{
    const QJsonObject object {
        {QStringLiteral("errorCode"), code}, {QStringLiteral("errorMsg"), message}, {QStringLiteral("data"), data}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Lessons built here differ by id and, where a test passes one, by mid; the start time and the
// micro lesson flag are fixed. Checks therefore identify a card by its id alone.
QJsonObject lessonJson(const QString &id, const QString &mid = QStringLiteral("701"))
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("begin_time"), QStringLiteral("1700000000")},
        {QStringLiteral("has_micro_lesson"), true},
        {QStringLiteral("materials"), QJsonObject {{QStringLiteral("mid"), mid}}}};
}

// A page of count lessons with ids firstId, firstId + 1, ...
QByteArray pageJson(int firstId, int count, int page, int totalPages)
{
    // The ids run on without gaps: pageJson(61005, 3, 2, 2) holds 61005, 61006 and 61007 as page 2
    // of 2. A count of 0 gives an empty result array, which stands for a page without lessons. The
    // total field repeats this page's count, not the sum over the pages, so paging checks rest on
    // total_page.
    QJsonArray lessons;
    for (int i = 0; i < count; ++i)
        lessons.append(lessonJson(QString::number(firstId + i)));
    return answer(QJsonObject {{QStringLiteral("result"), lessons}, {QStringLiteral("page"), page},
        {QStringLiteral("total_page"), totalPages}, {QStringLiteral("total"), count}});
}

// The list slots take a QString while the server sends bytes. Converting here lets one page
// builder feed both routes, the real request and the answer handed over directly.
QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

// A single flat colour survives scaling, and PNG is lossless, so a test can recognise the picture
// by one pixel after the widget has resized it. The bytes stay in memory, and the buffer has to be
// open for writing before save() can encode into it.
QByteArray pngBytes(const QColor &colour = Qt::darkGreen)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fills in just the id and the mid, the two values the micro class tests vary; the other fields
// keep their defaults.
BookedCourseDetail lesson(const QString &id, const QString &mid)
{
    BookedCourseDetail l;
    l.id = id;
    l.materials.mid = mid;
    return l;
}

// Opens the protected parts a test needs and records the classes it is asked to join.
class ScheduleWindow : public CourseMainWidget
{
public:
    using CourseMainWidget::CourseMainWidget;
    // Takes the place of the real joining, so the permitted row of supervision() can end with a
    // recorded class id and no classroom being opened.
    void joinClass(const QString &classId) override { joined << classId; }
    // Lets refreshAndTimer() put the window in the middle of clearing a list, a state that is
    // otherwise hard to hit at a chosen moment.
    void setClearing(bool clearing) { bClearingList = clearing; }
    QPeltoUpdateWidget *hostedPrompt() const { return updateWidget.data(); }
    // Calls the filter directly, so that its return value can be checked: true means the event
    // stops here, false means it goes on to the watched widget.
    bool filters(QObject *watched, QEvent *event) { return eventFilter(watched, event); }
    QStringList joined;
};

// Widths of the rows of one kind, in list order.
template<typename Row> QList<int> widthsOf(QListWidget *list)
{
    // Rows of another kind are skipped, so headers and notices do not disturb the result. A width
    // tells how many cards a row holds: completed cards take 306 each with at most three to a row
    // (306, 612, 918), upcoming cards 418 each with at most two (418, 836).
    QList<int> widths;
    for (int i = 0; i < list->count(); ++i) {
        if (auto *row = qobject_cast<Row *>(list->itemWidget(list->item(i))))
            widths << row->width();
    }
    return widths;
}

// Ids of the completed or missed cards shown, in list order.
QStringList cardIds(QListWidget *list)
{
    // The cards are children of a row widget, not list items of their own, so the walk has two
    // levels. Taking direct children keeps widgets nested deeper inside a card out of the result,
    // and findChildren() returns them in child order, which keeps the ids in reading order within
    // a row.
    QStringList ids;
    for (int i = 0; i < list->count(); ++i) {
        QWidget *row = list->itemWidget(list->item(i));
        if (!qobject_cast<CourseSaveComplete *>(row))
            continue;
        for (auto *card : row->findChildren<CourseRecordCardBase *>(QString(), Qt::FindDirectChildrenOnly))
            ids << card->courseInfo().id;
    }
    return ids;
}

int rowsOf(QListWidget *list, const char *className)
{
    // Compares by class name and so also counts subclasses. It needs a widget on each item of the
    // list, because the pointer from itemWidget() is used without a null check.
    int n = 0;
    for (int i = 0; i < list->count(); ++i)
        n += list->itemWidget(list->item(i))->inherits(className) ? 1 : 0;
    return n;
}

} // namespace

class TestScheduleWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, but init() and cleanup() around each row of a data-driven
    // test. The handlers are therefore installed once for the whole run, while the server, the
    // user and the recorded lists start afresh for each row.
    void initTestCase();
    void init();
    void cleanup();

    void ownPictureReplacesTheDefaultHead();
    void loadsThroughTheServer();
    void rowWidths_data();
    void rowWidths();
    void pageBeforeTheUpcomingAnswerIsHeld();
    void cachePagingAfterATabSwitch_data();
    void cachePagingAfterATabSwitch();
    void tabClicks();
    void failures_data();
    void failures();
    void serverFailureShowsTheReloadRow();
    void microClass_data();
    void microClass();
    void microClassWindowReused();
    void microClassEventIds_data();
    void microClassEventIds();
    void titleBarDoubleClick();
    void refreshAndTimer();
    void supervision_data();
    void supervision();
    void closeQuestion_data();
    void closeQuestion();
    void menuAndUpdatePromptHost();
    void todayResources();

private:
    std::unique_ptr<ScheduleWindow> makeWindow();
    // The window with every list answer held back.
    std::unique_ptr<ScheduleWindow> makeHeldWindow();
    // Ends the list requests still waiting for the server.
    void settle(ScheduleWindow *w);

    // Recreated in init() and dropped in cleanup(), so it is null while a _data() function runs.
    // Rows that need the server's address have to fill it in later, as microClass() does.
    std::unique_ptr<LocalHttpServer> m_server;
    // Plain message boxes and questions with choices both end up here, in the order in which they
    // were asked for.
    QList<MessageBoxGate::Request> m_boxes;
    QStringList m_choicesShown;
    // The index that the choice handler returns. init() does not reset it, so a test whose result
    // depends on the choice sets it first, as closeQuestion() does.
    int m_choice = 2;
    int m_loginWindows = 0;
    // Delayed supervision calls are collected here and not run. supervision() runs the first one
    // itself, and so decides the moment without waiting for the delay, which is kept separately in
    // m_scheduledDelays.
    QList<std::function<void()>> m_scheduled;
    QList<int> m_scheduledDelays;
};

void TestScheduleWindow::initTestCase()
{
    // The local server presents a test certificate, so its issuer has to be trusted before the
    // first HTTPS request is sent.
    pelto::test::trustTestCa();
    CourseMainWidget::setSupervisionScheduler([this](int ms, QObject *, std::function<void()> call) {
        m_scheduledDelays << ms;
        m_scheduled << call;
    });
    // Answering at once keeps the tests from waiting for a user. The request is stored, so that
    // title and text can be compared afterwards.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &request) {
        m_boxes << request;
        return QMessageBox::Ok;
    });
    MessageBoxGate::setChoiceHandler([this](const MessageBoxGate::Request &request, const QStringList &choices, int) {
        m_boxes << request;
        m_choicesShown = choices;
        return m_choice;
    });
}

void TestScheduleWindow::init()
{
    // The order matters: the server supplies the base URL, the configuration takes it over, and
    // the network and download managers are initialised after that.
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    DownloadResourceMgr::instance()->init();
    // A path without its own answer gets a success with an empty object. Side requests that a test
    // does not care about thus end without an error that could raise a box or a failure row.
    m_server->setFallback([](const HttpRecordedRequest &) { return HttpCannedAnswer::json(answer(QJsonObject())); });
    m_boxes.clear();
    m_choicesShown.clear();
    m_loginWindows = 0;
    m_scheduled.clear();
    m_scheduledDelays.clear();
    // AppContext is shared by the whole process and the last row of closeQuestion() sets this
    // flag, so it is put back before the next test opens a window.
    AppContext::instance()->setInClass(false);
    // A fresh user object also drops the avatar address that ownPictureReplacesTheDefaultHead()
    // stores, which would point at a server that has since been closed.
    StudentUserInfo mia;
    mia.id = QStringLiteral("20001");
    mia.nickname = QStringLiteral("Mia");
    StudentCurrentUser::instance()->setUserInfo(mia);
}

void TestScheduleWindow::cleanup()
{
    // Deleting one top-level widget can take another with it if the first owns the second. The
    // guarded pointer of the second is then null and deleting it does nothing, where a raw pointer
    // from the same list would be deleted twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Downloads, supervision state and the HTTP client are shut down while the server still
    // exists; the server goes after them, so none of them is left talking to a closed address.
    DownloadResourceMgr::instance()->abortDownload();
    resetSupervisionForTesting();
    CourseMainWidget::setRefreshIntervalMs(0);
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

std::unique_ptr<ScheduleWindow> TestScheduleWindow::makeWindow()
{
    BaseCourseMainWidget::Hooks hooks;
    // The base class's delayed calls are swallowed and links are not opened, so nothing outside a
    // test's own steps runs later or starts a browser.
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    hooks.urlOpener = [](const QUrl &) {};
    // Counts how often a login window is asked for, which is how closeQuestion() recognises a
    // logout. The widget handed back has no parent; it deletes itself when closed, or cleanup()
    // finds it among the top-level widgets.
    hooks.loginWindow = [this]() -> QWidget * {
        ++m_loginWindows;
        auto *login = new QWidget;
        login->setAttribute(Qt::WA_DeleteOnClose);
        return login;
    };
    auto w = std::make_unique<ScheduleWindow>(std::move(hooks));
    w->show();
    return w;
}

std::unique_ptr<ScheduleWindow> TestScheduleWindow::makeHeldWindow()
{
    // The silent answers have to be in place before the window exists, because opening it sends
    // the list requests. A real answer arriving here would mix with the pages that a test hands
    // over.
    for (const QString &path : {kUpcomingPath, kHistoryPath, kMissedPath})
        m_server->reply(path, HttpCannedAnswer::hang());
    auto w = makeWindow();
    // The list requests reach the server before a test hands over its own answers.
    QDeadlineTimer deadline(10000);
    // Waits up to ten seconds for one request on each of the two paths, running the event loop
    // meanwhile so that client and server can work. The make-up request is not part of the
    // condition. After a timeout the helper simply goes on and leaves it to the test's own checks
    // to fail.
    while (!(m_server->requests(kUpcomingPath).size() == 1 && m_server->requests(kHistoryPath).size() == 1)
        && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // From here on no list request is pending, and the test plays the server by calling the slots
    // itself. The tests rely on an abort not counting as a load failure, since after a failure the
    // lists drop their answers.
    settle(w.get());
    return w;
}

void TestScheduleWindow::settle(ScheduleWindow *w)
{
    // Held requests would keep the client's few connections to the server busy for good.
    CourseScheduleLists *lists = w->scheduleLists();
    // A list that has not been asked for may have no request, hence the null check before the
    // abort.
    for (EntityNetworkReplyHolder *held : {lists->unstartedRequest(), lists->request(CourseScheduleLists::Completed),
             lists->request(CourseScheduleLists::Missed)}) {
        if (held)
            held->abort();
    }
}

// ---- the list through the server ----

// The student's own picture shows in the window's avatar button, not the default head over it.
void TestScheduleWindow::ownPictureReplacesTheDefaultHead()
{
    m_server->reply(QStringLiteral("/files/avatar-20001.png"), HttpCannedAnswer::file(pngBytes(Qt::yellow)));
    // The avatar is set on a copy and stored back before the window is built, so the window sees
    // the address from the start.
    StudentUserInfo mia = StudentCurrentUser::instance()->userInfo();
    mia.avatar = m_server->url(QStringLiteral("/files/avatar-20001.png"));
    StudentCurrentUser::instance()->setUserInfo(mia);
    // The sheet applies to the whole application and would leak into later tests. The guard
    // restores it also when a failed check returns early from this function.
    const QString previous = qApp->styleSheet();
    const auto restore = qScopeGuard([previous] { qApp->setStyleSheet(previous); });
    qApp->setStyleSheet(AppMain::styleSheetFor(true, 10));
    auto w = makeWindow();
    auto *head = w->findChild<QPushButton *>(QStringLiteral("pushButton_2"));
    QVERIFY(head);
    // The picture arrives over the network after the window is shown, so the button is grabbed
    // again and again until its centre pixel is yellow. The centre stays clear of rounded corners
    // and borders.
    QTRY_COMPARE_WITH_TIMEOUT(
        head->grab().toImage().pixelColor(head->width() / 2, head->height() / 2), QColor(Qt::yellow), 10000);
    settle(w.get());
}

void TestScheduleWindow::loadsThroughTheServer()
{
    // The three lists use separate id ranges, 60001, 61001 and 62001, so a lesson that lands in
    // the wrong list shows up by its id. The history answer announces two pages, which leaves one
    // for the scroll step further down.
    m_server->reply(kUpcomingPath, HttpCannedAnswer::json(pageJson(60001, 3, 1, 1)));
    m_server->reply(kHistoryPath, HttpCannedAnswer::json(pageJson(61001, 4, 1, 2)));
    m_server->reply(kMissedPath, HttpCannedAnswer::json(pageJson(62001, 2, 1, 1)));
    auto w = makeWindow();
    QListWidget *list = w->courseList();
    // Cards appear once both the upcoming and the completed answers are in, whichever comes first,
    // so waiting for the four completed cards covers both.
    QTRY_COMPARE_WITH_TIMEOUT(cardIds(list).size(), 4, 10000);
    CourseScheduleLists *lists = w->scheduleLists();
    // Top to bottom: upcoming header, upcoming rows, the tab header, the completed rows.
    QVERIFY(qobject_cast<CourseNotStartedHeader *>(list->itemWidget(list->item(0))));
    // Three upcoming lessons make one full row of two (836) and one row with a single card (418).
    QCOMPARE(widthsOf<CourseSaveUnstarted>(list), (QList<int> {836, 418}));
    // Row 0 is the upcoming header and rows 1 and 2 hold the three lessons, so the tab header
    // comes to row 3.
    QCOMPARE(lists->headerRow(), 3);
    QVERIFY(qobject_cast<CourseCompleteHeader *>(list->itemWidget(list->item(3))));
    QCOMPARE(cardIds(list), (QStringList {"61001", "61002", "61003", "61004"}));
    QCOMPARE(lists->pageIndex(CourseScheduleLists::Completed), 1);
    QCOMPARE(lists->totalPages(CourseScheduleLists::Completed), 2);
    // The make-up check has its own answer, which may come later than the cards, hence the wait.
    QTRY_VERIFY(lists->hasMissedLessons());
    QVERIFY(!lists->isLoading());
    // The requests as the server saw them.
    QCOMPARE(m_server->requests(kUpcomingPath).first().formValue(QStringLiteral("platform")), QStringLiteral("1"));
    QCOMPARE(m_server->requests(kHistoryPath).first().formValue(QStringLiteral("page")), QStringLiteral("1"));
    QCOMPARE(m_server->requests(kMissedPath).first().formValue(QStringLiteral("page")), QStringLiteral("1"));

    // Reaching the end of the list asks for the next page and continues the last row.
    m_server->reply(kHistoryPath, HttpCannedAnswer::json(pageJson(61005, 3, 2, 2)));
    QScrollBar *bar = list->verticalScrollBar();
    // The signal is emitted by hand and the bar is not moved. The test thus does not depend on how
    // far the list can scroll at this window size.
    emit bar->valueChanged(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(cardIds(list).size(), 7, 10000);
    QCOMPARE(m_server->requests(kHistoryPath).last().formValue(QStringLiteral("page")), QStringLiteral("2"));
    // Page 1 left rows of 3 and 1. Two of the three new cards fill the second row and the last one
    // opens a third, which gives 918, 918, 306 and not a separate block for page 2.
    QCOMPARE(widthsOf<CourseSaveComplete>(list), (QList<int> {918, 918, 306}));
    // A value short of the end asks for nothing.
    m_server->clearRequests();
    emit bar->valueChanged(bar->maximum() - 1);
    QCOMPARE(m_server->requests(kHistoryPath).size(), 0);
}

void TestScheduleWindow::rowWidths_data()
{
    // Each row gives the input as lesson counts and the result as row widths, so a case can be
    // checked by dividing: three completed cards or two upcoming cards to a full row.
    QTest::addColumn<int>("upcoming");
    QTest::addColumn<QList<int>>("pages"); // lessons of each completed page, the first one first
    QTest::addColumn<int>("totalPages");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("upcomingWidths");
    QTest::newRow("7 completed") << 0 << QList<int> {7} << 1 << QList<int> {918, 918, 306} << QList<int> {};
    // 7 + 4 = 11 cards, which is 3 + 3 + 3 + 2; the last row is 2 × 306 = 612.
    QTest::newRow("a next page of 4 fills the last row, then a new one")
        << 0 << QList<int> {7, 4} << 2 << QList<int> {918, 918, 918, 612} << QList<int> {};
    // 7 + 2 = 9 cards end exactly on a full row. This is the boundary where an extra empty row
    // could slip in; the following case adds a tenth card and expects a new row of 306.
    QTest::newRow("a next page that exactly fills the last row")
        << 0 << QList<int> {7, 2} << 3 << QList<int> {918, 918, 918} << QList<int> {};
    QTest::newRow("the page after it starts a new row")
        << 0 << QList<int> {7, 2, 1} << 3 << QList<int> {918, 918, 918, 306} << QList<int> {};
    // The first page brings no card to continue, so the second one has to start its own row: 4
    // cards become 918 and 306.
    QTest::newRow("an empty first page, then a next page")
        << 0 << QList<int> {0, 4} << 2 << QList<int> {918, 306} << QList<int> {};
    QTest::newRow("5 upcoming") << 5 << QList<int> {3} << 1 << QList<int> {918} << QList<int> {836, 836, 418};
    // No completed page is handed over here, so the list of completed rows stays empty and the
    // upcoming rows are checked on their own.
    QTest::newRow("4 upcoming") << 4 << QList<int> {} << 1 << QList<int> {} << QList<int> {836, 836};
}

void TestScheduleWindow::rowWidths()
{
    QFETCH(int, upcoming);
    QFETCH(QList<int>, pages);
    QFETCH(int, totalPages);
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, upcomingWidths);
    auto w = makeHeldWindow();
    CourseScheduleLists *lists = w->scheduleLists();
    QListWidget *list = w->courseList();
    // The upcoming answer goes first because a completed page that comes before it is held back
    // and not shown.
    lists->slot_onSuccess_getUnstartClassList(text(pageJson(60001, upcoming, 1, 1)));
    QCOMPARE(widthsOf<CourseSaveUnstarted>(list), upcomingWidths);
    // No upcoming lesson: the notice row instead of cards.
    QCOMPARE(rowsOf(list, "WidgetNoCourseToBegin"), upcoming == 0 ? 1 : 0);
    int firstId = 61001;
    for (int i = 0; i < pages.size(); ++i) {
        // From the second page on, the next page is asked for before its answer is handed over,
        // the same order as in a real load. The request itself hangs at the server, so the slot
        // call below is the one answer that arrives.
        if (i > 0)
            emit w->signal_updateCompletedSchedule();
        lists->slot_onSuccess_getCompleteClassList(text(pageJson(firstId, pages.at(i), i + 1, totalPages)));
        firstId += pages.at(i);
    }
    QCOMPARE(widthsOf<CourseSaveComplete>(list), widths);
    int cards = 0;
    for (int n : pages)
        cards += n;
    QCOMPARE(cardIds(list).size(), cards);
    // constLast() needs a non-empty list, and the case without pages has no cards. Otherwise the
    // last id follows from the sum: with pages of 7 and 4 it is 61001 + 11 - 1 = 61011.
    if (!pages.isEmpty())
        QCOMPARE(cardIds(list).constLast(), QString::number(61001 + cards - 1));
}

void TestScheduleWindow::pageBeforeTheUpcomingAnswerIsHeld()
{
    auto w = makeHeldWindow();
    CourseScheduleLists *lists = w->scheduleLists();
    QListWidget *list = w->courseList();
    lists->slot_onSuccess_getCompleteClassList(text(pageJson(61001, 4, 1, 2)));
    QVERIFY(lists->isPageHeld());
    // Nothing is shown yet, not even the tab header, because the upcoming rows belong above it.
    // The load still counts as finished, so the held page does not block further loading.
    QCOMPARE(list->count(), 0);
    QVERIFY(!lists->isLoading());

    // This one answer builds the whole list: first the upcoming part, then the page that was
    // waiting. The result has to equal the one in loadsThroughTheServer(), where the server
    // decides the order.
    lists->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 3, 1, 1)));
    QVERIFY(!lists->isPageHeld());
    QVERIFY(qobject_cast<CourseNotStartedHeader *>(list->itemWidget(list->item(0))));
    QCOMPARE(lists->headerRow(), 3);
    QCOMPARE(widthsOf<CourseSaveUnstarted>(list), (QList<int> {836, 418}));
    QCOMPARE(cardIds(list), (QStringList {"61001", "61002", "61003", "61004"}));
    QCOMPARE(lists->pageIndex(CourseScheduleLists::Completed), 1);
    QCOMPARE(lists->totalPages(CourseScheduleLists::Completed), 2);
    // The held lessons count as the tab's first page.
    QCOMPARE(lists->cache(CourseScheduleLists::Completed).size(), 4);

    // An empty held page shows the tab's notice below the header.
    auto again = makeHeldWindow();
    again->scheduleLists()->slot_onSuccess_getCompleteClassList(text(pageJson(61001, 0, 1, 0)));
    again->scheduleLists()->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 1, 1, 1)));
    QListWidget *second = again->courseList();
    // Counted from the end, the tab header is the second last row and the notice the last, so the
    // check does not depend on how many upcoming rows stand above.
    QVERIFY(qobject_cast<CourseCompleteHeader *>(second->itemWidget(second->item(second->count() - 2))));
    auto *notice = qobject_cast<WidgetNoCourseToBegin *>(second->itemWidget(second->item(second->count() - 1)));
    QVERIFY(notice);
    QCOMPARE(notice->findChild<QLabel *>()->text(), CourseScheduleLists::kNoCompletedText);
}

void TestScheduleWindow::cachePagingAfterATabSwitch_data()
{
    QTest::addColumn<int>("totalPages");
    QTest::addColumn<bool>("asksMore");
    // Three pages are handed over in both cases. With a total of 3 the cache is complete, with a
    // total of 4 the server still has one page to give.
    QTest::newRow("index reaches the total: no request") << 3 << false;
    QTest::newRow("index below the total: the next page") << 4 << true;
}

void TestScheduleWindow::cachePagingAfterATabSwitch()
{
    QFETCH(int, totalPages);
    QFETCH(bool, asksMore);
    auto w = makeHeldWindow();
    CourseScheduleLists *lists = w->scheduleLists();
    QListWidget *list = w->courseList();
    // The make-up check and the upcoming lessons come first, so that the completed pages go
    // straight into the list and there is a make-up lesson to switch to.
    lists->slot_onSuccess_CheckMissedClass(text(pageJson(62001, 2, 1, 1)));
    lists->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 1, 1, 1)));
    // 45 lessons arrive in pages of 20, 20 and 5.
    lists->slot_onSuccess_getCompleteClassList(text(pageJson(70001, 20, 1, totalPages)));
    emit w->signal_updateCompletedSchedule();
    // The signal has sent a real request that the server leaves unanswered. Ending it frees the
    // connection before the page is handed over directly.
    settle(w.get());
    lists->slot_onSuccess_getCompleteClassList(text(pageJson(70021, 20, 2, totalPages)));
    emit w->signal_updateCompletedSchedule();
    settle(w.get());
    lists->slot_onSuccess_getCompleteClassList(text(pageJson(70041, 5, 3, totalPages)));
    QCOMPARE(lists->cache(CourseScheduleLists::Completed).size(), 45);

    // To the make-up tab (asked of the server, its cache being empty) and back.
    m_server->clearRequests();
    lists->slot_UnstartCompleteCourceSwitch(CourseScheduleLists::Missed);
    QVERIFY(!lists->isCompletedTabSelected());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kMissedPath).size(), 1, 10000);
    settle(w.get());
    // settle() has just ended the real request, so start and success are replayed by hand in the
    // order of a normal load.
    lists->slot_onStart_getMissedClassList();
    lists->slot_onSuccess_getMissedClassList(text(pageJson(62001, 2, 1, 1)));
    QCOMPARE(cardIds(list), (QStringList {"62001", "62002"}));
    QVERIFY(list->findChild<CourseMissedItem *>());
    lists->slot_UnstartCompleteCourceSwitch(CourseScheduleLists::Completed);

    // Turns positions into ids: expectedIds(1, 20) is 70001 to 70020.
    const auto expectedIds = [](int from, int to) {
        QStringList ids;
        for (int i = from; i <= to; ++i)
            ids << QString::number(70000 + i);
        return ids;
    };
    // Coming back shows the first 20 cached lessons and not the 45 loaded before. Each signal then
    // adds the next cached part at once, 40 and then 45 cards, which is why these checks need no
    // waiting.
    QCOMPARE(cardIds(list), expectedIds(1, 20));
    QCOMPARE(lists->pageIndex(CourseScheduleLists::Completed), 1);
    emit w->signal_updateCompletedSchedule();
    QCOMPARE(cardIds(list), expectedIds(1, 40));
    emit w->signal_updateCompletedSchedule();
    QCOMPARE(cardIds(list), expectedIds(1, 45));
    // 45 cards are 15 full rows of three. Parts of 20 do not divide by three, so this holds only
    // if each new part first fills the row left open: 20 cards end in a row of two.
    QCOMPARE(widthsOf<CourseSaveComplete>(list), QVector<int>(15, 918).toList());
    QCOMPARE(lists->pageIndex(CourseScheduleLists::Completed), 3);

    m_server->clearRequests();
    // A changed holder shows at once that a new request was started. In the case without one there
    // would be nothing to wait for at the server.
    EntityNetworkReplyHolder *before = lists->request(CourseScheduleLists::Completed);
    emit w->signal_updateCompletedSchedule();
    QCOMPARE(lists->request(CourseScheduleLists::Completed) != before, asksMore);
    if (asksMore) {
        // Page 4 is the shown index 3 plus one. The request hangs, so the number of cards stays at
        // 45 in both cases.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kHistoryPath).size(), 1, 10000);
        QCOMPARE(m_server->requests(kHistoryPath).first().formValue(QStringLiteral("page")), QStringLiteral("4"));
    }
    QCOMPARE(cardIds(list).size(), 45);
}

void TestScheduleWindow::tabClicks()
{
    auto w = makeHeldWindow();
    CourseScheduleLists *lists = w->scheduleLists();
    QListWidget *list = w->courseList();
    lists->slot_onSuccess_CheckMissedClass(text(pageJson(62001, 1, 1, 1)));
    lists->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 1, 1, 1)));
    lists->slot_onSuccess_getCompleteClassList(text(pageJson(70001, 4, 1, 1)));
    auto *makeUp = lists->header()->findChild<QLabel *>(QStringLiteral("labMakeUpLesson"));
    QVERIFY(makeUp->isEnabled());
    // Kept to show later that a click started no new make-up request: the holder has to be the
    // same one.
    EntityNetworkReplyHolder *missed = lists->request(CourseScheduleLists::Missed);

    // The tab shown: only the header state is set again.
    const int rows = list->count();
    // The label is disabled by hand so that finding it enabled afterwards proves that the click
    // set the header state again. Without this the check would pass even if the click did nothing.
    makeUp->setEnabled(false);
    lists->slot_UnstartCompleteCourceSwitch(CourseScheduleLists::Completed);
    QVERIFY(makeUp->isEnabled());
    QCOMPARE(list->count(), rows);
    QCOMPARE(cardIds(list).size(), 4);
    QCOMPARE(lists->request(CourseScheduleLists::Missed), missed);

    // While a page loads, a click changes nothing.
    lists->slot_onStart_getCompleteClassList();
    // The load started just above has no answer yet. Switching now would let that page arrive
    // under the wrong tab, so the selected tab, the cards and the make-up request all have to stay
    // as they were.
    lists->slot_UnstartCompleteCourceSwitch(CourseScheduleLists::Missed);
    QVERIFY(lists->isCompletedTabSelected());
    QCOMPARE(cardIds(list).size(), 4);
    QCOMPARE(lists->request(CourseScheduleLists::Missed), missed);
}

// ---- failures ----

void TestScheduleWindow::failures_data()
{
    QTest::addColumn<QString>("failing"); // which answer fails
    QTest::addColumn<bool>("failureRow");
    QTest::newRow("upcoming lessons") << "upcoming" << true;
    QTest::newRow("completed page") << "completed" << true;
    QTest::newRow("unreadable completed page") << "garbage" << true;
    QTest::newRow("make-up check: the lists still build") << "check" << false;
}

void TestScheduleWindow::failures()
{
    QFETCH(QString, failing);
    QFETCH(bool, failureRow);
    auto w = makeHeldWindow();
    CourseScheduleLists *lists = w->scheduleLists();
    QListWidget *list = w->courseList();
    // Handed straight to the failure slots, in place of an error that the network layer would
    // report.
    BaseEntity failure;
    failure.errorCode = 500;
    failure.errorMsg = QStringLiteral("server down");
    if (failing == QLatin1String("check")) {
        lists->slot_onSuccess_CheckMissedClass(text(pageJson(62001, 1, 1, 1)));
        QVERIFY(lists->hasMissedLessons());
        // A second load's check fails: the flag is cleared, nothing else.
        lists->slot_onFailure_CheckMissedClasst(failure);
        QVERIFY(!lists->hasMissedLessons());
    } else if (failing == QLatin1String("upcoming")) {
        lists->slot_onFailure_getUnstartClassList(failure);
    } else {
        // A completed page can fail visibly once the upcoming part is there, so that part is built
        // first and the page load is then started.
        lists->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 1, 1, 1)));
        lists->slot_onStart_getCompleteClassList();
        // The unreadable page goes through the success slot with JSON cut off in the middle. It
        // has to end like a reported failure: loading over, failure row shown.
        if (failing == QLatin1String("completed"))
            lists->slot_onFailure_getCompleteClassList(failure);
        else
            lists->slot_onSuccess_getCompleteClassList(QStringLiteral("{\"data\":{\"result\":"));
        QVERIFY(!lists->isLoading());
    }
    QCOMPARE(lists->isLoadFailed(), failureRow);

    // Every list answer after a failure is dropped.
    lists->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 2, 1, 1)));
    // In the failure cases neither this page nor the upcoming answer before it may add a row. In
    // the make-up check case the same two answers build the lists as usual.
    lists->slot_onSuccess_getCompleteClassList(text(pageJson(61001, 4, 1, 1)));
    if (failureRow) {
        // A single row means that the upcoming part shown before the failure is gone as well, not
        // just followed by the reload row.
        QCOMPARE(list->count(), 1);
        auto *reload = qobject_cast<CourseLoadFail *>(list->itemWidget(list->item(0)));
        QVERIFY(reload);
        // Its click refreshes: the list is asked for again.
        m_server->clearRequests();
        emit reload->signal_updateSchedule();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUpcomingPath).size(), 1, 10000);
        QVERIFY(!lists->isLoadFailed());
        // The server still holds its answers back, so the list stays empty after the reload click
        // and the cleared failure flag can be seen before new rows arrive.
        QCOMPARE(list->count(), 0);
    } else {
        // Two upcoming lessons share one row, hence one width.
        QVERIFY(widthsOf<CourseSaveUnstarted>(list).size() == 1);
        QCOMPARE(cardIds(list).size(), 4);
        // The make-up tab stays disabled.
        QVERIFY(!lists->header()->findChild<QLabel *>(QStringLiteral("labMakeUpLesson"))->isEnabled());
    }
}

void TestScheduleWindow::serverFailureShowsTheReloadRow()
{
    // The failure is carried by the code in the body. The completed page succeeds at the same
    // time, and the two answers may come in either order.
    m_server->reply(kUpcomingPath, HttpCannedAnswer::json(answer(QJsonObject(), 500, QStringLiteral("down"))));
    m_server->reply(kHistoryPath, HttpCannedAnswer::json(pageJson(61001, 4, 1, 1)));
    auto w = makeWindow();
    QListWidget *list = w->courseList();
    QTRY_VERIFY_WITH_TIMEOUT(
        list->count() == 1 && qobject_cast<CourseLoadFail *>(list->itemWidget(list->item(0))), 10000);
    // A completed page answered after the failure does not reach the list.
    QVERIFY(m_server->requests(kHistoryPath).size() == 1);
    // Waiting until loading is over gives the completed page time to be dealt with, so the count
    // below is taken after both answers and not between them.
    QTRY_VERIFY(!w->scheduleLists()->isLoading());
    QCOMPARE(list->count(), 1);
}

// ---- micro classes ----

void TestScheduleWindow::microClass_data()
{
    QTest::addColumn<bool>("hasMicroClass");
    QTest::addColumn<QByteArray>("micro"); // the micro-lesson answer
    QTest::addColumn<int>("posterStatus");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("prompt");
    // Builds a complete micro lesson with one video. The poster address doubles as the video's
    // source, since the test is about the cover and not about playing.
    const auto withPoster = [](const QString &poster) {
        return answer(QJsonObject {{QStringLiteral("title"), QStringLiteral("Unit 1: Animals")},
            {QStringLiteral("mid_name"), QStringLiteral("Animals")},
            {QStringLiteral("description"), QStringLiteral("Watch again.")},
            {QStringLiteral("video_list"),
                QJsonArray {
                    QJsonObject {{QStringLiteral("poster"), poster}, {QStringLiteral("source_url"), poster}}}}});
    };
    // "@" stands for the poster's address on the test server.
    QTest::newRow("opens with its cover") << true << withPoster(QStringLiteral("@")) << 200 << true << ""
                                          << "";
    // Without a micro class the click ends with a box and sends no request, so the answer column
    // stays empty.
    QTest::newRow("none") << false << QByteArray() << 200 << false << CourseMicroClass::kNoMicroClassText << "";
    QTest::newRow("410: the server's text")
        << true << answer(QJsonObject(), 410, QStringLiteral("微课堂未开放")) << 200 << false << ""
        << "微课堂未开放";
    // An error code other than 410 shows the fixed text in a box. The server's own message, "boom"
    // here, must not reach the student.
    QTest::newRow("other code") << true << answer(QJsonObject(), 500, QStringLiteral("boom")) << 200 << false
                                << CourseMicroClass::kEnterFailedText << "";
    // The answer itself is good, but the cover cannot be fetched. The flow ends quietly, with no
    // window, no box and no prompt.
    QTest::newRow("failed cover: nothing") << true << withPoster(QStringLiteral("@")) << 404 << false << ""
                                           << "";
    QTest::newRow("no video: nothing") << true << answer(QJsonObject {{QStringLiteral("video_list"), QJsonArray()}})
                                       << 200 << false << ""
                                       << "";
    QTest::newRow("not JSON: the failure's box")
        << true << QByteArray("{\"errorCode\":200,") << 200 << false << CourseMicroClass::kEnterFailedText << "";
}

void TestScheduleWindow::microClass()
{
    QFETCH(bool, hasMicroClass);
    QFETCH(QByteArray, micro);
    QFETCH(int, posterStatus);
    QFETCH(bool, opens);
    QFETCH(QString, box);
    QFETCH(QString, prompt);
    ActionEventLogFiles logs;
    // The server's address is not known when the rows are built, so the placeholder is swapped
    // here, together with its quotes. Putting the address in a one-element array and cutting off
    // the brackets yields a correctly escaped JSON string: ["x"] becomes "x". Rows without the
    // placeholder stay as they are.
    micro.replace("\"@\"",
        QJsonDocument(QJsonArray {m_server->url(QStringLiteral("/covers/701.png"))})
            .toJson(QJsonDocument::Compact)
            .mid(1)
            .chopped(1));
    m_server->reply(kMicroPath, HttpCannedAnswer::json(micro));
    m_server->reply(QStringLiteral("/covers/701.png"), HttpCannedAnswer(posterStatus, pngBytes()));
    auto w = makeHeldWindow();
    CourseMicroClass *flow = w->microClass();
    m_server->clearRequests();
    flow->slot_clickedMicroClass(hasMicroClass, lesson(QStringLiteral("59001"), QStringLiteral("701")));
    if (hasMicroClass) {
        // Checked right after the click, before the event loop runs: the flow is already busy,
        // which is what makes the second click below be ignored.
        QVERIFY(!flow->isIdle());
        // A second click while it loads is ignored.
        flow->slot_clickedMicroClass(true, lesson(QStringLiteral("59002"), QStringLiteral("701")));
        QTRY_VERIFY_WITH_TIMEOUT(flow->loadingPanel(), 10000);
        QCOMPARE(flow->loadingPanel()->state(), int(LoadingWidget::Loading));
    }
    // Every road ends idle, with the panel gone.
    QTRY_VERIFY_WITH_TIMEOUT(flow->isIdle() && !flow->loadingPanel(), 10000);
    // Two clicks were made when the lesson has a micro class, so a count of 1 also proves that the
    // second one sent nothing.
    QCOMPARE(m_server->requests(kMicroPath).size(), hasMicroClass ? 1 : 0);
    if (hasMicroClass) {
        const HttpRecordedRequest request = m_server->requests(kMicroPath).first();
        QCOMPARE(request.queryValue(QStringLiteral("mid")), QStringLiteral("701"));
        QCOMPARE(request.queryValue(QStringLiteral("source")), QStringLiteral("12"));
    }
    // Windows are looked up by the class id of the click. A null result means that the flow opened
    // none, which is expected in the rows where opens is false.
    MicroClassWidget *window = flow->openWindow(QStringLiteral("59001"));
    QCOMPARE(window != nullptr, opens);
    if (opens) {
        QVERIFY(window->isVisible());
        QVERIFY(window->hasCover());
        // The click came without a switch to the make-up tab, so the source is 1;
        // microClassWindowReused() covers the other tab.
        QCOMPARE(window->source(), 1);
        QCOMPARE(window->microClassInfo().title, QStringLiteral("Unit 1: Animals"));
        QCOMPARE(window->microClassInfo().description, QStringLiteral("Watch again."));
    }
    QStringList boxes;
    for (const MessageBoxGate::Request &r : qAsConst(m_boxes))
        boxes << r.text;
    // The whole list is compared, so a second or an unexpected box fails the test as well as a
    // missing one.
    QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList {box});
    QStringList prompts;
    // A prompt may be a child of a window or a top-level widget itself. findChildren() does not
    // return the widget it is called on, so the second case has its own check.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        for (auto *p : top->findChildren<promptMessageWidget *>())
            prompts << p->displayedText();
        if (auto *p = qobject_cast<promptMessageWidget *>(top))
            prompts << p->displayedText();
    }
    QCOMPARE(prompts, prompt.isEmpty() ? QStringList() : QStringList {prompt});
    const QStringList bodies = logs.eventBodies();
    // The entry event belongs to the click and not to success: it is expected in the failing rows
    // too, and is missing just where the lesson has no micro class.
    const bool entered = std::any_of(bodies.cbegin(), bodies.cend(),
        [](const QString &body) { return body.contains(QLatin1String("\"event_id\":420")); });
    QCOMPARE(entered, hasMicroClass);
    if (!box.isEmpty() && box == CourseMicroClass::kEnterFailedText)
        QCOMPARE(logs.actions(QStringLiteral("get_MicroClassInfo_failure")).size(), 1);
}

void TestScheduleWindow::microClassWindowReused()
{
    ActionEventLogFiles logs;
    m_server->reply(kMicroPath,
        HttpCannedAnswer::json(answer(QJsonObject {{QStringLiteral("video_list"),
            QJsonArray {QJsonObject {{QStringLiteral("poster"), m_server->url(QStringLiteral("/covers/c.png"))}}}}})));
    m_server->reply(QStringLiteral("/covers/c.png"), HttpCannedAnswer(200, pngBytes()));
    auto w = makeHeldWindow();
    CourseMicroClass *flow = w->microClass();
    // From the make-up tab: source 2.
    w->scheduleLists()->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 0, 1, 1)));
    // Both lists are answered, though empty, because a tab click is ignored while a page is
    // loading.
    w->scheduleLists()->slot_onSuccess_getCompleteClassList(text(pageJson(61001, 0, 1, 0)));
    w->scheduleLists()->slot_UnstartCompleteCourceSwitch(CourseScheduleLists::Missed);
    flow->slot_clickedMicroClass(true, lesson(QStringLiteral("59101"), QStringLiteral("701")));
    QTRY_VERIFY_WITH_TIMEOUT(flow->openWindow(QStringLiteral("59101")), 10000);
    // The guarded pointer becomes null when the window is deleted, which the closing checks below
    // depend on.
    QPointer<MicroClassWidget> window = flow->openWindow(QStringLiteral("59101"));
    QCOMPARE(window->source(), 2);
    const int events = logs.eventBodies().size();
    m_server->clearRequests();
    // Hidden but not closed, the window still belongs to the flow. The second click has to bring
    // it back at once, without a request, a new log entry or a busy state.
    window->hide();
    flow->slot_clickedMicroClass(true, lesson(QStringLiteral("59101"), QStringLiteral("701")));
    QVERIFY(window->isVisible());
    QVERIFY(flow->isIdle());
    QCOMPARE(m_server->requests(kMicroPath).size(), 0);
    QCOMPARE(logs.eventBodies().size(), events);
    // Closing it forgets it; a window still open goes with the schedule window.
    window->close();
    // Deletion follows the close through the event loop, hence the wait. Further down, destroying
    // the schedule window takes the open window along directly, so a plain check is enough there.
    QTRY_VERIFY(window.isNull());
    QCOMPARE(flow->openWindowCount(), 0);
    flow->slot_clickedMicroClass(true, lesson(QStringLiteral("59102"), QStringLiteral("701")));
    QTRY_VERIFY_WITH_TIMEOUT(flow->openWindow(QStringLiteral("59102")), 10000);
    QPointer<MicroClassWidget> open = flow->openWindow(QStringLiteral("59102"));
    w.reset();
    QVERIFY(open.isNull());
}

void TestScheduleWindow::microClassEventIds_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("mid");
    QTest::addColumn<QString>("attribute");
    // An id that is a plain number is written to the log as a JSON number.
    QTest::newRow("numeric") << "59001"
                             << "701"
                             << R"({"room":59001,"mid":701,"source":1})";
    // The quote in the class id has to be escaped, and the space makes the mid a text, so both are
    // written as strings.
    QTest::newRow("text ids stay JSON") << "abc\"1"
                                        << "7 01"
                                        << R"({"room":"abc\"1","mid":"7 01","source":1})";
    // JSON does not allow a number such as 0591, and writing 591 would change the id. It stays a
    // string while the mid next to it remains a number.
    QTest::newRow("leading zero kept as text") << "0591"
                                               << "701"
                                               << R"({"room":"0591","mid":701,"source":1})";
}

void TestScheduleWindow::microClassEventIds()
{
    QFETCH(QString, classId);
    QFETCH(QString, mid);
    QFETCH(QString, attribute);
    ActionEventLogFiles logs;
    // The micro lesson request stays unanswered, which shows that the events are written at the
    // click and do not wait for the server.
    m_server->reply(kMicroPath, HttpCannedAnswer::hang());
    auto w = makeHeldWindow();
    w->microClass()->slot_clickedMicroClass(true, lesson(classId, mid));
    const QStringList bodies = logs.eventBodies();
    const auto enter = std::find_if(bodies.cbegin(), bodies.cend(),
        [](const QString &body) { return body.contains(QLatin1String("\"event_id\":420")); });
    QVERIFY(enter != bodies.cend());
    // The text is compared as a whole, so the order of the keys counts too. A body is stored
    // without its outer braces; they are added below to check that it parses as JSON.
    QCOMPARE(*enter, QStringLiteral(R"("event_id":420,"event_name":"micro_class_enter","attribute":)") + attribute);
    QVERIFY(!QJsonDocument::fromJson(("{" + *enter + "}").toUtf8()).isNull());
    // In this event the room is a string for numeric ids as well: 59001 is expected as "59001",
    // unlike in the entry event. The array with its brackets cut off supplies the quotes and the
    // escaping.
    QVERIFY(bodies.contains(
        QStringLiteral(R"("event_id":321,"event_name":"user_join_room_request","attribute":{"room":%1})")
            .arg(QString::fromUtf8(
                QJsonDocument(QJsonArray {classId}).toJson(QJsonDocument::Compact).mid(1).chopped(1)))));
}

// ---- the window ----

void TestScheduleWindow::titleBarDoubleClick()
{
    auto w = makeHeldWindow();
    auto *titleBar = w->findChild<QWidget *>(QStringLiteral("widgetTitleBar"));
    QVERIFY(titleBar);
    const QSize size = w->size();
    // Sent through the normal event route, the double click must neither maximise nor resize the
    // window, whose size stays 1024 by 690.
    QTest::mouseDClick(titleBar, Qt::LeftButton);
    QCOMPARE(w->windowState(), Qt::WindowNoState);
    QCOMPARE(w->size(), size);
    QCOMPARE(w->size(), QSize(1024, 690));
    QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The filter stops just the double click on the title bar. A press there has to pass, and so
    // does a double click on the course list.
    QVERIFY(w->filters(titleBar, &doubleClick));
    QVERIFY(!w->filters(titleBar, &press));
    QVERIFY(!w->filters(w->courseList(), &doubleClick));
}

void TestScheduleWindow::refreshAndTimer()
{
    auto w = makeHeldWindow();
    QTimer *timer = w->refreshTimer();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), CourseMainWidget::kRefreshIntervalMs);
    w->scheduleLists()->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 2, 1, 1)));
    QListWidget *list = w->courseList();
    const int rows = list->count();
    QVERIFY(rows > 0);

    // While the base clears a list, a refresh (button or timer) is refused with its line.
    w->setClearing(true);
    // Kept to show that a refused refresh starts no new request; the holder stays the same.
    EntityNetworkReplyHolder *running = w->scheduleLists()->unstartedRequest();
    {
        // The block limits the capture to the two refused attempts, so exactly two lines are
        // expected: one for the button and one for the timer's slot.
        MessageCapture capture;
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButtonUpClass")), Qt::LeftButton);
        w->timerUpdataClassList();
        QCOMPARE(capture.messages(QtCriticalMsg),
            (QStringList {"isDoingFreeListWidget is true.", "isDoingFreeListWidget is true."}));
    }
    QCOMPARE(list->count(), rows);
    QCOMPARE(w->scheduleLists()->unstartedRequest(), running);
    w->setClearing(false);

    // The button empties the list and loads it again; so does the timer, which the refresh restarts.
    m_server->clearRequests();
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButtonUpClass")), Qt::LeftButton);
    // The list is emptied during the click itself, before an answer can arrive.
    QCOMPARE(list->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUpcomingPath).size(), 1, 10000);
    QVERIFY(timer->isActive());
    // The list is filled again so that the timer's refresh has something to empty; otherwise a
    // count of 0 would prove nothing.
    w->scheduleLists()->slot_onSuccess_getUnstartClassList(text(pageJson(60001, 2, 1, 1)));
    QVERIFY(list->count() > 0);
    m_server->clearRequests();
    // Fires the timer's signal directly, so the test does not wait for the interval and still
    // passes through the real connection.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
    QCOMPARE(list->count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUpcomingPath).size(), 1, 10000);
    // The server's refresh command reaches the same refresh.
    m_server->clearRequests();
    emit w->signal_refreshSchedule();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUpcomingPath).size(), 1, 10000);
}

void TestScheduleWindow::supervision_data()
{
    QTest::addColumn<bool>("permitted");
    QTest::newRow("permitted: joins") << true;
    QTest::newRow("refused: the message, then closing") << false;
}

void TestScheduleWindow::supervision()
{
    QFETCH(bool, permitted);
    // The launch address has to be read before the window is built, because the window decides by
    // this state whether it loads lists or supervises. cleanup() resets it for the next test.
    analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=tk-secret-1&classId=50033"));
    QVERIFY(isSupervision());
    m_server->reply(kSupervisePath,
        HttpCannedAnswer::json(permitted ? answer(QJsonObject()) : answer(QJsonObject(), 403, QStringLiteral("no"))));
    // Capturing starts before the window exists, so the check at the end covers the log of the
    // whole run, including start and permission request.
    MessageCapture capture;
    auto w = makeWindow();
    // One call is scheduled with the expected delay and the refresh timer stays off, since this
    // window has no lesson list to renew.
    QCOMPARE(m_scheduledDelays, QList<int> {CourseMainWidget::kSupervisionDelayMs});
    QVERIFY(!w->refreshTimer()->isActive());
    m_scheduled.first()();
    QVERIFY(w->isMinimized());
    // Waits for the sign that belongs to the row: a recorded class id when permitted, a message
    // box when refused.
    QTRY_VERIFY_WITH_TIMEOUT(permitted ? !w->joined.isEmpty() : !m_boxes.isEmpty(), 10000);
    QCOMPARE(
        m_server->requests(kSupervisePath).first().queryValue(QStringLiteral("token")), QStringLiteral("tk-secret-1"));
    QCOMPARE(m_server->requests(kSupervisePath).first().queryValue(QStringLiteral("cid")), QStringLiteral("50033"));
    if (permitted) {
        QCOMPARE(w->joined, QStringList {"50033"});
    } else {
        QCOMPARE(m_boxes.first().title, QStringLiteral("监课"));
        QCOMPARE(m_boxes.first().text, QStringLiteral("监课权限验证失败，请从后台重新点击‘监课’进入！"));
        QVERIFY(!w->isVisible());
    }
    // No list was asked for, and the token is never written to the log.
    QCOMPARE(m_server->requests(kUpcomingPath).size(), 0);
    QCOMPARE(m_server->requests(kHistoryPath).size(), 0);
    QCOMPARE(w->courseList()->count(), 0);
    QVERIFY(!capture.contains(QStringLiteral("tk-secret-1")));
}

void TestScheduleWindow::closeQuestion_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("inClass");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("loggedOut");
    // The numbers are positions in the button list that the test checks below: 0 confirms, 1 logs
    // out, 2 cancels. Escape gives -1 and has to behave like cancel.
    QTest::newRow("0: close") << 0 << false << true << false;
    QTest::newRow("1: log out") << 1 << false << true << true;
    QTest::newRow("2: cancel") << 2 << false << false << false;
    QTest::newRow("Escape") << -1 << false << false << false;
    // The choice is 2, which would keep the window open if the question were asked. That it closes
    // shows that the question is skipped during a class.
    QTest::newRow("in class: no question") << 2 << true << true << false;
}

void TestScheduleWindow::closeQuestion()
{
    QFETCH(int, choice);
    QFETCH(bool, inClass);
    QFETCH(bool, closed);
    QFETCH(bool, loggedOut);
    m_choice = choice;
    auto w = makeHeldWindow();
    AppContext::instance()->setInClass(inClass);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("closePushButton")), Qt::LeftButton);
    // The choices recorded by the handler tell whether the question was asked at all; init()
    // emptied the list.
    QCOMPARE(m_choicesShown.isEmpty(), inClass);
    if (!inClass) {
        QCOMPARE(m_choicesShown, (QStringList {"确定", "退出登录", "取消"}));
        QCOMPARE(m_boxes.last().title, QStringLiteral("Pelto少儿英语"));
        QCOMPARE(m_boxes.last().text, QStringLiteral("你确定要退出上课平台软件吗?"));
    }
    QCOMPARE(!w->isVisible(), closed);
    QCOMPARE(m_loginWindows, loggedOut ? 1 : 0);
}

void TestScheduleWindow::menuAndUpdatePromptHost()
{
    auto w = makeHeldWindow();
    const QList<QAction *> actions = w->accountMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.first(), w->memberCenterAction());
    QCOMPARE(actions.first()->text(), QStringLiteral("个人中心"));
    QCOMPARE(actions.last()->objectName(), QStringLiteral("actionLogout"));
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("labelUserName"))->text(), QStringLiteral("Mia"));

    // The window hosts the update prompt while it lives.
    UpgradeMgr *upgrade = UpgradeMgr::instance();
    UpgradeMgr::Hooks hooks;
    // The lambda holds a reference to the smart pointer, not the window's address. After w.reset()
    // it returns null by itself, which the last check relies on.
    hooks.home.mainWindow = [&w] { return static_cast<QWidget *>(w.get()); };
    upgrade->setHooks(hooks);
    // Declared after w and therefore destroyed before it, so the hook is removed while the
    // variable it refers to still exists.
    const auto restore = qScopeGuard([upgrade] { upgrade->setHooks({}); });
    QCOMPARE(upgrade->updatePromptHost(), w.get());
    auto *prompt = new QPeltoUpdateWidget({});
    upgrade->handPromptToHost(prompt);
    QCOMPARE(w->hostedPrompt(), prompt);
    // The window goes first and the prompt is deleted afterwards by the test. This works because
    // the window merely refers to the prompt and does not own it.
    w.reset();
    delete prompt;
    QCOMPARE(upgrade->updatePromptHost(), nullptr);
}

void TestScheduleWindow::todayResources()
{
    const auto file = [this](const QString &name) { return m_server->url(QStringLiteral("/v/") + name); };
    // a.mp4 is left out on purpose: the lesson offers a small version of that video, and the small
    // version is the one to be fetched. The second video has no small version, so b.mp4 is served.
    for (const char *name : {"a-sm.mp4", "a.mp3", "b.mp4", "b.mp3"})
        m_server->reply(QStringLiteral("/v/") + QLatin1String(name), QByteArray("bytes of ") + name);
    const auto video = [](const QString &sm, const QString &full, const QString &voice) {
        return QJsonObject {
            {QStringLiteral("video_sm"), sm}, {QStringLiteral("video"), full}, {QStringLiteral("voice"), voice}};
    };
    QJsonObject today = lessonJson(QStringLiteral("50030"));
    // Replaces the materials that lessonJson() put in, so the lesson carries the two videos in
    // place of a mid.
    today.insert(QStringLiteral("materials"),
        QJsonObject {{QStringLiteral("videos"),
            QJsonArray {video(file("a-sm.mp4"), file("a.mp4"), file("a.mp3")),
                video(QString(), file("b.mp4"), file("b.mp3"))}}});
    const QByteArray booked = answer(
        QJsonArray {QJsonObject {{QStringLiteral("timestamp"), 0}, {QStringLiteral("data"), QJsonArray {today}}}});
    m_server->reply(kBookedPath, HttpCannedAnswer::json(booked));
    // The spy is set up before the window, because opening the window already leads to the request
    // for the booked lessons and the download that follows.
    QSignalSpy done(DownloadResourceMgr::instance(), &DownloadResourceMgr::signal_onSuccess);
    auto w = makeHeldWindow();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
    QCOMPARE(done.first().first().toString(), CourseMainWidget::kTodayResourceId);
    // Filters the server's record down to the resource files; mid(3) cuts off the leading "/v/".
    const auto fetched = [this] {
        QStringList names;
        for (const HttpRecordedRequest &r : m_server->requests())
            if (r.path.startsWith(QLatin1String("/v/")))
                names << r.path.mid(3);
        return names;
    };
    // The order counts: the files are fetched video by video, the picture file before its voice
    // file.
    QCOMPARE(fetched(), (QStringList {"a-sm.mp4", "a.mp3", "b.mp4", "b.mp3"}));

    // A second answer with lessons fetches nothing; a day without lessons changes nothing.
    m_server->clearRequests();
    w->slot_onSuccess_getBookedCourseDetails(text(booked));
    w->slot_onSuccess_getBookedCourseDetails(text(answer(QJsonArray())));
    // One lesson remains after the empty answer, so it did not wipe the list that the answer
    // before it had set.
    QCOMPARE(w->lessonsOfToday().size(), 1);
    QVERIFY(DownloadResourceMgr::instance()->currentResourceId().isEmpty());
    // Each closed class window fetches once more.
    emit SignalQueueMgr::instance()->signal_class_widget_closed();
    // The count goes from 1 to 2. Had one of the two answers above started a download of its own,
    // there would be more.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 10000);
    QCOMPARE(done.last().first().toString(), CourseMainWidget::kTodayResourceId);
}

PELTO_QTEST_MAIN(TestScheduleWindow)
#include "tst_schedulewindow.moc"
