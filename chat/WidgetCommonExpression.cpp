#include "chat/WidgetCommonExpression.h"

#include "ui_WidgetCommonExpression.h"

#include <QEvent>
#include <QLabel>
#include <QRadioButton>

WidgetCommonExpression::WidgetCommonExpression(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetCommonExpression>())
{
    // The form shows phrases as plain text (they come from the server and from peers), and each
    // row's radio is not exclusive: the panel keeps the choice exclusive across rows.
    ui->setupUi(this);
    // Plain widgets paint their sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    ui->widget->setAttribute(Qt::WA_StyledBackground);
    ui->labelCommonExpress->installEventFilter(this);
}

WidgetCommonExpression::~WidgetCommonExpression() = default;

QLabel *WidgetCommonExpression::label() const
{
    return ui->labelCommonExpress;
}

QRadioButton *WidgetCommonExpression::radio() const
{
    return ui->radioBtnExpress;
}

void WidgetCommonExpression::setContent(const QString &text, int id)
{
    ui->labelCommonExpress->setText(text);
    m_id = id;
}

QString WidgetCommonExpression::text() const
{
    return ui->labelCommonExpress->text();
}

bool WidgetCommonExpression::isChecked() const
{
    return ui->radioBtnExpress->isChecked();
}

void WidgetCommonExpression::setChecked(bool checked)
{
    ui->radioBtnExpress->setChecked(checked);
}

void WidgetCommonExpression::on_radioBtnExpress_clicked()
{
    emit signal_radioBtn(m_id);
}

bool WidgetCommonExpression::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->labelCommonExpress && event->type() == QEvent::MouseButtonPress) {
        ui->radioBtnExpress->setChecked(true);
        emit signal_radioBtn(m_id);
    }
    return QWidget::eventFilter(watched, event);
}
