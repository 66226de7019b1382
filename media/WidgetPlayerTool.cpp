#include "media/WidgetPlayerTool.h"

#include "widgets/StyleSheetUtil.h"

#include "ui_WidgetPlayerTool.h"

#include <QResizeEvent>

WidgetPlayerTool::WidgetPlayerTool(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::WidgetPlayerTool>())
{
    ui->setupUi(this);
    // A plain widget paints its sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    StyleSheetUtil::setBorderImage(
        ui->pushButton, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/tool_pause.png)"));
    StyleSheetUtil::setBorderImage(
        ui->pushButton_2, QStringLiteral("QPushButton"), QStringLiteral("url(:/image/class/tool_no_full_screen.png)"));
}

// The form is deleted with the tool bar, its child.
WidgetPlayerTool::~WidgetPlayerTool() = default;

QWidget *WidgetPlayerTool::form() const
{
    return ui->playerTool;
}

QPushButton *WidgetPlayerTool::playButton() const
{
    return ui->pushButton;
}

QSlider *WidgetPlayerTool::slider() const
{
    return ui->videoPlaySlider;
}

QLabel *WidgetPlayerTool::currentTimeLabel() const
{
    return ui->label_2;
}

QLabel *WidgetPlayerTool::endTimeLabel() const
{
    return ui->labEndTime;
}

QPushButton *WidgetPlayerTool::fullScreenButton() const
{
    return ui->pushButton_2;
}

void WidgetPlayerTool::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The row follows the bar's size so the buttons stay inside it at every player size.
    ui->playerTool->setFixedSize(event->size());
}
