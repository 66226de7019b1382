/*
 * Runs the engine's audio mixing in step with the base class's player. Play, pause and resume go
 * to m_mixing first and then to the base class, which moves the player, the state and the button;
 * on a reset, mixing ends after the player has stopped. setAudioFile also requests the sound
 * file's details, and the answer sets the whole duration that the time label and the end guard
 * use.
 */
#include "media/MediaWithAgoraMixingControlUtil.h"

#include "net/EntityNetworkReplyHolder.h"
#include "net/RequestAudioInfos.h"
#include "net/StudentApis.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioOutput.h"

MediaWithAgoraMixingControlUtil::MediaWithAgoraMixingControlUtil(QObject *parent)
    : MediaControlUtil(parent)
{ }

MediaWithAgoraMixingControlUtil::~MediaWithAgoraMixingControlUtil()
{
    // The request was made with this control's parent, not with the control itself, so a reply
    // still held is deleted here.
    if (m_avInfoReply) {
        qInfo("delete reply");
        delete m_avInfoReply.data();
    }
}

void MediaWithAgoraMixingControlUtil::setIsOnlyLocalhasVoice(bool value)
{
    qInfo("setIsOnlyLocalhasVoice value:%d", int(value));
    m_mixing.onlyLocalHasVoice = value;
}

void MediaWithAgoraMixingControlUtil::setAudioFile(const QString &audioUrl, const QString &audioFilePath)
{
    qInfo("setAudioFile audioUrl:%s, audioFilePath:%s", qUtf8Printable(audioUrl), qUtf8Printable(audioFilePath));
    m_audioUrl = audioUrl;
    m_mixing.filePath = audioFilePath;
    // The file path is already stored for the mixing; without a URL there is nothing to ask, and
    // the whole duration stays as it was.
    if (audioUrl.isEmpty())
        return;
    // The previous file's query is dropped, so its late answer cannot set the duration of the new
    // file.
    if (m_avInfoReply)
        delete m_avInfoReply.data();
    m_avInfoReply = StudentApis::instance()->getByUrl(parent(), audioUrl + QStringLiteral("?avinfo"));
    if (m_avInfoReply)
        connect(m_avInfoReply.data(), &EntityNetworkReplyHolder::signal_onRawSuccess, this,
            &MediaWithAgoraMixingControlUtil::slot_onSuccess_getAvInfoFromQiNiu);
}

void MediaWithAgoraMixingControlUtil::slot_onSuccess_getAvInfoFromQiNiu(const QString &response)
{
    qInfo("slot_onSuccess_getAvInfoFromQiNiu response:%s", qUtf8Printable(response));
    const int duration = parseAudioDuration(response);
    qInfo("<PlayingProgress> duration:%d", duration);
    updateWholeTime(duration);
}

void MediaWithAgoraMixingControlUtil::onPlay()
{
    const bool startFailed = !m_mixing.start();
    MediaControlUtil::onPlay();
    // Nothing is mixed, so the material must be heard from the player itself (its sound track is
    // known once the player has opened the medium).
    if (startFailed && m_mediaPlayer && m_mediaPlayer->audio())
        m_mediaPlayer->audio()->setMute(false);
}

void MediaWithAgoraMixingControlUtil::onPause()
{
    m_mixing.pause();
    MediaControlUtil::onPause();
}

void MediaWithAgoraMixingControlUtil::onResume()
{
    qInfo("MediaWithAgoraMixingControlUtil:onResume");
    m_mixing.resume();
    MediaControlUtil::onResume();
}

void MediaWithAgoraMixingControlUtil::onFinished()
{
    m_mixing.finish(EngineAudioMixing::StopBy::ThisFile);
    MediaControlUtil::onFinished();
}
