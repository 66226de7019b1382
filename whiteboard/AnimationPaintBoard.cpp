#include "whiteboard/AnimationPaintBoard.h"

#include "core/BuiltinSettings.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/StrokeCodec.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/DrawingRules.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

#include <cstdlib>

AnimationPaintBoard::AnimationPaintBoard(QWidget *parent)
    : QWidget(parent)
    , m_areaSize(size())
{ }

AnimationPaintBoard::~AnimationPaintBoard()
{
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
}

void AnimationPaintBoard::setClassInfo(UserList *userList, const QString &classId, const QString &materialId)
{
    m_userList = userList;
    m_classId = classId;
    m_materialId = materialId;
}

void AnimationPaintBoard::paintMask(int page)
{
    m_currentPage = page;
    update();
}

// ---- geometry and painting ------------------------------------------------------------------

void AnimationPaintBoard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    if (h > 0 && double(w) / double(h) < kAreaRatio) {
        const int areaHeight = int(double(w) / kAreaRatio);
        m_areaSize = QSize(w, areaHeight);
        m_areaOffset = QPoint(0, (h - areaHeight) / 2);
    } else {
        const int areaWidth = int(double(h) * kAreaRatio);
        m_areaSize = QSize(areaWidth, h);
        m_areaOffset = QPoint((w - areaWidth) / 2, 0);
    }
    invalidateCache();
}

BoardPaintCache::View AnimationPaintBoard::cacheView() const
{
    return BoardPaintCache::View {m_currentPage, m_areaOffset, size(), m_areaSize, 0};
}

void AnimationPaintBoard::invalidateCache()
{
    m_cache.invalidate();
    update();
}

void AnimationPaintBoard::paintEvent(QPaintEvent *event)
{
    if (!m_cache.isCurrent(cacheView()))
        m_cache.rebuild(cacheView(), devicePixelRatioF(), QImage(), m_pageUnits.units(m_currentPage));
    {
        // Only the asked area comes from the cache: a pen move repaints a small rectangle.
        QPainter painter(this);
        m_cache.paintTo(painter, event->rect());
    }
    if (m_drawingUnit)
        m_drawingUnit->draw(this, m_areaOffset.x(), m_areaOffset.y(), m_areaSize.width(), m_areaSize.height());
}

// ---- unit lists -----------------------------------------------------------------------------

void AnimationPaintBoard::addUnit(int page, DrawLayer *unit)
{
    if (!m_pageUnits.add(page, unit))
        return;
    if (page != m_currentPage) {
        m_cache.forgetPage(page);
        return;
    }
    // Only the new unit is painted: it lies on top of everything already in the picture.
    if (m_cache.isCurrent(cacheView()))
        m_cache.paintUnit(unit);
    else
        m_cache.invalidate();
    update();
}

void AnimationPaintBoard::clearPage(int page)
{
    if (m_pageUnits.clearPage(page))
        pageChanged(page);
}

void AnimationPaintBoard::clearUserUnits(const QString &uid, int page)
{
    if (m_pageUnits.clearUserUnits(uid, page))
        pageChanged(page);
}

void AnimationPaintBoard::removeLastStroke(const QString &uid, int page)
{
    const bool shown = page == m_currentPage && m_cache.isCurrent(cacheView());
    const QRect area = shown ? BoardPaintCache::unitsArea(cacheView(), m_pageUnits.lastStroke(uid, page)) : QRect();
    if (!m_pageUnits.removeLastStroke(uid, page))
        return;
    // Only where the stroke lay is painted again, not every stroke of the page.
    if (shown && m_cache.repaintArea(area, QImage(), m_pageUnits.units(page)))
        update(area);
    else
        pageChanged(page);
}

void AnimationPaintBoard::pageChanged(int page)
{
    if (page == m_currentPage)
        invalidateCache();
    else
        m_cache.forgetPage(page);
}

// ---- tools ----------------------------------------------------------------------------------

QString AnimationPaintBoard::ownUid() const
{
    return m_userList ? m_userList->getCurrentUser().uid : QString();
}

bool AnimationPaintBoard::isDrawingForbidden() const
{
    return m_userList && (m_userList->getCurrentUser().disabledFunctions & 1) != 0;
}

void AnimationPaintBoard::applyPassThrough()
{
    // A teacher operates the page whenever no tool is active; a student only with hand control.
    const bool through = m_toolMode == TOOL_NONE && (!isStudentRole() || m_handControl);
    setAttribute(Qt::WA_TransparentForMouseEvents, through);
}

