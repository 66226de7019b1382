/*
 * Keeps the lists of microphones, speakers and cameras reported by the engine, and passes
 * selections and device tests on to the engine's audio and video device managers. The constructor
 * queries both managers and the destructor releases them; either may be null, so the methods check
 * before calling one. A refresh replaces the list that later selections are looked up in, so it
 * has to run first for an id to count as known.
 */
#include "rtc/AgoraDeviceHelper.h"

#include "rtc/AgoraDeviceQuery.h"

#include <QDebug>
#include <QWidget>

namespace {

using agora::rtc::MAX_DEVICE_ID_LENGTH;

template<typename Collection> int readCollection(Collection *collection, bool audio, QVector<AVSDK::DeviceInfo> &out)
{
    // Cleared before the check, so a failed refresh leaves an empty list and no entries from an
    // earlier one.
    out.clear();
    if (!collection) {
        qWarning() << "<DeviceManager> enumerator is NULL.";
        return -1;
    }
    readDeviceCollection(collection, [&](int index, const QString &id, const QString &name) {
        AVSDK::DeviceInfo info;
        info.id = id;
        info.name = name;
        info.id2 = id;
        // Both audio kinds carry the id in id3 too; cameras leave that field at its default.
        if (audio)
            info.id3 = id;
        out.append(info);
        qInfo().noquote()
            << QStringLiteral("<DeviceManager> outputDeviceList index:%1, item[ %2|%3 ]").arg(index).arg(name, id);
    });
    return 0;
}

// The comparison is exact and case-sensitive, and an empty list knows no id.
bool knows(const QVector<AVSDK::DeviceInfo> &list, const QString &id)
{
    for (const AVSDK::DeviceInfo &info : list) {
        if (info.id == id)
            return true;
    }
    return false;
}

// The vendor reads a fixed-size id buffer: copy into one, cut to fit.
struct IdBuffer
{
    // qstrncpy copies at most one byte less than the buffer holds and ends it with a zero, so an
    // id of MAX_DEVICE_ID_LENGTH bytes or more loses its tail. The cut counts UTF-8 bytes, not
    // characters.
    explicit IdBuffer(const QString &id)
    {
        const QByteArray utf8 = id.toUtf8();
        qstrncpy(data, utf8.constData(), sizeof(data));
    }
    char data[MAX_DEVICE_ID_LENGTH] = {};
};

// Steps shared by the three selections: log, look up, remember, hand over.
template<typename SetCall>
bool select(const char *logText, const QVector<AVSDK::DeviceInfo> &list, const QString &id, const QString &name,
    AVSDK::DevicePair &current, SetCall &&set)
{
    qInfo().noquote() << QString::fromLatin1(logText) + id;
    // Looks in the list of the last refresh. The answer tells only whether the id was listed
    // there, not whether the engine accepted the device.
    const bool known = knows(list, id);
    if (!known)
        qCritical().noquote() << QStringLiteral("<DeviceManager> unknown device:[") + id + QStringLiteral("][") + name
                + QStringLiteral("]");
    // Remembers the full id, while the vendor gets the copy cut to the buffer size.
    current = {id, name};
    // The buffer lives until this function returns, so the pointer handed to the callable is valid
    // only during that call.
    IdBuffer buffer(id);
    set(buffer.data);
    return known;
}

} // namespace

AgoraDeviceHelper::AgoraDeviceHelper(agora::rtc::IRtcEngine *engine)
    : m_audioDeviceMgr(
        queryDeviceInterface<agora::rtc::IAudioDeviceManager>(engine, agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER))
    , m_videoDeviceMgr(
          queryDeviceInterface<agora::rtc::IVideoDeviceManager>(engine, agora::rtc::AGORA_IID_VIDEO_DEVICE_MANAGER))
{ }

// Gives back the two interfaces the constructor obtained. The class cannot be copied, so no second
// object releases them again.
AgoraDeviceHelper::~AgoraDeviceHelper()
{
    if (m_audioDeviceMgr)
        m_audioDeviceMgr->release();
    if (m_videoDeviceMgr)
        m_videoDeviceMgr->release();
}

int AgoraDeviceHelper::refreshAudioInputDevices()
{
    // A missing manager takes the same path as a missing collection: the list is emptied and the
    // result is -1.
    return readCollection(
        m_audioDeviceMgr ? m_audioDeviceMgr->enumerateRecordingDevices() : nullptr, true, m_inputDevices);
}

int AgoraDeviceHelper::refreshAudioOutputDevices()
{
    return readCollection(
        m_audioDeviceMgr ? m_audioDeviceMgr->enumeratePlaybackDevices() : nullptr, true, m_outputDevices);
}

int AgoraDeviceHelper::refreshVideoDevices()
{
    return readCollection(
        m_videoDeviceMgr ? m_videoDeviceMgr->enumerateVideoDevices() : nullptr, false, m_videoDevices);
}

bool AgoraDeviceHelper::setAudioInputDevice(const QString &id, const QString &name)
{
    // The manager is checked inside the callable, so without one the choice is still remembered
    // and looked up; only the hand-over is left out.
    return select("<DeviceManager> setAudioInputDevice deviceID:", m_inputDevices, id, name, m_currentInput,
        [this](const char *deviceId) {
            if (m_audioDeviceMgr)
                m_audioDeviceMgr->setRecordingDevice(deviceId);
        });
}

bool AgoraDeviceHelper::setAudioOutputDevice(const QString &id, const QString &name)
{
    return select("<DeviceManager> setAudioOutputDevice deviceID:", m_outputDevices, id, name, m_currentOutput,
        [this](const char *deviceId) {
            if (m_audioDeviceMgr)
                m_audioDeviceMgr->setPlaybackDevice(deviceId);
        });
}

bool AgoraDeviceHelper::setVideoDevice(const QString &id, const QString &name)
{
    return select("<DeviceManager> setVideoDevice deviceID:", m_videoDevices, id, name, m_currentVideo,
        [this](const char *deviceId) {
            if (m_videoDeviceMgr)
                m_videoDeviceMgr->setDevice(deviceId);
        });
}

int AgoraDeviceHelper::startAudioInputTest(int intervalMs)
{
    return m_audioDeviceMgr ? m_audioDeviceMgr->startRecordingDeviceTest(intervalMs) : -1;
}

int AgoraDeviceHelper::stopAudioInputTest()
{
    return m_audioDeviceMgr ? m_audioDeviceMgr->stopRecordingDeviceTest() : -1;
}

int AgoraDeviceHelper::startAudioOutputTest(const QString &filePath)
{
    // The UTF-8 bytes exist until the end of this statement, which covers the call but nothing
    // after it.
    return m_audioDeviceMgr ? m_audioDeviceMgr->startPlaybackDeviceTest(filePath.toUtf8().constData()) : -1;
}

int AgoraDeviceHelper::stopAudioOutputTest()
{
    return m_audioDeviceMgr ? m_audioDeviceMgr->stopPlaybackDeviceTest() : -1;
}

int AgoraDeviceHelper::startVideoTest(QWidget *window)
{
    if (!m_videoDeviceMgr)
        return -1;
    // winId() makes Qt create a native window if the widget has none yet. Without a widget the
    // test is started with a null view.
    const agora::rtc::view_t view = window ? reinterpret_cast<agora::rtc::view_t>(window->winId()) : nullptr;
    return m_videoDeviceMgr->startDeviceTest(view);
}

int AgoraDeviceHelper::stopVideoTest()
{
    return m_videoDeviceMgr ? m_videoDeviceMgr->stopDeviceTest() : -1;
}
