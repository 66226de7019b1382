// The first-use guide over the student's home on a real X server: its bright area stays inside the window at
// every step, one guide at a time on a first sign-in (the home guide waits for the first device check to
// close), the tool bar's device check still opens when the guide is up after that check, and the guides'
// dimmed picture is the window as it draws itself, without a box over it or the guide's own earlier picture.
#include "core/ConfigFile.h"
#include "device/QDeviceDetectingWidget.h"
#include "home/BaseCourseMainWidget.h"
#include "home/NoviceGuidWidget.h"
#include "home/StudentHomePage.h"
#include "home/StudyGuidWidget.h"
#include "net/HttpMgr.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kDevice = QStringLiteral("device");

NoviceGuidWidget *visibleGuide(QWidget *home)
{
    NoviceGuidWidget *shown = nullptr;
    for (NoviceGuidWidget *guide : home->findChildren<NoviceGuidWidget *>()) {
        if (guide->isVisible()) {
            if (shown)
                return nullptr; // two at once: never
            shown = guide;
        }
    }
    return shown;
}

int visibleGuideCount(QWidget *home)
{
    int count = 0;
    for (NoviceGuidWidget *guide : home->findChildren<NoviceGuidWidget *>())
        count += guide->isVisible() ? 1 : 0;
    return count;
}

// A real click as the window stacks it: whatever lies on top at the widget's centre receives it.
void clickOnScreen(QWidget *widget)
{
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    QWidget *top = QApplication::widgetAt(global);
    QVERIFY2(top, "nothing on screen at the spot");
    QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, top->mapFromGlobal(global));
}

// What the screen shows at a global point.
QColor onScreen(const QPoint &global)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
}

// A plain window of one colour.
std::unique_ptr<QWidget> colourWindow(const QColor &colour, const QRect &geometry, Qt::WindowFlags flags = {})
{
    auto window = std::make_unique<QWidget>(nullptr, flags);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(geometry);
    return window;
}

void nextStep(NoviceGuidWidget *guide)
{
    QTest::mouseClick(guide->findChild<QPushButton *>(QStringLiteral("btnNext")), Qt::LeftButton);
}

} // namespace

class TestNoviceGuide : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void insideTheWindowAtEveryStep_data();
    void insideTheWindowAtEveryStep();
    void oneGuidePerFirstSignIn_data();
    void oneGuidePerFirstSignIn();
    void deviceCheckButtonWorksAfterTheDeviceCheck();
    void backdropLeavesOutABoxOverTheWindow();
    void previewGuideStepLeavesOutItsOwnPicture();

private:
    // A home window as a first sign-in makes it, shown; its first-use calls wait in m_startCalls.
    StudentHomePage *makeHome();
    void runStartCalls();
    QDeviceDetectingWidget *closeDeviceCheck(StudentHomePage *home);

    std::unique_ptr<LocalHttpServer> m_server;
    QList<std::function<void()>> m_startCalls;
};

void TestNoviceGuide::initTestCase()
{
    pelto::test::trustTestCa();
}

void TestNoviceGuide::cleanup()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    m_startCalls.clear();
    ConfigFile::openStore()->clear();
    pelto::test::TestServices::reset<HttpMgr>();
    m_server.reset();
    pelto::test::TestDevConfig::reset();
}

StudentHomePage *TestNoviceGuide::makeHome()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    pelto::test::TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    BaseCourseMainWidget::Hooks hooks;
    hooks.singleShot = [this](int, QObject *, std::function<void()> call) { m_startCalls << std::move(call); };
    hooks.urlOpener = [](const QUrl &) {};
    hooks.loginWindow = []() -> QWidget * { return nullptr; };
    auto *home = new StudentHomePage(hooks);
    home->setAttribute(Qt::WA_DeleteOnClose, false);
    home->move(40, 40);
    home->show();
    if (!QTest::qWaitForWindowExposed(home))
        return nullptr;
    return home;
}

void TestNoviceGuide::runStartCalls()
{
    const auto calls = m_startCalls;
    m_startCalls.clear();
    for (const auto &call : calls)
        call();
}

QDeviceDetectingWidget *TestNoviceGuide::closeDeviceCheck(StudentHomePage *home)
{
    QDeviceDetectingWidget *check = home->deviceCheckWizard();
    if (!check || !check->isVisible())
        return nullptr;
    QTest::mouseClick(check->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    return check;
}

void TestNoviceGuide::insideTheWindowAtEveryStep_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("step"); // clicks on the guide's button before the look
    QTest::addColumn<QString>("pointsAt"); // a widget the bright area must hold whole; empty: none
    QTest::newRow("home 1, welcome") << NoviceGuidWidget::kHomeMode << 0 << QString();
    QTest::newRow("home 2, the lesson card") << NoviceGuidWidget::kHomeMode << 1 << QString();
    QTest::newRow("home 3, the calendar") << NoviceGuidWidget::kHomeMode << 2 << QStringLiteral("btnScheduleEnter");
    QTest::newRow("home 4, the contents") << NoviceGuidWidget::kHomeMode << 3 << QString();
    QTest::newRow("home 5, refresh, help, settings") << NoviceGuidWidget::kHomeMode << 4 << QStringLiteral("btnHelp");
    QTest::newRow("home 6, the device check")
        << NoviceGuidWidget::kHomeMode << 5 << QStringLiteral("btnDeviceDetection");
    QTest::newRow("course page, the way home") << NoviceGuidWidget::kCourseMode << 0 << QString();
}

