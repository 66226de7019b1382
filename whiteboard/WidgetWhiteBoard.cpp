/*
 * Shows a paged document under the drawing board and keeps page, zoom and scroll position in step.
 * Page turns, zooming, resizing and opening a file all end in showPageAt, which takes the page
 * from a small cache or renders it, then places it and asks for its neighbours ahead. The document
 * is shared with the prefetcher, so opening, closing, rendering and measuring take m_documentLock.
 * Pages are counted from 0 inside and from 1 in the signals. Messages from the class can turn the
 * page or bring up a cancel prompt.
 */
#include "whiteboard/WidgetWhiteBoard.h"

#include "ui_WidgetWhiteBoard.h"

#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "protocol/MessageTypes.h"
#include "protocol/dispatch/ClassInbox.h"
#include "session/UserList.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/PagePrefetcher.h"
#include "whiteboard/PdfMaterialLoader.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/studentclasscancelprompt.h"
#include "widgets/LoadingWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>
#include <QtDebug>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The board's surface with no document open.
const QColor kEmptyBoardColor(70, 68, 68);

// The shortest decimal text that reads back as the same float ("60", "62.5").
QString shortestText(float value)
{
    // 62.5 fails to read back with no decimals and succeeds with one, giving "62.5"; 60 succeeds
    // at once.
    for (int decimals = 0; decimals < 9; ++decimals) {
        const QString text = QString::number(double(value), 'f', decimals);
        if (text.toFloat() == value)
            return text;
    }
    // Reached by values too small for eight decimals; nine significant digits are enough to
    // restore a float exactly.
    return QString::number(double(value), 'g', 9);
}

} // namespace

void WidgetWhiteBoard::prefetchInBackground()
{
    // Calling it again is harmless: one prefetcher serves the board for its whole life.
    if (m_prefetcher)
        return;
    m_prefetcher = new PagePrefetcher(m_document.get(), &m_documentLock, this);
    connect(m_prefetcher, &PagePrefetcher::rendered, this, &WidgetWhiteBoard::keepPrefetchedPage);
}

bool WidgetWhiteBoard::hasRenderedPage(int page) const
{
    // Scales are compared exactly. That works because a stored scale is a copy of the one asked
    // for, not a new calculation.
    return std::any_of(m_renderedPages.begin(), m_renderedPages.end(), [this, page](const RenderedPage &rendered) {
        return rendered.page == page && rendered.scale == m_scalePercent;
    });
}

void WidgetWhiteBoard::keepPrefetchedPage(int page, float scale, const QImage &image)
{
    // The result arrives later than the request, so the zoom may have changed, the page may have
    // been rendered directly or the document closed in the meantime.
    if (scale != m_scalePercent || hasRenderedPage(page) || !m_document->isOpened())
        return;
    // Measured against the page shown now: if the board has moved from page 2 to page 5 since the
    // request, the image is dropped again at once.
    keepRendered(RenderedPage {page, scale, image}, currentPage());
}

void WidgetWhiteBoard::keepRendered(const RenderedPage &rendered, int shownPage)
{
    m_renderedPages.append(rendered);
    dropFarPages(shownPage, rendered.scale);
}

void WidgetWhiteBoard::dropFarPages(int shownPage, float scale)
{
    // With page 4 shown, pages 3, 4 and 5 stay if their scale matches. This bounds the memory held
    // by large page images.
    const auto far = [shownPage, scale](const RenderedPage &kept) {
        return kept.scale != scale || std::abs(kept.page - shownPage) > 1;
    };
    m_renderedPages.erase(std::remove_if(m_renderedPages.begin(), m_renderedPages.end(), far), m_renderedPages.end());
}

void WidgetWhiteBoard::prefetchAround(int page)
{
    if (!m_prefetcher)
        return;
    QList<int> pages;
    // The following page is asked for first, as the likelier next turn. At either end of the
    // document only one neighbour exists.
    for (int next : {page + 1, page - 1}) {
        if (next >= 0 && next < m_pageCount && !hasRenderedPage(next))
            pages << next;
    }
    if (!pages.isEmpty())
        m_prefetcher->request(pages, m_scalePercent);
}

