#include "whiteboard/WidgetWhiteBoard.h"

#include "ui_WidgetWhiteBoard.h"

#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "core/SignalQueueMgr.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "whiteboard/DrawUnit.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/TextUnit.h"
#include "widgets/LoadingWidget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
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
{ }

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
    for (auto &units : m_pageUnits)
        deleteUnits(units);
    m_pageUnits.clear();
    delete m_drawingUnit;
    m_drawingUnit = nullptr;
}

void WidgetWhiteBoard::mouseIn()
{
    if (m_toolMode == TOOL_NONE)
        setCursor(Qt::ArrowCursor);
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

void WidgetWhiteBoard::setPenEnabled(bool enabled)
{
    Q_UNUSED(enabled)
}

void WidgetWhiteBoard::showHelpdesk() { }

void WidgetWhiteBoard::setPreviewFlag(bool preview)
{
    qInfo().noquote() << QStringLiteral("preview: setPreviewFlag: ") << preview;
    m_previewMode = preview;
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
    for (auto &units : m_pageUnits)
        deleteUnits(units);
    m_pageUnits.clear();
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

    QImage image;
    if (!m_document->renderPage(page, scale, &image))
        return false;
    m_pageImage = image;
    m_currentPage = page;
    m_scalePercent = scale;
    placePage();
    update();
    emit returnPageNum(page + 1, m_document->pageCount());
    return true;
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

void WidgetWhiteBoard::on_btnErase_clicked() { }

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
    Q_UNUSED(event)
    if (!m_document->isOpened()) {
        QPainter painter(this);
        painter.fillRect(rect(), kEmptyBoardColor);
        return;
    }
    if (!m_cacheValid || !cacheMatchesView())
        rebuildCache();
    {
        QPainter painter(this);
        painter.drawImage(QPoint(0, 0), m_cache);
    }
    if (m_drawingUnit)
        m_drawingUnit->draw(this, m_pageOffset.x(), m_pageOffset.y(), m_pageImage.width(), m_pageImage.height());
}

bool WidgetWhiteBoard::cacheMatchesView() const
{
    return m_cachePage == m_currentPage && m_cacheOffset == m_pageOffset && m_cacheSize == size()
        && m_cacheImageKey == m_pageImage.cacheKey();
}

void WidgetWhiteBoard::invalidateCache()
{
    m_cacheValid = false;
    update();
}

void WidgetWhiteBoard::rebuildCache()
{
    const qreal ratio = devicePixelRatioF();
    m_cache = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_cache.setDevicePixelRatio(ratio);
    m_cache.fill(Qt::transparent);
    {
        QPainter painter(&m_cache);
        painter.drawImage(m_pageOffset, m_pageImage);
    }
    const auto units = m_pageUnits.value(m_currentPage);
    for (DrawLayer *unit : units)
        unit->draw(&m_cache, m_pageOffset.x(), m_pageOffset.y(), m_pageImage.width(), m_pageImage.height());
    m_cachePage = m_currentPage;
    m_cacheOffset = m_pageOffset;
    m_cacheSize = size();
    m_cacheImageKey = m_pageImage.cacheKey();
    m_cacheValid = true;
}

// ---- unit lists -----------------------------------------------------------------------------

void WidgetWhiteBoard::addUnit(int page, DrawLayer *unit)
{
    if (!unit)
        return;
    m_pageUnits[page].append(unit);
    if (page != m_currentPage)
        return;
    // Only the new unit is painted: it lies on top of everything already in the picture.
    if (m_cacheValid && cacheMatchesView())
        unit->draw(&m_cache, m_pageOffset.x(), m_pageOffset.y(), m_pageImage.width(), m_pageImage.height());
    else
        m_cacheValid = false;
    update();
}

void WidgetWhiteBoard::deleteUnits(QList<DrawLayer *> &units)
{
    qDeleteAll(units);
    units.clear();
}

void WidgetWhiteBoard::deleteUserUnits(QList<DrawLayer *> &units, const QString &uid)
{
    for (int i = units.size() - 1; i >= 0; --i) {
        if (units.at(i)->ownerId() == uid)
            delete units.takeAt(i);
    }
}

void WidgetWhiteBoard::clearPage(int page)
{
    auto it = m_pageUnits.find(page);
    if (it == m_pageUnits.end())
        return;
    deleteUnits(it.value());
    m_pageUnits.erase(it);
    if (page == m_currentPage)
        invalidateCache();
}

void WidgetWhiteBoard::clearUserUnits(const QString &uid, int page)
{
    auto it = m_pageUnits.find(page);
    if (it == m_pageUnits.end())
        return;
    deleteUserUnits(it.value(), uid);
    if (it.value().isEmpty())
        m_pageUnits.erase(it);
    if (page == m_currentPage)
        invalidateCache();
}

void WidgetWhiteBoard::removeLastStroke(const QString &uid, int page)
{
    auto it = m_pageUnits.find(page);
    if (it == m_pageUnits.end())
        return;
    QList<DrawLayer *> &units = it.value();
    int last = -1;
    for (int i = units.size() - 1; i >= 0; --i) {
        if (units.at(i)->ownerId() == uid) {
            last = i;
            break;
        }
    }
    if (last < 0)
        return;
    // A stroke received as several segments joins end to start; only the same owner's segments
    // belong to it, so another member's stroke that starts where this one ends stays.
    auto chained = [&uid](const DrawLayer *earlier, const DrawLayer *later) {
        const auto *a = dynamic_cast<const DrawUnit *>(earlier);
        const auto *b = dynamic_cast<const DrawUnit *>(later);
        return a && b && earlier->ownerId() == uid && !a->points().isEmpty() && !b->points().isEmpty()
            && a->points().last() == b->points().first();
    };
    int first = last;
    while (first > 0 && chained(units.at(first - 1), units.at(first)))
        --first;
    for (int i = last; i >= first; --i)
        delete units.takeAt(i);
    if (page == m_currentPage)
        invalidateCache();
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

// ---- messages -------------------------------------------------------------------------------
// The receiving side fills these in; the board only declares them so role boards can override.

void WidgetWhiteBoard::slot_receiveDrawMsg(const ImMsgInfo &, const DrawUnitData &) { }

void WidgetWhiteBoard::slot_receiveNewDrawMsg(const ImMsgInfo &, const DrawUnitEntity &) { }

void WidgetWhiteBoard::slot_receiveWBTextMsg(const ImMsgInfo &, const WBTextData &) { }

void WidgetWhiteBoard::slot_receiveErasureMsg(const ImMsgInfo &, const ErasureData &) { }

void WidgetWhiteBoard::slot_receiveUndoDrawMsg(const ImMsgInfo &, const UndoDrawData &) { }

void WidgetWhiteBoard::slot_receiveClassCancelMsg(const ImMsgInfo &, const ClassCancelHint &) { }
