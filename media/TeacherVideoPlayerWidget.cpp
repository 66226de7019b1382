/*
 * Plays a lesson video for the teacher and keeps the class with it, either by control messages to
 * the students' own players or by capturing the picture for them. The opener sets the class window
 * and the link, then calls setVideoMaterial, which loads the file and lets initPlay choose the
 * road. On the message road play starts once every student is ready or five ticks have passed; on
 * the other it starts after a short delay. Play, pause, resume and finish then pass through
 * shareRunningVideo and shareStoppedVideo. Every ending leads to closeEvent, which undoes the
 * shared state.
 */
#include "media/TeacherVideoPlayerWidget.h"

#include "core/SignalQueueMgr.h"
#include "core/TextCut.h"
#include "media/ClassVideoRoster.h"
#include "media/VideoControlMessages.h"
#include "platform/media/AVError.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/VideoOutput.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/SDKProxy.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/TranslatedText.h"

#include "ui_TeacherVideoPlayerWidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

// A dialog-type window: with a class window as parent the window manager is told it belongs to that window
// (WM_TRANSIENT_FOR) and keeps it over it when the board is clicked; a plain window there loses that.
TeacherVideoPlayerWidget::TeacherVideoPlayerWidget(QWidget *parent)
    : CloseSignalWidget(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TeacherVideoPlayerWidget>())
{
    // Closing also deletes the window, so whoever opened it must not use its pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->setupUi(this);
    // Creates the player that initConnections reads, so the two calls cannot change places.
    initVideoOutput();
    initConnections();
    m_loadingTimer = new QTimer(this);
    m_loadingTimer->setInterval(kLoadingTickMs);
    // Repeats each second while the students are awaited, until startPlay or closeEvent stops it.
    connect(m_loadingTimer, &QTimer::timeout, this, &TeacherVideoPlayerWidget::onLoadingTimerTimeout);
    m_playAloneTimer = new QTimer(this);
    m_playAloneTimer->setSingleShot(true);
    m_playAloneTimer->setInterval(kPlayAloneDelayMs);
    // Fires once after 200 ms and acts as a press of the play button.
    connect(m_playAloneTimer, &QTimer::timeout, this, &TeacherVideoPlayerWidget::on_btnPlayPause_clicked);
}

TeacherVideoPlayerWidget::~TeacherVideoPlayerWidget()
{
    qInfo("dector enters");
    qInfo("dector leaves");
}

void TeacherVideoPlayerWidget::initVideoOutput()
{
    QtAV::AVPlayer *player = m_playback.createPlayer(this, true);
    m_videoOutput = new QtAV::VideoOutput(QtAV::VideoRendererId_Widget, this);
    // Without a picture widget no renderer is set, and the teacher is told that the video cannot
    // be shown.
    if (QWidget *picture = m_videoOutput->widget()) {
        player->setRenderer(m_videoOutput);
        // Index 0 puts the picture above the controls already in the layout.
        ui->verticalLayout->insertWidget(0, picture);
    } else {
        MessageBoxGate::critical(this, translated("pelto"), translated("cannotplayvideo"));
    }
}

void TeacherVideoPlayerWidget::initConnections()
{
    followControl(m_controlUtil, this);
    // The class window closing, a screen sharing starting and an audio file playing each end the
    // video.
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(hub, &SignalQueueMgr::signal_class_widget_closed, this, &TeacherVideoPlayerWidget::slot_to_close);
    connect(hub, &SignalQueueMgr::signal_screen_sharing_start, this, &TeacherVideoPlayerWidget::slot_to_close);
    connect(hub, &SignalQueueMgr::signal_audio_play, this, &TeacherVideoPlayerWidget::slot_to_close);
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveVideoControl, this,
        &TeacherVideoPlayerWidget::slot_receiveVideoControl);
    m_controlUtil.init(m_playback.player(), ui->btnPlayPause, ui->slider, ui->labelPosition, nullptr, 0, false);
    connect(m_playback.player(), &QtAV::AVPlayer::error, this, &TeacherVideoPlayerWidget::slot_playFailed);
}

// Belongs before setVideoMaterial, because initPlay may send its first message through the link's
// outbox straight away.
void TeacherVideoPlayerWidget::setClassLink(const ClassVideoLink &link)
{
    m_link = link;
    m_playback.setMicrophone(link.microphone);
}

