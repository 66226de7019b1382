// The picture that tells a member the class was cancelled, with a short sound; a borderless top-level
// window that hides itself after nine seconds and then goes.
#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

namespace QtAV {
class AVPlayer;
}

namespace Ui {
class studentclasscancelprompt;
}

class studentclasscancelprompt : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHideAfterMs = 9000;
    static constexpr qreal kSoundVolume = 0.8;

    // Starts the sound and the hide timer at once; the caller places and shows the prompt.
    explicit studentclasscancelprompt(QWidget *parent = nullptr);
    ~studentclasscancelprompt() override;

    // The sound file beside the program.
    static QString soundFilePath();
    // Tests shorten the time the prompt stays; 0 or less restores kHideAfterMs.
    static void setHideAfterMsForTesting(int ms);

    QtAV::AVPlayer *player() const { return m_player; }
    QTimer *hideTimer() { return &m_hideTimer; }

private:
    std::unique_ptr<Ui::studentclasscancelprompt> ui;
    QtAV::AVPlayer *m_player = nullptr;
    QTimer m_hideTimer;
};
