// The program-wide signal hub: broadcasts between windows and managers that do not know each other. An owner
// and what it owns do not meet here: they talk by calls down and signals up.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class QWidget;

// Holds no state. Each publishing operation logs its line (where it has one) and emits; the
// signals without an operation are emitted directly by their owner. Publishers call the hub on
// the GUI thread, except signalCpuResourceAlarm, which an engine calls from its own thread and
// which the hub re-emits on its own thread.
class SignalQueueMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(SignalQueueMgr)

public:
    void signalVideoPlayerStart();
    void signalClassWidgetClosed();
    void signalClassroomClose();
    void signalScreenSharingStart();
    void signalAudioPlay();
    void signalOnLoginOk();
    void signalOnLoginStarted();
    void signalStudentVideoPlay();
    void signalplayingVideo(bool bPlaying);
    void signalDetectingWidget_open(QWidget *widget);
    void signalDetectingWidget_closed();
    void signalMainAppClosed();
    void signalUpdateDeviceInfo(int audio_stat, int video_stat, int mic_stat);
    void signalOnGetAllAppConfig();
    void signalUpdateResDownloadIcon();
    void signalSwitchDayAndNight(bool isDay);
    void signalOldPreviewClicked(const QString &classId, const QString &mid, int courseType);
    void signalMicroClassFinished(const QString &classId);
    // Thread-safe: may be called from an engine's callback thread.
    void signalCpuResourceAlarm(uint value);
    void signalOpenHomeTesting(const QString &id, const QString &url);
    // The class a restart re-enters; the restart service sits above the class windows.
    void signalClassroomStarted(const QString &classId);

signals:
    // Emitter -> subscribers, in the order of the meta-object.
    void signal_videoplayer_start(); // teacher video material item -> teacher video player
    void signal_class_widget_closed(); // class window -> schedule, home page, the players
    void signal_classroom_close(); // classroom container -> main-window base, SDK log collection
    void signal_screen_sharing_start(); // teacher desktop button -> teacher video player
    void signal_audio_play(); // teacher audio item -> teacher video player
    void signal_on_login_ok(); // login windows -> SDK log collection, web engine warm-up
    void signal_student_video_play(); // student video control -> student and micro-class players
    void signal_playingVideo(bool bPlaying); // video players -> class window
    void signal_detectingWidget_open(QWidget *widget); // settings window -> main-window base
    void signal_detectingWidget_closed(); // device test page -> settings window, main-window base
    // Nothing emits it yet; the in-class device panel takes it when it comes.
    void signal_syncDevices(
        QString speakerName, QString microphoneName, QString cameraName); // nobody -> in-class device panel
    void signal_mainAppClosed(); // main-window base -> SDK log collection
    void signal_UpdateDeviceInfo(int audio_stat, int video_stat, int mic_stat); // device test pages -> main-window base
    void signal_onGetAllAppConfig(); // main-window base -> silence and no-frame detectors
    void signal_updateResDownloadicon(); // settings window, clear-folder action -> teacher schedule
    void signal_SwitchDayAndNight(bool isDay); // student home page -> course list headers
    void signal_oldPreviewClicked(QString classId, QString mid, int courseType); // cards, schedule items -> course page
    void signal_microClassFinished(QString classId); // minor and course pages -> schedule items
    void signal_onCpuResourceAlarm(uint value); // RTC engines -> teacher class window
    void signal_openHomeTesting(QString id, QString url); // classroom container close -> course page
    void signal_classroomStarted(QString classId); // classroom container -> restart
    void signal_on_login_started(); // login flow, its request sent -> web engine warm-up

private:
    SignalQueueMgr() = default;
};
