// The first web page of a run: a fresh program shows its login window, the user signs in, rests at the home
// window, then clicks an entry whose page opens in a content window. Ours readies the web engine as the
// student's program does (its start order, the login request going out and the sign-in); the baseline is the
// same program without the warm-up, so the click loads the plugin and makes the engine itself (the path before
// the warm-up). Both time the click until the page is on screen and the longest the GUI thread went without an
// event-loop turn meanwhile, that longest turn while the user rested at the home window (sign-in to click: the
// warm-up's freezes a child meets), the longest turn from her click on 登录 until the home window is shown (the
// login window's freeze), and how long the sign-in itself held the GUI thread (the login answer to the home
// window shown). The login server answers kAnswerMs after the click, a nearby one. The page comes from a local
// server over plain http. A third program, in a detail line, is ours with 登录 clicked 300 ms after the login
// window shows, before the window was left alone. Needs a display: without one the rows say so.

#include "app/WebEngineLoader.h"
#include "bench/BenchHarness.h"
#include "bench/PageShownProbe.h"
#include "core/SignalQueueMgr.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/WebWindowHooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kGoalShownMs = 2000;
constexpr int kGoalStallMs = 200;
// The user at the login window before she signs in (typing her number and password); a returning user whose
// number and password the window remembers clicks 登录 almost at once.
constexpr int kLoginMs = 3000;
constexpr int kQuickLoginMs = 300;
// The login request's answer after the click on 登录: a server nearby, quicker than the engine's start.
constexpr int kAnswerMs = 30;
// The user's rest before the click: after the warm-up is done (ours), or as long as a warm-up takes on
// a quiet machine (the baseline), so both programs have settled alike.
constexpr int kRestAfterWarmMs = 500;
constexpr int kBaselineRestMs = 3500;
constexpr int kGiveUpMs = 40000;

// Read from the screen, as a person sees it: a grab of the window would draw the page's view again on the
// GUI thread and read it back, a freeze of the probe's own that the window's user never meets.
bool isPageShown(QWidget *window)
{
    if (!window || !window->isVisible() || window->width() < 10 || !window->windowHandle())
        return false;
    const QPoint at = window->mapToGlobal(window->rect().center());
    const QImage picture = window->windowHandle()->screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
    if (picture.isNull())
        return false;
    const QColor centre = picture.pixelColor(0, 0);
    const QColor page = bench::pageColour();
    return qAbs(centre.red() - page.red()) + qAbs(centre.green() - page.green()) + qAbs(centre.blue() - page.blue())
        < 12;
}

// What a person feels while the page opens: she moves the mouse over the home window and waits for it to
// answer. A thread of its own (as the display connection's reader is) hands the window a request every
// 10 ms, stamped with when it was made; the window answers by drawing again. A request's answer time runs
// from the stamp to the end of the first paint after the window took it, so a request made during a
// freeze counts the freeze's rest, and one queued behind other work counts that work too.
class AnswerProbe final : public QWidget
{
public:
    static constexpr QEvent::Type kRequest = QEvent::Type(QEvent::User + 71);
    struct Request final : QEvent
    {
        explicit Request(qint64 madeAt)
            : QEvent(kRequest)
            , madeAt(madeAt)
        { }
        qint64 madeAt;
    };

    AnswerProbe(const QElapsedTimer &clock, QWidget *parent)
        : QWidget(parent)
        , m_clock(clock)
    { }
    ~AnswerProbe() override { stop(); }

    void start()
    {
        m_running = true;
        m_maker = QThread::create([this] {
            while (m_running) {
                QCoreApplication::postEvent(this, new Request(m_clock.elapsed()));
                QThread::msleep(10);
            }
        });
        m_maker->start();
    }
    void stop()
    {
        m_running = false;
        if (m_maker) {
            m_maker->wait();
            delete m_maker;
            m_maker = nullptr;
        }
    }
    // The longest answer since the last call; requests still unanswered count until now.
    qint64 takeLongest()
    {
        const qint64 now = m_clock.elapsed();
        qint64 longest = m_longest;
        if (m_oldestUnanswered >= 0)
            longest = qMax(longest, now - m_oldestUnanswered);
        m_longest = 0;
        return longest;
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == kRequest) {
            const qint64 madeAt = static_cast<Request *>(event)->madeAt;
            if (m_oldestUnanswered < 0)
                m_oldestUnanswered = madeAt;
            update();
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), (++m_paints % 2) ? QColor(230, 230, 230) : QColor(235, 235, 235));
        if (m_oldestUnanswered >= 0) {
            m_longest = qMax(m_longest, m_clock.elapsed() - m_oldestUnanswered);
            m_oldestUnanswered = -1;
        }
    }