void TestNoviceGuide::insideTheWindowAtEveryStep()
{
    QFETCH(int, mode);
    QFETCH(int, step);
    QFETCH(QString, pointsAt);
    ConfigFile::setValue(QStringLiteral("first_use"), 0, kDevice);
    StudentHomePage *home = makeHome();
    QVERIFY(home);
    if (mode == NoviceGuidWidget::kCourseMode) {
        ConfigFile::setValue(QStringLiteral("minor_novice_guid"), 0, kDevice);
        home->slot_enterCoursePage();
        home->courseGuideDelay()->start(0);
    } else {
        runStartCalls();
    }
    QTRY_VERIFY_WITH_TIMEOUT(visibleGuide(home), 10000);
    NoviceGuidWidget *guide = visibleGuide(home);
    QCOMPARE(guide->mode(), mode);
    for (int i = 0; i < step; ++i)
        nextStep(guide);
    QVERIFY(guide->isVisible());

    // The overlay is the page area below the title bar, inside the window.
    auto *mainPage = home->findChild<QWidget *>(QStringLiteral("mainPage"));
    QCOMPARE(guide->size(), mainPage->size());
    const QRect inWindow(guide->mapTo(home, QPoint(0, 0)), guide->size());
    QVERIFY(home->rect().contains(inWindow));

    const QRect bright = guide->highlightRect();
    QCOMPARE(bright.isEmpty(), mode == NoviceGuidWidget::kHomeMode && step == 0);
    QVERIFY2(bright.isEmpty() || guide->rect().contains(bright),
        qPrintable(QStringLiteral("bright area %1,%2 %3x%4 past the window")
                       .arg(bright.x())
                       .arg(bright.y())
                       .arg(bright.width())
                       .arg(bright.height())));
    auto *panel = guide->findChild<QWidget *>(QStringLiteral("guidwidget"));
    QVERIFY(guide->rect().contains(panel->geometry()));
    if (!pointsAt.isEmpty()) {
        auto *target = home->findChild<QWidget *>(pointsAt);
        QVERIFY(target);
        const QRect targetInGuide(guide->mapFromGlobal(target->mapToGlobal(QPoint(0, 0))), target->size());
        QVERIFY2(bright.contains(targetInGuide), qPrintable(pointsAt));
    }
}

void TestNoviceGuide::oneGuidePerFirstSignIn_data()
{
    QTest::addColumn<bool>("deviceCheckFirst");
    QTest::addColumn<bool>("homeGuideSeen");
    QTest::addColumn<bool>("coursePageDuringGuide");
    QTest::newRow("first sign-in, device check first") << true << false << false;
    QTest::newRow("first sign-in, no device check") << false << false << false;
    QTest::newRow("course page timer while the home guide is up") << false << false << true;
    QTest::newRow("home guide seen before") << true << true << false;
}

