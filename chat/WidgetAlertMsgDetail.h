// The panel docked at the right of the helpdesk problem list: one problem and the service's response.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WidgetAlertMsgDetail;
}

class WidgetAlertMsgDetail : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetAlertMsgDetail(QWidget *parent = nullptr);
    ~WidgetAlertMsgDetail() override;

    // Both texts are shown as they are, never as markup.
    void setTexts(const QString &problem, const QString &response);
    QString problemText() const;
    QString responseText() const;

public slots:
    void on_btnClose_clicked();

private:
    std::unique_ptr<Ui::WidgetAlertMsgDetail> ui;
};
