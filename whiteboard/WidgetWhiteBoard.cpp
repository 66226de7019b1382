#include "whiteboard/WidgetWhiteBoard.h"

#include "ui_WidgetWhiteBoard.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/DrawingRules.h"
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
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>
#include <QtDebug>

#include <algorithm>

namespace {

// The board's surface with no document open.
const QColor kEmptyBoardColor(70, 68, 68);

// The shortest decimal text that reads back as the same float ("60", "62.5").
QString shortestText(float value)
{
    for (int decimals = 0; decimals < 9; ++decimals) {
        const QString text = QString::number(double(value), 'f', decimals);
        if (text.toFloat() == value)
            return text;
    }
    return QString::number(double(value), 'g', 9);
}

} // namespace

WidgetWhiteBoard::WidgetWhiteBoard(QWidget *parent, bool preview)
    : WidgetWhiteBoard(parent, preview, std::make_unique<MaterialDoc>())
{
    prefetchWith(std::make_unique<MaterialDoc>());
}

void WidgetWhiteBoard::prefetchWith(std::unique_ptr<MaterialDoc> document)
{
    delete m_prefetcher;
    m_prefetcher = new PagePrefetcher(std::move(document), this);
    connect(m_prefetcher, &PagePrefetcher::rendered, this, &WidgetWhiteBoard::keepPrefetchedPage);
    if (m_document->isOpened() && !m_materialPath.isEmpty())
        m_prefetcher->open(m_materialPath);
}

bool WidgetWhiteBoard::hasRenderedPage(int page) const
{
    return std::any_of(m_renderedPages.begin(), m_renderedPages.end(), [this, page](const RenderedPage &rendered) {
        return rendered.page == page && rendered.scale == m_scalePercent;
    });
}

void WidgetWhiteBoard::keepPrefetchedPage(int page, float scale, const QImage &image)
{
    if (scale != m_scalePercent || hasRenderedPage(page) || !m_document->isOpened())
        return;
    m_renderedPages.append(RenderedPage {page, scale, image});
    if (m_renderedPages.size() > kRenderedPages)
        m_renderedPages.removeFirst();
}

void WidgetWhiteBoard::prefetchAround(int page)
{
    if (!m_prefetcher)
        return;
    QList<int> pages;
    for (int next : {page + 1, page - 1}) {
        if (next >= 0 && next < m_document->pageCount() && !hasRenderedPage(next))
            pages << next;
    }
    if (!pages.isEmpty())
        m_prefetcher->request(pages, m_scalePercent);
}

WidgetWhiteBoard::WidgetWhiteBoard(QWidget *parent, bool preview, std::unique_ptr<MaterialDoc> document)
    : IWidget(parent)
    , ui(std::make_unique<Ui::WidgetWhiteBoard>())
    , m_document(std::move(document))
    , m_previewMode(preview)
{
    ui->setupUi(this);
    ui->horizontalScrollBar->hide();
    ui->verticalScrollBar->hide();

    // The loading panel lives in the form's loading layout and stays hidden until a download runs.
    m_loadingWidget = new LoadingWidget(ui->layoutLoading, parent);
    // The panel swaps with the layout's first item, so it has to come right after the page
    // area, before the form's spacer.
    ui->layoutLoading->removeWidget(m_loadingWidget);
    ui->layoutLoading->insertWidget(1, m_loadingWidget);
    m_loadingWidget->setState(LoadingWidget::HiddenToo);
    m_loader = new PdfMaterialLoader(
        m_loadingWidget, [this](const QString &path) { return openMaterialFile(path); }, !isStudentRole(), this);
    connect(m_loader, &PdfMaterialLoader::signal_completeDownload, this, &WidgetWhiteBoard::signal_completeDownload);

    connect(
        ui->horizontalScrollBar, &QScrollBar::sliderMoved, this, &WidgetWhiteBoard::on_horizontalScrollBar_sliderMoved);
    connect(ui->verticalScrollBar, &QScrollBar::sliderMoved, this, &WidgetWhiteBoard::on_verticalScrollBar_sliderMoved);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_keyEvent, this, &WidgetWhiteBoard::slot_keyPressEvent);
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveClassCancelMsg, this,
        &WidgetWhiteBoard::slot_receiveClassCancelMsg);
}

WidgetWhiteBoard::~WidgetWhiteBoard()
{
    m_document->close();
    m_pageUnits.clear();
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
}

void WidgetWhiteBoard::mouseIn()
{
    if (m_previewMode)
        return;
    if (m_toolMode == TOOL_PEN)
        setPenCursor();
    else if (m_toolMode == TOOL_TEXT)
        setCursor(Qt::IBeamCursor);
}

void WidgetWhiteBoard::mouseOut()
{
    if (!m_previewMode)
        setCursor(Qt::ArrowCursor);
}

void WidgetWhiteBoard::mouseDoubleClick() { }

