// The class window as the drawing tool bars see it. The class window creates the tool bars with
// itself as parent and implements this; whiteboard/ cannot include the class window's folder.
#pragma once

class IDrawingBoard;

class IClassWindowTools
{
public:
    virtual ~IClassWindowTools() = default;

    // The boards the drawing buttons may drive; null before the class window has made them.
    virtual IDrawingBoard *drawingWhiteBoard() = 0;
    virtual IDrawingBoard *drawingCoursewareView() = 0;
    // The palette type of the current member's roster record (1 or 2).
    virtual int getCurrentUserPaletteType() = 0;

    virtual void on_btnPen_clicked() = 0;
    virtual void on_btnPen_hovered_changed(bool hovered) = 0;
    virtual void on_btnColor_clicked() = 0;
    virtual void on_btnChat_clicked() = 0;
    virtual void on_btnTrophy_clicked() = 0;
};
