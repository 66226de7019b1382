#include "media/MediaWithAgoraMixingControlUtil.h"

#include "net/EntityNetworkReplyHolder.h"
#include "net/RequestAudioInfos.h"
#include "net/StudentApis.h"
#include "platform/media/AVPlayer.h"
#include "platform/media/AudioOutput.h"
#include "rtc/SDKProxy.h"

MediaWithAgoraMixingControlUtil::MediaWithAgoraMixingControlUtil(QObject *parent)
    : MediaControlUtil(parent)
{ }

MediaWithAgoraMixingControlUtil::~MediaWithAgoraMixingControlUtil()
{
    if (m_avInfoReply) {
        qInfo("delete reply");
        delete m_avInfoReply.data();
    }
}

void MediaWithAgoraMixingControlUtil::setIsOnlyLocalhasVoice(bool value)
{
    qInfo("setIsOnlyLocalhasVoice value:%d", int(value));
    m_isOnlyLocalhasVoice = value;
}

void MediaWithAgoraMixingControlUtil::setAudioFile(const QString &audioUrl, const QString &audioFilePath)
{
    qInfo("setAudioFile audioUrl:%s, audioFilePath:%s", qUtf8Printable(audioUrl), qUtf8Printable(audioFilePath));
    m_audioUrl = audioUrl;
    m_audioFilePath = audioFilePath;
    if (audioUrl.isEmpty())
        return;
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
    qInfo("onPlay, isOnlyLocalhasVoice:%d", int(m_isOnlyLocalhasVoice));
    bool startFailed = false;
    if (m_audioFilePath.isEmpty()) {
        qCritical("audioFilePath is empty");
    } else {
        const int ret = SDKProxy::instance()->startAudioMixing(m_audioFilePath, m_isOnlyLocalhasVoice);
        startFailed = ret != 0;
        // Only a mix the engine accepted is stopped at the finish.
        if (startFailed)
            qCritical("startAudioMixing failed, ret:%d", ret);
        else
            m_bStartAudioMixing = true;
    }
    MediaControlUtil::onPlay();
    // Nothing is mixed, so the material must be heard from the player itself (its sound track is
    // known once the player has opened the medium).
    if (startFailed && m_mediaPlayer && m_mediaPlayer->audio())
        m_mediaPlayer->audio()->setMute(false);
}

void MediaWithAgoraMixingControlUtil::onPause()
{
    if (!m_audioFilePath.isEmpty())
        SDKProxy::instance()->pauseAudioMixing();
    else
        qCritical("audioFilePath is empty");
    MediaControlUtil::onPause();
}

void MediaWithAgoraMixingControlUtil::onResume()
{
    qInfo("MediaWithAgoraMixingControlUtil:onResume");
    if (!m_audioFilePath.isEmpty())
        SDKProxy::instance()->resumeAudioMixing();
    else
        qCritical("audioFilePath is empty");
    MediaControlUtil::onResume();
}

void MediaWithAgoraMixingControlUtil::onFinished()
{
    if (m_bStartAudioMixing) {
        SDKProxy::instance()->stopAudioMixing(m_audioFilePath);
        m_bStartAudioMixing = false;
    } else {
        qWarning("bStartAudioMixing is not started");
    }
    MediaControlUtil::onFinished();
}