void WidgetWhiteBoard::setUserList(UserList *roster, const QString &classId)
{
    m_userList = roster;
    m_classId = classId;
}

void WidgetWhiteBoard::slot_releaseUserList()
{
    m_userList = nullptr;
}

void WidgetWhiteBoard::showHelpdesk() { }

void WidgetWhiteBoard::setPreviewFlag(bool preview)
{
    qInfo().noquote() << QStringLiteral("preview: setPreviewFlag: ") << preview;
    m_previewMode = preview;
}

void WidgetWhiteBoard::setMaterialInfo(const QString &materialId, const QString &mainUrl, const QString &backupUrl)
{
    m_materialId = materialId;
    m_loader->setMaterialInfo(materialId, mainUrl, backupUrl);
}

void WidgetWhiteBoard::loadPdfMaterial()
{
    m_loader->loadPdfMaterial();
}

bool WidgetWhiteBoard::isCompleteDownload() const
{
    return m_loader->isCompleteDownload();
}

void WidgetWhiteBoard::connectDrawMsgSignals(bool connect)
{
    if (m_previewMode)
        return;
    auto *hub = SendAndReceiveMsg::instance();
    if (connect) {
        QObject::connect(hub, &SendAndReceiveMsg::signal_receiveDrawMsg, this, &WidgetWhiteBoard::slot_receiveDrawMsg,
            Qt::UniqueConnection);
        QObject::connect(hub, &SendAndReceiveMsg::signal_receiveNewDrawMsg, this,
            &WidgetWhiteBoard::slot_receiveNewDrawMsg, Qt::UniqueConnection);
        QObject::connect(hub, &SendAndReceiveMsg::signal_receiveWBTextMsg, this,
            &WidgetWhiteBoard::slot_receiveWBTextMsg, Qt::UniqueConnection);
        QObject::connect(hub, &SendAndReceiveMsg::signal_receiveErasureMsg, this,
            &WidgetWhiteBoard::slot_receiveErasureMsg, Qt::UniqueConnection);
        QObject::connect(hub, &SendAndReceiveMsg::signal_receiveUndoDrawMsg, this,
            &WidgetWhiteBoard::slot_receiveUndoDrawMsg, Qt::UniqueConnection);
    } else {
        QObject::disconnect(
            hub, &SendAndReceiveMsg::signal_receiveDrawMsg, this, &WidgetWhiteBoard::slot_receiveDrawMsg);
        QObject::disconnect(
            hub, &SendAndReceiveMsg::signal_receiveNewDrawMsg, this, &WidgetWhiteBoard::slot_receiveNewDrawMsg);
        QObject::disconnect(
            hub, &SendAndReceiveMsg::signal_receiveWBTextMsg, this, &WidgetWhiteBoard::slot_receiveWBTextMsg);
        QObject::disconnect(
            hub, &SendAndReceiveMsg::signal_receiveErasureMsg, this, &WidgetWhiteBoard::slot_receiveErasureMsg);
        QObject::disconnect(
            hub, &SendAndReceiveMsg::signal_receiveUndoDrawMsg, this, &WidgetWhiteBoard::slot_receiveUndoDrawMsg);
    }
}

void WidgetWhiteBoard::resetBoard()
{
    m_document->close();
    if (m_prefetcher)
        m_prefetcher->close();
    m_renderedPages.clear();
    m_pageUnits.clear();
    m_cache.clear();
    invalidateCache();
}

// ---- pages and view -------------------------------------------------------------------------

bool WidgetWhiteBoard::gotoPage(int page, float scalePercent)
{
    return showPageAt(page, scalePercent, false);
}

bool WidgetWhiteBoard::showPageAt(int page, float scale, bool force)
{
    if (!m_document->isOpened() || page < 0 || page >= m_document->pageCount())
        return false;
    qInfo().noquote() << QStringLiteral("gotoPage, curPageIdx:%1, pageIdx:%2 scale:%3")
                             .arg(m_currentPage)
                             .arg(page)
                             .arg(shortestText(scale));
    EventRecord(261, QStringLiteral("turn_page"))
        .text(QStringLiteral("room"), m_classId)
        .number(QStringLiteral("page"), page)
        .write();
    if (!force && page == m_currentPage && scale == m_scalePercent)
        return true;

    QImage image = renderedPage(page, scale, force);
    if (image.isNull())
        return false;
    m_pageImage = image;
    m_currentPage = page;
    m_scalePercent = scale;
    placePage();
    update();
    prefetchAround(page);
    emit returnPageNum(page + 1, m_document->pageCount());
    return true;
}

QImage WidgetWhiteBoard::renderedPage(int page, float scale, bool fresh)
{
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
    if (!m_document->renderPage(page, scale, &image))
        return QImage();
    m_renderedPages.append(RenderedPage {page, scale, image});
    if (m_renderedPages.size() > kRenderedPages)
        m_renderedPages.removeFirst();
    return image;
}

