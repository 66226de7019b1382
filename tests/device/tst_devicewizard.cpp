// The student's device check wizard on the fake engine: the tab lock, the hand-over of the answers
// by role, the volume bar, the recording that a microphone change leaves running, and the report.
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "device/QDeviceDetectingWidget.h"
#include "rtc/DeviceDetectingUtil.h"
#include "tests/device/DeviceFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/QPeltoShadeWidget.h"
#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

using pelto::test::DeviceFixture;
using pelto::test::deviceInfo;

namespace {

// Looks a widget up by object name at any depth below the parent. A missing name or a wrong type
// both give null, and that ends the whole test program through qFatal, so callers use the result
// without a check.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Counts distinct pixel values, alpha included. A picture filled with one colour gives 1 and an
// empty image gives 0, so a result above 1 means that something was drawn on the background.
int colourCount(const QImage &picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return colours.size();
}

// Emits the signal itself instead of sending a mouse event, so it works on disabled or covered
// buttons too. Only slots connected to pressed() run, not those on clicked(), and directly
// connected ones have finished when this returns.
void press(QWidget *wizard, const char *button)
{
    emit child<QPushButton>(wizard, button)->pressed();
}

} // namespace

// QtTest runs init and cleanup around each test row, so every row gets a fresh fixture, shade and
// wizard. The class is declared in a source file, which is why its moc output is included at the
// end.
class TestDeviceWizard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabClicksAreUndoneAndStopTests();
    void answersByRole_data();
    void answersByRole();
    void volumeBar_data();
    void volumeBar();
    void microphoneChangeKeepsRecording();
    void reportAllYesClosesWithShade();
    void closesByButtonOrEscape_data();
    void closesByButtonOrEscape();
    void reportWithFaultOffersRetest();
    void reportIconsDrawnBySheet();
    void headerAndTabsFollowTheStep_data();
    void headerAndTabsFollowTheStep();

private:
    void walk(bool speaker, bool microphone, bool camera);

    std::unique_ptr<DeviceFixture> m_fixture;
    // Owns the wizard as its Qt parent, so this is the only widget that cleanup deletes.
    QPeltoShadeWidget *m_shade = nullptr;
    QDeviceDetectingWidget *m_wizard = nullptr;
};

void TestDeviceWizard::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
    // The recording test calls the tick slot by hand; this pins one tick to one second, so its
    // five calls stand for five seconds.
    QCOMPARE(DeviceTestRun::kRecordTickMs, 1000);
}

// The devices are set and the fixture started before the wizard is built, so the wizard meets a
// filled fake engine. The second microphone gives tests something to switch to; the other kinds
// need only one device. Tests start in the student role.
void TestDeviceWizard::init()
{
    m_fixture = std::make_unique<DeviceFixture>();
    m_fixture->useRole(true);
    m_fixture->setDevices(PELTO_DEVICE_SPEAKER, {deviceInfo("s1", "Speaker One")});
    m_fixture->setDevices(PELTO_DEVICE_MICROPHONE, {deviceInfo("m1", "Mic One"), deviceInfo("m2", "Mic Two")});
    m_fixture->setDevices(PELTO_DEVICE_CAMERA, {deviceInfo("c1", "Cam One")});
    m_fixture->start();
    m_shade = new QPeltoShadeWidget;
    m_wizard = new QDeviceDetectingWidget;
    // Changing the parent hides a widget, so the wizard needs its own show() below besides that of
    // the shade.
    m_wizard->setParent(m_shade);
    m_shade->show();
    m_wizard->show();
}

void TestDeviceWizard::cleanup()
{
    // Deletes the wizard as well, and must come before the fixture is reset so that the widgets
    // are destroyed while the fake engine still exists.
    delete m_shade;
    m_shade = nullptr;
    m_wizard = nullptr;
    // The engine kind lives in a singleton that outlasts the test. Without this, a value such as 5
    // from volumeBar would carry over into the next test.
    GlobalDataMgr::instance()->setSdkType(1);
    m_fixture.reset();
}

// Answers the three steps in order and leaves the wizard on the report, tab 3. It must start from
// the first step. For example walk(true, false, true) gives a good speaker, a faulty microphone
// and a good camera.
void TestDeviceWizard::walk(bool speaker, bool microphone, bool camera)
{
    press(m_wizard, speaker ? "hearOkPushButton" : "hearWarningPushButton");
    press(m_wizard, microphone ? "microOkButton" : "microWarningButton");
    press(m_wizard, camera ? "camraOkBtn" : "cameraWarningButton");
}

