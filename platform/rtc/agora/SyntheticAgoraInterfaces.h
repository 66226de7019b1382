// The synthetic Agora-kind engine's sub-interfaces: parameters, media engine and device managers.
#pragma once

#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticEngineBase.h"

#include <vector>

namespace synthrtc {

// A forward declaration is enough, since the classes below only store the pointer; the methods
// that call the engine are defined in the .cpp.
class SyntheticAgoraEngine;

// Passes parameter calls on to the engine and holds no parameter values itself.
class SyntheticAgoraParameter final : public agora::rtc::IRtcEngineParameter
{
public:
    explicit SyntheticAgoraParameter(SyntheticAgoraEngine *engine)
        : m_engine(engine)
    { }
    // There is no reference count: the first release() frees the object, and the pointer must not
    // be used afterwards.
    void release() override { delete this; }
    int setParameters(const char *parameters) override;
    int setObject(const char *key, const char *value) override;
    int setBool(const char *key, bool value) override;
    int setInt(const char *key, int value) override;
    int setString(const char *key, const char *value) override;
    int getInt(const char *key, int &value) override;
    int convertPath(const char *filePath, char *convertedPath, size_t size) override;

private:
    // Private, so that callers cannot delete the object or put it on the stack, where release()
    // would delete memory that new did not give.
    ~SyntheticAgoraParameter() override = default;
    // Not owned and not checked for null, so the engine must outlive this object.
    SyntheticAgoraEngine *m_engine;
};

// Created on the heap and ended by release(), like the parameter object; it passes the frame
// observer straight to the engine.
class SyntheticAgoraMediaEngine final : public agora::media::IMediaEngine
{
public:
    explicit SyntheticAgoraMediaEngine(SyntheticAgoraEngine *engine)
        : m_engine(engine)
    { }
    void release() override { delete this; }
    int registerVideoFrameObserver(agora::media::IVideoFrameObserver *observer) override;

private:
    ~SyntheticAgoraMediaEngine() override = default;
    SyntheticAgoraEngine *m_engine;
};

// A snapshot of one kind's devices, taken when it is enumerated.
class SyntheticAgoraDeviceCollection final : public agora::rtc::IAudioDeviceCollection,
                                             public agora::rtc::IVideoDeviceCollection
{
public:
    // Takes the list by value and moves it in, so devices added or removed later do not shift the
    // indexes a caller is walking through.
    explicit SyntheticAgoraDeviceCollection(std::vector<DeviceRecord> devices)
        : m_devices(std::move(devices))
    { }
    // The two base interfaces declare the same methods, and one override serves both.
    int getCount() override { return int(m_devices.size()); }
    int getDevice(int index, char deviceName[agora::rtc::MAX_DEVICE_ID_LENGTH],
        char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    // Frees the copied list too; the engine's own list is untouched.
    void release() override { delete this; }

private:
    ~SyntheticAgoraDeviceCollection() override = default;
    std::vector<DeviceRecord> m_devices;
};

// Covers speakers and microphones; the method called decides which kind the engine is asked about.
class SyntheticAgoraAudioDeviceManager final : public agora::rtc::IAudioDeviceManager
{
public:
    explicit SyntheticAgoraAudioDeviceManager(SyntheticAgoraEngine *engine)
        : m_engine(engine)
    { }
    // Null when the engine reports a failure; otherwise the caller must release() the collection.
    agora::rtc::IAudioDeviceCollection *enumeratePlaybackDevices() override;
    agora::rtc::IAudioDeviceCollection *enumerateRecordingDevices() override;
    int setPlaybackDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int setRecordingDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int startPlaybackDeviceTest(const char *testAudioFilePath) override;
    int stopPlaybackDeviceTest() override;
    int startRecordingDeviceTest(int indicationInterval) override;
    int stopRecordingDeviceTest() override;
    void release() override { delete this; }

private:
    ~SyntheticAgoraAudioDeviceManager() override = default;
    SyntheticAgoraEngine *m_engine;
};

// The camera counterpart of the audio manager, with the same ownership: a borrowed engine and an
// object that deletes itself.
class SyntheticAgoraVideoDeviceManager final : public agora::rtc::IVideoDeviceManager
{
public:
    explicit SyntheticAgoraVideoDeviceManager(SyntheticAgoraEngine *engine)
        : m_engine(engine)
    { }
    agora::rtc::IVideoDeviceCollection *enumerateVideoDevices() override;
    int setDevice(const char deviceId[agora::rtc::MAX_DEVICE_ID_LENGTH]) override;
    int startDeviceTest(agora::rtc::view_t hwnd) override;
    int stopDeviceTest() override;
    void release() override { delete this; }

private:
    ~SyntheticAgoraVideoDeviceManager() override = default;
    SyntheticAgoraEngine *m_engine;
};

} // namespace synthrtc
