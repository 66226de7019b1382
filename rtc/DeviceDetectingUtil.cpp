/*
 * Keeps a list each of the speakers, microphones and cameras the engine reports, and matches the
 * user's stored choices against them. init fills the lists by asking the engine; later the bus
 * callbacks replace one list at a time, have that kind's manager number it and signal the change.
 * hasUseableDevices reads each stored id and name, looks them up in the list and hands a match to
 * the engine. Device tests are passed straight to the SDK proxy, while recording goes through the
 * microphone manager, whose signals are relayed.
 */
#include "rtc/DeviceDetectingUtil.h"

#include "core/ActionLog.h"
#include "core/ConfigFile.h"
#include "core/Translatelanguage.h"
#include "rtc/AgoraDeviceMgr.h"
#include "rtc/DeviceMgrFactory.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {

const QString kDeviceGroup = QStringLiteral("device");

} // namespace

DeviceDetectingUtil::DeviceDetectingUtil()
{
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->setDeviceCallback(this);
    connect(bus, &SDKEventsBus::signal_currentAudioVolum, this, &DeviceDetectingUtil::signal_currentAudioVolume);
}

DeviceDetectingUtil::~DeviceDetectingUtil()
{
    // The bus may outlive the registry; it must not call into a destroyed one.
    SDKEventsBus *bus = Singleton<SDKEventsBus>::existing();
    // The callback is cleared only while it is still this object, so one registered by somebody
    // else in the meantime stays in place.
    if (bus && bus->deviceCallback() == this)
        bus->setDeviceCallback(nullptr);
}

void DeviceDetectingUtil::init()
{
    QElapsedTimer timer;
    timer.start();
    SDKProxy *proxy = SDKProxy::instance();

    QVector<AVSDK::DeviceInfo> records;
    proxy->getAudioOutputDevices(records);
    // Rebuilding comes before numbering, because rebuilt entries start with index -1 and have no
    // default device until the manager has numbered them.
    rebuild(PELTO_DEVICE_SPEAKER, records);
    qInfo() << "speakerList.size:" << m_speakers.size();
    numberList(PELTO_DEVICE_SPEAKER);

    // One vector serves all three queries, so it is emptied to keep one kind's records out of the
    // next list.
    records.clear();
    proxy->getAudioInputDevices(records);
    rebuild(PELTO_DEVICE_MICROPHONE, records);
    qInfo() << "microphoneList.size:" << m_microphones.size();
    numberList(PELTO_DEVICE_MICROPHONE);

    records.clear();
    proxy->getVideoDevices(records);
    rebuild(PELTO_DEVICE_CAMERA, records);
    qInfo() << "cameraList.size:" << m_cameras.size();
    numberList(PELTO_DEVICE_CAMERA);

    qInfo().noquote() << QStringLiteral("<TimeCalculate> init spend %1ms").arg(timer.elapsed());
}

DeviceEntryList *DeviceDetectingUtil::getDeviceList(int type)
{
    switch (type) {
    case PELTO_DEVICE_SPEAKER:
        return &m_speakers;
    case PELTO_DEVICE_MICROPHONE:
        return &m_microphones;
    case PELTO_DEVICE_CAMERA:
        return &m_cameras;
    default:
        return nullptr;
    }
}

// The lower-case form of these texts is both the settings key and the translation key. Changing
// one would orphan the stored choice of that kind and lose its translated name.
QString DeviceDetectingUtil::deviceTypeToString(int type)
{
    switch (type) {
    case PELTO_DEVICE_SPEAKER:
        return QStringLiteral("DEVICE_SPEAKER");
    case PELTO_DEVICE_MICROPHONE:
        return QStringLiteral("DEVICE_MICROPHONE");
    case PELTO_DEVICE_CAMERA:
        return QStringLiteral("DEVICE_CAMERA");
    default:
        return QStringLiteral("DEVICE_NONE");
    }
}

QString DeviceDetectingUtil::deviceTypeName(int type)
{
    // Types outside the range get an empty name here, rather than a lookup of the text for no
    // device.
    if (type < PELTO_DEVICE_SPEAKER || type > PELTO_DEVICE_CAMERA)
        return QString();
    return Translatelanguage::instance()->translate(deviceTypeToString(type).toLower(), 0);
}

