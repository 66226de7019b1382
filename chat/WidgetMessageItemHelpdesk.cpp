#include "chat/WidgetMessageItemHelpdesk.h"

#include "core/TimeUtil.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_WidgetMessageItemHelpdesk.h"

WidgetMessageItemHelpdesk::WidgetMessageItemHelpdesk(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetMessageItemHelpdesk>())
{
    ui->setupUi(this);
}

WidgetMessageItemHelpdesk::~WidgetMessageItemHelpdesk() = default;

QString WidgetMessageItemHelpdesk::statusText(int status)
{
    switch (status) {
    case 2:
        return QStringLiteral("(The problem has been solved)");
    case 3:
        return QStringLiteral("(The problem is being dealt with)");
    default:
        return QString();
    }
}

QString WidgetMessageItemHelpdesk::statusColor(int status)
{
    switch (status) {
    case 2:
        return QStringLiteral("#1CB7C6");
    case 3:
        return QStringLiteral("#E9545D");
    default:
        return QString();
    }
}

void WidgetMessageItemHelpdesk::setData(const QString &classInfo, const QString &issue, int status)
{
    ui->labelTime->setText(formatTimeT(QStringLiteral("HH:mm"), 0));
    ui->labelClassinfo->setText(classInfo);
    ui->labelType->setText(issue);
    ui->labelStatus->setText(statusText(status));
    const QString color = statusColor(status);
    if (color.isEmpty())
        ui->labelStatus->setStyleSheet(QString());
    else
        StyleSheetUtil().setProperty(ui->labelStatus, QStringLiteral("QLabel"), QStringLiteral("color"), color);
}
