// The teacher's device test page on the fake engine: the combo filling rule, the walk to the
// report, stored choices and events 211 to 213, the recording countdown and its recorder input.
#include "core/ConfigFile.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "rtc/DeviceDetectingUtil.h"
#include "tests/device/DeviceFixture.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "widgets/StyleSheetHelper.h"
#include "widgets/promptMessageWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

using pelto::test::ActionEventLogFiles;
using pelto::test::DeviceFixture;
using pelto::test::deviceInfo;
using pelto::test::MessageCapture;

namespace {

// Expected texts are looked up through the program's own translation, so the tests hold when a
// wording changes.
QString uiText(const char *key)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

QString defaultRemark()
{
    return uiText("defaultDevice");
}

// Ends the run when the child is missing or of another type, so callers need no null check.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// Runs directly connected slots before returning, also on a page that is not shown. A disabled
// button ignores the click.
void click(QWidget *page, const char *button)
{
    child<QPushButton>(page, button)->click();
}

// Adds the outer braces the log bodies lack. A body that is not valid JSON is reported as a
// warning and gives an empty object, which events() passes over because its event_id reads as 0.
QJsonObject parseEvent(const QString &body)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson((QLatin1Char('{') + body + QLatin1Char('}')).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qWarning().noquote() << "unparsable event:" << body;
    return doc.object();
}

QList<QJsonObject> events(const ActionEventLogFiles &logs, int id)
{
    QList<QJsonObject> out;
    for (const QString &body : logs.eventBodies()) {
        const QJsonObject event = parseEvent(body);
        if (event.value(QStringLiteral("event_id")).toInt() == id)
            out << event;
    }
    return out;
}

// Unless a test changes the marks, the first device of a list is the default; tests pick index 1
// to tell a choice from the default.
const QVector<AVSDK::DeviceInfo> kSpeakers = {deviceInfo(QStringLiteral("s1"), QStringLiteral("Speaker One")),
    deviceInfo(QStringLiteral("s2"), QStringLiteral("Speaker Two")),
    deviceInfo(QStringLiteral("s3"), QStringLiteral("Speaker Three"))};
// The quotes in the second name show whether it is escaped in the JSON events and still matched to
// a recorder input.
const QVector<AVSDK::DeviceInfo> kMicrophones = {deviceInfo(QStringLiteral("m1"), QStringLiteral("Built-in Mic")),
    deviceInfo(QStringLiteral("m2"), QStringLiteral("USB Mic \"Pro\""))};
const QVector<AVSDK::DeviceInfo> kCameras = {deviceInfo(QStringLiteral("c1"), QStringLiteral("Webcam"))};

} // namespace

// Walks the page by clicking its buttons and reads the outcome from the journal, the stored
// choices and the event log. The countdown is not waited for: the tests call slot_recording() in
// place of the one-second timer. The inner tab indexes they rely on are 2 for the microphone, 3
// for the camera and 4 for the report.
class TestDeviceTestPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fillDeviceComboBox_data();
    void fillDeviceComboBox();
    void report_data();
    void report();
    void emptyKindStoresNothingChosen();
    void deviceListEventIsJson();
    void recordingCountsDownThenPlaysBack();
    void recordingWithoutMicrophone();
    void failedRecordingFailsTheCheck_data();
    void failedRecordingFailsTheCheck();
    void countdownWaitsForTheInput();
    void microphoneChangeStopsRecording();
    void recorderGetsTheChosenInput_data();
    void recorderGetsTheChosenInput();
    void finishClosesAndStopsEverything();
    void leavesByCloseButtonOrEscape_data();
    void leavesByCloseButtonOrEscape();
    void reportIconsDrawnBySheet();

private:
    // The fixture is owned here and the page is only watched: a test deletes it before the fixture
    // goes, or closes it and lets it delete itself, after which the pointer reads null.
    struct Page
    {
        std::unique_ptr<DeviceFixture> fixture;
        QPointer<DeviceDetectingWidget> page;
    };
    Page openPage(bool student = false);
    Page openOnMicrophoneStep();
};

