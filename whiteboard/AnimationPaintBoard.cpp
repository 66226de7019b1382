#include "whiteboard/AnimationPaintBoard.h"

#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MessageTypes.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "session/UserList.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/DrawingRules.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"

#include <QtDebug>

AnimationPaintBoard::AnimationPaintBoard(QWidget *parent)
    : BoardCanvas(parent, 22)
{
    setSurfaceSize(size());
}

void AnimationPaintBoard::setClassInfo(UserList *userList, const QString &classId, const QString &materialId)
{
    board().setUserList(userList);
    board().setClassId(classId);
    board().setMaterialId(materialId);
}

void AnimationPaintBoard::paintMask(int page)
{
    setCurrentPage(page);
    update();
}

void AnimationPaintBoard::resizeEvent(QResizeEvent *event)
{
    BoardCanvas::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (h > 0 && double(w) / double(h) < kAreaRatio) {
        const int areaHeight = int(double(w) / kAreaRatio);
        setSurfaceSize(QSize(w, areaHeight));
        setSurfaceOffset(QPoint(0, (h - areaHeight) / 2));
    } else {
        const int areaWidth = int(double(h) * kAreaRatio);
        setSurfaceSize(QSize(areaWidth, h));
        setSurfaceOffset(QPoint((w - areaWidth) / 2, 0));
    }
    invalidateCache();
}

void AnimationPaintBoard::enterEvent(QEvent *event)
{
    // The tool cursor itself comes with the entry (mouseIn).
    if (toolMode() != TOOL_NONE)
        qInfo().noquote() << QStringLiteral("AnimationPaintBoard::enterEvent ") + QString::number(toolMode());
    BoardCanvas::enterEvent(event);
}

void AnimationPaintBoard::toolChanged()
{
    const bool through = toolMode() == TOOL_NONE && (m_clicksThroughWithoutTool || m_handControl);
    setAttribute(Qt::WA_TransparentForMouseEvents, through);
}

void AnimationPaintBoard::setClicksThroughWithoutTool(bool on)
{
    // Takes effect at the next tool or hand-control change, as the page's load sets hand control.
    m_clicksThroughWithoutTool = on;
}

void AnimationPaintBoard::setHandControl(bool on)
{
    m_handControl = on;
    toolChanged();
}

// ---- erase and undo -------------------------------------------------------------------------

void AnimationPaintBoard::slot_onBtnEraseClicked(bool bTeacher)
{
    if (bTeacher)
        board().clearPage(currentPage());
    else if (userList())
        board().clearUserUnits(ownUid(), currentPage());
    update();
}

void AnimationPaintBoard::undo(int page)
{
    if (!userList())
        return;
    const QString uid = ownUid();
    board().removeLastStroke(uid, page);
    update();
    if (!sendsToClass())
        return;
    // The class takes back the stroke of the page this board took it from.
    UndoDrawData data;
    data.classid = classId();
    data.toPage = page + 1;
    data.units = board().lastRemovedSerials(uid);
    board().outbox()->toClass(data, MessageType::WBUndo);
}

// ---- receiving ------------------------------------------------------------------------------

void AnimationPaintBoard::slot_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData, int senderType)
{
    board().receiveErasure(info, erasureData, senderType == UserList::kTeacherType);
    if (erasureData.manifest.isEmpty() && messageLog().admit(QStringLiteral("erased"), info.uid)) {
        qInfo().noquote() << QStringLiteral("page:%1  classId:%2")
                                 .arg(erasureData.toPage)
                                 .arg(BoardMessages::logField(erasureData.classid));
    }
}

void AnimationPaintBoard::slot_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoData, int)
{
    // Whoever sent it, only the sender's own units go.
    board().receiveUndo(info, undoData);
    if (messageLog().admit(QStringLiteral("undone"), info.uid)) {
        qInfo().noquote() << QStringLiteral("page:%1  classId:%2")
                                 .arg(undoData.toPage)
                                 .arg(BoardMessages::logField(undoData.classid));
    }
}

void AnimationPaintBoard::slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData)
{
    if (!userList())
        return;
    const QString teacher = userList()->getTeacher().uid;
    if (teacher.isEmpty() || info.uid != teacher) {
        if (messageLog().admit(QString::number(MessageType::WBPage), info.uid)) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> page turn from %1 ignored: not the class's teacher")
                                        .arg(BoardMessages::logField(info.uid));
        }
        return;
    }
    paintMask(BoardMessages::pageIndex(pageData.toPage));
}
