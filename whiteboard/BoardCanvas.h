// What both class boards show: the units of a board (BoardModel) over a drawing surface (a PDF page picture, or a
// transparent paint area over H5 courseware), the paint cache over them, and the drawing tools with the mouse input
// that draws units and places text. The canvas keeps no unit of its own: it asks its board to file, undo and erase,
// and paints again on the board's changes. What the class sends reaches the board, not the canvas.
#pragma once

#include "core/LogSummary.h"
#include "protocol/ErasureData.h"
#include "protocol/UndoDrawData.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardModel.h"
#include "whiteboard/BoardPaintCache.h"
#include "whiteboard/DrawLayer.h"
#include "widgets/IWidget.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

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

    // ---- the board it shows ----

    // The units, their removals, receiving and catch-ups live in the board; the canvas draws what it holds and
    // repaints on its changes. A canvas makes its own; in a class it is handed the session's (which keeps where the
    // canvas is: roster, outbox, class, material, page, surface). The board outlives the canvas or tells it it goes.
    BoardModel &board() const { return *m_board; }
    void setBoard(BoardModel *board);

    // ---- pages ----

    // 0-based.
    int currentPage() const { return m_board->currentPage(); }
    float scalePercent() const { return m_scalePercent; }
    // The drawing surface: its top-left corner in the board and its size in pixels.
    QPoint surfaceOffset() const { return m_surfaceOffset; }
    QSize surfaceSize() const { return m_surfaceSize; }
    QString classId() const { return m_board->classId(); }
    QString materialId() const { return m_board->materialId(); }
    UserList *userList() const { return m_board->userList(); }
    // Whether units of the shown page wait for later paint slices.
    bool isPaintPending() const { return isVisible() && (m_paintSlice.isActive() || m_cache.hasUnpainted()); }

signals:
    // 300, 305 and 304 of an own unit, as the board sent them to the class.
    void signal_sendDrawMsg(const DrawUnitData &data);
    void signal_sendNewDrawMsg(const DrawUnitEntity &data);
    void signal_sendInputTextMsg(const WBTextData &data);

public slots:
    void slot_onBtnPenClicked(bool checked);
    void slot_onBtnTextClicked();
    void slot_getPenType(DRAW_TYPE penType);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // Whether the mouse may draw (a preview board only shows).
    virtual bool acceptsInput() const { return true; }
    // After the tool changed.
    virtual void toolChanged() { }
    // Files a unit received from a member (null is ignored); passedOn for a unit the class's teacher passes on for
    // its author (BoardMessages::isPassedOn()), which no board follows to its page. The board asks these.
    virtual void placeReceived(const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn);
    void setCurrentPage(int page) { m_board->setCurrentPage(page); }

    void setSurfaceOffset(const QPoint &offset) { m_surfaceOffset = offset; }
    void setSurfaceSize(const QSize &size);
    // The page picture under the units; the surface takes its size.
    void setBackground(const QImage &image);
    const QImage &background() const { return m_background; }
    // The shown picture is painted again at the next paint.
    void invalidateCache();
    // Every page's units and kept pictures go (another document).
    void clearBoard();

    QString ownUid() const { return m_board->ownUid(); }
    // The class hears this board: it is in a class (its roster is there) and was handed the class's outbox.
    bool sendsToClass() const { return m_board->sendsToClass(); }
    // Lines about received messages: a flood from one sender writes a few a second and a count.
    LogSummary &messageLog() const { return m_board->messageLog(); }

    float m_scalePercent = 100.0f;

private:
    // The board's changes: the shown page's picture is painted again, or only where units went.
    void boardPageChanged(const QString &materialId, int page, const DrawLayer *added);
    void boardUnitsGoing(int page, int first, const QList<DrawLayer *> &units);
    // The board goes before the canvas: it shows a board of its own.
    void boardDestroyed();
    void follow(BoardModel *board);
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
    // The unit being drawn holds the most points a unit may: it is filed and the gesture goes on in a new one.
    void continueLongStroke();

    // Where units about to go lay in the shown picture (set while it is current), painted again once they went.
    struct Going
    {
        bool set = false;
        int page = -1;
        int first = 0;
        int count = 0;
        QRect area;
    };

    BoardModel *m_board = nullptr;
    // The board the canvas made (a child), while it shows that one; null once handed another.
    BoardModel *m_ownBoard = nullptr;
    Going m_going;
    // What is drawn under the unit being drawn: the background and the finished units of the
    // current page, so a repaint does not grow with the number of strokes.
    BoardPaintCache m_cache;
    // The next paint slice, while the picture does not hold every unit of the page.
    QTimer m_paintSlice;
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
};
