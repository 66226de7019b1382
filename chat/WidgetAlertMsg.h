// The teacher's helpdesk problems, page by page from the server, with one problem's detail docked at the right.
#pragma once

#include "net/BaseEntity.h"
#include "net/TeacherRecords.h"

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class WidgetAlertMsg;
}
class EntityNetworkReplyHolder;
class QListWidgetItem;
class WidgetAlertMsgDetail;
class WidgetAlertMsgItem;

class WidgetAlertMsg : public QWidget
{
    Q_OBJECT
public:
    // User-role data of the list items.
    static constexpr int kProblemRow = 0;
    static constexpr int kMoreRow = 1;

    explicit WidgetAlertMsg(QWidget *parent = nullptr);
    ~WidgetAlertMsg() override;

    // Empties the list and asks for page 1; the detail is hidden.
    void reloadList();
    // One list request; a request still in flight is dropped.
    void requestPage(int page, int pageSize);
    void appendPage(int total, const QVector<HelpdeskMsg> &records);
    // Docks the visible detail at the right edge at full height.
    void placeDetail();

    int total() const { return m_total; }
    WidgetAlertMsgDetail *detail() const { return m_detail; }

public slots:
    void slot_itemClicked(QListWidgetItem *item);
    void on_btnBack_clicked();
    void slot_onSuccess_getHelpdeskMsgList(const QString &response);
    void slot_onFailure_getHelpdeskMsgList(const BaseEntity &baseEntity);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::WidgetAlertMsg> ui;
    WidgetAlertMsgDetail *m_detail = nullptr;
    QPointer<EntityNetworkReplyHolder> m_request;
    QPointer<WidgetAlertMsgItem> m_selected;
    int m_total = 0;
};
