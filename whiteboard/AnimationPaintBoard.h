// The transparent board class members draw on over H5 courseware: a paint area of fixed aspect ratio
// centred in the board, the units of every page, and mouse input passed through to the page below
// while no tool is active.
#pragma once

#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardPaintCache.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawLayer.h"

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class DrawUnit;
class TextInputBox;
class UserList;
struct ErasureData;
struct ImMsgInfo;
struct TurnToPageData;
struct UndoDrawData;

class AnimationPaintBoard : public QWidget
{
    Q_OBJECT
public:
    enum ToolMode : int
    {
        TOOL_NONE = 0,
        TOOL_PEN = 1,
        TOOL_TEXT = 2
    };
    // Width over height of the paint area.
    static constexpr double kAreaRatio = 1.93;

    explicit AnimationPaintBoard(QWidget *parent = nullptr);
    ~AnimationPaintBoard() override;

    void setClassInfo(UserList *userList, const QString &classId, const QString &materialId);
    // Shows the drawings of a 0-based page.
    void paintMask(int page);
    // Takes back the own last stroke of a 0-based page and tells the class.
    void undo(int page);
    void resetPaintTool();
    void setPenEnabled(bool enabled);
    // Whether a student may operate the page below; a teacher always may while no tool is active.
    void setHandControl(bool on);
    void showToolCursor();
    void showArrowCursor();

    void addUnit(int page, DrawLayer *unit);
    void clearPage(int page);
    void clearUserUnits(const QString &uid, int page);
    void removeLastStroke(const QString &uid, int page);
    // A finished unit: one 305 when every member in the channel reads it, else 300 segments.
    void sendStroke(DrawUnit *unit);
    void sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints);

    int toolMode() const { return m_toolMode; }
    int penType() const { return m_penType; }
    QColor penColor() const { return m_penColor; }
    int currentPage() const { return m_currentPage; }
    QPoint areaOffset() const { return m_areaOffset; }
    QSize areaSize() const { return m_areaSize; }
    bool handControl() const { return m_handControl; }
    bool isMousePressed() const { return m_mousePressed; }
    bool isTextBoxOpen() const { return m_textBoxOpen; }
    TextInputBox *textBox() const { return m_textBox; }
    const DrawUnit *drawingUnit() const { return m_drawingUnit; }
    QList<DrawLayer *> pageUnits(int page) const { return m_pageUnits.units(page); }

signals:
    // The view sends each: 300, 305 and 304.
    void signal_sendDrawMsg(const DrawUnitData &data);
    void signal_sendNewDrawMsg(const DrawUnitEntity &data);
    void signal_sendInputTextMsg(const WBTextData &data);

public slots:
    void slot_onBtnPenClicked(bool checked);
    void slot_onBtnTextClicked();
    void slot_getPenType(DRAW_TYPE penType);
    void slot_setColor(const QColor &color);
    void slot_onBtnEraseClicked(bool bTeacher);
    // The view forwards these after its class and page checks; senderType is the sender's member
    // type (1 student, 2 teacher, 0 unknown).
    void slot_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData);
    void slot_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData);
    void slot_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &textData);
    void slot_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData, int senderType);
    void slot_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoData, int senderType);
    void slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyPenType(int penType);
    // Leaves the text tool, placing what was typed.
    void closeTextTool();
    // Lets clicks through to the page exactly when the role's rule says so.
    void applyPassThrough();
    // Leaving the pen tool ends the gesture: the unfinished unit goes and the press is forgotten.
    void dropUnfinishedUnit();
    bool isDrawingForbidden() const;
    QString ownUid() const;
    void openTextBox(int x, int y);
    void commitTextInput();
    void setPenCursor();
    BoardMessages::Page boardPage() const;
    BoardPaintCache::View cacheView() const;
    // The units of the page changed: its picture is painted again when shown.
    void pageChanged(int page);
    void invalidateCache();

    UserList *m_userList = nullptr;
    QString m_classId;
    QString m_materialId;
    QColor m_penColor = QColor(255, 0, 0);
    int m_penType = DRAW_CURVE;
    int m_toolMode = TOOL_NONE;
    BoardUnits m_pageUnits;
    DrawUnit *m_drawingUnit = nullptr;
    QPoint m_lastDrawPoint;
    bool m_mousePressed = false;
    int m_currentPage = 0;
    float m_scalePercent = 100.0f;
    QPoint m_areaOffset;
    QSize m_areaSize;
    bool m_textBoxOpen = false;
    QPointer<TextInputBox> m_textBox;
    int m_baseFontSize = 22;
    bool m_handControl = false;
    // The finished units of the current page on a transparent picture.
    BoardPaintCache m_cache;
};
