// The student windows' start-up answers and card clicks: the event-log clock, the late count-down, the
// chat phrases, the class-recording event and the join click; and the home window's three requests.
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "home/BaseCourseMainWidget.h"
#include "home/StudentHomePage.h"
#include "home/StudentMinorPage.h"
#include "home/StudentStartupAnswers.h"
#include "net/HttpMgr.h"
#include "session/AppContext.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// Wraps data in the success envelope: errorCode 200, an empty errorMsg and data itself, as compact
// JSON text. The apply functions take this text directly, while replies registered on the server
// are turned into UTF-8 bytes by the caller.
QString answer(const QJsonValue &data)
{
    const QJsonObject object {
        {QStringLiteral("errorCode"), 200}, {QStringLiteral("errorMsg"), QString()}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Set by init() before each test, so a test can tell a list that was left alone (still this one
// phrase) from a list that was replaced, even by an empty one.
const CommonMsgList kKeptPhrases {{QStringLiteral("你好"), QStringLiteral("Hello")}};

// The window's delays never run.
BaseCourseMainWidget::Hooks quietHooks()
{
    BaseCourseMainWidget::Hooks hooks;
    // The callback is dropped instead of queued, so nothing a window postpones through this hook
    // can fire in the middle of a test or after the window is gone.
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    return hooks;
}

// Records the class its join is asked for.
class JoinRecorder : public BaseCourseMainWidget
{
public:
    JoinRecorder()
        : BaseCourseMainWidget(quietHooks())
    { }
    // Overrides the virtual join, so a click handled through the base class pointer ends in this
    // list and starts no class.
    void joinClass(const QString &classId) override { joined << classId; }
    QStringList joined;
};

} // namespace

// QtTest runs initTestCase() once, and init() and cleanup() around each test function and each of
// its data rows. A function ending in _data fills the table for the test of the same name. Every
// row therefore starts with a new server and the values set in init().
class TestStudentStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loginCsTs_data();
    void loginCsTs();
    void lateCountDown_data();
    void lateCountDown();
    void classMessages_data();
    void classMessages();
    void videoPlayback_data();
    void videoPlayback();
    void joinClick();
    void homeWindowRequests();

private:
    // Created in init() and released in cleanup() after HttpMgr has been reset, so the client side
    // goes before the server it talks to.
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestStudentStartup::initTestCase()
{
    pelto::test::trustTestCa();
}

void TestStudentStartup::init()
{
    // The order matters: the server has to exist before its base address can go into the
    // configuration, and HttpMgr is initialised only once that address is set.
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    // These are marker values for answers that must change nothing. Rows with an unusable response
    // expect the offset 777, the count-down not shown with limit 99, or the kept phrases, so a
    // default written by mistake would be noticed.
    DottingLog::instance()->setTimeOffset(777);
    AppContext::instance()->setShowLateCountDown(0);
    AppContext::instance()->setLateLimitTime(99);
    GlobalDataMgr::instance()->setMsgForStudentList(kKeptPhrases);
}

void TestStudentStartup::cleanup()
{
    // QPointer is needed because deleting one top-level widget can delete others it owns. Their
    // entries then become null, and deleting null does nothing, whereas plain pointers would be
    // deleted twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Clears the stored settings so that nothing a window saved reaches the next row.
    ConfigFile::openStore()->clear();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    DottingLog::instance()->setTimeOffset(0);
}

void TestStudentStartup::loginCsTs_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("offset");
    const auto ts = [](const QJsonObject &data) { return answer(data); };
    const QJsonObject full {{QStringLiteral("client_local_ts"), 1000}, {QStringLiteral("server_local_ts"), 5000},
        {QStringLiteral("server_delay"), 100}};
    // The expected offset is server + half - now, with half = (now - client - delay) / 2. Here
    // half = (1500 - 1000 - 100) / 2 = 200, so the offset is 5000 + 200 - 1500 = 3700.
    QTest::newRow("all three values") << ts(full) << qint64(1500) << qint64(3700);
    // half = (1501 - 1000 - 100) * 0.5 = 200.5, truncated toward zero.
    QTest::newRow("odd round trip") << ts(full) << qint64(1501) << qint64(3699);
    QJsonObject noDelay = full;
    noDelay.remove(QStringLiteral("server_delay"));
    // A missing delay does not count as zero, which would give 5000 + 250 - 1500 = 3750. The whole
    // answer is ignored and the 777 from init() stays.
    QTest::newRow("server_delay missing") << ts(noDelay) << qint64(1500) << qint64(777);
    QJsonObject textual = full;
    textual.insert(QStringLiteral("server_local_ts"), QStringLiteral("5000"));
    // The text "5000" is not converted to a number. If it were, the offset would be 3700 as in the
    // first row.
    QTest::newRow("server time as text") << ts(textual) << qint64(1500) << qint64(777);
    QJsonObject wild = full;
    wild.insert(QStringLiteral("server_local_ts"), 1e300);
    // 1e300 is a valid JSON number but far outside the range of qint64, so it has to be rejected
    // before any conversion to an integer.
    QTest::newRow("server time beyond any clock") << ts(wild) << qint64(1500) << qint64(777);
    QTest::newRow("not JSON") << QStringLiteral("{oops") << qint64(1500) << qint64(777);
}

void TestStudentStartup::loginCsTs()
{
    QFETCH(QString, response);
    QFETCH(qint64, now);
    QFETCH(qint64, offset);
    // The current time is passed in, not read from a clock, which keeps the round trip exact and
    // the expected offsets fixed.
    StudentStartupAnswers::applyLoginCsTs(response, now);
    QCOMPARE(DottingLog::instance()->timeOffset(), offset);
}

void TestStudentStartup::lateCountDown_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("limit");
    // Nests show and limit under class_late_count_down, the same name homeWindowRequests() expects
    // among the requested keys.
    const auto late = [](int show, int limit) {
        return answer(QJsonObject {{QStringLiteral("class_late_count_down"),
            QJsonObject {{QStringLiteral("show"), show}, {QStringLiteral("limit"), limit}}}});
    };
    QTest::newRow("shown, 300 s") << late(1, 300) << true << 300;
    // A limit below zero is raised to 0, while the show flag of the same answer is still applied.
    QTest::newRow("negative limit") << late(1, -5) << true << 0;
    QTest::newRow("not JSON") << QStringLiteral("<html>") << false << 99;
}

