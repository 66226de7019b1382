/*
 * Runs a student's tile: passes the tool bar's clicks on as signals that name the member, and
 * drives the praise reminder. In a window that manages members, a watch timer polls m_joined and,
 * once the student is there, stops and restarts the tool's encourage timer. When the tool asks for
 * a reminder, the tip timer counts m_tipTick up and shows the bubble until the limit is reached,
 * the bubble is pressed or praise is given.
 */
#include "classroom/WidgetVideoItemS.h"

#include "classroom/QTrophyTipsWidget.h"
#include "classroom/WidgetVideoToolStudentRole.h"
#include "core/ActionLog.h"
#include "core/GlobalDataMgr.h"
#include "core/Translatelanguage.h"
#include "rtc/SDKProxy.h"

#include <QTimer>
#include <QtDebug>

namespace {
// Shared by every student tile: the bubble's bobbing step.
int s_tipStep = 0;
} // namespace

WidgetVideoItemS::WidgetVideoItemS(const ClassCapabilities &capabilities, QWidget *parent)
    : WidgetVideoItem(capabilities, parent)
{
    formChild("widgetPraise")->show();
    formChild("btnVideoEnlarge")->hide();
    m_tool = new WidgetVideoToolStudentRole(capabilities, this);
    addTool(m_tool);
    if (capabilities.managesMembers) {
        // Both timers exist only where members are managed, so the other methods check them for
        // null. They have no parent, which is why the destructor deletes them.
        m_tipTimer = new QTimer;
        connect(m_tipTimer, &QTimer::timeout, this, &WidgetVideoItemS::priseTipShowTimeout);
        m_joinWatchTimer = new QTimer;
        connect(m_joinWatchTimer, &QTimer::timeout, this, &WidgetVideoItemS::findStudentJoinStatusTimeOut);
    }
    m_tool->updateButtons(false, m_joined);
    resetPraiseTip();
    connect(m_tool, &WidgetVideoToolStudentRole::signal_switchBigVideo, this, &WidgetVideoItemS::slot_switchBigVideo);
    connect(
        m_tool, &WidgetVideoToolStudentRole::signal_switchSmallVideo, this, &WidgetVideoItemS::slot_switchSmallVideo);
    connect(m_tool, &WidgetVideoToolStudentRole::signal_setEnableAudio, this, &WidgetVideoItemS::slot_setEnableAudio);
    connect(m_tool, &WidgetVideoToolStudentRole::signal_setEnableDraw, this, &WidgetVideoItemS::slot_setEnableDraw);
    connect(m_tool, &WidgetVideoToolStudentRole::signal_clickePraise, this, &WidgetVideoItemS::slot_clickePraise);
    connect(m_tool, &WidgetVideoToolStudentRole::signal_setEnableVideo, this, &WidgetVideoItemS::slot_setEnableVideo);
    connect(
        m_tool, &WidgetVideoToolStudentRole::signal_setEnableTrigger, this, &WidgetVideoItemS::slot_setEnableTrigger);
    connect(m_tool, &WidgetVideoToolStudentRole::signal_notifyToShowPriseTip, this,
        &WidgetVideoItemS::slot_fromWidgetToolMsg);
    setAlertMsg(Translatelanguage::instance()->translate(QStringLiteral("notcomingyet"), 0));
    if (m_joinWatchTimer != nullptr)
        m_joinWatchTimer->start(kJoinWatchMs);
    qInfo().noquote() << "this:" << QString::number(quintptr(this), 16) << "videoTxt constructor WidgetVideoItemS: "
                      << "not coming yet...";
}

WidgetVideoItemS::~WidgetVideoItemS()
{
    delete m_tipTimer;
    delete m_tipMotionTimer;
    delete m_joinWatchTimer;
}

// While the student is absent, each call puts the reminder back to its start and runs the watch
// timer anew, so a later join is noticed.
void WidgetVideoItemS::updateTools(bool hovered)
{
    WidgetVideoItem::updateTools(hovered);
    if (!m_joined) {
        resetPraiseTip();
        if (m_joinWatchTimer != nullptr)
            m_joinWatchTimer->start(kJoinWatchMs);
    }
}

