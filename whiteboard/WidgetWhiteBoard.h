// The class whiteboard over PDF material: one page as an image, every page's drawing units over
// it, page turns, zoom and scrolling.
#pragma once

#include "whiteboard/BoardCanvas.h"
#include "whiteboard/IDrawingBoard.h"
#include "whiteboard/MaterialDoc.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSizeF>

#include <memory>

class ClassChat;
class ClassInbox;
class LoadingWidget;
class PagePrefetcher;
class PdfMaterialLoader;
class QKeyEvent;
class studentclasscancelprompt;
struct ClassCancelHint;
struct ErasureData;
struct ImMsgInfo;
struct TurnToPageData;
struct UndoDrawData;

namespace Ui {
class WidgetWhiteBoard;
}

class WidgetWhiteBoard : public BoardCanvas, public IDrawingBoard
{
    Q_OBJECT
public:
    // Without a document the board opens its material with the library's engine and renders ahead
    // with it; tests hand in a document over an engine of their own.
    WidgetWhiteBoard(QWidget *parent, bool preview, std::unique_ptr<MaterialDoc> document = nullptr);
    ~WidgetWhiteBoard() override;

    // Renders the pages next to the shown one ahead, on a thread of its own, with the board's
    // document; the board made without a document does so from the start.
    void prefetchInBackground();
    // Whether the page at the shown scale is rendered and waiting to be shown.
    bool hasRenderedPage(int page) const;

    virtual void setUserList(UserList *roster, const QString &classId);
    // The outbox the board sends its own units, erasures and undos through (in a class, the class's boards hand it).
    void setOutbox(const ClassOutbox *outbox) { board().setOutbox(outbox); }
    // What the class hears: the window hears the class's cancel notice from now on. The class's drawing messages
    // reach the board itself (in a class, the class's boards hand them on). A board without one (a preview) hears
    // nothing.
    void setInbox(ClassInbox *inbox);
    // The board tells when its material is open (signal_completeDownload): the class waits for it on the
    // board that turns the pages.
    void setAnnouncesMaterialOpen(bool on);
    virtual void showHelpdesk();
    // The class's chat the board's helpdesk form sends its report through; not owned.
    virtual void setClassChat(ClassChat *chat);

    void setPreviewFlag(bool preview);
    bool isPreviewMode() const { return m_previewMode; }
    void setMaterialInfo(const QString &materialId, const QString &mainUrl, const QString &backupUrl);
    // Shows the material, from disk or by download; the loading panel tells how it goes.
    void loadPdfMaterial();
    // The material is open on a board that announces it.
    bool isCompleteDownload() const;
    PdfMaterialLoader *materialLoader() const { return m_loader; }

    // ---- drawing ----

    QObject *drawingBoardObject() override { return this; }
    // The document closes and every page's units go (another class or material).
    void resetBoard();
    // The document closes; the board keeps its units (a board that outlives its window).
    void closeMaterial();
    // The page (0-based) the next document opened shows first, instead of its first: the page a board kept across
    // its window's re-entry was on. Once; a page the document lacks shows the first.
    void setPageToShowFirst(int page) { m_pageToShowFirst = page; }

    bool gotoPage(int page, float scalePercent);
    void showPage(int page);
    int pageCount() const;
    // 0-based.
    int currentPageIndex() const { return currentPage(); }
    QPoint pageOffset() const { return surfaceOffset(); }
    QSize pageImageSize() const { return surfaceSize(); }
    void notifyCurrentPage();
    // Opens a local PDF and shows its first page at the fit scale.
    bool openMaterialFile(const QString &path);
    QString materialFilePath() const { return m_materialPath; }

    // Asks the class to turn to the 1-based page (pageTurnRequested); a board outside a class asks nothing.
    void sendPageTurn(int page);
    // The class turned to the 1-based page: the board shows it unless it is there already.
    void followClassPage(int page);
    // The board is in a class (its roster is there).
    bool hasClassRoster() const { return userList() != nullptr; }

signals:
    // Both 1-based.
    void returnPageNum(int page, int pageCount);
    // The shown page, as the board becomes the class's view.
    void signal_turnPage(int pageNumber);
    // The board's own turn, for the class to make: the class tells everyone and keeps the page.
    void pageTurnRequested(int page, const QString &materialId);
    void signal_completeDownload();
    void signal_reEnterClass();

public slots:
    void on_btnPen_clicked(bool checked) override;
    void on_btnText_clicked() override;
    virtual void on_btnPrePage_clicked();
    virtual void on_btnNextPage_clicked();
    void on_btnErase_clicked() override;
    void on_btnUndo_clicked() override;

    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_btnZoomReset_clicked();
    void on_horizontalScrollBar_sliderMoved(int position);
    void on_verticalScrollBar_sliderMoved(int position);
    void slot_keyPressEvent(QKeyEvent *event);
    void slot_releaseUserList();
    void slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData);
    void slot_receiveClassCancelMsg(const ImMsgInfo &info, const ClassCancelHint &hint);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool acceptsInput() const override { return !m_previewMode; }

private:
    bool showPageAt(int page, float scale, bool force);
    // Places the image in the board and sets the scroll bars.
    void placePage();
    // The scale at which the page fills the board in width or height.
    float fitScale() const { return fitScaleOf(currentPage()); }
    float fitScaleOf(int page) const;
    bool acceptsKeys() const;
    // The page at the scale, from the last rendered ones or rendered now; fresh drops them first
    // (another document). Null when it cannot be rendered.
    QImage renderedPage(int page, float scale, bool fresh);
    void keepPrefetchedPage(int page, float scale, const QImage &image);
    void prefetchAround(int page);

    std::unique_ptr<Ui::WidgetWhiteBoard> ui;
    std::unique_ptr<MaterialDoc> m_document;
    // Held by every use of the document, which the prefetcher's thread renders with too.
    mutable QMutex m_documentLock;
    // Read once at open, so that the GUI thread never waits for a render to learn it.
    int m_pageCount = 0;
    // The sizes of the pages read so far, in points; emptied with the document.
    mutable QHash<int, QSizeF> m_pageSizes;
    struct RenderedPage
    {
        int page;
        float scale;
        QImage image;
    };
    // The shown page and the pages either side at the shown scale: a page turn in either direction
    // finds its page rendered, and the board holds no more than three page images.
    QList<RenderedPage> m_renderedPages;
    void keepRendered(const RenderedPage &rendered, int shownPage);
    void dropFarPages(int shownPage, float scale);
    QPointer<ClassInbox> m_inbox;
    // At most one class-cancelled prompt at a time; it frees itself when closed.
    QPointer<studentclasscancelprompt> m_cancelPrompt;
    // Page turns of one event-loop turn: the first is applied at once, the last of the rest once afterwards.
    bool m_pageTurnApplied = false;
    int m_pendingPage = -1;
    LoadingWidget *m_loadingWidget = nullptr;
    PdfMaterialLoader *m_loader = nullptr;
    bool m_previewMode = false;
    int m_pageToShowFirst = -1;
    QString m_materialPath;
    PagePrefetcher *m_prefetcher = nullptr;
};
