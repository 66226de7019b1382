#include "whiteboard/BoardCanvas.h"

#include "core/Clock.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MessageTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "session/UserList.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/DrawingRules.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QtDebug>

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace {

// Painting the page's units into the picture takes at most about this long at a time; the event loop
// runs between slices.
constexpr qint64 kPaintSliceNs = 20 * 1000 * 1000;
// Painting the area of units taken away, at once, takes at most about this long; past it the whole page is
// painted again in slices.
constexpr qint64 kAreaRepaintNs = 80 * 1000 * 1000;
// Pages whose passed-on units' index a board keeps at once; past it the indexes start afresh (a unit passed on
// then goes at the end of its page).
constexpr int kMaxPassedOnPages = 1024;
// Senders whose ignored author is logged; the rest are ignored without a line.
constexpr int kMaxAuthorLoggedSenders = 64;

} // namespace

BoardCanvas::BoardCanvas(QWidget *parent, int baseFontSize)
    : IWidget(parent)
    , m_baseFontSize(baseFontSize)
{
    BoardCatchUp::Board board;
    board.units = &m_pageUnits;
    board.shownPage = [this] { return m_currentPage; };
    board.page = [this](int page) { return boardPage(page); };
    board.wholeUnits = [this] { return m_userList && m_userList->allInChannelSupportNewProtocol(); };
    board.outbox = [this] { return sendsToClass() ? m_outbox : nullptr; };
    m_catchUp = new BoardCatchUp(std::move(board), this);
    m_paintSlice.setSingleShot(true);
    m_paintSlice.setInterval(0);
    connect(&m_paintSlice, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

BoardCanvas::~BoardCanvas()
{
    m_catchUp->stopAll();
    m_pageUnits.clear();
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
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
    m_surfaceSize = image.size();
}

BoardPaintCache::View BoardCanvas::cacheView() const
{
    return BoardPaintCache::View {m_currentPage, m_surfaceOffset, size(), m_surfaceSize, m_background.cacheKey()};
}

void BoardCanvas::invalidateCache()
{
    m_cache.invalidate();
    update();
}

void BoardCanvas::clearBoard()
{
    // The units a catch-up would send are gone with the class's board.
    stopCatchUps();
    m_pageUnits.clear();
    m_passedOnIndex.clear();
    m_cache.clear();
    invalidateCache();
}

void BoardCanvas::paintEvent(QPaintEvent *event)
{
    const BoardPaintCache::View view = cacheView();
    // Where units were taken away is painted over first, from what the picture holds.
    if (m_cache.isCurrent(view) && m_cache.hasDirtyArea())
        m_cache.repaintDirty(m_background, m_pageUnits.units(m_currentPage), kAreaRepaintNs);
    if (!m_cache.isCurrent(view))
        m_cache.rebuild(view, devicePixelRatioF(), m_background, m_pageUnits.units(m_currentPage), kPaintSliceNs);
    else if (!m_cache.isComplete())
        m_cache.paintMore(m_pageUnits.units(m_currentPage), kPaintSliceNs);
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

void BoardCanvas::addUnit(int page, DrawLayer *unit)
{
    if (!m_pageUnits.add(page, unit))
        return;
    emit signal_unitAdded(
        m_materialId, page, int(m_pageUnits.units(page).size()) - 1, m_pageUnits.serialOf(unit), unit);
    emit signal_pageUnitsChanged(m_materialId, page, unit);
    if (page != m_currentPage) {
        m_cache.forgetPage(page);
        return;
    }
    // Only the new unit is painted, at the next paint: it lies on top of everything already in the picture.
    m_cache.unitsAppended();
    update();
}

void BoardCanvas::insertUnit(int page, int index, DrawLayer *unit)
{
    if (index >= m_pageUnits.units(page).size()) {
        addUnit(page, unit);
        return;
    }
    // Units painted over it are in the picture already: the page is painted again.
    const int at = index < 0 ? int(m_pageUnits.units(page).size()) : index;
    if (!m_pageUnits.insert(page, index, unit))
        return;
    pageChanged(page);
    emit signal_unitAdded(m_materialId, page, at, m_pageUnits.serialOf(unit), unit);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardCanvas::clearPage(int page)
{
    if (page >= 0) {
        if (m_passedOnIndex.size() >= kMaxPassedOnPages && !m_passedOnIndex.contains(page))
            m_passedOnIndex.clear();
        m_passedOnIndex.insert(page, 0);
    }
    if (!m_pageUnits.clearPage(page))
        return;
    pageChanged(page);
    emit signal_pageCleared(m_materialId, page);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardCanvas::clearUserUnits(const QString &uid, int page)
{
    const auto index = m_passedOnIndex.find(page);
    if (index != m_passedOnIndex.end()) {
        const QList<DrawLayer *> units = m_pageUnits.units(page);
        int before = 0;
        for (int i = 0; i < qMin(*index, units.size()); ++i)
            before += units.at(i)->ownerId() == uid ? 1 : 0;
        *index -= before;
    }
    // Whoever mirrors the board learns which units went (looked up only when someone listens: an erase of a member
    // on a big page is otherwise one pass over the list).
    QVector<quint64> serials;
    if (isSignalConnected(QMetaMethod::fromSignal(&BoardCanvas::signal_unitsRemoved))) {
        for (const DrawLayer *unit : m_pageUnits.units(page)) {
            if (unit->ownerId() == uid)
                serials.append(m_pageUnits.serialOf(unit));
        }
    }
    if (!m_pageUnits.clearUserUnits(uid, page))
        return;
    pageChanged(page);
    if (!serials.isEmpty())
        emit signal_unitsRemoved(m_materialId, page, serials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardCanvas::passedOnUnitsRemoved(int page, int first, int count)
{
    const auto index = m_passedOnIndex.find(page);
    if (index == m_passedOnIndex.end() || first < 0)
        return;
    *index -= qBound(0, *index - first, count);
}

void BoardCanvas::removeLastStroke(const QString &uid, int page)
{
    // What a removal costs is what the removed units cost: nothing here goes through the whole page.
    const bool shown = page == m_currentPage && m_cache.isCurrent(cacheView());
    const QList<DrawLayer *> stroke = m_pageUnits.lastStroke(uid, page);
    const QRect area = shown ? BoardPaintCache::unitsArea(cacheView(), stroke) : QRect();
    // The last stroke lies near the page's end: looked for from there.
    const int first = stroke.isEmpty() ? -1 : int(m_pageUnits.units(page).lastIndexOf(stroke.first()));
    QVector<quint64> serials;
    for (const DrawLayer *unit : stroke)
        serials.append(m_pageUnits.serialOf(unit));
    // A member still being caught up on the page may take back another stroke than this one.
    if (!m_catchUp->isIdle())
        m_catchUp->strokeRemoving(uid, page, serials);
    if (!m_pageUnits.removeLastStroke(uid, page))
        return;
    passedOnUnitsRemoved(page, first, int(stroke.size()));
    // Only where the stroke lay is painted again, at the next paint, not every stroke of the page.
    if (shown && m_cache.unitsRemoved(first, int(stroke.size()), area))
        update(area);
    else
        pageChanged(page);
    emit signal_unitsRemoved(m_materialId, page, serials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

template<typename Take> void BoardCanvas::passedOnUnitsTaken(int page, Take take)
{
    const auto index = m_passedOnIndex.find(page);
    if (index == m_passedOnIndex.end())
        return;
    const QList<DrawLayer *> units = m_pageUnits.units(page);
    int before = 0;
    for (int i = 0; i < qMin(*index, int(units.size())); ++i)
        before += take(units.at(i)) ? 1 : 0;
    *index -= before;
}

void BoardCanvas::removeIds(const QString &author, int page, const SerialRanges &serials)
{
    const auto taken = [&](const DrawLayer *unit) {
        return unit->unitId().isSet() && unit->ownerId() == author && serials.contains(unit->unitId().serial);
    };
    const QList<DrawLayer *> going = m_pageUnits.unitsNamed(page, author, serials);
    // Removed wherever it is: a unit named here that this board gets later stays away.
    const AuthorRanges named {{author, serials}};
    if (going.isEmpty()) {
        m_pageUnits.rememberRemoved(page, named);
        return;
    }
    // Where they lie in the paint order, looked for from the end, where a stroke taken back lies.
    const QList<DrawLayer *> &units = m_pageUnits.units(page);
    QVector<int> indexes;
    QVector<quint64> goingSerials;
    for (const DrawLayer *unit : going) {
        indexes.append(int(units.lastIndexOf(const_cast<DrawLayer *>(unit))));
        goingSerials.append(m_pageUnits.serialOf(unit));
    }
    std::sort(indexes.begin(), indexes.end());
    const int first = indexes.first();
    const bool together = indexes.last() - first + 1 == indexes.size();
    const bool shown = page == m_currentPage && m_cache.isCurrent(cacheView());
    const QRect area = shown ? BoardPaintCache::unitsArea(cacheView(), going) : QRect();
    // A member still being caught up on the page as an older board is takes back her last stroke there instead.
    if (!m_catchUp->isIdle())
        m_catchUp->strokeRemoving(author, page, goingSerials);
    passedOnUnitsTaken(page, taken);
    m_pageUnits.removeIds(page, author, serials);
    m_pageUnits.rememberRemoved(page, named);
    // Only where a stroke lay is painted again, at the next paint, when its units lay one after another.
    if (shown && together && m_cache.unitsRemoved(first, int(indexes.size()), area))
        update(area);
    else
        pageChanged(page);
    emit signal_unitsRemoved(m_materialId, page, goingSerials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

void BoardCanvas::unitsTaken(int page, const QVector<quint64> &serials)
{
    pageChanged(page);
    emit signal_unitsRemoved(m_materialId, page, serials);
    emit signal_pageUnitsChanged(m_materialId, page, nullptr);
}

QString BoardCanvas::lastRemovedText() const
{
    // A list too long for a message goes without it: the members' boards erase all the same.
    const QString text = BoardManifest::rangesText(m_pageUnits.lastRemoved());
    return text.size() <= BoardManifest::kMostSentChars ? text : QString();
}

QString BoardCanvas::lastRemovedSerials(const QString &uid) const
{
    const QString text = m_pageUnits.lastRemoved().value(uid).toText();
    return text.size() <= BoardManifest::kMostSentChars ? text : QString();
}

void BoardCanvas::receiveErasure(const ImMsgInfo &info, const ErasureData &data, bool fromTeacher)
{
    const int page = BoardMessages::pageIndex(data.toPage);
    if (!data.manifest.isEmpty()) {
        takeManifest(info, page, data, fromTeacher);
        return;
    }
    AuthorRanges named;
    if (!data.removed.isEmpty() && !BoardManifest::readRanges(data.removed, named)
        && m_messageLog.admit(QStringLiteral("removed unread"), info.uid)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> 303 from %1: its list of removed units is not read")
                                    .arg(BoardMessages::logField(info.uid));
    }
    if (fromTeacher) {
        clearPage(page);
    } else {
        clearUserUnits(info.uid, page);
        // A member removes her own units only.
        const SerialRanges own = named.value(info.uid);
        named.clear();
        if (!own.isEmpty())
            named.insert(info.uid, own);
    }
    m_pageUnits.rememberRemoved(page, named);
}

void BoardCanvas::receiveUndo(const ImMsgInfo &info, const UndoDrawData &data)
{
    const int page = BoardMessages::pageIndex(data.toPage);
    SerialRanges named;
    if (!data.units.isEmpty() && data.units.size() <= BoardManifest::kMostChars && named.readText(data.units)
        && !named.isEmpty()) {
        removeIds(info.uid, page, named);
        return;
    }
    removeLastStroke(info.uid, page);
}

QString BoardCanvas::teacherUid() const
{
    return m_userList ? m_userList->getTeacher().uid : QString();
}

void BoardCanvas::takeManifest(const ImMsgInfo &info, int page, const ErasureData &data, bool fromTeacher)
{
    using BoardManifest::Content;
    const Content content = BoardManifest::fromText(data.manifest);
    const QString teacher = teacherUid();
    const bool teachersBoard = !teacher.isEmpty() && ownUid() == teacher;
    if (fromTeacher && info.uid == teacher && !teachersBoard) {
        if (content.kind == Content::Greeting) {
            Content hello;
            hello.kind = Content::GreetingAnswer;
            answerTeacher(teacher, -1, hello);
            // The pages the teacher does not know get this member's own units from it.
            for (const int held : m_pageUnits.heldPages()) {
                if (!content.pages.contains(held + 1))
                    resendOwn(held, SerialRanges());
            }
            return;
        }
        if (content.kind == Content::Page && page >= 0) {
            mergePage(teacher, page, content);
            return;
        }
    } else if (teachersBoard && !fromTeacher && m_userList->contains(info.uid)) {
        if (content.kind == Content::GreetingAnswer) {
            m_catchUp->greeted(info.uid);
            return;
        }
        if (content.kind == Content::PageAnswer && page >= 0) {
            // What the member removed of her own while this board did not hear it; nobody else's.
            const SerialRanges own = content.removed.value(info.uid);
            if (!own.isEmpty())
                removeIds(info.uid, page, own);
            m_catchUp->answered(info.uid, page, content.lacks);
            return;
        }
    }
    if (m_messageLog.admit(QStringLiteral("manifest ignored"), info.uid)) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> 303 from %1 on page %2: a catch-up's manifest that is "
                                               "not for this board, ignored")
                                    .arg(BoardMessages::logField(info.uid))
                                    .arg(data.toPage);
    }
}

void BoardCanvas::mergePage(const QString &teacher, int page, const BoardManifest::Content &content)
{
    // In place: what the class removed goes, and the units without an id, which the teacher sends again as an
    // erase would have them; everything else stays as it is shown.
    m_pageUnits.rememberRemoved(page, content.removed);
    m_passedOnIndex.remove(page);
    QVector<quint64> dropped;
    if (m_pageUnits.dropRemoved(page, true, &dropped))
        unitsTaken(page, dropped);
    const QString own = ownUid();
    const AuthorRanges held = m_pageUnits.heldIds(page);
    const AuthorRanges removed = m_pageUnits.removedIds(page);
    BoardManifest::Content answer;
    answer.kind = BoardManifest::Content::PageAnswer;
    for (auto it = content.held.cbegin(); it != content.held.cend(); ++it) {
        const SerialRanges lacks = it.value().without(held.value(it.key())).without(removed.value(it.key()));
        if (!lacks.isEmpty())
            answer.lacks.insert(it.key(), lacks);
    }
    const SerialRanges ownRemoved = removed.value(own).without(content.removed.value(own));
    if (!ownRemoved.isEmpty())
        answer.removed.insert(own, ownRemoved);
    if (BoardManifest::toText(answer).size() > BoardManifest::kMostSentChars) {
        // Too long for a message: every unit of the authors it lacks some of is asked for, and kept once here.
        for (auto it = answer.lacks.begin(); it != answer.lacks.end(); ++it) {
            it.value() = SerialRanges();
            it.value().add(1, UnitId::kMostSerial);
        }
        if (BoardManifest::toText(answer).size() > BoardManifest::kMostSentChars)
            answer.removed.clear();
    }
    answerTeacher(teacher, page, answer);
    resendOwn(page, content.held.value(own));
    if (m_messageLog.admit(QStringLiteral("merged"), teacher)) {
        qInfo().noquote() << QStringLiteral("<WhiteBoard> page %1 merged with the teacher's: %2 units here")
                                 .arg(page + 1)
                                 .arg(m_pageUnits.units(page).size());
    }
}

void BoardCanvas::answerTeacher(const QString &teacher, int page, const BoardManifest::Content &answer)
{
    if (!sendsToClass())
        return;
    ErasureData data;
    data.classid = m_classId;
    data.mtlid = m_materialId;
    data.toPage = page + 1;
    data.manifest = BoardManifest::toText(answer);
    m_outbox->toMember(teacher, data, MessageType::WBErasure);
}

void BoardCanvas::resendOwn(int page, const SerialRanges &held)
{
    if (!sendsToClass())
        return;
    QVector<quint64> serials;
    for (const DrawLayer *unit : m_pageUnits.unitsBeyond(page, ownUid(), held))
        serials.append(m_pageUnits.serialOf(unit));
    if (!serials.isEmpty())
        m_catchUp->resend(page, serials);
}

void BoardCanvas::pageChanged(int page)
{
    if (page == m_currentPage)
        invalidateCache();
    else
        m_cache.forgetPage(page);
}

// ---- tools ----------------------------------------------------------------------------------

QString BoardCanvas::ownUid() const
{
    return m_userList ? m_userList->getCurrentUser().uid : QString();
}

bool BoardCanvas::sendsToClass() const
{
    // A board outside a class (a preview, a board before the class opens) says nothing.
    return m_userList && m_outbox && m_outbox->isOpen();
}

bool BoardCanvas::isDrawingForbidden() const
{
    return m_userList && (m_userList->getCurrentUser().disabledFunctions & 1) != 0;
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
    if (!acceptsInput() || !m_userList || event->button() != Qt::LeftButton || m_toolMode != TOOL_PEN)
        return;
    const Utility::UserInfo user = m_userList->getCurrentUser();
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
    fileOwnUnit(part);
}

void BoardCanvas::fileOwnUnit(DrawUnit *unit)
{
    if (!unit->isValid()) {
        delete unit;
        return;
    }
    const QVector<int> sent = sentPoints(*unit);
    if (!admitOwn(unit->ownerId(), sent, QStringLiteral("stroke"))) {
        delete unit;
        return;
    }
    // The members' boards count what they get: a shape sent as its outline holds more points there than here.
    unit->setSentPoints(std::accumulate(sent.begin(), sent.end(), 0));
    unit->setUnitId(UnitId {UnitId::nextOwnSerial(), -1});
    addUnit(m_currentPage, unit);
    sendStroke(unit);
}

QVector<int> BoardCanvas::sentPoints(const DrawUnit &unit) const
{
    if (!m_userList)
        return {};
    // As sendStroke() sends it: one whole unit (an arrow as its six outline points), or the outline's segments.
    if (m_userList->allInChannelSupportNewProtocol()) {
        const int points = unit.type() == DRAW_ARROW ? int(BoardMessages::arrowPoints(unit, m_surfaceSize).size())
                                                     : int(unit.points().size());
        return {points};
    }
    QVector<int> segments;
    const DrawUnitEntity header = BoardMessages::strokeHeader(unit, boardPage());
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, BoardMessages::kSegmentPoints))
        segments.append(segment.size());
    return segments;
}

bool BoardCanvas::admitOwn(const QString &uid, const QVector<int> &points, const QString &what)
{
    const StrokeAllowance::Verdict verdict = m_allowance.admitAll(
        uid, points, m_pageUnits.ownerPoints(m_currentPage, uid), Clock::program().monotonicMs());
    if (verdict == StrokeAllowance::Admitted)
        return true;
    if (verdict == StrokeAllowance::PageFull) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 not placed: the own units on page %2 would hold "
                                               "more than %3 points")
                                    .arg(what)
                                    .arg(m_currentPage + 1)
                                    .arg(StrokeAllowance::kPagePoints);
    } else {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 not placed: more than %2 points a second, which the "
                                               "members' boards would drop")
                                    .arg(what)
                                    .arg(StrokeAllowance::kPointsPerSecond);
    }
    return false;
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
        fileOwnUnit(unit);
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
    } else if (m_userList && !m_textBox->plainText().trimmed().isEmpty()) {
        TextUnit *unit = DrawingRules::textUnitFromBox(m_textBox, m_penColor, ownUid(),
            int(float(m_baseFontSize) * m_scalePercent / 100.0f), m_surfaceOffset, m_surfaceSize);
        if (admitOwn(unit->ownerId(), {BoardUnits::pointsOf(unit)}, QStringLiteral("text"))) {
            unit->setUnitId(UnitId {UnitId::nextOwnSerial(), -1});
            addUnit(m_currentPage, unit);
            emit signal_sendInputTextMsg(BoardMessages::makeTextData(*unit, boardPage()));
            update();
        } else {
            delete unit;
        }
    }
    TextInputBox *box = m_textBox;
    m_textBox = nullptr;
    box->hide();
    box->deleteLater();
}

// ---- sending --------------------------------------------------------------------------------

BoardMessages::Page BoardCanvas::boardPage() const
{
    return boardPage(m_currentPage);
}

BoardMessages::Page BoardCanvas::boardPage(int page) const
{
    return BoardMessages::Page {m_classId, m_materialId, page, m_surfaceSize};
}

void BoardCanvas::sendStroke(DrawUnit *unit)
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

void BoardCanvas::sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints)
{
    if (!unit || !m_userList)
        return;
    const BoardMessages::Page page = boardPage();
    const DrawUnitEntity header = BoardMessages::strokeHeader(*unit, page);
    int segments = 0;
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, maxPoints)) {
        DrawUnitData data = BoardMessages::makeDrawUnitData(BoardMessages::makeSegmentDetail(header, segment), page);
        data.unit = BoardMessages::segmentId(*unit, segments);
        emit signal_sendDrawMsg(data);
        ++segments;
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> draw msg(%1 page, %2 points) devide into %3 segment.")
                             .arg(header.page)
                             .arg(header.ptArray.size())
                             .arg(segments);
}

bool BoardCanvas::catchUpMember(const QString &uid)
{
    if (!sendsToClass() || uid.isEmpty() || uid == ownUid())
        return false;
    // Its end is told by the catch-up once the board lets it go.
    if (m_catchUpsHeld) {
        if (!m_heldCatchUps.contains(uid))
            m_heldCatchUps.append(uid);
        return true;
    }
    return m_catchUp->start(uid);
}

void BoardCanvas::holdCatchUps(bool held)
{
    m_catchUpsHeld = held;
    if (held)
        return;
    const QStringList waiting = m_heldCatchUps;
    m_heldCatchUps.clear();
    for (const QString &uid : waiting)
        catchUpMember(uid);
}

void BoardCanvas::stopCatchUps()
{
    m_heldCatchUps.clear();
    m_catchUp->stopAll();
}

// ---- receiving ------------------------------------------------------------------------------

bool BoardCanvas::acceptsDrawing(const ImMsgInfo &, const QString &, int) const
{
    return true;
}

void BoardCanvas::placeReceived(const ImMsgInfo &, DrawLayer *unit, int page, bool passedOn)
{
    fileReceived(page, unit, passedOn);
}

void BoardCanvas::fileReceived(int page, DrawLayer *unit, bool passedOn)
{
    if (!unit)
        return;
    const auto index = m_passedOnIndex.find(page);
    if (!passedOn || index == m_passedOnIndex.end()) {
        // The unit list paints a unit of the current page into the cache and repaints.
        addUnit(page, unit);
        return;
    }
    const int at = qMin(*index, int(m_pageUnits.units(page).size()));
    *index = at + 1;
    insertUnit(page, at, unit);
}

bool BoardCanvas::takesAuthor(const QString &sender, const QString &author, int type)
{
    if (author.isEmpty())
        return false;
    const QString teacher = m_userList ? m_userList->getTeacher().uid : QString();
    if (BoardMessages::isPassedOn(sender, author, teacher))
        return true;
    if (m_authorIgnored.size() < kMaxAuthorLoggedSenders && !m_authorIgnored.contains(sender)) {
        m_authorIgnored.insert(sender);
        qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 names author %3, which is not taken (%4): "
                                               "its units are the sender's; further ones are not logged")
                                    .arg(type)
                                    .arg(BoardMessages::logField(sender), BoardMessages::logField(author),
                                        teacher.isEmpty() || sender != teacher
                                            ? QStringLiteral("not the class's teacher")
                                            : QStringLiteral("not a member's id"));
    }
    return false;
}