void WidgetWhiteBoard::placePage()
{
    const int boardWidth = width();
    const int boardHeight = height();
    const int imageWidth = m_pageImage.width();
    const int imageHeight = m_pageImage.height();

    // Keeps the relative scroll position along one axis; a bar at its start (or with nothing
    // to scroll) centres the page.
    auto place = [](QScrollBar *bar, int board, int image) {
        if (board >= image) {
            bar->hide();
            return (board - image) / 2;
        }
        const float position = bar->maximum() > 0 ? float(bar->value()) / float(bar->maximum()) : 0.0f;
        const int offset
            = (bar->isHidden() || position == 0.0f) ? (board - image) / 2 : int(position * float(board - image));
        bar->setMaximum(image - board);
        bar->setPageStep(board);
        bar->setValue(-offset);
        bar->show();
        return offset;
    };
    m_pageOffset.setX(place(ui->horizontalScrollBar, boardWidth, imageWidth));
    m_pageOffset.setY(place(ui->verticalScrollBar, boardHeight, imageHeight));
}

void WidgetWhiteBoard::showPage(int page)
{
    gotoPage(page, m_scalePercent);
}

int WidgetWhiteBoard::pageCount() const
{
    return m_document->pageCount();
}

void WidgetWhiteBoard::notifyCurrentPage()
{
    emit returnPageNum(m_currentPage + 1, m_document->pageCount());
    emit signal_turnPage(m_currentPage + 1);
}

bool WidgetWhiteBoard::openMaterialFile(const QString &path)
{
    if (!m_document->open(path, QString()))
        return false;
    m_materialPath = path;
    if (m_prefetcher)
        m_prefetcher->open(path);
    // A new document is always rendered, even at the page and scale of the old one.
    return showPageAt(0, fitScale(), true);
}

float WidgetWhiteBoard::fitScale() const
{
    const auto size = m_document->pageSize(m_currentPage);
    // Nothing to fit to: the scale stays as it is.
    if (size.first <= 0 || size.second <= 0 || width() <= 0 || height() <= 0)
        return m_scalePercent;
    return std::min(float(width()) / size.first, float(height()) / size.second) * 100.0f;
}

void WidgetWhiteBoard::on_btnZoomIn_clicked()
{
    const float scale = std::min(m_scalePercent + 10.0f, 2.0f * fitScale());
    gotoPage(m_currentPage, scale);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_doc_zoom_in"), QStringLiteral("{rate:%1}").arg(shortestText(scale)));
}

void WidgetWhiteBoard::on_btnZoomOut_clicked()
{
    const float scale = std::max(m_scalePercent - 10.0f, fitScale() * 0.5f);
    gotoPage(m_currentPage, scale);
    ActionLog::instance()->actionClick(
        QStringLiteral("click_doc_zoom_out"), QStringLiteral("{rate:%1}").arg(shortestText(scale)));
}

void WidgetWhiteBoard::on_btnZoomReset_clicked()
{
    const float fit = fitScale();
    ActionLog::instance()->actionClick(
        QStringLiteral("click_doc_zoom_reset"), QStringLiteral("{rate:%1}").arg(shortestText(fit)));
    gotoPage(m_currentPage, fit);
}

void WidgetWhiteBoard::on_btnPrePage_clicked()
{
    const int page = m_currentPage - 1;
    gotoPage(page, m_scalePercent);
    qInfo().noquote() << QStringLiteral("clicked pre page, pageIdx:%1").arg(page);
    ActionLog::instance()->actionClick(QStringLiteral("click_pre_page"), QStringLiteral("{page:%1}").arg(page));
}

void WidgetWhiteBoard::on_btnNextPage_clicked()
{
    const int page = m_currentPage + 1;
    gotoPage(page, m_scalePercent);
    ActionLog::instance()->actionClick(QStringLiteral("click_next_page"), QStringLiteral("page:%1").arg(page));
    qInfo().noquote() << QStringLiteral("clicked next page, pageIdx:%1").arg(page);
}

void WidgetWhiteBoard::on_btnErase_clicked()
{
    sendErasureMsg();
}

void WidgetWhiteBoard::on_btnUndo_clicked() { }

void WidgetWhiteBoard::on_horizontalScrollBar_sliderMoved(int position)
{
    m_pageOffset.setX(-position);
    update();
}

void WidgetWhiteBoard::on_verticalScrollBar_sliderMoved(int position)
{
    m_pageOffset.setY(-position);
    update();
}

