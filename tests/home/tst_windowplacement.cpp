// Where the windows opened from a main window appear on a real X server: the close question over the
// student's home, the teacher's settings window and device test over the schedule, centred on their
// owner wherever it stands and kept on its screen; and a window's place decided before its native
// window exists, since a window manager framing it may leave a later placement misreported.
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "device/SettingWidget.h"
#include "home/BaseCourseMainWidget.h"
#include "home/StudentHomePage.h"
#include "home/TeacherCourseMainWidget.h"
#include "net/HttpMgr.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/BaseMainWidget.h"
#include "widgets/MessageBoxGate.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

BaseCourseMainWidget::Hooks quietHooks()
{
    BaseCourseMainWidget::Hooks hooks;
    // No first-use device check or guide starts by itself.
    hooks.singleShot = [](int, QObject *, std::function<void()>) {};
    hooks.urlOpener = [](const QUrl &) {};
    hooks.loginWindow = []() -> QWidget * { return nullptr; };
    return hooks;
}

QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Shows the window with its top-left at the spot (a spot past the screen's edge is kept as given by X).
void showAt(QWidget *window, const QPoint &spot)
{
    window->move(spot);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE_WITH_TIMEOUT(window->geometry().topLeft(), spot, 10000);
}

// The top-left of a window of that size centred over the owner and then kept inside the screen.
QPoint centredInside(const QRect &owner, const QSize &size)
{
    QRect place(QPoint(), size);
    place.moveCenter(owner.center());
    const QRect area = screenArea();
    place.moveLeft(std::clamp(place.left(), area.left(), area.right() - place.width() + 1));
    place.moveTop(std::clamp(place.top(), area.top(), area.bottom() - place.height() + 1));
    return place.topLeft();
}

// Notes where the window stands when its native window is made.
class CreationSpot : public QObject
{
public:
    explicit CreationSpot(QWidget *window)
        : QObject(window)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && !seen) {
            seen = true;
            spot = static_cast<QWidget *>(watched)->pos();
        }
        return false;
    }
    bool seen = false;
    QPoint spot;
};

class Dialog : public BaseMainWidget
{
public:
    explicit Dialog(QWidget *parent)
        : BaseMainWidget(parent)
    {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        setFixedSize(500, 400);
    }
};

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void placedBeforeTheNativeWindow_data();
    void placedBeforeTheNativeWindow();
    void teacherWindowsOverTheSchedule_data();
    void teacherWindowsOverTheSchedule();
    void settingsFollowTheScheduleBetweenOpenings();
    void closeQuestionOverTheHome_data();
    void closeQuestionOverTheHome();

private:
    // The main windows' start-up requests go to a local server that knows none of them.
    void serveRole(const QString &role);

    std::unique_ptr<LocalHttpServer> m_server;
};

void TestWindowPlacement::initTestCase()
{
    pelto::test::trustTestCa();
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
}

void TestWindowPlacement::serveRole(const QString &role)
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    pelto::test::TestDevConfig::pointAt(m_server->baseUrl(), role);
    HttpMgr::instance()->init();
}

void TestWindowPlacement::cleanup()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    pelto::test::TestServices::reset<HttpMgr>();
    m_server.reset();
    pelto::test::TestDevConfig::reset();
}

void TestWindowPlacement::placedBeforeTheNativeWindow_data()
{
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<QPoint>("ownerAt");
    QTest::newRow("no owner: middle of the screen") << false << QPoint();
    QTest::newRow("owner near the origin") << true << QPoint(10, 10);
    QTest::newRow("owner away from the origin") << true << QPoint(700, 400);
}

