// The class window's handling of the media engine's events: joins and leaves on the tiles, camera
// mutes, volumes and bitrate for the device watchers, engine and device errors, the camera-busy
// warning, network quality with its local ping probe and toasts, and the resend of failed reports.
#pragma once

#include "rtc/CameraNoFrame.h"
#include "rtc/MicNoSoundDetector.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class BaseEntity;
class ClassSession;
class EntityNetworkReplyHolder;
class NetworkSpeedTestThread;
class QThread;
class QWidget;
class WidgetVideoItem;
class WidgetVideoItemList;

// Owned by the class window; runs on the GUI thread with it.
class ClassEngineEvents : public QObject
{
    Q_OBJECT
public:
    // A long outage cannot grow the resend list without end: the oldest entries go first.
    static constexpr int kMaxFailedUrls = 64;
    static constexpr qint64 kToastGapMs = 20000;
    static constexpr int kToastShowMs = 2000;

    using ProbeFactory = std::function<NetworkSpeedTestThread *()>;

    struct Widgets
    {
        QWidget *window = nullptr; // the class window: the camera warning's and the toasts' parent
        WidgetVideoItemList *tiles = nullptr;
    };
    // The view the container recorded for a member's video, if any.
    using RecordedView = std::function<QWidget *(const QString &uid)>;

    ClassEngineEvents(ClassSession &session, const Widgets &widgets, RecordedView recordedView);
    ~ClassEngineEvents() override;

    // 1 speaker, 2 microphone, 3 camera, 0 for a code of no device list.
    static int deviceTypeOfError(int errCode);
    // Tests hand in a worker that reports a chosen round trip.
    void setProbeFactory(ProbeFactory factory) { m_probeFactory = std::move(factory); }
    bool isProbeRunning() const { return !m_probeThread.isNull(); }

    // The engine bus's events and the members' camera notices, once, from the window's init.
    void connectEngine();
    // The own join of the engine channel, into the own tile (or the view the container recorded for it).
    void joinChannel(const QString &channel, const QString &uid, const QString &channelKey);
    void selfJoined(const QString &uid);
    void userJoined(const QString &uid);
    void userLeaved(const QString &uid);
    void userMuteVideo(const QString &uid, bool mute);
    void sendDeviceDetectResult(bool result, int deviceType);
    void sdkError(int sdkType, int errCode, const QString &detail);
    void sdkDeviceError(int sdkType, const QString &deviceId, int deviceType, int errCode, const QString &detail);
    void cameraUsedError();
    void startLocalPingTest();
    void networkResume();
    // The microphone and camera watchers count from the class's begin (seconds since the epoch, as text).
    void startDetectors(const QString &classBeginTime);
    // The tracking requests that failed, sent again when the network is back.
    const QStringList &failedTrackUrls() const { return m_failedTrackUrls; }
    // An engine or device report on its way: its failure joins the reports sent again later.
    void keepIfFailed(EntityNetworkReplyHolder *reply);

signals:
    // The own join shown on the own tile; another member than the teacher joined the channel.
    void ownChannelJoined();
    void studentJoinedChannel(const QString &uid);
    // A member of the class left the channel, its tile shown as gone.
    void memberLeftChannel(const QString &uid);
    // A member left: the selection undone, the microphone bits cleared (not the teacher's), the enlarged
    // teacher video back in its tile when the teacher left.
    void selectionCancelRequested();
    void audioFlagsUnmuteRequested(bool includeTeacher);
    void teacherZoomOutRequested();
    // For the log service: an engine error whose device the reports look up, a device error with its device,
    // the local round trip.
    void engineErrorReported(const QString &sdk, int sdkType, int deviceType, int errCode, const QString &detail);
    void sdkInfoReportRequested(
        const QString &sdk, const QString &deviceId, const QString &deviceName, int code, const QString &remark);
    void networkQualityReportRequested(int quality);

public slots:
    void slot_currentAudioVolume(const QString &uid, int totalVolume);
    void slot_currentVideoBitrate(int bitrate);
    void slot_detectNoSound();
    void slot_hearSoundAgain();
    void slot_detectNoBitRate();
    void slot_haveBitRateAgain();
    void slot_currentNetworkQuality(const QString &uid, int txQuality, int rxQuality);
    void slot_onLocalNetworkQuality(int rtime);
    // The sender is the reply holder of a tracking request.
    void slot_onFailure_saveQualityLogEvents(const BaseEntity &baseEntity);

private:
    WidgetVideoItem *tileOf(const QString &uid) const;

    ClassSession &m_session;
    Widgets m_widgets;
    RecordedView m_recordedView;
    ProbeFactory m_probeFactory;
    QPointer<QThread> m_probeThread;
    MicNoSoundDetector m_noSound;
    CameraNoFrame m_noFrame;
    bool m_cameraBusyShown = false;
    qint64 m_lastNetworkToastMs = 0;
    QStringList m_failedTrackUrls;
};
