// What the role class windows do for the drawing tool bar's own buttons (colour, chat, trophy) and which
// boards its drawing buttons drive; shared by the student's and the teacher's window.
#pragma once

class ClassWidget;
class IDrawingBoard;
class QWidget;

class ClassToolButtons
{
public:
    static IDrawingBoard *whiteBoard(ClassWidget &window);
    // Shows a hidden popup placed over the board, hides a shown one.
    static void togglePopup(ClassWidget &window, QWidget *popup);
    static void colorClicked(ClassWidget &window);
    static void chatClicked(ClassWidget &window);
    static void trophyClicked(ClassWidget &window);
};
