/*
 * Runs the teacher's own microphone and camera buttons and shows the level of the microphone. The
 * two presses take different paths: the microphone is switched right here through the function
 * given by setLocalAudioSwitch(), whose answer decides whether the new state stands, while the
 * camera press only emits a signal for the tile to act on. The enabled flags are the opposite of
 * the checked state of the buttons.
 */
#include "classroom/WidgetVideoToolTeacherRole.h"

#include "ui_WidgetVideoToolTeacherRole.h"

#include <QtDebug>

WidgetVideoToolTeacherRole::WidgetVideoToolTeacherRole(const ClassCapabilities &capabilities, QWidget *parent)
    : WidgetVideoTool(parent)
    , ui(std::make_unique<Ui::WidgetVideoToolTeacherRole>())
    , m_managesMembers(capabilities.managesMembers)
{
    ui->setupUi(this);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
WidgetVideoToolTeacherRole::~WidgetVideoToolTeacherRole() = default;

void WidgetVideoToolTeacherRole::setVolume(int volume)
{
    applyVolume(ui->btnAudio, volume);
}

void WidgetVideoToolTeacherRole::updateButtons(bool hovered, bool joined)
{
    if (!joined) {
        ui->btnVideo->hide();
        ui->widget_bg->hide();
        return;
    }
    ui->widget_bg->show();
    if (!m_managesMembers) {
        ui->btnVideo->hide();
        // In a window that does not manage members the audio button is just a level display, so it
        // must not accept presses.
        ui->btnAudio->setEnabled(false);
    } else {
        ui->btnVideo->setVisible(hovered);
    }
}

bool WidgetVideoToolTeacherRole::getAudioEnableStatus() const
{
    qInfo().noquote() << QStringLiteral("enlargeVideo: getAudioEnableStatus bAudioEnable: %1").arg(m_audioEnabled);
    return m_audioEnabled;
}

bool WidgetVideoToolTeacherRole::getVideoEnableStatus() const
{
    qInfo().noquote() << QStringLiteral("enlargeVideo: getVideoEnableStatus bAudioEnable: %1").arg(m_videoEnabled);
    return m_videoEnabled;
}

// Changes only the look of the button; m_audioEnabled keeps its value, unlike the flag in
// resetVideoButton().
void WidgetVideoToolTeacherRole::resetAudioButton()
{
    ui->btnAudio->setChecked(false);
}

void WidgetVideoToolTeacherRole::resetVideoButton()
{
    ui->btnVideo->setChecked(false);
    m_videoEnabled = true;
}

void WidgetVideoToolTeacherRole::setAudioChecked(bool checked)
{
    ui->btnAudio->setChecked(checked);
    m_audioEnabled = !checked;
}

void WidgetVideoToolTeacherRole::setAudioBtnEnabled(bool enabled)
{
    ui->btnAudio->setEnabled(enabled);
}

void WidgetVideoToolTeacherRole::on_btnAudio_clicked()
{
    qInfo() << "on_btnAudio_clicked";
    toggleMute(m_audioEnabled, "click_teacher_mute_audio", 1);
    constexpr int kNoSwitch = -1;
    // Without a switch function the result is -1 and counts as a failure. A press on an enabled
    // microphone then sets the flag to false, gets -1, and puts the flag back to true and the
    // button to unchecked. The log records of the press have been written by then and remain.
    const int result = m_localAudio ? m_localAudio(m_audioEnabled) : kNoSwitch;
    if (result != 0) {
        // The microphone did not change: the button must not claim it did.
        qWarning().noquote() << QStringLiteral("on_btnAudio_clicked: the microphone switch(%1) failed: %2")
                                    .arg(m_audioEnabled)
                                    .arg(result);
        m_audioEnabled = !m_audioEnabled;
        ui->btnAudio->setChecked(!m_audioEnabled);
    }
}

void WidgetVideoToolTeacherRole::on_btnVideo_clicked()
{
    qInfo() << "on_btnVideo_clicked";
    emit signal_setEnableVideo(toggleMute(m_videoEnabled, "click_teacher_mute_video", 2));
}