void TestStudentStartup::lateCountDown()
{
    QFETCH(QString, response);
    QFETCH(bool, show);
    QFETCH(int, limit);
    StudentStartupAnswers::applyLateCountDown(response);
    QCOMPARE(AppContext::instance()->isShowLateCountDown(), show);
    QCOMPARE(AppContext::instance()->lateLimitTime(), limit);
}

void TestStudentStartup::classMessages_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<CommonMsgList>("phrases");
    const QJsonArray two {QJsonObject {{QStringLiteral("content_cn"), QStringLiteral("老师好！")},
                              {QStringLiteral("content_en"), QStringLiteral("Hello, teacher!")}},
        QJsonObject {{QStringLiteral("content_cn"), QStringLiteral("我听不到。")},
            {QStringLiteral("content_en"), QStringLiteral("I can't hear you.")}}};
    // The received list replaces the old one: the phrase from init() is not among the expected
    // two, and their order counts in the comparison.
    QTest::newRow("two phrases") << answer(QJsonObject {{QStringLiteral("class_msg_for_student"), two}})
                                 << CommonMsgList {{QStringLiteral("老师好！"), QStringLiteral("Hello, teacher!")},
                                        {QStringLiteral("我听不到。"), QStringLiteral("I can't hear you.")}};
    // A readable answer without the list empties the phrases, unlike the next row, where text that
    // cannot be parsed leaves them as they were.
    QTest::newRow("no phrase list") << answer(QJsonObject {}) << CommonMsgList {};
    QTest::newRow("not JSON") << QStringLiteral("busy") << kKeptPhrases;
}

void TestStudentStartup::classMessages()
{
    QFETCH(QString, response);
    QFETCH(CommonMsgList, phrases);
    StudentStartupAnswers::applyClassMsgForStudent(response);
    QCOMPARE(GlobalDataMgr::instance()->msgForStudentList(), phrases);
}

void TestStudentStartup::videoPlayback_data()
{
    QTest::addColumn<bool>("hasVideoPlayback");
    QTest::addColumn<QString>("hasPlayBackVideo");
    QTest::addColumn<bool>("written");
    // The event is written only when the card offers a playback and the lesson's text is "1". Each
    // later row breaks one of these two conditions and expects no event.
    QTest::newRow("recording") << true << "1" << true;
    QTest::newRow("no recording") << true << "0" << false;
    QTest::newRow("empty") << true << "" << false;
    QTest::newRow("not a number") << true << "x" << false;
    QTest::newRow("card says none") << false << "1" << false;
}

