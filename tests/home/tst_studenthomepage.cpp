/*
 * Each test builds a real home page window, drives it with mouse clicks, signals or direct slot
 * calls, and compares what it shows, requests, logs or stores. The window reads much of its state
 * from process-wide singletons and a persistent settings store, so that state is set before every
 * data row and taken down after it. Replies are registered on the local server before the window
 * is made, because it starts sending requests by itself. Message boxes, the browser and the login
 * window are replaced by recorders, so no test waits for a person. Network results are awaited
 * with timeouts, while effects of a click that happen at once are compared directly.
 */
#include "app/AppMain.h"
// The student home page against a local HTTPS server with a pinned time zone and clock: the background
// of the hour or of the server, today's video downloads, the close question, refresh, the first-use
// guides, supervision, the member centre, help and the user-book flag.
#include "core/ConfigFile.h"
#include "core/SignalQueueMgr.h"
#include "home/BaseCourseMainWidget.h"
#include "home/GlobalAppMgr.h"
#include "home/NoviceGuidWidget.h"
#include "home/StudentCoursePage.h"
#include "home/StudentHomePage.h"
#include "home/StudentMinorPage.h"
#include "net/DownloadResourceMgr.h"
#include "net/HttpMgr.h"
#include "session/AppContext.h"
#include "session/StudentCurrentUser.h"
#include "session/Supervision.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/MessageBoxGate.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::ScopedTimeZone;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// The same constant can register a reply and look up the recorded requests, as happens with
// kUserBookPath and kSupervisePath, so both sides always mean the same path.
const QString kBgPath = QStringLiteral("/PTV1/PcStudents/getAppBgImgs");
const QString kBookedPath = QStringLiteral("/PTV1/PcStudents/getBookedClass");
const QString kUserBookPath = QStringLiteral("/PTV1/PcStudents/checkUserCanBookCls");
const QString kSupervisePath = QStringLiteral("/PTV1/Supervise/hasPermissionSupervise");
const QString kWebUrlPath = QStringLiteral("/PTV1/Public/webUrl");

// Wraps data in the envelope the client expects. The code goes into errorCode inside the body and
// is separate from the HTTP status, so answer(QJsonObject(), 500) sent with status 200 is a
// delivered answer that reports a failure.
QByteArray answer(const QJsonValue &data, int code = 200)
{
    const QJsonObject object {
        {QStringLiteral("errorCode"), code}, {QStringLiteral("errorMsg"), QString()}, {QStringLiteral("data"), data}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Encodes a one-colour 8x8 picture in memory as a genuine PNG, so the client's own decoding runs.
// As all pixels are equal, a test can sample one point of the scaled picture and know the colour
// to expect.
QByteArray pngBytes(const QColor &colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Describes one video of a lesson. An empty sm stands for a video without a small file;
// todayResources() uses that to check that the full file is fetched instead.
QJsonObject video(const QString &sm, const QString &full, const QString &voice)
{
    return QJsonObject {
        {QStringLiteral("video_sm"), sm}, {QStringLiteral("video"), full}, {QStringLiteral("voice"), voice}};
}

// The id is what a test later reads back from lessonsOfToday(), so lessons that must be told apart
// need different ids. An empty videos list gives a lesson with nothing to download.
QJsonObject lesson(const QString &id, const QJsonArray &videos)
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("begin_time"), QStringLiteral("1700000000")},
        {QStringLiteral("materials"), QJsonObject {{QStringLiteral("videos"), videos}}}};
}

// Today's list is nested: an array of days, each holding an array of lessons. This builds exactly
// one day, so bookedAnswer({}) is a day without lessons, which differs from answer(QJsonArray()),
// a list without any day.
QByteArray bookedAnswer(const QJsonArray &lessons)
{
    return answer(QJsonArray {QJsonObject {{QStringLiteral("timestamp"), 0}, {QStringLiteral("data"), lessons}}});
}

// Records the classes it is asked to join instead of joining them.
class JoinRecorder : public StudentHomePage
{
public:
    using StudentHomePage::StudentHomePage;
    // Keeps the launched and supervised runs from entering a class. supervision() compares the
    // list to tell a granted permission, one id, from a refused one, an empty list.
    void joinClass(const QString &classId) override { joined << classId; }
    QStringList joined;
};

} // namespace

// QtTest runs init() and cleanup() around every test function and every data row, so the members
// below start each row afresh, except m_choice and m_zone.
class TestStudentHomePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void backgroundByClock_data();
    void backgroundByClock();
    void backgroundFromServer();
    void clockSwitchesOnceWhenTheHourCrosses();
    void nameAvatarAndHomePage();
    void todayResources();
    void todayResourcesNothingToFetch_data();
    void todayResourcesNothingToFetch();
    void closeQuestion_data();
    void closeQuestion();
    void refreshEvent_data();
    void refreshEvent();
    void refreshAnimationEnds();
    void courseGuide_data();
    void courseGuide();
    void homeGuide();
    void guidesWaitOnALaunchedRun_data();
    void guidesWaitOnALaunchedRun();
    void supervision_data();
    void supervision();
    void memberCentreFailure();
    void helpOpensTheHelpPage();
    void userBook_data();
    void userBook();

