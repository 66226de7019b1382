// The class whiteboard over PDF material: one page as an image, every page's drawing units over
// it, page turns, zoom and scrolling.
#pragma once

#include "core/LogSummary.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardPaintCache.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawLayer.h"
#include "whiteboard/IDrawingBoard.h"
#include "widgets/IWidget.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class DrawUnit;
class LoadingWidget;
class MaterialDoc;
class PagePrefetcher;
class PdfMaterialLoader;
class QKeyEvent;
class TextInputBox;
class studentclasscancelprompt;
class TextUnit;
class UserList;
struct ClassCancelHint;
struct ErasureData;
struct ImMsgInfo;
struct TurnToPageData;
struct UndoDrawData;

namespace Ui {
class WidgetWhiteBoard;
}

class WidgetWhiteBoard : public IWidget, public IDrawingBoard
{
    Q_OBJECT
public:
    enum ToolMode
    {
        TOOL_NONE = 0,
        TOOL_PEN = 1,
        TOOL_TEXT = 2
    };

    WidgetWhiteBoard(QWidget *parent, bool preview);
    // Tests hand in a document over an engine of their own.
    WidgetWhiteBoard(QWidget *parent, bool preview, std::unique_ptr<MaterialDoc> document);
    ~WidgetWhiteBoard() override;

    // Renders the pages next to the shown one ahead, on a thread of its own, with this document
    // (opened on the same file); the board made without a document does so with the library's.
    void prefetchWith(std::unique_ptr<MaterialDoc> document);
    // Whether the page at the shown scale is rendered and waiting to be shown.
    bool hasRenderedPage(int page) const;

    void mouseIn() override;
    void mouseOut() override;
    void mouseDoubleClick() override;
    virtual void setUserList(UserList *roster, const QString &classId);
    virtual void setPenEnabled(bool enabled);
    virtual void showHelpdesk();

    void setPreviewFlag(bool preview);
    bool isPreviewMode() const { return m_previewMode; }
    void setMaterialInfo(const QString &materialId, const QString &mainUrl, const QString &backupUrl);
    QString materialId() const { return m_materialId; }
    QString classId() const { return m_classId; }
    // Shows the material, from disk or by download; the loading panel tells how it goes.
    void loadPdfMaterial();
    // The material is open on a teacher's board.
    bool isCompleteDownload() const;
    PdfMaterialLoader *materialLoader() const { return m_loader; }

    // ---- drawing input ----

    QObject *drawingBoardObject() override { return this; }
    // Drops the active tool (the class window, when the material changes).
    void resetPaintTool();
    int toolMode() const { return m_toolMode; }
    int penType() const { return m_penType; }
    QColor penColor() const { return m_penColor; }
    bool isMousePressed() const { return m_mousePressed; }
    bool isTextBoxOpen() const { return m_textBoxOpen; }
    TextInputBox *textBox() const;
    const DrawUnit *drawingUnit() const { return m_drawingUnit; }
    // Moves point into the rectangle (bounds included); whether it was inside before.
    static bool clampToRect(QPoint &point, int x0, int y0, int x1, int y1);
    void connectDrawMsgSignals(bool connect);
    void resetBoard();

    bool gotoPage(int page, float scalePercent);
    void showPage(int page);
    int pageCount() const;
    // 0-based.
    int currentPageIndex() const { return m_currentPage; }
    float scalePercent() const { return m_scalePercent; }
    QPoint pageOffset() const { return m_pageOffset; }
    QSize pageImageSize() const { return m_pageImage.size(); }
    void notifyCurrentPage();
    // Opens a local PDF and shows its first page at the fit scale.
    bool openMaterialFile(const QString &path);
    QString materialFilePath() const { return m_materialPath; }

    void addUnit(int page, DrawLayer *unit);
    void clearPage(int page);
    void clearUserUnits(const QString &uid, int page);
    void removeLastStroke(const QString &uid, int page);
    void undoOwnLastStroke(int page);
    // The units of a page in paint order; empty when the page has none.
    QList<DrawLayer *> pageUnits(int page) const { return m_pageUnits.units(page); }
    bool hasPageEntry(int page) const { return m_pageUnits.contains(page); }

    // ---- sharing: every message goes to the whole class, sent as the roster's current user ----

    // A finished unit: one 305 when every member in the channel reads it, else 300 segments.
    void sendStroke(DrawUnit *unit);
    void sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints);
    // A 301 for a 1-based page; a teacher's board also tells the class window.
    void sendPageTurn(int page);
    static double packColor(const QColor &color);
    QVector<QPoint> arrowPoints(const DrawUnit &unit) const;
    QVector<QPoint> ellipsePoints(const DrawUnit &unit) const;
    static DrawObjectDetail makeSegmentDetail(const DrawUnitEntity &header, const QVector<int> &segment);
    DrawUnitData makeDrawUnitData(const DrawObjectDetail &detail) const;
    // The 304 record of a committed text.
    WBTextData makeTextData(const TextUnit &unit) const;
    // The current page and its image, as the wire computations take them.
    BoardMessages::Page boardPage() const;

    // ---- receiving: units rebuilt from other members' messages, owned by the sender ----

    DrawUnit *unitFromDrawData(const ImMsgInfo &info, const DrawUnitData &data, int *page) const;
    DrawUnit *unitFromEntity(const ImMsgInfo &info, const DrawUnitEntity &data, int *page) const;
    TextUnit *textUnitFromData(const ImMsgInfo &info, const WBTextData &data, int *page) const;
    static void readDrawUnitElement(const QJsonValue &value, DrawObjectElement &element);

