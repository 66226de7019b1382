#include "media/AudioMediaWithAgoraMixingControlUtil.h"

#include "net/ElapsedTimeLog.h"
#include "rtc/SDKProxy.h"

AudioMediaWithAgoraMixingControlUtil::AudioMediaWithAgoraMixingControlUtil(QObject *parent)
    : AudioMediaControlUtil(parent)
{
    qInfo("ctor");
}

AudioMediaWithAgoraMixingControlUtil::~AudioMediaWithAgoraMixingControlUtil()
{
    qInfo("destructor");
}

void AudioMediaWithAgoraMixingControlUtil::setAudioFile(const QString &audioUrl, const QString &audioFilePath)
{
    ElapsedTimeLog timeLog(QStringLiteral("OpenAudioWidget"),
        QStringLiteral("%1:%2")
            .arg(QStringLiteral("AudioMediaWithAgoraMixingControlUtil::setAudioFile"))
            .arg(__LINE__));
    qInfo("setAudioFile audioUrl:%s, audioFilePath:%s", qUtf8Printable(audioUrl), qUtf8Printable(audioFilePath));
    m_audioUrl = audioUrl;
    m_audioFilePath = audioFilePath;
    timeLog.print();
}

void AudioMediaWithAgoraMixingControlUtil::onPlay()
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
    AudioMediaControlUtil::onPlay();
    // Nothing is mixed, so the material must be heard from the player itself.
    if (startFailed && m_mediaPlayer)
        m_mediaPlayer->setMuted(false);
}

void AudioMediaWithAgoraMixingControlUtil::onPause()
{
    qInfo("onPause");
    if (!m_audioFilePath.isEmpty())
        SDKProxy::instance()->pauseAudioMixing();
    else
        qCritical("audioFilePath is empty");
    AudioMediaControlUtil::onPause();
}

void AudioMediaWithAgoraMixingControlUtil::onResume()
{
    qInfo("onResume");
    if (!m_audioFilePath.isEmpty())
        SDKProxy::instance()->resumeAudioMixing();
    else
        qCritical("audioFilePath is empty");
    AudioMediaControlUtil::onResume();
}

void AudioMediaWithAgoraMixingControlUtil::onFinished()
{
    qInfo("onFinished");
    if (m_bStartAudioMixing) {
        SDKProxy::instance()->stopAllAudioMixing();
        m_bStartAudioMixing = false;
    } else {
        qWarning("bStartAudioMixing is not started");
    }
    AudioMediaControlUtil::onFinished();
}
