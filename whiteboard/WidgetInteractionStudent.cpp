/*
 * Fills the shared tool bar with the student form's buttons and decides when they are enabled. The
 * text button is left null, which the base class allows for. Once disableDrawButtons has run,
 * later requests through slot_setEnablePenBtn are ignored.
 */
#include "whiteboard/WidgetInteractionStudent.h"

#include "whiteboard/IClassWindowTools.h"
#include "whiteboard/WidgetColorPallet.h"

#include "ui_WidgetInteractionStudent.h"

#include <QDebug>

WidgetInteractionStudent::WidgetInteractionStudent(QWidget *parent)
    : WidgetInteraction(parent)
    , ui(std::make_unique<Ui::WidgetInteractionStudent>())
{
    ui->setupUi(this);
    Buttons tools;
    tools.pen = ui->btnPen;
    tools.undo = ui->btnUndo;
    tools.erase = ui->btnErase;
    tools.color = ui->btnColor;
    tools.chat = ui->btnChat;
    // setupUi has to come first because it creates the buttons, and connectClassWindowButtons last
    // because it uses the stored ones.
    setButtons(tools);
    connectClassWindowButtons();
}

WidgetInteractionStudent::~WidgetInteractionStudent() = default;

void WidgetInteractionStudent::setDrawToolsEnabled(bool enable)
{
    ui->btnPen->setEnabled(enable);
    ui->btnErase->setEnabled(enable);
    ui->btnColor->setEnabled(enable);
    ui->btnUndo->setEnabled(enable);
    // A disabled pen is also no longer watched for the pointer.
    setPenHoverWatch(enable);
}

void WidgetInteractionStudent::disableDrawButtons()
{
    m_disabled = true;
    ui->btnPen->setEnabled(false);
    ui->btnErase->setEnabled(false);
    ui->btnColor->setEnabled(false);
    ui->btnUndo->setEnabled(false);
}

void WidgetInteractionStudent::slot_setEnablePenBtn(bool enable)
{
    // After disableDrawButtons requests to enable and to disable are both dropped.
    if (!m_disabled)
        ui->btnPen->setEnabled(enable);
}

void WidgetInteractionStudent::slot_setColorBtnImg(int idx)
{
    if (idx < 0 || idx >= WidgetColorPallet::kColorCount) {
        qWarning("slot_setColorBtnImg, index out of range:%d", idx);
        return;
    }
    IClassWindowTools *host = classWindow();
    // Without a class window, or with a palette type other than 2, palette 1 is used.
    const int paletteType = host && host->getCurrentUserPaletteType() == 2 ? 2 : 1;
    ui->btnColor->setStyleSheet(QStringLiteral("border-image: url(:/image/class/colorSign/")
        + QLatin1String(WidgetColorPallet::entry(paletteType, idx).studentButton) + QStringLiteral(")"));
}
