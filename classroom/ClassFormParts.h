// The widgets of the class window's form that its components drive, named as in the form.
#pragma once

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWidget;
class SwitchModeCombobox;

// Filled once by the class window after its form is set up; the window owns every widget.
struct ClassFormParts
{
    QPushButton *btnTips = nullptr;
    QPushButton *btnZoomIn = nullptr;
    QPushButton *btnZoomOut = nullptr;
    QPushButton *btnZoomReset = nullptr;
    QPushButton *btnPrePage = nullptr;
    QPushButton *btnNextPage = nullptr;
    QPushButton *btnTurnPageControll = nullptr;
    QPushButton *btnSwitch = nullptr;
    QLabel *btnPageNum = nullptr;
    QVBoxLayout *Layout_wd = nullptr; // the material area: board, courseware view or the tips splitter
    QWidget *widget_spacer = nullptr;
    QWidget *widgetVideo = nullptr;
    QVBoxLayout *verticalLayoutVideo = nullptr; // the tile column
    QLabel *labelOccupied = nullptr;
    SwitchModeCombobox *widget_switchmode = nullptr;
    QWidget *widget_wb = nullptr;
    QWidget *widget_tool = nullptr;
    QLabel *labelTimeProgress = nullptr;
    QProgressBar *progressBarCourseTiming = nullptr;
    QLabel *labelCourseTiming = nullptr;
    QLabel *beiJingTimeLable = nullptr;
    QWidget *widget_whiteboard = nullptr; // the teacher's tips splitter lives in it
};