WidgetWhiteBoard::WidgetWhiteBoard(QWidget *parent, bool preview, std::unique_ptr<MaterialDoc> document)
    : BoardCanvas(parent, 19)
    , ui(std::make_unique<Ui::WidgetWhiteBoard>())
    , m_document(std::move(document))
    , m_previewMode(preview)
{
    // Only a document made here gets prefetching by itself; with one passed in,
    // prefetchInBackground has to be called.
    if (!m_document) {
        m_document = std::make_unique<MaterialDoc>();
        prefetchInBackground();
    }
    ui->setupUi(this);
    ui->horizontalScrollBar->hide();
    ui->verticalScrollBar->hide();

    // The loading panel lives in the form's loading layout and stays hidden until a download runs.
    m_loadingWidget = new LoadingWidget(ui->layoutLoading, parent);
    // The panel swaps with the layout's first item, so it has to come right after the page
    // area, before the form's spacer.
    ui->layoutLoading->removeWidget(m_loadingWidget);
    // Index 1 is the place right behind the page area. The panel has to be taken out of the layout
    // first, or it would not move there.
    ui->layoutLoading->insertWidget(1, m_loadingWidget);
    m_loadingWidget->setState(LoadingWidget::HiddenToo);
    // The loader opens files through openMaterialFile, so the lock, the page count and the caches
    // are handled in one place.
    m_loader = new PdfMaterialLoader(
        m_loadingWidget, [this](const QString &path) { return openMaterialFile(path); },
        [this] { return m_document->hasEngine(); }, false, this);
    connect(m_loader, &PdfMaterialLoader::signal_completeDownload, this, &WidgetWhiteBoard::signal_completeDownload);

    connect(
        ui->horizontalScrollBar, &QScrollBar::sliderMoved, this, &WidgetWhiteBoard::on_horizontalScrollBar_sliderMoved);
    connect(ui->verticalScrollBar, &QScrollBar::sliderMoved, this, &WidgetWhiteBoard::on_verticalScrollBar_sliderMoved);
}

WidgetWhiteBoard::~WidgetWhiteBoard()
{
    // Its thread ends first: it renders with the document closed here.
    delete m_prefetcher;
    // No lock is taken, as the prefetcher that shared the document is already gone.
    m_document->close();
}

void WidgetWhiteBoard::setUserList(UserList *roster, const QString &classId)
{
    board().setUserList(roster);
    board().setClassId(classId);
}

void WidgetWhiteBoard::slot_releaseUserList()
{
    board().setUserList(nullptr);
    board().setOutbox(nullptr);
}

void WidgetWhiteBoard::setAnnouncesMaterialOpen(bool on)
{
    m_loader->setAnnouncesOpen(on);
}

void WidgetWhiteBoard::showHelpdesk() { }

void WidgetWhiteBoard::setClassChat(ClassChat *) { }

void WidgetWhiteBoard::setPreviewFlag(bool preview)
{
    qInfo().noquote() << QStringLiteral("preview: setPreviewFlag: ") << preview;
    m_previewMode = preview;
}

void WidgetWhiteBoard::setMaterialInfo(const QString &materialId, const QString &mainUrl, const QString &backupUrl)
{
    // Has to come before loadPdfMaterial, so that the loader has its addresses.
    board().setMaterialId(materialId);
    m_loader->setMaterialUrls(mainUrl, backupUrl);
}

void WidgetWhiteBoard::loadPdfMaterial()
{
    m_loader->loadPdfMaterial();
}

bool WidgetWhiteBoard::isCompleteDownload() const
{
    return m_loader->isCompleteDownload();
}

