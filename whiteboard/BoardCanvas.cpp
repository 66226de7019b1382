#include "whiteboard/BoardCanvas.h"

#include "protocol/ImMsgInfo.h"
#include "protocol/StrokeCodec.h"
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
#include <utility>

namespace {

// Painting the page's units into the picture takes at most about this long at a time; the event loop
// runs between slices.
constexpr qint64 kPaintSliceNs = 20 * 1000 * 1000;
// Painting the area of units taken away, at once, takes at most about this long; past it the whole page is
// painted again in slices.
constexpr qint64 kAreaRepaintNs = 80 * 1000 * 1000;
} // namespace

BoardCanvas::BoardCanvas(QWidget *parent, int baseFontSize)
    : IWidget(parent)
    , m_baseFontSize(baseFontSize)
{
    m_paintSlice.setSingleShot(true);
    m_paintSlice.setInterval(0);
    connect(&m_paintSlice, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_ownBoard = new BoardModel(this);
    follow(m_ownBoard);
}

BoardCanvas::~BoardCanvas()
{
    // A board handed to the canvas asks nothing of it any more.
    if (m_board != m_ownBoard)
        m_board->setPlaceReceived({});
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
}

void BoardCanvas::setBoard(BoardModel *board)
{
    if (board == nullptr || board == m_board)
        return;
    BoardModel *old = m_board;
    disconnect(old, nullptr, this, nullptr);
    old->setPlaceReceived({});
    board->takePlaceOf(*old);
    if (old == m_ownBoard) {
        m_ownBoard = nullptr;
        delete old;
    }
    connect(board, &QObject::destroyed, this, &BoardCanvas::boardDestroyed);
    follow(board);
    invalidateCache();
}

void BoardCanvas::boardDestroyed()
{
    // Its units went with it; what the canvas knows of where it is stays.
    m_board = nullptr;
    m_ownBoard = new BoardModel(this);
    m_ownBoard->setSurfaceSize(m_surfaceSize);
    follow(m_ownBoard);
    m_cache.clear();
    invalidateCache();
}

void BoardCanvas::follow(BoardModel *board)
{
    m_board = board;
    m_going = Going();
    board->setSurfaceSize(m_surfaceSize);
    board->setPlaceReceived([this](const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn) {
        placeReceived(info, unit, page, passedOn);
    });
    connect(board, &BoardModel::signal_pageUnitsChanged, this, &BoardCanvas::boardPageChanged);
    connect(board, &BoardModel::signal_unitsGoing, this, &BoardCanvas::boardUnitsGoing);
    connect(board, &BoardModel::signal_sendDrawMsg, this, &BoardCanvas::signal_sendDrawMsg);
    connect(board, &BoardModel::signal_sendNewDrawMsg, this, &BoardCanvas::signal_sendNewDrawMsg);
    connect(board, &BoardModel::signal_sendInputTextMsg, this, &BoardCanvas::signal_sendInputTextMsg);
}

void BoardCanvas::boardUnitsGoing(int page, int first, const QList<DrawLayer *> &units)
{
    m_going = Going();
    if (page != currentPage() || !m_cache.isCurrent(cacheView()))
        return;
    m_going = Going {true, page, first, int(units.size()), BoardPaintCache::unitsArea(cacheView(), units)};
}

void BoardCanvas::boardPageChanged(const QString &, int page, const DrawLayer *added)
{
    const Going going = std::exchange(m_going, Going());
    if (added != nullptr) {
        if (page != currentPage()) {
            m_cache.forgetPage(page);
            return;
        }
        // Only the new unit is painted, at the next paint: it lies on top of everything already in the picture.
        m_cache.unitsAppended();
        update();
        return;
    }
    // Only where the units lay is painted again, at the next paint, not every unit of the page.
    if (going.set && going.page == page && m_cache.unitsRemoved(going.first, going.count, going.area)) {
        update(going.area);
        return;
    }
    pageChanged(page);
}

TextInputBox *BoardCanvas::textBox() const
{
    return m_textBox;
}

void BoardCanvas::mouseIn()
{
    if (!acceptsInput())
        return;
    if (m_toolMode == TOOL_PEN)
        setPenCursor();
    else if (m_toolMode == TOOL_TEXT)
        setCursor(Qt::IBeamCursor);
}

void BoardCanvas::mouseOut()
{
    if (acceptsInput())
        setCursor(Qt::ArrowCursor);
}

// ---- painting -------------------------------------------------------------------------------

void BoardCanvas::setBackground(const QImage &image)
{
    m_background = image;
    setSurfaceSize(image.size());
}

void BoardCanvas::setSurfaceSize(const QSize &size)
{
    m_surfaceSize = size;
    m_board->setSurfaceSize(size);
}

BoardPaintCache::View BoardCanvas::cacheView() const
{
    return BoardPaintCache::View {currentPage(), m_surfaceOffset, size(), m_surfaceSize, m_background.cacheKey()};
}

void BoardCanvas::invalidateCache()
{
    m_cache.invalidate();
    update();
}

void BoardCanvas::clearBoard()
{
    m_board->clear();
    m_cache.clear();
    invalidateCache();
}

void BoardCanvas::paintEvent(QPaintEvent *event)
{
    const BoardPaintCache::View view = cacheView();
    const QList<DrawLayer *> units = m_board->pageUnits(currentPage());
    // Where units were taken away is painted over first, from what the picture holds.
    if (m_cache.isCurrent(view) && m_cache.hasDirtyArea())
        m_cache.repaintDirty(m_background, units, kAreaRepaintNs);
    if (!m_cache.isCurrent(view))
        m_cache.rebuild(view, devicePixelRatioF(), m_background, units, kPaintSliceNs);
    else if (!m_cache.isComplete())
        m_cache.paintMore(units, kPaintSliceNs);
    // The rest of the units in the next slice, after what else waits in the event loop.
    if (!m_cache.isComplete())
        m_paintSlice.start();
    {
        // Only the asked area comes from the cache: a pen move repaints a small rectangle.
        QPainter painter(this);
        m_cache.paintTo(painter, event->rect());
    }
    if (m_drawingUnit) {
        m_drawingUnit->draw(
            this, m_surfaceOffset.x(), m_surfaceOffset.y(), m_surfaceSize.width(), m_surfaceSize.height());
    }
}

// ---- unit lists -----------------------------------------------------------------------------

void BoardCanvas::pageChanged(int page)
{
    if (page == currentPage())
        invalidateCache();
    else
        m_cache.forgetPage(page);
}

// ---- tools ----------------------------------------------------------------------------------

bool BoardCanvas::isDrawingForbidden() const
{
    return userList() && (userList()->getCurrentUser().disabledFunctions & 1) != 0;
}

void BoardCanvas::dropUnfinishedUnit()
{
    m_mousePressed = false;
    if (!m_drawingUnit)
        return;
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
    update();
}

void BoardCanvas::setPenCursor()
{
    const QPixmap pen(QStringLiteral(":/image/class/cursorPen.png"));
    setCursor(QCursor(pen, 0, pen.height()));
}

void BoardCanvas::applyPenType(int penType)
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
    toolChanged();
    SignalBrushMgr::instance()->emitSetClickedPenBtn(penType != -1);
}