private:
    const QElapsedTimer &m_clock;
    QThread *m_maker = nullptr;
    std::atomic<bool> m_running {false};
    qint64 m_oldestUnanswered = -1;
    qint64 m_longest = 0;
    int m_paints = 0;
};

// Prints "shown <ms> stall <ms> rest <ms> signin <ms> login <ms> answer <ms> click <ms>": from the click, the
// longest turn at the home window before it, the sign-in's own turn, the longest turn at the login window
// before 登录, the home window's longest answer to a request made from the click until the page was shown, and
// the longest turn from 登录 until the home window was shown (the sign-in's own turn among them).
int runClientChild(QApplication &app, const QString &url, bool warm, int loginMs)
{
    WebEngineLoader::installHooks();
    // The student's start order, before her login window shows.
    if (warm)
        WebEngineLoader::warmUpAtSignIn();
    QWidget login;
    login.resize(420, 560);
    login.show();
    std::unique_ptr<QWidget> home;
    AnswerProbe *probe = nullptr;

    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = 0;
    qint64 longestStall = 0;
    qint64 loginStall = -1;
    qint64 signIn = -1;
    qint64 signedInAt = -1;
    qint64 loginClickAt = -1;
    qint64 clickStall = -1;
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
            if (now < loginMs)
                return;
            if (loginClickAt < 0) {
                // 登录: the login request goes out in a turn of its own, as the login window's does. Her click
                // came at loginMs: a turn that ran then held it until now.
                loginStall = longestStall;
                loginClickAt = now;
                longestStall = now - loginMs;
                QTimer::singleShot(0, &app, [] { SignalQueueMgr::instance()->signalOnLoginStarted(); });
                return;
            }
            if (now < loginClickAt + kAnswerMs)
                return;
            // The sign-in, as the login window ends it: the hub's announcement, then the home window.
            SignalQueueMgr::instance()->signalOnLoginOk();
            home = std::make_unique<QWidget>();
            home->resize(1024, 640);
            probe = new AnswerProbe(clock, home.get());
            probe->setGeometry(0, 0, 64, 64);
            home->show();
            login.close();
            signedInAt = clock.elapsed();
            signIn = signedInAt - now;
            clickStall = qMax(longestStall, signIn);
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
            probe->start();
            probe->takeLongest();
            clickAt = now;
            window = WebWindowHooks::openContentPage(SleepStory, QStringLiteral("page"), url, {});
            lastTurn = clock.elapsed();
            longestStall = lastTurn - clickAt;
            return;
        }
        if (isPageShown(window)) {
            done = true;
            const qint64 answer = probe->takeLongest();
            probe->stop();
            std::printf("shown %lld stall %lld rest %lld signin %lld login %lld answer %lld click %lld\n",
                static_cast<long long>(now - clickAt), static_cast<long long>(longestStall),
                static_cast<long long>(restStall), static_cast<long long>(signIn), static_cast<long long>(loginStall),
                static_cast<long long>(answer), static_cast<long long>(clickStall));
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
    qint64 answerMs = -1;
    qint64 clickStallMs = -1;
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
    if (words.size() == 14 && words.at(0) == "shown") {
        child.shownMs = words.at(1).toLongLong();
        child.stallMs = words.at(3).toLongLong();
        child.restStallMs = words.at(5).toLongLong();
        child.signInMs = words.at(7).toLongLong();
        child.loginStallMs = words.at(9).toLongLong();
        child.answerMs = words.at(11).toLongLong();
        child.clickStallMs = words.at(13).toLongLong();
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
        // warm: the program's warm-up; quick: the same with 登录 clicked at once; cold: no warm-up.
        const bool quick = qstrcmp(argv[3], "quick") == 0;
        return runClientChild(app, QString::fromLocal8Bit(argv[2]), quick || qstrcmp(argv[3], "warm") == 0,
            quick ? kQuickLoginMs : kLoginMs);
    }

    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::quietLogs();
    const QString shownPath = QStringLiteral("first web page after sign-in: click to page shown (fresh program)");
    const QString stallPath = QStringLiteral("first web page after sign-in: longest GUI-thread stall until shown");
    const QString restPath = QStringLiteral(
        "first web page after sign-in: longest GUI-thread stall at the home window, sign-in to click (warm-up)");
    const QString answerPath = QStringLiteral(
        "first web page after sign-in: the home window's longest answer to the user while the page opens");
    const QString signInPath
        = QStringLiteral("first web page after sign-in: the sign-in's own turn, login answer to home window shown");
    const QString clickPath = QStringLiteral(
        "first web page after sign-in: longest GUI-thread stall from the click on 登录 to the home window shown");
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
    std::vector<Child> ours, cold, quick;
    for (int i = 0; i < runs; ++i) {
        // Alternated, so a change of machine load touches both alike.
        ours.push_back(runChild(client, {QStringLiteral("--client"), url, QStringLiteral("warm")}));
        cold.push_back(runChild(client, {QStringLiteral("--client"), url, QStringLiteral("cold")}));
        quick.push_back(runChild(client, {QStringLiteral("--client"), url, QStringLiteral("quick")}));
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
    const qint64 answer = median(ours, &Child::answerMs);
    const qint64 answerCold = median(cold, &Child::answerMs);
    const qint64 signIn = median(ours, &Child::signInMs);
    const qint64 signInCold = median(cold, &Child::signInMs);
    const qint64 click = median(ours, &Child::clickStallMs);
    const qint64 clickCold = median(cold, &Child::clickStallMs);
    bench::printRow(shownPath, bench::ms(shown), bench::ms(shownCold), bench::ratio(shown, shownCold),
        QStringLiteral("<= %1 ms").arg(kGoalShownMs), met(shown, kGoalShownMs));
    bench::printRow(stallPath, bench::ms(stall), bench::ms(stallCold), bench::ratio(stall, stallCold),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs), met(stall, kGoalStallMs));
    // The freeze as she feels it: her requests to the home window wait that long at most.
    bench::printRow(answerPath, bench::ms(answer), bench::ms(answerCold), bench::ratio(answer, answerCold),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs), met(answer, kGoalStallMs));
    // Where the warm-up's freezes would meet the child: while she rests at the home window.
    bench::printRow(restPath, bench::ms(rest), bench::ms(restCold), bench::ratio(rest, restCold),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs), met(rest, kGoalStallMs));
    // What the sign-in itself costs: the login window, its waiting look already stopped, stays that long.
    bench::printRow(signInPath, bench::ms(signIn), bench::ms(signInCold), bench::ratio(signIn, signInCold),
        QStringLiteral("figure"), QStringLiteral("-"));
    // The login window's freeze after 登录 as she meets it: the engine's start (while the request is out) and
    // the sign-in's own turn each count, the longer of them is the figure.
    bench::printRow(clickPath, bench::ms(click), bench::ms(clickCold), bench::ratio(click, clickCold),
        QStringLiteral("<= %1 ms").arg(kGoalStallMs), met(click, kGoalStallMs));
    const auto list = [&](const std::vector<Child> &children, qint64 Child::*figure) {
        QStringList words;
        for (qint64 value : figures(children, figure))
            words << QString::number(value);
        return words.join(QLatin1Char(' '));
    };
    const auto runsOf = [&](const std::vector<Child> &children) {
        return QStringLiteral("%1 / %2 / %3 / %4 / %5 / %6 / %7")
            .arg(list(children, &Child::shownMs), list(children, &Child::stallMs), list(children, &Child::restStallMs),
                list(children, &Child::signInMs), list(children, &Child::loginStallMs),
                list(children, &Child::answerMs), list(children, &Child::clickStallMs));
    };
    bench::printDetail(QStringLiteral("first web page: median of %1 fresh programs each; baseline = the same program "
                                      "without the warm-up; page shown = its colour on screen mid-window; "
                                      "the user clicks 登录 after %2 ms at the login window, its answer comes "
                                      "%3 ms later; a turn running when she clicks counts from her click")
                           .arg(runs)
                           .arg(kLoginMs)
                           .arg(kAnswerMs));
    bench::printDetail(
        QStringLiteral("first web page runs, ms shown / stall / stall at the home window before the click "
                       "/ sign-in / stall at the login window / longest answer while the page opens "
                       "/ stall from 登录 to the home window: warmed %1; cold %2")
            .arg(runsOf(ours), runsOf(cold)));
    // Where the engine's start goes when she signs in before leaving the login window alone: the home window,
    // once she leaves that alone.
    bench::printDetail(QStringLiteral("first web page, 登录 clicked %1 ms after the login window shows (warmed): "
                                      "stall from 登录 to the home window %2 ms, stall at the home window before "
                                      "the click %3 ms, click to shown %4 ms, longest stall until shown %5 ms; "
                                      "runs, in the order above: %6")
                           .arg(kQuickLoginMs)
                           .arg(median(quick, &Child::clickStallMs))
                           .arg(median(quick, &Child::restStallMs))
                           .arg(median(quick, &Child::shownMs))
                           .arg(median(quick, &Child::stallMs))
                           .arg(runsOf(quick)));
    return shown < 0 || shownCold < 0 ? 1 : 0;
}
