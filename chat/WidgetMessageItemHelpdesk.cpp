/*
 * Fills a helpdesk card from a class, an issue and a status number. The status is looked up in a
 * small table for its text and colour, and a status that isn't listed clears both, so a card
 * filled a second time doesn't keep its old look.
 */
#include "chat/WidgetMessageItemHelpdesk.h"

#include "core/TimeUtil.h"
#include "widgets/StyleSheetUtil.h"

#include "ui_WidgetMessageItemHelpdesk.h"

#include <algorithm>
#include <iterator>

namespace {

// How far the service has got; any other status shows no text.
struct StatusLook
{
    int status;
    const char *text;
    const char *color;
};

const StatusLook kStatusLooks[] = {
    {2, "(The problem has been solved)", "#1CB7C6"},
    {3, "(The problem is being dealt with)", "#E9545D"},
};

} // namespace

WidgetMessageItemHelpdesk::WidgetMessageItemHelpdesk(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetMessageItemHelpdesk>())
{
    ui->setupUi(this);
}

// Defined here, where the form's type is complete, because unique_ptr needs that to delete it.
WidgetMessageItemHelpdesk::~WidgetMessageItemHelpdesk() = default;

void WidgetMessageItemHelpdesk::setData(const QString &classInfo, const QString &issue, int status)
{
    ui->labelTime->setText(formatTimeT(QStringLiteral("HH:mm"), 0));
    ui->labelClassinfo->setText(classInfo);
    ui->labelType->setText(issue);
    const StatusLook *end = std::end(kStatusLooks);
    const StatusLook *look = std::find_if(
        std::begin(kStatusLooks), end, [status](const StatusLook &known) { return known.status == status; });
    // end points past the table, so look may be read only after this check.
    if (look == end) {
        ui->labelStatus->setText(QString());
        ui->labelStatus->setStyleSheet(QString());
        return;
    }
    ui->labelStatus->setText(QString::fromLatin1(look->text));
    StyleSheetUtil().setProperty(
        ui->labelStatus, QStringLiteral("QLabel"), QStringLiteral("color"), QString::fromLatin1(look->color));
}
