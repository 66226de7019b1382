/*
 * Lists the SDK's microphones, speakers and cameras, selects one of each kind, and runs the
 * microphone and speaker tests. The refresh methods fill the lists through readCollection(), and
 * the set methods look an id up in them through select(), so a refresh has to come before a
 * selection. The microphone test also silences the speaker and keeps its former volume until the
 * test is stopped.
 */
#include "rtc/TencentDeviceHelper.h"

#include "platform/rtc/trtc/ITRTCCloud.h"

#include <QDebug>

namespace {

// Replaces the old list even on failure: a null collection leaves it empty and gives -1. A
// collection without devices gives 0 and also an empty list, so the result tells the two apart.
int readCollection(
    ITRTCDeviceCollection *collection, const char *missingText, const char *itemText, QVector<AVSDK::DeviceInfo> &out)
{
    out.clear();
    if (!collection) {
        qCritical() << missingText;
        return -1;
    }
    const uint32_t count = collection->getCount();
    for (uint32_t i = 0; i < count; ++i) {
        AVSDK::DeviceInfo info;
        info.id = QString::fromUtf8(collection->getDevicePID(i));
        info.name = QString::fromUtf8(collection->getDeviceName(i));
        info.id2 = info.id;
        out.append(info);
        // Name and id go in through one arg() call, so a "%3" inside a device name is printed and
        // not replaced by the id.
        qInfo().noquote() << QString::fromLatin1(itemText).arg(i).arg(info.name, info.id);
    }
    // Released last, after fromUtf8() has copied the texts, because the collection must not be
    // used after this call.
    collection->release();
    return 0;
}

// Accepts only an id found in the last refreshed list; an unknown one leaves the current device as
// it was. The name is stored as the caller gave it and not compared. After a refresh with a null
// engine the list is empty, so the set call, which uses the engine unchecked, is not reached.
template<typename SetCall>
bool select(const char *logText, const char *unknownText, const QVector<AVSDK::DeviceInfo> &list, const QString &id,
    const QString &name, AVSDK::DevicePair &current, SetCall &&set)
{
    qInfo().noquote() << QString::fromLatin1(logText) + id;
    for (const AVSDK::DeviceInfo &info : list) {
        if (info.id == id) {
            set(id.toUtf8());
            current = {id, name};
            return true;
        }
    }
    qCritical().noquote() << QString::fromLatin1(unknownText) + id + QStringLiteral("][") + name + QStringLiteral("]");
    return false;
}

} // namespace

TencentDeviceHelper::TencentDeviceHelper(ITRTCCloud *engine)
    : m_engine(engine)
{ }

int TencentDeviceHelper::refreshMicDevices()
{
    return readCollection(m_engine ? m_engine->getMicDevicesList() : nullptr, "Get Mic devices list is NULL.",
        "Tencent Mic device list index: %1, item[ %2|%3 ]", m_micDevices);
}

int TencentDeviceHelper::refreshSpeakerDevices()
{
    return readCollection(m_engine ? m_engine->getSpeakerDevicesList() : nullptr, "Get speaker devices list is NULL.",
        "Tencent Speaker device list index: %1, item[ %2|%3 ]", m_speakerDevices);
}

int TencentDeviceHelper::refreshCameraDevices()
{
    return readCollection(m_engine ? m_engine->getCameraDevicesList() : nullptr, "Get camera devices list is NULL.",
        "Tencent Camera device list index: %1, item[ %2|%3 ]", m_cameraDevices);
}

bool TencentDeviceHelper::setMicDevice(const QString &id, const QString &name)
{
    return select("<DeviceManager> Set current audio input device, device_id: ",
        "<DeviceManager> Set audio input unknown device:[", m_micDevices, id, name, m_currentMic,
        [this](const QByteArray &deviceId) { m_engine->setCurrentMicDevice(deviceId.constData()); });
}

bool TencentDeviceHelper::setSpeakerDevice(const QString &id, const QString &name)
{
    return select("<DeviceManager> Set current audio output device, device_id: ",
        "<DeviceManager> Set audio output unknown device:[", m_speakerDevices, id, name, m_currentSpeaker,
        [this](const QByteArray &deviceId) { m_engine->setCurrentSpeakerDevice(deviceId.constData()); });
}

bool TencentDeviceHelper::setCameraDevice(const QString &id, const QString &name)
{
    return select("<DeviceManager> Set current video device, device_id: ", "<DeviceManager> Set video unknown device:[",
        m_cameraDevices, id, name, m_currentCamera,
        [this](const QByteArray &deviceId) { m_engine->setCurrentCameraDevice(deviceId.constData()); });
}

// Silences the speaker for the length of the test. Each start needs its own stop: a second start
// in between would save the 0 set by the first as the volume to restore.
int TencentDeviceHelper::startMicTest(int intervalMs)
{
    if (!m_engine)
        return -1;
    // A negative interval becomes 0 before the cast; -5 would otherwise turn into 4294967291.
    m_engine->startMicDeviceTest(static_cast<uint32_t>(qMax(0, intervalMs)));
    // The volume has to be read before the next line sets it to 0.
    m_savedSpeakerVolume = static_cast<int>(m_engine->getCurrentSpeakerVolume());
    m_engine->setCurrentSpeakerVolume(0);
    return 0;
}

int TencentDeviceHelper::stopMicTest()
{
    if (!m_engine)
        return -1;
    m_engine->stopMicDeviceTest();
    // A silent speaker at the start would stay silent after the test.
    if (m_savedSpeakerVolume == 0)
        m_savedSpeakerVolume = kSilentSpeakerRestoreVolume;
    m_engine->setCurrentSpeakerVolume(static_cast<uint32_t>(m_savedSpeakerVolume));
    return 0;
}

int TencentDeviceHelper::startSpeakerTest(const QString &filePath)
{
    if (!m_engine)
        return -1;
    // The UTF-8 copy lives only until this statement ends, which covers the call itself.
    m_engine->startSpeakerDeviceTest(filePath.toUtf8().constData());
    return 0;
}

int TencentDeviceHelper::stopSpeakerTest()
{
    if (!m_engine)
        return -1;
    m_engine->stopSpeakerDeviceTest();
    return 0;
}