private:
    // The local time the window reads, in the pinned zone.
    void setNow(int hour, int minute);
    BaseCourseMainWidget::Hooks hooks();
    std::unique_ptr<StudentHomePage> makeHome();

    // Lives for one row only. cleanup() destroys it after the windows and HttpMgr, which may still
    // have requests running against it.
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ScopedTimeZone> m_zone;
    // Both message box handlers append here, so plain boxes and choice questions share one list in
    // the order they came up.
    QList<MessageBoxGate::Request> m_boxes;
    // Filled by the choice handler alone. Empty therefore means that no question was asked.
    QStringList m_choicesShown;
    // The button index the choice handler returns; 2 is cancel in the close question. init() does
    // not reset it, so a test that depends on the answer sets it first, as closeQuestion() does.
    int m_choice = 2;
    int m_loginWindows = 0;
    QList<QUrl> m_opened;
};

// Installs the handlers once for the whole run. They write into members through the captured this,
// and init() empties those lists between rows. The test certificate authority has to be trusted
// before the first HTTPS request, or the connections to the local server would be refused.
void TestStudentHomePage::initTestCase()
{
    pelto::test::trustTestCa();
    m_zone = std::make_unique<ScopedTimeZone>("UTC");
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

// The server comes first, because its base address goes into the configuration and into the avatar
// address.
void TestStudentHomePage::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    DownloadResourceMgr::instance()->init();
    // Noon is the default hour and agrees with setDayTime(true) below. A test that expects night
    // therefore sees a real change from day, and one that sets no hour gets the day picture.
    setNow(12, 0);
    m_boxes.clear();
    m_choicesShown.clear();
    m_loginWindows = 0;
    m_opened.clear();
    GlobalAppMgr::instance()->setDayTime(true);
    GlobalAppMgr::instance()->setRefreshing(false);
    AppContext::instance()->setInClass(false);
    StudentUserInfo mia;
    mia.id = QStringLiteral("20001");
    mia.nickname = QStringLiteral("Mia");
    mia.avatar = m_server->url(QStringLiteral("/files/avatar-20001.png"));
    StudentCurrentUser::instance()->setUserInfo(mia);
}

// Takes the row down from the outside in: windows first, then downloads and HttpMgr, then the
// server they talk to.
void TestStudentHomePage::cleanup()
{
    // Deleting one top-level window can delete another that it owns. The QPointer of such a window
    // becomes null, and deleting null does nothing, whereas a plain pointer would be deleted
    // twice.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    DownloadResourceMgr::instance()->abortDownload();
    // Zero withdraws the shortened intervals. backgroundByClock() relies on it: it expects the
    // timer to run with kDayNightCheckMs in rows that follow a cleanup().
    StudentHomePage::setDayNightCheckIntervalMs(0);
    StudentHomePage::setRefreshStepIntervalMs(0);
    StudentHomePage::setRefreshCapMs(0);
    resetSupervisionForTesting();
    // The guide flags are kept in this store. Emptying it makes the next row a fresh install;
    // without it a guide finished in one test would stay hidden in later ones.
    ConfigFile::openStore()->clear();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    TestServices::clock().followSystem();
}

void TestStudentHomePage::setNow(int hour, int minute)
{
    // The date is fixed, so a second call moves only the time of day: setNow(17, 59) followed by
    // setNow(18, 0) is one minute forward on the same day. The zone is pinned to UTC, so the hour
    // given is also the local hour.
    TestServices::clock().set(QDateTime(QDate(2026, 3, 10), QTime(hour, minute)));
}

// Leaves the restart hooks as they are by default, which makes an ordinary start;
// guidesWaitOnALaunchedRun() fills them in on its own copy.
BaseCourseMainWidget::Hooks TestStudentHomePage::hooks()
{
    BaseCourseMainWidget::Hooks hooks;
    // Drops the callback instead of running it, so work the window defers through this hook never
    // happens here and cannot interfere at a random moment. A test that wants such a step calls
    // the slot itself.
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    hooks.urlOpener = [this](const QUrl &url) { m_opened << url; };
    hooks.loginWindow = [this]() -> QWidget * {
        ++m_loginWindows;
        // The caller gets a bare widget it may close, and closing deletes it. One that is never
        // closed is still a top-level window, so cleanup() deletes it.
        auto *login = new QWidget;
        login->setAttribute(Qt::WA_DeleteOnClose);
        return login;
    };
    return hooks;
}

// Shows the window at once, so replies, clock and stored settings must be in place before the
// call. The returned pointer owns the window, which is gone when the test function returns, also
// after a failed check.
std::unique_ptr<StudentHomePage> TestStudentHomePage::makeHome()
{
    auto home = std::make_unique<StudentHomePage>(hooks());
    home->show();
    return home;
}