// Also belongs before setVideoMaterial: without a roster, initPlay takes it that the students
// cannot play the video themselves and chooses screen capture.
void TeacherVideoPlayerWidget::setClassWindow(QWidget *classWindow)
{
    m_classWindow = classWindow;
}

QProgressDialog *TeacherVideoPlayerWidget::waitDialog() const
{
    return m_downloadProgressDlg;
}

// Gives null when no window was set, when it has been destroyed (the QPointer clears itself) or
// when it does not implement ClassVideoRoster. Callers have to handle all three.
ClassVideoRoster *TeacherVideoPlayerWidget::roster() const
{
    return m_classWindow ? dynamic_cast<ClassVideoRoster *>(m_classWindow.data()) : nullptr;
}

void TeacherVideoPlayerWidget::setVideoMaterial(const ClassInfoEntity &classInfo, const VideoMaterial &material,
    const QString &videoFilePath, const QString &audioFilePath, const QString &audioUrl)
{
    qInfo("videoFilePath:%s, audioFilePath:%s, audioUrl:%s", qUtf8Printable(videoFilePath),
        qUtf8Printable(audioFilePath), qUtf8Printable(audioUrl));
    // The record, material and path are stored first because the event log and the control
    // messages started by initPlay are built from them.
    m_classInfo = classInfo;
    m_videoMaterial = material;
    m_videoFilePath = videoFilePath;
    QtAV::AVPlayer *player = m_playback.player();
    player->setFile(videoFilePath);
    // The player's sound output comes with the opened medium; until then a stopped player has none
    // to show, so the mute is applied again as the play starts.
    const bool hasOutput = player->audio() != nullptr || player->state() == QtAV::AVPlayer::StoppedState;
    // isFile also rules out a folder, so mixing is chosen only with a real sound file.
    const bool audioOnDisk = !audioFilePath.isEmpty() && QFileInfo(audioFilePath).isFile();
    if (hasOutput && audioOnDisk) {
        m_playback.mixAudio(audioUrl, audioFilePath);
    } else {
        if (!hasOutput)
            qCritical("audioOutput is null");
        qCritical("audioFilePath:%s not exists", qUtf8Printable(audioFilePath));
    }
    // Connected here and not in the constructor, so a start signal sent earlier does not close
    // this window. UniqueConnection keeps a second call from connecting it twice.
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_videoplayer_start, this,
        &TeacherVideoPlayerWidget::slot_videoplayer_start, Qt::UniqueConnection);
    initPlay();
}

// Asks the roster once and keeps the answer for the whole play, so play, pause and finish all take
// the same road even if the class changes meanwhile.
void TeacherVideoPlayerWidget::initPlay()
{
    qInfo("initPlay");
    writeEvent(VideoControlMessages::VIDEO_INIT);
    if (ClassVideoRoster *classRoster = roster()) {
        m_bAllStudentsCanPlayLocalVideo = classRoster->isAllStudentsCanPlayLocalVideo();
    } else {
        qCritical("classWidget is null");
        m_bAllStudentsCanPlayLocalVideo = false;
    }
    qInfo("bAllStudentsCanPlayLocalVideo:%d", int(m_bAllStudentsCanPlayLocalVideo));
    if (m_bAllStudentsCanPlayLocalVideo) {
        qInfo("setIsOnlyLocalhasVoice true");
        m_controlUtil.setIsOnlyLocalhasVoice(true);
        // Asks the students to open their copies; their VIDEO_STUDENT_READY answers arrive in
        // slot_receiveVideoControl.
        sendVideoControlProtocol(VideoControlMessages::VIDEO_INIT);
        if (m_downloadProgressDlg) {
            qCritical("downloadProgressDlg is not null");
            closeWaitDialog();
        }
        m_downloadProgressDlg = new QProgressDialog(this);
        m_downloadProgressDlg->setLabelText(translated("waitstudentsready"));
        m_downloadProgressDlg->setRange(0, kLoadingTicks);
        // A null button removes Cancel from the dialog.
        m_downloadProgressDlg->setCancelButton(nullptr);
        // Blocks this window while it waits, so the teacher cannot press play before the students
        // are ready.
        m_downloadProgressDlg->setWindowModality(Qt::WindowModal);
        m_downloadProgressDlg->setWindowTitle(translated("pelto"));
        // The default is four seconds, which would hide the dialog for most of a five-second wait.
        m_downloadProgressDlg->setMinimumDuration(1);
        m_loadingCount = 0;
        m_loadingTimer->start();
    } else {
        qInfo("bAllStudentsCanPlayLocalVideo false");
        m_playAloneTimer->start();
    }
}

