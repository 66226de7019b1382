// The student's course page and its completed lesson card against a local HTTPS server with its request log,
// in a pinned time zone (Asia/Shanghai) and C locale: the build order, the card rows and notices, paging from
// the server and from the cache, tabs, the load-failed row, and the card's steps, windows, recordings,
// praise and event records.
#include "core/SignalQueueMgr.h"
#include "home/CourseCompleteHeader.h"
#include "home/CourseLoadFail.h"
#include "home/CoursePageLessonWindows.h"
#include "home/CourseSaveUnstarted.h"
#include "home/GlobalAppMgr.h"
#include "home/LessonCardFormat.h"
#include "home/StudentCompleteCoursItem.h"
#include "home/StudentCoursePage.h"
#include "home/StudentNotStartCourseItem.h"
#include "home/WidgetNoCourseToBegin.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/ToastWidget.h"
#include "widgets/WebWindowHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// The three lists differ only by path, so the tests script each answer and count each kind of
// request by it. The save path is the one the card's step records are posted to.
const QString kUpcomingPath = QStringLiteral("/PTV1/PcStudents/classList");
const QString kHistoryPath = QStringLiteral("/PTV1/PcStudents/classHistory");
const QString kMakeUpPath = QStringLiteral("/PTV1/PcStudents/getMakeUpLessons");
const QString kSavePath = QStringLiteral("/PTV1/PcStudents/saveLessonEvents");
// A flag label's place and size tell its state: cardSteps expects the first rectangle for
// something still being produced, the second for a step not done and the third for a finished one.
const QRect kGeneratingFlag(30, 0, 36, 24);
const QRect kNotDoneFlag(43, 2, 11, 11);
const QRect kDoneFlag(38, 3, 23, 19);

// The envelope around every scripted answer. Any code but 200 also carries a message;
// answer(QJsonValue(), 500) gives a refusal whose data is null.
QByteArray answer(const QJsonValue &data, int code = 200)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("errorCode"), code},
                             {QStringLiteral("errorMsg"), code == 200 ? QString() : QStringLiteral("refused")},
                             {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

// The begin time goes out as a string of epoch seconds worked out from local time, so its value
// depends on the pinned zone: 19:40 in Shanghai is 11:40 UTC. The id also ends the preview address
// and the unit name, which keeps generated lessons distinct.
QJsonObject lessonJson(const QString &id)
{
    return QJsonObject {{QStringLiteral("id"), id},
        {QStringLiteral("begin_time"), QString::number(QDateTime(QDate(2020, 5, 1), QTime(19, 40)).toSecsSinceEpoch())},
        {QStringLiteral("free_try"), QStringLiteral("0")}, {QStringLiteral("has_micro_lesson"), true},
        {QStringLiteral("preview_url"), QStringLiteral("https://h5.pelto.example/preview/") + id},
        {QStringLiteral("materials"),
            QJsonObject {{QStringLiteral("mid"), QStringLiteral("701")},
                {QStringLiteral("cname"), QStringLiteral("动物")},
                {QStringLiteral("mname"), QStringLiteral("Unit ") + id}}}};
}

// Lessons first, first + 1, …
QJsonArray lessonsFrom(int first, int count)
{
    // lessonsFrom(62001, 9) gives 62001 to 62009, with the ids as strings; a count of 0 gives an
    // empty array, which the routes use for pages out of range.
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(lessonJson(QString::number(first + i)));
    return list;
}

QByteArray pageAnswer(const QJsonArray &lessons, int page = 1, int totalPages = 1)
{
    // The total is the number of lessons in this one answer, not the sum over all pages, and the
    // page size stays 20 even for a short page. Paging tests therefore steer the page through the
    // total page count.
    return answer(QJsonObject {{QStringLiteral("result"), lessons}, {QStringLiteral("total"), lessons.size()},
        {QStringLiteral("page"), page}, {QStringLiteral("page_size"), 20}, {QStringLiteral("total_page"), totalPages}});
}

// In the order asked; sorted where requests on parallel connections may arrive in either order.
QList<int> pagesAsked(const LocalHttpServer &server, const QString &path, bool sorted = false)
{
    // A request whose page field is missing or not a number counts as 0, so it spoils the
    // comparison instead of going unnoticed.
    QList<int> pages;
    for (const HttpRecordedRequest &r : server.requests(path))
        pages << r.formValue(QStringLiteral("page")).toInt();
    if (sorted)
        std::sort(pages.begin(), pages.end());
    return pages;
}

// A lesson for which the card's steps all have something to open: a recording, unfinished
// homework, a test, a preview and a micro lesson. Tests change single fields of their copy. The id
// 60007 and the material id 702 come back in the expected event records.
BookedCourseDetail heldLesson()
{
    BookedCourseDetail l;
    l.id = QStringLiteral("60007");
    l.begin_time = QString::number(QDateTime(QDate(2020, 5, 1), QTime(9, 50)).toSecsSinceEpoch());
    l.has_old_preview_sys = true;
    l.has_micro_lesson = true;
    l.preview_url = QStringLiteral("https://h5.pelto.example/preview/60007");
    l.has_play_back_video = QStringLiteral("1");
    l.play_back_url = QStringLiteral("https://files.pelto.example/60007-replay.html");
    l.homework_url = QStringLiteral("https://files.pelto.example/60007-homework.html");
    l.homework_status = QStringLiteral("unFinish");
    l.cmc = QStringLiteral("https://files.pelto.example/60007-cmc.html");
    l.materials.mid = QStringLiteral("702");
    l.materials.cname = QStringLiteral("家庭");
    l.materials.mname = QStringLiteral("Unit 2: Family");
    return l;
}

// A web window as the openers make one: top level, deleted on close, reporting its close.
class FakeWebWindow : public QWidget
{
public:
    // Set by the opener to pass the close on to whoever asked for the window; may stay empty.
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The close is reported while the window still exists. Deleting the window outright, as
        // cleanup() does, never gets here, so tearing a test down reports no close.
        if (onClose)
            onClose();
        QWidget::closeEvent(event);
    }
};

// One entry for each window opened. The media flag tells which of the two openers was used, as
// both make the same fake window; the guarded pointer turns null once a closed window has been
// deleted.
struct Opened
{
    bool media = false;
    QString title;
    QString url;
    QPointer<QWidget> window;
};

// Searches the whole tree below the parent, not just its direct children. The warning names the
// missing widget, which a failed check on a null pointer would not.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// Asks whether the widget would show if the parent did, so the result doesn't depend on the parent
// being on screen. A missing child counts as not shown and leaves child()'s warning in the log.
bool shownIn(QWidget *parent, const char *name)
{
    QWidget *w = child<QWidget>(parent, name);
    return w && w->isVisibleTo(parent);
}

// A row that doesn't exist, or has no widget, gives null. Checks that poll a row while the list is
// being rebuilt rely on that.
QWidget *rowWidget(QListWidget *list, int row)
{
    return list->itemWidget(list->item(row));
}

