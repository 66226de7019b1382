// What the class window does for the buttons of its form and of the drawing tool bar (colour, pen, chat,
// trophy, tips, helpdesk, zoom, page turning, class refresh, help); shared by the student's and the
// teacher's window.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class AnimationCoursewareView;
class ClassSession;
class IDrawingBoard;
class QPushButton;
class QString;
class WidgetAwardsList;
class WidgetColorPallet;
class WidgetInteraction;
class WidgetPens;
class WidgetWhiteBoard;

// Made by the class window once its board, courseware view, popups and tool bar exist.
class ClassToolButtons : public QObject
{
    Q_OBJECT
public:
    // Seconds after the begin time from which a student may go out to the after-class test.
    static constexpr int kHomeTestingAfterSeconds = 1200;

    struct Widgets
    {
        WidgetWhiteBoard *board = nullptr;
        AnimationCoursewareView *coursewareView = nullptr;
        WidgetColorPallet *pallet = nullptr;
        WidgetPens *pens = nullptr;
        WidgetInteraction *interaction = nullptr; // the drawing tool bar; none for a plain window
        QPushButton *tips = nullptr;
        QPushButton *zoomIn = nullptr;
        QPushButton *zoomOut = nullptr;
        QPushButton *zoomReset = nullptr;
        QPushButton *prevPage = nullptr;
        QPushButton *nextPage = nullptr;
        QPushButton *helpdesk = nullptr;
        QPushButton *updateClass = nullptr;
        // Where a popup over the board goes in the window's layout.
        std::function<QPoint(QWidget *popup)> placePopup;
    };

    ClassToolButtons(ClassSession &session, const Widgets &widgets);

    // The teacher's list of awards, made after the tool bar.
    void setAwardsList(WidgetAwardsList *list);

    // The drawing tool bar's host interface.
    IDrawingBoard *whiteBoard() const;
    // The palette type of the own roster record; 0 without a roster.
    int ownPaletteType() const;
    void colorClicked();
    void chatClicked();
    void trophyClicked();
    bool awardsShown() const { return m_awardsShown; }
    void penHovered(bool hovered);

    void tipsClicked();
    void helpdeskClicked();
    // Student: the after-class test opens once the class is far enough on; before, the student is told to wait.
    void openHomeTestingWhenDue();
    // step: +1 next page, -1 previous page.
    void turnPage(int step);
    // 1 zoom in, -1 zoom out, 0 reset.
    void zoom(int direction);

    static void openHelpUrl(QWidget *parent);
    static int deviceChangeMessageBox(QWidget *parent, const QString &messageKey);

signals:
    // The chat button, the tips button, and the helpdesk button: the teacher's helpdesk form, or for a student
    // the after-class test once the class is far enough on.
    void chatToggleRequested();
    void tipsToggleRequested();
    void helpdeskRequested();
    void homeTestingRequested();

protected:
    // The pen popup goes when the cursor leaves it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows a hidden popup placed over the board, hides a shown one.
    void togglePopup(QWidget *popup);
    QPoint placed(QWidget *popup) const;
    // The palette, the pen popup and the tool bar to the board and the brush hub.
    void wireDrawingTools();

    ClassSession &m_session;
    Widgets m_widgets;
    QPointer<WidgetAwardsList> m_awardsList;
    bool m_awardsShown = false;
};
