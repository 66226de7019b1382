// The first web page of a run: a fresh program shows its login window, the user signs in, rests at the home
// window, then clicks an entry whose page opens in a content window. Ours readies the web engine as the
// student's program does (its start order and the sign-in); the baseline is the same program without the
// warm-up, so the click loads the plugin and makes the engine itself (the path before the warm-up). Both time
// the click until the page is on screen and the longest the GUI thread went without an event-loop turn
// meanwhile, that longest turn while the user rested at the home window (sign-in to click: the warm-up's
// freezes a child meets), and how long the sign-in itself held the GUI thread (the login answer to the home
// window shown: what the warm-up adds there). The page comes from a local server over plain http. Needs a
// display: without one the rows say so.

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
#include <memory>
#include <vector>

namespace {

constexpr int kGoalShownMs = 2000;
constexpr int kGoalStallMs = 200;
// The user at the login window before she signs in (typing her number and password).
constexpr int kLoginMs = 3000;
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

// Prints "shown <ms> stall <ms> rest <ms> signin <ms> login <ms>": from the click, the longest turn at the
// home window before it, the sign-in's own turn and the longest turn at the login window.
int runClientChild(QApplication &app, const QString &url, bool warm)
{
    WebEngineLoader::installHooks();
    // The student's start order, before her login window shows.
    if (warm)
        WebEngineLoader::warmUpAtSignIn();
    QWidget login;
    login.resize(420, 560);
    login.show();
    std::unique_ptr<QWidget> home;

    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longestStall = 0;
    qint64 loginStall = -1;
    qint64 signIn = -1;
    qint64 signedInAt = -1;
    qint64 restStall = -1;
    qint64 clickAt = -1;
    qint64 restUntil = -1;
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
        if (signedInAt < 0) {
            if (now < kLoginMs)
                return;
            loginStall = longestStall;
            // The sign-in, as the login window ends it: the hub's announcement, then the home window.
            SignalQueueMgr::instance()->signalOnLoginOk();
            home = std::make_unique<QWidget>();
            home->resize(1024, 640);
            home->show();
            login.close();
            signedInAt = clock.elapsed();
            signIn = signedInAt - now;
            if (!warm)
                restUntil = signedInAt + kBaselineRestMs;
            lastTurn = signedInAt;
            longestStall = 0;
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
            std::printf("shown %lld stall %lld rest %lld signin %lld login %lld\n",
                static_cast<long long>(now - clickAt), static_cast<long long>(longestStall),
                static_cast<long long>(restStall), static_cast<long long>(signIn), static_cast<long long>(loginStall));
            std::fflush(stdout);
            app.quit();
        }
    });
    QTimer::singleShot(0, &app, [&] {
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
    qint64 signInMs = -1;
    qint64 loginStallMs = -1;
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
    if (words.size() == 10 && words.at(0) == "shown") {
        child.shownMs = words.at(1).toLongLong();
        child.stallMs = words.at(3).toLongLong();
        child.restStallMs = words.at(5).toLongLong();
        child.signInMs = words.at(7).toLongLong();
        child.loginStallMs = words.at(9).toLongLong();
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
    const QString restPath = QStringLiteral(
        "first web page after sign-in: longest GUI-thread stall at the home window, sign-in to click (warm-up)");
    const QString signInPath
        = QStringLiteral("first web page after sign-in: the sign-in's own turn, login answer to home window shown");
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
    std::vector<Child> ours, cold;
    for (int i = 0; i < runs; ++i) {
        // Alternated, so a change of machine load touches both alike.
        ours.push_back(runChild(client, {QStringLiteral("--client"), url, QStringLiteral("warm")}));
        cold.push_back(runChild(client, {QStringLiteral("--client"), url, QStringLiteral("cold")}));
    }
    const auto figures = [](const std::vector<Child> &children, qint64 Child::*figure) {
        std::vector<qint64> values;
        for (const Child &child : children)
            values.push_back(child.*figure);
        return values;
    };
    const auto median = [&](const std::vector<Child> &children, qint64 Child::*figure) {
        return bench::medianOf(figures(children, figure));
    };
    const qint64 shown = median(ours, &Child::shownMs);
    const qint64 shownCold = median(cold, &Child::shownMs);
    const qint64 stall = median(ours, &Child::stallMs);
    const qint64 stallCold = median(cold, &Child::stallMs);
    const qint64 rest = median(ours, &Child::restStallMs);
    const qint64 restCold = median(cold, &Child::restStallMs);
    const qint64 signIn = median(ours, &Child::signInMs);
    const qint64 signInCold = median(cold, &Child::signInMs);
    bench::printRow(shownPath, bench::ms(shown), bench::ms(shownCold), bench::ratio(shown, shownCold),
        QStringLiteral("<= %1 ms").arg(kGoalShownMs), met(shown, kGoalShownMs));
    bench::printRow(stallPath, bench::ms(stall), bench::ms(stallCold), bench::ratio(stall, stallCold),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs), met(stall, kGoalStallMs));
    // Where the warm-up's freezes would meet the child: while she rests at the home window.
    bench::printRow(restPath, bench::ms(rest), bench::ms(restCold), bench::ratio(rest, restCold),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs), met(rest, kGoalStallMs));
    // What the sign-in itself costs: the login window, its waiting look already stopped, stays that long.
    bench::printRow(signInPath, bench::ms(signIn), bench::ms(signInCold), bench::ratio(signIn, signInCold),
        QStringLiteral("figure"), QStringLiteral("-"));
    const auto list = [&](const std::vector<Child> &children, qint64 Child::*figure) {
        QStringList words;
        for (qint64 value : figures(children, figure))
            words << QString::number(value);
        return words.join(QLatin1Char(' '));
    };
    const auto runsOf = [&](const std::vector<Child> &children) {
        return QStringLiteral("%1 / %2 / %3 / %4 / %5")
            .arg(list(children, &Child::shownMs), list(children, &Child::stallMs), list(children, &Child::restStallMs),
                list(children, &Child::signInMs), list(children, &Child::loginStallMs));
    };
    bench::printDetail(QStringLiteral("first web page: median of %1 fresh programs each; baseline = the same program "
                                      "without the warm-up; page shown = loaded and its colour in the window's pixels; "
                                      "the user signs in after %2 ms at the login window")
                           .arg(runs)
                           .arg(kLoginMs));
    bench::printDetail(
        QStringLiteral("first web page runs, ms shown / stall / stall at the home window before the click "
                       "/ sign-in / stall at the login window: warmed %1; cold %2")
            .arg(runsOf(ours), runsOf(cold)));
    return shown < 0 || shownCold < 0 ? 1 : 0;
}