// The page's answer lines, caught while a test looks at them.
QStringList &responseLines()
{
    // A Qt message handler is a plain function and can't capture anything, so the lines it
    // collects live in this static. It outlasts a single test and has to be cleared before use.
    static QStringList lines;
    return lines;
}

// While installed this takes the place of the previous handler, so messages without the prefix are
// dropped rather than printed.
void catchResponseLines(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QLatin1String("schedule page: response: ")))
        responseLines() << message;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each of its data rows, so
// every row gets its own server, config and logs. A test scripts the server, builds a page or a
// single card through the helpers, drives its slots and signals, and then reads widgets, the
// request log, the event log and the windows and dialogs caught by the handlers from
// initTestCase(). Whatever travels over the network is waited for with the QTRY macros; what must
// happen at once is compared directly.
class TestCoursePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void historyBeforeUpcomingWaits();
    void notices();
    void serverPaging();
    void wheelNotchMovesOneRow_data();
    void wheelNotchMovesOneRow();
    void cachePagingAfterSwitch_data();
    void cachePagingAfterSwitch();
    void failures_data();
    void failures();
    void failedRowDropsRepliesAndReloads();
    void tabs();
    void lateProbeEnablesTheTab();
    void returnHome();
    void lessonWindowsWired();

    void cardSteps_data();
    void cardSteps();
    void replayRecordsOnFirstOpen();
    void exerciseWindow();
    void loopCompleteOnce();
    void microClassRecordedOnce();
    void unitNameAndTime();

private:
    StudentCoursePage *makePage();
    StudentCompleteCoursItem *makeCard(const BookedCourseDetail &detail, bool completedList);
    QStringList events(int id) const;
    void answerLists(const QByteArray &upcoming, const QByteArray &history, const QByteArray &makeUp);

    std::unique_ptr<ActionEventLogFiles> m_logs;
    std::unique_ptr<LocalHttpServer> m_server;
    // The page or card under test is owned here rather than by the test function, so a check that
    // fails and returns early still leaves it for cleanup() to destroy in the right order.
    std::unique_ptr<StudentCoursePage> m_page;
    std::unique_ptr<StudentCompleteCoursItem> m_card;
    // Windows in the order they were opened. Entries stay after a window closes, so the size
    // counts openings, not open windows.
    QList<Opened> m_opened;
    // Dialog texts as the card passes them, still with their paragraph markup.
    QStringList m_dialogs;
    // The number the card's random source hands out; a test sets it to fix which praise text is
    // drawn.
    quint32 m_draw = 0;
};

// The handlers are set on the classes, not on one card, and stay for the whole run. They write
// into members that init() clears, so each test sees only its own dialogs and windows.
void TestCoursePage::initTestCase()
{
    pelto::test::trustTestCa();
    StudentCompleteCoursItem::setDialogHandler([this](const QString &text) { m_dialogs << text; });
    StudentCompleteCoursItem::setRandomSourceForTesting([this] { return m_draw; });
    // Builds one opener for ordinary and one for media windows. The flag is copied into the
    // returned function, which is called long after this function has returned.
    const auto opener = [this](bool media) {
        return [this, media](const QString &classId, const QString &title, const QString &url,
                   const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
            auto *window = new FakeWebWindow;
            window->setAttribute(Qt::WA_DeleteOnClose);
            // The callback and the class id are copied, because the window closes after the
            // opener's reference parameters are gone.
            window->onClose = [onClosed, classId] { onClosed(classId); };
            window->setWindowTitle(title);
            window->show();
            m_opened << Opened {media, title, url, window};
            return window;
        };
    };
    WebWindowHooks::setPageOpener(opener(false));
    WebWindowHooks::setMediaPageOpener(opener(true));
}

// The order matters: the server must exist before its address can go into the config, and HttpMgr
// is initialised only once the config names this test's server.
void TestCoursePage::init()
{
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    // Both flags belong to an object that outlives the test; failures() and tabs() change them, so
    // each test starts from known values.
    GlobalAppMgr::instance()->setRefreshing(false);
    GlobalAppMgr::instance()->setUserBook(false);
    m_opened.clear();
    m_dialogs.clear();
    m_draw = 0;
    // A standing clock, later than the begin times of the lessons used here. Time moves only when
    // a test advances it, so the preview's duration needs no real waiting.
    TestServices::clock().set(QDateTime(QDate(2026, 12, 14), QTime(12, 0)));
    // By default a saved step is accepted without completing the lesson's loop. loopCompleteOnce()
    // replaces this answer with a true status to bring up the praise.
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), false}}));
}

// Takes things down from the user's side inwards: windows, then the page and card, then HttpMgr,
// and the server last. Page and card thus go while HttpMgr is still there, and HttpMgr goes before
// the server it talks to.
void TestCoursePage::cleanup()
{
    // A window that was closed and deleted during the test has left a null pointer here, and
    // deleting null does nothing.
    for (const Opened &o : qAsConst(m_opened))
        delete o.window.data();
    m_page.reset();
    m_card.reset();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    m_logs.reset();
    // The clock is shared by all tests, so the fixed time must not stay behind.
    TestServices::clock().followSystem();
}

// The page loads its lists without a further call, so the server's answers have to be scripted
// before this. The size is fixed because row widths and the place of the home button are checked
// against it.
StudentCoursePage *TestCoursePage::makePage()
{
    m_page = std::make_unique<StudentCoursePage>();
    m_page->resize(1024, 562);
    m_page->show();
    return m_page.get();
}

// A card on its own, without a page. The detail is set before the card is shown. A second call
// destroys the card of the first, so pointers from the earlier call must not be used afterwards.
StudentCompleteCoursItem *TestCoursePage::makeCard(const BookedCourseDetail &detail, bool completedList)
{
    m_card = std::make_unique<StudentCompleteCoursItem>();
    m_card->setCourseDetail(detail, completedList);
    m_card->show();
    return m_card.get();
}

// Matches on the text of the record. The comma after the number ends it, so asking for 44 would
// not also find 442.
QStringList TestCoursePage::events(int id) const
{
    return m_logs->eventBodies().filter(QStringLiteral("\"event_id\":%1,").arg(id));
}

// An answer stays in force for its path until it is replaced, so it also serves repeated requests
// such as the make-up list's probe followed by its first page.
void TestCoursePage::answerLists(const QByteArray &upcoming, const QByteArray &history, const QByteArray &makeUp)
{
    m_server->reply(kUpcomingPath, upcoming);
    m_server->reply(kHistoryPath, history);
    m_server->reply(kMakeUpPath, makeUp);
}