template<typename Data, typename Rebuild>
void BoardCanvas::receiveUnit(const ImMsgInfo &info, const Data &data, int type, int wirePage, Rebuild rebuild)
{
    if (!acceptsDrawing(info, data.classid, type))
        return;
    // A unit the teacher passes on is its author's: that member's undo and erase take it back on every board.
    const bool passedOn = takesAuthor(info.uid, data.author, type);
    int page = 0;
    // The page is known only once the unit is rebuilt.
    DrawLayer *unit = rebuild(info.uid, data, &page, &m_messageLog);
    if (unit && passedOn)
        unit->shareOwnerId(data.author);
    // A unit this board holds already (sent again by its author, or passed on by the teacher), or one the class
    // removed, is not filed again.
    const UnitId id = unit ? unit->unitId() : UnitId();
    if (id.isSet()
        && (m_pageUnits.holds(page, unit->ownerId(), id) || m_pageUnits.isRemoved(page, unit->ownerId(), id.serial))) {
        if (m_messageLog.admit(QStringLiteral("known"), info.uid)) {
            qInfo().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 on page %3: a unit held or removed here")
                                     .arg(type)
                                     .arg(BoardMessages::logField(info.uid))
                                     .arg(wirePage);
        }
        delete unit;
        return;
    }
    if (unit && !admitReceived(info.uid, passedOn ? data.author : info.uid, unit, page, type)) {
        delete unit;
        return;
    }
    placeReceived(info, unit, page, passedOn);
    if (m_messageLog.admit(QStringLiteral("drawn"), info.uid)) {
        qInfo().noquote() << QStringLiteral("pageNum:%1 uid:%2 classId:%3")
                                 .arg(wirePage)
                                 .arg(BoardMessages::logField(info.uid), BoardMessages::logField(data.classid));
    }
}

