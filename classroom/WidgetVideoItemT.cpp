/*
 * Puts the teacher's tool bar on the shared tile and turns its buttons into effects on the local
 * camera and microphone. A press of the camera button comes back as a signal, and
 * slot_setEnableVideo() then switches the sending of video, the picture and the message before it
 * tells the listeners. Enlarging works the other way round: the tile presses the tool bar's
 * buttons itself and only then asks for the big view.
 */
#include "classroom/WidgetVideoItemT.h"

#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoToolTeacherRole.h"
#include "core/Translatelanguage.h"
#include "rtc/SDKProxy.h"

#include <QPushButton>
#include <QtDebug>

WidgetVideoItemT::WidgetVideoItemT(const ClassCapabilities &capabilities, QWidget *parent)
    : WidgetVideoItem(capabilities, parent)
{
    formChild("widgetPraise")->hide();
    formChild("btnVideoEnlarge")->setVisible(capabilities.enlargesOwnVideo);
    // The tile is the tool bar's parent, so Qt deletes the tool bar together with it.
    m_tool = new WidgetVideoToolTeacherRole(capabilities, this);
    addTool(m_tool);
    m_tool->updateButtons(false, m_joined);
    connect(m_tool, &WidgetVideoToolTeacherRole::signal_setEnableVideo, this, &WidgetVideoItemT::slot_setEnableVideo);
    setAlertMsg(QStringLiteral("Loading the camera..."));
    qInfo().noquote() << QStringLiteral("videoTxt constructor WidgetVideoItemT: Loading the camera...")
                      << "this:" << QString::number(quintptr(this), 16);
}

void WidgetVideoItemT::setLocalAudioSwitch(std::function<int(bool)> localAudio)
{
    m_tool->setLocalAudioSwitch(std::move(localAudio));
}

// A checked audio button means switched off, so the muted state is passed on without being
// inverted.
void WidgetVideoItemT::setAudioMuted(bool muted)
{
    m_tool->setAudioChecked(muted);
}

void WidgetVideoItemT::setAudioBtnEnabled(bool enabled)
{
    m_tool->setAudioBtnEnabled(enabled);
}

void WidgetVideoItemT::modifyTchVideoBtnStyle()
{
    qInfo() << "enlargeVideo: modifyTchVideoBtnStyle";
    m_tool->resetVideoButton();
}

// Puts both buttons back to "on" without a press: no signal leaves the tool bar and the engine is
// not called.
void WidgetVideoItemT::updateVideoAudioBtnStatus()
{
    qInfo() << "updateVideoAudioBtnStatus";
    m_tool->resetVideoButton();
    m_tool->setAudioChecked(false);
}

void WidgetVideoItemT::slot_setEnableVideo(bool bEnable)
{
    qInfo().noquote() << QStringLiteral("slot_setEnableVideo, bEnable:%1").arg(bEnable);
    SDKProxy::instance()->enableLocalVideoDataSend(bEnable);
    muteVideo(!bEnable);
    emit signal_onSelfEnableVideo(bEnable);
    setAlertMsg(bEnable
            ? QString()
            : Translatelanguage::instance()->translate(QStringLiteral("cameraNotOpen"), 0).arg(m_userInfo.name));
    emit signal_setEnableVideo(m_userInfo.uid, bEnable);
}

void WidgetVideoItemT::on_btnVideoEnlarge_clicked()
{
    // A press flips the state, so each button is pressed only when its device is off; pressing it
    // unasked would switch a working device off.
    if (!m_tool->getAudioEnableStatus()) {
        qInfo() << "enlargeVideo: unmute audio.";
        m_tool->on_btnAudio_clicked();
        m_tool->resetAudioButton();
    }
    if (!m_tool->getVideoEnableStatus()) {
        qInfo() << "enlargeVideo: unmute video.";
        // The signal of this press runs slot_setEnableVideo(true) first, so video is being sent
        // again before the big view is asked for.
        m_tool->on_btnVideo_clicked();
    }
    muteVideo(false);
    update();
    emit signal_enlargeBigVideo(this);
}
