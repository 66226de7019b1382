// What the class window does for the buttons of its form and of the drawing tool bar (colour, pen, chat,
// trophy, tips, helpdesk, zoom, page turning, material switch, page-turn lock, help); shared by the
// student's and the teacher's window.
#pragma once

class ClassWidget;
class IDrawingBoard;
class QPushButton;
class QString;
class QWidget;

class ClassToolButtons
{
public:
    // Seconds after the begin time from which a student may go out to the after-class test.
    static constexpr int kHomeTestingAfterSeconds = 1200;

    // The form's buttons to their steps; the helpdesk and the class refresh buttons are the window's own.
    static void connectForm(ClassWidget &window, QPushButton *helpdesk, QPushButton *updateClass);
    // The palette, the pen popup and the interaction panel to the board and the brush hub.
    static void wireDrawingTools(ClassWidget &window);
    static IDrawingBoard *whiteBoard(ClassWidget &window);
    // Shows a hidden popup placed over the board, hides a shown one.
    static void togglePopup(ClassWidget &window, QWidget *popup);
    static void colorClicked(ClassWidget &window);
    static void chatClicked(ClassWidget &window);
    static void trophyClicked(ClassWidget &window);
    static void penHovered(ClassWidget &window, bool hovered);
    static void tipsClicked(ClassWidget &window);
    static void helpdeskClicked(ClassWidget &window);
    // step: +1 next page, -1 previous page.
    static void turnPage(ClassWidget &window, int step);
    // 1 zoom in, -1 zoom out, 0 reset.
    static void zoom(ClassWidget &window, int direction);
    static void switchClicked(ClassWidget &window);
    static void openHelpUrl(ClassWidget &window);
    static int deviceChangeMessageBox(ClassWidget &window, const QString &messageKey);
};
