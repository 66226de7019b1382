/*
 * Keeps the answer and the chosen device for each kind of device, and passes the tests on to the
 * shared DeviceDetectingUtil registry. A choice from a list goes through activateListedDevice to
 * the engine and is then kept in currentDevices, where saving and recording read it later, so the
 * choice has to come first. The start and stop methods also set inTestingSpeaker and inRecording,
 * which tell what was asked for and not whether the engine managed it.
 */
#include "device/DeviceTestState.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "rtc/DeviceDetectingUtil.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

bool DeviceTestState::allOk() const
{
    // An unanswered kind counts as no: with yes for speaker and microphone and the camera still
    // open, this is false.
    return result(PELTO_DEVICE_SPEAKER) && result(PELTO_DEVICE_MICROPHONE) && result(PELTO_DEVICE_CAMERA);
}

QString DeviceTestState::testSoundPath()
{
    const QString name = isStudentRole() ? QStringLiteral("/audioTest/studentPlayerTest.mp3")
                                         : QStringLiteral("/audioTest/teacherPlayerTest.mp3");
    return QCoreApplication::applicationDirPath() + name;
}

void DeviceTestState::chooseDevice(int kind, int index)
{
    // A combo box reports -1 when it has no current item, for instance while it is cleared; the
    // earlier choice then stays.
    if (index < 0)
        return;
    // Without a list for the kind the earlier choice stays as well. Passing false leaves the
    // settings alone; saveSelectedDevice writes them later.
    if (const std::optional<DeviceEntry> entry = activateListedDevice(kind, index, false))
        currentDevices[kind] = *entry;
}

std::optional<DeviceEntry> activateListedDevice(int kind, int index, bool store)
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    const QString kindText = DeviceDetectingUtil::deviceTypeToString(kind);
    const DeviceEntryList *list = registry->getDeviceList(kind);
    if (!list) {
        qCritical().noquote() << QStringLiteral("<DeviceManager> getDevices is NULL, type:%1").arg(kindText);
        return std::nullopt;
    }
    // The index goes to the list unchecked, so callers must pass a position within the kind's
    // current list. The entry is copied, so the log lines and the result no longer depend on the
    // list once the device is activated.
    const DeviceEntry entry = list->at(index);
    registry->setActiveDevice(kind, entry);
    if (store)
        DeviceDetectingUtil::writeDeviceToSettingFile(kind, entry.getDeviceId(), entry.deviceName);
    ActionLog::instance()->actionNormal(QStringLiteral("%1_currentIndexChanged").arg(kindText),
        QStringLiteral("{name:%1, id:%2}").arg(entry.displayName(), entry.getDeviceId()));
    qInfo().noquote() << QStringLiteral("<DeviceManager> %1 currentIndexChanged:%2").arg(kindText, entry.displayName());
    return entry;
}

void DeviceTestState::setTestResult(int kind, bool value)
{
    results[kind] = value;
    ActionLog::instance()->actionNormal(QStringLiteral("save_current_choose_device"),
        QStringLiteral("{isSave:%1, deviceTypeName:%2}")
            .arg(value ? 1 : 0)
            .arg(DeviceDetectingUtil::deviceTypeToString(kind)));
}

void DeviceTestState::saveSelectedDevice(int kind, bool writeEvent)
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    qInfo().noquote() << QStringLiteral("<DeviceManager> save selected device, deviceType:%1")
                             .arg(DeviceDetectingUtil::deviceTypeToString(kind));
    // A kind that was never chosen yields a default entry here, not an error.
    const DeviceEntry chosen = currentDevices.value(kind);
    const DeviceEntryList *list = registry->getDeviceList(kind);
    // Only the event depends on a filled list; the settings are written in either case.
    if (writeEvent && list && !list->isEmpty())
        deviceTestSetEvent(kind, chosen.displayName(), *list).write();
    DeviceDetectingUtil::writeDeviceToSettingFile(kind, chosen.getDeviceId(), chosen.deviceName);
}

int DeviceTestState::startTestSound()
{
    const QString path = testSoundPath();
    qInfo().noquote() << "<DeviceManager> audioTestFilePath:" << path;
    const int code = DeviceDetectingUtil::instance()->testAudioOutput(path);
    qInfo().noquote() << "<DeviceManager> pushButtonPlayStart errorNum:" << code;
    // Set whatever the code says, so after a failed start the flag stays true until stopTestSound
    // runs.
    inTestingSpeaker = true;
    return code;
}

int DeviceTestState::stopTestSound()
{
    const int code = DeviceDetectingUtil::instance()->stopTestAudioOutput();
    qInfo().noquote() << "<DeviceManager> pushButtonPlayStart errorNum:" << code;
    inTestingSpeaker = false;
    return code;
}

EventRecord deviceTestSetEvent(int kind, const QString &selected, const DeviceEntryList &list)
{
    // Names are escaped, so a quote or a backslash in a device name keeps the line readable.
    QJsonArray names;
    for (const DeviceEntry &entry : list)
        names.append(entry.displayName());
    // Compact JSON keeps the list on one line: devices named A and B "x" become ["A","B \"x\""].
    return EventRecord(212, QStringLiteral("device_test_set"))
        .number(QStringLiteral("type"), kind)
        .text(QStringLiteral("device_selected"), selected)
        .json(QStringLiteral("device_list"), QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)));
}

void DeviceTestState::startRecording(int volumeIntervalMs)
{
    // Set first: a recorder that fails at once is stopped as a running one.
    inRecording = true;
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    // The recorder is told its microphone by name, not by id, and before it starts.
    registry->setRecordDevice(currentDevices.value(PELTO_DEVICE_MICROPHONE).deviceName);
    registry->testAudioInput(volumeIntervalMs);
    registry->startRecord();
}

void DeviceTestState::stopRecording()
{
    DeviceDetectingUtil *registry = DeviceDetectingUtil::instance();
    // The recorder stops before its device is released, so the device is not taken from a running
    // recording; the volume test ends after both.
    registry->stopRecord();
    registry->releaseRecordDevice();
    registry->stopTestAudioInput();
    inRecording = false;
}

int DeviceTestState::playRecording()
{
    const QString path = recordingFilePath();
    qInfo().noquote() << QStringLiteral("recording filePath:%1").arg(path);
    // Playback uses the same output test as the test sound, so inTestingSpeaker covers both and
    // stopTestSound is the counterpart of both.
    const int code = DeviceDetectingUtil::instance()->testAudioOutput(path);
    inTestingSpeaker = true;
    return code;
}
