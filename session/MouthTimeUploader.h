// Records the own microphone level once a second during a class and posts the files to the server.
#pragma once

#include "core/Singleton.h"
#include "net/BaseEntity.h"

#include <QFile>
#include <QObject>
#include <QSet>
#include <QString>

class UploadReply;

// GUI thread only. One file per upload period in MouseLog, named "<class id>-<uid>-<ms>.log" and holding
// "<class id>,<uid>,<role code>,<opening secs>" followed by ",<level>" per second. Every five minutes,
// at flush() and at class end all files there are posted; a file goes only after a successful answer.
// A program started for supervision records and uploads nothing.
class MouthTimeUploader : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(MouthTimeUploader)
public:
    static constexpr int kTickIntervalMs = 1000;
    static constexpr qint64 kUploadIntervalMs = 300000;

    ~MouthTimeUploader() override;

    void start(const QString &classId, int uid);
    void setLevel(int level);
    void flush();
    void stop();
    void closeFile();
    void uploadAll();

    // One second of recording; the timer calls it.
    void tick();

    // Tests run the recorder on their own time: the timer period (taken at the next start) and the
    // upload period.
    void setTickInterval(int ms) { m_tickIntervalMs = ms; }
    int tickInterval() const { return m_tickIntervalMs; }
    void setUploadInterval(qint64 ms) { m_uploadIntervalMs = ms; }
    qint64 uploadInterval() const { return m_uploadIntervalMs; }
    bool isRecording() const { return m_timerId != 0; }

public slots:
    void onUploadSuccess(UploadReply *reply, const QString &response);
    void onUploadFailure(UploadReply *reply, const BaseEntity &baseEntity);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    MouthTimeUploader();
    void openNewFile();
    void killTimerIfRunning();
    qint64 now() const;
    bool isUploadPending(const QString &path) const;

    int m_level = 0;
    qint64 m_lastUploadTime = 0;
    int m_timerId = 0;
    QString m_classId;
    int m_uid = 0;
    QFile m_file;
    QString m_filePath;
    QSet<UploadReply *> m_pendingUploads;

    int m_tickIntervalMs = kTickIntervalMs;
    qint64 m_uploadIntervalMs = kUploadIntervalMs;
};
