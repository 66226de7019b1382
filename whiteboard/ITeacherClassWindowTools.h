// The teacher's class window as its tool bar sees it: the teaching buttons go to its panels.
#pragma once

#include "whiteboard/IClassWindowTools.h"

class QPushButton;

class ITeacherClassWindowTools : public IClassWindowTools
{
public:
    virtual void slot_plan_btn_clicked(QPushButton *btn) = 0;
    virtual void slot_video_btn_clicked(QPushButton *btn) = 0;
    virtual void slot_audio_btn_clicked(QPushButton *btn) = 0;
    virtual void slot_desktop_btn_clicked(QPushButton *btn) = 0;
};
