// Play / pause state of a video player and the look of its play button; the audio rows share it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

class MediaPlayPauseControlUtil : public QObject
{
    Q_OBJECT
public:
    explicit MediaPlayPauseControlUtil(QObject *parent = nullptr);

    bool isPlaying() const { return m_isPlaying; }
    bool isPaused() const { return m_isPaused; }
    // Nothing is shown until the next state change.
    void setPlayButton(QWidget *button, const QString &playImage, const QString &pauseImage);

signals:
    void signal_onPlay();
    void signal_onPause();
    void signal_onResume();

public slots:
    // The one entry of a play button's click handler: play, pause or resume by the state.
    virtual void onPlayButtonClicked();
    virtual void onFinished();
    virtual void onPlay();
    virtual void onPause();
    virtual void onResume();

protected:
    // The state and button change of a resume, without the log line naming this class.
    void resumeLook();
    void setIsPlaying(bool value);
    void setIsPaused(bool value);
    void showImage(const QString &image);

    bool m_isPlaying = false;
    bool m_isPaused = false;
    QPointer<QWidget> m_playButton;
    QString m_playImage;
    QString m_pauseImage;
};

// A player window and its control (video or audio): the control becomes the window's child, and its four
// transitions reach the window's slot_onPlay, slot_onPause, slot_onResume and slot_onFinished.
template<typename Control, typename Window> void followControl(Control &control, Window *window)
{
    control.setParent(window);
    QObject::connect(&control, &MediaPlayPauseControlUtil::signal_onPlay, window, &Window::slot_onPlay);
    QObject::connect(&control, &MediaPlayPauseControlUtil::signal_onPause, window, &Window::slot_onPause);
    QObject::connect(&control, &MediaPlayPauseControlUtil::signal_onResume, window, &Window::slot_onResume);
    QObject::connect(&control, &Control::signal_onFinished, window, &Window::slot_onFinished);
}
