// The Agora-kind engine's channel identity, statistics maps and report gates, shared between the
// GUI thread and the vendor's callback threads.
#pragma once

#include <QMap>
#include <QMutex>
#include <QString>
#include <QVector>

namespace agora::rtc {
struct RtcStats;
} // namespace agora::rtc

// Every member is read and written under statsMutex, so the vendor threads never see a channel id
// or own uid half written. Event records are written while it is held; the event log has its own
// lock and calls nothing back.
class AgoraEngineStats
{
public:
    static constexpr qint64 kSpeakersLogGateMs = 5000;
    static constexpr qint64 kReportGateMs = 10000;
    static constexpr qint64 kCpuAlarmGateMs = 60000;
    static constexpr qint64 kLowFrameRateMs = 60000;
    static constexpr int kLowFrameRate = 10;
    static constexpr double kCpuAlarmPercent = 90;

    struct Speaker
    {
        unsigned int uid = 0;
        unsigned int volume = 0;
    };

    // A join or leave request clears the channel; a leave keeps the cleared id as the left one.
    void clearForJoin();
    void clearForLeave();
    void setJoined(const QString &cid, int uid);
    void setOwnUid(int uid);
    QString channelId() const;
    QString leftChannelId() const;
    int joinedUid() const;
    int ownUid() const;

    // True (and the gate moved on) when its interval has passed since it last opened.
    bool passSpeakersLogGate();
    bool passCpuAlarmGate();
    bool passStatsGate();

    // Keeps the highest volume per uid (uid 0 taken as the own uid); at most every 10 s writes one
    // event 281 per uid and empties the map.
    void addVolumes(const QVector<Speaker> &speakers);
    // Keeps the last values per uid; reportAudioQuality writes one event 282 per uid and empties.
    void addAudioQuality(unsigned int uid, int quality, unsigned short delay, unsigned short lost);
    void reportAudioQuality();
    // Keeps the last values per uid; at most every 10 s writes one event 283 per uid and empties.
    void addNetworkQuality(unsigned int uid, int txQuality, int rxQuality);
    // Event 286 for the record, at most every 10 s; the channel is the current one.
    void cpuUsageStep(const agora::rtc::RtcStats &stats);
    // Restarts the low-rate window on a rate of 10 or more; true once the rate stayed lower for 60 s.
    bool lowFrameRateLasted(int sentFrameRate);

    // The user type of the records: 2 for the class teacher's uid, else 1.
    static int userType(unsigned int uid);

private:
    struct AudioQuality
    {
        int quality = 0;
        unsigned short delay = 0;
        unsigned short lost = 0;
    };
    struct NetworkQuality
    {
        int txQuality = 0;
        int rxQuality = 0;
    };

    bool passGateLocked(qint64 &gate, qint64 intervalMs);
    unsigned int ownIfZeroLocked(unsigned int uid) const;

    mutable QMutex statsMutex;
    QString m_channelId;
    QString m_leftChannelId;
    int m_joinedUid = 0;
    int m_ownUid = 0;
    QMap<unsigned int, int> m_volumeByUid;
    QMap<unsigned int, AudioQuality> m_audioQualityByUid;
    QMap<unsigned int, NetworkQuality> m_networkQualityByUid;
    qint64 m_lastVolumeReportMs = 0;
    qint64 m_lastNetworkReportMs = 0;
    qint64 m_lastCpuReportMs = 0;
    qint64 m_lastSpeakersLogMs = 0;
    qint64 m_lastStatsMs = 0;
    qint64 m_lastCpuAlarmMs = 0;
    qint64 m_lowFrameRateSinceMs = 0;
};