void AnimationPaintBoard::setHandControl(bool on)
{
    m_handControl = on;
    applyPassThrough();
}

void AnimationPaintBoard::dropUnfinishedUnit()
{
    m_mousePressed = false;
    if (!m_drawingUnit)
        return;
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
    update();
}

void AnimationPaintBoard::setPenCursor()
{
    const QPixmap pen(QStringLiteral(":/image/class/cursorPen.png"));
    setCursor(QCursor(pen, 0, pen.height()));
}

void AnimationPaintBoard::showToolCursor()
{
    if (m_toolMode == TOOL_PEN)
        setPenCursor();
    else if (m_toolMode == TOOL_TEXT)
        setCursor(Qt::IBeamCursor);
}

void AnimationPaintBoard::showArrowCursor()
{
    setCursor(Qt::ArrowCursor);
}

void AnimationPaintBoard::applyPenType(int penType)
{
    if (penType == -1) {
        dropUnfinishedUnit();
        m_toolMode = TOOL_NONE;
    } else {
        // Another kind mid-gesture would file the old unit under the new kind's rules: the gesture ends.
        if (penType != m_penType)
            dropUnfinishedUnit();
        m_penType = penType;
        m_toolMode = TOOL_PEN;
    }
    applyPassThrough();
    SignalBrushMgr::instance()->emitSetClickedPenBtn(penType != -1);
}

void AnimationPaintBoard::closeTextTool()
{
    if (m_toolMode != TOOL_TEXT)
        return;
    commitTextInput();
    m_textBoxOpen = false;
    m_toolMode = TOOL_NONE;
    SignalBrushMgr::instance()->emitSetClickedTextBtn(false);
}

void AnimationPaintBoard::slot_getPenType(DRAW_TYPE penType)
{
    closeTextTool();
    applyPenType(int(penType));
    if (m_toolMode == TOOL_PEN)
        setPenCursor();
    else
        showArrowCursor();
}

void AnimationPaintBoard::slot_onBtnPenClicked(bool checked)
{
    if (checked) {
        closeTextTool();
        m_toolMode = TOOL_PEN;
        setPenCursor();
    } else {
        dropUnfinishedUnit();
        m_toolMode = TOOL_NONE;
        showArrowCursor();
    }
    applyPassThrough();
}

void AnimationPaintBoard::slot_onBtnTextClicked()
{
    if (m_toolMode == TOOL_TEXT) {
        commitTextInput();
        m_textBoxOpen = false;
        showArrowCursor();
        m_toolMode = TOOL_NONE;
    } else {
        dropUnfinishedUnit();
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
        SignalBrushMgr::instance()->emitHideWidgetPens();
        setCursor(Qt::IBeamCursor);
        m_toolMode = TOOL_TEXT;
    }
    applyPassThrough();
}

void AnimationPaintBoard::slot_setColor(const QColor &color)
{
    m_penColor = color;
}

void AnimationPaintBoard::resetPaintTool()
{
    if (m_toolMode == TOOL_PEN) {
        dropUnfinishedUnit();
        showArrowCursor();
        m_toolMode = TOOL_NONE;
        applyPassThrough();
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
    } else if (m_toolMode == TOOL_TEXT) {
        commitTextInput();
        m_textBoxOpen = false;
        m_toolMode = TOOL_NONE;
        applyPassThrough();
        SignalBrushMgr::instance()->emitSetClickedTextBtn(false);
    }
}

void AnimationPaintBoard::setPenEnabled(bool enabled)
{
    if (m_toolMode != TOOL_NONE && !enabled) {
        dropUnfinishedUnit();
        showArrowCursor();
        m_toolMode = TOOL_NONE;
        applyPassThrough();
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
    }
    SignalBrushMgr::instance()->emitSetEnablePenBtn(enabled);
}

// ---- mouse ----------------------------------------------------------------------------------

void AnimationPaintBoard::mousePressEvent(QMouseEvent *event)
{
    if (!m_userList || event->button() != Qt::LeftButton || m_toolMode != TOOL_PEN)
        return;
    const Utility::UserInfo user = m_userList->getCurrentUser();
    if ((user.disabledFunctions & 1) != 0)
        return;
    // A press that never got its release (the window lost the mouse) leaves nothing behind.
    dropUnfinishedUnit();
    QPoint point = event->pos() - m_areaOffset;
    if (DrawingRules::clampToRect(point, 0, 0, m_areaSize.width(), m_areaSize.height())) {
        m_drawingUnit = DrawingRules::createUnit(m_penType, 3, m_penColor, user.uid);
        if (m_drawingUnit) {
            m_drawingUnit->begin(point.x(), point.y(), m_areaSize.width(), m_areaSize.height());
            m_lastDrawPoint = point;
        }
    }
    m_mousePressed = true;
}

void AnimationPaintBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (m_toolMode != TOOL_PEN || !m_mousePressed || !m_drawingUnit)
        return;
    QPoint point = event->pos() - m_areaOffset;
    DrawingRules::clampToRect(point, 0, 0, m_areaSize.width(), m_areaSize.height());
    if (std::abs(point.x() - m_lastDrawPoint.x()) <= 3 && std::abs(point.y() - m_lastDrawPoint.y()) <= 3)
        return;
    const QRect area = DrawingRules::strokeUpdateRect(m_drawingUnit, m_lastDrawPoint, point, m_areaOffset, m_areaSize);
    m_drawingUnit->addPoint(point.x(), point.y(), m_areaSize.width(), m_areaSize.height());
    m_lastDrawPoint = point;
    update(area);
}

void AnimationPaintBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_toolMode == TOOL_NONE)
        return;
    if (event->button() == Qt::RightButton) {
        if (m_toolMode == TOOL_TEXT) {
            closeTextTool();
            applyPassThrough();
        } else if (m_toolMode == TOOL_PEN) {
            applyPenType(-1);
        }
        showArrowCursor();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    qInfo().noquote() << QStringLiteral("mouse click: (%1, %2).").arg(event->pos().x()).arg(event->pos().y());
    QPoint point = event->pos() - m_areaOffset;
    const bool inside = DrawingRules::clampToRect(point, 0, 0, m_areaSize.width(), m_areaSize.height());
    if (m_toolMode == TOOL_PEN && m_mousePressed && m_drawingUnit) {
        DrawUnit *unit = m_drawingUnit;
        m_drawingUnit = nullptr;
        unit->end(point.x(), point.y(), m_areaSize.width(), m_areaSize.height());
        if (unit->isValid()) {
            addUnit(m_currentPage, unit);
            sendStroke(unit);
        } else {
            delete unit;
        }
        update();
    }
    if (m_toolMode == TOOL_TEXT && inside) {
        if (m_textBoxOpen)
            commitTextInput();
        else
            openTextBox(event->pos().x(), event->pos().y());
        // A box that did not open (drawing turned off) leaves the tool waiting for the next click.
        m_textBoxOpen = !m_textBoxOpen && m_textBox;
    }
    m_mousePressed = false;
}

void AnimationPaintBoard::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    if (m_toolMode == TOOL_NONE)
        return;
    qInfo().noquote() << QStringLiteral("AnimationPaintBoard::enterEvent ") + QString::number(m_toolMode);
    showToolCursor();
}

void AnimationPaintBoard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    showArrowCursor();
}

// ---- text -----------------------------------------------------------------------------------

void AnimationPaintBoard::openTextBox(int x, int y)
{
    if (isDrawingForbidden()) {
        qInfo("<WhiteBoard> drawing is turned off: no text box.");
        return;
    }
    const int fontSize = int(m_scalePercent / 100.0f * float(m_baseFontSize));
    if (m_textBox)
        m_textBox->deleteLater();
    m_textBox = new TextInputBox(this, m_penColor, fontSize, QString(), 75);
    const int left = x - 4;
    const int top = y - m_textBox->lineHeightWithMargin() / 2;
    qInfo().noquote() << QStringLiteral("pInputBox location: (%1, %2)  fontSize:%3").arg(left).arg(top).arg(fontSize);
    // The box cannot grow past the right edge of the paint area.
    m_textBox->setMaximumWidth(m_areaSize.width() + m_areaOffset.x() - left);
    m_textBox->move(left, top);
    m_textBox->show();
}

void AnimationPaintBoard::commitTextInput()
{
    if (!m_textBox)
        return;
    if (isDrawingForbidden()) {
        qInfo("<WhiteBoard> drawing is turned off: the text is not placed.");
    } else if (m_userList && !m_textBox->plainText().trimmed().isEmpty()) {
        TextUnit *unit = DrawingRules::textUnitFromBox(m_textBox, m_penColor, ownUid(),
            int(float(m_baseFontSize) * m_scalePercent / 100.0f), m_areaOffset, m_areaSize);
        addUnit(m_currentPage, unit);
        emit signal_sendInputTextMsg(BoardMessages::makeTextData(*unit, boardPage()));
        update();
    }
    TextInputBox *box = m_textBox;
    m_textBox = nullptr;
    box->hide();
    box->deleteLater();
}