// Each row pairs an hour with a different answer that gives no usable picture, so the clock must
// decide. The times sit on the edges of the day, which runs from 06:00 up to but not including
// 18:00: 05:59 is night, 06:00 and 17:59 are day, 18:00 is night.
void TestStudentHomePage::backgroundByClock_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("day");
    // is_day counts only together with a picture. At 17:59 this answer says night but brings no
    // picture, so the expected result stays day.
    const QByteArray noPicture = answer(QJsonObject {{QStringLiteral("is_day"), 0}, {QStringLiteral("pc"), QString()}});
    QTest::newRow("05:59, request failed") << 5 << 59 << 500 << QByteArray() << false;
    QTest::newRow("06:00, not JSON") << 6 << 0 << 200 << QByteArray("{oops") << true;
    QTest::newRow("17:59, no picture though is_day is 0") << 17 << 59 << 200 << noPicture << true;
    QTest::newRow("18:00, failure envelope") << 18 << 0 << 200 << answer(QJsonObject(), 500) << false;
    QTest::newRow("12:00, data not an object") << 12 << 0 << 200 << answer(QJsonArray()) << true;
    // Only web addresses are taken as pictures. is_day is 1 here at 23:00, so a window that
    // accepted the answer would show day instead of the expected night.
    QTest::newRow("23:00, picture not a web address")
        << 23 << 0 << 200
        << answer(QJsonObject {{QStringLiteral("is_day"), 1}, {QStringLiteral("pc"), QStringLiteral("file:///etc/x")}})
        << false;
    QTest::newRow("12:00, picture as a number")
        << 12 << 0 << 200 << answer(QJsonObject {{QStringLiteral("is_day"), 0}, {QStringLiteral("pc"), 7}}) << true;
}

void TestStudentHomePage::backgroundByClock()
{
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, day);
    setNow(hour, minute);
    m_server->reply(kBgPath, body, status);
    QSignalSpy switched(SignalQueueMgr::instance(), &SignalQueueMgr::signal_SwitchDayAndNight);
    auto home = makeHome();
    // The picture of the hour is there from the start.
    QCOMPARE(home->backgroundPath(), day ? StudentHomePage::kDayBackground : StudentHomePage::kNightBackground);
    // The timer exists only once the server's answer has been found unusable, so waiting for it
    // also makes sure the checks below run after that decision.
    QTRY_VERIFY_WITH_TIMEOUT(home->dayNightCheck(), 10000);
    QCOMPARE(home->isDayShown(), day);
    QCOMPARE(GlobalAppMgr::instance()->isDayTime(), day);
    QCOMPARE(home->backgroundPath(), day ? StudentHomePage::kDayBackground : StudentHomePage::kNightBackground);
    QVERIFY(!home->isBackgroundFromServer());
    QVERIFY(home->dayNightCheck()->isActive());
    QCOMPARE(home->dayNightCheck()->interval(), StudentHomePage::kDayNightCheckMs);
    // Settling on the first picture is not a switch. In the night rows isDayTime() goes from the
    // true set by init() to false, and still no signal may be sent.
    QCOMPARE(switched.count(), 0);
}

void TestStudentHomePage::backgroundFromServer()
{
    m_server->reply(QStringLiteral("/bg/night-picture.png"), pngBytes(Qt::darkBlue));
    // The server says night while the clock stands at noon, so the result shows which of the two
    // wins.
    m_server->reply(kBgPath,
        answer(QJsonObject {{QStringLiteral("is_day"), 0},
            {QStringLiteral("pc"), m_server->url(QStringLiteral("/bg/night-picture.png"))}}));
    QSignalSpy switched(SignalQueueMgr::instance(), &SignalQueueMgr::signal_SwitchDayAndNight);
    auto home = makeHome(); // noon
    QTRY_COMPARE_WITH_TIMEOUT(switched.count(), 1, 10000);
    QCOMPARE(switched.first().first().toBool(), false);
    QVERIFY(home->isBackgroundFromServer());
    QVERIFY(!home->isDayShown());
    QVERIFY(!GlobalAppMgr::instance()->isDayTime());
    // The picture needs a download of its own after the switch is announced, so the path is
    // awaited. A leading colon marks a picture built into the program; its absence shows that the
    // path is a file on disk.
    QTRY_VERIFY_WITH_TIMEOUT(
        home->backgroundPath().endsWith(QLatin1String(".png")) && !home->backgroundPath().startsWith(QLatin1Char(':')),
        10000);
    QVERIFY(QFileInfo::exists(home->backgroundPath()));
    // With a server picture no hourly check is started, so the clock cannot override the server's
    // choice later.
    QVERIFY(!home->dayNightCheck());
}