// Counts 1, 2, 3, 4, 5 at one-second steps and starts on the fifth, so a student who does not
// answer holds the class up for about five seconds at most.
void TeacherVideoPlayerWidget::onLoadingTimerTimeout()
{
    qInfo("onLoadingTimerTimeout");
    ++m_loadingCount;
    if (m_downloadProgressDlg)
        m_downloadProgressDlg->setValue(m_loadingCount);
    // setValue on a modal dialog handles pending events, so the last ready answer may already have
    // run startPlay by now. The count is then back at 0 and this test does not start the play a
    // second time.
    if (m_loadingCount >= kLoadingTicks) {
        qInfo("loading timer's up, not every student's ready for video playing");
        startPlay();
    }
}

// Counts the students' ready answers. With three students the first two are only marked, and the
// third starts the play without waiting for the remaining ticks.
void TeacherVideoPlayerWidget::slot_receiveVideoControl(const ImMsgInfo &info, const ProtocolVideoControl &protocol)
{
    qInfo("slot_receiveVideoControl, uid:%s", qUtf8Printable(leftWhole(info.uid, 64)));
    if (protocol.type != VideoControlMessages::VIDEO_STUDENT_READY) {
        qCritical("unknown type:%d", protocol.type);
        return;
    }
    ClassVideoRoster *classRoster = roster();
    if (classRoster == nullptr) {
        qCritical("classWidget is null");
        return;
    }
    // Messages from outside the class must not count towards readiness.
    if (!classRoster->isClassMember(info.uid)) {
        qWarning().noquote() << QStringLiteral("%1 is not a class member.").arg(leftWhole(info.uid, 64));
        return;
    }
    // Written before the duplicate test, so repeated answers from a member are logged as well.
    writeEvent(VideoControlMessages::VIDEO_STUDENT_READY);
    // A repeated answer stops here; otherwise it would call startPlay again once everyone is
    // ready.
    if (classRoster->getVideoReadyForPlaying(info.uid)) {
        qCritical("uid:%s is already ready for playing", qUtf8Printable(info.uid));
        return;
    }
    // Marked before the question below, so that the answer includes this student.
    classRoster->setVideoReadyForPlaying(info.uid, true);
    if (classRoster->isAllStudentsReadyForPlaying()) {
        qInfo("all students are ready for playing, start play");
        startPlay();
    }
}

// Ends the wait, whether by answers or by time. The timer stops first so that no further tick can
// follow.
void TeacherVideoPlayerWidget::startPlay()
{
    qInfo("startPlay");
    m_loadingTimer->stop();
    m_loadingCount = 0;
    closeWaitDialog();
    // The same call serves the play/pause button, so on a running video it would act as a second
    // press. The test matters when a late answer completes the class after the time ran out.
    if (!m_controlUtil.isPlaying())
        m_controlUtil.onPlayButtonClicked();
}

void TeacherVideoPlayerWidget::on_btnPlayPause_clicked()
{
    qInfo("on_btnPlay_clicked");
    m_controlUtil.onPlayButtonClicked();
}

void TeacherVideoPlayerWidget::slot_onPlay()
{
    qInfo("slot_onPlay");
    shareRunningVideo(VideoControlMessages::VIDEO_PLAY);
}

void TeacherVideoPlayerWidget::slot_onPause()
{
    qInfo("slot_onPause");
    shareStoppedVideo(VideoControlMessages::VIDEO_PAUSE);
}

void TeacherVideoPlayerWidget::slot_onResume()
{
    qInfo("slot_onResume");
    shareRunningVideo(VideoControlMessages::VIDEO_RESUME);
}

// The finish is shared before close, while the window and its class data are still in use.
void TeacherVideoPlayerWidget::slot_onFinished()
{
    qInfo("close:slot_onFinished");
    shareStoppedVideo(VideoControlMessages::VIDEO_FINISHED);
    qInfo("close because of onFinished");
    close();
}