void TestNoviceGuide::oneGuidePerFirstSignIn()
{
    QFETCH(bool, deviceCheckFirst);
    QFETCH(bool, homeGuideSeen);
    QFETCH(bool, coursePageDuringGuide);
    if (!deviceCheckFirst)
        ConfigFile::setValue(QStringLiteral("first_use"), 0, kDevice);
    if (homeGuideSeen)
        ConfigFile::setValue(QStringLiteral("minor_novice_guid"), 0, kDevice);
    StudentHomePage *home = makeHome();
    QVERIFY(home);
    runStartCalls();

    if (deviceCheckFirst) {
        QVERIFY(home->deviceCheckWizard() && home->deviceCheckWizard()->isVisible());
        // Nothing of a guide under the device check.
        QCOMPARE(visibleGuideCount(home), 0);
        QVERIFY(closeDeviceCheck(home));
    }
    if (homeGuideSeen) {
        QTest::qWait(0); // a guide waiting for the close would start on the next turn of the loop
        QCoreApplication::processEvents();
        QCOMPARE(visibleGuideCount(home), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(visibleGuideCount(home), 1, 10000);
    QPointer<NoviceGuidWidget> guide = visibleGuide(home);
    QCOMPARE(guide->mode(), NoviceGuidWidget::kHomeMode);
    nextStep(guide);
    const QString secondStep = guide->currentStep().message;

    // The device check again and closed again, or the course page's own guide due: still the one guide,
    // on the step it was at.
    home->showDeviceCheck();
    QVERIFY(closeDeviceCheck(home));
    if (coursePageDuringGuide) {
        home->slot_enterCoursePage();
        home->courseGuideDelay()->start(0);
        QTRY_VERIFY_WITH_TIMEOUT(!home->courseGuideDelay()->isActive(), 10000);
        home->slot_returnHomePage();
    }
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    QCOMPARE(visibleGuideCount(home), 1);
    QCOMPARE(visibleGuide(home), guide.data());
    QCOMPARE(guide->mode(), NoviceGuidWidget::kHomeMode);
    QCOMPARE(guide->currentStep().message, secondStep);
    QCOMPARE(home->findChildren<NoviceGuidWidget *>().size(), 1);
}

void TestNoviceGuide::deviceCheckButtonWorksAfterTheDeviceCheck()
{
    StudentHomePage *home = makeHome();
    QVERIFY(home);
    runStartCalls();
    QDeviceDetectingWidget *check = closeDeviceCheck(home);
    QVERIFY(check);
    QTRY_VERIFY_WITH_TIMEOUT(visibleGuide(home), 10000);
    QVERIFY(!check->isVisible());

    // The tool bar's device check, clicked where it is on screen, opens the check again over the guide.
    auto *button = home->findChild<QPushButton *>(QStringLiteral("btnDeviceDetection"));
    clickOnScreen(button);
    QTRY_VERIFY_WITH_TIMEOUT(check->isVisible(), 10000);
    QVERIFY(QApplication::widgetAt(check->mapToGlobal(check->rect().center())));
    QVERIFY(check->isAncestorOf(QApplication::widgetAt(check->mapToGlobal(check->rect().center())))
        || QApplication::widgetAt(check->mapToGlobal(check->rect().center())) == check);

    // Closed again, the guide goes on where it was; its own button still leads it.
    QVERIFY(closeDeviceCheck(home));
    NoviceGuidWidget *guide = visibleGuide(home);
    QVERIFY(guide);
    QCOMPARE(guide->stepIndex(), 1);
    clickOnScreen(guide->findChild<QPushButton *>(QStringLiteral("btnNext")));
    QCOMPARE(guide->stepIndex(), 2);
}

void TestNoviceGuide::backdropLeavesOutABoxOverTheWindow()
{
    // A box stands over the window as the guide starts (a message box, say) and closes at its next step.
    const QColor page(200, 40, 40);
    auto window = colourWindow(page, QRect(60, 60, 600, 400));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto box = colourWindow(
        QColor(40, 40, 220), QRect(260, 210, 200, 100), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QPoint boxCentre = box->geometry().center();
    QTRY_COMPARE(onScreen(boxCentre), QColor(40, 40, 220));

    auto *guide = new NoviceGuidWidget(window.get(), NoviceGuidWidget::kHomeMode);
    guide->setTarget(window.get());
    guide->setGuideRect(QRect(QPoint(0, 0), window->size()));
    guide->captureBackground();
    guide->show();
    guide->raise();
    // The picture is the window's own: the box is no part of it, on screen it still lies over the guide.
    const QPoint inWindow = window->mapFromGlobal(boxCentre);
    QCOMPARE(guide->snapshot().toImage().pixelColor(inWindow), page);
    QCOMPARE(onScreen(boxCentre), QColor(40, 40, 220));

    box->close();
    nextStep(guide);
    nextStep(guide);
    // Steps 2 and 3 highlight other spots: where the box was, the guide shows the dimmed window.
    const QColor dimmed = guide->background().toImage().pixelColor(inWindow);
    QVERIFY(dimmed.red() < page.red() && dimmed.red() > 100);
    QTRY_COMPARE(onScreen(boxCentre), dimmed);
}

void TestNoviceGuide::previewGuideStepLeavesOutItsOwnPicture()
{
    // The preview's guide takes its picture again at every step, while it is on screen itself.
    const QColor page(40, 160, 40);
    auto window = colourWindow(page, QRect(60, 60, 600, 400));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *guide = new StudyGuidWidget(window.get());
    guide->setTarget(window.get());
    guide->setGuideRect(QRect(QPoint(0, 0), window->size()));
    guide->showStep(0, 0);
    guide->show();
    QVERIFY(QTest::qWaitForWindowExposed(guide));
    const QPoint spot(560, 380); // outside every highlight and the bubble
    const QColor first = guide->dimmedCapture().toImage().pixelColor(spot);
    QVERIFY(first.green() < page.green());
    QTRY_COMPARE(onScreen(guide->mapToGlobal(spot)), first);
    guide->showStep(1, 1);
    QCOMPARE(guide->cleanCapture().toImage().pixelColor(spot), page);
    QCOMPARE(guide->dimmedCapture().toImage().pixelColor(spot), first);
    QVERIFY(guide->isVisible());
}

PELTO_QTEST_MAIN(TestNoviceGuide)
#include "tst_noviceguide.moc"
