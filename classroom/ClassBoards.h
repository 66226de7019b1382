// The class's two boards without their widgets: the board under the PDF material and the one over the H5
// courseware (BoardModel), and, on the teacher's side, the file that keeps them (BoardKeeper). The session makes
// them and hands them the class, its roster and outbox; the class's drawing messages go from the session's inbox to
// the board under the material shown, which checks and takes them. The class window hands each board to the canvas
// that shows it. A student's boards outlive her class window for the program's run: the window made again for the
// class (a re-entry) shows what they held from its first frame, until the teacher's catch-up merges them with hers.
// GUI thread only.
#pragma once

#include "whiteboard/BoardModel.h"

#include <QObject>
#include <QString>

#include <memory>

class BoardKeeper;
class ClassSession;
class UserList;
struct ClassInfoEntity;

class ClassBoards : public QObject
{
    Q_OBJECT
public:
    explicit ClassBoards(ClassSession &session);
    ~ClassBoards() override;

    // The board under the PDF material, and the one over the H5 courseware.
    BoardModel &whiteBoard() { return *m_whiteBoard; }
    BoardModel &coursewareBoard() { return *m_coursewareBoard; }
    // The board under the material the class shows (ClassSession::showsCourseware()): the one the class's drawing
    // messages go to. The other lets them go, as its material is not shown.
    BoardModel &shownBoard();

    // The class opened: both boards are in it (its class and material) and send through the session's outbox. A
    // student's boards her last class window left (taken when these were made) stay only when they are of this class
    // and material; else they are emptied.
    void open(const ClassInfoEntity &classInfo);
    // The class's roster is the boards' from now on; null: it goes, and the boards neither send nor take anything.
    void setRoster(UserList *roster);
    // The boards are handed on to the class window made next when this one goes (a student's, before the class's
    // time is over): its leave must not empty them.
    bool keptForReEntry() const;
    // The page (0-based) the board under the PDF material showed when the last class window of this class went, to
    // be shown first; -1 when these boards are new.
    int pageToShowFirst() const { return m_pageToShowFirst; }
    // The boards kept for the class window made next go.
    static void forgetKept();

    // Teacher: both boards are kept in her file from the class's opening on, and what the file kept is filed on
    // them first (a member's catch-up waits for it). Nothing when no file can be named after the class.
    void keep(const ClassInfoEntity &classInfo);
    // The window leaves the class: what is not written yet is handed to the file, or, once the class's time is
    // over, the file goes.
    void release();
    BoardKeeper *keeper() const { return m_keeper.get(); }

private:
    // Student: the boards taken from the last class window stay when of this class and material; else emptied.
    void takeUpKept(const ClassInfoEntity &classInfo);

    ClassSession &m_session;
    std::unique_ptr<BoardModel> m_whiteBoard;
    std::unique_ptr<BoardModel> m_coursewareBoard;
    // Of the boards taken from the last class window: its class and material, and the page it showed.
    QString m_keptClassId;
    QString m_keptMaterialId;
    int m_pageToShowFirst = -1;
    // Made after the boards and gone before them: it follows their changes.
    std::unique_ptr<BoardKeeper> m_keeper;
    bool m_classTimeOver = false;
};