void TestDeviceTestPage::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
    // The tests below count five ticks of one second by hand; other constants would make them
    // count wrongly, so they are pinned here.
    QCOMPARE(DeviceTestRun::kRecordTickMs, 1000);
    QCOMPARE(DeviceTestRun::kRecordSeconds, 5);
}

// Role, device lists and engine are ready before the page is built. The page is left hidden; tests
// that need focus or drawing show it themselves.
TestDeviceTestPage::Page TestDeviceTestPage::openPage(bool student)
{
    Page p;
    p.fixture = std::make_unique<DeviceFixture>();
    p.fixture->useRole(student);
    p.fixture->setDevices(PELTO_DEVICE_SPEAKER, kSpeakers);
    p.fixture->setDevices(PELTO_DEVICE_MICROPHONE, kMicrophones);
    p.fixture->setDevices(PELTO_DEVICE_CAMERA, kCameras);
    p.fixture->start();
    p.page = new DeviceDetectingWidget;
    return p;
}

// Answers yes to the speaker, which leads to the microphone step. It returns a value, where
// QVERIFY cannot be used, hence the qFatal.
TestDeviceTestPage::Page TestDeviceTestPage::openOnMicrophoneStep()
{
    Page p = openPage();
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    if (child<QTabWidget>(p.page, "tabWidgetIn")->currentIndex() != 2)
        qFatal("not on the microphone step");
    return p;
}

// The rule has three stages: the stored device when it is in the list, else the default device,
// else the first.
void TestDeviceTestPage::fillDeviceComboBox_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("defaultAt"); // -1: the list has no default device
    QTest::addColumn<QString>("expectedId");

    QTest::newRow("stored id and name present") << "s2,Speaker Two" << 0 << "s2";
    QTest::newRow("stored device gone: the default") << "s9,Gone" << 2 << "s3";
    QTest::newRow("nothing stored: the default") << QString() << 1 << "s2";
    QTest::newRow("stored device gone, no default: the first") << "s9,Gone" << -1 << "s1";
}

void TestDeviceTestPage::fillDeviceComboBox()
{
    QFETCH(QString, stored);
    QFETCH(int, defaultAt);
    QFETCH(QString, expectedId);
    Page p = openPage();
    // A null string means that nothing is written at all, which differs from storing an empty
    // choice.
    if (!stored.isNull())
        ConfigFile::setValue(QStringLiteral("device_speaker"), stored, QStringLiteral("device"));
    // The list is changed in place, and an index of 0 marks the default: defaultAt 2 gives 1, 2,
    // 0, and -1 gives 1, 2, 3 with no default. This has to happen before the start click, after
    // which the filled combo is checked.
    DeviceEntryList *list = DeviceDetectingUtil::instance()->getDeviceList(PELTO_DEVICE_SPEAKER);
    for (int i = 0; i < list->size(); ++i)
        (*list)[i].index = i == defaultAt ? 0 : i + 1;

    click(p.page, "pushButtonStart");
    auto *box = child<QComboBox>(p.page, "AiBoxPlayer");
    const DeviceEntry expected = list->findById(expectedId);
    QCOMPARE(box->count(), 3);
    // The shown text is compared with displayName(), which carries the remark on a default device,
    // while the engine call below uses the bare name.
    QCOMPARE(box->currentText(), expected.displayName());
    QCOMPARE(box->itemData(box->currentIndex(), Qt::ToolTipRole).toString(), expected.displayName());
    // The item finally shown is the device the engine uses.
    QCOMPARE(
        p.fixture->lastCall(QStringLiteral("setAudioOutputDevice")), expected.deviceId + ',' + expected.deviceName);
    delete p.page;
}

// Each failing row answers no to a single kind, so an icon or value mixed up between kinds would
// show.
void TestDeviceTestPage::report_data()
{
    QTest::addColumn<bool>("speaker");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("camera");
    QTest::newRow("all yes") << true << true << true;
    QTest::newRow("speaker no") << false << true << true;
    QTest::newRow("microphone no") << true << false << true;
    QTest::newRow("camera no") << true << true << false;
}

