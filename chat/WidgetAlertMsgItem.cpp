/*
 * One list row that shows a title and a date and carries two more texts for the detail panel. The
 * list fills it once through setData, and later reads the texts back and switches the selection
 * look.
 */
#include "chat/WidgetAlertMsgItem.h"

#include "widgets/StyleSheetUtil.h"

#include "ui_WidgetAlertMsgItem.h"

WidgetAlertMsgItem::WidgetAlertMsgItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetAlertMsgItem>())
{
    ui->setupUi(this);
}

WidgetAlertMsgItem::~WidgetAlertMsgItem() = default;

void WidgetAlertMsgItem::setData(
    const QString &title, const QString &date, const QString &describe, const QString &content)
{
    ui->labelTitle->setText(title);
    ui->labelTime->setText(date);
    m_describe = describe;
    m_content = content;
}

void WidgetAlertMsgItem::setSelected(bool selected)
{
    m_selected = selected;
    // The state is shown by the background alone: grey when selected, white otherwise. The owning
    // list must reset the former row itself.
    StyleSheetUtil().setProperty(ui->widget, QStringLiteral("QWidget"), QStringLiteral("background-color"),
        selected ? QStringLiteral("rgb(204, 204, 204)") : QStringLiteral("rgb(255, 255, 255)"));
}

QString WidgetAlertMsgItem::title() const
{
    return ui->labelTitle->text();
}

QString WidgetAlertMsgItem::date() const
{
    return ui->labelTime->text();
}
