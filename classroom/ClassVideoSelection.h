// The class window's selected member and layout: a student's video moves between the tile and the big
// video panel (the container's record follows every move), a teaching video switches selection off, and
// the popups and the big video panel are placed over the window.
#pragma once

#include "net/ClassInfoEntity.h"
#include "session/UserList.h"

#include <QObject>
#include <QPoint>
#include <QString>

class ClassSession;
class QLabel;
class QVBoxLayout;
class QWidget;
class SwitchModeCombobox;
class WidgetBigVideo;
class WidgetInteraction;
class WidgetVideoItem;
class WidgetVideoItemList;

// Owned by the class window; the tiles' requests and the views' moves go out as its signals, which the window
// wires to whoever carries them out.
class ClassVideoSelection : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QWidget *window = nullptr; // the class window: its size, its focus, the tiles' parent
        WidgetVideoItemList *tiles = nullptr;
        QVBoxLayout *column = nullptr; // the tile column's layout
        QWidget *columnArea = nullptr;
        QLabel *occupied = nullptr; // under the column, as wide as a tile less 50 px
        SwitchModeCombobox *modeSwitch = nullptr;
        QWidget *toolBar = nullptr;
        QWidget *boardArea = nullptr;
    };

    ClassVideoSelection(ClassSession &session, const Widgets &widgets);

    void switchBigVideo(WidgetVideoItem *item);
    void switchSmallVideo(WidgetVideoItem *item);
    // Binds or unbinds the uid's tile video; false without a tile.
    bool switchUserVideo(const QString &uid, bool attach);
    void playingVideo(bool playing);
    // Over the interaction panel's pen button (the left edge without a panel), its bottom on the tool bar;
    // (0, 0) for no popup.
    QPoint placePenPopup(QWidget *popup, WidgetInteraction *panel);
    // The selected member's big video panel over the board, draggable over the window; the window keeps
    // and deletes it.
    WidgetBigVideo *createBigVideo(QWidget *board);
    // Centred over the board, its bottom 24 px above the tool bar; (0, 0) for no popup.
    QPoint placePopup(QWidget *popup);
    // At the lower left, 10 px above the tool bar.
    void placeSelectedVideo();
    // The big video panel where the window's new size puts it.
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
    // The class leave: the own tile out of the channel and the big video hidden; false without an own tile.
    bool leaveOwnTile();
    // Leaving the mode: a selection undone and every tile's video let go.
    void detachColumn();
    // The students' microphone buttons follow the own microphone.
    void setStudentAudioButtons(const QString &uid, bool bMute);

    WidgetBigVideo *bigVideo() const { return m_big; }
    // The tile whose member shows in the big video, nullptr for none; forgotten when the tiles go.
    WidgetVideoItem *selectedTile() const { return m_selected; }
    bool isSelecting() const { return m_selecting; }
    void forgetSelection() { m_selected = nullptr; }
    // A teaching video plays: no member can be selected meanwhile.
    bool isPlayingVideo() const { return m_playingVideo; }
    // The container is put back at its normal size at the next tile adjustment (the app window restored).
    void requestRestore() { m_restoreRequested = true; }
    bool isRestoreRequested() const { return m_restoreRequested; }
    int tileWidth() const { return m_tileWidth; }

signals:
    // The view now showing the member's video, for the container's record of it.
    void userVideoViewChanged(const QString &uid, QWidget *view);
    // The container back at its normal size (after the app window was restored).
    void normalSizeRequested();
    // The microphone bits of every tile's member cleared (the teacher's too), the selection undone and the
    // enlarged teacher video back in its tile.
    void audioFlagsUnmuteRequested(bool includeTeacher);
    void selectionCancelRequested();
    void teacherZoomOutRequested();
    // A student went into the big video (true) or back into the tile (false).
    void memberSelected(const QString &uid, bool selected);
    // A student of the new column takes demand set `which` (1 or 2, `index` in the class's students); the
    // teacher's window shows the sets.
    void demandSetAssigned(const ClassUserInfo &student, int index, int which);
    // The tiles' buttons: a member's camera (or the own bit), the own camera told to the class, the teacher's
    // video enlarged, a student into the big video and back, a student's microphone, pen and courseware
    // switches, a praise.
    void memberVideoSwitchRequested(const QString &uid, bool enable);
    void ownVideoSwitched(bool enable);
    void teacherEnlargeRequested();
    void bigVideoRequested(const QString &uid);
    void smallVideoRequested(const QString &uid);
    void memberAudioRequested(const QString &uid, bool enable);
    void memberDrawRequested(const QString &uid, bool enable);
    void memberTriggerRequested(const QString &uid, bool enable);
    void praiseRequested(const Utility::UserInfo &member);

private:
    friend struct ClassProbe; // tests set up a selection a running class leaves
    ClassSession &m_session;
    Widgets m_widgets;
    QWidget *m_board = nullptr; // given with the big video
    WidgetBigVideo *m_big = nullptr; // deleted by the window
    WidgetVideoItem *m_selected = nullptr;
    bool m_selecting = false;
    bool m_playingVideo = false;
    bool m_restoreRequested = false;
    int m_tileWidth = 265;
};
