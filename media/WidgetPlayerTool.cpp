#include "media/WidgetPlayerTool.h"

#include "widgets/StyleSheetUtil.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>

WidgetPlayerTool::WidgetPlayerTool(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetPlayerTool"));
    setAttribute(Qt::WA_StyledBackground);
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("playerTool"));
    m_form->setFixedSize(1024, 44);
    auto *row = new QHBoxLayout(m_form);
    row->setSpacing(9);
    row->setContentsMargins(9, 0, 12, 0);

    m_pushButton = new QPushButton(m_form);
    m_pushButton->setObjectName(QStringLiteral("pushButton"));
    m_pushButton->setFixedSize(22, 26);
    StyleSheetUtil::setBorderImage(
        m_pushButton, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/tool_pause.png)"));
    row->addWidget(m_pushButton);
    m_slider = new QSlider(Qt::Horizontal, m_form);
    m_slider->setObjectName(QStringLiteral("videoPlaySlider"));
    row->addWidget(m_slider, 1);
    m_label2 = new QLabel(QStringLiteral("00:00"), m_form);
    m_label2->setObjectName(QStringLiteral("label_2"));
    m_label2->setMinimumSize(40, 22);
    row->addWidget(m_label2);
    auto *slash = new QLabel(QStringLiteral("/"), m_form);
    slash->setObjectName(QStringLiteral("label"));
    row->addWidget(slash);
    m_labEndTime = new QLabel(QStringLiteral("00:00"), m_form);
    m_labEndTime->setObjectName(QStringLiteral("labEndTime"));
    row->addWidget(m_labEndTime);
    m_pushButton2 = new QPushButton(m_form);
    m_pushButton2->setObjectName(QStringLiteral("pushButton_2"));
    m_pushButton2->setFixedSize(28, 28);
    StyleSheetUtil::setBorderImage(
        m_pushButton2, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/tool_no_full_screen.png)"));
    row->addWidget(m_pushButton2);
}

// The form is deleted with the tool bar, its child.
WidgetPlayerTool::~WidgetPlayerTool() = default;

void WidgetPlayerTool::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The row follows the bar's size so the buttons stay inside it at every player size.
    m_form->setFixedSize(event->size());
}