AgoraDeviceMgr *DeviceDetectingUtil::getDeviceManager(int type)
{
    AgoraDeviceMgr *mgr = DeviceMgrFactory(type);
    if (!mgr)
        qCritical().noquote() << QStringLiteral("<DeviceManager> %1's manager is null").arg(deviceTypeToString(type));
    return mgr;
}

QPair<QString, QString> DeviceDetectingUtil::readDeviceFromSettingFile(int type)
{
    const QString key = deviceTypeToString(type).toLower();
    const QString stored = ConfigFile::getValue(key, QString(), kDeviceGroup).toString();
    // Empty parts are kept so that the name stays second even when the id is blank. A stored
    // "abc,USB Mic" gives id "abc" and name "USB Mic". A name with a comma comes back cut: "Mic,
    // USB" is read as "Mic", which findValidDevice can still match as a prefix.
    const QStringList parts = stored.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QString id = parts.value(0);
    const QString name = parts.value(1);
    qInfo().noquote()
        << QStringLiteral("<DeviceManager> readDeviceFromSettingFile, deviceType:%1, deviceId:%2").arg(type).arg(id);
    return {id, name};
}

void DeviceDetectingUtil::writeDeviceToSettingFile(int type, const QString &deviceId, const QString &deviceName)
{
    const QString key = deviceTypeToString(type).toLower();
    ConfigFile::setValue(key, deviceId + QLatin1Char(',') + deviceName, kDeviceGroup);
    qInfo().noquote() << QStringLiteral("<DeviceManager> writeDeviceToSettingFile, deviceType:%1, deviceId:%2")
                             .arg(type)
                             .arg(deviceId);
}

// An id match ends the search and wins over a name match found earlier. A name match is only
// provisional: the loop goes on, so the last one stays. If the stored id is gone and the name is
// "USB Mic", a list of "USB Mic (2)" and "USB Mic (3)" yields the latter. The result is a copy,
// empty when nothing fits.
DeviceEntry DeviceDetectingUtil::findValidDevice(
    const DeviceEntryList *list, const QString &deviceId, const QString &name)
{
    if (!list)
        return {};
    DeviceEntry found;
    for (const DeviceEntry &entry : *list) {
        // Nothing stored matches no id: most entries have an empty alternative id.
        if (!deviceId.isEmpty() && (entry.deviceId == deviceId || entry.altId == deviceId)) {
            found = entry;
            break;
        }
        // A stored choice without a name matches by id only: an empty name is a prefix of every name.
        if (name.isEmpty())
            continue;
        // The prefix test runs both ways and ignores case, so a name that has gained or lost a
        // suffix since it was stored still matches.
        if (entry.deviceName.startsWith(name, Qt::CaseInsensitive)
            || name.startsWith(entry.deviceName, Qt::CaseInsensitive))
            found = entry;
    }
    qInfo().noquote() << QStringLiteral("<DeviceManager> [%1][%2]device is valid:%3")
                             .arg(name, deviceId)
                             .arg(found.isEmpty() ? 0 : 1);
    return found;
}

void DeviceDetectingUtil::setActiveDevice(int type, const DeviceEntry &entry)
{
    qInfo().noquote()
        << QStringLiteral("<DeviceManager> setActiveDevice, deviceType:%1, deviceId:%2").arg(type).arg(entry.deviceId);
    // Engines keep the second text as the device's name and print it as such.
    SDKProxy *proxy = SDKProxy::instance();
    // The start value of -1 sends an unknown type to the error log below. A refusal by the engine
    // is also only logged, so callers do not learn of it.
    int result = -1;
    switch (type) {
    case PELTO_DEVICE_SPEAKER:
        result = proxy->setAudioOutputDevice(entry.deviceId, entry.deviceName);
        break;
    case PELTO_DEVICE_MICROPHONE:
        result = proxy->setAudioInputDevice(entry.deviceId, entry.deviceName);
        break;
    case PELTO_DEVICE_CAMERA:
        result = proxy->setVideoDevice(entry.deviceId, entry.deviceName);
        break;
    default:
        break;
    }
    if (result != 0) {
        qCritical().noquote()
            << QStringLiteral("setActiveDevice error, deviceType:%1, deviceId:%2").arg(type).arg(entry.deviceId);
    }
}

