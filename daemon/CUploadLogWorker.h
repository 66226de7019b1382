// One upload job: packs the finished log files into a zip, posts it and marks what arrived.
#pragma once

#include "daemon/upload_log_param.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslError>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

struct CUploadLogWorkerOptions
{
    std::function<QDateTime()> clock; // null: the current time
    int transferTimeoutMs = 5 * 60 * 1000; // a stalled post ends the job as a failure
    // The largest zip the log service takes. A folder holding more sends its newest files within
    // it; the rest wait for a later job and are removed once older than the cleaner keeps logs.
    qint64 maxUploadBytes = 16 * 1024 * 1024;
};

// Paths of the log files collected since the last successful upload, and 200 after a job whose
// post was answered with 200 (else 0). Shared by successive jobs; main thread only.
QStringList &uploadedFilePaths();
int &lastUploadStatus();

// The name a file gets once it reached the server: "<complete base name>.uploaded.<suffix>".
QString uploadedFileName(const QString &fileName);

class CUploadLogWorker : public QObject
{
    Q_OBJECT

public:
    explicit CUploadLogWorker(CUploadLogWorkerOptions options = CUploadLogWorkerOptions(), QObject *parent = nullptr);
    ~CUploadLogWorker() override;

    // Runs the job; every path ends in exactly one signal_upload_finished.
    void start(const upload_log_param &param);

    QString contentTypeForSuffix(const QString &filePath) const;
    // "di_<appVersion>_<possibleId>_<seconds>_<yyyy-MM-dd-hh-mm-ss>.zip" for the moment given.
    QString zipFileName(const QDateTime &moment) const;

signals:
    void signal_upload_finished();

public slots:
    void slot_on_upload_finished();
    void slot_upload_process(qlonglong bytesSent, qlonglong bytesTotal);
    void slot_onsslErrors(QList<QSslError> errors);

private:
    void deleteOldZips();
    bool collectLogFiles();
    bool zipLogFiles(QString *zipPath);
    // Makes the zip at path hold only the newest of m_files that fit in maxUploadBytes; false when none fits.
    bool fitZipToLimit(const QString &path);
    bool uploadZip(const QString &uId, const QString &baseUrl, const QString &logSrc, const QString &zipPath);
    void markUploaded();
    void markAgoraLogsUploaded();
    QDateTime now() const;

    QNetworkReply *m_reply = nullptr;
    QStringList m_files;
    QNetworkAccessManager *m_network = nullptr;
    QMap<QString, QString> m_contentTypes;
    upload_log_param m_param;

    CUploadLogWorkerOptions m_options;
};
