/*
 * Runs the controls on a student's tile and, in a window that manages the members, counts the time
 * since the student was last praised. Presses flip a local flag, are logged and leave as signals;
 * the tool bar does not touch the engine or the class itself. Changes from the class come in
 * through showSwitches(), which sets flags and buttons without emitting the tool bar's signals.
 * Which buttons are visible depends on joining, role, zoom and hover, and is decided in
 * updateButtons(). The count starts at the beginning of the class, and when it is full the timer
 * stops until restartEncourageTimer() is called.
 */
#include "classroom/WidgetVideoToolStudentRole.h"

#include "core/ActionLog.h"
#include "core/Clock.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"
#include "ui_WidgetVideoToolStudentRole.h"

#include <QTimer>
#include <QtDebug>

WidgetVideoToolStudentRole::WidgetVideoToolStudentRole(const ClassCapabilities &capabilities, QWidget *parent)
    : WidgetVideoTool(parent)
    , ui(std::make_unique<Ui::WidgetVideoToolStudentRole>())
    , m_managesMembers(capabilities.managesMembers)
{
    ui->setupUi(this);
    ui->btnVideo->hide();
    if (m_managesMembers) {
        AppContext *context = AppContext::instance();
        // Moves the start of the class onto the program's own clock, which
        // waitForEncourageTimeout() compares it with. The offset is divided by 1000 to match
        // seconds: a start of 10000 with an offset of 5000 gives 9995.
        m_classBegin = context->classBeginTime() - context->timeOffset() / 1000;
        // Created without a parent, so the destructor has to delete it. In a window that does not
        // manage members it stays null, hence the null checks elsewhere.
        m_encourageTimer = new QTimer;
        connect(m_encourageTimer, &QTimer::timeout, this, &WidgetVideoToolStudentRole::waitForEncourageTimeout);
        m_encourageTimer->start(1000);
    }
}

WidgetVideoToolStudentRole::~WidgetVideoToolStudentRole()
{
    delete m_encourageTimer;
}

void WidgetVideoToolStudentRole::setVolume(int volume)
{
    applyVolume(ui->btnAudio, volume);
}

// The cases are tested in order and the first that fits decides: not joined, a window without
// member management, the normal tile, and last the enlarged tile.
void WidgetVideoToolStudentRole::updateButtons(bool hovered, bool joined)
{
    if (!joined) {
        ui->btnDraw->hide();
        ui->btnPraise->hide();
        ui->btnZoom->hide();
        ui->widget_bg->hide();
        ui->btnTriggerWeb->hide();
        return;
    }
    if (!m_managesMembers) {
        ui->widget_bg->show();
        ui->btnDraw->hide();
        ui->btnTriggerWeb->hide();
        ui->btnPraise->hide();
        ui->btnZoom->hide();
        ui->widget_spacer->hide();
        // A student's own microphone button only displays the level and cannot be pressed. This
        // branch does not enable it again; that takes setAudioBtnEnabled().
        if (m_userInfo.uid == GlobalCurrentUser::uid())
            ui->btnAudio->setEnabled(false);
        return;
    }
    if (!m_zoomed) {
        ui->widget_bg->show();
        ui->btnDraw->setVisible(hovered);
        ui->btnPraise->setVisible(hovered);
        ui->btnZoom->setVisible(hovered);
        ui->widget_spacer->hide();
        if (m_coursewareShown)
            ui->btnTriggerWeb->setVisible(hovered);
        return;
    }
    // On the enlarged tile the zoom button stays visible without hovering, since it is the way
    // back to the small tile.
    ui->btnZoom->show();
    ui->widget_spacer->show();
    ui->widget_bg->hide();
    ui->btnDraw->hide();
    ui->btnPraise->hide();
    ui->btnVideo->hide();
    ui->btnTriggerWeb->hide();
}

// setChecked() does not emit clicked(), so showing a state from outside neither logs a press nor
// sends the signal again.
void WidgetVideoToolStudentRole::setVideoChecked(bool checked)
{
    ui->btnVideo->setChecked(checked);
    m_videoEnabled = !checked;
}

void WidgetVideoToolStudentRole::setZoomEnabled(bool enabled)
{
    ui->btnZoom->setEnabled(enabled);
}

void WidgetVideoToolStudentRole::setZoomChecked(bool checked)
{
    ui->btnZoom->setChecked(checked);
    m_zoomed = checked;
    // The layout depends on m_zoomed, so it must be set before this call. The tile is treated as
    // joined and hovered here.
    updateButtons(true, true);
}

void WidgetVideoToolStudentRole::setAudioBtnEnabled(bool enabled)
{
    ui->btnAudio->setEnabled(enabled);
}