// This is more than a query: a match is made the active device of its kind at once. Without a
// stored id the check fails even if a name is stored. A match by name does not update the
// settings, so the old id stays there. On failure errMsg is the translated name of the kind.
bool DeviceDetectingUtil::hasUseableDevice(int type, QString &errMsg)
{
    const QPair<QString, QString> stored = readDeviceFromSettingFile(type);
    bool result = false;
    if (!stored.first.isEmpty()) {
        const DeviceEntry found = findValidDevice(getDeviceList(type), stored.first, stored.second);
        if (!found.isEmpty()) {
            setActiveDevice(type, found);
            result = true;
        }
    }
    errMsg = result ? QString() : deviceTypeName(type);
    qInfo().noquote() << QStringLiteral("<DeviceManager> %1 hasUseableDevice:%2, errMsg:%3")
                             .arg(deviceTypeToString(type))
                             .arg(result ? 1 : 0)
                             .arg(errMsg);
    return result;
}

bool DeviceDetectingUtil::hasUseableDevices(QString &errMsg)
{
    // Lists read before the engine was up are empty: a check then would report every device missing.
    if (m_speakers.isEmpty() && m_microphones.isEmpty() && m_cameras.isEmpty())
        init();
    QStringList missing;
    bool result = true;
    // The loop does not stop at the first failure, since each pass also activates the chosen
    // device of its kind and may add to the missing kinds.
    for (int type : {PELTO_DEVICE_SPEAKER, PELTO_DEVICE_MICROPHONE, PELTO_DEVICE_CAMERA}) {
        QString one;
        if (!hasUseableDevice(type, one)) {
            result = false;
            // "No usable device found" is said only of a kind the engine has no device of.
            const DeviceEntryList *list = getDeviceList(type);
            if (!one.isEmpty() && (!list || list->isEmpty()))
                missing << one;
        }
    }
    // If the engine has no camera and the chosen speaker is gone while others are present, the
    // result is false but only the camera is named. On success errMsg is left as the caller passed
    // it.
    if (!result && !missing.isEmpty()) {
        Translatelanguage *texts = Translatelanguage::instance();
        // The translated sentence has to contain %1, which takes the missing kinds joined by a
        // separator that is itself translated.
        errMsg = texts->translate(QStringLiteral("detectingDevice"), 0)
                     .arg(missing.join(texts->translate(QStringLiteral("deviceNameSeparator"), 0)));
    } else if (!result) {
        errMsg.clear();
    }
    qInfo().noquote()
        << QStringLiteral("<DeviceManager> hasUseableDevices, bResult:%1, errMsg:%2").arg(result ? 1 : 0).arg(errMsg);
    return result;
}

int DeviceDetectingUtil::testVideo(QWidget *view)
{
    return SDKProxy::instance()->testVideo(view);
}

int DeviceDetectingUtil::stopTestVideo()
{
    return SDKProxy::instance()->stopTestVideo();
}

int DeviceDetectingUtil::testAudioInput(int intervalMs)
{
    return SDKProxy::instance()->testAudioInput(intervalMs);
}

int DeviceDetectingUtil::stopTestAudioInput()
{
    return SDKProxy::instance()->stopTestAudioInput();
}

int DeviceDetectingUtil::testAudioOutput(const QString &filePath)
{
    return SDKProxy::instance()->testAudioOutput(filePath);
}

int DeviceDetectingUtil::stopTestAudioOutput()
{
    return SDKProxy::instance()->stopTestAudioOutput();
}

// Each call makes the connections again; UniqueConnection turns the repeats into no-ops, so a
// signal of the manager is relayed once however many recordings are made. qobject_cast gives null
// for a null manager, so callers have a single case to test.
MicrophoneMgr *DeviceDetectingUtil::recordingManager()
{
    auto *mic = qobject_cast<MicrophoneMgr *>(getDeviceManager(PELTO_DEVICE_MICROPHONE));
    if (mic) {
        connect(mic, &MicrophoneMgr::signal_recordStarted, this, &DeviceDetectingUtil::signal_recordStarted,
            Qt::UniqueConnection);
        connect(mic, &MicrophoneMgr::signal_recordWritten, this, &DeviceDetectingUtil::signal_recordWritten,
            Qt::UniqueConnection);
        connect(mic, &MicrophoneMgr::signal_recordFailed, this, &DeviceDetectingUtil::signal_recordFailed,
            Qt::UniqueConnection);
    }
    return mic;
}