void TestStudentHomePage::clockSwitchesOnceWhenTheHourCrosses()
{
    setNow(17, 59);
    // One millisecond between checks lets several of them pass within the test. The failed
    // background request below is needed as well, since the timer is made only when the clock
    // decides.
    StudentHomePage::setDayNightCheckIntervalMs(1);
    m_server->reply(kBgPath, QByteArray(), 500);
    auto home = makeHome();
    QTRY_VERIFY_WITH_TIMEOUT(home->dayNightCheck(), 10000);
    QVERIFY(home->isDayShown());
    // On the course page the course lists hear of the switch.
    QTest::mouseClick(
        home->homePageProper()->findChild<QPushButton *>(QStringLiteral("btnScheduleEnter")), Qt::LeftButton);
    QVERIFY(!home->isOnHomePage());
    QSignalSpy switched(SignalQueueMgr::instance(), &SignalQueueMgr::signal_SwitchDayAndNight);
    QSignalSpy ticks(home->dayNightCheck(), &QTimer::timeout);
    // One check at 17:59 has to pass without a signal before the clock is moved, which proves that
    // an unchanged hour is silent.
    QVERIFY(ticks.wait(5000));
    QCOMPARE(switched.count(), 0);
    setNow(18, 0);
    // Waits until five checks were seen in total, so more of them run after 18:00 than the one
    // that switches. A count of 1 then shows that the later ones do not announce the night again.
    while (ticks.count() < 5)
        QVERIFY(ticks.wait(5000));
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.first().first().toBool(), false);
    QVERIFY(!home->isDayShown());
    QCOMPARE(home->backgroundPath(), StudentHomePage::kNightBackground);
    QVERIFY(!GlobalAppMgr::instance()->isDayTime());
}

void TestStudentHomePage::nameAvatarAndHomePage()
{
    m_server->reply(QStringLiteral("/files/avatar-20001.png"), pngBytes(Qt::yellow));
    // With the program's sheet, whose default head the student's own picture must replace on screen.
    struct SheetGuard
    {
        // Read when guard is constructed, before the new sheet is set. The destructor puts it back
        // even when a failed check leaves the function early.
        QString previous = qApp->styleSheet();
        ~SheetGuard() { qApp->setStyleSheet(previous); }
    } guard;
    qApp->setStyleSheet(AppMain::styleSheetFor(true, 10));
    // The test deletes the window itself further down to see what its destructor clears, so
    // ownership is released here. If a check fails before that, cleanup() finds the window among
    // the top-level widgets and deletes it.
    QPointer<StudentHomePage> home = makeHome().release();
    QCOMPARE(home->size(), QSize(1024, 690));
    QVERIFY(home->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(home->findChild<QLabel *>(QStringLiteral("labStudentName"))->text(), QStringLiteral("Mia"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(QStringLiteral("/files/avatar-20001.png")).size(), 1, 10000);
    auto *head = home->findChild<QPushButton *>(QStringLiteral("btnMemberCenter"));
    // Samples the middle of the button as it is painted, not the icon it was given, because a
    // style sheet could still draw its default head on top. The request may be recorded before the
    // picture is shown, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(
        head->grab().toImage().pixelColor(head->width() / 2, head->height() / 2), QColor(Qt::yellow), 10000);
    QCOMPARE(GlobalAppMgr::instance()->homePage(), home.data());
    QVERIFY(home->isOnHomePage());
    delete home.data();
    // The destructor must withdraw the window from GlobalAppMgr, or others would reach a deleted
    // object through it.
    QVERIFY(!GlobalAppMgr::instance()->homePage());
    QVERIFY(!GlobalAppMgr::instance()->mainWidget());
}

// Follows one set of downloads from the booked lessons to the files requested, then replaces the
// lessons by hand and checks when the new ones are fetched.
void TestStudentHomePage::todayResources()
{
    const auto file = [this](const QString &name) { return m_server->url(QStringLiteral("/v/") + name); };
    for (const char *name : {"a-sm.mp4", "a.mp3", "b.mp4", "b.mp3", "c-sm.mp4", "c.mp3", "d-sm.mp4", "d.mp3"})
        m_server->reply(QStringLiteral("/v/") + QLatin1String(name), QByteArray("bytes of ") + name);
    m_server->reply(kBookedPath,
        bookedAnswer({lesson(QStringLiteral("50030"),
                          {video(file("a-sm.mp4"), file("a.mp4"), file("a.mp3")),
                              video(QString(), file("b.mp4"), file("b.mp3"))}),
            lesson(QStringLiteral("50031"), {video(file("c-sm.mp4"), file("c.mp4"), file("c.mp3"))})}));
    // The signal comes once for a whole set, not once per file, so a single wait covers all six
    // files.
    QSignalSpy done(DownloadResourceMgr::instance(), &DownloadResourceMgr::signal_onSuccess);
    auto home = makeHome();
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toString(), QStringLiteral("today's_resource"));
    QStringList fetched;
    // The window also requests its data and the avatar, so only paths under /v/ are kept, and
    // mid(3) cuts that prefix: "/v/a.mp3" becomes "a.mp3".
    for (const HttpRecordedRequest &r : m_server->requests())
        if (r.path.startsWith(QLatin1String("/v/")))
            fetched << r.path.mid(3);
    // Order matters: lesson by lesson, video by video, the picture file before its voice. The
    // second video has no small file, so b.mp4 is fetched, while a.mp4 and c.mp4 are never asked
    // for.
    QCOMPARE(fetched, (QStringList {"a-sm.mp4", "a.mp3", "b.mp4", "b.mp3", "c-sm.mp4", "c.mp3"}));

    // A later answer with lessons is kept but fetches nothing by itself.
    m_server->clearRequests();
    home->slot_onSuccess_getBookedCourseDetails(QString::fromUtf8(
        bookedAnswer({lesson(QStringLiteral("50032"), {video(file("d-sm.mp4"), file("d.mp4"), file("d.mp3"))})})));
    QCOMPARE(home->lessonsOfToday().size(), 1);
    // An empty id means that no set is running, so the new lessons have only been stored.
    QVERIFY(DownloadResourceMgr::instance()->currentResourceId().isEmpty());
    // A malformed answer keeps the lessons.
    home->slot_onSuccess_getBookedCourseDetails(QStringLiteral("{\"data\":[{\"data\":"));
    QCOMPARE(home->lessonsOfToday().size(), 1);
    QCOMPARE(home->lessonsOfToday().first().id, QStringLiteral("50032"));

    // Each class window close fetches the held lessons once more.
    emit SignalQueueMgr::instance()->signal_class_widget_closed();
    QVERIFY(done.wait(10000));
    // The spy still holds the signal of the first set, so two means exactly one more set was
    // fetched.
    QCOMPARE(done.count(), 2);
    QStringList again;
    for (const HttpRecordedRequest &r : m_server->requests())
        if (r.path.startsWith(QLatin1String("/v/")))
            again << r.path.mid(3);
    QCOMPARE(again, (QStringList {"d-sm.mp4", "d.mp3"}));
}