void TestWindowPlacement::placedBeforeTheNativeWindow()
{
    QFETCH(bool, withOwner);
    QFETCH(QPoint, ownerAt);
    std::unique_ptr<QWidget> owner;
    if (withOwner) {
        owner = std::make_unique<QWidget>();
        owner->resize(1024, 690);
        showAt(owner.get(), ownerAt);
    }
    auto *dialog = new Dialog(owner.get());
    std::unique_ptr<Dialog> ownedHere(withOwner ? nullptr : dialog);
    auto *creation = new CreationSpot(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QPoint expected
        = centredInside(withOwner ? owner->frameGeometry() : screenArea(), dialog->frameGeometry().size());
    QVERIFY(creation->seen);
    QCOMPARE(creation->spot, expected);
    QTRY_COMPARE_WITH_TIMEOUT(dialog->pos(), expected, 10000);
}

void TestWindowPlacement::teacherWindowsOverTheSchedule_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("scheduleAt");
    const QRect area = screenArea();
    // The schedule is 1024 x 700; the last spot leaves its settings window only partly under it.
    const QPoint nearCorner(area.right() - 1024 + 1, area.bottom() - 700 + 1);
    for (const char *window : {"settings", "device test"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, schedule at the origin").arg(window))) << window << area.topLeft();
        QTest::newRow(qPrintable(QStringLiteral("%1, schedule away from the origin").arg(window)))
            << window << area.topLeft() + QPoint(500, 300);
        QTest::newRow(qPrintable(QStringLiteral("%1, schedule at the screen's corner").arg(window)))
            << window << nearCorner;
    }
}

void TestWindowPlacement::teacherWindowsOverTheSchedule()
{
    QFETCH(QString, window);
    QFETCH(QPoint, scheduleAt);
    serveRole(QStringLiteral("teacher"));
    auto *schedule = new TeacherCourseMainWidget(quietHooks());
    showAt(schedule, scheduleAt);
    QWidget *opened = nullptr;
    if (window == QLatin1String("settings")) {
        schedule->openSettingWidget();
        opened = schedule->findChild<SettingWidget *>();
    } else {
        schedule->showDeviceTestPage(schedule);
        opened = schedule->deviceTestPage();
    }
    QVERIFY(opened);
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    const QPoint expected = centredInside(schedule->frameGeometry(), opened->frameGeometry().size());
    QTRY_COMPARE_WITH_TIMEOUT(opened->pos(), expected, 10000);
    QVERIFY(screenArea().contains(opened->frameGeometry()));
}

void TestWindowPlacement::settingsFollowTheScheduleBetweenOpenings()
{
    serveRole(QStringLiteral("teacher"));
    auto *schedule = new TeacherCourseMainWidget(quietHooks());
    showAt(schedule, screenArea().topLeft() + QPoint(40, 30));
    schedule->openSettingWidget();
    auto *settings = schedule->findChild<SettingWidget *>();
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    settings->close();
    QTRY_VERIFY(!settings->isVisible());
    // Dragged elsewhere while the settings window was closed: it opens over the schedule's new spot.
    const QPoint moved = screenArea().topLeft() + QPoint(600, 250);
    schedule->move(moved);
    QTRY_COMPARE_WITH_TIMEOUT(schedule->pos(), moved, 10000);
    schedule->openSettingWidget();
    QCOMPARE(schedule->findChild<SettingWidget *>(), settings);
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    QTRY_COMPARE_WITH_TIMEOUT(
        settings->pos(), centredInside(schedule->frameGeometry(), settings->frameGeometry().size()), 10000);
}

void TestWindowPlacement::closeQuestionOverTheHome_data()
{
    QTest::addColumn<QPoint>("homeAt");
    QTest::newRow("home at the origin") << screenArea().topLeft();
    QTest::newRow("home away from the origin") << screenArea().topLeft() + QPoint(600, 320);
}

void TestWindowPlacement::closeQuestionOverTheHome()
{
    QFETCH(QPoint, homeAt);
    serveRole(QStringLiteral("student"));
    auto *home = new StudentHomePage(quietHooks());
    showAt(home, homeAt);
    // The real box, answered by closing it once it is up.
    QRect boxFrame;
    QString title;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        boxFrame = box->frameGeometry();
        title = box->windowTitle();
        box->reject();
    });
    poll.start(50);
    QTest::mouseClick(home->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    poll.stop();
    QVERIFY(boxFrame.isValid());
    QCOMPARE(title, QStringLiteral("Pelto少儿英语"));
    QVERIFY(home->isVisible()); // closed without an answer: nothing happens
    // Qt keeps room above the box for a title bar it cannot see yet: within that of the home's middle.
    const QRect homeFrame = home->frameGeometry();
    QVERIFY2(homeFrame.contains(boxFrame), "the box lies over the home");
    const QPoint off = boxFrame.center() - homeFrame.center();
    QVERIFY2(qAbs(off.x()) <= 20 && qAbs(off.y()) <= 60,
        qPrintable(QStringLiteral("box centre off the home's by (%1, %2)").arg(off.x()).arg(off.y())));
}

PELTO_QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