void BoardCanvas::closeTextTool()
{
    if (m_toolMode != TOOL_TEXT)
        return;
    commitTextInput();
    m_textBoxOpen = false;
    m_toolMode = TOOL_NONE;
    toolChanged();
    SignalBrushMgr::instance()->emitSetClickedTextBtn(false);
}

void BoardCanvas::slot_getPenType(DRAW_TYPE penType)
{
    closeTextTool();
    applyPenType(int(penType));
    if (m_toolMode == TOOL_PEN)
        setPenCursor();
    else
        setCursor(Qt::ArrowCursor);
}

void BoardCanvas::slot_onBtnPenClicked(bool checked)
{
    if (checked) {
        closeTextTool();
        m_toolMode = TOOL_PEN;
        setPenCursor();
    } else {
        dropUnfinishedUnit();
        m_toolMode = TOOL_NONE;
        setCursor(Qt::ArrowCursor);
    }
    toolChanged();
}

void BoardCanvas::slot_onBtnTextClicked()
{
    if (m_toolMode == TOOL_TEXT) {
        commitTextInput();
        m_textBoxOpen = false;
        setCursor(Qt::ArrowCursor);
        m_toolMode = TOOL_NONE;
    } else {
        dropUnfinishedUnit();
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
        SignalBrushMgr::instance()->emitHideWidgetPens();
        setCursor(Qt::IBeamCursor);
        m_toolMode = TOOL_TEXT;
    }
    toolChanged();
}

void BoardCanvas::setColor(const QColor &color)
{
    m_penColor = color;
}

void BoardCanvas::resetPaintTool()
{
    if (m_toolMode == TOOL_PEN) {
        dropUnfinishedUnit();
        setCursor(Qt::ArrowCursor);
        m_toolMode = TOOL_NONE;
        toolChanged();
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
    } else if (m_toolMode == TOOL_TEXT) {
        closeTextTool();
    }
}

void BoardCanvas::setPenEnabled(bool enabled)
{
    if (m_toolMode != TOOL_NONE && !enabled) {
        dropUnfinishedUnit();
        setCursor(Qt::ArrowCursor);
        m_toolMode = TOOL_NONE;
        toolChanged();
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
    }
    SignalBrushMgr::instance()->emitSetEnablePenBtn(enabled);
}

// ---- mouse ----------------------------------------------------------------------------------

void BoardCanvas::mousePressEvent(QMouseEvent *event)
{
    if (!acceptsInput() || !userList() || event->button() != Qt::LeftButton || m_toolMode != TOOL_PEN)
        return;
    const Utility::UserInfo user = userList()->getCurrentUser();
    if ((user.disabledFunctions & 1) != 0)
        return;
    // A press that never got its release (the window lost the mouse) leaves nothing behind.
    dropUnfinishedUnit();
    QPoint point = event->pos() - m_surfaceOffset;
    if (DrawingRules::clampToRect(point, 0, 0, m_surfaceSize.width(), m_surfaceSize.height())) {
        m_drawingUnit = DrawingRules::createUnit(m_penType, 3, m_penColor, user.uid);
        if (m_drawingUnit) {
            m_drawingUnit->begin(point.x(), point.y(), m_surfaceSize.width(), m_surfaceSize.height());
            m_lastDrawPoint = point;
        }
    }
    m_mousePressed = true;
}

