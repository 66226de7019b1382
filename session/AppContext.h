// The server's app configuration with what it means for the current user, and the open class's state.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"
#include "net/AppConfigData.h"

#include <QString>

#include <atomic>

// GUI thread, except the freeze-detection and self date-time flags, which other threads read.
class AppContext : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(AppContext)

public:
    static constexpr int kDefaultHeartBeatIntervalMs = 10000;

    // Replaces the whole configuration and derives the detector records and the user's flags.
    void setAppConfig(const AppConfigData &config);
    // The stored configuration with its derived fields.
    AppConfigData appConfig() const { return m_appConfig; }
    // Seconds; 15 when the server sent no value.
    int materialStagnateTimeout() const;
    QString materialProxyServer() const { return m_appConfig.material_proxy_server; }
    // On unless the server sent a number that is 0.
    bool isVideoPlayAudioMixing() const;
    // Seconds; 30 when the server sent no value.
    int joinChannelTimeout() const;
    QString videoRcMethod() const { return m_appConfig.video_rcMethod; }
    NoSoundDetectorConfig noSoundDetectorConfig() const { return m_appConfig.noSoundDetectorConfig; }
    CameraNoBitrateConfig cameraNoBitrateDetectConfig() const { return m_appConfig.cameraNoBitrateDetectConfig; }
    bool isHttpsDownloadPdf() const { return m_appConfig.bHttpsDownloadPdf; }
    // Any thread (the time formatters).
    bool isSelfFormatDatetime() const { return m_selfFormatDatetime.load(); }
    // Any thread (the freeze watchdog).
    bool isFrozenDetect() const { return m_frozenDetect.load(); }

    void setCurClassId(const QString &classId) { m_curClassId = classId; }
    QString curClassId() const { return m_curClassId; }
    void setClassBeginTime(const int &secs) { m_classBeginTime = secs; }
    int classBeginTime() const { return m_classBeginTime; }
    // Seconds a class lasts.
    void setClassDuration(int secs) { m_classDuration = secs; }
    int classDuration() const { return m_classDuration; }
    // Server minus local clock, ms.
    void setTimeOffset(const qint64 &ms) { m_timeOffset = ms; }
    qint64 timeOffset() const { return m_timeOffset; }
    void setInClass(bool inClass) { m_inClass = inClass; }
    bool isInClass() const { return m_inClass; }
    bool isInClassOf(const QString &classId) const { return m_inClass && m_curClassId == classId; }
    void setLateLimitTime(int secs);
    int lateLimitTime() const { return m_lateLimitTime; }
    void setShowLateCountDown(int show) { m_showLateCountDown = show; }
    bool isShowLateCountDown() const { return m_showLateCountDown != 0; }
    // seconds from the server; kept at 5 s at least.
    void setHeartBeatInterval(int seconds);
    int heartBeatInterval() const { return m_heartBeatIntervalMs; }
    void setClassInfoSwitch(bool on) { m_classInfoSwitch = on; }
    bool classInfoSwitch() const { return m_classInfoSwitch; }

    // The page (1-based) the teacher last turned a class's material to (0 PDF, 1 H5 courseware), kept
    // for the program's run: a teacher who leaves and re-enters the class brings it back there. 0 when
    // none is known. The close of the classroom keeps it.
    void setShownPage(const QString &classId, int materialType, int page);
    int shownPage(const QString &classId, int materialType) const;
    void forgetShownPage() { setShownPage(QString(), 0, 0); }

    // When the classroom closes; the class info switch, the shown page and the app configuration stay.
    void resetClassState();

private:
    AppContext();

    AppConfigData m_appConfig;
    std::atomic<bool> m_selfFormatDatetime {false};
    std::atomic<bool> m_frozenDetect {false};

    QString m_curClassId;
    int m_classBeginTime = 0;
    int m_classDuration = 0;
    qint64 m_timeOffset = 0;
    bool m_inClass = false;
    int m_lateLimitTime = 0;
    int m_showLateCountDown = 0;
    int m_heartBeatIntervalMs = kDefaultHeartBeatIntervalMs;
    bool m_classInfoSwitch = false;
    // Only the latest class's page: a teacher re-enters the class just left.
    QString m_shownPageClassId;
    int m_shownPageMaterialType = 0;
    int m_shownPage = 0;
};