void TestDeviceWizard::tabClicksAreUndoneAndStopTests()
{
    auto *tabs = child<QTabWidget>(m_wizard, "tabWidget");
    press(m_wizard, "hearPlayButton");
    QVERIFY(m_wizard->state().inTestingSpeaker);
    // Stands for a click on a later tab. The wizard has to put the index back from 2 to 0 before
    // this call returns, since the next line checks it without running the event loop.
    tabs->setCurrentIndex(2);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!m_wizard->state().inTestingSpeaker);
    // Exactly one stop: moving the index back must not stop the engine a second time.
    QCOMPARE(m_fixture->calls(QStringLiteral("stopTestAudioOutput")).size(), 1);

    press(m_wizard, "hearOkPushButton");
    QCOMPARE(tabs->currentIndex(), 1);
    press(m_wizard, "microPlayButton");
    QVERIFY(m_wizard->state().inRecording);
    tabs->setCurrentIndex(3);
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(!m_wizard->state().inRecording);
    QVERIFY(!m_wizard->recordTimer()->isActive());
    QCOMPARE(m_fixture->recorder->stops, 1);
    // The button is disabled while recording runs, so an aborted recording has to enable it again
    // or the student could not start another.
    QVERIFY(child<QPushButton>(m_wizard, "microPlayButton")->isEnabled());
}

void TestDeviceWizard::answersByRole_data()
{
    QTest::addColumn<bool>("student");
    QTest::newRow("student") << true;
    QTest::newRow("teacher") << false;
}

void TestDeviceWizard::answersByRole()
{
    QFETCH(bool, student);
    // The wizard was built in init under the student role. The teacher row therefore passes only
    // if the role is read later than construction.
    m_fixture->useRole(student);
    QSignalSpy answers(SignalQueueMgr::instance(), &SignalQueueMgr::signal_UpdateDeviceInfo);
    walk(true, true, true);
    QCOMPARE(answers.size(), student ? 1 : 0);
    if (student)
        QCOMPARE(answers.first(), (QList<QVariant> {1, 1, 1}));
    // Chosen devices are stored without any event.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m1,Mic One"));
    // An entry is stored as id and name joined by a comma.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_CAMERA), QStringLiteral("c1,Cam One"));
}

void TestDeviceWizard::volumeBar_data()
{
    QTest::addColumn<int>("engineKind");
    QTest::addColumn<int>("maximum");
    QTest::newRow("Tencent kind") << 5 << 100;
    QTest::newRow("Agora kind") << 1 << 255;
    QTest::newRow("Agora second profile") << 4 << 255;
}

void TestDeviceWizard::volumeBar()
{
    QFETCH(int, engineKind);
    QFETCH(int, maximum);
    // Set after the wizard is built, so the bar's maximum has to be chosen later than in the
    // constructor. The level is not rescaled: 60 stays 60, out of 100 for kind 5 and out of 255
    // for kinds 1 and 4.
    GlobalDataMgr::instance()->setSdkType(engineKind);
    auto *bar = child<QProgressBar>(m_wizard, "microProgressBar");
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();

    emit registry->signal_currentAudioVolume(60);
    QCOMPARE(bar->value(), 0); // no test runs: the bar stays still

    press(m_wizard, "hearOkPushButton");
    press(m_wizard, "microPlayButton");
    emit registry->signal_currentAudioVolume(60);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), 60);
}

void TestDeviceWizard::microphoneChangeKeepsRecording()
{
    press(m_wizard, "hearOkPushButton");
    press(m_wizard, "microPlayButton");
    auto *button = child<QPushButton>(m_wizard, "microPlayButton");
    QVERIFY(!button->isEnabled());
    child<QComboBox>(m_wizard, "microComboBox")->setCurrentIndex(1);
    QVERIFY(m_wizard->state().inRecording);
    QVERIFY(m_wizard->recordTimer()->isActive());
    QCOMPARE(m_fixture->recorder->stops, 0);
    // The engine is told of the new device even though the recorder was not stopped.
    QCOMPARE(m_fixture->lastCall(QStringLiteral("setAudioInputDevice")), QStringLiteral("m2,Mic Two"));

    // Steps the recording by hand instead of waiting. The loop never returns to the event loop, so
    // the running timer cannot add ticks of its own. The fifth tick ends the recording: one stop,
    // the button enabled again, and the speaker test state on for the playback.
    for (int i = 0; i < 5; ++i)
        m_wizard->slot_recording();
    QVERIFY(button->isEnabled());
    QCOMPARE(m_fixture->recorder->stops, 1);
    QVERIFY(m_wizard->state().inTestingSpeaker);
}

