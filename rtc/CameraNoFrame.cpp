/*
 * Turns periodic sent-bitrate reports into one signal for lost camera video and one for its
 * return. The counting and timing are left to the SignalLossWatch member: this class feeds it the
 * class begin time, the app configuration and the reports, then acts on the outcome of each step.
 */
#include "rtc/CameraNoFrame.h"

#include "core/SignalQueueMgr.h"
#include "rtc/DetectorTrace.h"
#include "session/AppContext.h"

#include <QDebug>

namespace {

const SignalLossWatch::Texts kTexts = {"see frame", "onSeeCameraFrame", "trigger haveBitrate event", "onNotSeeFrameYet",
    "not in detecting no sent bitrate status, gone", "trigger noBitrate event",
    "switch to detect camera bitrate again"};

} // namespace

CameraNoFrame::CameraNoFrame(QObject *parent)
    : QObject(parent)
    , m_watch(kTexts, kDefaultBitrateCnt, kDefaultNoBitrateIntervalSeconds)
{
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_onGetAllAppConfig, this,
        &CameraNoFrame::slot_onGetAllAppConfig);
}

void CameraNoFrame::setClassBeginTime(const QString &seconds)
{
    // toUInt yields 0 for text that is not a valid unsigned number.
    m_watch.setClassBeginTime(seconds.toUInt());
    qInfo().noquote() << QString::asprintf("setClassBeginTime classBeginTime: %u", seconds.toUInt());
}

void CameraNoFrame::slot_onGetAllAppConfig()
{
    const CameraNoBitrateConfig config = AppContext::instance()->cameraNoBitrateDetectConfig();
    m_watch.configure(config.should_detect, config.bitrate_count, config.no_bitrate_interval_seconds);
    qInfo().noquote() << QString::asprintf("bShouldDetect:%d, bitrateCnt:%d, noBitrateIntervalSeconds:%d",
        config.should_detect ? 1 : 0, config.bitrate_count, config.no_bitrate_interval_seconds);
}

void CameraNoFrame::detectBitrate(int bitrate)
{
    detectorTrace("detect bitrate:%d", bitrate);
    qint64 nowMs = 0;
    // accepts must run before step, because it supplies the time that step is given.
    if (!m_watch.accepts(&nowMs))
        return;
    switch (m_watch.step(bitrate > 0, nowMs)) {
    case SignalLossWatch::Outcome::Back:
        emit signal_detectHaveBitrate();
        break;
    case SignalLossWatch::Outcome::Lost:
        emit signal_detectNoBitrate();
        // Directly connected slots have already run by now, so they see the watch before it is
        // marked lost.
        m_watch.markLost();
        break;
    case SignalLossWatch::Outcome::Seen:
    case SignalLossWatch::Outcome::Pending:
        break;
    }
}
