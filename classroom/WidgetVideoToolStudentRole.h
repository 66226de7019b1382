// Tool bar of a student's tile: the student's microphone level and, for the teacher, the class
// controls for that student and the five-minute encourage count.
#pragma once

#include "classroom/ClassCapabilities.h"
#include "classroom/ClassMembers.h"
#include "classroom/WidgetVideoTool.h"

#include <memory>

class QTimer;

namespace Ui {
class WidgetVideoToolStudentRole;
}

class WidgetVideoToolStudentRole : public WidgetVideoTool
{
    Q_OBJECT
public:
    static constexpr int kEncourageLimit = 300;

    // A window that manages the members gets the class controls for the student and the encourage count.
    explicit WidgetVideoToolStudentRole(const ClassCapabilities &capabilities, QWidget *parent = nullptr);
    ~WidgetVideoToolStudentRole() override;

    void setVolume(int volume) override;
    void updateButtons(bool hovered, bool joined) override;
    void setVideoChecked(bool checked);
    void setZoomEnabled(bool enabled);
    void setZoomChecked(bool checked);
    void setEncourageCount(int count) { m_encourageCount = count; }
    int encourageCount() const { return m_encourageCount; }
    void restartEncourageTimer();
    void setAudioBtnEnabled(bool enabled);
    // The microphone, pen and courseware-click switches show what changed from `before` to `row`.
    void showSwitches(const ClassMember &row, const ClassMember &before);
    QTimer *encourageTimer() const { return m_encourageTimer; }
    bool isAudioEnabled() const { return m_audioEnabled; }
    bool isZoomed() const { return m_zoomed; }

signals:
    void signal_switchBigVideo();
    void signal_switchSmallVideo();
    void signal_clickePraise();
    void signal_setEnableAudio(bool enable);
    void signal_setEnableDraw(bool enable);
    void signal_setEnableVideo(bool enable);
    void signal_setEnableTrigger(bool enable);
    void signal_notifyToShowPriseTip();

public slots:
    void on_btnAudio_clicked();
    void on_btnDraw_clicked();
    void on_btnPraise_clicked();
    void on_btnZoom_clicked();
    void on_btnVideo_clicked();
    void waitForEncourageTimeout();
    void on_btnTriggerWeb_clicked();

private:
    void writeHighlightEvent(int mode) const;

    std::unique_ptr<Ui::WidgetVideoToolStudentRole> ui;
    const bool m_managesMembers;
    bool m_audioEnabled = true;
    bool m_drawEnabled = true;
    bool m_zoomed = false;
    bool m_videoEnabled = true;
    bool m_encourageStarted = false;
    bool m_triggerEnabled = false;
    int m_encourageLimit = kEncourageLimit;
    int m_encourageCount = 0;
    QTimer *m_encourageTimer = nullptr;
    qint64 m_classBegin = 0;
};
