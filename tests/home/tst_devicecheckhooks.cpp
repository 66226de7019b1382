// Where the main window opens the device checks and what it does with their answers: the wizard on
// the shade for a student's first run, the walk that uploads the answers, the upload's fields by
// role, and the join that waited for the test page.
#include "core/ConfigFile.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "device/QDeviceDetectingWidget.h"
#include "home/BaseCourseMainWidget.h"
#include "net/HttpMgr.h"
#include "session/AppContext.h"
#include "tests/home/GatedWindowHooks.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/QPeltoShadeWidget.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using pelto::test::gatedWindowHooks;
using pelto::test::Scheduled;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// The tests read an upload's form fields back from the requests the local server recorded under
// this path.
const QString kUploadPath = QStringLiteral("/PTV1/PcStudents/uploadDeviceLog");
// Requests on this path show how far a join has got: the window sends one at start-up, and a
// second appears only when a join really goes ahead.
const QString kAppConfigPath = QStringLiteral("/PTV1/Config/getAll");
const QByteArray kOk = R"({"errorCode":200,"errorMsg":"","data":{}})";

} // namespace

// Each row runs a real main window against its own local server, with hooks built from the three
// members below. A test sets the stored "first_use" value, builds the window, changes the members
// or calls runScheduled() to move it on, then judges the outcome by the widgets shown and the
// requests recorded.
class TestDeviceCheckHooks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void upload_data();
    void upload();
    void firstStudentRunWalksTheWizard();
    void closedPageRunsTheWaitingJoin();
    void joinWhilePageOpenWaitsWithoutWarning();
    void joinBeforeTheFirstCheckWaitsForIt_data();
    void joinBeforeTheFirstCheckWaitsForIt();

private:
    std::unique_ptr<BaseCourseMainWidget> makeWindow(const QString &role);
    void runScheduled();

    std::unique_ptr<LocalHttpServer> m_server;
    // Calls the window asked to have made later; they wait here until runScheduled(), so a test
    // decides when the first check opens.
    QList<Scheduled> m_scheduled;
    // Tests change this after makeWindow() and count on the window's hooks seeing the new value.
    bool m_devicesUsable = true;
    QString m_missing;
};

void TestDeviceCheckHooks::initTestCase()
{
    pelto::test::trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // Answers message boxes at once, so none waits for a person. It is set once for the whole run,
    // so a test that installs its own handler must put this one back.
    MessageBoxGate::setHandler([](const MessageBoxGate::Request &) { return QMessageBox::Ok; });
}

void TestDeviceCheckHooks::init()
{
    // A new server for each row starts with no recorded requests, which the exact counts in the
    // tests depend on.
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_server->setFallback([](const HttpRecordedRequest &) { return HttpCannedAnswer::json(kOk); });
    m_scheduled.clear();
    m_devicesUsable = true;
    m_missing = pelto::test::cameraMissing();
    // cleanup() empties the store, so this value has to be written again before each row.
    ConfigFile::setValue(QStringLiteral("minor_novice_guid"), 1, QStringLiteral("device"));
}

void TestDeviceCheckHooks::cleanup()
{
    // A top-level window can be owned by another one in this list. Deleting the owner deletes it
    // too; its QPointer then turns null, and the later delete does nothing.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    AppContext::instance()->resetClassState();
    ConfigFile::openStore()->clear();
    // The windows are already gone here, and the server they talked to is still up; it goes only
    // after HttpMgr has been reset.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// The address and role must be set and HttpMgr initialised before the window is built, because the
// window sends requests of its own at start-up. "first_use" must be stored before this call as
// well.
std::unique_ptr<BaseCourseMainWidget> TestDeviceCheckHooks::makeWindow(const QString &role)
{
    TestDevConfig::pointAt(m_server->baseUrl(), role);
    HttpMgr::instance()->init();
    auto w = std::make_unique<BaseCourseMainWidget>(gatedWindowHooks(m_scheduled, m_devicesUsable, m_missing));
    w->resize(1000, 700);
    return w;
}

void TestDeviceCheckHooks::runScheduled()
{
    // Works on a copy and empties the member first: a call may schedule another one, which would
    // change the list during the loop. Such a new call waits for the next runScheduled().
    const QList<Scheduled> due = m_scheduled;
    m_scheduled.clear();
    for (const Scheduled &s : due)
        s.call();
}

// The source follows the role, 12 for a student and 13 for a teacher. The result is 1 only when
// all three answers are 1: audio 1, video -1, mic 1 gives -1.
void TestDeviceCheckHooks::upload_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("audio");
    QTest::addColumn<int>("video");
    QTest::addColumn<int>("mic");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("result");
    QTest::newRow("student, all work") << "student" << 1 << 1 << 1 << "12"
                                       << "1";
    QTest::newRow("student, camera fails") << "student" << 1 << -1 << 1 << "12"
                                           << "-1";
    QTest::newRow("teacher, all work") << "teacher" << 1 << 1 << 1 << "13"
                                       << "1";
    QTest::newRow("teacher, microphone fails") << "teacher" << 1 << 1 << -1 << "13"
                                               << "-1";
}

