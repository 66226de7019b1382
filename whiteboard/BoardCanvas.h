// What both class boards are: the drawing units of every page over a drawing surface (a PDF page
// picture, or a transparent paint area over H5 courseware), the paint cache over them, and the drawing
// tools with the mouse input that draws units and places text.
#pragma once

#include "core/LogSummary.h"
#include "protocol/ErasureData.h"
#include "protocol/UndoDrawData.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardPaintCache.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawLayer.h"
#include "whiteboard/StrokeAllowance.h"
#include "widgets/IWidget.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

class BoardCatchUp;
class ClassOutbox;
class DrawUnit;
class TextInputBox;
class UserList;
struct ImMsgInfo;

class BoardCanvas : public IWidget
{
    Q_OBJECT
public:
    enum ToolMode : int
    {
        TOOL_NONE = 0,
        TOOL_PEN = 1,
        TOOL_TEXT = 2
    };

    // baseFontSize: the text tool's pixel size at 100 %.
    BoardCanvas(QWidget *parent, int baseFontSize);
    ~BoardCanvas() override;

    // The cursor of the active tool while the mouse is over the board.
    void mouseIn() override;
    void mouseOut() override;

    // ---- tools ----

    // Drops the active tool (the class window, when the material changes).
    void resetPaintTool();
    virtual void setPenEnabled(bool enabled);
    int toolMode() const { return m_toolMode; }
    int penType() const { return m_penType; }
    QColor penColor() const { return m_penColor; }
    bool isMousePressed() const { return m_mousePressed; }
    bool isTextBoxOpen() const { return m_textBoxOpen; }
    TextInputBox *textBox() const;
    const DrawUnit *drawingUnit() const { return m_drawingUnit; }

    // ---- pages ----

    // 0-based.
    int currentPage() const { return m_currentPage; }
    float scalePercent() const { return m_scalePercent; }
    // The drawing surface: its top-left corner in the board and its size in pixels.
    QPoint surfaceOffset() const { return m_surfaceOffset; }
    QSize surfaceSize() const { return m_surfaceSize; }

    // Files the unit on the page; the board paints it in its next paint slices.
    void addUnit(int page, DrawLayer *unit);
    // Files the unit at the index of the page's paint order (past the end: as addUnit()).
    void insertUnit(int page, int index, DrawLayer *unit);
    // An erase of the page also starts where the units the class's teacher passes on for that page go (see
    // fileReceived()).
    void clearPage(int page);
    void clearUserUnits(const QString &uid, int page);
    void removeLastStroke(const QString &uid, int page);
    // The units of a page in paint order; empty when the page has none.
    QList<DrawLayer *> pageUnits(int page) const { return m_pageUnits.units(page); }
    bool hasPageEntry(int page) const { return m_pageUnits.contains(page); }
    // The serial the board filed the unit under (see BoardUnits::serials()); 0 for null or a unit not filed here.
    quint64 serialOf(const DrawLayer *unit) const { return m_pageUnits.serialOf(unit); }
    // Whether units of the shown page wait for later paint slices.
    bool isPaintPending() const { return isVisible() && (m_paintSlice.isActive() || m_cache.hasUnpainted()); }

    // ---- sharing: every message is sent as the roster's current user ----

    // A finished unit: one 305 when every member in the channel reads it, else 300 segments.
    void sendStroke(DrawUnit *unit);
    void sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints);
    // The current page and its surface, as the wire computations take them.
    BoardMessages::Page boardPage() const;
    // A page as the wire computations take it, at the surface of the shown page.
    BoardMessages::Page boardPage(int page) const;

    // ---- a member who entered or re-entered the class gets the board as this board has it ----

    // To that member alone, through the class's outbox: every page this board knows, the shown one first, each
    // erased and then its units in paint order, as fast as the broker lets this sender publish. Asked again, it
    // starts over. True when a catch-up runs (its end is told by catchUps()); false when nothing is sent.
    bool catchUpMember(const QString &uid);
    void stopCatchUps();
    // While held (the board is still being filled with what it kept), a member's catch-up waits; released, the
    // waiting ones start.
    void holdCatchUps(bool held);
    const BoardCatchUp &catchUps() const { return *m_catchUp; }

    // ---- removals, by the units' ids where the sender names them ----

    // A received 303 (the caller has checked its class and sender): the class's teacher's erase empties the page, a
    // member's takes her own units; either way the units it names stay removed here. A 303 carrying a catch-up's
    // manifest erases nothing: from the class's teacher, this board merges the page with hers (drops what the
    // class removed, keeps what she lacks, asks her for what it lacks, and sends the class again its own units she
    // lacks); to the teacher's board, it is a member's answer to her catch-up.
    void receiveErasure(const ImMsgInfo &info, const ErasureData &data, bool fromTeacher);
    // A received 306: the sender's units it names, or, when it names none, her last stroke of the page.
    void receiveUndo(const ImMsgInfo &info, const UndoDrawData &data);
    // The author's units of the page among the serials.
    void removeIds(const QString &author, int page, const SerialRanges &serials);
    // What this board's last removal took: every author's ids (a 303's `removed`), or the serials of one
    // author's (a 306's `units`).
    QString lastRemovedText() const;
    QString lastRemovedSerials(const QString &uid) const;
    // What the class removed from a page as this board knows it, and more of it to remember (a kept board's).
    AuthorRanges removedIds(int page) const { return m_pageUnits.removedIds(page); }
    void rememberRemoved(int page, const AuthorRanges &removed) { m_pageUnits.rememberRemoved(page, removed); }

