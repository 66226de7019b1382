// The web engine's warm-up of a student who leaves her login window alone before she signs in: the plugin
// mapped on a worker, then, once she no longer moves the mouse either, the engine with its helper processes made
// in a turn of its own, both before she clicks 登录 (the freeze watchdog told); neither the login request nor the
// sign-in's own turn starts anything; then hidden views drawn once she is signed in and leaves the home window alone,
// the first page's own among them; the first page then loads in that one, and the end of the program ends the helpers.
// A program of its own: the plugin and the engine are made once per process (tst_webenginewarmuphome: one who signs in
// first).
#include "app/ChildProcesses.h"
#include "app/WebEngineLoader.h"
#include "core/SignalQueueMgr.h"
#include "tests/app/WebEngineWarmUpProbe.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/WebWindowHooks.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kWaitMs = 30000;

} // namespace

using namespace pelto::test;

class TestWebEngineWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void loginWindowLeftAloneWarmsUpAndTheFirstPageLoads();
};

void TestWebEngineWarmUp::loginWindowLeftAloneWarmsUpAndTheFirstPageLoads()
{
    WebEngineLoader::setPluginDirForTesting(QStringLiteral(PELTO_PLUGIN_DIR));
    WebEngineLoader::installHooks();
    MessageCapture log;
    // The student's start order: nothing at once, the login window is being shown.
    QWidget login;
    login.resize(420, 560);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    WebEngineLoader::warmUpAtSignIn();
    QVERIFY(!webEngineMapped());
    // While she moves the mouse over the login window the plugin is mapped on a worker, but the engine, which
    // holds the GUI thread, does not start.
    QVERIFY(inputLeavesTheEngineAlone(
        &login, [](QWidget *window, int i) { QTest::mouseMove(window, QPoint(100 + (i % 2) * 50, 200)); }));
    QVERIFY(webEngineMapped());
    // Once she leaves it alone, the engine starts, with no login request out.
    QTRY_VERIFY_WITH_TIMEOUT(WebEngineLoader::isLoaded(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(engineStartDone()), kWaitMs);
    QVERIFY(log.hasMessage(QtInfoMsg, engineStartBegun()));
    const QList<qint64> helpers = ChildProcesses::descendantsOf(QCoreApplication::applicationPid());
    QVERIFY(!helpers.isEmpty());
    // 登录: the request going out and the sign-in's own turn start nothing more; the views drawn off screen
    // come later, once the home window is left alone: a small one that does not stay, then the first page's
    // own, which waits for that page.
    SignalQueueMgr::instance()->signalOnLoginStarted();
    SignalQueueMgr::instance()->signalOnLoginOk();
    QVERIFY(!WebEngineLoader::isWarm());
    QCOMPARE(hiddenWindows(), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(WebEngineLoader::isWarm(), kWaitMs);
    const QStringList firstView {QStringLiteral("CustomWebEngineView")};
    QTRY_COMPARE_WITH_TIMEOUT(hiddenWindows(), firstView, kWaitMs);
    const QPointer<QWidget> made = hiddenWindow();
    // A second sign-in (after a logout) warms nothing up again.
    SignalQueueMgr::instance()->signalOnLoginOk();
    QVERIFY(WebEngineLoader::isWarm());

    LocalHttpServer server;
    server.reply(QStringLiteral("/page.html"),
        HttpCannedAnswer::text("<!DOCTYPE html><html><body><p>first page</p></body></html>"));
    QSignalSpy loaded(made.data(), SIGNAL(loadFinished(bool)));
    QPointer<QWidget> window = WebWindowHooks::openContentPage(
        MinorTypeEnum(2), QStringLiteral("睡前故事"), server.url(QStringLiteral("/page.html")), {});
    QVERIFY(window);
    // The page loads in the view made ahead, which goes into its window on screen once that was drawn.
    QTRY_COMPARE_WITH_TIMEOUT(pageView(window), made.data(), kWaitMs);
    QCOMPARE(hiddenWindows(), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kWaitMs);
    QCOMPARE(loaded.first().at(0).toBool(), true);
    window->close();
    QTRY_VERIFY(window.isNull());

    // The end of the program ends the helpers the warm-up started.
    QVERIFY(ChildProcesses::endAll(5000) > 0);
    QTRY_COMPARE(running(helpers), QList<qint64> {});
}

PELTO_QTEST_MAIN(TestWebEngineWarmUp)
#include "tst_webenginewarmup.moc"
