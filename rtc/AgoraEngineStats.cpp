/*
 * Collects volume, audio quality and network quality per uid and turns them into event records
 * labelled with the channel id held at the time of writing. Methods that touch the fields take
 * statsMutex once, and the helpers ending in Locked rely on it being held already. Volumes and
 * network quality are flushed by the add call that finds its time gate open, while audio quality
 * waits for reportAudioQuality. Joining and leaving change only the channel fields; values already
 * gathered stay in the maps.
 */
#include "rtc/AgoraEngineStats.h"

#include "core/Clock.h"
#include "core/EventRecord.h"
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "session/TeacherUid.h"

#include <QMutexLocker>

namespace {

// CPU usages are written in the general format with 6 significant digits.
double sixDigits(double value)
{
    // Rounds by a trip through text: 12.3456789 becomes "12.3457" and then 12.3457.
    return QString::number(value, 'g', 6).toDouble();
}

} // namespace

void AgoraEngineStats::clearForJoin()
{
    QMutexLocker lock(&statsMutex);
    m_channelId.clear();
    m_joinedUid = 0;
}

// The id is copied before it is cleared, so a leave while no channel is set stores an empty left
// id. The own uid is kept.
void AgoraEngineStats::clearForLeave()
{
    QMutexLocker lock(&statsMutex);
    m_leftChannelId = m_channelId;
    m_channelId.clear();
    m_joinedUid = 0;
}

void AgoraEngineStats::setJoined(const QString &cid, int uid)
{
    QMutexLocker lock(&statsMutex);
    m_channelId = cid;
    m_joinedUid = uid;
}

void AgoraEngineStats::setOwnUid(int uid)
{
    QMutexLocker lock(&statsMutex);
    m_ownUid = uid;
}

QString AgoraEngineStats::channelId() const
{
    QMutexLocker lock(&statsMutex);
    return m_channelId;
}

QString AgoraEngineStats::leftChannelId() const
{
    QMutexLocker lock(&statsMutex);
    return m_leftChannelId;
}

int AgoraEngineStats::joinedUid() const
{
    QMutexLocker lock(&statsMutex);
    return m_joinedUid;
}

int AgoraEngineStats::ownUid() const
{
    QMutexLocker lock(&statsMutex);
    return m_ownUid;
}

// The caller must hold statsMutex, since the gate is one of the guarded fields. An opened gate
// moves to the current time, not on by one interval, so a long pause gives one opening and no
// burst. With an interval of 10000 and a gate at 50000, 59999 is refused and 60000 passes.
bool AgoraEngineStats::passGateLocked(qint64 &gate, qint64 intervalMs)
{
    const qint64 now = Clock::program().nowMs();
    if (now - gate < intervalMs)
        return false;
    gate = now;
    return true;
}

bool AgoraEngineStats::passSpeakersLogGate()
{
    QMutexLocker lock(&statsMutex);
    return passGateLocked(m_lastSpeakersLogMs, kSpeakersLogGateMs);
}

bool AgoraEngineStats::passCpuAlarmGate()
{
    QMutexLocker lock(&statsMutex);
    return passGateLocked(m_lastCpuAlarmMs, kCpuAlarmGateMs);
}

bool AgoraEngineStats::passStatsGate()
{
    QMutexLocker lock(&statsMutex);
    return passGateLocked(m_lastStatsMs, kReportGateMs);
}

// While no own uid has been set, 0 stays 0.
unsigned int AgoraEngineStats::ownIfZeroLocked(unsigned int uid) const
{
    return uid == 0 ? static_cast<unsigned int>(m_ownUid) : uid;
}

// A teacher uid of 0 matches nobody, so uid 0 is then type 1.
int AgoraEngineStats::userType(unsigned int uid)
{
    const unsigned int teacher = getTeacherUid();
    return teacher != 0 && uid == teacher ? 2 : 1;
}

