// One of the two device check pages, the student's wizard or the teacher's page, driven by its
// buttons from the speaker step on: what the sound and microphone tests do alike on both.
#pragma once

#include "device/DeviceTestState.h"

#include <QWidget>

#include <memory>

class QAbstractButton;
class QProgressBar;

namespace pelto::test {

class CheckPage
{
public:
    enum Step
    {
        Speaker = 0,
        Microphone = 1,
        Camera = 2,
    };

    // Shown on the given step; earlier steps are answered yes.
    CheckPage(bool wizard, Step step);

    bool isWizard() const { return m_wizard; }
    QWidget *page() const { return m_page; }
    // The step asked about now (the report counts as 3).
    int step() const;
    const DeviceTestState &state() const;

    // The speaker step's play button: starts or stops the test sound.
    void playTestSound() const;
    // Whether the play button shows the sound as playing.
    bool showsPlaying() const;
    QProgressBar *volumeBar() const;

    // The step's answer buttons.
    void answerSpeaker(bool yes) const;
    void answerMicrophone(bool yes) const;

    QAbstractButton *recordButton() const;
    void record() const;
    // One second of the recording's countdown.
    void tick() const;

private:
    bool m_wizard;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_page = nullptr;
};

} // namespace pelto::test