// The completed list arrives first, but nothing may be shown until the upcoming list is there,
// because its rows come above the history. The rest checks the order, sizes and contents of the
// rows built from both.
void TestCoursePage::historyBeforeUpcomingWaits()
{
    // Nothing answers by itself: the test hands the replies over in its own order.
    m_server->reply(kUpcomingPath, HttpCannedAnswer::hang());
    m_server->reply(kHistoryPath, HttpCannedAnswer::hang());
    m_server->reply(kMakeUpPath, HttpCannedAnswer::hang());
    StudentCoursePage *page = makePage();
    QListWidget *list = page->listWidget();

    // The answer lines keep the lessons but not their channel keys.
    QJsonArray upcoming = lessonsFrom(62001, 9);
    QJsonObject withKeys = upcoming.at(0).toObject();
    withKeys.insert(QStringLiteral("agorainfo"),
        QJsonObject {{QStringLiteral("class_key"), QStringLiteral("ck-4711-secret")},
            {QStringLiteral("media_key"), QStringLiteral("mk-4711-secret")}});
    upcoming.replace(0, withKeys);
    // The collector is static, so lines of an earlier use would be counted below.
    responseLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchResponseLines);
    // The slots take the answer's text directly, which makes the order of arrival certain.
    page->slot_onSuccess_getCompleteClassList(QString::fromUtf8(pageAnswer(lessonsFrom(61001, 2))));
    // The completed lessons are held back: not even a header appears before the upcoming list has
    // come.
    QCOMPARE(list->count(), 0);
    page->slot_onSuccess_getUnstartClassList(QString::fromUtf8(pageAnswer(upcoming)));
    qInstallMessageHandler(previous);
    // One line for each of the two answers.
    QCOMPARE(responseLines().size(), 2);
    // 62009 is the last of the nine lessons, so the line was not cut short when the keys were
    // taken out.
    QVERIFY(responseLines().last().contains(QLatin1String("62009")));
    // Both keys share this ending, so one search covers the two of them in both lines.
    QVERIFY(!responseLines().join(QLatin1Char('\n')).contains(QLatin1String("4711-secret")));

    // Upcoming header, three card rows, the history header and two cards.
    QCOMPARE(list->count(), 7);
    QCOMPARE(list->item(0)->sizeHint(), QSize(list->width() - 40, 64));
    // Nine lessons at four to a row make rows of 4, 4 and 1. The container is pinned to one width
    // by equal minimum and maximum, and the row with a single card is narrower.
    const QList<int> widths {960, 960, 255};
    const QList<int> cards {4, 4, 1};
    for (int row = 1; row <= 3; ++row) {
        auto *container = qobject_cast<CourseSaveUnstarted *>(rowWidget(list, row));
        QVERIFY(container);
        QCOMPARE(container->minimumWidth(), widths.at(row - 1));
        QCOMPARE(container->maximumWidth(), widths.at(row - 1));
        QCOMPARE(container->findChildren<StudentNotStartCourseItem *>().size(), cards.at(row - 1));
        // The list row keeps the full width and the same height even when its container holds a
        // single card.
        QCOMPARE(list->item(row)->sizeHint(), QSize(list->width(), 370));
    }
    // One header and three card rows take up rows 0 to 3, so the history header is row 4.
    QCOMPARE(page->historyHeaderRow(), 4);
    QVERIFY(qobject_cast<CourseCompleteHeader *>(rowWidget(list, 4)));
    QCOMPARE(list->item(4)->sizeHint(), QSize(list->width() - 40, 74));
    auto *first = qobject_cast<StudentCompleteCoursItem *>(rowWidget(list, 5));
    QVERIFY(first);
    QCOMPARE(first->courseDetail().id, QStringLiteral("61001"));
    QVERIFY(first->isCompletedList());
    // Unlike the fixed height of the upcoming rows, a completed row takes its height from the card
    // itself.
    QCOMPARE(list->item(5)->sizeHint(), QSize(list->width(), first->height()));
    QCOMPARE(page->cachedCount(true), 2);
}