void TestDeviceTestPage::report()
{
    QFETCH(bool, speaker);
    QFETCH(bool, microphone);
    QFETCH(bool, camera);
    ActionEventLogFiles logs;
    // The student role, because the answers reported to the hub are checked further down.
    Page p = openPage(true);
    // The spy has to exist before the walk, or it would miss the signal.
    QSignalSpy answers(SignalQueueMgr::instance(), &SignalQueueMgr::signal_UpdateDeviceInfo);

    click(p.page, "pushButtonStart");
    child<QComboBox>(p.page, "AiBoxPlayer")->setCurrentIndex(1);
    click(p.page, speaker ? "pushButtonPlayerOn" : "pushButtonPlayerOff");
    // A no moves on to the next step just as a yes does.
    QCOMPARE(child<QTabWidget>(p.page, "tabWidgetIn")->currentIndex(), 2);
    click(p.page, microphone ? "pushButtonSpeakerOn" : "pushButtonSpeakerOff");
    // Answering the microphone opens the camera step, which starts the video test without a
    // further click.
    QCOMPARE(p.fixture->calls(QStringLiteral("testVideo")), QStringList {QStringLiteral("view")});
    click(p.page, camera ? "pushButtonVideoOn" : "pushButtonVideoOff");
    QCOMPARE(child<QTabWidget>(p.page, "tabWidgetIn")->currentIndex(), 4);
    QCOMPARE(p.fixture->calls(QStringLiteral("stopTestVideo")).size(), 1);

    const bool allOk = speaker && microphone && camera;
    // The verdict is read from a property rather than from a picture, since drawing the icon is
    // left to the style sheet.
    const auto icon = [&](const char *label, bool good) {
        return child<QLabel>(p.page, label)->property("verdict").toString()
            == (good ? QLatin1String("good") : QLatin1String("fault"));
    };
    QVERIFY(icon("labelPlayerType", speaker));
    QVERIFY(icon("labelMicrophoneType", microphone));
    QVERIFY(icon("labelVideoType", camera));
    // isHidden() is used because the page was never shown: isVisible() would be false for each
    // child, whatever the page decided.
    QCOMPARE(child<QLabel>(p.page, "labelClassType")->isHidden(), !allOk);
    QCOMPARE(child<QLabel>(p.page, "labelDeviceFault")->isHidden(), allOk);
    QCOMPARE(child<QPushButton>(p.page, "pushButtonRestart")->isHidden(), allOk);

    // Choices stored as the user answered; one 212 per kind in order; the click lines.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_SPEAKER), QStringLiteral("s2,Speaker Two"));
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m1,Built-in Mic"));
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_CAMERA), QStringLiteral("c1,Webcam"));
    // The walk answers the kinds in the order 1, 2, 3, so the event at position kind - 1 must
    // carry that kind.
    const QList<QJsonObject> sets = events(logs, 212);
    QCOMPARE(sets.size(), 3);
    for (int kind = 1; kind <= 3; ++kind)
        QCOMPARE(sets.at(kind - 1).value("attribute").toObject().value("type").toInt(), kind);
    QCOMPARE(events(logs, 211).size(), 1);
    QCOMPARE(logs.actions(QStringLiteral("click_test_device_player")),
        QStringList {QStringLiteral("click|{result:%1}").arg(speaker ? 1 : 0)});
    QCOMPARE(logs.actions(QStringLiteral("click_test_device_camera")),
        QStringList {QStringLiteral("click|{result:%1}").arg(camera ? 1 : 0)});

    // The student's answers reach the hub as audio, video, mic.
    QCOMPARE(answers.size(), 1);
    // With only the camera refused the row reads 1, -1, 1: the camera stands second although it
    // was answered last.
    QCOMPARE(answers.first(), (QList<QVariant> {speaker ? 1 : -1, camera ? 1 : -1, microphone ? 1 : -1}));

    // "Test again" leads back to the start; a second pass that is all yes hides it.
    if (!allOk) {
        click(p.page, "pushButtonRestart");
        QCOMPARE(child<QTabWidget>(p.page, "tabWidgetOut")->currentIndex(), 0);
    }
    delete p.page;
}