// ---- erase and undo -------------------------------------------------------------------------

void AnimationPaintBoard::slot_onBtnEraseClicked(bool bTeacher)
{
    if (bTeacher)
        clearPage(m_currentPage);
    else if (m_userList)
        clearUserUnits(ownUid(), m_currentPage);
    update();
}

void AnimationPaintBoard::undo(int page)
{
    if (!m_userList)
        return;
    const QString uid = ownUid();
    removeLastStroke(uid, page);
    update();
    // The class takes back the stroke of the page this board took it from.
    UndoDrawData data;
    data.classid = m_classId;
    data.toPage = page + 1;
    SendAndReceiveMsg::instance()->sendChannelMsg(data, SendAndReceiveMsg::MsgType_WBUndo, uid);
}

// ---- sending --------------------------------------------------------------------------------

BoardMessages::Page AnimationPaintBoard::boardPage() const
{
    return BoardMessages::Page {m_classId, m_materialId, m_currentPage, m_areaSize};
}

void AnimationPaintBoard::sendStroke(DrawUnit *unit)
{
    if (!unit || !m_userList)
        return;
    if (m_userList->allInChannelSupportNewProtocol()) {
        qInfo().noquote() << QStringLiteral("send 305 protocol");
        emit signal_sendNewDrawMsg(BoardMessages::makeEntity(*unit, boardPage()));
    } else {
        qInfo().noquote() << QStringLiteral("send 300 protocol");
        sendSegmentedDrawMsg(unit, BoardMessages::kSegmentPoints);
    }
}

void AnimationPaintBoard::sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints)
{
    if (!unit || !m_userList)
        return;
    const BoardMessages::Page page = boardPage();
    const DrawUnitEntity header = BoardMessages::strokeHeader(*unit, page);
    int segments = 0;
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, maxPoints)) {
        emit signal_sendDrawMsg(
            BoardMessages::makeDrawUnitData(BoardMessages::makeSegmentDetail(header, segment), page));
        ++segments;
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> draw msg(%1 page, %2 points) devide into %3 segment.")
                             .arg(header.page)
                             .arg(header.ptArray.size())
                             .arg(segments);
}

// ---- receiving ------------------------------------------------------------------------------

void AnimationPaintBoard::slot_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData)
{
    int page = 0;
    DrawUnit *unit = BoardMessages::unitFromDrawData(info.uid, drawData, &page);
    addUnit(page, unit);
    qInfo().noquote()
        << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(drawData.atPage).arg(info.uid, drawData.classid);
}

void AnimationPaintBoard::slot_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData)
{
    int page = 0;
    DrawUnit *unit = BoardMessages::unitFromEntity(info.uid, drawData, &page);
    addUnit(page, unit);
    qInfo().noquote()
        << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(drawData.page).arg(info.uid, drawData.classid);
}

void AnimationPaintBoard::slot_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &textData)
{
    int page = 0;
    TextUnit *unit = BoardMessages::textUnitFromData(info.uid, textData, &page);
    addUnit(page, unit);
    qInfo().noquote()
        << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(textData.page).arg(info.uid, textData.classid);
}

void AnimationPaintBoard::slot_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData, int senderType)
{
    const int page = erasureData.toPage - 1;
    if (senderType == UserList::kTeacherType)
        clearPage(page);
    else
        clearUserUnits(info.uid, page);
    qInfo().noquote() << QStringLiteral("page:%1  classId:%2").arg(erasureData.toPage).arg(erasureData.classid);
}

void AnimationPaintBoard::slot_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoData, int)
{
    // Whoever sent it, only the sender's own stroke goes.
    removeLastStroke(info.uid, undoData.toPage - 1);
    qInfo().noquote() << QStringLiteral("page:%1  classId:%2").arg(undoData.toPage).arg(undoData.classid);
}

void AnimationPaintBoard::slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData)
{
    if (!m_userList)
        return;
    const QString teacher = m_userList->getTeacher().uid;
    if (teacher.isEmpty() || info.uid != teacher) {
        qWarning().noquote()
            << QStringLiteral("<WhiteBoard> page turn from %1 ignored: not the class's teacher").arg(info.uid);
        return;
    }
    paintMask(pageData.toPage - 1);
}
