/*
 * Prepares a class video's player and makes sure its play button is pressed once per play.
 * createPlayer has to run first, since openMaterial returns at once without a player. openMaterial
 * picks the local copy or the stream and may hand a separate sound track to the utility through
 * mixAudio. A play command and the fallback timeout both end in pressPlay, and
 * m_didVideoPlayMsgReceived lets only the first of them through. pressPlay also switches the own
 * microphone off, which lasts until unmuteSelfAudio.
 */
#include "media/ClassVideoPlayback.h"

#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "media/MediaWithAgoraMixingControlUtil.h"
#include "net/HttpUtil.h"
#include "net/MaterialRecords.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioOutput.h"
#include "session/AppContext.h"

#include <QDebug>
#include <QSysInfo>
#include <QTimer>

ClassVideoPlayback::ClassVideoPlayback(MediaWithAgoraMixingControlUtil *util, QObject *parent)
    : QObject(parent)
    , m_util(util)
{
    // Single-shot, so one start gives at most one timeout, 4000 ms later; pressPlay stops it when
    // a play comes sooner.
    m_fallbackTimer = new QTimer(this);
    m_fallbackTimer->setSingleShot(true);
    m_fallbackTimer->setInterval(kNoPlayFallbackMs);
    connect(m_fallbackTimer, &QTimer::timeout, this, &ClassVideoPlayback::playUnlessCommanded);
}

QtAV::AVPlayer *ClassVideoPlayback::createPlayer(QObject *owner, bool logSystem)
{
    // The owner deletes the player, and m_player is a plain pointer that is not cleared then, so
    // the owner must live as long as this object uses the player.
    m_player = new QtAV::AVPlayer(owner);
    m_player->setVideoDecoderPriority({QStringLiteral("FFmpeg")});
    if (logSystem)
        qInfo() << "QSysInfo::WindowsVersion:" << QSysInfo::prettyProductName();
    return m_player;
}

void ClassVideoPlayback::openMaterial(const VideoMaterial &material)
{
    if (!m_player)
        return;
    // video_sm wins whenever it is set, and the download is looked up under the chosen URL only.
    // With both set, a local copy of video alone does not count and video_sm is streamed.
    const QString url = material.video_sm.isEmpty() ? material.video : material.video_sm;
    const QString folder = downloadResourceDir();
    if (!url.isEmpty() && isFileAlreadyDownloaded(url, folder)) {
        qInfo("shouldLocalPlayVideo");
        m_localVideoPath = localFilePathForUrl(url, folder);
        // This path only says where the track belongs on disk. Whether the file is there is
        // decided by audioDownloaded, so a filled localAudioPath() is no proof of a download.
        m_localAudioPath = material.voice.isEmpty() ? QString() : localFilePathForUrl(material.voice, folder);
        const bool audioDownloaded = !material.voice.isEmpty() && isFileAlreadyDownloaded(material.voice, folder);
        m_player->setFile(m_localVideoPath);
        // The sound output comes with the opened medium: a stopped player shows none yet, and the
        // mute is applied again as the play starts.
        const bool hasOutput = m_player->audio() != nullptr || m_player->state() == QtAV::AVPlayer::StoppedState;
        if (!hasOutput)
            qCritical("audioOutput is null");
        // "Older than Windows 7" never holds here.
        const bool isOldOSVersion = false;
        const bool isAudioMixing = AppContext::instance()->isVideoPlayAudioMixing();
        qInfo().noquote() << QStringLiteral("play arements:isAudioMixing:%1, isOldOSVersion:%2, isAudioDownloaded:%3")
                                 .arg(int(isAudioMixing))
                                 .arg(int(isOldOSVersion))
                                 .arg(int(audioDownloaded));
        // All the conditions must hold before the sound is handed to the engine. If one fails,
        // mixAudio is not called and the player's mute is left as it is.
        if (isAudioMixing && !isOldOSVersion && hasOutput && audioDownloaded)
            mixAudio(QString(), m_localAudioPath);
        else
            qCritical("isAudioDownloaded false");
    } else {
        qCritical("isVideoDownloaded false");
        qWarning("not shouldLocalPlayVideo, play online");
        qInfo("setMedia url:%s", qUtf8Printable(url));
        m_player->setFile(url);
    }
}

void ClassVideoPlayback::mixAudio(const QString &audioUrl, const QString &audioFilePath)
{
    // Set before the mute, because muteMixedPlayerSound returns early while this flag is false.
    m_mixesAudio = true;
    muteMixedPlayerSound();
    m_util->setAudioFile(audioUrl, audioFilePath);
}

void ClassVideoPlayback::muteMixedPlayerSound()
{
    // A mix the engine refused leaves the player's own sound on (the utility unmutes it).
    if (!m_mixesAudio || !m_player)
        return;
    // Before the play starts the engine has not answered yet, so the mute goes ahead. Once
    // playing, a mix that is not started means the player is the only source of the sound.
    if (m_util->isPlaying() && !m_util->isAudioMixingStarted())
        return;
    // Without an output nothing is muted and nothing is remembered, so the call has to be repeated
    // once the output exists.
    if (QtAV::AudioOutput *audio = m_player->audio())
        audio->setMute(true);
}

void ClassVideoPlayback::setMicrophone(std::function<void(bool on)> microphone)
{
    m_microphone = std::move(microphone);
}

void ClassVideoPlayback::setMicrophoneRestorer(std::function<void()> restorer)
{
    m_microphoneRestorer = std::move(restorer);
}

void ClassVideoPlayback::muteSelfAudio()
{
    qInfo("mute self audio");
    // Set even when no microphone switch was given, so the matching unmute still sends its signal.
    m_selfAudioMuted = true;
    SignalQueueMgr::instance()->signalplayingVideo(true);
    if (m_microphone)
        m_microphone(false);
}

void ClassVideoPlayback::unmuteSelfAudio()
{
    if (!m_selfAudioMuted)
        return;
    qInfo("unmute self audio");
    // Cleared before the callbacks run, so an unmute called from inside one of them does nothing.
    m_selfAudioMuted = false;
    SignalQueueMgr::instance()->signalplayingVideo(false);
    // A restorer replaces the switch completely: if it decides to keep the microphone off, nothing
    // here turns it on. With neither set, only the signal goes out.
    if (m_microphoneRestorer)
        m_microphoneRestorer();
    else if (m_microphone)
        m_microphone(true);
}

void ClassVideoPlayback::onPlay()
{
    qInfo("onplay:onPlay");
    // A fallback play sets the same flag. If the timer fired at 4 s, a command arriving at 5 s
    // stops here and does not press the button a second time.
    if (m_didVideoPlayMsgReceived) {
        qCritical("onplay:didVideoPlayMsgReceived is already true");
        return;
    }
    pressPlay();
}

void ClassVideoPlayback::playUnlessCommanded()
{
    qInfo("onplay:slot_timer_on_no_video_play_msg");
    if (m_didVideoPlayMsgReceived)
        return;
    qCritical("onplay:didVideoPlayMsgReceived not, play it myself");
    pressPlay();
}

void ClassVideoPlayback::pressPlay()
{
    // Set before the button is pressed, so a play command that arrives during that call is already
    // ignored.
    m_didVideoPlayMsgReceived = true;
    m_fallbackTimer->stop();
    qInfo("mediaUtil.onPlayButtonClicked");
    m_util->onPlayButtonClicked();
    muteSelfAudio();
}