void BoardCanvas::mouseMoveEvent(QMouseEvent *event)
{
    if (!acceptsInput() || m_toolMode != TOOL_PEN || !m_mousePressed || !m_drawingUnit)
        return;
    QPoint point = event->pos() - m_surfaceOffset;
    DrawingRules::clampToRect(point, 0, 0, m_surfaceSize.width(), m_surfaceSize.height());
    if (std::abs(point.x() - m_lastDrawPoint.x()) <= 3 && std::abs(point.y() - m_lastDrawPoint.y()) <= 3)
        return;
    const QRect area
        = DrawingRules::strokeUpdateRect(m_drawingUnit, m_lastDrawPoint, point, m_surfaceOffset, m_surfaceSize);
    m_drawingUnit->addPoint(point.x(), point.y(), m_surfaceSize.width(), m_surfaceSize.height());
    m_lastDrawPoint = point;
    update(area);
    if (m_drawingUnit->points().size() >= StrokeCodec::kMaxStrokePoints)
        continueLongStroke();
}

void BoardCanvas::continueLongStroke()
{
    // A member's board takes no unit of more points than this: the part drawn so far goes out as a unit of
    // its own, and the gesture goes on in a new one from its last point, so the line stays continuous and an
    // undo takes the parts together.
    DrawUnit *part = m_drawingUnit;
    const QPoint joint = part->points().last();
    m_drawingUnit = DrawingRules::createUnit(part->type(), part->penWidth(), part->color(), part->ownerId());
    if (m_drawingUnit)
        m_drawingUnit->appendPoint(joint);
    m_board->fileOwnUnit(part);
}

void BoardCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    if (!acceptsInput() || m_toolMode == TOOL_NONE)
        return;
    if (event->button() == Qt::RightButton) {
        if (m_toolMode == TOOL_TEXT)
            closeTextTool();
        else if (m_toolMode == TOOL_PEN)
            applyPenType(-1);
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    qInfo().noquote() << QStringLiteral("mouse click: (%1, %2).").arg(event->pos().x()).arg(event->pos().y());
    QPoint point = event->pos() - m_surfaceOffset;
    const bool inside = DrawingRules::clampToRect(point, 0, 0, m_surfaceSize.width(), m_surfaceSize.height());
    if (m_toolMode == TOOL_PEN && m_mousePressed && m_drawingUnit) {
        DrawUnit *unit = m_drawingUnit;
        m_drawingUnit = nullptr;
        unit->end(point.x(), point.y(), m_surfaceSize.width(), m_surfaceSize.height());
        // A move filed the unit once it held the most points a unit may, so this one point still fits.
        m_board->fileOwnUnit(unit);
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

// ---- text -----------------------------------------------------------------------------------

void BoardCanvas::openTextBox(int x, int y)
{
    if (isDrawingForbidden()) {
        qInfo("<WhiteBoard> drawing is turned off: no text box.");
        return;
    }
    const float fontSize = m_scalePercent / 100.0f * float(m_baseFontSize);
    qDebug().noquote() << QStringLiteral("Text input: %1, %2").arg(double(m_scalePercent)).arg(double(fontSize));
    if (m_textBox)
        m_textBox->deleteLater();
    m_textBox = new TextInputBox(this, m_penColor, int(fontSize), QString(), 75);
    const int left = x - 4;
    const int top = y - m_textBox->lineHeightWithMargin() / 2;
    qInfo().noquote()
        << QStringLiteral("pInputBox location: (%1, %2)  fontSize:%3").arg(left).arg(top).arg(double(fontSize));
    // The box cannot grow past the right edge of the surface.
    m_textBox->setMaximumWidth(m_surfaceSize.width() + m_surfaceOffset.x() - left);
    m_textBox->move(left, top);
    m_textBox->show();
}

void BoardCanvas::commitTextInput()
{
    if (!m_textBox)
        return;
    if (isDrawingForbidden()) {
        qInfo("<WhiteBoard> drawing is turned off: the text is not placed.");
    } else if (userList() && !m_textBox->plainText().trimmed().isEmpty()) {
        TextUnit *unit = DrawingRules::textUnitFromBox(m_textBox, m_penColor, ownUid(),
            int(float(m_baseFontSize) * m_scalePercent / 100.0f), m_surfaceOffset, m_surfaceSize);
        if (m_board->fileOwnText(unit))
            update();
    }
    TextInputBox *box = m_textBox;
    m_textBox = nullptr;
    box->hide();
    box->deleteLater();
}

// ---- receiving ------------------------------------------------------------------------------

void BoardCanvas::placeReceived(const ImMsgInfo &, DrawLayer *unit, int page, bool passedOn)
{
    m_board->fileReceived(page, unit, passedOn);
}
