// The program-wide signal hub: windows and managers that do not know each other meet here.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

class QKeyEvent;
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
    void signalAudioListWidgetClosed();
    void signalClassWidgetClosed();
    // Logs only: nothing listens for the opening.
    void signalClassWidgetOpened();
    void signalClassroomClose();
    void signalClassroomOpen();
    void signalScreenSharingStart();
    void signalAudioPlay();
    void signalOnLoginOk();
    void signalStudentVideoPlay();
    void signalSwitchMode(int mode);
    void signalKeyEvent(QKeyEvent *event);
    void signalplayingVideo(bool bPlaying);
    void signalReEnterClassroom();
    void signalLogoutMqttToReEnterClassroom();
    void signalDetectingWidget_open(QWidget *widget);
    void signalDetectingWidget_closed();
    void signalDeviceSettingInClass();
    void signalMainAppClosed();
    void signalUpdateDeviceInfo(int audio_stat, int video_stat, int mic_stat);
    void signalOnGetAllAppConfig();
    void signalRestoredWidget();
    void signalUpdateResDownloadIcon();
    void signalSwitchDayAndNight(bool isDay);
    void signalOldPreviewClicked(const QString &classId, const QString &mid, int courseType);
    void signalMicroClassFinished(const QString &classId);
    void signalUpdateClassWidget();
    // Thread-safe: may be called from an engine's callback thread.
    void signalCpuResourceAlarm(uint value);
    void signalUpdateStudentAvatar(const QString &uid, const QString &filePath);
    void signalUpdateStudentState(const QString &uid, bool state);
    void signalOpenHomeTesting(const QString &id, const QString &url);
    // The class a restart re-enters; the restart service sits above the class windows.
    void signalClassroomStarted(const QString &classId);

signals:
    // Emitter -> subscribers, in the order of the meta-object.
    void signal_videoplayer_start(); // teacher video material item -> teacher video player
    void signal_audio_list_widget_closed(); // teacher audio list window -> its items
    void signal_class_widget_closed(); // class window -> schedule, home page, the players
    void signal_classroom_close(); // classroom container -> main-window base, SDK log collection
    void signal_classroom_open(); // classroom container -> main-window base
    void signal_screen_sharing_start(); // teacher desktop button -> teacher video player
    void signal_audio_play(); // teacher audio item -> teacher video player
    void signal_on_login_ok(); // login windows -> SDK log collection
    void signal_student_video_play(); // student video control -> student and micro-class players
    void signal_switchClassMode(int mode); // class mode selector -> classroom container
    void signal_keyEvent(QKeyEvent *event); // class window key handling -> whiteboard
    void signal_playingVideo(bool bPlaying); // video players -> class window
    void signal_classroom_reEnter(); // class window after MQTT logout -> main-window base
    void signal_logoutMqttToReEnterClassroom(); // main-window base refresh -> class window
    void signal_detectingWidget_open(QWidget *widget); // settings window -> main-window base
    void signal_detectingWidget_closed(); // device test page -> settings window, main-window base
    void signal_deviceSettingInClass(); // in-class device bar -> classroom container
    void signal_mainAppClosed(); // main-window base -> SDK log collection
    void signal_UpdateDeviceInfo(int audio_stat, int video_stat, int mic_stat); // device test pages -> main-window base
    void signal_onGetAllAppConfig(); // main-window base -> silence and no-frame detectors
    void signal_restoredWidget(); // class title bar -> class window
    void signal_monitorSwitchCmd(int sdk); // monitor panel -> student class window
    void signal_updateResDownloadicon(); // settings window, clear-folder action -> teacher schedule
    void signal_SwitchDayAndNight(bool isDay); // student home page -> course list headers
    void signal_oldPreviewClicked(QString classId, QString mid, int courseType); // cards, schedule items -> course page
    void signal_microClassFinished(QString classId); // minor and course pages -> schedule items
    void signal_updateClassWidget(); // class window courseware handling -> classroom container
    void signal_onCpuResourceAlarm(uint value); // RTC engines -> teacher class window
    void signal_updateStudentAvatar(QString uid, QString filePath); // chat base -> awards list
    void signal_updateStudentState(QString uid, bool state); // classroom container -> awards list
    void signal_openHomeTesting(QString id, QString url); // classroom container close -> course page
    void signal_classroomStarted(QString classId); // classroom container -> restart

private:
    SignalQueueMgr() = default;
};
