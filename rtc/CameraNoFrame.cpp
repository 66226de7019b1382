#include "rtc/CameraNoFrame.h"

#include "core/SignalQueueMgr.h"
#include "rtc/DetectorTrace.h"
#include "session/AppContext.h"

#include <QDateTime>
#include <QDebug>

CameraNoFrame::CameraNoFrame(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_onGetAllAppConfig, this,
        &CameraNoFrame::slot_onGetAllAppConfig);
}

void CameraNoFrame::setClassBeginTime(const QString &seconds)
{
    m_classBeginTime = seconds.toUInt();
    qInfo().noquote() << QString::asprintf("setClassBeginTime classBeginTime: %u", m_classBeginTime);
}

void CameraNoFrame::slot_onGetAllAppConfig()
{
    const CameraNoBitrateConfig config = AppContext::instance()->cameraNoBitrateDetectConfig();
    m_noBitrateIntervalSeconds = config.no_bitrate_interval_seconds;
    m_bitrateCnt = config.bitrate_count;
    m_bShouldDetect = config.should_detect;
    qInfo().noquote() << QString::asprintf("bShouldDetect:%d, bitrateCnt:%d, noBitrateIntervalSeconds:%d",
        m_bShouldDetect ? 1 : 0, m_bitrateCnt, m_noBitrateIntervalSeconds);
}

void CameraNoFrame::detectBitrate(int bitrate)
{
    detectorTrace("detect bitrate:%d", bitrate);
    if (!m_bShouldDetect) {
        detectorTrace("bShouldDetect false, gone");
        return;
    }
    const qint64 nowMs = m_now();
    if (m_classBeginTime >= nowMs / 1000) {
        detectorTrace("curTime <= classBeginTime");
        return;
    }

    m_bitrateCount = bitrate > 0 ? m_bitrateCount + 1 : 0;
    if (m_bitrateCount >= m_bitrateCnt) {
        detectorTrace("see frame");
        detectorTrace("onSeeCameraFrame");
        qInfo() << "stopDetecting";
        m_bShouldDetect = false;
        if (m_state == 1) {
            qInfo() << "trigger haveBitrate event";
            emit signal_detectHaveBitrate();
        }
        return;
    }

    detectorTrace("onNotSeeFrameYet");
    if (m_state != 0) {
        detectorTrace("not in detecting no sent bitrate status, gone");
        return;
    }
    if (m_noBitrateStartMs == 0) {
        m_noBitrateStartMs = nowMs;
        return;
    }
    if (nowMs - m_noBitrateStartMs >= static_cast<qint64>(m_noBitrateIntervalSeconds) * 1000) {
        qWarning() << "trigger noBitrate event";
        emit signal_detectNoBitrate();
        detectorTrace("switch to detect camera bitrate again");
        m_state = 1;
    }
}