signals:
    // 300, 305 and 304 for the class; the board's owner sends them.
    void signal_sendDrawMsg(const DrawUnitData &data);
    void signal_sendNewDrawMsg(const DrawUnitEntity &data);
    void signal_sendInputTextMsg(const WBTextData &data);
    // The units of a page changed: `added` was filed on top of it (valid during the call only), or, when null,
    // units were taken away or one was filed below others. The material is the board's at that moment.
    void signal_pageUnitsChanged(const QString &materialId, int page, const DrawLayer *added);
    // The same changes one by one, for whoever mirrors the board at the cost of each change: a unit was filed at the
    // index of the page's paint order under its serial (valid during the call only); units were taken away (an undo,
    // a member's units erased), by their serials; every unit of the page went (the page erased).
    void signal_unitAdded(const QString &materialId, int page, int index, quint64 serial, const DrawLayer *unit);
    void signal_unitsRemoved(const QString &materialId, int page, const QVector<quint64> &serials);
    void signal_pageCleared(const QString &materialId, int page);

public slots:
    void slot_onBtnPenClicked(bool checked);
    void slot_onBtnTextClicked();
    void slot_getPenType(DRAW_TYPE penType);
    void setColor(const QColor &color);
    // A member's unit (300, 305, 304): filed on its page when the board accepts the message.
    void slot_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData);
    void slot_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData);
    void slot_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &textData);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Whether the mouse may draw (a preview board only shows).
    virtual bool acceptsInput() const { return true; }
    // After the tool changed.
    virtual void toolChanged() { }
    // Whether a drawing message may change this board (the H5 board's view checks before it passes one on).
    virtual bool acceptsDrawing(const ImMsgInfo &info, const QString &classId, int type) const;
    // Files a unit received from a member (null is ignored); passedOn for a unit the class's teacher passes on for
    // its author (BoardMessages::isPassedOn()), which no board follows to its page.
    virtual void placeReceived(const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn);
    // Files a received unit on its page. A member brought level with a page gets the teacher's erase of the page
    // and then the page's units in paint order, passed on, while the class may draw on: those units go in that
    // order from the page's start, before what arrived live meanwhile; others at the end.
    void fileReceived(int page, DrawLayer *unit, bool passedOn);

    void setSurfaceOffset(const QPoint &offset) { m_surfaceOffset = offset; }
    void setSurfaceSize(const QSize &size) { m_surfaceSize = size; }
    // The page picture under the units; the surface takes its size.
    void setBackground(const QImage &image);
    const QImage &background() const { return m_background; }
    // The shown picture is painted again at the next paint.
    void invalidateCache();
    // Every page's units and kept pictures go (another document).
    void clearBoard();

    QString ownUid() const;
    // The class hears this board: it is in a class (its roster is there) and was handed the class's outbox.
    bool sendsToClass() const;

    UserList *m_userList = nullptr;
    // What the board sends goes through the class's outbox, as the logged-in user; null outside a class.
    const ClassOutbox *m_outbox = nullptr;
    // Lines about received messages: a flood from one sender writes a few a second and a count.
    mutable LogSummary m_messageLog {QStringLiteral("<WhiteBoard> received messages")};
    QString m_classId;
    QString m_materialId;
    int m_currentPage = 0;
    float m_scalePercent = 100.0f;