void TestStudentStartup::videoPlayback()
{
    QFETCH(bool, hasVideoPlayback);
    QFETCH(QString, hasPlayBackVideo);
    QFETCH(bool, written);
    ActionEventLogFiles logs;
    // The event's time is the click time plus this offset: 1000 + 777 gives the 1777 expected
    // below.
    DottingLog::instance()->setTimeOffset(777);
    BookedCourseDetail lesson;
    lesson.id = QStringLiteral("50005");
    lesson.has_play_back_video = hasPlayBackVideo;
    StudentStartupAnswers::clickedVideoPlayback(hasVideoPlayback, lesson, 1000);
    // The comma at the end of the pattern keeps out ids that merely begin with 402. Filtering also
    // leaves other logged events out of the comparison.
    const QStringList events = logs.eventBodies().filter(QStringLiteral("\"event_id\":402,"));
    QCOMPARE(events,
        written ? QStringList {QStringLiteral(
            R"("event_id":402,"event_name":"class_look_record_screen_click","attribute":{"room":"50005","timestamp":1777})")}
                : QStringList {});
}

void TestStudentStartup::joinClick()
{
    JoinRecorder window;
    BookedCourseDetail lesson;
    lesson.id = QStringLiteral("50001");
    // The click handler gets the window as its base class and passes on the lesson's id, which the
    // overridden joinClass() records.
    StudentStartupAnswers::clickedJoinClass(&window, lesson);
    QCOMPARE(window.joined, QStringList {QStringLiteral("50001")});
}

void TestStudentStartup::homeWindowRequests()
{
    const QString byKey = QStringLiteral("/PTV1/Config/getByKey");
    const QString now = QStringLiteral("/PTV1/Time/now");
    const QString booked = QStringLiteral("/PTV1/PcStudents/getBookedClass");
    const QJsonObject lesson {
        {QStringLiteral("id"), QStringLiteral("50001")}, {QStringLiteral("begin_time"), QStringLiteral("1700000000")}};
    m_server->reply(booked,
        answer(
            QJsonArray {QJsonObject {{QStringLiteral("timestamp"), 0}, {QStringLiteral("data"), QJsonArray {lesson}}}})
            .toUtf8());
    m_server->reply(now,
        answer(QJsonObject {{QStringLiteral("client_local_ts"), 1000}, {QStringLiteral("server_local_ts"), 5000},
                   {QStringLiteral("server_delay"), 100}})
            .toUtf8());
    QJsonObject next = lesson;
    // Only the home page's copy of the lesson gets this flag. The check on frmClass at the end of
    // the test depends on it.
    next.insert(QStringLiteral("can_enter_class"), true);
    m_server->reply(QStringLiteral("/PTV1/PcStudents/getHomePageData"),
        answer(QJsonObject {{QStringLiteral("lessons"), QJsonArray {next}}}).toUtf8());
    // The replies are registered before this line because creating the window is enough to start
    // its requests; the test clicks nothing.
    StudentHomePage home(quietHooks());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(now).size(), 1, 10000);
    QVERIFY(!m_server->requests(now).first().formValue(QStringLiteral("client_local_ts")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(byKey).size(), 3, 10000);
    QStringList keys;
    // The keys may arrive in the form body or in the query. Joining both values works for either,
    // since the unused one is empty, and sorting removes the dependence on arrival order.
    for (const HttpRecordedRequest &r : m_server->requests(byKey))
        keys << r.formValue(QStringLiteral("keys")) + r.queryValue(QStringLiteral("keys"));
    keys.sort();
    QCOMPARE(keys,
        (QStringList {
            "class_late_count_down", "class_msg_for_student", "it_support,disable_micphone_agc,AgoraCaptureTypePC"}));
    // The window uses the running clock here, so the exact offset cannot be predicted. The test
    // only requires that the 777 from init() has been replaced.
    QTRY_VERIFY_WITH_TIMEOUT(DottingLog::instance()->timeOffset() != 777, 10000);

    // The next lesson on the home page proper, with its way into the class.
    QTRY_COMPARE_WITH_TIMEOUT(home.homePageProper()->courseDetail().id, QStringLiteral("50001"), 10000);
    // isVisibleTo() tells whether the frame would show if home were shown. isVisible() would be
    // false here, as the test does not show the window.
    QVERIFY(home.homePageProper()->findChild<QWidget *>(QStringLiteral("frmClass"))->isVisibleTo(&home));
}

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
PELTO_QTEST_MAIN(TestStudentStartup)
#include "tst_studentstartup.moc"
