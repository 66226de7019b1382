#include "classroom/ClassBoards.h"

#include "classroom/ClassSession.h"
#include "core/TextCut.h"
#include "protocol/dispatch/ClassInbox.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"
#include "whiteboard/BoardKeeper.h"

#include <QtDebug>

ClassBoards::ClassBoards(ClassSession &session)
    : QObject(nullptr)
    , m_session(session)
{
    // The broker counts what the program sends, whichever board sends it: the boards' catch-ups share one allowance.
    m_coursewareBoard.shareCatchUpAllowance(m_whiteBoard);
    connect(&session, &ClassSession::classProgressChanged, this, [this](int seconds, bool) {
        if (seconds >= ClassSession::kClassSeconds)
            m_classTimeOver = true;
    });
    // In the order they came, each to the board under the material shown, which checks its class and sender.
    ClassInbox *inbox = &session.inbox();
    connect(inbox, &ClassInbox::drawReceived, this,
        [this](const ImMsgInfo &info, const DrawUnitData &data) { shownBoard().takeDrawMsg(info, data); });
    connect(inbox, &ClassInbox::newDrawReceived, this,
        [this](const ImMsgInfo &info, const DrawUnitEntity &data) { shownBoard().takeNewDrawMsg(info, data); });
    connect(inbox, &ClassInbox::textReceived, this,
        [this](const ImMsgInfo &info, const WBTextData &data) { shownBoard().takeTextMsg(info, data); });
    connect(inbox, &ClassInbox::erasureReceived, this,
        [this](const ImMsgInfo &info, const ErasureData &data) { shownBoard().takeErasure(info, data); });
    connect(inbox, &ClassInbox::undoDrawReceived, this,
        [this](const ImMsgInfo &info, const UndoDrawData &data) { shownBoard().takeUndo(info, data); });
}

ClassBoards::~ClassBoards() = default;

BoardModel &ClassBoards::shownBoard()
{
    return m_session.showsCourseware() ? m_coursewareBoard : m_whiteBoard;
}

void ClassBoards::open(const ClassInfoEntity &classInfo)
{
    for (BoardModel *board : {&m_whiteBoard, &m_coursewareBoard}) {
        board->setClassId(classInfo.class_id);
        board->setMaterialId(classInfo.material.mid);
        board->setOutbox(&m_session.outbox());
    }
}

void ClassBoards::setRoster(UserList *roster)
{
    m_whiteBoard.setUserList(roster);
    m_coursewareBoard.setUserList(roster);
}

void ClassBoards::keep(const ClassInfoEntity &classInfo)
{
    const QString path = BoardKeeper::pathFor(classInfo.class_id, GlobalCurrentUser::uid());
    if (path.isEmpty()) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> the board of class %1 is not kept: no file can be named "
                                               "after it")
                                    .arg(leftWhole(classInfo.class_id, 64));
        return;
    }
    // What the kept board may hold follows from who may draw on it and for how long (a class may run over).
    BoardKeeper::Allowance allowance;
    UserList *roster = m_session.roster();
    allowance.members = qMax(2, (roster != nullptr ? int(roster->size()) : 0) + 1);
    allowance.classSeconds = 2 * ClassSession::kClassSeconds;
    m_keeper = std::make_unique<BoardKeeper>(path, classInfo.class_id, allowance);
    // Both boards show the class's material.
    const QString &materialId = classInfo.material.mid;
    m_keeper->restore(&m_whiteBoard, QStringLiteral("pdf"), materialId);
    m_keeper->restore(&m_coursewareBoard, QStringLiteral("courseware"), materialId);
}

void ClassBoards::release()
{
    if (m_keeper == nullptr)
        return;
    if (m_classTimeOver)
        m_keeper->finish();
    else
        m_keeper->flush();
    m_keeper.reset();
}