void WidgetWhiteBoard::setInbox(ClassInbox *inbox)
{
    // Setting the same inbox again changes nothing, and null only detaches the board from the old
    // one.
    if (m_inbox == inbox)
        return;
    if (m_inbox) {
        // Without this a replaced inbox could still bring up the cancel prompt on this board.
        QObject::disconnect(
            m_inbox, &ClassInbox::classCancelReceived, this, &WidgetWhiteBoard::slot_receiveClassCancelMsg);
    }
    m_inbox = inbox;
    if (!m_inbox)
        return;
    m_inbox->listen();
    connect(m_inbox, &ClassInbox::classCancelReceived, this, &WidgetWhiteBoard::slot_receiveClassCancelMsg,
        Qt::UniqueConnection);
}

void WidgetWhiteBoard::resetBoard()
{
    // The document goes first, then the drawings made on it.
    closeMaterial();
    clearBoard();
}

void WidgetWhiteBoard::closeMaterial()
{
    // Work queued for the old document is dropped before the lock is taken, so closing does not
    // wait behind it.
    if (m_prefetcher)
        m_prefetcher->reset();
    {
        QMutexLocker lock(&m_documentLock);
        m_document->close();
    }
    m_pageCount = 0;
    board().setPageCount(0);
    // Sizes and images are stored by page number alone, so they would be taken for pages of the
    // next document. The scale is left as it was.
    m_pageSizes.clear();
    m_renderedPages.clear();
}

// ---- pages and view -------------------------------------------------------------------------

bool WidgetWhiteBoard::gotoPage(int page, float scalePercent)
{
    return showPageAt(page, scalePercent, false);
}

bool WidgetWhiteBoard::showPageAt(int page, float scale, bool force)
{
    // Refuses page -1 or one past the end, so callers may add or subtract 1 without checking.
    // False also means that rendering failed.
    if (!m_document->isOpened() || page < 0 || page >= m_pageCount)
        return false;
    qInfo().noquote() << QStringLiteral("gotoPage, curPageIdx:%1, pageIdx:%2 scale:%3")
                             .arg(currentPage())
                             .arg(page)
                             .arg(shortestText(scale));
    EventRecord(261, QStringLiteral("turn_page"))
        .text(QStringLiteral("room"), classId())
        .number(QStringLiteral("page"), page)
        .write();
    // Success without any drawing work; no returnPageNum is emitted in this case. Opening a file
    // passes force to get past it.
    if (!force && page == currentPage() && scale == m_scalePercent)
        return true;
    // A board showing its page whole shows the next one whole too, whatever its shape: a portrait page
    // after a landscape one would come out taller than the board.
    if (!force && page != currentPage() && scale == m_scalePercent && scale == fitScale())
        scale = fitScaleOf(page);

    // Rendering comes before any change of state, so after a failure the old picture, page number
    // and scale still belong together.
    QImage image = renderedPage(page, scale, force);
    if (image.isNull())
        return false;
    // The background must be set before placePage, which reads its size.
    setBackground(image);
    setCurrentPage(page);
    m_scalePercent = scale;
    // Needed for a page found in the cache, since only a newly rendered one passes through
    // keepRendered.
    dropFarPages(page, scale);
    placePage();
    update();
    // Comes after m_scalePercent is set, because neighbours are requested at that scale.
    prefetchAround(page);
    // Listeners count from 1: index 0 of 12 pages is sent as 1 and 12.
    emit returnPageNum(page + 1, m_pageCount);
    return true;
}

QImage WidgetWhiteBoard::renderedPage(int page, float scale, bool fresh)
{
    // After a new document is opened, page 0 at the same scale would otherwise match the old
    // document's image.
    if (fresh)
        m_renderedPages.clear();
    for (int i = 0; i < m_renderedPages.size(); ++i) {
        if (m_renderedPages.at(i).page == page && m_renderedPages.at(i).scale == scale) {
            // The same image as before, so the board's kept picture of the page still matches it.
            m_renderedPages.move(i, m_renderedPages.size() - 1);
            return m_renderedPages.last().image;
        }
    }
    QImage image;
    // Pages asked ahead are not wanted before this one: the lock is not waited for behind them.
    if (m_prefetcher)
        m_prefetcher->cancel();
    {
        QMutexLocker lock(&m_documentLock);
        // The null image tells showPageAt to leave the board as it is.
        if (!m_document->renderPage(page, scale, &image, true))
            return QImage();
    }
    keepRendered(RenderedPage {page, scale, image}, page);
    return image;
}

