/*
 * Broadcasts program events: a publisher calls a method here, and the method emits one matching
 * signal with the arguments unchanged. Nothing is stored or replayed, so a slot connected after a
 * call misses that event. Directly connected slots run inside the emit, before the publisher gets
 * control back. The CPU alarm alone checks the calling thread and, when needed, queues its emit to
 * the hub's own thread.
 */
#include "core/SignalQueueMgr.h"

#include <QDebug>
#include <QThread>

void SignalQueueMgr::signalVideoPlayerStart()
{
    // Logged before the emit, because directly connected slots run inside it: their own log lines
    // then follow this one.
    qInfo("signalVideoPlayerStart");
    emit signal_videoplayer_start();
}

void SignalQueueMgr::signalClassWidgetClosed()
{
    qInfo("signalClassWidgetClosed");
    emit signal_class_widget_closed();
}

void SignalQueueMgr::signalClassroomClose()
{
    qInfo("signalClassroomClose");
    emit signal_classroom_close();
}

void SignalQueueMgr::signalScreenSharingStart()
{
    qInfo("signalScreenSharingStart");
    emit signal_screen_sharing_start();
}

void SignalQueueMgr::signalAudioPlay()
{
    qInfo("signalAudioPlay");
    emit signal_audio_play();
}

void SignalQueueMgr::signalOnLoginOk()
{
    qInfo("signalOnLoginOk");
    emit signal_on_login_ok();
}

void SignalQueueMgr::signalOnLoginStarted()
{
    qInfo("signalOnLoginStarted");
    emit signal_on_login_started();
}

void SignalQueueMgr::signalStudentVideoPlay()
{
    qInfo("signalStudentVideoPlay");
    emit signal_student_video_play();
}

void SignalQueueMgr::signalplayingVideo(bool bPlaying)
{
    // The flag is written as 1 or 0, so start and stop can be told apart in the log.
    qInfo("signalplayingVideo, bPlaying:%d", bPlaying ? 1 : 0);
    emit signal_playingVideo(bPlaying);
}

// The hub only hands the pointer through; it neither keeps nor deletes the widget.
void SignalQueueMgr::signalDetectingWidget_open(QWidget *widget)
{
    qInfo("signalDetectingWidget_open");
    emit signal_detectingWidget_open(widget);
}

void SignalQueueMgr::signalDetectingWidget_closed()
{
    qInfo("signalDetectingWidget_closed");
    emit signal_detectingWidget_closed();
}

void SignalQueueMgr::signalMainAppClosed()
{
    qInfo("signalMainAppClosed");
    emit signal_mainAppClosed();
}

void SignalQueueMgr::signalUpdateDeviceInfo(int audio_stat, int video_stat, int mic_stat)
{
    // The three states travel with the signal only; the log line does not show them.
    qInfo("signalUpdateDeviceInfo");
    emit signal_UpdateDeviceInfo(audio_stat, video_stat, mic_stat);
}

void SignalQueueMgr::signalOnGetAllAppConfig()
{
    qInfo("signalOnGetAllAppConfig");
    emit signal_onGetAllAppConfig();
}

void SignalQueueMgr::signalUpdateResDownloadIcon()
{
    qInfo("signalUpdateResDownloadIcon");
    emit signal_updateResDownloadicon();
}

void SignalQueueMgr::signalSwitchDayAndNight(bool isDay)
{
    qInfo("signalSwitchDayAndNight");
    emit signal_SwitchDayAndNight(isDay);
}

void SignalQueueMgr::signalOldPreviewClicked(const QString &classId, const QString &mid, int courseType)
{
    emit signal_oldPreviewClicked(classId, mid, courseType);
}

void SignalQueueMgr::signalMicroClassFinished(const QString &classId)
{
    emit signal_microClassFinished(classId);
}

void SignalQueueMgr::signalCpuResourceAlarm(uint value)
{
    // Subscribers expect the hub's signals on the GUI thread, whoever publishes.
    if (QThread::currentThread() != thread()) {
        // The value is captured by copy, since the lambda runs after this call has returned. With
        // the hub as context object, Qt runs it on the hub's thread and drops it if the hub is
        // deleted first.
        QMetaObject::invokeMethod(
            this, [this, value] { emit signal_onCpuResourceAlarm(value); }, Qt::QueuedConnection);
        // Without this return the alarm would also be emitted here, on the caller's thread.
        return;
    }
    emit signal_onCpuResourceAlarm(value);
}

void SignalQueueMgr::signalOpenHomeTesting(const QString &id, const QString &url)
{
    emit signal_openHomeTesting(id, url);
}

void SignalQueueMgr::signalClassroomStarted(const QString &classId)
{
    emit signal_classroomStarted(classId);
}
