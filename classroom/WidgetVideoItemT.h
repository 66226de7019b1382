// The teacher's video tile, with the teacher's tool bar and the enlarge button.
#pragma once

#include "classroom/WidgetVideoItem.h"

class WidgetVideoToolTeacherRole;

class WidgetVideoItemT : public WidgetVideoItem
{
    Q_OBJECT
public:
    explicit WidgetVideoItemT(const ClassCapabilities &capabilities, QWidget *parent = nullptr);

    void setLocalAudioSwitch(std::function<int(bool)> localAudio) override;
    void setAudioMuted(bool muted) override;
    void setAudioBtnEnabled(bool enabled) override;
    void modifyTchVideoBtnStyle() override;
    void updateVideoAudioBtnStatus() override;
    WidgetVideoToolTeacherRole *tool() const { return m_tool; }

signals:
    // Emitted as the last step of on_btnVideoEnlarge_clicked(), after the presses that switch on a
    // muted microphone or camera.
    void signal_enlargeBigVideo(WidgetVideoItem *widget);

public slots:
    void slot_setEnableVideo(bool bEnable);
    void on_btnVideoEnlarge_clicked() override;

private:
    // Created in the constructor with the tile as its parent; the methods use it without a null
    // check, so it must stay set for the tile's whole life.
    WidgetVideoToolTeacherRole *m_tool = nullptr;
};
