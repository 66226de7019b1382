// Tool bar of the teacher's tile: the level of the teacher's microphone and, for the teacher
// herself, switches for her own microphone and camera.
#pragma once

#include "classroom/ClassCapabilities.h"
#include "classroom/WidgetVideoTool.h"

#include <functional>
#include <memory>

namespace Ui {
class WidgetVideoToolTeacherRole;
}

class WidgetVideoToolTeacherRole : public WidgetVideoTool
{
    Q_OBJECT
public:
    // Only a window that manages the members has the teacher's own switches: it is the teacher's.
    explicit WidgetVideoToolTeacherRole(const ClassCapabilities &capabilities, QWidget *parent = nullptr);
    ~WidgetVideoToolTeacherRole() override;

    void setVolume(int volume) override;
    void updateButtons(bool hovered, bool joined) override;
    bool getAudioEnableStatus() const;
    bool getVideoEnableStatus() const;
    void resetAudioButton();
    void resetVideoButton();
    void setAudioChecked(bool checked);
    void setAudioBtnEnabled(bool enabled);
    // The own microphone's switch (the engine's answer, 0 done); without one the button cannot switch it.
    void setLocalAudioSwitch(std::function<int(bool)> localAudio) { m_localAudio = std::move(localAudio); }

signals:
    void signal_setEnableVideo(bool enable);

public slots:
    void on_btnAudio_clicked();
    void on_btnVideo_clicked();

private:
    std::unique_ptr<Ui::WidgetVideoToolTeacherRole> ui;
    const bool m_managesMembers;
    bool m_videoEnabled = true;
    bool m_audioEnabled = true;
    std::function<int(bool)> m_localAudio;
};
