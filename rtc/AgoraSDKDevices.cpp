// The Agora-kind engine's devices: its device helper, the device lists handed to the registry, the
// chosen devices and the device tests.
#include "rtc/AVSDK.h"
#include "rtc/AgoraDeviceHelper.h"
#include "rtc/AgoraSDK.h"
#include "rtc/SDKEventsBus.h"
#include "session/AppContext2.h"

#include <QDebug>
#include <QTimerEvent>

// Gives the engine its device side: a helper built on the vendor engine does the work, and the
// methods here guard it, translate its results and publish its lists. The helper may not be valid
// at first, so timerEvent retries until it is, then publishes all lists once and stops. Later
// device changes arrive as queued slots that refresh the helper's lists before sending them to the
// bus. Without a helper, setters return 1, list and test calls return -1, and getters return an
// empty pair.
void AgoraSDK::createDeviceHelper()
{
    if (rtcEngine == nullptr)
        return;
    auto helper = std::make_unique<AgoraDeviceHelper>(rtcEngine);
    // An invalid helper is destroyed on return and never stored, so a non-null deviceHelper always
    // passed this check.
    if (!helper->isValid()) {
        qCritical() << "deviceMgr init valid";
        return;
    }
    deviceHelper = std::move(helper);
}

// With the default period, a helper that fails at 2 s and 4 s but is valid at 6 s gives two early
// returns with the timer still running, then one publication and the end of the timer.
void AgoraSDK::timerEvent(QTimerEvent *event)
{
    // The timer id is not compared, so any other startTimer on this object would run this code
    // too.
    Q_UNUSED(event)
    if (isReleased() || rtcEngine == nullptr)
        return;
    if (!deviceHelper) {
        createDeviceHelper();
        if (!deviceHelper)
            return;
    }
    // Guards the publication separately from the helper, which may already exist when the first
    // tick comes.
    if (!devicesFetched) {
        qInfo() << "get devices on timer";
        devicesFetched = true;
        slot_onDeviceChanged();
    }
    // Reached only with a helper in place; the id is cleared so that it cannot be killed twice.
    if (deviceTimerIdValue != 0) {
        killTimer(deviceTimerIdValue);
        deviceTimerIdValue = 0;
    }
}

// The pointer stays owned by deviceHelper; callers use it within the call and must test it for
// null.
AgoraDeviceHelper *AgoraSDK::devicesOrLog() const
{
    if (!deviceHelper)
        qCritical() << "deviceMgr is null";
    return deviceHelper.get();
}

int AgoraSDK::setAudioInputDevice(const QString &id, const QString &name)
{
    AgoraDeviceHelper *helper = devicesOrLog();
    // The && binds tighter than ?:, so a missing helper and a refused device both give 1.
    return helper != nullptr && helper->setAudioInputDevice(id, name) ? 0 : 1;
}

int AgoraSDK::setAudioOutputDevice(const QString &id, const QString &name)
{
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr && helper->setAudioOutputDevice(id, name) ? 0 : 1;
}

int AgoraSDK::setVideoDevice(const QString &id, const QString &name)
{
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr && helper->setVideoDevice(id, name) ? 0 : 1;
}

AVSDK::DevicePair AgoraSDK::getCurrentAudioInputDevice()
{
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr ? helper->currentAudioInputDevice() : AVSDK::DevicePair();
}

AVSDK::DevicePair AgoraSDK::getCurrentAudioOutputDevice()
{
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr ? helper->currentAudioOutputDevice() : AVSDK::DevicePair();
}

AVSDK::DevicePair AgoraSDK::getCurrentVideoDevice()
{
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr ? helper->currentVideoDevice() : AVSDK::DevicePair();
}

int AgoraSDK::getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    AgoraDeviceHelper *helper = devicesOrLog();
    // Leaving before the assignment keeps the caller's list as it was.
    if (helper == nullptr)
        return -1;
    out = helper->audioInputDevices();
    return 0;
}

int AgoraSDK::getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out)
{
    AgoraDeviceHelper *helper = devicesOrLog();
    if (helper == nullptr)
        return -1;
    out = helper->audioOutputDevices();
    return 0;
}

int AgoraSDK::getVideoDevices(QVector<AVSDK::DeviceInfo> &out)
{
    AgoraDeviceHelper *helper = devicesOrLog();
    if (helper == nullptr)
        return -1;
    out = helper->videoDevices();
    return 0;
}

int AgoraSDK::testAudioOutput(const QString &filePath)
{
    qInfo() << "<DeviceTest> testAudioOutput";
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr ? helper->startAudioOutputTest(filePath) : -1;
}