// The camera list is empty while the other two kinds have devices, so the walk reaches the camera
// step in the usual way.
void TestDeviceTestPage::emptyKindStoresNothingChosen()
{
    ActionEventLogFiles logs;
    Page p = openPage();
    // Device lists have to be set before start(), so the fixture is started again; the first page
    // is deleted before its registry is replaced.
    delete p.page;
    p.fixture->setDevices(PELTO_DEVICE_CAMERA, {});
    p.fixture->start();
    p.page = new DeviceDetectingWidget;

    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    click(p.page, "pushButtonSpeakerOn");
    const QString toast = uiText("nodevice").arg(DeviceDetectingUtil::deviceTypeName(PELTO_DEVICE_CAMERA));
    // The toast comes on reaching the camera step, before it is answered.
    QVERIFY(DeviceFixture::toasts(p.page).contains(toast));
    QCOMPARE(DeviceFixture::toastSeconds(p.page, toast), DeviceTestRun::kNoDeviceToastSeconds);
    QCOMPARE(child<QComboBox>(p.page, "AiBoxVideo")->count(), 0);

    click(p.page, "pushButtonVideoOn");
    // An empty id and an empty name joined by the comma: a yes without a device still writes the
    // stored choice.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_CAMERA), QStringLiteral(","));
    const QList<QJsonObject> sets = events(logs, 212);
    // Only the speaker and the microphone log event 212; a kind without a device logs none.
    QCOMPARE(sets.size(), 2);
    for (const QJsonObject &set : sets)
        QVERIFY(set.value("attribute").toObject().value("type").toInt() != PELTO_DEVICE_CAMERA);
    delete p.page;
}

void TestDeviceTestPage::deviceListEventIsJson()
{
    ActionEventLogFiles logs;
    Page p = openPage();
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    // The name with the quotes is chosen, so an unescaped quote would break the event's JSON and
    // events() would not return it.
    child<QComboBox>(p.page, "AiBoxMicrophone")->setCurrentIndex(1);
    click(p.page, "pushButtonSpeakerOn");

    const QList<QJsonObject> sets = events(logs, 212);
    QCOMPARE(sets.size(), 2);
    QCOMPARE(sets.at(1).value("event_name").toString(), QStringLiteral("device_test_set"));
    const QJsonObject attribute = sets.at(1).value("attribute").toObject();
    QCOMPARE(attribute.value("type").toInt(), PELTO_DEVICE_MICROPHONE);
    QCOMPARE(attribute.value("device_selected").toString(), QStringLiteral("USB Mic \"Pro\""));
    // The list holds the names as shown, with the default remark on the first; the selected name
    // has none because it is not the default.
    QCOMPARE(attribute.value("device_list").toArray(),
        (QJsonArray {QStringLiteral("Built-in Mic") + defaultRemark(), QStringLiteral("USB Mic \"Pro\"")}));
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m2,USB Mic \"Pro\""));
    delete p.page;
}

