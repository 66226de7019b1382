// Web pages: the time from the click on an entry of the home page until its page is on screen, in a
// fresh program each time (the first page of a run starts the web engine), against a bare program with
// Qt's web view that loads the same page (bench_bare_webpage); and the longest the GUI thread went
// without an event-loop turn meanwhile. The page comes from a local server over plain http, so neither
// side spends time on a certificate. Needs a display: without one the row says so.
//
// The client's side goes the way a click goes: the web engine plugin is loaded on first use and the
// content window opened through the installed opener.

#include "app/WebEngineLoader.h"
#include "bench/BenchHarness.h"
#include "bench/PageShownProbe.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/WebWindowHooks.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <vector>

namespace {

constexpr int kGoalShownMs = 2000;
constexpr int kGoalStallMs = 200;

int runClientChild(QApplication &app, const QString &url)
{
    WebEngineLoader::installHooks();
    QWidget *window = nullptr;
    return bench::runPageShownProbe(
        app, [&] { window = WebWindowHooks::openContentPage(SleepStory, QStringLiteral("page"), url, {}); },
        [&]() -> QWidget * { return window; });
}

struct Child
{
    qint64 shownMs = -1;
    qint64 stallMs = -1;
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
    const QList<QByteArray> words = bench::runChildWords(process, program, arguments, 45000);
    Child child;
    if (words.size() == 4 && words.at(0) == "shown") {
        child.shownMs = words.at(1).toLongLong();
        child.stallMs = words.at(3).toLongLong();
    }
    return child;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--client") == 0) {
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
        QApplication app(argc, argv);
        bench::quietLogs();
        return runClientChild(app, QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::quietLogs();
    const QString shownPath = QStringLiteral("web page: click to page shown (fresh program)");
    const QString stallPath = QStringLiteral("web page: longest GUI-thread stall until shown");
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        bench::printRow(shownPath, QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"),
            QStringLiteral("<= %1 ms").arg(kGoalShownMs), QStringLiteral("-"));
        bench::printDetail(QStringLiteral("web page: not measured, the web engine needs a display (DISPLAY is empty)"));
        return 0;
    }

    LocalHttpServer server;
    server.reply(QStringLiteral("/page.html"), HttpCannedAnswer::text(bench::pageHtml()));
    const QString url = server.url(QStringLiteral("/page.html"));
    const QString client = QCoreApplication::applicationFilePath();
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_bare_webpage");

    const int runs = options.smoke ? 1 : 7;
    std::vector<qint64> oursShown, bareShown, oursStall, bareStall;
    for (int i = 0; i < runs; ++i) {
        // Alternated, so a change of machine load touches both alike.
        const Child ours = runChild(client, {QStringLiteral("--client"), url});
        const Child baseline = runChild(bare, {url});
        oursShown.push_back(ours.shownMs);
        oursStall.push_back(ours.stallMs);
        bareShown.push_back(baseline.shownMs);
        bareStall.push_back(baseline.stallMs);
    }
    const qint64 shown = bench::medianOf(oursShown);
    const qint64 shownBare = bench::medianOf(bareShown);
    const qint64 stall = bench::medianOf(oursStall);
    const qint64 stallBare = bench::medianOf(bareStall);
    bench::printRow(shownPath, bench::ms(shown), bench::ms(shownBare), bench::ratio(shown, shownBare),
        QStringLiteral("<= %1 ms").arg(kGoalShownMs),
        shown < 0 ? QStringLiteral("no") : (shown <= kGoalShownMs ? QStringLiteral("yes") : QStringLiteral("no")));
    bench::printRow(stallPath, bench::ms(stall), bench::ms(stallBare), bench::ratio(stall, stallBare),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs),
        stall < 0 ? QStringLiteral("no") : (stall <= kGoalStallMs ? QStringLiteral("yes") : QStringLiteral("no")));
    bench::printDetail(QStringLiteral(
        "web page: median of %1 fresh programs each; page shown = loaded and its colour in the view's pixels")
                           .arg(runs));
    return shown < 0 ? 1 : 0;
}
