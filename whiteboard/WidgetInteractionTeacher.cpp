/*
 * Fills the shared tool bar with the teacher form's buttons and adds the teaching ones. A click on
 * plan, video or audio becomes a signal carrying the button itself, and the constructor forwards
 * that signal to the class window if it implements ITeacherClassWindowTools. Enabling and
 * resetting treat the teaching buttons as one group, listed by teachingButtons.
 */
#include "whiteboard/WidgetInteractionTeacher.h"

#include "whiteboard/ITeacherClassWindowTools.h"
#include "whiteboard/WidgetColorPallet.h"

#include "ui_WidgetInteractionTeacher.h"

#include <QDebug>

WidgetInteractionTeacher::WidgetInteractionTeacher(QWidget *parent)
    : WidgetInteraction(parent)
    , ui(std::make_unique<Ui::WidgetInteractionTeacher>())
{
    ui->setupUi(this);
    Buttons tools;
    tools.pen = ui->btnPen;
    tools.text = ui->btnText;
    tools.undo = ui->btnUndo;
    tools.erase = ui->btnErase;
    tools.color = ui->btnColor;
    tools.chat = ui->btnChat;
    // The buttons must be stored before connectClassWindowButtons below, which dereferences them.
    setButtons(tools);
    ui->btnTeachingDesktop->hide();
    for (QPushButton *button : teachingButtons())
        button->installEventFilter(this);
    connect(ui->btnTeachingPlan, &QPushButton::clicked, this, &WidgetInteractionTeacher::on_btnTeachingPlan_clicked);
    connect(ui->btnTeachingVideo, &QPushButton::clicked, this, &WidgetInteractionTeacher::on_btnTeachingVideo_clicked);
    connect(ui->btnTeachingAudio, &QPushButton::clicked, this, &WidgetInteractionTeacher::on_btnTeachingAudio_clicked);

    IClassWindowTools *host = classWindow();
    // Without a class window the teaching clicks still emit their signals, but nothing here
    // forwards them.
    if (!host)
        return;
    QWidget *context = classWindowWidget();
    connectClassWindowButtons();
    connect(ui->btnTrophy, &QPushButton::clicked, context, [host] { host->on_btnTrophy_clicked(); });

    // Trophy needs only the general window interface and is connected already; the teaching
    // buttons need the teacher's, which a host may lack.
    auto *teacherWindow = dynamic_cast<ITeacherClassWindowTools *>(host);
    if (!teacherWindow)
        return;
    // The button travels with the signal, so the window can act on it without knowing this form.
    // As context, the window ends the connection when it is destroyed.
    connect(this, &WidgetInteractionTeacher::signal_plan_btn_clicked, context,
        [teacherWindow](QPushButton *btn) { teacherWindow->slot_plan_btn_clicked(btn); });
    connect(this, &WidgetInteractionTeacher::signal_video_btn_clicked, context,
        [teacherWindow](QPushButton *btn) { teacherWindow->slot_video_btn_clicked(btn); });
    connect(this, &WidgetInteractionTeacher::signal_audio_btn_clicked, context,
        [teacherWindow](QPushButton *btn) { teacherWindow->slot_audio_btn_clicked(btn); });
    connect(this, &WidgetInteractionTeacher::signal_desktop_btn_clicked, context,
        [teacherWindow](QPushButton *btn) { teacherWindow->slot_desktop_btn_clicked(btn); });
}

WidgetInteractionTeacher::~WidgetInteractionTeacher() = default;

QVector<QPushButton *> WidgetInteractionTeacher::teachingButtons() const
{
    // The hidden desktop button is in the list too, so group changes keep its state in step with
    // the others.
    return {ui->btnTeachingPlan, ui->btnTeachingVideo, ui->btnTeachingAudio, ui->btnTeachingDesktop};
}

void WidgetInteractionTeacher::setDrawToolsEnabled(bool enable)
{
    ui->btnPen->setEnabled(enable);
    ui->btnText->setEnabled(enable);
    ui->btnErase->setEnabled(enable);
    ui->btnColor->setEnabled(enable);
    // Hover watching follows the enabled state here, although a disabled pen that is still watched
    // does report hovering in this kind.
    setPenHoverWatch(enable);
}

void WidgetInteractionTeacher::enableOnlyTeachingBtn(QPushButton *button)
{
    // Passing null, or a button outside the group, disables all four.
    for (QPushButton *teaching : teachingButtons())
        teaching->setEnabled(teaching == button);
}

void WidgetInteractionTeacher::resetTeachingBtns()
{
    for (QPushButton *teaching : teachingButtons()) {
        teaching->setEnabled(true);
        // setChecked does not emit clicked, so a reset sends no teaching signal to the class
        // window.
        teaching->setChecked(false);
    }
}

void WidgetInteractionTeacher::on_btnTeachingPlan_clicked()
{
    emit signal_plan_btn_clicked(ui->btnTeachingPlan);
}

void WidgetInteractionTeacher::on_btnTeachingVideo_clicked()
{
    emit signal_video_btn_clicked(ui->btnTeachingVideo);
}

void WidgetInteractionTeacher::on_btnTeachingAudio_clicked()
{
    emit signal_audio_btn_clicked(ui->btnTeachingAudio);
}

void WidgetInteractionTeacher::on_btnTeachingTrophy_clicked() { }

void WidgetInteractionTeacher::slot_setColorBtnImg(int idx)
{
    // The index goes into the palette's table, so it is checked first; a bad one leaves the
    // present picture in place.
    if (idx < 0 || idx >= WidgetColorPallet::kColorCount) {
        qWarning("slot_setColorBtnImg, index out of range:%d", idx);
        return;
    }
    // The teacher's picture is always taken from palette 1, without asking the class window for a
    // palette type.
    ui->btnColor->setStyleSheet(QStringLiteral("QPushButton {border-image: url(:/image/class/colorSign/")
        + QLatin1String(WidgetColorPallet::entry(1, idx).teacherButton) + QStringLiteral(") 0 0 0 0 repeat;}"));
}