// With all lists empty the page still has four rows: each header followed by its notice. The test
// then goes to the make-up tab and back and checks that only the notice below the history header
// changes.
void TestCoursePage::notices()
{
    answerLists(pageAnswer({}), pageAnswer({}, 1, 0), pageAnswer({}, 1, 0));
    StudentCoursePage *page = makePage();
    QListWidget *list = page->listWidget();
    QTRY_COMPARE_WITH_TIMEOUT(list->count(), 4, 10000);
    // Gives an empty string when the row is missing or holds something else, so it can be polled
    // while rows are being replaced.
    const auto notice = [list](int row) {
        auto *w = qobject_cast<WidgetNoCourseToBegin *>(rowWidget(list, row));
        return w ? w->findChild<QLabel *>(QStringLiteral("label_schedule_copywrite"))->text() : QString();
    };
    QCOMPARE(notice(1), QStringLiteral("做的真棒！预约的课程已经完成了！"));
    QCOMPARE(list->item(1)->sizeHint(), QSize(910, 128));
    QCOMPARE(notice(3), QStringLiteral("还没有已经上过的课程哦！"));
    QCOMPARE(list->item(3)->sizeHint(), QSize(871, 128));

    // The make-up tab: its first page is asked for and its notice comes below the kept header.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isHistoryLoading(), 10000);
    // Were the header deleted and built anew, this guarded pointer would be null and the
    // comparison below would fail, even if the new header landed at the same address.
    QPointer<QWidget> header = rowWidget(list, 2);
    page->slot_UnstartCompleteCourceSwitch(1);
    QTRY_COMPARE_WITH_TIMEOUT(notice(3), QStringLiteral("还没有需要补的课哦！"), 10000);
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(3)->sizeHint(), QSize(871, 128));
    QCOMPARE(rowWidget(list, 2), header.data());
    // Page 1 is asked for twice: once by the probe during the load and once when the tab is
    // opened. The probe's empty answer does not stand in for the tab's own request.
    QCOMPARE(pagesAsked(*m_server, kMakeUpPath), (QList<int> {1, 1}));

    // Back: the empty completed list is asked for again and says so again.
    QTRY_VERIFY_WITH_TIMEOUT(!page->isHistoryLoading(), 10000);
    page->slot_UnstartCompleteCourceSwitch(0);
    // An empty completed list is not served from the cache, hence the second request for page 1.
    QTRY_COMPARE_WITH_TIMEOUT(pagesAsked(*m_server, kHistoryPath), (QList<int> {1, 1}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(notice(3), QStringLiteral("还没有已经上过的课程哦！"), 10000);
}

// Pages of 20, 20 and 5 lessons are added one after another, first by the scroll bar and then by
// the page's own signal. It also checks that the last page ends the asking and that a reload goes
// back to page 1.
void TestCoursePage::serverPaging()
{
    const QList<int> sizes {20, 20, 5};
    // The answer is worked out from the page asked for. Page 2 starts at id 61200 and page 3 at
    // 61300, so ids never repeat between pages; a page out of range comes back empty.
    m_server->route(kHistoryPath, [sizes](const HttpRecordedRequest &r) {
        const int page = r.formValue(QStringLiteral("page")).toInt();
        const int count = page >= 1 && page <= 3 ? sizes.at(page - 1) : 0;
        return HttpCannedAnswer::json(pageAnswer(lessonsFrom(61000 + page * 100, count), page, 3));
    });
    m_server->reply(kUpcomingPath, pageAnswer(lessonsFrom(62001, 2)));
    m_server->reply(kMakeUpPath, pageAnswer({}));
    StudentCoursePage *page = makePage();
    QListWidget *list = page->listWidget();
    const auto cards = [list] { return list->findChildren<StudentCompleteCoursItem *>().size(); };
    QTRY_COMPARE_WITH_TIMEOUT(cards(), 20, 10000);

    // The scroll bar at its end asks for the next page.
    QScrollBar *bar = list->verticalScrollBar();
    // The bar has no range until the new rows have been laid out, and moving it before that would
    // do nothing.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 10000);
    bar->setValue(bar->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(cards(), 40, 10000);
    // Moving the bar to its end has asked for page 2 exactly once.
    QCOMPARE(pagesAsked(*m_server, kHistoryPath), (QList<int> {1, 2}));
    // The signal asks for the next page without moving the bar: 40 cards plus the 5 of the last
    // page make 45.
    emit page->signal_updateCompletedSchedule();
    QTRY_COMPARE_WITH_TIMEOUT(cards(), 45, 10000);
    QCOMPARE(page->shownPage(), 3);

    // On the last page nothing more is asked; a reload afterwards starts over.
    emit page->signal_updateCompletedSchedule();
    // A page that is asked for is marked at once, so an unset mark right after the signal means
    // that no request was started.
    QVERIFY(!page->isAppendingPage());
    page->reloadSchedule();
    // Waiting for the second upcoming request shows that the reload has really begun; the card
    // count then has to fall from 45 to 20.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUpcomingPath).size(), 2, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(cards(), 20, 10000);
    // Page 1 appears once for the first load and once for the reload; pages 2 and 3 are not asked
    // for again.
    QCOMPARE(pagesAsked(*m_server, kHistoryPath, true), (QList<int> {1, 1, 2, 3}));
}

void TestCoursePage::wheelNotchMovesOneRow_data()
{
    // Angle deltas in order and the rows moved.
    QTest::addColumn<QList<int>>("deltas");
    // An angle delta of 120 is one notch, and negative values scroll down.
    QTest::addColumn<int>("rows");
    QTest::newRow("one notch down") << QList<int> {-120} << 1;
    QTest::newRow("three notches down") << QList<int> {-120, -120, -120} << 3;
    QTest::newRow("down and back up") << QList<int> {-120, -120, 120} << 1;
    // -60, -30 and -30 add up to one full notch; the last -60 is only half of the next one and
    // moves nothing yet.
    QTest::newRow("half notches add up") << QList<int> {-60, -30, -30, -60} << 1;
    QTest::newRow("a fast wheel's double notch") << QList<int> {-240} << 2;
}

void TestCoursePage::wheelNotchMovesOneRow()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, rows);
    // The history has a single page, so scrolling can't fetch more rows and change the bar's range
    // during the test.
    answerLists(pageAnswer(lessonsFrom(62001, 2)), pageAnswer(lessonsFrom(61001, 20), 1, 1), pageAnswer({}));
    StudentCoursePage *page = makePage();
    QListWidget *list = page->listWidget();
    QTRY_COMPARE_WITH_TIMEOUT(list->findChildren<StudentCompleteCoursItem *>().size(), 20, 10000);
    QScrollBar *bar = list->verticalScrollBar();
    // The list has to be long enough for the largest move of three rows, or the end of the bar
    // would cut it short.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 5, 10000);
    // A wheel turned over a card reaches the list's viewport (a sent event is not passed on, so it goes there).
    QWidget *viewport = list->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    for (const int delta : deltas) {
        // Only the angle delta is given and the pixel delta is left empty, as with an ordinary
        // mouse wheel.
        QWheelEvent wheel(at, viewport->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }
    // The bar starts at 0 and each of its steps is one row, so its value is the number of rows
    // moved.
    QCOMPARE(bar->value(), rows);
}

void TestCoursePage::cachePagingAfterSwitch_data()
{
    QTest::addColumn<int>("totalPages");
    QTest::addColumn<QList<int>>("asked");
    // With three pages in all the cache already holds everything, and the last signal must ask for
    // nothing. With four, that same signal has to fetch page 4.
    QTest::newRow("last page cached") << 3 << QList<int> {1, 2, 3};
    QTest::newRow("one more page on the server") << 4 << QList<int> {1, 2, 3, 4};
}

// Loads three pages, leaves for the make-up tab and comes back. The completed lessons must then
// return from the cache in steps, without a request for pages 1 to 3, before the server is asked
// for anything further.
void TestCoursePage::cachePagingAfterSwitch()
{
    QFETCH(int, totalPages);
    QFETCH(QList<int>, asked);
    const QList<int> sizes {20, 20, 5, 3};
    m_server->route(kHistoryPath, [sizes, totalPages](const HttpRecordedRequest &r) {
        const int page = r.formValue(QStringLiteral("page")).toInt();
        const int count = page >= 1 && page <= 4 ? sizes.at(page - 1) : 0;
        return HttpCannedAnswer::json(pageAnswer(lessonsFrom(61000 + page * 100, count), page, totalPages));
    });
    m_server->reply(kUpcomingPath, pageAnswer({}));
    // The make-up list needs lessons, since hasMissed() is checked before the tab is changed.
    m_server->reply(kMakeUpPath, pageAnswer(lessonsFrom(63001, 2)));
    StudentCoursePage *page = makePage();
    QListWidget *list = page->listWidget();
    const auto cards = [list] { return list->findChildren<StudentCompleteCoursItem *>().size(); };
    QTRY_COMPARE_WITH_TIMEOUT(cards(), 20, 10000);
    for (int expected : {40, 45}) {
        // The next page is asked for only after the one before has finished loading.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isHistoryLoading(), 10000);
        emit page->signal_updateCompletedSchedule();
        QTRY_COMPARE_WITH_TIMEOUT(cards(), expected, 10000);
    }
    QCOMPARE(page->cachedCount(true), 45);

    // To the make-up lessons and back: the cache comes back 20 at a time, then the server is asked if it may.
    QVERIFY(page->hasMissed());
    page->slot_UnstartCompleteCourceSwitch(1);
    QTRY_COMPARE_WITH_TIMEOUT(cards(), 2, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isHistoryLoading(), 10000);
    page->slot_UnstartCompleteCourceSwitch(0);
    // Compared without waiting: cached lessons are put into the list within the call. The 45 of
    // them come back as 20, 40 and 45.
    QCOMPARE(cards(), 20);
    emit page->signal_updateCompletedSchedule();
    QCOMPARE(cards(), 40);
    emit page->signal_updateCompletedSchedule();
    QCOMPARE(cards(), 45);
    emit page->signal_updateCompletedSchedule();
    // A page asked for is marked at once; the server then sees it.
    QCOMPARE(page->isAppendingPage(), asked.size() == 4);
    QTRY_COMPARE_WITH_TIMEOUT(pagesAsked(*m_server, kHistoryPath), asked, 10000);
    // The 45 cached lessons and the 3 of page 4 make 48.
    if (page->isAppendingPage())
        QTRY_COMPARE_WITH_TIMEOUT(cards(), 48, 10000);
}

void TestCoursePage::failures_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<bool>("unreadable");
    // The probe alone is enough to bring up the failed row, although both visible lists answer
    // properly.
    QTest::newRow("make-up probe fails") << kMakeUpPath << false;
    QTest::newRow("upcoming list fails") << kUpcomingPath << false;
    QTest::newRow("upcoming answer unreadable") << kUpcomingPath << true;
    QTest::newRow("history answer unreadable") << kHistoryPath << true;
}