void TestDeviceWizard::reportAllYesClosesWithShade()
{
    walk(true, true, true);
    auto *tabs = child<QTabWidget>(m_wizard, "tabWidget");
    QCOMPARE(tabs->currentIndex(), 3);
    // The verdict is a dynamic property, which a style sheet can select on to choose the icon.
    for (const char *icon : {"testHearLabel", "testMicroLable", "testCameraLable"})
        QCOMPARE(child<QLabel>(m_wizard, icon)->property("verdict").toString(), QStringLiteral("good"));
    QCOMPARE(child<QLabel>(m_wizard, "testDecriptionTextLable")->text(),
        QString(27, ' ') + QStringLiteral("您可以正常上课!"));
    auto *finish = child<QPushButton>(m_wizard, "testReportBtn");
    QCOMPARE(finish->text(), QStringLiteral("结束检测"));
    // isHidden() asks about the button's own state, whereas isVisible() would also be false
    // because of a hidden ancestor.
    QVERIFY(child<QPushButton>(m_wizard, "testReportSureButton")->isHidden());
    // The report's button stands on the steps' answer row: nothing jumps at the last step.
    const auto rowOf = [this](const char *name) {
        const QWidget *button = child<QWidget>(m_wizard, name);
        // The buttons sit on different pages, so their own y() values have different origins.
        // Mapping both to the wizard makes the rows comparable.
        return button->mapTo(m_wizard, QPoint(0, 0)).y();
    };
    QCOMPARE(rowOf("testReportBtn"), rowOf("hearOkPushButton"));

    press(m_wizard, "testReportBtn");
    QVERIFY(m_wizard->isHidden());
    QVERIFY(m_shade->isHidden());
    // Closing only hides the widgets; the same wizard is shown again later, so it must already be
    // back at the first step.
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(m_wizard->currentStep(), 0);
}

void TestDeviceWizard::closesByButtonOrEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("close button") << false;
    QTest::newRow("Escape") << true;
}

void TestDeviceWizard::closesByButtonOrEscape()
{
    QFETCH(bool, escape);
    auto *tabs = child<QTabWidget>(m_wizard, "tabWidget");
    QSignalSpy ended(m_wizard, &QDeviceDetectingWidget::signal_checkEnded);
    // The student picks the second microphone and never answers for it.
    press(m_wizard, "hearOkPushButton");
    QCOMPARE(m_wizard->currentStep(), 1);
    // Moves the choice from m1 to m2 without pressing an answer button, so the stored value
    // checked below can come only from closing.
    child<QComboBox>(m_wizard, "microComboBox")->setCurrentIndex(1);
    QVERIFY(child<QPushButton>(m_wizard, "btnClose")->isVisible());
    press(m_wizard, "microPlayButton");

    if (escape) {
        // The wizard lies on the shade: once that is the active window, Escape reaches it without a click.
        QApplication::setActiveWindow(m_shade);
        // Window activation may arrive later through the event loop, so the focus is polled for up
        // to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(m_wizard->hasFocus(), 10000);
        // The key goes to whichever widget holds the focus, so the row covers the real path of the
        // key and not just the wizard's handler.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
        press(m_wizard, "btnClose");
    }

    QVERIFY(m_wizard->isHidden());
    QVERIFY(m_shade->isHidden());
    QVERIFY(!m_wizard->state().inTestingSpeaker);
    QVERIFY(!m_wizard->recordTimer()->isActive());
    QVERIFY(!m_fixture->calls(QStringLiteral("stopTestVideo")).isEmpty());
    QCOMPARE(m_wizard->currentStep(), 0);
    // The check is over for the main window, and a class finds the devices it showed: the answered
    // speaker, the microphone picked, the camera whose step never came (the system's default).
    QCOMPARE(ended.size(), 1);
    // Three origins are told apart here: s1 was answered, m2 was only picked, and c1 was never
    // touched.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_SPEAKER), QStringLiteral("s1,Speaker One"));
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m2,Mic Two"));
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_CAMERA), QStringLiteral("c1,Cam One"));
    QString message = QStringLiteral("untouched");
    QVERIFY(DeviceDetectingUtil::instance()->hasUseableDevices(message));
    // The next opening starts on the first tab.
    m_shade->show();
    m_wizard->show();
    QCOMPARE(tabs->currentIndex(), 0);
}

