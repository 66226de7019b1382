// Downloads a short list of files one after another and reports one overall progress.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class NetWorkDownloadReplyHolder;

// Each pair is (url, folder inside the resource download folder). GUI thread only.
class MultiFilesDownloadUtil : public QObject
{
    Q_OBJECT
public:
    explicit MultiFilesDownloadUtil(QObject *parent = nullptr);

    // Replaces the queue and starts with its first file; an empty list succeeds at once.
    void download(const QList<QPair<QString, QString>> &files);

signals:
    void signal_onSuccess();
    void signal_onFailure(int errorCode);
    void signal_downloadProgress(double percent);

private:
    void downloadImpl();
    void onProgress(double percent);
    void onFileSuccess();
    void onFileFailure(int errorCode);
    void releaseHolder();

    QList<QPair<QString, QString>> m_queue;
    QPointer<NetWorkDownloadReplyHolder> m_holder;
    int m_progressBase = 0;
    int m_fileCount = 0;
};
