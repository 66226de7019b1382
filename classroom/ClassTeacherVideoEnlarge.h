// The class window's enlarged teacher video: taking the teacher's video from the tile into the
// draggable panel and back, placing the panel, and the one-time guide that points at the tile.
#pragma once

#include <QPointer>

class ClassSession;
class QWidget;
class TeacherEnlargeVideo;
class WidgetLargeVideoGuide;
class WidgetVideoItem;
class WidgetVideoItemList;

// Owned by the class window; follows the session and tells it where the teacher's video shows.
class ClassTeacherVideoEnlarge
{
public:
    struct Widgets
    {
        QWidget *window = nullptr; // the class window: the guide covers it, the panel centres over it
        QWidget *board = nullptr; // the board area, the panel's parent
        QWidget *column = nullptr; // the tile column, left of which the panel centres
        WidgetVideoItemList *tiles = nullptr;
    };

    ClassTeacherVideoEnlarge(ClassSession &session, const Widgets &widgets);

    // The panel over the board the teacher's video is enlarged into, hidden; the window keeps and deletes it.
    TeacherEnlargeVideo *createView();
    // Shows the guide the first time for this user's settings store.
    void showGuideOnce();
    void moveGuide(WidgetLargeVideoGuide *guide);
    // A shown guide covers the whole window and points at the tile again, at every repaint.
    void followWindow();
    void enlarge(WidgetVideoItem *item);
    // Centres the panel over the window's content, left of the tile column.
    void placeEnlarged();
    void zoomOut();
    // The class leave hides the panel.
    void hideView();

    WidgetLargeVideoGuide *guide() const;

private:
    ClassSession &m_session;
    Widgets m_widgets;
    TeacherEnlargeVideo *m_view = nullptr; // made by createView, deleted by the window
    QPointer<WidgetLargeVideoGuide> m_guide; // a child of the window, made at its first show
};