// Whichever of the answers fails, the page must end with the failed row alone, one toast and a
// stopped refresh animation, no matter what the other lists bring.
void TestCoursePage::failures()
{
    QFETCH(QString, failing);
    QFETCH(bool, unreadable);
    answerLists(pageAnswer(lessonsFrom(62001, 2)), pageAnswer(lessonsFrom(61001, 3)), pageAnswer({}));
    // The unreadable answer is JSON cut off after the data key. It starts with a good error code,
    // so the failure has to come from parsing, while the other rows get a well-formed refusal.
    if (unreadable)
        m_server->reply(failing, QByteArray("{\"errorCode\":200,\"data\":"));
    else
        m_server->reply(failing, answer(QJsonValue(), 500));
    // The load runs as part of a refresh, so the page also has to signal that the animation stops.
    GlobalAppMgr::instance()->setRefreshing(true);
    StudentCoursePage *page = makePage();
    QSignalSpy stopped(page, &StudentCoursePage::signal_refreshAnimateStop);
    QListWidget *list = page->listWidget();
    QTRY_VERIFY_WITH_TIMEOUT(page->isLoadFailedShown(), 10000);
    QCOMPARE(list->count(), 1);
    QVERIFY(qobject_cast<CourseLoadFail *>(rowWidget(list, 0)));
    QVERIFY(stopped.count() >= 1);
    const QList<ToastWidget *> toasts = page->findChildren<ToastWidget *>();
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first()->text(), QStringLiteral("加载失败，请点击右上角刷新按钮重试"));
    // The other lists answer too; they are dropped, and a second failure shows no second toast.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 3, 10000);
    // Called by hand to make a second failure certain, whichever list failed first.
    page->slot_onFailure_getCompleteClassList(BaseEntity());
    QCOMPARE(page->findChildren<ToastWidget *>().size(), 1);
    QCOMPARE(list->count(), 1);
    QVERIFY(list->findChildren<StudentCompleteCoursItem *>().isEmpty());
}

// Once the failed row is up, good replies for that load must not bring back half a page. The way
// out is a mouse release on the row, which starts a complete new load.
void TestCoursePage::failedRowDropsRepliesAndReloads()
{
    answerLists(pageAnswer(lessonsFrom(62001, 1)), pageAnswer(lessonsFrom(61001, 2)), answer(QJsonValue(), 500));
    StudentCoursePage *page = makePage();
    QListWidget *list = page->listWidget();
    QTRY_VERIFY_WITH_TIMEOUT(page->isLoadFailedShown(), 10000);
    // Handed over directly, in the same order as a normal load would bring them; the single row
    // must stay.
    page->slot_onSuccess_getUnstartClassList(QString::fromUtf8(pageAnswer(lessonsFrom(62001, 1))));
    page->slot_onSuccess_getCompleteClassList(QString::fromUtf8(pageAnswer(lessonsFrom(61001, 2))));
    QCOMPARE(list->count(), 1);

    // A release on the row reloads everything. The first load's three requests are in before the count
    // starts again, however late the server reads them.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 3, 10000);
    // The probe is mended before the release, as it would otherwise fail the second load as well.
    m_server->reply(kMakeUpPath, pageAnswer({}));
    m_server->clearRequests();
    // Only the release is sent, without a press, so it is the release that has to start the
    // reload.
    QTest::mouseRelease(rowWidget(list, 0), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_COMPARE_WITH_TIMEOUT(list->findChildren<StudentCompleteCoursItem *>().size(), 2, 10000);
    QVERIFY(!page->isLoadFailedShown());
    // Exactly one upcoming request since the log was cleared: a single release starts a single
    // load.
    QCOMPARE(m_server->requests(kUpcomingPath).size(), 1);
    QVERIFY(list->findChildren<CourseLoadFail *>().isEmpty());
}

void TestCoursePage::lateProbeEnablesTheTab()
{
    // The make-up probe answers after the history list has built its header: the tab still follows it.
    m_server->reply(kUpcomingPath, pageAnswer(lessonsFrom(62001, 1)));
    m_server->reply(kHistoryPath, pageAnswer(lessonsFrom(61001, 2)));
    m_server->reply(kMakeUpPath, HttpCannedAnswer::json(pageAnswer(lessonsFrom(63001, 1))).delayed(600));
    GlobalAppMgr::instance()->setUserBook(false);
    StudentCoursePage *page = makePage();
    QTRY_VERIFY_WITH_TIMEOUT(page->historyHeader() && !page->isHistoryLoading(), 10000);
    // The history is done while the delayed probe is still on its way, so the header was built
    // without knowing of any make-up lesson and its tab starts disabled.
    QVERIFY(!page->hasMissed());
    auto *makeUpTab = page->historyHeader()->findChild<QLabel *>(QStringLiteral("labMakeUpLesson"));
    QVERIFY(!makeUpTab->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(page->hasMissed(), 10000);
    // The label was fetched before the probe's answer, so this also shows that the existing header
    // was updated and not replaced.
    QVERIFY(makeUpTab->isEnabled());
}

// Covers three things in turn: clicks during a load, the make-up tab's state over several reloads,
// and a click on the tab already shown.
void TestCoursePage::tabs()
{
    m_server->reply(kUpcomingPath, pageAnswer(lessonsFrom(62001, 1)));
    // The history never answers, which keeps the page in its loading state for as long as the
    // first part needs.
    m_server->reply(kHistoryPath, HttpCannedAnswer::hang());
    m_server->reply(kMakeUpPath, pageAnswer(lessonsFrom(63001, 1)));
    StudentCoursePage *page = makePage();

    // While a history list is on its way, tab clicks are ignored.
    QTRY_VERIFY_WITH_TIMEOUT(page->isHistoryLoading(), 10000);
    // Make-up lessons must be known by now, so that the ignored click can only be due to the
    // running load and not to an empty list.
    QTRY_VERIFY_WITH_TIMEOUT(page->hasMissed(), 10000);
    page->slot_UnstartCompleteCourceSwitch(1);
    QVERIFY(page->isShowingCompleted());

    // The header's make-up tab follows the probe, and a user book hides it.
    struct Case
    {
        const char *name;
        QByteArray makeUp;
        bool userBook;
        bool enabled;
    };
    // Enabled and visible are separate: with a user book the tab is hidden, yet it still counts as
    // enabled because there are make-up lessons.
    const QList<Case> cases {{"make-up lessons", pageAnswer(lessonsFrom(63001, 1)), false, true},
        {"none to make up", pageAnswer({}), false, false},
        {"user book", pageAnswer(lessonsFrom(63001, 1)), true, true}};
    m_server->reply(kHistoryPath, pageAnswer(lessonsFrom(61001, 2)));
    for (const Case &c : cases) {
        GlobalAppMgr::instance()->setUserBook(c.userBook);
        m_server->reply(kMakeUpPath, c.makeUp);
        // The log keeps growing over the rounds, so each wait is for one request more than before
        // this reload and can't be met by an earlier round.
        const int asked = m_server->requests(kUpcomingPath).size();
        const int probed = m_server->requests(kMakeUpPath).size();
        page->reloadSchedule();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUpcomingPath).size(), asked + 1, 10000);
        // The header, the finished load and the two cards together mark a rebuilt page; before
        // that the header may be missing or belong to the previous round.
        QTRY_VERIFY_WITH_TIMEOUT(page->historyHeader() && !page->isHistoryLoading()
                && page->listWidget()->findChildren<StudentCompleteCoursItem *>().size() == 2,
            10000);
        // The probe runs beside the history list and may answer after its header is built.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kMakeUpPath).size(), probed + 1, 10000);
        // The value may still be that of the round before, so it is waited for rather than
        // compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(page->hasMissed(), c.enabled, 10000);
        auto *makeUpTab = page->historyHeader()->findChild<QLabel *>(QStringLiteral("labMakeUpLesson"));
        QTRY_VERIFY2_WITH_TIMEOUT(makeUpTab->isEnabled() == c.enabled, c.name, 10000);
        QVERIFY2(makeUpTab->isVisibleTo(page->historyHeader()) == !c.userBook, c.name);
    }

    // Clicking the tab already shown applies the states again and rebuilds nothing.
    GlobalAppMgr::instance()->setUserBook(false);
    // The pointers are compared later, so cards that were rebuilt with the same lessons would
    // still be noticed.
    const QList<StudentCompleteCoursItem *> before = page->listWidget()->findChildren<StudentCompleteCoursItem *>();
    auto *underline = page->historyHeader()->findChild<QLabel *>(QStringLiteral("labSelect1"));
    // Hidden by hand so that its return proves the tab states were applied again.
    underline->hide();
    page->slot_UnstartCompleteCourceSwitch(0);
    QVERIFY(underline->isVisibleTo(page->historyHeader()));
    QCOMPARE(page->listWidget()->findChildren<StudentCompleteCoursItem *>(), before);
    QVERIFY(page->isShowingCompleted());
}