// No event loop runs in this test, so the real timer does not fire and each tick is a direct call
// of slot_recording().
void TestDeviceTestPage::recordingCountsDownThenPlaysBack()
{
    Page p = openPage();
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayStart");
    QCOMPARE(p.fixture->calls(QStringLiteral("testAudioOutput")).size(), 1);
    QVERIFY(p.fixture->calls(QStringLiteral("testAudioOutput")).first().endsWith("/audioTest/teacherPlayerTest.mp3"));
    click(p.page, "pushButtonPlayerOn");
    // Answering ends the sample sound started above.
    QCOMPARE(p.fixture->calls(QStringLiteral("stopTestAudioOutput")).size(), 1);

    auto *button = child<QPushButton>(p.page, "btnRecording");
    button->click();
    // The click shows the full 5 seconds; the first tick takes it to 4, because the fake recorder
    // reported its start during the click.
    QCOMPARE(button->text(), uiText("recording").arg(5));
    QVERIFY(!button->isEnabled());
    QVERIFY(p.page->recordTimer()->isActive());
    QCOMPARE(p.page->recordTimer()->interval(), 1000);
    QCOMPARE(p.fixture->recorder->recordings.size(), 1);
    QCOMPARE(p.fixture->lastCall(QStringLiteral("testAudioInput")), QStringLiteral("50"));

    for (int left = 4; left >= 1; --left) {
        p.page->slot_recording();
        QCOMPARE(button->text(), uiText("recording").arg(left));
        QVERIFY(!button->isEnabled());
    }
    // The fifth tick stops the recorder. The fake reports the finished file from within stop(), so
    // its playback has begun when this call returns.
    p.page->slot_recording();
    QCOMPARE(button->text(), uiText("startRecording"));
    QVERIFY(button->isEnabled());
    QVERIFY(!p.page->recordTimer()->isActive());
    QCOMPARE(p.fixture->recorder->stops, 1);
    QCOMPARE(p.fixture->lastCall(QStringLiteral("testAudioOutput")), recordingFilePath());
    QVERIFY(p.page->state().inTestingSpeaker);
    QVERIFY(!p.page->state().inRecording);
    delete p.page;
}

// The rows fail at four points: on the start, while waiting for the input, at the stop, and after
// a stop that no end follows.
void TestDeviceTestPage::failedRecordingFailsTheCheck_data()
{
    QTest::addColumn<QString>("failAtStart");
    QTest::addColumn<QString>("failAtStop");
    QTest::addColumn<bool>("endOnStop");
    QTest::addColumn<bool>("inputRecords");
    QTest::addColumn<int>("ticks"); // countdown seconds run before the failure

    // No ticks: the recorder fails inside the click on the button.
    QTest::newRow("cannot start") << "Could not open device" << QString() << true << true << 0;
    // Here the ticks use up the wait for the input, not the countdown.
    QTest::newRow("input never recorded")
        << QString() << QString() << true << false << DeviceTestRun::kStartWaitSeconds;
    // Five ticks run the whole countdown, so the failure comes with the stop.
    QTest::newRow("nothing recorded") << QString() << "Nothing was recorded from the input" << true << true << 5;
    QTest::newRow("file never written") << QString() << QString() << false << true << 5;
}

void TestDeviceTestPage::failedRecordingFailsTheCheck()
{
    QFETCH(QString, failAtStart);
    QFETCH(QString, failAtStop);
    QFETCH(bool, endOnStop);
    QFETCH(bool, inputRecords);
    QFETCH(int, ticks);
    // The recorder is created when the fixture starts, so its behaviour is set after the page is
    // opened and before the record click.
    Page p = openOnMicrophoneStep();
    auto *steps = child<QTabWidget>(p.page, "tabWidgetIn");
    p.fixture->recorder->failAtStart = failAtStart;
    p.fixture->recorder->failAtStop = failAtStop;
    p.fixture->recorder->endOnStop = endOnStop;
    p.fixture->recorder->startOnRecord = inputRecords;
    // Shortened so that the row whose file is never written gives up after 10 ms instead of the
    // usual wait.
    p.page->writeTimer()->setInterval(10);
    MessageCapture capture;

    auto *button = child<QPushButton>(p.page, "btnRecording");
    button->click();
    for (int i = 0; i < ticks; ++i)
        p.page->slot_recording();

    // Told, answered no, and on to the camera: no question about a recording that does not exist.
    QTRY_COMPARE(steps->currentIndex(), 3);
    const QString toast = uiText("recordingFailed");
    QVERIFY(!toast.isEmpty());
    QVERIFY(DeviceFixture::toasts(p.page).contains(toast));
    QCOMPARE(DeviceFixture::toastSeconds(p.page, toast), DeviceTestRun::kRecordFailedToastSeconds);
    QVERIFY(!p.page->state().result(PELTO_DEVICE_MICROPHONE));
    QVERIFY(!p.fixture->calls(QStringLiteral("testAudioOutput")).contains(recordingFilePath()));
    QVERIFY(!p.page->state().inRecording);
    QVERIFY(!p.page->state().inTestingSpeaker);
    QVERIFY(!p.page->recordTimer()->isActive());
    QVERIFY(!p.page->writeTimer()->isActive());
    QCOMPARE(button->text(), uiText("startRecording"));
    QVERIFY(button->isEnabled());
    QVERIFY(capture.contains(QStringLiteral("<DeviceManager> microphone check failed:")));
    // The failure changes the verdict only: the chosen microphone is still stored.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m1,Built-in Mic"));
    delete p.page;
}

