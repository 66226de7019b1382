// The first web page of a run: a fresh program stands at its home window after sign-in, the user rests,
// then clicks an entry whose page opens in a content window. Ours warms the web engine up after the sign-in
// as the student's program does; the baseline is the same program without the warm-up, so the click loads
// the plugin and makes the engine itself (the path before the warm-up). Both time the click until the
// page is on screen and the longest the GUI thread went without an event-loop turn meanwhile, and that
// longest turn too while the user rested (sign-in to click; ours holds the warm-up there). The page comes
// from a local server over plain http. Needs a display: without one the rows say so.

#include "app/WebEngineLoader.h"
#include "bench/BenchHarness.h"
#include "bench/PageShownProbe.h"
#include "core/SignalQueueMgr.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/WebWindowHooks.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kGoalShownMs = 2000;
constexpr int kGoalStallMs = 200;
// The user's rest before the click: after the warm-up is done (ours), or as long as a warm-up takes on
// a quiet machine (the baseline), so both programs have settled alike.
constexpr int kRestAfterWarmMs = 500;
constexpr int kBaselineRestMs = 3500;
constexpr int kGiveUpMs = 40000;

bool isPageShown(QWidget *window)
{
    if (!window || !window->isVisible() || window->width() < 10)
        return false;
    const QImage picture = window->grab().toImage();
    const QColor centre = picture.pixelColor(picture.rect().center());
    const QColor page = bench::pageColour();
    return qAbs(centre.red() - page.red()) + qAbs(centre.green() - page.green()) + qAbs(centre.blue() - page.blue())
        < 12;
}

// Prints "shown <ms> stall <ms> rest <ms>": from the click, and the longest turn before it.
int runClientChild(QApplication &app, const QString &url, bool warm)
{
    WebEngineLoader::installHooks();
    QWidget home;
    home.resize(1024, 640);
    home.show();

    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longestStall = 0;
    qint64 restStall = -1;
    qint64 clickAt = -1;
    qint64 restUntil = warm ? -1 : kBaselineRestMs;
    QWidget *window = nullptr;
    bool done = false;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = qMax(longestStall, now - lastTurn);
        lastTurn = now;
        if (done)
            return;
        if (now > kGiveUpMs) {
            std::printf("timeout\n");
            done = true;
            app.quit();
            return;
        }
        if (clickAt < 0) {
            if (restUntil < 0 && WebEngineLoader::isWarm())
                restUntil = now + kRestAfterWarmMs;
            if (restUntil < 0 || now < restUntil)
                return;
            restStall = longestStall;
            clickAt = now;
            window = WebWindowHooks::openContentPage(SleepStory, QStringLiteral("page"), url, {});
            lastTurn = clock.elapsed();
            longestStall = lastTurn - clickAt;
            return;
        }
        if (isPageShown(window)) {
            done = true;
            std::printf("shown %lld stall %lld rest %lld\n", static_cast<long long>(now - clickAt),
                static_cast<long long>(longestStall), static_cast<long long>(restStall));
            std::fflush(stdout);
            app.quit();
        }
    });
    QTimer::singleShot(0, &app, [&] {
        // The sign-in, as the login window announces it.
        if (warm) {
            WebEngineLoader::warmUpAfterSignIn();
            SignalQueueMgr::instance()->signalOnLoginOk();
        }
        lastTurn = clock.elapsed();
        heartbeat.start(10);
    });
    return app.exec();
}

struct Child
{
    qint64 shownMs = -1;
    qint64 stallMs = -1;
    qint64 restStallMs = -1;
};

Child runChild(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Root cannot use the engine's sandbox; the figures do not depend on it.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(QProcess::nullDevice());
    // The page server runs on this event loop meanwhile.
    const QList<QByteArray> words = bench::runChildWords(process, program, arguments, kGiveUpMs + 10000);
    Child child;
    if (words.size() == 6 && words.at(0) == "shown") {
        child.shownMs = words.at(1).toLongLong();
        child.stallMs = words.at(3).toLongLong();
        child.restStallMs = words.at(5).toLongLong();
    }
    return child;
}

