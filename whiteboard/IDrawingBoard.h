// What a board (the PDF whiteboard or the H5 courseware view) offers the drawing tool bar's pen,
// text, erase and undo buttons.
#pragma once

class QObject;

class IDrawingBoard
{
public:
    virtual ~IDrawingBoard() = default;

    // The board itself: the tool bar's connections live as long as it does.
    virtual QObject *drawingBoardObject() = 0;
    virtual void on_btnPen_clicked(bool checked) = 0;
    virtual void on_btnText_clicked() = 0;
    virtual void on_btnErase_clicked() = 0;
    virtual void on_btnUndo_clicked() = 0;
};