void TestStudentHomePage::todayResourcesNothingToFetch_data()
{
    QTest::addColumn<QByteArray>("body");
    // The four bodies are empty at different depths: no day, no lesson, no video, and text that
    // cannot be parsed at all.
    QTest::newRow("no day") << answer(QJsonArray());
    QTest::newRow("a day without lessons") << bookedAnswer({});
    QTest::newRow("lessons without videos") << bookedAnswer({lesson(QStringLiteral("50030"), {})});
    QTest::newRow("not JSON") << QByteArray("<html>");
}

void TestStudentHomePage::todayResourcesNothingToFetch()
{
    QFETCH(QByteArray, body);
    QSignalSpy aborted(DownloadResourceMgr::instance(), &DownloadResourceMgr::signal_abort);
    auto home = makeHome();
    // Another set runs; an empty or unreadable list of today must not end it, nor must a class close.
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("other"), {});
    home->slot_onSuccess_getBookedCourseDetails(QString::fromUtf8(body));
    emit SignalQueueMgr::instance()->signal_class_widget_closed();
    // The id and the abort count are checked together: a changed id would show that a new set took
    // over, and an abort signal that the running one was ended.
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("other"));
    QCOMPARE(aborted.count(), 0);
}

void TestStudentHomePage::closeQuestion_data()
{
    // choice is an index into the buttons listed in closeQuestion(): 0 confirms, 1 logs out, 2
    // cancels. Escape arrives as -1 and must count as a cancel.
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("inClass");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("loggedOut");
    QTest::newRow("0: close") << 0 << false << true << true << false;
    QTest::newRow("1: log out, guide open") << 1 << false << true << true << true;
    QTest::newRow("2: cancel") << 2 << false << true << false << false;
    QTest::newRow("Escape") << -1 << false << true << false << false;
    // The choice is cancel, yet the window is expected to close. That can only happen if the
    // handler's answer is never used.
    QTest::newRow("in class: no question") << 2 << true << false << true << false;
}