private:
    template<typename Data, typename Rebuild>
    void receiveUnit(const ImMsgInfo &info, const Data &data, int type, int wirePage, Rebuild rebuild);
    // The teacher turned this member's drawing off (strokes and text alike).
    bool isDrawingForbidden() const;
    void applyPenType(int penType);
    // Leaves the text tool, placing what was typed.
    void closeTextTool();
    // Leaving the pen tool ends the gesture: the unfinished unit goes and the press is forgotten.
    void dropUnfinishedUnit();
    void setPenCursor();
    void openTextBox(int x, int y);
    void commitTextInput();
    BoardPaintCache::View cacheView() const;
    // The units of the page changed: its picture is painted again when shown.
    void pageChanged(int page);

    // Files the own unit drawn on the current page and sends it, unless the members' boards would refuse it.
    void fileOwnUnit(DrawUnit *unit);
    // The points of each message sendStroke() would send for the unit, as the members' boards count them.
    QVector<int> sentPoints(const DrawUnit &unit) const;
    // Whether the own units of those points may go on the current page by the rule the members' boards apply to
    // this member; they are taken from its allowance then. A refusal is logged naming what (a stroke, a text).
    bool admitOwn(const QString &uid, const QVector<int> &points, const QString &what);
    // The unit being drawn holds the most points a unit may: it is filed and the gesture goes on in a new one.
    void continueLongStroke();
    // Whether a received unit of the owner fits in what the owner's units may hold on the page and in what the
    // sender may send a second; a refused one is logged once per owner or sender and reason.
    bool admitReceived(const QString &sender, const QString &owner, const DrawLayer *unit, int page, int type);
    // Whether the unit a sender sent naming author is filed as the author's (BoardMessages::isPassedOn()); an
    // author named otherwise is logged once per sender.
    bool takesAuthor(const QString &sender, const QString &author, int type);
    // Units of the page are taken away from [first, first + count) of its paint order: the passed-on units'
    // index of the page moves back by those before it.
    void passedOnUnitsRemoved(int page, int first, int count);
    // The units of the page before the passed-on units' index are about to be taken where take() holds.
    template<typename Take> void passedOnUnitsTaken(int page, Take take);
    // The class's teacher's uid; empty outside a class.
    QString teacherUid() const;
    void takeManifest(const ImMsgInfo &info, int page, const ErasureData &data, bool fromTeacher);
    void mergePage(const QString &teacher, int page, const BoardManifest::Content &content);
    // A 303 of the catch-up's exchange to the class's teacher alone.
    void answerTeacher(const QString &teacher, int page, const BoardManifest::Content &answer);
    // The own units of the page with an id that the class did not remove and that are not among those held, sent to
    // the class again.
    void resendOwn(int page, const SerialRanges &held);
    // Units of the page were taken away (their serials): repainted, and the page's followers told.
    void unitsTaken(int page, const QVector<quint64> &serials);

    BoardUnits m_pageUnits;
    // What is drawn under the unit being drawn: the background and the finished units of the
    // current page, so a repaint does not grow with the number of strokes.
    BoardPaintCache m_cache;
    // The next paint slice, while the picture does not hold every unit of the page.
    QTimer m_paintSlice;
    // What each member may draw here, the own user included (its own units are held to the members' rule); the
    // class's teacher, who also sends newcomers the whole board, is taken at what the broker lets her send.
    StrokeAllowance m_allowance;
    StrokeAllowance m_teacherAllowance {StrokeAllowance::kClassTeacher};
    // Per page erased by the class's teacher, where the next unit the teacher passes on for that page goes.
    QHash<int, int> m_passedOnIndex;
    // Senders whose units named an author that was not taken, each logged once.
    QSet<QString> m_authorIgnored;
    QPoint m_surfaceOffset;
    QSize m_surfaceSize;
    QImage m_background;

    QColor m_penColor = QColor(255, 0, 0);
    int m_penType = DRAW_CURVE;
    int m_toolMode = TOOL_NONE;
    DrawUnit *m_drawingUnit = nullptr;
    QPoint m_lastDrawPoint;
    bool m_mousePressed = false;
    bool m_textBoxOpen = false;
    QPointer<TextInputBox> m_textBox;
    const int m_baseFontSize;
    BoardCatchUp *m_catchUp = nullptr; // a child
    bool m_catchUpsHeld = false;
    QStringList m_heldCatchUps;
};