void WidgetWhiteBoard::placePage()
{
    const int boardWidth = width();
    const int boardHeight = height();
    const int imageWidth = background().width();
    const int imageHeight = background().height();

    // Keeps the relative scroll position along one axis; a bar at its start (or with nothing
    // to scroll) centres the page.
    auto place = [](QScrollBar *bar, int board, int image) {
        // The page fits along this axis: a board of 800 and an image of 600 give an offset of 100
        // on each side.
        if (board >= image) {
            bar->hide();
            return (board - image) / 2;
        }
        // The position is a share of the old range, so it survives a zoom. The zero test avoids a
        // division by zero on a bar that has no range yet.
        const float position = bar->maximum() > 0 ? float(bar->value()) / float(bar->maximum()) : 0.0f;
        // A bar at 200 of 400 gives 0.5; with a board of 800 and an image of 1600 the offset
        // becomes -400. isHidden() looks at the bar's own flag, so it also answers correctly while
        // the board itself is not shown.
        const int offset
            = (bar->isHidden() || position == 0.0f) ? (board - image) / 2 : int(position * float(board - image));
        // The range is set before the value, which Qt would otherwise cut to the old maximum.
        bar->setMaximum(image - board);
        bar->setPageStep(board);
        // The bar holds the negated offset. setValue does not emit sliderMoved, so the slider
        // slots are not called from here.
        bar->setValue(-offset);
        bar->show();
        return offset;
    };
    const int x = place(ui->horizontalScrollBar, boardWidth, imageWidth);
    setSurfaceOffset(QPoint(x, place(ui->verticalScrollBar, boardHeight, imageHeight)));
}

void WidgetWhiteBoard::showPage(int page)
{
    // Keeps the zoom, except that showPageAt fits the new page when the present one is shown
    // whole.
    gotoPage(page, m_scalePercent);
}

int WidgetWhiteBoard::pageCount() const
{
    return m_pageCount;
}

void WidgetWhiteBoard::notifyCurrentPage()
{
    // Repeats the current state for listeners that need it without a page change; both signals
    // count from 1.
    emit returnPageNum(currentPage() + 1, m_pageCount);
    emit signal_turnPage(currentPage() + 1);
}

bool WidgetWhiteBoard::openMaterialFile(const QString &path)
{
    {
        // The lock's block ends before the page is shown, because fitScaleOf and renderedPage take
        // the same lock again.
        QMutexLocker lock(&m_documentLock);
        const bool opened = m_document->open(path, QString());
        // Asked from the document itself, so the count is 0 whenever nothing is open after the
        // attempt.
        m_pageCount = m_document->isOpened() ? m_document->pageCount() : 0;
        board().setPageCount(m_pageCount);
        // Cleared before fitScaleOf is called below, which would otherwise fit the new page by an
        // old size.
        m_pageSizes.clear();
        if (!opened)
            return false;
        // Pages rendered ahead for the document before are not shown for this one.
        if (m_prefetcher)
            m_prefetcher->reset();
    }
    m_materialPath = path;
    // A requested first page is used once and then reset to -1. A failed open returns earlier and
    // keeps the request for the next try. Page 7 of a document with 5 pages falls back to 0.
    const int first = std::exchange(m_pageToShowFirst, -1);
    const int page = first >= 0 && first < m_pageCount ? first : 0;
    // A new document is always rendered, even at the page and scale of the old one.
    return showPageAt(page, fitScaleOf(page), true);
}