void TestDeviceCheckHooks::upload()
{
    QFETCH(QString, role);
    QFETCH(int, audio);
    QFETCH(int, video);
    QFETCH(int, mic);
    QFETCH(QString, source);
    QFETCH(QString, result);
    ConfigFile::setValue(QStringLiteral("first_use"), 0, QStringLiteral("device"));
    auto w = makeWindow(role);
    // Sends the answers straight through the signal queue, so the upload is tested without opening
    // a check.
    SignalQueueMgr::instance()->signalUpdateDeviceInfo(audio, video, mic);
    QTRY_COMPARE(m_server->requests(kUploadPath).size(), 1);
    const HttpRecordedRequest request = m_server->requests(kUploadPath).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.formValue(QStringLiteral("source")), source);
    QCOMPARE(request.formValue(QStringLiteral("audio")), QString::number(audio));
    QCOMPARE(request.formValue(QStringLiteral("video")), QString::number(video));
    QCOMPARE(request.formValue(QStringLiteral("mic")), QString::number(mic));
    QCOMPARE(request.formValue(QStringLiteral("result")), result);
    QCOMPARE(request.formValue(QStringLiteral("os")), QSysInfo::productVersion());
}

void TestDeviceCheckHooks::firstStudentRunWalksTheWizard()
{
    ConfigFile::setValue(QStringLiteral("first_use"), QString(), QStringLiteral("device"));
    auto w = makeWindow(QStringLiteral("student"));
    w->show();
    runScheduled();
    QDeviceDetectingWidget *wizard = w->deviceCheckWizard();
    QVERIFY(wizard);
    auto *shade = qobject_cast<QPeltoShadeWidget *>(wizard->parentWidget());
    QVERIFY(shade);
    // For a window 1000 by 700 this is QRect(-8, 40, 1008, 700): the shade starts 8 pixels to the
    // left and is 8 wider, so its right edge still falls at 1000.
    QCOMPARE(shade->geometry(), QRect(-8, 40, w->width() + 8, w->height()));
    QCOMPARE(wizard->pos(), QPoint(160, 80));
    QVERIFY(wizard->isVisible());

    // Emits the signal directly, without a mouse event or a click. Three presses and the finish
    // button must lead to the same result, 1, as a row of upload() where everything works.
    for (const char *button : {"hearOkPushButton", "microOkButton", "camraOkBtn"})
        emit wizard->findChild<QPushButton *>(QString::fromLatin1(button))->pressed();
    auto *finish = wizard->findChild<QPushButton *>(QStringLiteral("testReportBtn"));
    QCOMPARE(finish->text(), QStringLiteral("结束检测"));
    emit finish->pressed();
    // Checked without waiting, so both must be hidden by the time the press returns; only the
    // upload needs the event loop.
    QVERIFY(!wizard->isVisible());
    QVERIFY(!shade->isVisible());
    QTRY_COMPARE(m_server->requests(kUploadPath).size(), 1);
    QCOMPARE(m_server->requests(kUploadPath).first().formValue(QStringLiteral("result")), QStringLiteral("1"));
}

void TestDeviceCheckHooks::closedPageRunsTheWaitingJoin()
{
    ConfigFile::setValue(QStringLiteral("first_use"), 0, QStringLiteral("device"));
    auto w = makeWindow(QStringLiteral("teacher"));
    // The window's own start-up configuration request comes first; the join's follows it.
    QTRY_COMPARE(m_server->requests(kAppConfigPath).size(), 1);
    m_devicesUsable = false;
    w->joinClass(QStringLiteral("50001"));
    // A QPointer, because the page may be deleted once it is closed.
    QPointer<DeviceDetectingWidget> page = w->deviceTestPage();
    QVERIFY(page);
    QCOMPARE(page->windowModality(), Qt::WindowModal);
    QCOMPARE(m_server->requests(kAppConfigPath).size(), 1);

    // Must come before the click, since closing the page is what resumes the waiting join.
    m_devicesUsable = true;
    page->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"))->click();
    QVERIFY(!w->deviceTestPage());
    QTRY_COMPARE(m_server->requests(kAppConfigPath).size(), 2);
}

