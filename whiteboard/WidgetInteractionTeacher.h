// The teacher's drawing tool bar: trophy, pen, text, undo, eraser, colour, the four teaching
// buttons and chat.
#pragma once

#include "whiteboard/WidgetInteraction.h"

#include <memory>

namespace Ui {
class WidgetInteractionTeacher;
}

class WidgetInteractionTeacher : public WidgetInteraction
{
    Q_OBJECT
public:
    explicit WidgetInteractionTeacher(QWidget *parent);
    ~WidgetInteractionTeacher() override;

    void setDrawToolsEnabled(bool enable) override;
    // Of plan, video, audio and screen sharing, only button stays enabled.
    void enableOnlyTeachingBtn(QPushButton *button);
    // The four teaching buttons enabled and unchecked.
    void resetTeachingBtns();

signals:
    void signal_plan_btn_clicked(QPushButton *btn);
    void signal_video_btn_clicked(QPushButton *btn);
    void signal_audio_btn_clicked(QPushButton *btn);
    void signal_desktop_btn_clicked(QPushButton *btn);
    void signal_trophy_btn_clicked(QPushButton *btn);

public slots:
    void on_btnTeachingPlan_clicked();
    void on_btnTeachingVideo_clicked();
    void on_btnTeachingAudio_clicked();
    void on_btnTeachingTrophy_clicked();
    void slot_setColorBtnImg(int idx) override;

protected:
    bool reportsDisabledPenHover() const override { return true; }

private:
    QVector<QPushButton *> teachingButtons() const;

    std::unique_ptr<Ui::WidgetInteractionTeacher> ui;
};