bool BoardCanvas::admitReceived(const QString &sender, const QString &owner, const DrawLayer *unit, int page, int type)
{
    if (page < 0) {
        if (m_messageLog.admit(QStringLiteral("no page"), sender))
            qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 dropped: no such page")
                                        .arg(type)
                                        .arg(BoardMessages::logField(sender));
        return false;
    }
    // What a page holds is counted by whose units they are, what is sent each second by who sends it: the
    // teacher passing on a page holding several members' full shares passes it on whole, as fast as the broker
    // lets her.
    const bool fromTeacher = m_userList != nullptr && !sender.isEmpty() && sender == m_userList->getTeacher().uid;
    StrokeAllowance &allowance = fromTeacher ? m_teacherAllowance : m_allowance;
    const StrokeAllowance::Verdict verdict = allowance.admit(
        sender, BoardUnits::pointsOf(unit), m_pageUnits.ownerPoints(page, owner), Clock::program().monotonicMs());
    if (verdict == StrokeAllowance::Admitted)
        return true;
    if (allowance.firstRefusal(verdict == StrokeAllowance::PageFull ? owner : sender, verdict)) {
        qWarning().noquote() << (verdict == StrokeAllowance::PageFull
                ? QStringLiteral("<WhiteBoard> drawing from %1 dropped: its units on page %2 would hold more "
                                 "than %3 points; its further drawing past that is dropped without a line")
                      .arg(owner == sender ? BoardMessages::logField(sender)
                                           : QStringLiteral("%1 (passed on by %2)")
                                                 .arg(BoardMessages::logField(owner), BoardMessages::logField(sender)))
                      .arg(page + 1)
                      .arg(StrokeAllowance::kPagePoints)
                : QStringLiteral("<WhiteBoard> drawing from %1 dropped: more than %2 points a second; its "
                                 "further drawing past that is dropped without a line")
                      .arg(BoardMessages::logField(sender))
                      .arg(allowance.pace().pointsPerSecond));
    }
    return false;
}

void BoardCanvas::slot_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData)
{
    receiveUnit(info, drawData, MessageType::WBDraw, drawData.atPage, &BoardMessages::unitFromDrawData);
}

void BoardCanvas::slot_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData)
{
    receiveUnit(info, drawData, MessageType::WBDraw_New, drawData.page, &BoardMessages::unitFromEntity);
}

void BoardCanvas::slot_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &textData)
{
    receiveUnit(info, textData, MessageType::WBText, textData.page, &BoardMessages::textUnitFromData);
}
