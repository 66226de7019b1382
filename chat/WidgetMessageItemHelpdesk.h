// The chat card of a helpdesk answer: the class, the problem and how far the service has got.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class WidgetMessageItemHelpdesk;
}

class WidgetMessageItemHelpdesk : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetMessageItemHelpdesk(QWidget *parent = nullptr);
    ~WidgetMessageItemHelpdesk() override;

    // The status text and colour of a status number (empty for an unknown one).
    static QString statusText(int status);
    static QString statusColor(int status);

    void setData(const QString &classInfo, const QString &issue, int status);

private:
    std::unique_ptr<Ui::WidgetMessageItemHelpdesk> ui;
};
