#include "classroom/ClassBoards.h"

#include "classroom/ClassSession.h"
#include "core/TextCut.h"
#include "protocol/dispatch/ClassInbox.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"
#include "whiteboard/BoardKeeper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtDebug>

namespace {

// A student's boards between two class windows of one program run, with what they were of. The application holds
// them meanwhile, so that they go with it at the program's end.
struct KeptBoards
{
    QPointer<BoardModel> whiteBoard;
    QPointer<BoardModel> coursewareBoard;
    QString classId;
    QString materialId;
    int page = -1;
};

KeptBoards &keptBoards()
{
    static KeptBoards kept;
    return kept;
}

std::unique_ptr<BoardModel> takeKept(QPointer<BoardModel> &kept)
{
    BoardModel *board = kept.data();
    kept.clear();
    if (board == nullptr)
        return nullptr;
    board->setParent(nullptr);
    return std::unique_ptr<BoardModel>(board);
}

void dropKept(QPointer<BoardModel> &kept)
{
    delete kept.data();
    kept.clear();
}

void keepBoard(QPointer<BoardModel> &kept, std::unique_ptr<BoardModel> board)
{
    dropKept(kept);
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    board->setParent(app);
    kept = board.release();
}

} // namespace

ClassBoards::ClassBoards(ClassSession &session)
    : QObject(nullptr)
    , m_session(session)
{
    KeptBoards &kept = keptBoards();
    if (session.isStudent() && kept.whiteBoard && kept.coursewareBoard) {
        // The class is not known yet: open() checks that they are its boards.
        m_whiteBoard = takeKept(kept.whiteBoard);
        m_coursewareBoard = takeKept(kept.coursewareBoard);
        m_keptClassId = kept.classId;
        m_keptMaterialId = kept.materialId;
        m_pageToShowFirst = kept.page;
    }
    if (m_whiteBoard == nullptr || m_coursewareBoard == nullptr) {
        m_whiteBoard = std::make_unique<BoardModel>();
        m_coursewareBoard = std::make_unique<BoardModel>();
        // The broker counts what the program sends, whichever board sends it: the boards' catch-ups share one
        // allowance.
        m_coursewareBoard->shareCatchUpAllowance(*m_whiteBoard);
    }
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

ClassBoards::~ClassBoards()
{
    m_keeper.reset();
    const ClassInfoEntity &classInfo = m_session.classInfo();
    if (!keptForReEntry() || classInfo.class_id.isEmpty())
        return;
    // Nothing of this window stays with them: the next one hands them its own.
    for (BoardModel *board : {m_whiteBoard.get(), m_coursewareBoard.get()}) {
        board->stopCatchUps();
        board->setUserList(nullptr);
        board->setOutbox(nullptr);
        board->setPlaceReceived({});
    }
    KeptBoards &kept = keptBoards();
    kept.classId = classInfo.class_id;
    kept.materialId = classInfo.material.mid;
    kept.page = m_whiteBoard->currentPage();
    keepBoard(kept.whiteBoard, std::move(m_whiteBoard));
    keepBoard(kept.coursewareBoard, std::move(m_coursewareBoard));
}

bool ClassBoards::keptForReEntry() const
{
    return m_session.isStudent() && !m_classTimeOver;
}

void ClassBoards::open(const ClassInfoEntity &classInfo)
{
    takeUpKept(classInfo);
    for (BoardModel *board : {m_whiteBoard.get(), m_coursewareBoard.get()}) {
        board->setClassId(classInfo.class_id);
        board->setMaterialId(classInfo.material.mid);
        board->setOutbox(&m_session.outbox());
    }
}

void ClassBoards::takeUpKept(const ClassInfoEntity &classInfo)
{
    if (m_keptClassId.isEmpty())
        return;
    if (classInfo.class_id == m_keptClassId && classInfo.material.mid == m_keptMaterialId) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> class %1 entered again: its boards are shown as they were, "
                                            "page %2 first")
                                 .arg(leftWhole(classInfo.class_id, 64))
                                 .arg(m_pageToShowFirst + 1);
        return;
    }
    // Another class's, or another material's.
    m_whiteBoard->clear();
    m_coursewareBoard->clear();
    m_keptClassId.clear();
    m_keptMaterialId.clear();
    m_pageToShowFirst = -1;
}

void ClassBoards::forgetKept()
{
    KeptBoards &kept = keptBoards();
    dropKept(kept.whiteBoard);
    dropKept(kept.coursewareBoard);
    kept = KeptBoards();
}

BoardModel &ClassBoards::shownBoard()
{
    return m_session.showsCourseware() ? *m_coursewareBoard : *m_whiteBoard;
}

void ClassBoards::setRoster(UserList *roster)
{
    m_whiteBoard->setUserList(roster);
    m_coursewareBoard->setUserList(roster);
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
    m_keeper->restore(m_whiteBoard.get(), QStringLiteral("pdf"), materialId);
    m_keeper->restore(m_coursewareBoard.get(), QStringLiteral("courseware"), materialId);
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