QString met(qint64 value, int goal)
{
    return value >= 0 && value <= goal ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 4 && qstrcmp(argv[1], "--client") == 0) {
        // The same application attributes the program sets before its application exists.
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
        QApplication app(argc, argv);
        bench::quietLogs();
        return runClientChild(app, QString::fromLocal8Bit(argv[2]), qstrcmp(argv[3], "warm") == 0);
    }

    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::quietLogs();
    const QString shownPath = QStringLiteral("first web page after sign-in: click to page shown (fresh program)");
    const QString stallPath = QStringLiteral("first web page after sign-in: longest GUI-thread stall until shown");
    const QString restPath = QStringLiteral("first web page after sign-in: longest GUI-thread stall before the click");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        bench::printRow(shownPath, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("<= %1 ms").arg(kGoalShownMs), QStringLiteral("-"));
        bench::printDetail(
            QStringLiteral("first web page: not measured, the web engine needs a display (DISPLAY is empty)"));
        return 0;
    }

    LocalHttpServer server;
    server.reply(QStringLiteral("/page.html"), HttpCannedAnswer::text(bench::pageHtml()));
    const QString url = server.url(QStringLiteral("/page.html"));
    const QString client = QCoreApplication::applicationFilePath();

    const int runs = options.smoke ? 1 : 7;
    std::vector<qint64> oursShown, coldShown, oursStall, coldStall, oursRest, coldRest;
    for (int i = 0; i < runs; ++i) {
        // Alternated, so a change of machine load touches both alike.
        const Child ours = runChild(client, {QStringLiteral("--client"), url, QStringLiteral("warm")});
        const Child cold = runChild(client, {QStringLiteral("--client"), url, QStringLiteral("cold")});
        oursShown.push_back(ours.shownMs);
        oursStall.push_back(ours.stallMs);
        oursRest.push_back(ours.restStallMs);
        coldRest.push_back(cold.restStallMs);
        coldShown.push_back(cold.shownMs);
        coldStall.push_back(cold.stallMs);
    }
    const qint64 shown = bench::medianOf(oursShown);
    const qint64 shownCold = bench::medianOf(coldShown);
    const qint64 stall = bench::medianOf(oursStall);
    const qint64 stallCold = bench::medianOf(coldStall);
    const qint64 rest = bench::medianOf(oursRest);
    const qint64 restCold = bench::medianOf(coldRest);
    bench::printRow(shownPath, bench::ms(shown), bench::ms(shownCold), bench::ratio(shown, shownCold),
        QStringLiteral("<= %1 ms").arg(kGoalShownMs), met(shown, kGoalShownMs));
    bench::printRow(stallPath, bench::ms(stall), bench::ms(stallCold), bench::ratio(stall, stallCold),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs), met(stall, kGoalStallMs));
    // Where the warm-up's own turn lands: while the user rests at the home window.
    bench::printRow(restPath, bench::ms(rest), bench::ms(restCold), bench::ratio(rest, restCold),
        QStringLiteral("figure"), QStringLiteral("-"));
    const auto list = [](const std::vector<qint64> &values) {
        QStringList words;
        for (qint64 value : values)
            words << QString::number(value);
        return words.join(QLatin1Char(' '));
    };
    bench::printDetail(QStringLiteral("first web page: median of %1 fresh programs each; baseline = the same program "
                                      "without the warm-up; page shown = loaded and its colour in the window's pixels")
                           .arg(runs));
    bench::printDetail(
        QStringLiteral("first web page runs, ms shown / stall / stall before the click: warmed %1 / %2 / "
                       "%3; cold %4 / %5 / %6")
            .arg(list(oursShown), list(oursStall), list(oursRest), list(coldShown), list(coldStall), list(coldRest)));
    return shown < 0 || shownCold < 0 ? 1 : 0;
}
