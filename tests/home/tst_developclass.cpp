// A develop build enters the class named in dev_config.ini right after login: against the local API
// server and its sample data, each role's main window opens the class window with its tiles.
#include "classroom/ClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "home/CourseMainWidget.h"
#include "home/TeacherCourseMainWidget.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "widgets/MessageBoxGate.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

class TestDevelopClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void opensSoonLesson_data();
    void opensSoonLesson();

private:
    bool login(const QString &role, const QString &user, const QString &password);
    QTemporaryDir m_dir;
    QProcess m_server;
    // What a develop run has around the class: engines, messaging services and a broker.
    std::unique_ptr<pelto::test::LoopbackSignalling> m_signalling;
    std::unique_ptr<pelto::test::MosquittoBroker> m_broker;
    QString m_baseUrl;
};

void TestDevelopClass::initTestCase()
{
    QVERIFY(m_dir.isValid());
    pelto::test::trustTestCa();
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    MessageBoxGate::setHandler([](const MessageBoxGate::Request &) { return QMessageBox::Ok; });
    QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
    QVERIFY(cert.open(QIODevice::WriteOnly));
    cert.write(pelto::test::serverCertificate().toPem());
    cert.close();
    QFile key(m_dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(pelto::test::serverKey().toPem());
    key.close();

    m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    m_server.setArguments(
        {"--port", "0", "--mqtt", "tcp://127.0.0.1:18830", "--cert", cert.fileName(), "--key", key.fileName()});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QVERIFY2(m_server.waitForStarted(5000), qPrintable(m_server.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 10000);
    const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("listening 127.0.0.1:")), qPrintable(line));
    m_baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(line.section(QLatin1Char(':'), 1).toInt());
}

void TestDevelopClass::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished(5000);
}

void TestDevelopClass::cleanup()
{
    // The class start logs in to the transports and the engine: they go before the next row.
    MqttImSdk::instance()->destroyClient();
    TestServices::reset<MqttImSdk, AgoraIMRtmMgr, TencentIMSdk>();
    m_signalling.reset();
    TestServices::reset<SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    m_broker.reset();
    TestServices::reset<HttpMgr>();
    TestDevConfig::reset();
    // The room of a row is freed without closing: its class state stays behind.
    AppContext::instance()->resetClassState();
}

bool TestDevelopClass::login(const QString &role, const QString &user, const QString &password)
{
    TestDevConfig::pointAt(m_baseUrl, role);
    HttpMgr::instance()->init();
    QObject owner;
    EntityNetworkReplyHolder *holder = role == QLatin1String("student")
        ? StudentApis::instance()->login(&owner, user, password)
        : TeacherApis::instance()->login(&owner, user, password);
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy failed(holder, &EntityNetworkReplyHolder::signal_onFailure);
    (void)QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 5000);
    return succeeded.count() == 1;
}

void TestDevelopClass::opensSoonLesson_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("ownUid");
    QTest::addColumn<QString>("userName");
    // Students sign in with their mobile numbers.
    QTest::newRow("student mia") << "student"
                                 << "mia"
                                 << "20001"
                                 << "15500000001";
    QTest::newRow("teacher olsen") << "teacher"
                                   << "olsen"
                                   << "30001"
                                   << "olsen";
}