signals:
    // Both 1-based.
    void returnPageNum(int page, int pageCount);
    void signal_turnPage(int pageNumber);
    void signal_completeDownload();
    void signal_reEnterClass();

public slots:
    void on_btnPen_clicked(bool checked) override;
    void on_btnText_clicked() override;
    void slot_getPenType(DRAW_TYPE penType);
    void setColor(const QColor &color);
    virtual void on_btnPrePage_clicked();
    virtual void on_btnNextPage_clicked();
    void on_btnErase_clicked() override;
    void on_btnUndo_clicked() override;
    virtual void slot_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData);
    virtual void slot_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData);
    virtual void slot_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &textData);

    void sendDrawMsg(const DrawUnitData &data);
    void sendErasureMsg(const ErasureData &data);
    void sendErasureMsg();
    void sendInputTextMsg(const WBTextData &data);
    void sendUndoMsg(const UndoDrawData &data);
    void sendUndoMsg();
    void sendTurnToPageMsg(const TurnToPageData &data);

    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_btnZoomReset_clicked();
    void on_horizontalScrollBar_sliderMoved(int position);
    void on_verticalScrollBar_sliderMoved(int position);
    void slot_keyPressEvent(QKeyEvent *event);
    void slot_releaseUserList();
    void slot_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData);
    void slot_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoData);
    void slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData);
    void slot_receiveClassCancelMsg(const ImMsgInfo &info, const ClassCancelHint &hint);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    // Whether a drawing message may change this board: it names this class and its sender is in the roster.
    bool acceptsDrawing(const ImMsgInfo &info, const QString &classId, int type) const;
    UserList *userList() const { return m_userList; }
    static void deleteUnits(QList<DrawLayer *> &units);
    static void deleteUserUnits(QList<DrawLayer *> &units, const QString &uid);

    // The unit of a pen kind (1 to 8), or null.
    DrawUnit *createUnit(int type, int penWidth, const QColor &color, const QString &ownerId) const;
    void applyPenType(int penType);
    void closeTextTool();
    void openTextBox(int x, int y);
    void commitTextInput();
    TextUnit *createTextUnit(TextInputBox *box) const;

private:
    // The teacher turned this member's drawing off (strokes and text alike).
    bool isDrawingForbidden() const;
    // Leaving the pen tool ends the gesture: the unfinished unit goes and the press is forgotten.
    void dropUnfinishedUnit();
    void setPenCursor();
    bool showPageAt(int page, float scale, bool force);
    // Places the image in the board and sets the scroll bars.
    void placePage();
    float fitScale() const;
    bool acceptsKeys() const;
    QString currentUserId() const;
    void invalidateCache();
    // The sender of this board's messages; empty without a roster.
    QString senderUid() const;
    template<typename T> void sendToClass(const T &data, int type);
    void rebuildCache();
    BoardPaintCache::View cacheView() const;
    // The units of the page changed: its picture is painted again when shown.
    void pageChanged(int page);
    // The page at the scale, from the last rendered ones or rendered now; fresh drops them first
    // (another document). Null when it cannot be rendered.
    QImage renderedPage(int page, float scale, bool fresh);
    void keepPrefetchedPage(int page, float scale, const QImage &image);
    void prefetchAround(int page);

    std::unique_ptr<Ui::WidgetWhiteBoard> ui;
    std::unique_ptr<MaterialDoc> m_document;
    int m_currentPage = 0;
    float m_scalePercent = 100.0f;
    QImage m_pageImage;
    struct RenderedPage
    {
        int page;
        float scale;
        QImage image;
    };
    // The shown page, the pages either side and the one left.
    static constexpr int kRenderedPages = 4;
    QList<RenderedPage> m_renderedPages; // least recently shown first
    QPoint m_pageOffset;
    QString m_materialId;
    QColor m_penColor = QColor(255, 0, 0);
    int m_penType = DRAW_CURVE;
    bool m_mousePressed = false;
    BoardUnits m_pageUnits;
    DrawUnit *m_drawingUnit = nullptr;
    QPoint m_lastDrawPoint;
    bool m_textBoxOpen = false;
    QPointer<TextInputBox> m_textBox;
    QPointer<studentclasscancelprompt> m_cancelPrompt; // owns itself
    // Page turns of one event-loop turn: the first is applied at once, the last of the rest once afterwards.
    bool m_pageTurnApplied = false;
    // Lines about received messages: a flood from one sender writes a few a second and a count.
    mutable LogSummary m_messageLog {QStringLiteral("<WhiteBoard> received messages")};
    int m_pendingPage = -1;
    int m_baseFontSize = 19;
    UserList *m_userList = nullptr;
    QString m_classId;
    LoadingWidget *m_loadingWidget = nullptr;
    PdfMaterialLoader *m_loader = nullptr;
    int m_toolMode = TOOL_NONE;
    bool m_previewMode = false;
    QString m_materialPath;
    // At most one class-cancelled prompt at a time; it frees itself when closed.

    // What is drawn under the unit being drawn: the page image and the finished units of the
    // current page, so a repaint does not grow with the number of strokes.
    BoardPaintCache m_cache;
    PagePrefetcher *m_prefetcher = nullptr;
};