void WidgetVideoItemS::showMember(const ClassMember &row, const ClassMember &before)
{
    WidgetVideoItem::showMember(row, before);
    // Only a window that manages the members switches a student's functions on its tile.
    if (m_capabilities.managesMembers)
        m_tool->showSwitches(row, before);
}

void WidgetVideoItemS::setAudioBtnEnabled(bool enabled)
{
    m_tool->setAudioBtnEnabled(enabled);
}

void WidgetVideoItemS::updateVideoAudioBtnStatus()
{
    m_tool->setVideoChecked(false);
}

void WidgetVideoItemS::switchSmallVideo()
{
    WidgetVideoItem::switchSmallVideo();
    m_tool->setZoomChecked(false);
}

void WidgetVideoItemS::setSelectEnabled(bool enabled)
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> pTool:%1, enable:%2")
                             .arg(QString::number(quintptr(m_tool), 16))
                             .arg(enabled);
    m_tool->setZoomEnabled(enabled);
}

void WidgetVideoItemS::setZoomChecked(bool checked)
{
    m_tool->setZoomChecked(checked);
}

void WidgetVideoItemS::setVideoChecked(bool checked)
{
    m_tool->setVideoChecked(checked);
}

void WidgetVideoItemS::mouseOut()
{
    // While a reminder counts, the buttons stay up though the pointer has left. For an absent
    // student nothing happens, as updateTools would reset the reminder and the watch timer each
    // time the pointer leaves.
    if (m_joined)
        updateTools(m_tipTick >= 0);
}

void WidgetVideoItemS::slot_setEnableAudio(bool bEnable)
{
    emit signal_setEnableAudio(m_userInfo.uid, bEnable);
}

void WidgetVideoItemS::slot_setEnableDraw(bool bEnable)
{
    emit signal_setEnableDraw(m_userInfo.uid, bEnable);
}

void WidgetVideoItemS::slot_setEnableTrigger(bool bEnable)
{
    qInfo().noquote() << QStringLiteral("slot_setEnableTrigger, bEnable:%1").arg(bEnable);
    emit signal_setEnableTrigger(m_userInfo.uid, bEnable);
}

void WidgetVideoItemS::slot_setEnableVideo(bool bEnable)
{
    qInfo().noquote() << QStringLiteral("slot_setEnableVideo, bEnable:%1").arg(bEnable);
    // The tile changes at once, without waiting for the engine or a listener to act.
    muteVideo(!bEnable);
    setAlertMsg(bEnable ? QString() : Translatelanguage::instance()->translate(QStringLiteral("videoIsClosed"), 0));
    // For this SDK kind the proxy is called directly and signal_setEnableVideo is not emitted; for
    // the others the switch is left to whoever receives the signal.
    if (GlobalDataMgr::instance()->sdkType() == AVSDK::kTencentKind) {
        SDKProxy::instance()->enableRemoteVideo(m_userInfo.uid.toInt(), bEnable);
        return;
    }
    emit signal_setEnableVideo(m_userInfo.uid, bEnable);
}

// Handles the tool bar's click only. switchSmallVideo itself does not emit
// signal_switchSmallVideo, so other code can restore a tile without setting off the click's
// listeners.
void WidgetVideoItemS::slot_switchSmallVideo()
{
    setAlertMsg(QString());
    switchSmallVideo();
    emit signal_switchSmallVideo(this);
}

void WidgetVideoItemS::slot_switchBigVideo()
{
    ActionLog::instance()->actionClick(
        QStringLiteral("click_select_person"), QStringLiteral("{uid:%1}").arg(m_userInfo.uid));
    muteVideo(false);
    m_tool->setVideoChecked(false);
    update();
    emit signal_switchBigVideo(this);
}

