// The web engine's warm-up of a student who clicks 登录 before she has left her login window alone: nothing of
// it runs while her login request is out, however long its answer takes, nor while she then uses her home
// window; once she leaves that alone, the plugin is mapped on a worker and the engine started in a turn of its
// own (the freeze watchdog told), then the views drawn off screen. A program of its own: the plugin and the
// engine are made once per process (tst_webenginewarmup: one who leaves her login window alone first).
#include "app/WebEngineLoader.h"
#include "core/SignalQueueMgr.h"
#include "tests/app/WebEngineWarmUpProbe.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QtTest>

namespace {

constexpr int kWaitMs = 30000;

void pressKey(QWidget *window, int)
{
    QTest::keyClick(window, Qt::Key_A);
}

} // namespace

using namespace pelto::test;

class TestWebEngineWarmUpHome : public QObject
{
    Q_OBJECT

private slots:
    void signInFirstWarmsUpAtTheHomeWindowLeftAlone();
};

void TestWebEngineWarmUpHome::signInFirstWarmsUpAtTheHomeWindowLeftAlone()
{
    WebEngineLoader::setPluginDirForTesting(QStringLiteral(PELTO_PLUGIN_DIR));
    WebEngineLoader::installHooks();
    MessageCapture log;
    QWidget login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    WebEngineLoader::warmUpAtSignIn();
    // 登录 at once: her request is out, and stays out while she clicks about the login window.
    SignalQueueMgr::instance()->signalOnLoginStarted();
    QVERIFY(inputLeavesTheEngineAlone(&login, &pressKey));
    QVERIFY(!webEngineMapped());
    // Signed in: she uses her home window, and nothing starts either.
    SignalQueueMgr::instance()->signalOnLoginOk();
    QWidget home;
    home.show();
    login.close();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QVERIFY(inputLeavesTheEngineAlone(&home, &pressKey));
    QVERIFY(!log.contains(engineStartBegun()));
    // She leaves it alone: the engine starts, and once she still leaves it alone the views are drawn off screen.
    QTRY_VERIFY_WITH_TIMEOUT(WebEngineLoader::isLoaded(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(engineStartDone()), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(WebEngineLoader::isWarm(), kWaitMs);
    const QStringList firstView {QStringLiteral("CustomWebEngineView")};
    QTRY_COMPARE_WITH_TIMEOUT(hiddenWindows(), firstView, kWaitMs);
}

PELTO_QTEST_MAIN(TestWebEngineWarmUpHome)
#include "tst_webenginewarmuphome.moc"