void TestCoursePage::returnHome()
{
    // Four lessons fill exactly one row, the case in which the cards reach furthest towards the
    // button.
    answerLists(pageAnswer(lessonsFrom(62001, 4)), pageAnswer({}), pageAnswer({}));
    StudentCoursePage *page = makePage();
    // The way home sits beside a full row of four whole cards, not over the fourth.
    QTRY_COMPARE_WITH_TIMEOUT(page->listWidget()->findChildren<StudentNotStartCourseItem *>().size(), 4, 10000);
    const QRect button = child<QWidget>(page, "btnReturnHome")->geometry();
    for (StudentNotStartCourseItem *card : page->listWidget()->findChildren<StudentNotStartCourseItem *>()) {
        const QWidget *body = card->findChild<QWidget *>(QStringLiteral("widget"));
        // The card's body and its row are mapped to the page's coordinates so that they can be
        // compared with each other and with the button.
        const QRect shown(body->mapTo(page, QPoint(0, 0)), body->size());
        const QRect row(card->parentWidget()->mapTo(page, QPoint(0, 0)), card->parentWidget()->size());
        QVERIFY2(!shown.intersects(button), qPrintable(QStringLiteral("%1 %2").arg(shown.left()).arg(shown.right())));
        QVERIFY2(row.contains(shown), "a card runs out of its row");
        // The corner ribbon lies on the card, not over its edge.
        const QWidget *ribbon = card->findChild<QWidget *>(QStringLiteral("labCurseLabel"));
        QVERIFY2(body->geometry().contains(ribbon->geometry()),
            qPrintable(QStringLiteral("ribbon at %1,%2").arg(ribbon->x()).arg(ribbon->y())));
    }
    QSignalSpy back(page, &StudentCoursePage::signal_returnHomePage);
    QTest::mouseClick(child<QWidget>(page, "btnReturnHome"), Qt::LeftButton);
    QCOMPARE(back.count(), 1);
    // Comparing the whole list checks both that the record was written once and that it has no
    // attribute part.
    QCOMPARE(
        events(436), QStringList {QStringLiteral("\"event_id\":436,\"event_name\":\"schedule_back_to_homepage\"")});
}

// Each row gives the lesson's state and what the card must show for it. An empty replay rectangle
// means the flag isn't checked, because the make-up list has no recording step.
void TestCoursePage::cardSteps_data()
{
    QTest::addColumn<bool>("completedList");
    QTest::addColumn<QString>("playBack");
    QTest::addColumn<QString>("homework");
    QTest::addColumn<QString>("cmc");
    QTest::addColumn<QRect>("replayFlag");
    QTest::addColumn<QRect>("exerciseFlag");
    QTest::addColumn<QStringList>("dialogs");
    const QString cmc = QStringLiteral("https://files.pelto.example/60007-cmc.html");
    // "0" stands for a recording that isn't ready: its flag shows the generating state and a press
    // brings the dialog.
    QTest::newRow("completed, recording coming") << true << "0"
                                                 << "finished" << cmc << kGeneratingFlag << kDoneFlag
                                                 << QStringList {QStringLiteral("录屏生成中，请耐心等待哦！")};
    // An exercise not sent yet behaves like a recording still to come, and the empty test address
    // removes that step from the card.
    QTest::newRow("completed, exercise not sent, no test")
        << true << "1"
        << "notSend" << QString() << kNotDoneFlag << kGeneratingFlag
        << QStringList {QStringLiteral("课后练习生成中，请耐心等待哦！")};
    QTest::newRow("make-up list") << false << "1"
                                  << "unFinish" << cmc << QRect() << kNotDoneFlag << QStringList();
}