void WidgetVideoItemS::stopPraiseTip()
{
    // Hidden rather than deleted, because this also runs inside the bubble's own press signal,
    // where the sender must stay alive. The next reminder shows the same object again.
    if (m_tipWidget != nullptr)
        m_tipWidget->hide();
    // At -1 no reminder is counting, which lets mouseOut hide the buttons again.
    m_tipTick = -1;
    if (m_tipTimer != nullptr)
        m_tipTimer->stop();
    if (m_tipMotionTimer != nullptr)
        m_tipMotionTimer->stop();
}

void WidgetVideoItemS::resetPraiseTip()
{
    stopPraiseTip();
    m_tool->setEncourageCount(0);
    m_tool->restartEncourageTimer();
}

void WidgetVideoItemS::endPraiseTip()
{
    updateTools(false);
    stopPraiseTip();
}

void WidgetVideoItemS::slot_clickePraise()
{
    endPraiseTip();
    emit signal_clickePraise(m_userInfo);
    m_tool->setEncourageCount(0);
    m_tool->restartEncourageTimer();
}

void WidgetVideoItemS::slot_fromTrophyTipsWidgetPressMsg()
{
    endPraiseTip();
    m_tool->setEncourageCount(0);
    m_tool->restartEncourageTimer();
}

void WidgetVideoItemS::slot_fromWidgetToolMsg()
{
    // A reminder for an absent student is dropped; the watch timer restarts the encourage timer
    // once the student is in.
    if (!m_joined) {
        if (m_joinWatchTimer != nullptr)
            m_joinWatchTimer->start(kJoinWatchMs);
        return;
    }
    m_tipTick = -1;
    if (m_tipTimer != nullptr)
        m_tipTimer->start(kTipIntervalMs);
    if (m_tipMotionTimer != nullptr) {
        updateTools(true);
        m_tipMotionTimer->start(200);
    }
}

void WidgetVideoItemS::priseTipShowTimeout()
{
    // With a limit of 3, the timeouts at -1, 0, 1 and 2 show the bubble and the one at 3 ends the
    // reminder, so it is shown on limit + 1 timeouts.
    const int t = m_tipTick;
    m_tipTick = t + 1;
    if (t < m_tipLimit) {
        updateTools(true);
        if (m_tipWidget == nullptr) {
            m_tipWidget = new QTrophyTipsWidget(this);
            connect(m_tipWidget, &QTrophyTipsWidget::signal_toSendPressMsg, this,
                &WidgetVideoItemS::slot_fromTrophyTipsWidgetPressMsg);
            m_tipWidget->move(0, height() - 100);
        }
        m_tipWidget->show();
        return;
    }
    updateTools(false);
    if (m_tipWidget != nullptr) {
        m_tipWidget->close();
        // This call comes from the timer and not from the bubble, so the bubble can be deleted;
        // the null pointer makes the next reminder build a new one.
        delete m_tipWidget;
        m_tipWidget = nullptr;
    }
    m_tipTick = -1;
    if (m_tipTimer != nullptr)
        m_tipTimer->stop();
    m_tool->setEncourageCount(0);
    m_tool->restartEncourageTimer();
}

void WidgetVideoItemS::priseTipMovingShowTimeout()
{
    if (m_tipWidget == nullptr)
        return;
    static const int kOffsets[11] = {90, 120, 90, 120, 90, 120, 90, 120, 90, 30, 120};
    const int d = kOffsets[s_tipStep];
    s_tipStep = s_tipStep == 10 ? 0 : s_tipStep + 1;
    m_tipWidget->move(0, height() - d);
    m_tipWidget->show();
}

// Polled every kJoinWatchMs until the student has joined. m_joined is set by the time updateTools
// runs, so the watch is not started again, and resetPraiseTip restarts the encourage timer, so the
// time spent waiting does not count.
void WidgetVideoItemS::findStudentJoinStatusTimeOut()
{
    if (!m_joined)
        return;
    if (m_joinWatchTimer != nullptr)
        m_joinWatchTimer->stop();
    updateTools(false);
    resetPraiseTip();
}
