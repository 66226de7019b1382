#include "chat/WidgetCommonExpression.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

WidgetCommonExpression::WidgetCommonExpression(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetCommonExpression"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedSize(270, 57);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labelCommonExpress"));
    m_label->setFixedSize(250, 57);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setWordWrap(true);
    // Phrases come from the server and from peers: never markup.
    m_label->setTextFormat(Qt::PlainText);
    row->addWidget(m_label);

    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("widget"));
    holder->setAttribute(Qt::WA_StyledBackground);
    holder->setFixedWidth(20);
    m_radio = new QRadioButton(holder);
    m_radio->setObjectName(QStringLiteral("radioBtnExpress"));
    // Each row has one radio; the panel keeps the choice exclusive across rows.
    m_radio->setAutoExclusive(false);
    m_radio->setGeometry(0, 20, 16, 16);
    m_radio->setFixedSize(16, 16);
    row->addWidget(holder);

    connect(m_radio, &QRadioButton::clicked, this, &WidgetCommonExpression::on_radioBtnExpress_clicked);
    m_label->installEventFilter(this);
}

WidgetCommonExpression::~WidgetCommonExpression() = default;

void WidgetCommonExpression::setContent(const QString &text, int id)
{
    m_label->setText(text);
    m_id = id;
}

QString WidgetCommonExpression::text() const
{
    return m_label->text();
}

bool WidgetCommonExpression::isChecked() const
{
    return m_radio->isChecked();
}

void WidgetCommonExpression::setChecked(bool checked)
{
    m_radio->setChecked(checked);
}

void WidgetCommonExpression::on_radioBtnExpress_clicked()
{
    emit signal_radioBtn(m_id);
}

bool WidgetCommonExpression::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
        m_radio->setChecked(true);
        emit signal_radioBtn(m_id);
    }
    return QWidget::eventFilter(watched, event);
}
