// One problem in the teacher's list of helpdesk problems.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class WidgetAlertMsgItem;
}

class WidgetAlertMsgItem : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetAlertMsgItem(QWidget *parent = nullptr);
    ~WidgetAlertMsgItem() override;

    void setData(const QString &title, const QString &date, const QString &describe, const QString &content);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The whole title, also when the label shows it cut short.
    QString title() const;
    QString date() const;
    QString describe() const { return m_describe; }
    QString content() const { return m_content; }

private:
    std::unique_ptr<Ui::WidgetAlertMsgItem> ui;
    QString m_describe;
    QString m_content;
    bool m_selected = false;
};