void TestDeviceTestPage::countdownWaitsForTheInput()
{
    // The first recording may wait seconds for the media framework: those seconds are not counted.
    Page p = openOnMicrophoneStep();
    p.fixture->recorder->startOnRecord = false;
    auto *button = child<QPushButton>(p.page, "btnRecording");
    button->click();
    // One tick short of the limit at which failedRecordingFailsTheCheck() sees the page give up,
    // and the display still reads 5.
    for (int i = 0; i < DeviceTestRun::kStartWaitSeconds - 1; ++i)
        p.page->slot_recording();
    QCOMPARE(button->text(), uiText("recording").arg(5));
    QVERIFY(p.page->state().inRecording);
    QCOMPARE(p.fixture->recorder->stops, 0);

    // From the moment the input records, the countdown runs its full five ticks.
    p.fixture->recorder->started();
    for (int left = 4; left >= 1; --left) {
        p.page->slot_recording();
        QCOMPARE(button->text(), uiText("recording").arg(left));
    }
    p.page->slot_recording();
    QCOMPARE(p.fixture->recorder->stops, 1);
    QCOMPARE(p.fixture->lastCall(QStringLiteral("testAudioOutput")), recordingFilePath());
    // Still on the microphone step: a recording that succeeds leaves the answer to the user.
    QCOMPARE(child<QTabWidget>(p.page, "tabWidgetIn")->currentIndex(), 2);
    delete p.page;
}

void TestDeviceTestPage::recordingWithoutMicrophone()
{
    Page p = openPage();
    delete p.page;
    p.fixture->setDevices(PELTO_DEVICE_MICROPHONE, {});
    p.fixture->start();
    p.page = new DeviceDetectingWidget;
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    // Reaching the step may already have shown a toast with this text; it is removed so that the
    // duration read below belongs to the record click.
    qDeleteAll(p.page->findChildren<promptMessageWidget *>());

    auto *button = child<QPushButton>(p.page, "btnRecording");
    button->click();
    const QString toast = uiText("nodevice").arg(DeviceDetectingUtil::deviceTypeName(PELTO_DEVICE_MICROPHONE));
    QCOMPARE(DeviceFixture::toastSeconds(p.page, toast), DeviceTestRun::kRecordToastSeconds);
    QVERIFY(button->isEnabled());
    QVERIFY(!p.page->recordTimer()->isActive());
    // The recorder is not asked at all, so there is no recording to undo.
    QVERIFY(p.fixture->recorder->recordings.isEmpty());
    delete p.page;
}

void TestDeviceTestPage::microphoneChangeStopsRecording()
{
    Page p = openPage();
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    child<QPushButton>(p.page, "btnRecording")->click();
    // Set by hand so that the return to 0 after the change of device can be seen.
    child<QProgressBar>(p.page, "progressBarSpeaker")->setValue(40);

    child<QComboBox>(p.page, "AiBoxMicrophone")->setCurrentIndex(1);
    QVERIFY(!p.page->state().inRecording);
    QVERIFY(!p.page->recordTimer()->isActive());
    QCOMPARE(p.fixture->recorder->stops, 1);
    QCOMPARE(child<QProgressBar>(p.page, "progressBarSpeaker")->value(), 0);
    QVERIFY(child<QPushButton>(p.page, "btnRecording")->isEnabled());
    QCOMPARE(p.fixture->lastCall(QStringLiteral("setAudioInputDevice")), QStringLiteral("m2,USB Mic \"Pro\""));
    delete p.page;
}