// Serves both play and resume. The player's own sound is muted on each of them, because the output
// may not have existed when the mixing was chosen.
void TeacherVideoPlayerWidget::shareRunningVideo(int type)
{
    writeEvent(type);
    m_playback.muteMixedPlayerSound();
    if (m_bAllStudentsCanPlayLocalVideo) {
        qInfo("canAllStudentsPlayLocalVideo is true");
        sendVideoControlProtocol(type);
        // Only on this road is the teacher's microphone turned off; with screen capture it stays
        // as it was.
        m_playback.muteSelfAudio();
    } else {
        qInfo("<VideoCapture> canAllStudentsPlayLocalVideo is false");
        startVideoScreenCapture();
    }
}

// The counterpart for pause and finish: on each road it takes back what shareRunningVideo did, the
// microphone or the capture.
void TeacherVideoPlayerWidget::shareStoppedVideo(int type)
{
    writeEvent(type);
    if (m_bAllStudentsCanPlayLocalVideo) {
        qInfo("canAllStudentsPlayLocalVideo is true");
        sendVideoControlProtocol(type);
        m_playback.unmuteSelfAudio();
    } else {
        qInfo("canAllStudentsPlayLocalVideo is false");
        SDKProxy::instance()->stopScreenCapture();
    }
}

// Captures just the picture widget, not the whole window, and does nothing when there is no
// picture.
void TeacherVideoPlayerWidget::startVideoScreenCapture()
{
    if (m_videoOutput != nullptr && m_videoOutput->widget() != nullptr)
        SDKProxy::instance()->startScreenCapture(m_videoOutput->widget(), QRect());
}

void TeacherVideoPlayerWidget::sendVideoControlProtocol(int type)
{
    VideoControlMessages::send(m_link.outbox, VideoControlMessages::make(type, m_classInfo, m_videoMaterial));
}

void TeacherVideoPlayerWidget::writeEvent(int operation)
{
    VideoControlMessages::writePlayVideoEvent(m_classInfo.class_id, operation, m_videoFilePath);
}

// deleteLater is used because this can run from within the dialog's own setValue. The pointer is
// cleared at once, since the QPointer would keep pointing at the closed dialog until the deletion.
void TeacherVideoPlayerWidget::closeWaitDialog()
{
    if (m_downloadProgressDlg) {
        m_downloadProgressDlg->close();
        m_downloadProgressDlg->deleteLater();
    }
    m_downloadProgressDlg = nullptr;
}

// Runs for every way of closing, the title bar included, so the clean-up sits here and not in the
// slots.
void TeacherVideoPlayerWidget::closeEvent(QCloseEvent *event)
{
    qInfo("close:closeEvent");
    m_controlUtil.reset();
    // Gives the microphone back even when the window closes in the middle of playing.
    m_playback.unmuteSelfAudio();
    m_loadingTimer->stop();
    // If it closes within the 200 ms delay, the pending start must not set off a play.
    m_playAloneTimer->stop();
    closeWaitDialog();
    // Ready marks left from this video would make the next one's answers look like duplicates, and
    // its play would start only when the time runs out.
    if (ClassVideoRoster *classRoster = roster())
        classRoster->resetAllStudentsVideoReadyStatus();
    else
        qCritical("close:classWidget is null");
    // Sent while the window is still whole; the deletion follows once the close is accepted.
    emit signal_close();
    qInfo("close:closeEvent leaves");
    CloseSignalWidget::closeEvent(event);
}

void TeacherVideoPlayerWidget::slot_to_close()
{
    qInfo("close:slot_to_close");
    m_controlUtil.reset();
    close();
}

void TeacherVideoPlayerWidget::slot_playFailed(const QtAV::AVError &error)
{
    qCritical("close:play failed, code:%d, text:%s", int(error.error()), qUtf8Printable(error.string()));
    // A stopped player left as if it still played shows a frozen picture while the students' copies run
    // on: the play ends for everyone as a finished one does (the window closes), and the teacher is told.
    const QPointer<QWidget> classWindow = m_classWindow;
    m_controlUtil.reset();
    // The box belongs to the class window because this one may be closed and waiting for deletion
    // by now, and would take the box with it.
    MessageBoxGate::critical(classWindow, translated("pelto"), translated("cannotplayvideo"));
}

// Needs no reset of its own, since closeEvent does it.
void TeacherVideoPlayerWidget::slot_videoplayer_start()
{
    qInfo("slot_videoplayer_start");
    close();
}