void TestStudentHomePage::closeQuestion()
{
    QFETCH(int, choice);
    QFETCH(bool, inClass);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    QFETCH(bool, loggedOut);
    m_choice = choice;
    auto home = makeHome();
    emit home->signal_startNoviceGuide();
    // A QPointer turns null when the guide is deleted, so the last check can tell a destroyed
    // guide from one that is still there.
    QPointer<NoviceGuidWidget> guide = home->guide();
    QVERIFY(guide && guide->isVisible());
    AppContext::instance()->setInClass(inClass);
    QTest::mouseClick(home->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QCOMPARE(!m_choicesShown.isEmpty(), asked);
    if (asked) {
        QCOMPARE(m_choicesShown, (QStringList {"确定", "退出登录", "取消"}));
        QCOMPARE(m_boxes.last().text, QStringLiteral("你确定要退出上课平台软件吗?"));
    }
    QCOMPARE(!home->isVisible(), closed);
    // Only logging out asks the loginWindow hook for a window, and it must do so exactly once.
    QCOMPARE(m_loginWindows, loggedOut ? 1 : 0);
    // Logging out takes the guide away first; anything else leaves it.
    QCOMPARE(guide.isNull(), loggedOut);
}

void TestStudentHomePage::refreshEvent_data()
{
    QTest::addColumn<bool>("onCoursePage");
    QTest::addColumn<QString>("type");
    QTest::newRow("home page") << false << "1";
    QTest::newRow("course page") << true << "2";
}

void TestStudentHomePage::refreshEvent()
{
    QFETCH(bool, onCoursePage);
    QFETCH(QString, type);
    ActionEventLogFiles logs;
    auto home = makeHome();
    if (onCoursePage)
        home->slot_enterCoursePage();
    QTest::mouseClick(home->findChild<QLabel *>(QStringLiteral("labRefresh")), Qt::LeftButton);
    // The flag is set within the click itself, before the event loop runs again, so it is compared
    // without waiting.
    QVERIFY(GlobalAppMgr::instance()->isRefreshing());
    // Matched as raw text, so the order of the fields counts, and the type must be a quoted string
    // such as "1", not a number.
    const QString expected
        = QStringLiteral(R"("event_id":434,"event_name":"homepage_click_refresh","attribute":{"type":"%1"})").arg(type);
    QTRY_VERIFY_WITH_TIMEOUT(logs.eventBodies().contains(expected), 5000);
    // The page's reload answers and so ends the refresh.
    QTRY_VERIFY_WITH_TIMEOUT(!GlobalAppMgr::instance()->isRefreshing(), 10000);
}

void TestStudentHomePage::refreshAnimationEnds()
{
    // With one millisecond per step a full turn passes quickly. The cap keeps its normal length in
    // this first half, so that the page and not the cap ends the animation.
    StudentHomePage::setRefreshStepIntervalMs(1);
    auto home = makeHome();
    auto *label = home->findChild<QLabel *>(QStringLiteral("labRefresh"));

    // Stopped by the page: the turn in progress is finished, and the label gets its picture back.
    QSignalSpy stopped(home->findChild<StudentMinorPage *>(), &StudentMinorPage::signal_refreshAnimateStop);
    home->on_btnRefresh_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(home->isRefreshAnimating(), 5000);
    QVERIFY(label->property("turning").toBool());
    QVERIFY(stopped.wait(10000));
    // The stop signal does not freeze the label. The turn runs on until the angle is back at 0, so
    // the end has to be awaited separately from the signal.
    QTRY_VERIFY_WITH_TIMEOUT(!home->isRefreshAnimating(), 5000);
    QCOMPARE(home->refreshAngle(), 0);
    QVERIFY(!label->property("turning").toBool());
    // A null pixmap means that the label no longer holds a turned picture of its own.
    QVERIFY(label->pixmap(Qt::ReturnByValue).isNull());

    // No page answers: the cap ends it.
    StudentHomePage::setRefreshCapMs(50);
    // Both requests are accepted but never answered, so the reload cannot finish and only the 50
    // ms cap is left to end the refresh.
    m_server->reply(kBookedPath, HttpCannedAnswer::ofKind(HttpCannedAnswer::Kind::Hang));
    m_server->reply(
        QStringLiteral("/PTV1/PcStudents/getHomePageData"), HttpCannedAnswer::ofKind(HttpCannedAnswer::Kind::Hang));
    // Drops the signal of the first refresh, so that a count of 0 at the end proves the page did
    // not stop this one.
    stopped.clear();
    home->on_btnRefresh_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(home->isRefreshAnimating(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!home->isRefreshAnimating(), 5000);
    QCOMPARE(stopped.count(), 0);
    QVERIFY(!GlobalAppMgr::instance()->isRefreshing());
    QCOMPARE(home->refreshAngle(), 0);
}

void TestStudentHomePage::courseGuide_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("shown");
    // A null string means that nothing is stored at all. The test checks isNull() and writes no
    // entry in this row, which is what a first start looks like.
    QTest::newRow("fresh install") << QString() << true;
    QTest::newRow("guide seen before") << QStringLiteral("0") << false;
}

void TestStudentHomePage::courseGuide()
{
    QFETCH(QString, stored);
    QFETCH(bool, shown);
    if (!stored.isNull())
        ConfigFile::setValue(QStringLiteral("course_novice_guid"), stored, QStringLiteral("device"));
    auto home = makeHome();
    home->slot_enterCoursePage();
    // The timer object exists either way; whether it is active tells if a guide is due.
    QCOMPARE(home->courseGuideDelay()->isActive(), shown);
    if (!shown) {
        QVERIFY(!home->guide());
        return;
    }
    QCOMPARE(home->courseGuideDelay()->interval(), StudentHomePage::kCourseGuideDelayMs);
    // Starting again with 0 replaces the real delay, whose length was checked just above, so the
    // guide comes at the next turn of the event loop.
    home->courseGuideDelay()->start(0);
    QTRY_VERIFY_WITH_TIMEOUT(home->guide() && home->guide()->isVisible(), 5000);
    QCOMPARE(home->guide()->mode(), NoviceGuidWidget::kCourseMode);
    QVERIFY(!home->guide()->snapshot().isNull());

    // Done by a click: written as 0, and the next entry starts no guide.
    QSignalSpy done(home->guide(), &NoviceGuidWidget::signal_courseGuidDown);
    QTest::mouseClick(home->guide()->findChild<QPushButton *>(QStringLiteral("btnNext")), Qt::LeftButton);
    QCOMPARE(done.count(), 1);
    QCOMPARE(ConfigFile::getValue(QStringLiteral("course_novice_guid"), QString(), QStringLiteral("device")).toString(),
        QStringLiteral("0"));
    // Leaves and enters the course page again in the same window, to show that the stored 0 is
    // read on each entry and not only at the start.
    home->slot_returnHomePage();
    home->slot_enterCoursePage();
    QVERIFY(!home->courseGuideDelay()->isActive());
}

void TestStudentHomePage::homeGuide()
{
    auto home = makeHome();
    emit home->signal_startNoviceGuide();
    QVERIFY(home->guide() && home->guide()->isVisible());
    QCOMPARE(home->guide()->mode(), 0);
    // The guide covers the mainPage widget, not the whole window, so the sizes are compared with
    // that child.
    QCOMPARE(home->guide()->size(), home->findChild<QWidget *>(QStringLiteral("mainPage"))->size());
    auto *next = home->guide()->findChild<QPushButton *>(QStringLiteral("btnNext"));
    // The guide must be visible before each click and hidden after the last one. This catches a
    // guide that ends too early as well as one that needs an extra click.
    for (int step = 0; step < NoviceGuidWidget::kHomeStepCount; ++step) {
        QVERIFY(home->guide()->isVisible());
        QTest::mouseClick(next, Qt::LeftButton);
    }
    QVERIFY(!home->guide()->isVisible());
    // The home guide has its own key, apart from course_novice_guid, so finishing one guide does
    // not mark the other as seen.
    QCOMPARE(ConfigFile::getValue(QStringLiteral("minor_novice_guid"), QString(), QStringLiteral("device")).toString(),
        QStringLiteral("0"));
}

void TestStudentHomePage::guidesWaitOnALaunchedRun_data()
{
    // Only the first row may show guides. The other three reach a class in different ways, and
    // each way alone must hold back both guides.
    QTest::addColumn<int>("launch"); // the restart's launch kind; -1: a plain start
    QTest::addColumn<QString>("developClass"); // the develop run's class to open at once ("open_class")
    QTest::addColumn<bool>("guides");
    QTest::newRow("plain start") << -1 << QString() << true;
    QTest::newRow("web launch") << 1 << QString() << false;
    QTest::newRow("restart into a class") << 3 << QString() << false;
    QTest::newRow("develop run told to open a class") << -1 << QStringLiteral("50131") << false;
}

void TestStudentHomePage::guidesWaitOnALaunchedRun()
{
    QFETCH(int, launch);
    QFETCH(QString, developClass);
    QFETCH(bool, guides);
    // Has to be set before the window is made, like the restart hooks below, since they tell it
    // what kind of run this is.
    if (!developClass.isEmpty())
        TestDevConfig::setDevConfigValue(QStringLiteral("open_class"), developClass);
    BaseCourseMainWidget::Hooks launched = hooks();
    // The class id and token are supplied in every row, also for -1, so the kind alone decides
    // whether the run counts as launched.
    launched.restart.kind = [launch] { return launch; };
    launched.restart.classId = [] { return QStringLiteral("50131"); };
    launched.restart.token = [] { return QStringLiteral("tk"); };
    launched.restart.clear = [] {};
    auto home = std::make_unique<JoinRecorder>(launched);
    home->show();
    QVERIFY(QTest::qWaitForWindowExposed(home.get()));

    // A fresh install: neither guide was seen. The class the run was started into comes first; back from
    // it, the child goes straight in again, past no guide (the next plain start shows them).
    home->slot_noviceGuid();
    QCOMPARE(home->guide() != nullptr && home->guide()->isVisible(), guides);
    // Closes the guide without clicking through it, so in the plain start the last check also
    // shows that a guide merely closed is not stored as seen.
    if (home->guide())
        home->guide()->close();
    home->slot_enterCoursePage();
    QCOMPARE(home->courseGuideDelay()->isActive(), guides);
    // An unset flag is what lets the next plain start show the guide. Withholding it must
    // therefore not write 0.
    QCOMPARE(ConfigFile::getValue(QStringLiteral("minor_novice_guid"), QString(), QStringLiteral("device")).toString(),
        QString());
}

void TestStudentHomePage::supervision_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("joined");
    QTest::newRow("permission given") << 200 << true;
    QTest::newRow("permission refused") << 403 << false;
}