// The engine's device ids and the recorder's input ids differ, so the two are matched by text: the
// first row has equal names, the second a description that adds a suffix to the name.
void TestDeviceTestPage::recorderGetsTheChosenInput_data()
{
    QTest::addColumn<int>("micIndex");
    QTest::addColumn<QString>("expectedInput");
    // Recorder inputs: "alsa:hw:0" "Built-in Mic", "alsa:hw:1" "USB Mic "Pro" (hw:1)".
    QTest::newRow("name matches a description") << 0 << "alsa:hw:0";
    QTest::newRow("description contains the name") << 1 << "alsa:hw:1";
}

void TestDeviceTestPage::recorderGetsTheChosenInput()
{
    QFETCH(int, micIndex);
    QFETCH(QString, expectedInput);
    Page p = openPage();
    // The inputs are set before the record click, which is when the match is made.
    p.fixture->recorder->inputs = {{QStringLiteral("alsa:hw:0"), QStringLiteral("Built-in Mic")},
        {QStringLiteral("alsa:hw:1"), QStringLiteral("USB Mic \"Pro\" (hw:1)")}};
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    child<QComboBox>(p.page, "AiBoxMicrophone")->setCurrentIndex(micIndex);
    child<QPushButton>(p.page, "btnRecording")->click();
    QCOMPARE(p.fixture->recorder->recordings.last().audioInput, expectedInput);

    // Once the test ends the recorder is back on the default input.
    for (int i = 0; i < 5; ++i)
        p.page->slot_recording();
    auto *mic = qobject_cast<MicrophoneMgr *>(DeviceDetectingUtil::getDeviceManager(PELTO_DEVICE_MICROPHONE));
    QCOMPARE(mic->recordInput(), QString());

    // An engine device no input matches records the default, with a warning line.
    p.fixture->recorder->inputs = {{QStringLiteral("alsa:hw:5"), QStringLiteral("Line In")}};
    // The earlier recording has ended, so the button is enabled again and the click starts a
    // second one with the same device chosen.
    MessageCapture capture;
    child<QPushButton>(p.page, "btnRecording")->click();
    QCOMPARE(p.fixture->recorder->recordings.last().audioInput, QString());
    QVERIFY(!capture.messages(QtWarningMsg).filter(QStringLiteral("no recording input matches")).isEmpty());
    delete p.page;
}

// Finishing in the middle of a recording must stop it and log the end of the test as event 213,
// unlike leaving by the close button.
void TestDeviceTestPage::finishClosesAndStopsEverything()
{
    ActionEventLogFiles logs;
    Page p = openPage();
    QSignalSpy closed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_detectingWidget_closed);
    p.page->show();
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    child<QPushButton>(p.page, "btnRecording")->click();
    click(p.page, "pushButtonFinish");
    // The signal comes during the click, while the page itself is deleted later by the event loop;
    // that is why its state can still be read here.
    QCOMPARE(closed.size(), 1);
    QVERIFY(!p.page->state().inRecording);
    QCOMPARE(p.fixture->recorder->stops, 1);
    QCOMPARE(events(logs, 213).size(), 1);
    QTRY_VERIFY(p.page.isNull()); // deleted on close
}

// Both ways out are tried from the start page, where nothing runs, and from the microphone step
// with a recording under way.
void TestDeviceTestPage::leavesByCloseButtonOrEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("fromStart");
    QTest::newRow("close button") << false << false;
    QTest::newRow("Escape") << true << false;
    QTest::newRow("close button on the start page") << false << true;
    QTest::newRow("Escape on the start page") << true << true;
}

