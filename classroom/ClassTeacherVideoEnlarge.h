// The class window's enlarged teacher video: taking the teacher's video from the tile into the
// draggable panel and back, placing the panel, and the one-time guide that points at the tile.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>

class ClassOverlayTurns;
class ClassSession;
class QWidget;
class TeacherEnlargeVideo;
class WidgetLargeVideoGuide;
class WidgetVideoItem;
class WidgetVideoItemList;

// Owned by the class window; tells where the teacher's video shows.
class ClassTeacherVideoEnlarge : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QWidget *window = nullptr; // the class window: the guide covers it, the panel centres over it
        QWidget *board = nullptr; // the board area, the panel's parent
        QWidget *column = nullptr; // the tile column, left of which the panel centres
        WidgetVideoItemList *tiles = nullptr;
        // Where the page is shown, in the board area's coordinates (the teacher's tips panel lies below it);
        // none or an empty one: the whole board area.
        std::function<QRect()> page;
        ClassOverlayTurns *turns = nullptr; // the guide waits its turn there; none: shown at once
        QWidget *pageTools = nullptr; // the bar with the page counter and its buttons, which the guide leaves clear
    };

    ClassTeacherVideoEnlarge(ClassSession &session, const Widgets &widgets);

    // The panel over the board the teacher's video is enlarged into, hidden, with the teacher's own zoom-out
    // button or without; the window keeps and deletes it and wires the button.
    TeacherEnlargeVideo *createView(bool zoomOutButton);
    // Shows the guide the first time for this user's settings store, when no other announcement covers the
    // page; it counts as shown once it is on screen.
    void showGuideOnce();
    void moveGuide(WidgetLargeVideoGuide *guide);
    // A shown guide covers the whole window and points at the tile again, at every repaint.
    void followWindow();
    void enlarge(WidgetVideoItem *item);
    // Centres the panel over the window's content, left of the tile column, moved up or down only as far as
    // keeps it on the page (never over the tips panel below it) where the page is tall enough for it.
    void placeEnlarged();
    void zoomOut();
    // The class leave hides the panel.
    void hideView();

    WidgetLargeVideoGuide *guide() const;

signals:
    // The view now showing the teacher's video, for the container's record of it.
    void userVideoViewChanged(const QString &uid, QWidget *view);

private:
    void revealGuide();

    ClassSession &m_session;
    Widgets m_widgets;
    TeacherEnlargeVideo *m_view = nullptr; // made by createView, deleted by the window
    QPointer<WidgetLargeVideoGuide> m_guide; // a child of the window, made at its first show
};
