/*
 * Keeps two flags, playing and paused, and the button image that fits them. A click is sent to
 * play, pause or resume through virtual calls, so a subclass can drive its player first and then
 * call the version here for the state, the image and the signal. Finishing clears both flags but
 * emits nothing here.
 */
#include "media/MediaPlayPauseControlUtil.h"

#include "widgets/StyleSheetUtil.h"

#include <QWidget>

MediaPlayPauseControlUtil::MediaPlayPauseControlUtil(QObject *parent)
    : QObject(parent)
{ }

void MediaPlayPauseControlUtil::setPlayButton(QWidget *button, const QString &playImage, const QString &pauseImage)
{
    m_playButton = button;
    m_playImage = playImage;
    m_pauseImage = pauseImage;
}

void MediaPlayPauseControlUtil::onPlayButtonClicked()
{
    qInfo("onPlayButtonClicked");
    // m_isPlaying stays true during a pause, so it is tested first, and m_isPaused then tells a
    // pause from a resume.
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

void MediaPlayPauseControlUtil::onPlay()
{
    qInfo("onPlay");
    setIsPlaying(true);
    qInfo("makePlayButtonPauseStatus");
    // The image shows what the next click does: the pause image while playing, the play image
    // while paused or finished.
    showImage(m_pauseImage);
    emit signal_onPlay();
}

void MediaPlayPauseControlUtil::onPause()
{
    setIsPaused(true);
    showImage(m_playImage);
    emit signal_onPause();
}

void MediaPlayPauseControlUtil::onResume()
{
    qInfo("MediaPlayPauseControlUtil:onResume");
    resumeLook();
}

void MediaPlayPauseControlUtil::resumeLook()
{
    setIsPaused(false);
    qInfo("makePlayButtonPauseStatus");
    showImage(m_pauseImage);
    emit signal_onResume();
}

void MediaPlayPauseControlUtil::onFinished()
{
    qInfo("onFinished");
    setIsPlaying(false);
    setIsPaused(false);
    showImage(m_playImage);
}

void MediaPlayPauseControlUtil::setIsPlaying(bool value)
{
    qInfo("setIsPlaying %d", int(value));
    m_isPlaying = value;
}

void MediaPlayPauseControlUtil::setIsPaused(bool value)
{
    qInfo("setIsPaused %d", int(value));
    m_isPaused = value;
}

void MediaPlayPauseControlUtil::showImage(const QString &image)
{
    if (m_playButton)
        StyleSheetUtil::setBorderImage(m_playButton, QStringLiteral("QPushButton"), image);
}