bool WidgetWhiteBoard::acceptsKeys() const
{
    // The keys come program-wide; typing in a chat box must not turn the class's page.
    if (!isVisible() || !window()->isActiveWindow())
        return false;
    const QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return true;
    if (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QAbstractSpinBox *>(focus))
        return false;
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
    const float fit = fitScale();
    const bool sameScale = fit == m_scalePercent;
    if (gotoPage(m_currentPage, fit) && sameScale) {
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
    const bool horizontal = angle.x() != 0 && angle.y() == 0;
    const int step = (horizontal ? angle.x() : angle.y()) / 120 * 120;
    QScrollBar *bar = horizontal ? ui->horizontalScrollBar : ui->verticalScrollBar;
    if (!bar->isHidden()) {
        const int value = std::clamp(bar->value() - step, 0, std::max(0, bar->maximum()));
        bar->setValue(value);
        if (horizontal)
            m_pageOffset.setX(-value);
        else
            m_pageOffset.setY(-value);
    }
    update();
}

// ---- painting -------------------------------------------------------------------------------

void WidgetWhiteBoard::paintEvent(QPaintEvent *event)
{
    if (!m_document->isOpened()) {
        QPainter painter(this);
        painter.fillRect(rect(), kEmptyBoardColor);
        return;
    }
    if (!m_cache.isCurrent(cacheView()))
        rebuildCache();
    {
        // Only the asked area comes from the cache: a pen move repaints a small rectangle.
        QPainter painter(this);
        m_cache.paintTo(painter, event->rect());
    }
    if (m_drawingUnit)
        m_drawingUnit->draw(this, m_pageOffset.x(), m_pageOffset.y(), m_pageImage.width(), m_pageImage.height());
}

BoardPaintCache::View WidgetWhiteBoard::cacheView() const
{
    return BoardPaintCache::View {m_currentPage, m_pageOffset, size(), m_pageImage.size(), m_pageImage.cacheKey()};
}

void WidgetWhiteBoard::invalidateCache()
{
    m_cache.invalidate();
    update();
}

void WidgetWhiteBoard::rebuildCache()
{
    m_cache.rebuild(cacheView(), devicePixelRatioF(), m_pageImage, m_pageUnits.units(m_currentPage));
}

// ---- unit lists -----------------------------------------------------------------------------

void WidgetWhiteBoard::addUnit(int page, DrawLayer *unit)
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

void WidgetWhiteBoard::deleteUnits(QList<DrawLayer *> &units)
{
    BoardUnits::deleteUnits(units);
}

void WidgetWhiteBoard::deleteUserUnits(QList<DrawLayer *> &units, const QString &uid)
{
    BoardUnits::deleteUserUnits(units, uid);
}

void WidgetWhiteBoard::clearPage(int page)
{
    if (m_pageUnits.clearPage(page))
        pageChanged(page);
}

void WidgetWhiteBoard::clearUserUnits(const QString &uid, int page)
{
    if (m_pageUnits.clearUserUnits(uid, page))
        pageChanged(page);
}

void WidgetWhiteBoard::removeLastStroke(const QString &uid, int page)
{
    const bool shown = page == m_currentPage && m_cache.isCurrent(cacheView());
    const QRect area = shown ? BoardPaintCache::unitsArea(cacheView(), m_pageUnits.lastStroke(uid, page)) : QRect();
    if (!m_pageUnits.removeLastStroke(uid, page))
        return;
    // Only where the stroke lay is painted again, not every stroke of the page.
    if (shown && m_cache.repaintArea(area, m_pageImage, m_pageUnits.units(page)))
        update(area);
    else
        pageChanged(page);
}

void WidgetWhiteBoard::pageChanged(int page)
{
    if (page == m_currentPage)
        invalidateCache();
    else
        m_cache.forgetPage(page);
}

QString WidgetWhiteBoard::currentUserId() const
{
    // The roster's current member is the logged-in user.
    return GlobalCurrentUser::uid();
}

void WidgetWhiteBoard::undoOwnLastStroke(int page)
{
    if (!m_userList)
        return;
    removeLastStroke(currentUserId(), page);
}

// ---- sharing --------------------------------------------------------------------------------

QString WidgetWhiteBoard::senderUid() const
{
    return m_userList ? m_userList->getCurrentUser().uid : QString();
}

template<typename T> void WidgetWhiteBoard::sendToClass(const T &data, int type)
{
    if (!m_userList)
        return;
    SendAndReceiveMsg::instance()->sendChannelMsg(data, type, senderUid());
}

BoardMessages::Page WidgetWhiteBoard::boardPage() const
{
    return BoardMessages::Page {m_classId, m_materialId, m_currentPage, m_pageImage.size()};
}

double WidgetWhiteBoard::packColor(const QColor &color)
{
    return BoardMessages::packColor(color);
}

QVector<QPoint> WidgetWhiteBoard::arrowPoints(const DrawUnit &unit) const
{
    return BoardMessages::arrowPoints(unit, m_pageImage.size());
}

QVector<QPoint> WidgetWhiteBoard::ellipsePoints(const DrawUnit &unit) const
{
    return BoardMessages::ellipsePoints(unit, m_pageImage.size());
}

DrawObjectDetail WidgetWhiteBoard::makeSegmentDetail(const DrawUnitEntity &header, const QVector<int> &segment)
{
    return BoardMessages::makeSegmentDetail(header, segment);
}

DrawUnitData WidgetWhiteBoard::makeDrawUnitData(const DrawObjectDetail &detail) const
{
    return BoardMessages::makeDrawUnitData(detail, boardPage());
}

WBTextData WidgetWhiteBoard::makeTextData(const TextUnit &unit) const
{
    return BoardMessages::makeTextData(unit, boardPage());
}

void WidgetWhiteBoard::sendStroke(DrawUnit *unit)
{
    if (!unit || !m_userList)
        return;
    if (m_userList->allInChannelSupportNewProtocol()) {
        qInfo().noquote() << QStringLiteral("send 305 protocol");
        sendToClass(BoardMessages::makeEntity(*unit, boardPage()), SendAndReceiveMsg::MsgType_WBDraw_New);
    } else {
        qInfo().noquote() << QStringLiteral("send 300 protocol");
        sendSegmentedDrawMsg(unit, BoardMessages::kSegmentPoints);
    }
}

void WidgetWhiteBoard::sendSegmentedDrawMsg(DrawUnit *unit, int maxPoints)
{
    if (!unit || !m_userList)
        return;
    const DrawUnitEntity header = BoardMessages::strokeHeader(*unit, boardPage());
    int segments = 0;
    for (const QVector<int> &segment : StrokeCodec::splitIntoSegments(header.ptArray, maxPoints)) {
        sendDrawMsg(makeDrawUnitData(makeSegmentDetail(header, segment)));
        ++segments;
    }
    qInfo().noquote() << QStringLiteral("<WhiteBoard> draw msg(%1 page, %2 points) devide into %3 segment.")
                             .arg(header.page)
                             .arg(header.ptArray.size())
                             .arg(segments);
}

void WidgetWhiteBoard::sendDrawMsg(const DrawUnitData &data)
{
    sendToClass(data, SendAndReceiveMsg::MsgType_WBDraw);
}

void WidgetWhiteBoard::sendErasureMsg(const ErasureData &data)
{
    sendToClass(data, SendAndReceiveMsg::MsgType_WBErasure);
}

void WidgetWhiteBoard::sendErasureMsg()
{
    ErasureData data;
    data.classid = m_classId;
    data.mtlid = m_materialId;
    data.toPage = m_currentPage + 1;
    sendErasureMsg(data);
}

void WidgetWhiteBoard::sendInputTextMsg(const WBTextData &data)
{
    sendToClass(data, SendAndReceiveMsg::MsgType_WBText);
}

void WidgetWhiteBoard::sendUndoMsg(const UndoDrawData &data)
{
    sendToClass(data, SendAndReceiveMsg::MsgType_WBUndo);
}

void WidgetWhiteBoard::sendUndoMsg()
{
    UndoDrawData data;
    data.classid = m_classId;
    data.toPage = m_currentPage + 1;
    sendUndoMsg(data);
}

void WidgetWhiteBoard::sendTurnToPageMsg(const TurnToPageData &data)
{
    sendToClass(data, SendAndReceiveMsg::MsgType_WBPage);
}

void WidgetWhiteBoard::sendPageTurn(int page)
{
    sendTurnToPageMsg(TurnToPageData {m_classId, m_materialId, 0, page});
    if (!isStudentRole())
        emit signal_turnPage(page);
}

// ---- receiving ------------------------------------------------------------------------------

void WidgetWhiteBoard::readDrawUnitElement(const QJsonValue &value, DrawObjectElement &element)
{
    BoardMessages::readDrawUnitElement(value, element);
}

DrawUnit *WidgetWhiteBoard::unitFromDrawData(const ImMsgInfo &info, const DrawUnitData &data, int *page) const
{
    return BoardMessages::unitFromDrawData(info.uid, data, page);
}

DrawUnit *WidgetWhiteBoard::unitFromEntity(const ImMsgInfo &info, const DrawUnitEntity &data, int *page) const
{
    return BoardMessages::unitFromEntity(info.uid, data, page);
}

TextUnit *WidgetWhiteBoard::textUnitFromData(const ImMsgInfo &info, const WBTextData &data, int *page) const
{
    return BoardMessages::textUnitFromData(info.uid, data, page);
}

bool WidgetWhiteBoard::acceptsDrawing(const ImMsgInfo &info, const QString &classId, int type) const
{
    const bool logged = m_messageLog.admit(QString::number(type), info.uid);
    if (classId != m_classId) {
        if (!logged)
            return false;
        if (type == SendAndReceiveMsg::MsgType_WBDraw || type == SendAndReceiveMsg::MsgType_WBDraw_New)
            qWarning().noquote()
                << QStringLiteral("接到不是当前课堂画笔消息，msgClassID:%1, currentClassID:%2").arg(classId, m_classId);
        else
            qWarning().noquote() << QStringLiteral("<WhiteBoard> %1 from %2 dropped: class %3, this board's %4")
                                        .arg(type)
                                        .arg(info.uid, classId, m_classId);
        return false;
    }
    if (!m_userList || m_userList->getUserType(info.uid) == 0) {
        if (logged) {
            qWarning().noquote()
                << QStringLiteral("<WhiteBoard> %1 from %2 dropped: not a member of the class").arg(type).arg(info.uid);
        }
        return false;
    }
    return true;
}

void WidgetWhiteBoard::slot_receiveDrawMsg(const ImMsgInfo &info, const DrawUnitData &drawData)
{
    if (!acceptsDrawing(info, drawData.classid, SendAndReceiveMsg::MsgType_WBDraw))
        return;
    int page = 0;
    DrawUnit *unit = unitFromDrawData(info, drawData, &page);
    // The unit list paints a unit of the current page into the cache and repaints; a null unit is ignored.
    addUnit(page, unit);
    if (m_messageLog.admit(QStringLiteral("drawn"), info.uid)) {
        qInfo().noquote()
            << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(drawData.atPage).arg(info.uid, drawData.classid);
    }
}

void WidgetWhiteBoard::slot_receiveNewDrawMsg(const ImMsgInfo &info, const DrawUnitEntity &drawData)
{
    if (!acceptsDrawing(info, drawData.classid, SendAndReceiveMsg::MsgType_WBDraw_New))
        return;
    int page = 0;
    DrawUnit *unit = unitFromEntity(info, drawData, &page);
    addUnit(page, unit);
    if (m_messageLog.admit(QStringLiteral("drawn"), info.uid)) {
        qInfo().noquote()
            << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(drawData.page).arg(info.uid, drawData.classid);
    }
}

void WidgetWhiteBoard::slot_receiveWBTextMsg(const ImMsgInfo &info, const WBTextData &textData)
{
    if (!acceptsDrawing(info, textData.classid, SendAndReceiveMsg::MsgType_WBText))
        return;
    int page = 0;
    TextUnit *unit = textUnitFromData(info, textData, &page);
    addUnit(page, unit);
    if (m_messageLog.admit(QStringLiteral("drawn"), info.uid)) {
        qInfo().noquote()
            << QStringLiteral("pageNum:%1 uid:%2 classId:%3").arg(textData.page).arg(info.uid, textData.classid);
    }
}

void WidgetWhiteBoard::slot_receiveErasureMsg(const ImMsgInfo &info, const ErasureData &erasureData)
{
    if (!m_userList || !acceptsDrawing(info, erasureData.classid, SendAndReceiveMsg::MsgType_WBErasure))
        return;
    const int page = erasureData.toPage - 1;
    if (m_userList->getUserType(info.uid) == UserList::kTeacherType)
        clearPage(page);
    else
        clearUserUnits(info.uid, page);
    qInfo().noquote() << QStringLiteral("page:%1  classId:%2").arg(erasureData.toPage).arg(erasureData.classid);
}

void WidgetWhiteBoard::slot_receiveUndoDrawMsg(const ImMsgInfo &info, const UndoDrawData &undoData)
{
    if (!m_userList || !acceptsDrawing(info, undoData.classid, SendAndReceiveMsg::MsgType_WBUndo))
        return;
    removeLastStroke(info.uid, undoData.toPage - 1);
    qInfo().noquote() << QStringLiteral("page:%1  classId:%2").arg(undoData.toPage).arg(undoData.classid);
}

void WidgetWhiteBoard::slot_receiveTurnToPageMsg(const ImMsgInfo &info, const TurnToPageData &pageData)
{
    if (!m_userList || !acceptsDrawing(info, pageData.classid, SendAndReceiveMsg::MsgType_WBPage))
        return;
    const QString teacher = m_userList->getTeacher().uid;
    if (teacher.isEmpty() || info.uid != teacher) {
        if (m_messageLog.admit(QStringLiteral("301"), info.uid)) {
            qWarning().noquote()
                << QStringLiteral("<WhiteBoard> page turn from %1 ignored: not the class's teacher").arg(info.uid);
        }
        return;
    }
    // A burst of turns renders one page for the whole burst, not one per message.
    if (m_pageTurnApplied) {
        m_pendingPage = pageData.toPage - 1;
        return;
    }
    m_pageTurnApplied = true;
    gotoPage(pageData.toPage - 1, m_scalePercent);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pageTurnApplied = false;
            const int page = m_pendingPage;
            m_pendingPage = -1;
            if (page >= 0 && page != currentPageIndex())
                gotoPage(page, m_scalePercent);
        },
        Qt::QueuedConnection);
}