// First the layout is checked, then every visible step is pressed, and finally the three traces of
// that are compared: dialogs and windows, the steps saved on the server, and the event records.
void TestCoursePage::cardSteps()
{
    QFETCH(bool, completedList);
    QFETCH(QString, playBack);
    QFETCH(QString, homework);
    QFETCH(QString, cmc);
    QFETCH(QRect, replayFlag);
    QFETCH(QRect, exerciseFlag);
    QFETCH(QStringList, dialogs);
    BookedCourseDetail detail = heldLesson();
    detail.has_play_back_video = playBack;
    detail.homework_status = homework;
    detail.cmc = cmc;
    StudentCompleteCoursItem *card = makeCard(detail, completedList);

    QCOMPARE(shownIn(card, "frmVideoReplay"), completedList);
    QCOMPARE(shownIn(card, "labRow5"), completedList);
    if (completedList)
        QCOMPARE(child<QWidget>(card, "labVideoReplayFlag")->geometry(), replayFlag);
    QCOMPARE(child<QWidget>(card, "labExerciseFlag")->geometry(), exerciseFlag);
    // Without a test address both the step and the line belonging to it go away.
    QCOMPARE(shownIn(card, "frmHomeTested"), !cmc.isEmpty());
    QCOMPARE(shownIn(card, "labRow3"), !cmc.isEmpty());

    // Every step pressed once; those not produced yet answer with their dialog instead of a window.
    card->slot_onStudyClicked();
    card->slot_onPreviewClicked();
    // The preview counts as done when it has been open for this long, and closing it is what
    // settles that; the test clock makes the time pass at once.
    TestServices::clock().advance(StudentCompleteCoursItem::kPreviewDoneMs);
    card->previewWindow()->close();
    if (completedList)
        card->slot_onVideoReplayClicked();
    card->slot_onExerciseClicked();
    if (!cmc.isEmpty())
        card->slot_onHomeTestedClicked();
    card->slot_onMicroClassClicked();
    // A click only asks for the micro class. It is recorded when the hub reports this lesson's
    // class as finished.
    emit SignalQueueMgr::instance()->signal_microClassFinished(detail.id);

    QStringList shownDialogs;
    // The dialog texts are wrapped in a paragraph that sets the line height; it is removed so that
    // only the wording is compared.
    for (const QString &d : qAsConst(m_dialogs))
        shownDialogs << QString(d).remove(QStringLiteral("<p style='line-height:40%'>")).remove(QStringLiteral("</p>"));
    QCOMPARE(shownDialogs, dialogs);
    QCOMPARE(card->replayWindow() != nullptr, completedList && playBack == QLatin1String("1"));
    QCOMPARE(card->exerciseWindow() != nullptr, homework != QLatin1String("notSend"));

    // The steps recorded: learning material, interactive preview, micro class, and the recording once seen.
    QList<int> expected = completedList ? QList<int> {101, 102, 100} : QList<int> {3, 4, 1};
    if (card->replayWindow())
        expected.insert(1, 104);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kSavePath).size(), expected.size(), 10000);
    QList<int> types;
    for (const HttpRecordedRequest &r : m_server->requests(kSavePath))
        types << r.formValue(QStringLiteral("type")).toInt();
    // The saves may arrive in any order, so both lists are sorted; the place at which 104 was
    // inserted doesn't matter.
    std::sort(types.begin(), types.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(types, expected);

    // Event records: the preview ones carry the list as source, the recording ones the room as text.
    const QString source = completedList ? QStringLiteral("1") : QStringLiteral("2");
    QCOMPARE(events(422),
        QStringList {QStringLiteral("\"event_id\":422,\"event_name\":\"video_preview_class_enter\",\"attribute\":"
                                    "{\"room\":60007,\"mid\":702,\"source\":\"%1\"}")
                         .arg(source)});
    QCOMPARE(events(425).size(), 1);
    QCOMPARE(events(442).size(), card->replayWindow() ? 1 : 0);
    // The bodies are logged without their outer braces. Adding them and parsing shows that each
    // record is valid JSON, which the text comparisons above don't cover.
    for (const QString &body : m_logs->eventBodies()) {
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray("{") + body.toUtf8() + QByteArray("}"), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(body));
    }
}

// The recording is saved as seen when its window opens, not when it closes. A second click while
// it is open must neither open, save nor log anything again.
void TestCoursePage::replayRecordsOnFirstOpen()
{
    StudentCompleteCoursItem *card = makeCard(heldLesson(), true);
    QVERIFY(card->isReplayReady());
    card->slot_onVideoReplayClicked();
    // The window is still open here, so the save can't have waited for its close.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kSavePath).size(), 1, 10000);
    QCOMPARE(m_server->requests(kSavePath).first().formValue(QStringLiteral("type")), QStringLiteral("104"));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().title, QStringLiteral("录屏回放"));
    QCOMPARE(m_opened.first().url, heldLesson().play_back_url);
    QVERIFY(!m_opened.first().media);
    // Open: raised, nothing else.
    card->slot_onVideoReplayClicked();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(events(442),
        QStringList {QStringLiteral(
            "\"event_id\":442,\"event_name\":\"look_record_video_enter\",\"attribute\":{\"room\":\"60007\"}")});
    // Qt deletes a window closed this way only later, from the event loop, yet the card must give
    // up its pointer at once, as the check below doesn't wait.
    card->replayWindow()->close();
    QCOMPARE(events(443).size(), 1);
    QVERIFY(!card->replayWindow());
    // One entry for two clicks: the one that only raised the window is not logged.
    QCOMPARE(m_logs->actions(QStringLiteral("click_course_page_video_replay")),
        QStringList {QStringLiteral("click|classid:60007, replayUrl:") + heldLesson().play_back_url});
}

// The exercise goes through the media opener, and its window gets its size from the card, since
// the fake window never sets one.
void TestCoursePage::exerciseWindow()
{
    StudentCompleteCoursItem *card = makeCard(heldLesson(), true);
    card->slot_onExerciseClicked();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(m_opened.first().media);
    QCOMPARE(m_opened.first().title, QStringLiteral("课后练习"));
    QCOMPARE(card->exerciseWindow()->size(), QSize(1024, 666));
    card->exerciseWindow()->close();
    // Leaving is recorded at the close, with the room as text.
    QCOMPARE(events(444),
        QStringList {
            QStringLiteral("\"event_id\":444,\"event_name\":\"homework_leave\",\"attribute\":{\"room\":\"60007\"}")});
    // The exercise is never recorded by the card.
    QCOMPARE(m_server->requests(kSavePath).size(), 0);
}

