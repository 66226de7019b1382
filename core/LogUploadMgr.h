// Prepares the RTC engines' log files for the helper daemon's upload and asks for the upload.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QDateTime>
#include <QString>

#include <functional>

class LogUploadMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(LogUploadMgr)

public:
    // Engine kind of the Agora engine, as the engine proxy counts them.
    static constexpr int kAgoraSdkType = 1;

    // Follows the signal hub's login, classroom-closed and program-closed announcements.
    void init() override;

    // agora_<local date>_<epoch ms>_utc<sign><hours of the standard offset>.log
    static QString agoraLogFileName();
    static QString agoraLogFileName(const QDateTime &localNow, int standardOffsetSecs);

    // Names the engine's first log file of this run and remembers it as the live one, so that it is
    // never renamed while the engine writes it. Returns its path.
    QString startAgoraLogFile();
    // The engine gets a new log file; a copy of the previous one carries the upload prefix.
    void switchAgoraLogFile();
    // Gives the upload prefix to finished Agora logs named by another scheme.
    void markAgoraLogs();
    // Gives the upload prefix to finished TRTC logs.
    void markTrtcLogs();
    // Gives the upload prefix to the Agora logs of earlier runs; drops uploaded copies instead.
    void markOldAgoraLogs();
    // Removes the old log folder and every uploaded file.
    void cleanUploadedLogs();

    // Bare name of the live Agora log file; empty until startAgoraLogFile() or the first switch.
    QString currentAgoraLogFile() const { return m_currentAgoraLogFile; }

    // Where a new Agora log path goes: the engine proxy's changeLogFile(kind, path), set by the
    // engine group when it starts.
    void setAgoraLogFileSink(std::function<void(int sdkType, const QString &path)> sink);

public slots:
    void slot_on_login_ok();
    void slot_classroom_closed();
    void slot_mainApp_closed();

private:
    // uploadRequester hands the upload request to the helper daemon's channel, which start-up owns
    // above this layer. None: the logs are prepared and the request is dropped.
    explicit LogUploadMgr(std::function<void()> uploadRequester = {});

    void requestUpload();

    QString m_currentAgoraLogFile;
    std::function<void(int, const QString &)> m_logFileSink;
    std::function<void()> m_uploadRequester;
};

namespace logupload {
// Deletes a folder tree without following symbolic links: a link is removed, never its target.
// A missing folder counts as removed. True only when everything was removed. (The helper daemon
// has its own, with its own rules; tests link both programs' code.)
bool removeDirRecursively(const QString &path);
} // namespace logupload