void WidgetWhiteBoard::slot_receiveClassCancelMsg(const ImMsgInfo &info, const ClassCancelHint &hint)
{
    qInfo().noquote() << QStringLiteral("slot_receiveClassCancelMsg...");
    // Only the class's teacher or the service cancels this class (any member could otherwise make everyone
    // see it), and a notice that does not name this class is not about it.
    if (m_classId.isEmpty() || hint.class_id != m_classId) {
        qWarning().noquote() << QStringLiteral("<WhiteBoard> class-cancel from %1 dropped: class %2, this board's %3")
                                    .arg(info.uid, hint.class_id, m_classId);
        return;
    }
    if (m_userList && m_userList->contains(info.uid) && info.uid != m_userList->getTeacher().uid) {
        qWarning().noquote()
            << QStringLiteral("<WhiteBoard> class-cancel from %1 dropped: not the class's teacher").arg(info.uid);
        return;
    }
    // One prompt at a time, which hides and frees itself after its time: repeated notices only raise it, so a
    // flood of them cannot pile up windows.
    if (m_cancelPrompt && m_cancelPrompt->isVisible()) {
        m_cancelPrompt->raise();
        return;
    }
    auto *prompt = new studentclasscancelprompt(nullptr);
    m_cancelPrompt = prompt;
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    prompt->move(topLeft.x() + width() / 2 - prompt->width() / 2, topLeft.y() + height() / 2 - prompt->height() / 2);
    prompt->show();
}