void TestStudentHomePage::supervision()
{
    QFETCH(int, code);
    QFETCH(bool, joined);
    // The parameters are stored outside the window and must be there before it starts, because it
    // then asks for the permission by itself. cleanup() clears them, or later windows would start
    // supervised too.
    analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=tk-secret-1&classId=50033"));
    // The refusal travels in errorCode, so this checks that the window reads the envelope and does
    // not go by delivery alone.
    m_server->reply(kSupervisePath, answer(QJsonObject(), code));
    auto home = std::make_unique<JoinRecorder>(hooks());
    home->show();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kSupervisePath).size(), 1, 10000);
    const HttpRecordedRequest request = m_server->requests(kSupervisePath).first();
    QCOMPARE(request.queryValue(QStringLiteral("token")), QStringLiteral("tk-secret-1"));
    // The link's classId is sent under the name cid.
    QCOMPARE(request.queryValue(QStringLiteral("cid")), QStringLiteral("50033"));
    QVERIFY(home->windowState() & Qt::WindowMinimized);
    if (joined) {
        QTRY_COMPARE_WITH_TIMEOUT(home->joined, QStringList {QStringLiteral("50033")}, 10000);
        // A granted permission goes straight to the class without any message.
        QVERIFY(m_boxes.isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.isEmpty(), 10000);
    QCOMPARE(m_boxes.first().kind, MessageBoxGate::Critical);
    QCOMPARE(m_boxes.first().title, QStringLiteral("监课"));
    QCOMPARE(m_boxes.first().text, QStringLiteral("监课权限验证失败，请从后台重新点击‘监课’进入！"));
    QVERIFY(home->joined.isEmpty());
    // After a refusal the window must not stay open as an ordinary home page; it is gone from the
    // screen once the message has been answered.
    QVERIFY(!home->isVisible());
}