// The page can be left at any step without an answer: it stops what it runs, reports closing like
// "Confirm" does, but records no end of a test that was not finished.
void TestDeviceTestPage::leavesByCloseButtonOrEscape()
{
    QFETCH(bool, escape);
    QFETCH(bool, fromStart);
    ActionEventLogFiles logs;
    Page p = openPage();
    QSignalSpy closed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_detectingWidget_closed);
    p.page->show();
    // Escape needs this: the page can become active and take the focus only once it is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(p.page));
    if (!fromStart) {
        // The speaker answered with the second one chosen; the microphone's step left mid-recording.
        click(p.page, "pushButtonStart");
        child<QComboBox>(p.page, "AiBoxPlayer")->setCurrentIndex(1);
        click(p.page, "pushButtonPlayerOn");
        child<QPushButton>(p.page, "btnRecording")->click();
        QVERIFY(p.page->state().inRecording);
    }
    auto *close = child<QPushButton>(p.page, "btnClose");
    QVERIFY(close->isVisible());

    if (escape) {
        // Nothing was clicked into the page: it took the focus itself when shown.
        QTRY_VERIFY_WITH_TIMEOUT(p.page->isActiveWindow(), 10000);
        // The key goes to whatever has the focus, as a real key press would, instead of to the
        // page directly.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->window(), p.page.data());
        QTest::keyClick(focused, Qt::Key_Escape);
    } else {
        close->click();
    }

    QCOMPARE(closed.size(), 1);
    QVERIFY(!p.page->state().inRecording);
    // From the start page nothing was recorded, so there is nothing to stop.
    QCOMPARE(p.fixture->recorder->stops, fromStart ? 0 : 1);
    QVERIFY(events(logs, 213).isEmpty());
    // A class afterwards finds the devices the page showed, or the system's defaults where it showed
    // none, and no box stops it.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_SPEAKER),
        fromStart ? QStringLiteral("s1,Speaker One") : QStringLiteral("s2,Speaker Two"));
    // Stored although the microphone step was left without an answer; from the start page it is
    // the default device.
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_MICROPHONE), QStringLiteral("m1,Built-in Mic"));
    QCOMPARE(DeviceFixture::stored(PELTO_DEVICE_CAMERA), QStringLiteral("c1,Webcam"));
    // A text the check would not produce, so its survival shows that no message was written along
    // with the true result.
    QString message = QStringLiteral("untouched");
    QVERIFY(DeviceDetectingUtil::instance()->hasUseableDevices(message));
    QCOMPARE(message, QStringLiteral("untouched"));
    QTRY_VERIFY(p.page.isNull()); // deleted on close
}

// The verdict icons come from the program's sheet: a good and a fault answer are drawn, and differently.
void TestDeviceTestPage::reportIconsDrawnBySheet()
{
    // The sheet is set for the whole application before the page is built, so this test has to
    // take it off again.
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    Page p = openPage();
    p.page->show();
    click(p.page, "pushButtonStart");
    click(p.page, "pushButtonPlayerOn");
    click(p.page, "pushButtonSpeakerOff");
    click(p.page, "pushButtonVideoOn");
    // Both pictures come from one page after one walk: yes for the speaker, no for the microphone.
    const QImage good = child<QLabel>(p.page, "labelPlayerType")->grab().toImage();
    const QImage fault = child<QLabel>(p.page, "labelMicrophoneType")->grab().toImage();
    delete p.page;
    // Page and sheet are removed before the checks, because a failing check returns from the
    // function at once.
    qApp->setStyleSheet(QString());
    // Equal sizes make sure that the difference checked next lies in the drawing.
    QCOMPARE(good.size(), fault.size());
    QVERIFY(good != fault);
    // Without an icon a label would be one flat colour; more than one colour means that something
    // was drawn.
    for (const QImage &icon : {good, fault}) {
        QSet<QRgb> colours;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                colours.insert(icon.pixel(x, y));
        QVERIFY(colours.size() > 1);
    }
}

PELTO_QTEST_MAIN(TestDeviceTestPage)
#include "tst_devicetestpage.moc"