// At a teacher's login the test page may already be open when a class is joined: the join waits for
// it, with no warning over it and no second page.
void TestDeviceCheckHooks::joinWhilePageOpenWaitsWithoutWarning()
{
    ConfigFile::setValue(QStringLiteral("first_use"), 0, QStringLiteral("device"));
    auto w = makeWindow(QStringLiteral("teacher"));
    QTRY_COMPARE(m_server->requests(kAppConfigPath).size(), 1);
    w->showDeviceTestPage(w.get());
    QPointer<DeviceDetectingWidget> page = w->deviceTestPage();
    QVERIFY(page && page->isVisible());

    int boxes = 0;
    MessageBoxGate::setHandler([&boxes](const MessageBoxGate::Request &) {
        ++boxes;
        return QMessageBox::Ok;
    });
    m_devicesUsable = false;
    w->joinClass(QStringLiteral("50001"));
    // The handler above refers to a local variable, so it is replaced before any check below can
    // leave the function early.
    MessageBoxGate::setHandler([](const MessageBoxGate::Request &) { return QMessageBox::Ok; });
    QCOMPARE(boxes, 0);
    // The same pointer as before the join, so the open page was kept and not replaced.
    QCOMPARE(w->deviceTestPage(), page.data());
    QCOMPARE(m_server->requests(kAppConfigPath).size(), 1);

    m_devicesUsable = true;
    page->findChild<QPushButton *>(QStringLiteral("pushButtonFinish"))->click();
    QTRY_COMPARE(m_server->requests(kAppConfigPath).size(), 2);
}

// Four of the eight combinations: each role meets both values of "missing" and both ways out, and
// each value of "missing" is tried with both ways out.
void TestDeviceCheckHooks::joinBeforeTheFirstCheckWaitsForIt_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<bool>("escape");
    QTest::newRow("student, nothing chosen yet, close button") << "student" << QString() << false;
    QTest::newRow("student, a camera missing, Escape") << "student" << pelto::test::cameraMissing() << true;
    QTest::newRow("teacher, nothing chosen yet, Escape") << "teacher" << QString() << true;
    QTest::newRow("teacher, a camera missing, close button") << "teacher" << pelto::test::cameraMissing() << false;
}

// A web launch joins its class as soon as the window is up, before the first start's device check has
// opened: the join waits for that check with no box over it, and runs when the check is left, however.
void TestDeviceCheckHooks::joinBeforeTheFirstCheckWaitsForIt()
{
    QFETCH(QString, role);
    QFETCH(QString, missing);
    QFETCH(bool, escape);
    ConfigFile::setValue(QStringLiteral("first_use"), QString(), QStringLiteral("device"));
    // Replaces the missing camera set by init(), and has to be in place before the window takes
    // its hooks.
    m_missing = missing;
    auto w = makeWindow(role);
    w->show();
    // Waiting here runs the event loop, yet the first check does not open: it is held in
    // m_scheduled. The join below therefore comes before it.
    QTRY_COMPARE(m_server->requests(kAppConfigPath).size(), 1);

    QStringList boxes;
    MessageBoxGate::setHandler([&boxes](const MessageBoxGate::Request &request) {
        boxes << request.text;
        return QMessageBox::Ok;
    });
    // Stays false to the end, unlike in the two tests above: leaving the first check lets the join
    // go on even though the devices still do not work.
    m_devicesUsable = false;
    w->joinClass(QStringLiteral("50001"));
    runScheduled(); // the first start's check, which must not open a second one
    MessageBoxGate::setHandler([](const MessageBoxGate::Request &) { return QMessageBox::Ok; });
    // Compares the texts and not a count, so a failure shows which box appeared.
    QCOMPARE(boxes, QStringList());
    // The role decides which check opens: the wizard for a student, the test page for a teacher.
    // The casts give both branches one type.
    QWidget *check = role == QLatin1String("student") ? static_cast<QWidget *>(w->deviceCheckWizard())
                                                      : static_cast<QWidget *>(w->deviceTestPage());
    QVERIFY(check && check->isVisible());
    QCOMPARE(m_server->requests(kAppConfigPath).size(), 1);

    if (escape)
        QTest::keyClick(check, Qt::Key_Escape);
    else if (role == QLatin1String("student"))
        emit check->findChild<QPushButton *>(QStringLiteral("btnClose"))->pressed();
    else
        check->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    QTRY_COMPARE(m_server->requests(kAppConfigPath).size(), 2);
}

PELTO_QTEST_MAIN(TestDeviceCheckHooks)
#include "tst_devicecheckhooks.moc"