// ---- drawing input --------------------------------------------------------------------------

void WidgetWhiteBoard::setPenCursor()
{
    const QPixmap pen(QStringLiteral(":/image/class/cursorPen.png"));
    setCursor(QCursor(pen, 0, pen.height()));
}

TextInputBox *WidgetWhiteBoard::textBox() const
{
    return m_textBox;
}

bool WidgetWhiteBoard::isDrawingForbidden() const
{
    return m_userList && (m_userList->getCurrentUser().disabledFunctions & 1) != 0;
}

void WidgetWhiteBoard::dropUnfinishedUnit()
{
    m_mousePressed = false;
    if (!m_drawingUnit)
        return;
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
    update();
}

void WidgetWhiteBoard::on_btnPen_clicked(bool checked)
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
}

void WidgetWhiteBoard::on_btnText_clicked()
{
    if (m_toolMode == TOOL_TEXT) {
        commitTextInput();
        m_textBoxOpen = false;
        setCursor(Qt::ArrowCursor);
        m_toolMode = TOOL_NONE;
        return;
    }
    dropUnfinishedUnit();
    m_toolMode = TOOL_NONE;
    SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
    SignalBrushMgr::instance()->emitHideWidgetPens();
    setCursor(Qt::IBeamCursor);
    m_toolMode = TOOL_TEXT;
}

