// The class window's selected member and layout: a student's video moves between the tile and the big
// video panel (the container's record follows every move), a teaching video switches selection off, and
// the window places its popups, the big video panel and the awards list on resize.
#pragma once

#include <QPoint>
#include <QString>

class ClassWidget;
class QWidget;
class UserList;
class WidgetBigVideo;
class WidgetVideoItem;

// Owned by the class window; reaches it through its public parts and the class state.
class ClassVideoSelection
{
public:
    explicit ClassVideoSelection(ClassWidget &window);

    void switchBigVideo(WidgetVideoItem *item);
    void switchSmallVideo(WidgetVideoItem *item);
    // Binds or unbinds the uid's tile video; false without a tile.
    bool switchUserVideo(const QString &uid, bool attach);
    void playingVideo(bool playing);
    // Over the interaction panel's pen button, its bottom on the tool bar; (0, 0) for no popup.
    QPoint placePenPopup(QWidget *popup);
    // The selected member's big video panel, draggable over the window; the window keeps and deletes it.
    WidgetBigVideo *createBigVideo();
    // Centred over the board, its bottom 24 px above the tool bar; (0, 0) for no popup.
    QPoint placePopup(QWidget *popup);
    // At the lower left, 10 px above the tool bar.
    void placeSelectedVideo();
    // Everything the window places when its size changes.
    void layout();

    // The tile column: built from the roster, each tile wired to the window's parts; returns the tile count.
    int buildColumn(UserList *users);
    // Tile size from the window's height and the class size; a restore request puts the container back.
    void adjustVideoWidget();
    // Entering the class mode: every tile shows its video again, with the member's camera state.
    void attachColumn();
    void cancelSelection();
    // The selected member's video back in the tile; always 0.
    int hideSelectVideo(WidgetVideoItem *item);
    // In the prize mode the teacher's video cannot be enlarged.
    void checkEnlargeVideoBeforePrizeMode(int modeType);
    // The class leave: the own tile out of the channel and the big and enlarged views hidden.
    void leaveOwnTile();
    // Leaving the mode: a selection undone and every tile's video let go.
    void detachColumn();
    // The students' microphone buttons follow the own microphone.
    void setStudentAudioButtons(const QString &uid, bool bMute);

private:
    ClassWidget &m_w;
};