float WidgetWhiteBoard::fitScaleOf(int page) const
{
    // Asked at every turn and resize: a page's size is read from the document once, since reading it
    // waits for the document's lock.
    auto known = m_pageSizes.constFind(page);
    if (known == m_pageSizes.constEnd()) {
        // Pages being rendered ahead are called off, so that measuring does not wait behind them.
        if (m_prefetcher)
            m_prefetcher->cancel();
        QMutexLocker lock(&m_documentLock);
        const auto size = m_document->pageSize(page);
        // The lock covers only the document; the size cache below is not shared with the
        // prefetcher.
        lock.unlock();
        known = m_pageSizes.insert(page, QSizeF(double(size.first), double(size.second)));
    }
    const float pageWidth = float(known->width());
    const float pageHeight = float(known->height());
    // Nothing to fit to: the scale stays as it is.
    if (pageWidth <= 0 || pageHeight <= 0 || width() <= 0 || height() <= 0)
        return m_scalePercent;
    // The smaller ratio shows the page whole. On a board of 800 by 600 a page of 1000 by 500 gives
    // 80 percent, and one of 500 by 1000 gives 60.
    return std::min(float(width()) / pageWidth, float(height()) / pageHeight) * 100.0f;
}

void WidgetWhiteBoard::on_btnZoomIn_clicked()
{
    // Steps of 10 points up to twice the fitting scale: with a fit of 80, 155 goes to 160 and not
    // 165.
    const float scale = std::min(m_scalePercent + 10.0f, 2.0f * fitScale());
    gotoPage(currentPage(), scale);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_doc_zoom_in"), QStringLiteral("{rate:%1}").arg(shortestText(scale)));
}

void WidgetWhiteBoard::on_btnZoomOut_clicked()
{
    // The lower limit is half the fitting scale: with a fit of 80, 45 goes to 40 and not 35.
    const float scale = std::max(m_scalePercent - 10.0f, fitScale() * 0.5f);
    gotoPage(currentPage(), scale);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_doc_zoom_out"), QStringLiteral("{rate:%1}").arg(shortestText(scale)));
}

void WidgetWhiteBoard::on_btnZoomReset_clicked()
{
    // Recalculated on each click, since the fit depends on the board's present size and on the
    // page's shape.
    const float fit = fitScale();
    ActionLog::instance()->actionClick(
        QStringLiteral("click_doc_zoom_reset"), QStringLiteral("{rate:%1}").arg(shortestText(fit)));
    gotoPage(currentPage(), fit);
}

void WidgetWhiteBoard::on_btnPrePage_clicked()
{
    // On the first page this is -1, which showPageAt refuses; the click is logged all the same.
    const int page = currentPage() - 1;
    gotoPage(page, m_scalePercent);
    qInfo().noquote() << QStringLiteral("clicked pre page, pageIdx:%1").arg(page);
    ActionLog::instance()->actionClick(QStringLiteral("click_pre_page"), QStringLiteral("{page:%1}").arg(page));
}

void WidgetWhiteBoard::on_btnNextPage_clicked()
{
    // After the last page the index equals the page count and is refused in the same way.
    const int page = currentPage() + 1;
    gotoPage(page, m_scalePercent);
    ActionLog::instance()->actionClick(QStringLiteral("click_next_page"), QStringLiteral("page:%1").arg(page));
    qInfo().noquote() << QStringLiteral("clicked next page, pageIdx:%1").arg(page);
}

void WidgetWhiteBoard::on_btnErase_clicked()
{
    // Only the shown page is touched; other pages keep their drawings.
    board().eraseOwn(currentPage());
    update();
    qInfo("clicked erase");
}

void WidgetWhiteBoard::on_btnUndo_clicked() { }

void WidgetWhiteBoard::on_horizontalScrollBar_sliderMoved(int position)
{
    // Dragging the bar to 120 moves the page's left edge to -120, while the other axis keeps its
    // offset.
    setSurfaceOffset(QPoint(-position, surfaceOffset().y()));
    update();
}

void WidgetWhiteBoard::on_verticalScrollBar_sliderMoved(int position)
{
    setSurfaceOffset(QPoint(surfaceOffset().x(), -position));
    update();
}