void WidgetWhiteBoard::slot_getPenType(DRAW_TYPE penType)
{
    if (m_toolMode == TOOL_TEXT) {
        commitTextInput();
        m_textBoxOpen = false;
        m_toolMode = TOOL_NONE;
        SignalBrushMgr::instance()->emitSetClickedTextBtn(false);
    }
    applyPenType(int(penType));
    if (m_toolMode == TOOL_PEN)
        setPenCursor();
    else
        setCursor(Qt::ArrowCursor);
}

void WidgetWhiteBoard::applyPenType(int penType)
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
    SignalBrushMgr::instance()->emitSetClickedPenBtn(penType != -1);
}

void WidgetWhiteBoard::closeTextTool()
{
    if (m_toolMode != TOOL_TEXT)
        return;
    commitTextInput();
    m_textBoxOpen = false;
    m_toolMode = TOOL_NONE;
    SignalBrushMgr::instance()->emitSetClickedTextBtn(false);
}

void WidgetWhiteBoard::setColor(const QColor &color)
{
    m_penColor = color;
}

void WidgetWhiteBoard::setPenEnabled(bool enable)
{
    if (m_toolMode != TOOL_NONE && !enable) {
        dropUnfinishedUnit();
        setCursor(Qt::ArrowCursor);
        m_toolMode = TOOL_NONE;
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
    }
    SignalBrushMgr::instance()->emitSetEnablePenBtn(enable);
}

void WidgetWhiteBoard::resetPaintTool()
{
    if (m_toolMode == TOOL_PEN) {
        dropUnfinishedUnit();
        setCursor(Qt::ArrowCursor);
        m_toolMode = TOOL_NONE;
        SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
    } else if (m_toolMode == TOOL_TEXT) {
        commitTextInput();
        m_textBoxOpen = false;
        m_toolMode = TOOL_NONE;
        SignalBrushMgr::instance()->emitSetClickedTextBtn(false);
    }
}

