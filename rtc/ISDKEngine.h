// The one interface over the real-time audio/video vendors; every caller reaches it through SDKProxy.
#pragma once

#include <QMetaType>
#include <QPair>
#include <QRect>
#include <QString>
#include <QVector>

// Defines the contract between the application and the audio/video engines in plain Qt types and
// ints, so callers need no vendor header. SDKGroup makes an implementation through the factory of
// its kind, asks its type, calls init and later release; in between SDKProxy forwards calls to it.
// Operations return at once with a code, while joins, leaves and volumes come back separately
// through SDKEventsBus.
class QWidget;

namespace AVSDK {

// Engine kind: 1 and 4 the Agora-kind engine (first and second channel profile), 5 the Tencent-kind one.
using SDKCore = int;
// SDKGroup and SDKProxy compare against the literal numbers 1, 4 and 5, so a value changed here
// has to change there too.
constexpr SDKCore kAgoraKind = 1;
constexpr SDKCore kAgoraSecondProfileKind = 4;
constexpr SDKCore kTencentKind = 5;

struct VideoProfile
{
    qint32 profile = -1; // the Agora-kind profile number; negative: not set
    qint32 bitrate = -1;
    qint32 width = -1;
    qint32 height = -1;
    qint32 fps = -1;
};

// One device; both engines repeat the vendor id in id2, the Agora-kind engine also in id3.
struct DeviceInfo
{
    QString id;
    QString name;
    QString id2;
    QString id3;
    QString spare;
};

// Compares all five fields: two entries with the same id but another name count as different, so a
// renamed device shows up as a change.
inline bool operator==(const DeviceInfo &a, const DeviceInfo &b)
{
    return a.id == b.id && a.name == b.name && a.id2 == b.id2 && a.id3 == b.id3 && a.spare == b.spare;
}

// A chosen device: (id, name).
using DevicePair = QPair<QString, QString>;

} // namespace AVSDK

// These stand outside the namespace because the macro specializes a Qt template; the types must be
// complete at this point.
Q_DECLARE_METATYPE(AVSDK::VideoProfile)
Q_DECLARE_METATYPE(AVSDK::DeviceInfo)
Q_DECLARE_METATYPE(QVector<AVSDK::DeviceInfo>)

// The 49 operations in slot order. Int results are 0 on success, a vendor code or -1 on failure.
class ISDKEngine
{
public:
    virtual int init(const QString &logConfigJson) = 0; // 0
    // SDKGroup passes true from its destructor and false on a switch. It clears its own pointer
    // first, so nothing there uses the engine after this call.
    virtual int release(bool sync) = 0; // 1
    // Must answer before init, since SDKGroup publishes the kind of a new engine first and
    // initializes it afterwards.
    virtual int getSdkType() = 0; // 2
    virtual bool getSdkVersion(QString &out) = 0; // 3
    virtual void changeLogFile(const QString &path) = 0; // 4
    virtual int uploadLog(const QString &unused) = 0; // 5
    virtual int setVideoProfile(const AVSDK::VideoProfile &profile) = 0; // 6
    virtual int joinClass(const QString &classId, int uid, QWidget *localView, const QString &key) = 0; // 7
    // During a switch SDKGroup waits for the bus to report the own leave, so a successful leave
    // has to end in emitSelfLeaved.
    virtual int leaveClass() = 0; // 8
    virtual bool isJoined() = 0; // 9
    virtual int setupRemoteVideo(int uid, QWidget *view) = 0; // 10
    virtual int setupLocalVideo(int uid, QWidget *view) = 0; // 11
    virtual int enableLocalVideo(bool enable) = 0; // 12
    virtual int enableLocalAudio(bool enable) = 0; // 13
    virtual int enableLocalVideoDataSend(bool enable) = 0; // 14
    virtual int enableRemoteVideo(int uid, bool enable) = 0; // 15
    virtual int enableRemoteAudio(int uid, bool enable) = 0; // 16
    virtual bool isLocalVideoEnabled() = 0; // 17
    virtual bool isLocalAudioEnabled() = 0; // 18
    // SDKGroup repeats this on a newly created engine of whatever kind when the remembered AGC
    // flag is off.
    virtual int disableAgoraMicphoneAgc() = 0; // 19
    virtual int startScreenCapture(QWidget *window, const QRect &area) = 0; // 20
    virtual int stopScreenCapture() = 0; // 21
    // The one operation besides the destructor with a body here; SDKEngineBase overrides it with
    // true.
    virtual bool isAvailable() { return false; } // 22
    virtual int startAudioMixing(const QString &filePath, bool loopback) = 0; // 23
    virtual int stopAudioMixing(const QString &filePath) = 0; // 24
    virtual int stopAllAudioMixing() = 0; // 25
    virtual bool isAudioMixing() = 0; // 26
    virtual int pauseAudioMixing() = 0; // 27
    virtual int resumeAudioMixing() = 0; // 28
    virtual int getAudioMixingDuration() = 0; // 29
    virtual int getAudioMixingCurrentPosition() = 0; // 30
    virtual int setAudioInputDevice(const QString &id, const QString &name) = 0; // 31
    virtual int setAudioOutputDevice(const QString &id, const QString &name) = 0; // 32
    virtual int setVideoDevice(const QString &id, const QString &name) = 0; // 33
    virtual AVSDK::DevicePair getCurrentAudioInputDevice() = 0; // 34
    virtual AVSDK::DevicePair getCurrentAudioOutputDevice() = 0; // 35
    virtual AVSDK::DevicePair getCurrentVideoDevice() = 0; // 36
    virtual int getAudioInputDevices(QVector<AVSDK::DeviceInfo> &out) = 0; // 37
    virtual int getAudioOutputDevices(QVector<AVSDK::DeviceInfo> &out) = 0; // 38
    virtual int getVideoDevices(QVector<AVSDK::DeviceInfo> &out) = 0; // 39
    virtual int testAudioOutput(const QString &filePath) = 0; // 40
    virtual int stopTestAudioOutput() = 0; // 41
    virtual int testAudioInput(int indicationIntervalMs) = 0; // 42
    virtual int stopTestAudioInput() = 0; // 43
    virtual int testVideo(QWidget *view) = 0; // 44
    virtual int stopTestVideo() = 0; // 45
    virtual int testNetworkSpeed() = 0; // 46
    virtual int stopTestNetworkSpped() = 0; // 47
    virtual ~ISDKEngine() = default; // 48
};