bool WidgetWhiteBoard::acceptsKeys() const
{
    // The class window passes on every key it gets; typing in a chat box must not turn the class's page.
    if (!isVisible() || !window()->isActiveWindow())
        return false;
    // With no focused widget nobody is typing, so the keys belong to the board.
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return true;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus))
        return false;
    // A read-only text view, unlike an editable one, leaves the arrow keys to the board.
    if (const auto *edit = qobject_cast<const QTextEdit *>(focus))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(focus))
        return edit->isReadOnly();
    return true;
}

void WidgetWhiteBoard::slot_keyPressEvent(QKeyEvent *event)
{
    if (!event || !acceptsKeys())
        return;
    // Left and right turn pages, up and down zoom. They run the button handlers, so limits and
    // logging are the same as for clicks.
    switch (event->key()) {
    case Qt::Key_Left:
        on_btnPrePage_clicked();
        break;
    case Qt::Key_Right:
        on_btnNextPage_clicked();
        break;
    case Qt::Key_Up:
        on_btnZoomIn_clicked();
        break;
    case Qt::Key_Down:
        on_btnZoomOut_clicked();
        break;
    default:
        break;
    }
}

void WidgetWhiteBoard::resizeEvent(QResizeEvent *event)
{
    IWidget::resizeEvent(event);
    if (!m_document->isOpened())
        return;
    // Every resize returns to the fitting scale, so a zoom chosen by hand does not outlast it.
    const float fit = fitScale();
    // Compared before gotoPage, which overwrites m_scalePercent. Growing an 800 by 600 board to
    // 800 by 700 leaves a page of 1000 by 500 at 80 percent, so it only has to be centred again.
    const bool sameScale = fit == m_scalePercent;
    if (gotoPage(currentPage(), fit) && sameScale) {
        // Same page and scale: nothing was rendered, but the page still has to sit in the new size.
        placePage();
        update();
    }
}

void WidgetWhiteBoard::wheelEvent(QWheelEvent *event)
{
    if (m_previewMode)
        return;
    const QPoint angle = event->angleDelta();
    // A wheel event with movement on both axes counts as vertical.
    const bool horizontal = angle.x() != 0 && angle.y() == 0;
    // Only whole notches of 120 count, rounded towards zero: 200 becomes 120, -200 becomes -120
    // and 60 becomes 0.
    const int step = (horizontal ? angle.x() : angle.y()) / 120 * 120;
    QScrollBar *bar = horizontal ? ui->horizontalScrollBar : ui->verticalScrollBar;
    // A hidden bar means that the page fits along this axis and stays centred.
    if (!bar->isHidden()) {
        // A positive step moves towards the start of the page. The inner max keeps the upper bound
        // from falling below the lower one, which std::clamp does not allow.
        const int value = std::clamp(bar->value() - step, 0, std::max(0, bar->maximum()));
        // setValue does not emit sliderMoved, so the offset has to be set by hand below.
        bar->setValue(value);
        const QPoint offset = surfaceOffset();
        setSurfaceOffset(horizontal ? QPoint(-value, offset.y()) : QPoint(offset.x(), -value));
    }
    update();
}

// ---- painting -------------------------------------------------------------------------------

void WidgetWhiteBoard::paintEvent(QPaintEvent *event)
{
    // With no document the canvas does not paint at all, so no drawings appear on the empty
    // surface.
    if (m_document->isOpened()) {
        BoardCanvas::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), kEmptyBoardColor);
}

// ---- sharing --------------------------------------------------------------------------------

void WidgetWhiteBoard::sendPageTurn(int page)
{
    // Without a roster the board belongs to no class and asks for no page turn.
    if (userList())
        emit pageTurnRequested(page, materialId());
}

void WidgetWhiteBoard::followClassPage(int page)
{
    // The class counts pages from 1, so page 3 is index 2 here. The check also spares a log line
    // and an event record when the page is already shown.
    if (page - 1 != currentPage())
        showPage(page - 1);
}

// ---- receiving ------------------------------------------------------------------------------