void TestDeviceWizard::reportWithFaultOffersRetest()
{
    walk(true, false, true);
    QCOMPARE(child<QLabel>(m_wizard, "testMicroLable")->property("verdict").toString(), QStringLiteral("fault"));
    QCOMPARE(child<QLabel>(m_wizard, "testHearLabel")->property("verdict").toString(), QStringLiteral("good"));
    QCOMPARE(child<QLabel>(m_wizard, "testDecriptionTextLable")->text(),
        QStringLiteral("   请联系客服 400-555-0123 帮您解决设备问题"));
    // The same button has two jobs. With all answers good it closes the wizard, but after any
    // fault it starts the check again, and the second button takes over closing.
    QCOMPARE(child<QPushButton>(m_wizard, "testReportBtn")->text(), QStringLiteral("重新检测"));
    QVERIFY(!child<QPushButton>(m_wizard, "testReportSureButton")->isHidden());
    for (const char *name : {"testReportBtn", "testReportSureButton"}) {
        QCOMPARE(child<QWidget>(m_wizard, name)->mapTo(m_wizard, QPoint(0, 0)).y(),
            child<QWidget>(m_wizard, "microOkButton")->mapTo(m_wizard, QPoint(0, 0)).y());
    }

    press(m_wizard, "testReportBtn");
    QVERIFY(!m_wizard->isHidden());
    QCOMPARE(child<QTabWidget>(m_wizard, "tabWidget")->currentIndex(), 0);

    // A second round with the same fault shows that the restarted wizard takes answers again and
    // can be closed although a fault remains.
    walk(true, false, true);
    press(m_wizard, "testReportSureButton");
    QVERIFY(m_wizard->isHidden());
    QVERIFY(m_shade->isHidden());
}

// The verdict icons come from the program's sheet: a good and a fault answer are drawn, and differently.
void TestDeviceWizard::reportIconsDrawnBySheet()
{
    qApp->setStyleSheet(StyleSheetHelper::readSheet(StyleSheetHelper::dayNightSheetPath(true)));
    walk(true, false, true);
    const QImage good = child<QLabel>(m_wizard, "testHearLabel")->grab().toImage();
    const QImage fault = child<QLabel>(m_wizard, "testMicroLable")->grab().toImage();
    // Taken off before the checks, because a failed check returns from the function at once and
    // would leave the sheet on the application for the tests that follow.
    qApp->setStyleSheet(QString());
    // Images of different sizes are never equal, so the sizes are compared first; otherwise the
    // next check could pass without any difference in the drawing.
    QCOMPARE(good.size(), fault.size());
    QVERIFY(good != fault);
    // Two plain fills of different colours would pass the inequality above; this demands a drawn
    // picture in each.
    for (const QImage &icon : {good, fault})
        QVERIFY(colourCount(icon) > 1);
}

// The first column is both the number of yes answers to give and the tab index expected
// afterwards. The second is the part of the image file name that belongs to that step.
void TestDeviceWizard::headerAndTabsFollowTheStep_data()
{
    QTest::addColumn<int>("answered");
    QTest::addColumn<QString>("step");
    QTest::newRow("speaker") << 0 << "headphonesSpeakers";
    QTest::newRow("microphone") << 1 << "microphone";
    QTest::newRow("camera") << 2 << "camera";
    QTest::newRow("report") << 3 << "testReport";
}

// The header shows the step's own icon and what to do there; the step's tab, and only it, shows
// its coloured picture.
void TestDeviceWizard::headerAndTabsFollowTheStep()
{
    QFETCH(int, answered);
    QFETCH(QString, step);
    const char *answers[] = {"hearOkPushButton", "microOkButton", "camraOkBtn"};
    QStringList hints;
    // The hint of the first step is taken before any answer, so n answers give n + 1 hints: the
    // report row collects four.
    hints << child<QLabel>(m_wizard, "labelStepHint")->text();
    for (int k = 0; k < answered; ++k) {
        press(m_wizard, answers[k]);
        hints << child<QLabel>(m_wizard, "labelStepHint")->text();
    }
    // Images compare as equal only in the same pixel format, so the file's picture is converted
    // before the comparison.
    QCOMPARE(child<QLabel>(m_wizard, "labelStepIcon")->pixmap(Qt::ReturnByValue).toImage(),
        QImage(QStringLiteral(":/image/setting/stepHeader_%1.png").arg(step))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QVERIFY(!hints.last().isEmpty());
    // A set drops duplicates, so equal sizes mean that no two steps seen so far share a hint.
    QCOMPARE(hints.size(), QSet<QString>(hints.cbegin(), hints.cend()).size());

    auto *tabs = child<QTabWidget>(m_wizard, "tabWidget");
    QCOMPARE(tabs->currentIndex(), answered);
    // QIcon shrinks a larger picture to the requested size, so the match below also needs the
    // coloured picture to fit the tab icon size.
    const QSize size = tabs->iconSize();
    const QImage coloured = QImage(QStringLiteral(":/image/setting/%1.png").arg(step))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < tabs->count(); ++i) {
        // The tab bar draws the current tab in the On state.
        const QIcon::State state = i == tabs->currentIndex() ? QIcon::On : QIcon::Off;
        const QImage shown = tabs->tabIcon(i)
                                 .pixmap(size, QIcon::Normal, state)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Checks both directions. With answered = 1, tab 1 must equal the microphone picture,
        // while tabs 0, 2 and 3 must differ from it.
        QCOMPARE(shown == coloured, i == answered);
    }
}

PELTO_QTEST_MAIN(TestDeviceWizard)
#include "tst_devicewizard.moc"
