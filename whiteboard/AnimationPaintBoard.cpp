/*
 * Fits a fixed-ratio drawing surface into the widget and decides whether the mouse reaches the
 * board or what lies below it. Strokes, text and painting come from BoardCanvas, and the units
 * live in the board model that board() returns. Received units are announced here before the base
 * class files them, and a page turn from the class's teacher ends in paintMask(). The mouse rule
 * depends on the tool mode and two flags and is worked out in toolChanged().
 */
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
    // Until the first resize event the surface is the whole widget, without the fixed ratio.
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
    // A board of 1000 x 600 (ratio 1.67) is too narrow: the area becomes 1000 x 518, moved down by
    // 41. One of 1000 x 410 (2.44) gets 791 x 410, moved right by 104. A height of 0 takes the
    // second branch, so nothing is divided by it.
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
    // An active tool keeps the mouse on the board whatever the flags say; without a tool, either
    // flag is enough to let it through.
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
    // The attribute is computed only in toolChanged(), so the new flag has no effect until it
    // runs.
    toolChanged();
}

// ---- erase and undo -------------------------------------------------------------------------

void AnimationPaintBoard::erase()
{
    board().eraseOwn(currentPage());
    update();
}

void AnimationPaintBoard::undo(int page)
{
    board().undoOwn(page);
    update();
}

// ---- receiving ------------------------------------------------------------------------------

void AnimationPaintBoard::placeReceived(const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn)
{
    // A null unit stops here, so listeners are not told of a unit that was never filed.
    if (unit == nullptr)
        return;
    emit receivedUnitPlaced(info, page, passedOn);
    BoardCanvas::placeReceived(info, unit, page, passedOn);
}

void AnimationPaintBoard::slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData)
{
    if (!userList())
        return;
    const QString teacher = userList()->getTeacher().uid;
    // Without the empty check, a message with an empty uid would pass as the teacher's while the
    // class has none.
    if (teacher.isEmpty() || info.uid != teacher) {
        // The log decides only whether the warning is written; the page turn is dropped either
        // way.
        if (messageLog().admit(QString::number(MessageType::WBPage), info.uid)) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> page turn from %1 ignored: not the class's teacher")
                                        .arg(BoardMessages::logField(info.uid));
        }
        return;
    }
    paintMask(BoardMessages::pageIndex(pageData.toPage));
}