void WidgetWhiteBoard::slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData)
{
    if (!userList() || !board().acceptsMessage(info, pageData.classid, MessageType::WBPage))
        return;
    const QString teacher = userList()->getTeacher().uid;
    // While the roster names no teacher, every turn is refused, even one whose sender is empty
    // too.
    if (teacher.isEmpty() || info.uid != teacher) {
        // admit() limits how often a refusal is logged, so repeated messages do not fill the log.
        if (messageLog().admit(QString::number(MessageType::WBPage), info.uid)) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> page turn from %1 ignored: not the class's teacher")
                                        .arg(BoardMessages::logField(info.uid));
        }
        return;
    }
    // A burst of turns renders one page for the whole burst, not one per message.
    if (m_pageTurnApplied) {
        // Only the latest target is kept. For turns to 3, 4, 5 and 6 in one burst, page 3 is shown
        // at once and 6 at the end, while 4 and 5 are never rendered.
        m_pendingPage = BoardMessages::pageIndex(pageData.toPage);
        return;
    }
    m_pageTurnApplied = true;
    gotoPage(BoardMessages::pageIndex(pageData.toPage), m_scalePercent);
    // The queued call runs once control is back in the event loop, behind messages already waiting
    // there. Qt discards it if the board is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the page is shown, so that the next message is applied directly
            // again.
            m_pageTurnApplied = false;
            const int page = m_pendingPage;
            m_pendingPage = -1;
            // -1 means that no further turn came during the burst.
            if (page >= 0 && page != currentPageIndex())
                gotoPage(page, m_scalePercent);
        },
        Qt::QueuedConnection);
}

void WidgetWhiteBoard::slot_receiveClassCancelMsg(const ImMsgInfo &info, const ClassCancelHint &hint)
{
    // A flood of notices writes a few lines a second and a count.
    const bool logged = messageLog().admit(QStringLiteral("631"), info.uid);
    if (logged)
        qInfo().noquote() << QStringLiteral("slot_receiveClassCancelMsg...");
    // Only the class's teacher or the service cancels this class (any member could otherwise make everyone
    // see it), and a notice that does not name this class is not about it.
    if (classId().isEmpty() || hint.class_id != classId()) {
        if (logged) {
            qWarning().noquote() << QStringLiteral(
                "<WhiteBoard> class-cancel from %1 dropped: class %2, this board's %3")
                                        .arg(BoardMessages::logField(info.uid), BoardMessages::logField(hint.class_id),
                                            BoardMessages::logField(classId()));
        }
        return;
    }
    // Drops a member of the roster who is not the teacher. A sender outside the roster passes, as
    // the service does, and so does any sender while there is no roster.
    if (userList() && userList()->contains(info.uid) && info.uid != userList()->getTeacher().uid) {
        if (logged) {
            qWarning().noquote() << QStringLiteral("<WhiteBoard> class-cancel from %1 dropped: not the class's teacher")
                                        .arg(BoardMessages::logField(info.uid));
        }
        return;
    }
    // One prompt at a time, which hides and frees itself after its time: repeated notices only raise it, so a
    // flood of them cannot pile up windows.
    if (m_cancelPrompt && m_cancelPrompt->isVisible()) {
        // The prompt keeps its place and no second one is made.
        m_cancelPrompt->raise();
        return;
    }
    // Made without a parent, the prompt is a window of its own, so it has to be placed in screen
    // coordinates.
    auto *prompt = new studentclasscancelprompt(nullptr);
    m_cancelPrompt = prompt;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // Centred over the board: with the board's corner at 100, a width of 800 and a prompt 400
    // wide, x is 100 + 400 - 200 = 300.
    prompt->move(topLeft.x() + width() / 2 - prompt->width() / 2, topLeft.y() + height() / 2 - prompt->height() / 2);
    prompt->show();
}

// ---- tool bar -------------------------------------------------------------------------------

void WidgetWhiteBoard::on_btnPen_clicked(bool checked)
{
    // Reached from the tool bar's pen button through connectBoard; checked is the button's state
    // after the click.
    slot_onBtnPenClicked(checked);
}

void WidgetWhiteBoard::on_btnText_clicked()
{
    // Connected only by a tool bar that has a text button, which is the teacher's.
    slot_onBtnTextClicked();
}
