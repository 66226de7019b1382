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

    // status 2 solved, 3 being dealt with; any other shows no status text.
    void setData(const QString &classInfo, const QString &issue, int status);

private:
    std::unique_ptr<Ui::WidgetMessageItemHelpdesk> ui;
};
