// Per-kind device managers: they number the registry's lists, and the microphone one records the
// device check's test recording.
#pragma once

#include "platform/media/AudioRecorder.h"
#include "platform/rtc/agora/IAgoraDeviceFwd.h"
#include "rtc/DeviceEntry.h"

#include <QObject>
#include <QPair>
#include <QUrl>
#include <QVector>

#include <functional>
#include <memory>

class AgoraDeviceMgr : public QObject
{
    Q_OBJECT
public:
    explicit AgoraDeviceMgr(int type, QObject *parent = nullptr);

    virtual DeviceEntryList enumerateDevices() = 0;
    virtual bool isValid() = 0;

    int deviceType() const { return m_type; }
    // Each entry's index becomes its position.
    void updateDeviceIndex(DeviceEntryList &list);

private:
    const int m_type;
};

class SpeakerMgr : public AgoraDeviceMgr
{
    Q_OBJECT
public:
    explicit SpeakerMgr(agora::rtc::IRtcEngine *engine = nullptr, QObject *parent = nullptr);
    ~SpeakerMgr() override;
    DeviceEntryList enumerateDevices() override;
    bool isValid() override;

private:
    agora::rtc::IAudioDeviceManager *m_audioDeviceMgr = nullptr;
};

// What a test recording is made with; the recorder is a seam so that the settings can be checked
// where no input device exists.
struct MicRecording
{
    QUrl outputLocation;
    QString audioInput; // empty: the default input
    platform::AudioEncoderSettings audioSettings;
    QString container;
};

class IMicRecorder
{
public:
    // How a recording ended: an empty text when its file is written, else why nothing usable was
    // recorded. Set by the microphone manager.
    using Ended = std::function<void(const QString &error)>;

    virtual ~IMicRecorder() = default;
    // Ends with one call of ended: after stop() once the file is written, or as soon as it fails.
    virtual void record(const MicRecording &recording) = 0;
    virtual void stop() = 0;
    // The inputs it can record from, each as (name, description).
    virtual QVector<QPair<QString, QString>> audioInputs() const { return {}; }

    Ended ended;
    // Called once the input is being recorded. Set by the microphone manager.
    std::function<void()> started;
};

class MicrophoneMgr : public AgoraDeviceMgr
{
    Q_OBJECT
public:
    explicit MicrophoneMgr(agora::rtc::IRtcEngine *engine = nullptr, QObject *parent = nullptr);
    ~MicrophoneMgr() override;
    DeviceEntryList enumerateDevices() override;
    bool isValid() override;

    // Sets the recorder up ahead of the first recording (it does so off the caller's thread).
    void prepareRecorder();
    // Records the chosen input (the default one unless setRecordInput found a match) into the
    // recording file as 44.1 kHz mono WAV; signal_recordStarted once the input is being recorded,
    // and the recording ends in signal_recordWritten after stopRecord, or in signal_recordFailed.
    void startRecord();
    void stopRecord();
    static MicRecording recordingSettings();
    // Picks the recorder input whose name or description matches the engine's device name; none
    // matching leaves the default input, with a warning line. An empty name returns to the default.
    void setRecordInput(const QString &deviceName);
    QString recordInput() const { return m_recordInput; }

    // Tests: replaces the recorder.
    void setRecorder(std::unique_ptr<IMicRecorder> recorder);

signals:
    void signal_recordStarted();
    void signal_recordWritten();
    void signal_recordFailed(const QString &error);

private:
    void recordEnded(const QString &error);

    agora::rtc::IAudioDeviceManager *m_audioDeviceMgr = nullptr;
    IMicRecorder *recorder();

    std::unique_ptr<IMicRecorder> m_recorder;
    QString m_recordInput; // empty: the default input
};

class CameraMgr : public AgoraDeviceMgr
{
    Q_OBJECT
public:
    explicit CameraMgr(agora::rtc::IRtcEngine *engine = nullptr, QObject *parent = nullptr);
    ~CameraMgr() override;
    DeviceEntryList enumerateDevices() override;
    bool isValid() override;

private:
    agora::rtc::IVideoDeviceManager *m_videoDeviceMgr = nullptr;
};