// The first save answered with a true status completes the lesson: the praise appears, the card's
// body is marked and the lesson's final state is set. Later answers must not draw a new text.
void TestCoursePage::loopCompleteOnce()
{
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), true}}));
    StudentCompleteCoursItem *card = makeCard(heldLesson(), true);
    auto *message = child<QLabel>(card, "labCompleteMsg");
    QVERIFY(!message->isVisibleTo(card));
    // A draw of 4 has to give the praise text at index 1.
    m_draw = 4;
    card->slot_onStudyClicked();
    QTRY_VERIFY_WITH_TIMEOUT(message->isVisibleTo(card), 10000);
    QCOMPARE(message->text(), StudentCompleteCoursItem::praiseTexts().at(1));
    QVERIFY(child<QWidget>(card, "widget")->property("loopComplete").toBool());
    QVERIFY(card->courseDetail().lesson_final_state);
    QCOMPARE(child<QWidget>(card, "labStudayFlag")->geometry(), kDoneFlag);

    // A later reply leaves the praise as it is.
    m_draw = 2;
    card->slot_onPreviewClicked();
    TestServices::clock().advance(StudentCompleteCoursItem::kPreviewDoneMs);
    card->previewWindow()->close();
    // The preview's flag is the sign to wait for: once it is done, the second step has been dealt
    // with and the text can be compared.
    QTRY_COMPARE_WITH_TIMEOUT(child<QWidget>(card, "labPreviewFlag")->geometry(), kDoneFlag, 10000);
    QCOMPARE(message->text(), StudentCompleteCoursItem::praiseTexts().at(1));
}

// Clicking may be repeated and asks for the class each time, but the finished class is saved once
// only.
void TestCoursePage::microClassRecordedOnce()
{
    StudentCompleteCoursItem *card = makeCard(heldLesson(), true);
    QSignalSpy asked(card, &StudentCompleteCoursItem::signal_clickedMicroClass);
    for (int i = 0; i < 3; ++i)
        card->slot_onMicroClassClicked();
    QCOMPARE(asked.count(), 3);
    // The first argument says that the lesson has a micro class; lessonWindowsWired() sends false
    // to get the notice instead.
    QCOMPARE(asked.first().at(0).toBool(), true);
    // The hub's signal reaches every card, so one for another lesson must be ignored; the two
    // after it are a valid report and its repeat.
    emit SignalQueueMgr::instance()->signal_microClassFinished(QStringLiteral("99999"));
    emit SignalQueueMgr::instance()->signal_microClassFinished(QStringLiteral("60007"));
    emit SignalQueueMgr::instance()->signal_microClassFinished(QStringLiteral("60007"));
    // Another step recorded after it is the barrier: the micro class went out once before it.
    card->slot_onStudyClicked();
    // Two saves in all, the micro class and the study step. Had the foreign or the repeated report
    // counted, there would be more.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kSavePath).size(), 2, 10000);
    QList<QString> types;
    for (const HttpRecordedRequest &r : m_server->requests(kSavePath))
        types << r.formValue(QStringLiteral("type"));
    QCOMPARE(types.count(QStringLiteral("100")), 1);
    // Every click is logged, although only one save went out.
    QCOMPARE(m_logs->actions(QStringLiteral("click_cours_page_micro_class")).size(), 3);
}

// A unit name too wide for its label is cut with an ellipsis and kept whole in the tooltip. The
// time line is checked with and without a chosen time.
void TestCoursePage::unitNameAndTime()
{
    BookedCourseDetail detail = heldLesson();
    QString longName = QStringLiteral("Unit 3: ");
    // The name is grown by measured width rather than by a number of letters, so it is too long
    // whatever font is in use.
    while (LessonCardFormat::unitNameWidth(longName) < 500)
        longName += QStringLiteral("Wonderful ");
    detail.materials.mname = longName;
    StudentCompleteCoursItem *card = makeCard(detail, true);
    auto *unit = child<QLabel>(card, "label_class_unit");
    QVERIFY(unit->text().endsWith(QChar(0x2026)));
    // The ellipsis counts towards the width, so the shortened text as a whole has to fit.
    QVERIFY(LessonCardFormat::unitNameWidth(unit->text()) <= LessonCardFormat::kUnitNameWidth);
    QCOMPARE(unit->toolTip(), longName);
    // The end is 25 minutes after the start: 09:50 gives 10:15.
    QCOMPARE(child<QLabel>(card, "label_class_time")->text(), QStringLiteral("2020-05-01 09:50-10:15"));

    // A make-up lesson without a chosen time says so.
    detail.begin_time = QStringLiteral("0");
    // This replaces the first card, so its labels have to be looked up again.
    card = makeCard(detail, false);
    QCOMPARE(child<QLabel>(card, "label_class_time")->text(), QStringLiteral("未选时间"));
}

void TestCoursePage::lessonWindowsWired()
{
    // The cards of both lists and the hub reach the page's lesson windows, also for cards built later.
    m_server->reply(kUpcomingPath, HttpCannedAnswer::hang());
    m_server->reply(kHistoryPath, HttpCannedAnswer::hang());
    m_server->reply(kMakeUpPath, HttpCannedAnswer::hang());
    StudentCoursePage *page = makePage();
    page->slot_onSuccess_getCompleteClassList(QString::fromUtf8(pageAnswer(lessonsFrom(61001, 2))));
    page->slot_onSuccess_getUnstartClassList(QString::fromUtf8(pageAnswer(lessonsFrom(62001, 1))));
    QStringList boxes;
    // Takes the place of the message box: it keeps the text and answers at once, so the test
    // doesn't stop at a dialog.
    MessageBoxGate::setHandler([&boxes](const MessageBoxGate::Request &request) {
        boxes << request.text;
        return QMessageBox::Ok;
    });
    const QList<StudentCompleteCoursItem *> completed = page->findChildren<StudentCompleteCoursItem *>();
    const QList<StudentNotStartCourseItem *> upcoming = page->findChildren<StudentNotStartCourseItem *>();
    QCOMPARE(completed.size(), 2);
    QCOMPARE(upcoming.size(), 1);
    // Sent straight from the cards with "no micro class", so the notice can only appear if the
    // page has connected each card to its lesson windows.
    emit completed.first()->signal_clickedMicroClass(false, BookedCourseDetail());
    emit upcoming.first()->signal_clickedMicroClass(false, BookedCourseDetail());
    // The handler refers to a local list and must be gone before this function returns.
    MessageBoxGate::setHandler({});
    // Two signals, two notices; a card connected twice would add a third.
    QCOMPARE(
        boxes, QStringList({CoursePageLessonWindows::kNoMicroClassText, CoursePageLessonWindows::kNoMicroClassText}));

    // The home test is asked for through the hub and not by a card, and the page's lesson windows
    // have to pick it up and open it through the web window hook.
    emit SignalQueueMgr::instance()->signal_openHomeTesting(
        QStringLiteral("61001"), QStringLiteral("https://127.0.0.1:1/t.html"));
    QVERIFY(page->lessonWindows()->homeTestingWindow() != nullptr);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().title, CoursePageLessonWindows::kHomeTestingTitle);
}

PELTO_QTEST_MAIN(TestCoursePage)
#include "tst_coursepage.moc"