void DeviceDetectingUtil::prepareRecord()
{
    if (MicrophoneMgr *mic = recordingManager())
        mic->prepareRecorder();
}

// Unlike prepareRecord and stopRecord, which do nothing without a manager, a start reports
// failure, because its caller waits for either the started or the failed signal.
void DeviceDetectingUtil::startRecord()
{
    if (MicrophoneMgr *mic = recordingManager())
        mic->startRecord();
    else
        emit signal_recordFailed(QStringLiteral("No microphone manager"));
}

void DeviceDetectingUtil::stopRecord()
{
    if (MicrophoneMgr *mic = recordingManager())
        mic->stopRecord();
}

void DeviceDetectingUtil::setRecordDevice(const QString &device)
{
    // The manager is fetched without connecting the relays, as choosing an input starts no
    // recording.
    if (auto *mic = qobject_cast<MicrophoneMgr *>(getDeviceManager(PELTO_DEVICE_MICROPHONE)))
        mic->setRecordInput(device);
}

void DeviceDetectingUtil::releaseRecordDevice()
{
    if (auto *mic = qobject_cast<MicrophoneMgr *>(getDeviceManager(PELTO_DEVICE_MICROPHONE)))
        mic->setRecordInput(QString());
}

bool DeviceDetectingUtil::setMicrophoneVolume(int volume)
{
    Q_UNUSED(volume)
    return false;
}

// The engine kind is ignored in all three list callbacks: whichever engine reports last determines
// the list.
void DeviceDetectingUtil::onAudioOutputDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list)
{
    Q_UNUSED(engineKind)
    listChanged(PELTO_DEVICE_SPEAKER, list);
}

void DeviceDetectingUtil::onAudioInputDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list)
{
    Q_UNUSED(engineKind)
    listChanged(PELTO_DEVICE_MICROPHONE, list);
}

void DeviceDetectingUtil::onVideoDevicesChanged(int engineKind, const QVector<AVSDK::DeviceInfo> &list)
{
    Q_UNUSED(engineKind)
    listChanged(PELTO_DEVICE_CAMERA, list);
}

void DeviceDetectingUtil::onAudioInputDeviceSwitched()
{
    emit signal_onAudioInputSwitch();
}

// The list object stays the same, so a pointer from getDeviceList remains good, but pointers to
// single entries taken before this call do not.
void DeviceDetectingUtil::rebuild(int type, const QVector<AVSDK::DeviceInfo> &records)
{
    DeviceEntryList *list = getDeviceList(type);
    if (!list)
        return;
    list->clear();
    for (const AVSDK::DeviceInfo &record : records)
        list->append(DeviceEntry(record, type));
}

void DeviceDetectingUtil::numberList(int type)
{
    if (AgoraDeviceMgr *mgr = getDeviceManager(type))
        mgr->updateDeviceIndex(*getDeviceList(type));
}

// The type must be one of the three kinds, because the list pointer is used below without a null
// check. Rebuilding and numbering are finished before the signal, so that a directly connected
// receiver reads the new list with its indexes set.
void DeviceDetectingUtil::listChanged(int type, const QVector<AVSDK::DeviceInfo> &records)
{
    rebuild(type, records);
    qInfo().noquote() << QStringLiteral("<DeviceManager> changed, deviceType:%1, size:%2")
                             .arg(deviceTypeToString(type))
                             .arg(getDeviceList(type)->size());
    numberList(type);
    // Every list change is announced, cameras included.
    const QString deviceId;
    // The id is blank and the state fixed at -1: receivers learn only which kind changed and have
    // to read the list again for details.
    emit signal_deviceStateChange(deviceId, static_cast<PELTO_DEVICE_TYPE>(type), -1);
    ActionLog::instance()->actionNormal(
        QStringLiteral("audio_device_state_changed"), QStringLiteral("{deviceId:%1}").arg(deviceId));
}
