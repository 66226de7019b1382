// Log-out: the time from the student's "退出登录" on the home page until the login window is shown and
// painted and the home page is gone, against making and showing that login window alone. Log-out runs on
// the GUI thread, so the figure is also its longest stall. The home page's requests go to a local server
// that answers nothing, as a user's may be pending at that moment.

#include "app/StartOrder.h"
#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "home/BaseCourseMainWidget.h"
#include "home/GlobalAppMgr.h"
#include "home/StudentHomePage.h"
#include "session/StudentCurrentUser.h"
#include "widgets/MessageBoxGate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <vector>

namespace {

constexpr qint64 kGoalMs = 1000;

// Shown and painted: the window is visible and has been drawn once.
void paintNow(QWidget *window)
{
    QCoreApplication::processEvents();
    window->repaint();
}

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), true, QStringLiteral("20001"));
    StudentUserInfo mia;
    mia.id = QStringLiteral("20001");
    mia.nickname = QStringLiteral("Mia");
    StudentCurrentUser::instance()->setUserInfo(mia);
    GlobalAppMgr::instance()->setDayTime(false);
    // "退出登录" of the close question; every other box is answered at once.
    MessageBoxGate::setChoiceHandler([](const MessageBoxGate::Request &, const QStringList &, int) { return 1; });
    MessageBoxGate::setHandler([](const MessageBoxGate::Request &) { return QMessageBox::Ok; });
    QPointer<QWidget> login;
    BaseCourseMainWidget::Hooks hooks;
    hooks.loginWindow = [&login]() -> QWidget * {
        login = createLoginWindowForLogout();
        return login;
    };

    const int runs = options.smoke ? 1 : 9;
    std::vector<qint64> logouts;
    std::vector<qint64> alone;
    for (int i = 0; i < runs; ++i) {
        auto *page = new StudentHomePage(hooks);
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->show();
        bench::waitFor([] { return false; }, 300);
        QPointer<QWidget> watched(page);
        QElapsedTimer timer;
        timer.start();
        QMetaObject::invokeMethod(page, "on_btnClose_clicked");
        if (login)
            paintNow(login);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        logouts.push_back(watched.isNull() && login ? timer.elapsed() : -1);
        delete login.data();

        timer.restart();
        QWidget *only = createLoginWindowForLogout();
        only->show();
        paintNow(only);
        alone.push_back(timer.elapsed());
        delete only;
        delete watched.data();
    }
    const qint64 ours = bench::medianOf(logouts);
    const qint64 baseline = bench::medianOf(alone);
    bench::printRow(QStringLiteral("log-out: close question to login window shown"),
        ours < 0 ? QStringLiteral("-") : QStringLiteral("%1 ms").arg(ours), QStringLiteral("%1 ms").arg(baseline),
        ours < 0 || baseline <= 0 ? QStringLiteral("-") : QString::number(double(ours) / double(baseline), 'f', 2),
        QStringLiteral("<= %1 ms").arg(kGoalMs),
        ours >= 0 && ours <= kGoalMs ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(QStringLiteral(
        "log-out: median of %1; baseline = making and showing the login window alone; all of it on the GUI thread")
                           .arg(runs));
    return ours < 0 ? 1 : 0;
}
