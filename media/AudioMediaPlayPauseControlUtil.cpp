#include "media/AudioMediaPlayPauseControlUtil.h"

#include "widgets/StyleSheetUtil.h"

#include <QWidget>

AudioMediaPlayPauseControlUtil::AudioMediaPlayPauseControlUtil(QObject *parent)
    : QObject(parent)
{ }

void AudioMediaPlayPauseControlUtil::setPlayButton(QWidget *button, const QString &playImage, const QString &pauseImage)
{
    m_playButton = button;
    m_playImage = playImage;
    m_pauseImage = pauseImage;
}

void AudioMediaPlayPauseControlUtil::onPlayButtonClicked()
{
    qInfo("onPlayButtonClicked");
    if (!m_isPlaying) {
        qInfo("isPlaying false");
        onPlay();
    } else if (!m_isPaused) {
        qInfo("not paused, do pause");
        onPause();
    } else {
        qInfo("already paused, resume");
        onResume();
    }
}

void AudioMediaPlayPauseControlUtil::onPlay()
{
    qInfo("onPlay");
    setIsPlaying(true);
    qInfo("makePlayButtonPauseStatus");
    showImage(m_pauseImage);
    emit signal_onPlay();
}

void AudioMediaPlayPauseControlUtil::onPause()
{
    setIsPaused(true);
    showImage(m_playImage);
    emit signal_onPause();
}

void AudioMediaPlayPauseControlUtil::onResume()
{
    setIsPaused(false);
    qInfo("makePlayButtonPauseStatus");
    showImage(m_pauseImage);
    emit signal_onResume();
}

void AudioMediaPlayPauseControlUtil::onFinished()
{
    qInfo("onFinished");
    setIsPlaying(false);
    setIsPaused(false);
    showImage(m_playImage);
}

void AudioMediaPlayPauseControlUtil::setIsPlaying(bool value)
{
    qInfo("setIsPlaying %d", int(value));
    m_isPlaying = value;
}

void AudioMediaPlayPauseControlUtil::setIsPaused(bool value)
{
    qInfo("setIsPaused %d", int(value));
    m_isPaused = value;
}

void AudioMediaPlayPauseControlUtil::showImage(const QString &image)
{
    if (m_playButton)
        StyleSheetUtil::setBorderImage(m_playButton, QStringLiteral("QPushButton"), image);
}
