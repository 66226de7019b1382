/*
 * Runs an audio row's transitions twice over, first on the engine's mix and then on the inherited
 * player and widgets. setAudioFile must come before the first play, because the mix takes its path
 * from there. Play, pause, resume and finish each pass through m_mixing and then the base method,
 * so both follow the same state.
 */
#include "media/AudioMediaWithAgoraMixingControlUtil.h"

#include "net/ElapsedTimeLog.h"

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
    m_mixing.filePath = audioFilePath;
    timeLog.print();
}

void AudioMediaWithAgoraMixingControlUtil::onPlay()
{
    // The result is kept until the base has run, so the unmute below has the last word over the
    // player. An empty path does not count as a failed start and leaves the mute alone.
    const bool startFailed = !m_mixing.start();
    AudioMediaControlUtil::onPlay();
    // Nothing is mixed, so the material must be heard from the player itself.
    if (startFailed && m_mediaPlayer)
        m_mediaPlayer->setMuted(false);
}

void AudioMediaWithAgoraMixingControlUtil::onPause()
{
    qInfo("onPause");
    m_mixing.pause();
    AudioMediaControlUtil::onPause();
}

void AudioMediaWithAgoraMixingControlUtil::onResume()
{
    qInfo("onResume");
    m_mixing.resume();
    AudioMediaControlUtil::onResume();
}

void AudioMediaWithAgoraMixingControlUtil::onFinished()
{
    qInfo("onFinished");
    m_mixing.finish(EngineAudioMixing::StopBy::AllFiles);
    AudioMediaControlUtil::onFinished();
}