DrawUnit *WidgetWhiteBoard::createUnit(int type, int penWidth, const QColor &color, const QString &ownerId) const
{
    return DrawingRules::createUnit(type, penWidth, color, ownerId);
}

bool WidgetWhiteBoard::clampToRect(QPoint &point, int x0, int y0, int x1, int y1)
{
    return DrawingRules::clampToRect(point, x0, y0, x1, y1);
}

void WidgetWhiteBoard::mousePressEvent(QMouseEvent *event)
{
    if (m_previewMode || !m_userList)
        return;
    const Utility::UserInfo user = m_userList->getCurrentUser();
    if (event->button() != Qt::LeftButton || m_toolMode != TOOL_PEN || (user.disabledFunctions & 1) != 0)
        return;
    // A press that never got its release (the window lost the mouse) leaves nothing behind.
    dropUnfinishedUnit();
    QPoint point = event->pos() - m_pageOffset;
    if (clampToRect(point, 0, 0, m_pageImage.width(), m_pageImage.height())) {
        m_drawingUnit = createUnit(m_penType, 3, m_penColor, user.uid);
        if (m_drawingUnit) {
            m_drawingUnit->begin(point.x(), point.y(), m_pageImage.width(), m_pageImage.height());
            m_lastDrawPoint = point;
        }
    }
    m_mousePressed = true;
}

void WidgetWhiteBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (m_previewMode || m_toolMode != TOOL_PEN || !m_mousePressed || !m_drawingUnit)
        return;
    QPoint point = event->pos() - m_pageOffset;
    clampToRect(point, 0, 0, m_pageImage.width(), m_pageImage.height());
    if (std::abs(point.x() - m_lastDrawPoint.x()) <= 3 && std::abs(point.y() - m_lastDrawPoint.y()) <= 3)
        return;
    const QRect area
        = DrawingRules::strokeUpdateRect(m_drawingUnit, m_lastDrawPoint, point, m_pageOffset, m_pageImage.size());
    m_drawingUnit->addPoint(point.x(), point.y(), m_pageImage.width(), m_pageImage.height());
    m_lastDrawPoint = point;
    update(area);
}

void WidgetWhiteBoard::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_previewMode || m_toolMode == TOOL_NONE)
        return;
    if (event->button() == Qt::RightButton) {
        if (m_toolMode == TOOL_TEXT) {
            commitTextInput();
            m_textBoxOpen = false;
            m_toolMode = TOOL_NONE;
            SignalBrushMgr::instance()->emitSetClickedTextBtn(false);
        } else if (m_toolMode == TOOL_PEN) {
            dropUnfinishedUnit();
            m_toolMode = TOOL_NONE;
            SignalBrushMgr::instance()->emitSetClickedPenBtn(false);
        }
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    qInfo().noquote() << QStringLiteral("mouse click: (%1, %2).").arg(event->pos().x()).arg(event->pos().y());
    QPoint point = event->pos() - m_pageOffset;
    const bool inside = clampToRect(point, 0, 0, m_pageImage.width(), m_pageImage.height());
    if (m_toolMode == TOOL_PEN && m_mousePressed && m_drawingUnit) {
        DrawUnit *unit = m_drawingUnit;
        m_drawingUnit = nullptr;
        unit->end(point.x(), point.y(), m_pageImage.width(), m_pageImage.height());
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

void WidgetWhiteBoard::openTextBox(int x, int y)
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
    const int h = m_textBox->lineHeightWithMargin();
    qInfo().noquote()
        << QStringLiteral("pInputBox location: (%1, %2)  fontSize:%3").arg(x - 4).arg(y - h / 2).arg(double(fontSize));
    // The box cannot grow past the right edge of the page.
    m_textBox->setMaximumWidth(m_pageImage.width() + m_pageOffset.x() - x + 4);
    m_textBox->move(x - 4, y - h / 2);
    m_textBox->show();
}

void WidgetWhiteBoard::commitTextInput()
{
    if (!m_textBox)
        return;
    const QString text = m_textBox->plainText();
    if (isDrawingForbidden()) {
        qInfo("<WhiteBoard> drawing is turned off: the text is not placed.");
    } else if (!text.trimmed().isEmpty()) {
        if (TextUnit *unit = createTextUnit(m_textBox)) {
            addUnit(m_currentPage, unit);
            if (m_userList)
                sendInputTextMsg(makeTextData(*unit));
            update();
        }
    }
    TextInputBox *box = m_textBox;
    m_textBox = nullptr;
    box->hide();
    box->deleteLater();
}

TextUnit *WidgetWhiteBoard::createTextUnit(TextInputBox *box) const
{
    if (!m_userList || !box)
        return nullptr;
    return DrawingRules::textUnitFromBox(box, m_penColor, m_userList->getCurrentUser().uid,
        int(float(m_baseFontSize) * m_scalePercent / 100.0f), m_pageOffset, m_pageImage.size());
}
