// The web engine's warm-up around a student's sign-in: the plugin mapped on a worker while the login window
// waits, the engine with its helper processes made in a turn of its own while the login request is out (never
// in the click's or the sign-in's own turn; the freeze watchdog told), then hidden views drawn once she is
// signed in and leaves the home window alone, the first page's own among them; the first page then loads in
// that one, and the end of the program ends the helpers. A program of its own: the plugin and the engine are
// made once per process.
#include "app/ChildProcesses.h"
#include "app/WebEngineLoader.h"
#include "core/SignalQueueMgr.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/WebWindowHooks.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

constexpr int kWaitMs = 30000;

bool webEngineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt5WebEngineCore");
}

// The classes of the windows never shown on screen.
QStringList hiddenWindows()
{
    QStringList classes;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_DontShowOnScreen))
            classes << QString::fromLatin1(window->metaObject()->className());
    }
    classes.sort();
    return classes;
}

QWidget *hiddenWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_DontShowOnScreen))
            return window;
    }
    return nullptr;
}

// The helpers among pids that still run (a zombie the engine has not read the status of has ended).
QList<qint64> running(const QList<qint64> &pids)
{
    QList<qint64> left;
    for (qint64 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z "))
            left << pid;
    }
    return left;
}

// The page's view, found by its signal: this program does not link the web engine, the plugin brings it.
QObject *pageView(QWidget *window)
{
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->metaObject()->indexOfSignal("loadFinished(bool)") >= 0)
            return child;
    }
    return nullptr;
}

} // namespace

class TestWebEngineWarmUp : public QObject
{
    Q_OBJECT

private slots:
    void signInWarmsUpAndTheFirstPageLoads();
};

void TestWebEngineWarmUp::signInWarmsUpAndTheFirstPageLoads()
{
    WebEngineLoader::setPluginDirForTesting(QStringLiteral(PELTO_PLUGIN_DIR));
    WebEngineLoader::installHooks();
    // The student's start order: nothing at once, the login window is being shown.
    WebEngineLoader::warmUpAtSignIn();
    QVERIFY(!webEngineMapped());
    // While the login window waits, the plugin's libraries are mapped on a worker; nothing is installed.
    QTRY_VERIFY_WITH_TIMEOUT(webEngineMapped(), kWaitMs);
    QVERIFY(!WebEngineLoader::isLoaded());

    pelto::test::MessageCapture log;
    // The login request is out: the engine starts, in a turn of its own.
    SignalQueueMgr::instance()->signalOnLoginStarted();
    QVERIFY(!WebEngineLoader::isLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(WebEngineLoader::isLoaded(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        log.contains(QStringLiteral("known long work on the main thread done: the web engine's start, ")), kWaitMs);
    QVERIFY(log.hasMessage(QtInfoMsg, QStringLiteral("known long work on the main thread: the web engine's start")));
    const QList<qint64> helpers = ChildProcesses::descendantsOf(QCoreApplication::applicationPid());
    QVERIFY(!helpers.isEmpty());
    // The sign-in's own turn starts nothing more; the views drawn off screen come later, once the home window is
    // left alone: a small one that does not stay, then the first page's own, which waits for that page.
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