void AgoraEngineStats::addVolumes(const QVector<Speaker> &speakers)
{
    QMutexLocker lock(&statsMutex);
    for (const Speaker &speaker : speakers) {
        const unsigned int uid = ownIfZeroLocked(speaker.uid);
        // Capped first, because 4294967295 would turn negative in the cast; it is kept as
        // 2147483647.
        const int volume = static_cast<int>(qMin<unsigned int>(speaker.volume, 0x7fffffffu));
        auto it = m_volumeByUid.find(uid);
        if (it == m_volumeByUid.end())
            m_volumeByUid.insert(uid, volume);
        else if (volume > it.value())
            it.value() = volume;
    }
    // Checked after the merge, so this call's speakers are part of the report. Volumes 30, 80 and
    // 50 for one uid give one record with 80.
    if (!passGateLocked(m_lastVolumeReportMs, kReportGateMs))
        return;
    for (auto it = m_volumeByUid.cbegin(); it != m_volumeByUid.cend(); ++it) {
        EventRecord(281, QStringLiteral("agora_volume"))
            .text(QStringLiteral("room"), m_channelId)
            .number(QStringLiteral("user"), it.key())
            .number(QStringLiteral("volume"), it.value())
            .number(QStringLiteral("type"), userType(it.key()))
            .write();
    }
    m_volumeByUid.clear();
}

void AgoraEngineStats::addAudioQuality(unsigned int uid, int quality, unsigned short delay, unsigned short lost)
{
    QMutexLocker lock(&statsMutex);
    m_audioQualityByUid.insert(ownIfZeroLocked(uid), AudioQuality {quality, delay, lost});
}

// There is no gate here: the caller sets the pace, and an empty map writes nothing.
void AgoraEngineStats::reportAudioQuality()
{
    QMutexLocker lock(&statsMutex);
    for (auto it = m_audioQualityByUid.cbegin(); it != m_audioQualityByUid.cend(); ++it) {
        EventRecord(282, QStringLiteral("audio_quality"))
            .text(QStringLiteral("room"), m_channelId)
            .number(QStringLiteral("user"), it.key())
            .number(QStringLiteral("quality"), it.value().quality)
            .number(QStringLiteral("delay"), it.value().delay)
            .number(QStringLiteral("lost"), it.value().lost)
            .number(QStringLiteral("type"), userType(it.key()))
            .write();
    }
    m_audioQualityByUid.clear();
}

void AgoraEngineStats::addNetworkQuality(unsigned int uid, int txQuality, int rxQuality)
{
    QMutexLocker lock(&statsMutex);
    m_networkQualityByUid.insert(ownIfZeroLocked(uid), NetworkQuality {txQuality, rxQuality});
    if (!passGateLocked(m_lastNetworkReportMs, kReportGateMs))
        return;
    for (auto it = m_networkQualityByUid.cbegin(); it != m_networkQualityByUid.cend(); ++it) {
        EventRecord(283, QStringLiteral("network_quality"))
            .text(QStringLiteral("room"), m_channelId)
            .number(QStringLiteral("user"), it.key())
            .number(QStringLiteral("tx_quality"), it.value().txQuality)
            .number(QStringLiteral("rx_quality"), it.value().rxQuality)
            .number(QStringLiteral("type"), userType(it.key()))
            .write();
    }
    m_networkQualityByUid.clear();
}

// Stats refused by the gate are dropped, not averaged into the next record.
void AgoraEngineStats::cpuUsageStep(const agora::rtc::RtcStats &stats)
{
    QMutexLocker lock(&statsMutex);
    if (!passGateLocked(m_lastCpuReportMs, kReportGateMs))
        return;
    EventRecord(286, QStringLiteral("cpu_usage"))
        .text(QStringLiteral("room"), m_channelId)
        .number(QStringLiteral("total_usage"), sixDigits(stats.cpuTotalUsage))
        .number(QStringLiteral("app_usage"), sixDigits(stats.cpuAppUsage))
        .write();
}

bool AgoraEngineStats::lowFrameRateLasted(int sentFrameRate)
{
    QMutexLocker lock(&statsMutex);
    if (sentFrameRate >= kLowFrameRate)
        m_lowFrameRateSinceMs = Clock::program().nowMs();
    // The gate field doubles as the start of the low-rate window, so a good rate, which has just
    // set it to now, fails here. With the last good rate at 100000 and lower ones after it, the
    // answer is true at 160000 and again at 220000 at the earliest.
    return passGateLocked(m_lowFrameRateSinceMs, kLowFrameRateMs);
}