void TestDevelopClass::opensSoonLesson()
{
    QFETCH(QString, role);
    QFETCH(QString, user);
    QFETCH(QString, ownUid);
    QFETCH(QString, userName);
    const bool student = role == QLatin1String("student");
    QVERIFY(login(role, userName, QStringLiteral("pelto-%1-1").arg(user)));
    StudentUserInfo s;
    s.id = student ? ownUid : QString();
    StudentCurrentUser::instance()->setUserInfo(s);
    TeacherUserInfo t;
    t.id = student ? QString() : ownUid;
    TeacherCurrentUser::instance()->setUserInfo(t);
    TestDevConfig::setDevConfigValue(QStringLiteral("open_class"), QStringLiteral("50001"));
    PELTO_REQUIRE_MOSQUITTO();
    m_broker = std::make_unique<pelto::test::MosquittoBroker>();
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    TestDevConfig::setDevConfigValue(QStringLiteral("mqtt"), m_broker->uri());
    MqttImSdk::instance()->init(ownUid);
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    pelto::test::FakeSdkEngine::registerFactories(std::make_shared<pelto::test::FakeSdkScript>());
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    m_signalling = std::make_unique<pelto::test::LoopbackSignalling>();
    AgoraIMRtmMgr::instance()->init(m_dir.filePath(QStringLiteral("rtm.log")));
    TencentIMSdk::instance()->init(m_dir.path());

    // This run has no devices; the device check is not what is tested here.
    BaseCourseMainWidget::Hooks hooks;
    hooks.deviceCheck = [](QString &) { return true; };
    std::unique_ptr<BaseCourseMainWidget> main;
    if (student)
        main = std::make_unique<CourseMainWidget>(std::move(hooks));
    else
        main = std::make_unique<TeacherCourseMainWidget>(std::move(hooks));
    MessageCapture capture;
    QTRY_VERIFY_WITH_TIMEOUT(main->classRoom() && main->classRoom()->isInClass(), 10000);
    std::unique_ptr<WidgetClassRoom> room(main->classRoom());
    QVERIFY(room->isVisible());
    ClassWidget *window = room->classWidget();
    QVERIFY(window);

    // The teacher's tile first, the student's below it.
    WidgetVideoItemList *tiles = window->getVideoItemList();
    QCOMPARE(tiles->count(), 2);
    QCOMPARE(tiles->at(0)->getUserInfo().uid, QStringLiteral("30001"));
    QCOMPARE(tiles->at(1)->getUserInfo().uid, QStringLiteral("20001"));
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("widget_page_tool"))->isVisible());
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("widget_wb"))->isVisible());
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("widget_tool"))->isVisible());
    QCOMPARE(window->findChild<QProgressBar *>(QStringLiteral("progressBarCourseTiming"))->isVisible(), !student);
    if (!student)
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("widget_switchmode"))->isVisible());
    if (!student)
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("labelCourseTiming"))->text(), QStringLiteral("25:00"));
    // The messaging service reports its "connecting" state as a warning, whenever it comes.
    QStringList warnings = capture.messages(QtWarningMsg);
    warnings.removeAll(QStringLiteral("SDK 正在登录 Agora RTM 系统。"));
    // The offscreen platform says so when a window is raised before it has been exposed (timing).
    warnings.removeAll(QStringLiteral("This plugin does not support raise()"));
    // The teacher's audio-duration request: its address has a query already, and its normal end is a warning.
    warnings.removeAll(QStringLiteral("url no source"));
    warnings.removeAll(QStringLiteral("no audio files left, emit signal_onSuccess"));
    // The student schedule window's download of today's videos gives way to the class's own download.
    if (student)
        warnings.removeAll(QStringLiteral("abort"));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
    // A teacher's class that has not begun yet has no real begin time to count from.
    QStringList critical = capture.messages(QtCriticalMsg);
    critical.removeAll(QStringLiteral("classduration:nRealBeginTime is 0, return"));
    // The sample's audio of unknown length answers that request with 404, whenever it arrives: the reply
    // and the audio list log the failure along its way.
    const bool noLengthAnswered = std::any_of(critical.cbegin(), critical.cend(), [](const QString &line) {
        return line.startsWith(QLatin1String("slot_error, code:203 "))
            && line.contains(QLatin1String("-no-length.mp3?avinfo"));
    });
    if (noLengthAnswered) {
        critical.erase(std::remove_if(critical.begin(), critical.end(),
                           [](const QString &line) {
                               return line.contains(QLatin1String("-no-length.mp3?avinfo"))
                                   || line == QLatin1String("accessError, errCode:-203")
                                   || line == QLatin1String("slot_onFailureerrorCode:-203, errorMsg:failed")
                                   || line == QLatin1String("getAudioInfos error! -203 failed");
                           }),
            critical.end());
    }
    if (student) {
        // The schedule window's lists may answer in any order (a completed page waits for the upcoming
        // one), and its download of today's videos is cancelled by the class's own download.
        critical.removeAll(QStringLiteral("schedule page: bUnStartCourseMsg is false."));
        critical.erase(std::remove_if(critical.begin(), critical.end(),
                           [](const QString &line) {
                               return line.startsWith(QLatin1String("deleteErrorFile: "))
                                   || line.startsWith(QLatin1String("slot_error, code:5 "))
                                   || line.endsWith(QLatin1String("_failure, actionInfo:{abort:true}"));
                           }),
            critical.end());
    }
    QVERIFY2(critical.isEmpty(), qPrintable(critical.join('\n')));
}

PELTO_QTEST_MAIN(TestDevelopClass)
#include "tst_developclass.moc"
