// The class window's enlarged teacher video: taking the teacher's video from the tile into the
// draggable panel and back, placing the panel, and the one-time guide that points at the tile.
#pragma once

#include <QPointer>

class ClassWidget;
class TeacherEnlargeVideo;
class WidgetLargeVideoGuide;
class WidgetVideoItem;

// Owned by the class window; reaches it through its public parts and the class state.
class ClassTeacherVideoEnlarge
{
public:
    explicit ClassTeacherVideoEnlarge(ClassWidget &window);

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

    WidgetLargeVideoGuide *guide() const;

private:
    ClassWidget &m_w;
    QPointer<WidgetLargeVideoGuide> m_guide; // a child of the window, made at its first show
};