int AgoraSDK::stopTestAudioOutput()
{
    qInfo() << "<DeviceTest> stopTestAudioOutput";
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr ? helper->stopAudioOutputTest() : -1;
}

int AgoraSDK::testAudioInput(int indicationIntervalMs)
{
    qInfo() << "<DeviceTest> testAudioInput";
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr ? helper->startAudioInputTest(indicationIntervalMs) : -1;
}

int AgoraSDK::stopTestAudioInput()
{
    qInfo() << "<DeviceTest> stopTestAudioInput";
    AgoraDeviceHelper *helper = devicesOrLog();
    return helper != nullptr ? helper->stopAudioInputTest() : -1;
}

int AgoraSDK::testVideo(QWidget *view)
{
    qInfo() << "<DeviceTest> testVideo";
    // The view and both settings are applied before the helper is checked, so they stay in force
    // even when -1 is returned; they also have to come before the test starts capturing.
    setupLocalVideo(ownUserId(), view);
    setParameters(kOpusCodec);
    setInt("che.video.videoCaptureType", AppContext2::instance()->agoraCaptureType());
    if (!deviceHelper)
        return -1;
    // No window: the frames reach the view through the frame observer.
    return deviceHelper->startVideoTest(nullptr);
}

int AgoraSDK::stopTestVideo()
{
    qInfo() << "<DeviceTest> stopTestVideo";
    // Detaches the view first, and does so even without a helper.
    setupLocalVideo(ownUserId(), nullptr);
    if (!deviceHelper)
        return -1;
    return deviceHelper->stopVideoTest();
}

// --- Device slots (GUI thread) -------------------------------------------------------------------

void AgoraSDK::slot_onDeviceChanged()
{
    if (isReleased())
        return;
    AgoraDeviceHelper *helper = devicesOrLog();
    if (helper == nullptr)
        return;
    qInfo() << "onDevicesStateChanged";
    // The emits below read the helper's stored lists, so the refreshes must come first or the bus
    // would get the old devices.
    helper->refreshAudioInputDevices();
    helper->refreshAudioOutputDevices();
    helper->refreshVideoDevices();
    SDKEventsBus *bus = SDKEventsBus::instance();
    bus->emitAudioInputDevicesChanged(kind(), helper->audioInputDevices());
    bus->emitAudioOutputDevicesChanged(kind(), helper->audioOutputDevices());
    bus->emitVideoDevicesChanged(kind(), helper->videoDevices());
}

void AgoraSDK::slot_onVideoDeviceChanged()
{
    if (isReleased())
        return;
    AgoraDeviceHelper *helper = devicesOrLog();
    if (helper == nullptr)
        return;
    qInfo() << "slot_onVideoDeviceChanged";
    // Leaves the audio lists alone, since only the cameras changed.
    helper->refreshVideoDevices();
    SDKEventsBus::instance()->emitVideoDevicesChanged(kind(), helper->videoDevices());
}

void AgoraSDK::slot_onDeviceErrorChanged(QString deviceId, int deviceType, int deviceState)
{
    Q_UNUSED(deviceState)
    if (isReleased())
        return;
    // Stays 0 for a device type outside the three below, and the error is still sent. An unplugged
    // microphone, for example, goes out as PELTO_DEVICE_MICROPHONE with code 10001.
    int mapped = 0;
    if (deviceType == agora::rtc::AUDIO_PLAYOUT_DEVICE)
        mapped = PELTO_DEVICE_SPEAKER;
    else if (deviceType == agora::rtc::AUDIO_RECORDING_DEVICE)
        mapped = PELTO_DEVICE_MICROPHONE;
    else if (deviceType == agora::rtc::VIDEO_CAPTURE_DEVICE)
        mapped = PELTO_DEVICE_CAMERA;
    SDKEventsBus::instance()->emitDeviceError(1, deviceId, mapped, 10001, QString());
}

int AgoraSDK::testNetworkSpeed()
{
    qInfo() << "<DeviceTest> testNetworkSpeed.";
    // Needs only the vendor engine, not the device helper, so it works while the helper is still
    // being retried.
    if (rtcEngine == nullptr)
        return -1;
    return rtcEngine->enableLastmileTest();
}

int AgoraSDK::stopTestNetworkSpped()
{
    qInfo() << "<DeviceTest> stopTestNetworkSpped.";
    if (rtcEngine == nullptr)
        return -1;
    return rtcEngine->disableLastmileTest();
}