void TestStudentHomePage::memberCentreFailure()
{
    m_server->reply(kWebUrlPath, answer(QJsonObject(), 500));
    auto home = makeHome();
    QTest::mouseClick(home->findChild<QPushButton *>(QStringLiteral("btnMemberCenter")), Qt::LeftButton);
    // The click only starts the request for the address; the message appears when the failed
    // answer arrives.
    QTRY_VERIFY_WITH_TIMEOUT(!m_boxes.isEmpty(), 10000);
    QCOMPARE(m_boxes.first().kind, MessageBoxGate::Critical);
    QCOMPARE(m_boxes.first().title, QStringLiteral("失败"));
    QCOMPARE(m_boxes.first().text, QStringLiteral("进入个人中心失败，请稍后再试"));
}

void TestStudentHomePage::helpOpensTheHelpPage()
{
    ActionEventLogFiles logs;
    auto home = makeHome();
    QTest::mouseClick(home->findChild<QPushButton *>(QStringLiteral("btnHelp")), Qt::LeftButton);
    // The browser hook is called within the click, so the list is complete here without waiting.
    const QList<QUrl> opened = m_opened;
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().scheme(), QStringLiteral("https"));
    // The expected entry is built from the address that was really opened, so the log and the
    // browser must agree whatever that address is.
    QCOMPARE(logs.actions(QStringLiteral("click_help")),
        QStringList {QStringLiteral("click|{code:1,url:%1}").arg(opened.first().toString())});
    QTRY_VERIFY_WITH_TIMEOUT(
        logs.eventBodies().contains(QStringLiteral(R"("event_id":437,"event_name":"homepage_click_help")")), 5000);
}

void TestStudentHomePage::userBook_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    // Takes any JSON value, so a row can send the flag with the wrong type, as "flag as text"
    // does.
    const auto canBook = [](const QJsonValue &value) {
        return answer(QJsonObject {
            {QStringLiteral("can_book_cls"), value}, {QStringLiteral("current_left_cls_nums"), QStringLiteral("3")}});
    };
    QTest::newRow("can book") << canBook(true) << false << true;
    QTest::newRow("cannot book") << canBook(false) << true << false;
    // Starts from true because an unreadable answer must leave the flag alone; a mistaken reset to
    // false would show. "no data" works the same way.
    QTest::newRow("not JSON") << QByteArray("{oops") << true << true;
    // Starts from false, so reading the text "1" as a yes would show.
    QTest::newRow("flag as text") << canBook(QStringLiteral("1")) << false << false;
    QTest::newRow("no data") << answer(QJsonValue()) << true << true;
    QTest::newRow("failure envelope") << answer(QJsonObject(), 500) << false << false;
}

void TestStudentHomePage::userBook()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, before);
    QFETCH(bool, after);
    GlobalAppMgr::instance()->setUserBook(before);
    m_server->reply(kUserBookPath, body);
    auto home = makeHome();
    // The request being recorded does not mean that the answer has been read, so the flag needs a
    // wait of its own when it is expected to change.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kUserBookPath).size(), 1, 10000);
    if (before != after)
        QTRY_COMPARE_WITH_TIMEOUT(GlobalAppMgr::instance()->hasUserBook(), after, 10000);
    // An answer that changes nothing: the window has read it once its holder is gone or done.
    home->slot_onCheckUserbookSuccess(QString::fromUtf8(body));
    QCOMPARE(GlobalAppMgr::instance()->hasUserBook(), after);
}

PELTO_QTEST_MAIN(TestStudentHomePage)
#include "tst_studenthomepage.moc"
