/*
 * Lists helpdesk records fetched from the server ten at a time. reloadList empties the list and
 * calls requestPage for page 1; the reply is parsed in the success slot and handed to appendPage,
 * which adds one row per record and keeps a "more" row at the end while the server's total is
 * larger than the rows shown. Clicking that row requests the next page, while clicking a problem
 * opens it in the detail panel. Paging is worked out from the list's own row count together with
 * m_total, so foreign rows in the list would upset it.
 */
#include "chat/WidgetAlertMsg.h"

#include "chat/WidgetAlertMsgDetail.h"
#include "chat/WidgetAlertMsgItem.h"
#include "core/JsonText.h"
#include "core/TextCut.h"
#include "core/TimeUtil.h"
#include "core/Translatelanguage.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/MessageBoxGate.h"

#include "ui_WidgetAlertMsg.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QListWidgetItem>

namespace {

// Used both as the size asked for and as the divisor that turns the row count into the next page
// number, so the two must stay equal.
constexpr int kPageSize = 10;

// An unset or unreadable finish time shows no date (0 would otherwise read as today).
QString finishDate(const QString &finishTime)
{
    bool ok = false;
    const qulonglong secs = finishTime.trimmed().toULongLong(&ok);
    // Empty, negative and non-numeric texts fail the conversion and "0" gives zero; all of them
    // end as an empty date.
    if (!ok || secs == 0)
        return QString();
    return formatTimeT(QStringLiteral("MM/dd/yyyy"), time_t(secs));
}

} // namespace

WidgetAlertMsg::WidgetAlertMsg(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetAlertMsg>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &WidgetAlertMsg::slot_itemClicked);
}

WidgetAlertMsg::~WidgetAlertMsg() = default;

void WidgetAlertMsg::reloadList()
{
    QListWidget *list = ui->listWidget;
    while (list->count() > 0) {
        QListWidgetItem *item = list->item(0);
        // The row widget is detached and deleted before its item, because itemWidget can find it
        // only while the item is still in the list.
        if (QWidget *row = list->itemWidget(item)) {
            list->removeItemWidget(item);
            delete row;
        }
        delete list->takeItem(0);
    }
    list->clear();
    requestPage(1, kPageSize);
    // m_selected pointed at one of the rows just removed. The total is cleared too, until the
    // reply brings a new one.
    m_selected = nullptr;
    m_total = 0;
    if (m_detail)
        m_detail->hide();
}

void WidgetAlertMsg::requestPage(int page, int pageSize)
{
    // Dropping the earlier request keeps its page from being appended next to the new one, for
    // example when "more" is clicked twice quickly.
    if (m_request) {
        m_request->abort();
        m_request = nullptr;
    }
    m_request = StudentApis::instance()->getHelpDeskList(this, page, pageSize);
    connect(m_request, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetAlertMsg::slot_onSuccess_getHelpdeskMsgList);
    connect(m_request, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetAlertMsg::slot_onFailure_getHelpdeskMsgList);
}

void WidgetAlertMsg::slot_onSuccess_getHelpdeskMsgList(const QString &response)
{
    m_request = nullptr;
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    HelpdeskMsgPage page;
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote()
            << QStringLiteral("parse json error:%1, json:%2").arg(error.error).arg(leftWhole(response, 512));
    } else {
        parseHelpdeskMsgListResponse(document.object(), page);
    }
    appendPage(page.total, page.data);
}

// The rows and the "more" row stay as they are, so a further click on it asks for the same page
// again.
void WidgetAlertMsg::slot_onFailure_getHelpdeskMsgList(const BaseEntity &baseEntity)
{
    m_request = nullptr;
    qInfo().noquote() << QStringLiteral("slot_onFailure_getHelpdeskMsgList, %1").arg(baseEntity.toString());
}

void WidgetAlertMsg::appendPage(int total, const QVector<HelpdeskMsg> &records)
{
    QListWidget *list = ui->listWidget;
    // The "more" row, always last when present, is held back while the page is added.
    QListWidgetItem *heldBack = list->count() > 0 ? list->takeItem(list->count() - 1) : nullptr;
    if (heldBack && heldBack->data(Qt::UserRole).toInt() != kMoreRow) {
        list->addItem(heldBack);
        heldBack = nullptr;
    }
    m_total = total;
    // Numbering goes on from the rows already present, which is why the "more" row had to be taken
    // out first: with 10 problems shown, the next record becomes number 11.
    int number = list->count();
    for (const HelpdeskMsg &record : records) {
        ++number;
        // The four texts go in through one arg call, so a "%3" inside a nickname is not taken for
        // a place marker.
        const QString title = QStringLiteral("%1. Lesson %2 - %3 %4 - %5")
                                  .arg(number)
                                  .arg(record.id, record.nickname, record.std_id, record.participation);
        auto *item = new QListWidgetItem(list);
        item->setData(Qt::UserRole, kProblemRow);
        auto *row = new WidgetAlertMsgItem(list);
        row->setData(title, finishDate(record.finish_time), record.describe, record.content);
        // The list lays out its items, not the widgets on them, so the item has to carry the row's
        // height.
        item->setSizeHint(QSize(item->sizeHint().width(), row->sizeHint().height()));
        list->setItemWidget(item, row);
    }
    // With a total of 23, the "more" row is put back after 10 and 20 rows and deleted after 23.
    // takeItem gave up the list's ownership, hence the explicit delete.
    if (list->count() >= m_total) {
        delete heldBack;
        return;
    }
    if (!heldBack) {
        heldBack = new QListWidgetItem(QStringLiteral("Click to get more..."));
        heldBack->setData(Qt::UserRole, kMoreRow);
        heldBack->setTextAlignment(Qt::AlignCenter);
    }
    list->addItem(heldBack);
}

void WidgetAlertMsg::slot_itemClicked(QListWidgetItem *item)
{
    if (!item)
        return;
    if (item->data(Qt::UserRole).toInt() == kMoreRow) {
        const int count = ui->listWidget->count();
        if (count - 1 < m_total) {
            // One is subtracted for the "more" row: 11 items mean 10 problems, and 10 / 10 + 1
            // asks for page 2.
            requestPage((count - 1) / kPageSize + 1, kPageSize);
        } else {
            MessageBoxGate::information(this, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0),
                QStringLiteral("No more data"), QMessageBox::Ok);
        }
        return;
    }
    auto *row = qobject_cast<WidgetAlertMsgItem *>(ui->listWidget->itemWidget(item));
    if (!row)
        return;
    // The old row is reset before the new one is marked, so clicking the selected row again leaves
    // it selected.
    if (m_selected)
        m_selected->setSelected(false);
    row->setSelected(true);
    m_selected = row;
    if (!m_detail) {
        m_detail = new WidgetAlertMsgDetail(this);
        m_detail->setObjectName(QStringLiteral("WidgetAlertMsgDetail"));
    }
    // Showing comes before placing, since placeDetail returns at once while the detail is hidden.
    m_detail->show();
    m_detail->raise();
    placeDetail();
    m_detail->setTexts(QStringLiteral("%1 \n %2").arg(row->title(), row->describe()), row->content());
}

void WidgetAlertMsg::placeDetail()
{
    if (!m_detail || m_detail->isHidden())
        return;
    // In a list 800 wide, a detail 300 wide is put at x = 500.
    m_detail->setGeometry(width() - m_detail->width(), 0, m_detail->width(), height());
}

void WidgetAlertMsg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeDetail();
}

void WidgetAlertMsg::on_btnBack_clicked()
{
    hide();
}
