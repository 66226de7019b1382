/*
 * Turns calls on the Agora sub-interfaces into calls on one shared SyntheticAgoraEngine, which
 * holds the state; apart from the device collections, these objects keep nothing of their own. The
 * typed parameter setters turn their value into JSON and hand it to parameterCall() with the key
 * and a text of the arguments. The device managers add a device kind and the call's name, so
 * speakers, microphones and cameras share the same engine methods. Enumeration hands out a heap
 * copy of the device list, which the caller reads by index and gives back with release().
 */
#include "platform/rtc/agora/SyntheticAgoraInterfaces.h"

#include "platform/rtc/agora/SyntheticAgoraEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstring>
#include <string>

namespace synthrtc {

namespace {

// Builds the argument text; a null pointer must be caught here, since std::string cannot be made
// from one.
std::string textOf(const char *value)
{
    return value == nullptr ? std::string("null") : std::string(value);
}

std::string keyOf(const char *key)
{
    return key == nullptr ? std::string() : std::string(key);
}

// Copies text into a vendor-sized buffer, cut to fit and always terminated.
void copyText(char *out, const std::string &text)
{
    // One byte is kept back for the terminator, so out must have room for MAX_DEVICE_ID_LENGTH
    // bytes.
    const size_t length = text.size() < size_t(agora::rtc::MAX_DEVICE_ID_LENGTH - 1)
        ? text.size()
        : size_t(agora::rtc::MAX_DEVICE_ID_LENGTH - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// The devices of a kind as the vendor's collection; null when the call was made to fail.
SyntheticAgoraDeviceCollection *collectionOf(SyntheticAgoraEngine *engine, DeviceKind kind, const char *call)
{
    // The engine is asked first, so an injected failure yields no collection to release.
    if (engine->deviceCall(call, {}) != 0)
        return nullptr;
    // The caller owns the result and frees it with release(). It is one class for both audio and
    // video, so the pointer converts to either interface.
    return new SyntheticAgoraDeviceCollection(engine->deviceList(kind));
}

} // namespace

int SyntheticAgoraParameter::setParameters(const char *parameters)
{
    return m_engine->setParametersText(parameters);
}

int SyntheticAgoraParameter::setObject(const char *key, const char *value)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(value == nullptr ? "" : value), &error);
    // Parsing is not enough, the top level must be an object: {"a":1} passes, while [1] and a null
    // value, read as empty text, do not.
    const bool valid = error.error == QJsonParseError::NoError && document.isObject();
    // An unreadable object is refused like a missing key.
    return m_engine->parameterCall("setObject", keyOf(key) + ", " + textOf(value), valid ? keyOf(key) : std::string(),
        valid ? QJsonValue(document.object()) : QJsonValue());
}

int SyntheticAgoraParameter::setBool(const char *key, bool value)
{
    return m_engine->parameterCall(
        "setBool", keyOf(key) + ", " + (value ? "true" : "false"), keyOf(key), QJsonValue(value));
}

int SyntheticAgoraParameter::setInt(const char *key, int value)
{
    return m_engine->parameterCall("setInt", keyOf(key) + ", " + std::to_string(value), keyOf(key), QJsonValue(value));
}

int SyntheticAgoraParameter::setString(const char *key, const char *value)
{
    // A null value drops the key, the same way setObject() refuses bad JSON, but the argument text
    // still shows "null". An empty value is a real value and keeps its key.
    return m_engine->parameterCall("setString", keyOf(key) + ", " + textOf(value),
        value == nullptr ? std::string() : keyOf(key), QJsonValue(QString::fromUtf8(value == nullptr ? "" : value)));
}

int SyntheticAgoraParameter::getInt(const char *key, int &value)
{
    return m_engine->getIntParameter(key, value);
}

int SyntheticAgoraParameter::convertPath(const char *filePath, char *convertedPath, size_t size)
{
    return m_engine->convertPath(filePath, convertedPath, size);
}

int SyntheticAgoraMediaEngine::registerVideoFrameObserver(agora::media::IVideoFrameObserver *observer)
{
    return m_engine->registerObserver(observer);
}

int SyntheticAgoraDeviceCollection::getDevice(
    int index, char deviceName[agora::rtc::MAX_DEVICE_ID_LENGTH], char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH])
{
    // With one device only index 0 passes. Both buffers are checked before either is written, so a
    // refused call leaves them as they were.
    if (index < 0 || index >= int(m_devices.size()) || deviceName == nullptr || deviceId == nullptr)
        return -agora::rtc::ERR_INVALID_ARGUMENT;
    copyText(deviceName, m_devices[size_t(index)].name);
    copyText(deviceId, m_devices[size_t(index)].id);
    return 0;
}

agora::rtc::IAudioDeviceCollection *SyntheticAgoraAudioDeviceManager::enumeratePlaybackDevices()
{
    return collectionOf(m_engine, DeviceKind::Speaker, "enumeratePlaybackDevices");
}

agora::rtc::IAudioDeviceCollection *SyntheticAgoraAudioDeviceManager::enumerateRecordingDevices()
{
    return collectionOf(m_engine, DeviceKind::Microphone, "enumerateRecordingDevices");
}

int SyntheticAgoraAudioDeviceManager::setPlaybackDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH])
{
    return m_engine->setCurrentDevice(DeviceKind::Speaker, "setPlaybackDevice", deviceId);
}

int SyntheticAgoraAudioDeviceManager::setRecordingDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH])
{
    return m_engine->setCurrentDevice(DeviceKind::Microphone, "setRecordingDevice", deviceId);
}

int SyntheticAgoraAudioDeviceManager::startPlaybackDeviceTest(const char *testAudioFilePath)
{
    return m_engine->setPlaybackTest(true, testAudioFilePath);
}

int SyntheticAgoraAudioDeviceManager::stopPlaybackDeviceTest()
{
    return m_engine->setPlaybackTest(false, nullptr);
}

int SyntheticAgoraAudioDeviceManager::startRecordingDeviceTest(int indicationInterval)
{
    return m_engine->setRecordingTest(true, indicationInterval);
}

int SyntheticAgoraAudioDeviceManager::stopRecordingDeviceTest()
{
    // The interval has no meaning when stopping, so 0 fills its place.
    return m_engine->setRecordingTest(false, 0);
}

agora::rtc::IVideoDeviceCollection *SyntheticAgoraVideoDeviceManager::enumerateVideoDevices()
{
    return collectionOf(m_engine, DeviceKind::Camera, "enumerateVideoDevices");
}

int SyntheticAgoraVideoDeviceManager::setDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH])
{
    return m_engine->setCurrentDevice(DeviceKind::Camera, "setDevice", deviceId);
}

int SyntheticAgoraVideoDeviceManager::startDeviceTest(agora::rtc::view_t hwnd)
{
    return m_engine->setCameraTest(true, hwnd);
}

int SyntheticAgoraVideoDeviceManager::stopDeviceTest()
{
    return m_engine->setCameraTest(false, nullptr);
}

} // namespace synthrtc
