// The class's two boards without their widgets: the board under the PDF material and the one over the H5
// courseware (BoardModel), and, on the teacher's side, the file that keeps them (BoardKeeper). The session makes
// them and the class window hands each to the canvas that shows it. GUI thread only.
#pragma once

#include "whiteboard/BoardModel.h"

#include <QObject>
#include <QString>

#include <memory>

class BoardKeeper;
class ClassSession;
struct ClassInfoEntity;

class ClassBoards : public QObject
{
    Q_OBJECT
public:
    explicit ClassBoards(ClassSession &session);
    ~ClassBoards() override;

    // The board under the PDF material, and the one over the H5 courseware.
    BoardModel &whiteBoard() { return m_whiteBoard; }
    BoardModel &coursewareBoard() { return m_coursewareBoard; }

    // Teacher: both boards are kept in her file from the class's opening on, and what the file kept is filed on
    // them first (a member's catch-up waits for it). Nothing when no file can be named after the class.
    void keep(const ClassInfoEntity &classInfo);
    // The window leaves the class: what is not written yet is handed to the file, or, once the class's time is
    // over, the file goes.
    void release();
    BoardKeeper *keeper() const { return m_keeper.get(); }

private:
    ClassSession &m_session;
    BoardModel m_whiteBoard;
    BoardModel m_coursewareBoard;
    // Made after the boards and gone before them: it follows their changes.
    std::unique_ptr<BoardKeeper> m_keeper;
    bool m_classTimeOver = false;
};