void WidgetVideoToolStudentRole::showSwitches(const ClassMember &row, const ClassMember &before)
{
    // A checked microphone or pen means switched off; a checked click switch means allowed.
    if (row.microphoneOn != before.microphoneOn) {
        // Only a difference between the rows is applied. If the microphone is on in both, a change
        // of the pen leaves the microphone flag and button as the last press set them.
        m_audioEnabled = row.microphoneOn;
        ui->btnAudio->setChecked(!row.microphoneOn);
    }
    if (row.penAllowed != before.penAllowed) {
        m_drawEnabled = row.penAllowed;
        ui->btnDraw->setChecked(!row.penAllowed);
    }
    if (row.clicksAllowed != before.clicksAllowed) {
        m_triggerEnabled = row.clicksAllowed;
        ui->btnTriggerWeb->setChecked(row.clicksAllowed);
    }
}

// Begins a full new second but leaves the count alone; to start again from zero,
// setEncourageCount(0) is needed as well.
void WidgetVideoToolStudentRole::restartEncourageTimer()
{
    if (m_encourageTimer == nullptr)
        return;
    m_encourageTimer->stop();
    m_encourageTimer->start(1000);
}

void WidgetVideoToolStudentRole::on_btnAudio_clicked()
{
    qInfo() << "on_btnAudio_clicked";
    emit signal_setEnableAudio(toggleMute(m_audioEnabled, "click_student_mute_audio", 1));
}

void WidgetVideoToolStudentRole::on_btnDraw_clicked()
{
    emit signal_setEnableDraw(toggleMute(m_drawEnabled, "click_teacher_mute_draw", 3));
}

void WidgetVideoToolStudentRole::on_btnTriggerWeb_clicked()
{
    emit signal_setEnableTrigger(toggleMute(m_triggerEnabled, "click_teacher_mute_trigger", 5));
}

void WidgetVideoToolStudentRole::on_btnVideo_clicked()
{
    emit signal_setEnableVideo(toggleMute(m_videoEnabled, "click_student_mute_video", 2));
}

void WidgetVideoToolStudentRole::on_btnPraise_clicked()
{
    ActionLog::instance()->actionClick(QStringLiteral("click_praise"), QStringLiteral("{}"));
    DottingLog::instance()->write(
        QStringLiteral("\"event_id\":266,\"event_name\":\"encourage_user\",\"attribute\":{\"room\":\"%1\",\"user\":%2}")
            .arg(roomId())
            .arg(userNumber()));
    // Praise ends the current count. The timer stays stopped afterwards, so the next count begins
    // only with restartEncourageTimer().
    m_encourageCount = 0;
    if (m_encourageTimer != nullptr)
        m_encourageTimer->stop();
    emit signal_clickePraise();
}

// Mode 0 stands for enlarging and 1 for going back, the reverse of the flag that writeClick() gets
// for the same press.
void WidgetVideoToolStudentRole::writeHighlightEvent(int mode) const
{
    DottingLog::instance()->write(
        QStringLiteral("\"event_id\":265,\"event_name\":\"highlight_user\",\"attribute\":{\"room\":\"%1\",\"user\":%2,"
                       "\"mode\":%3}")
            .arg(roomId())
            .arg(userNumber())
            .arg(mode));
}

void WidgetVideoToolStudentRole::on_btnZoom_clicked()
{
    if (!m_zoomed) {
        emit signal_switchBigVideo();
        writeHighlightEvent(0);
        m_zoomed = true;
        updateButtons(true, true);
        writeClick("click_zoom", 1);
        return;
    }
    // m_zoomed stays true on the way back; setZoomChecked(false) clears it and restores the small
    // layout.
    writeHighlightEvent(1);
    writeClick("click_zoom", 0);
    emit signal_switchSmallVideo();
}

void WidgetVideoToolStudentRole::waitForEncourageTimeout()
{
    if (!m_encourageStarted) {
        // Ticks before the class begins are not counted. Once it has begun, m_encourageStarted
        // spares further looks at the clock.
        if (Clock::program().nowSecs() < m_classBegin)
            return;
        m_encourageStarted = true;
    }
    ++m_encourageCount;
    // With one tick a second and a limit of 300, the signal comes on the 300th counted tick, about
    // five minutes in. The count is cleared first, so a receiver that restarts the timer begins
    // from zero.
    if (m_encourageCount >= m_encourageLimit) {
        m_encourageCount = 0;
        if (m_encourageTimer != nullptr)
            m_encourageTimer->stop();
        emit signal_notifyToShowPriseTip();
    }
}
