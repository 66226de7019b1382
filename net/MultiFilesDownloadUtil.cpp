/*
 * Works through a list of (url, folder) pairs one at a time: downloadImpl starts a holder for the
 * head of m_queue, and its success leads back through onFileSuccess to downloadImpl until the
 * queue is empty. A failure ends the run and leaves the later entries unfetched. onProgress maps a
 * file's percentage onto an equal share of the whole, whatever the file's size.
 */
#include "net/MultiFilesDownloadUtil.h"

#include "core/LogMask.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/QueuedRequests.h"

#include <QDebug>

MultiFilesDownloadUtil::MultiFilesDownloadUtil(QObject *parent)
    : QObject(parent)
{ }

void MultiFilesDownloadUtil::download(const QList<QPair<QString, QString>> &files)
{
    QString text;
    for (const auto &file : files)
        text += QStringLiteral("url:%1, dirPath:%2").arg(maskSecrets(file.first), file.second) + QLatin1Char(',');
    qInfo("download files:%s", qUtf8Printable(text));
    // A job started again forgets the transfer of the previous one.
    releaseHolder();
    m_queue = files;
    m_fileCount = files.size();
    qInfo("<MultiFilesDownloadUtil::download> Download multi file size:%d", m_fileCount);
    downloadImpl();
}

// Drops the current holder and its temporary file. download() may be called from a slot on
// signal_onFailure, while the holder is still inside its own emit, so the holder is deleted later
// rather than at once.
void MultiFilesDownloadUtil::releaseHolder()
{
    if (!m_holder)
        return;
    m_holder->abort(false);
    m_holder->disconnect(this);
    m_holder->deleteLater();
    m_holder = nullptr;
}

void MultiFilesDownloadUtil::downloadImpl()
{
    qInfo("MultiFilesDownloadUtil::downloadImpl");
    if (m_queue.isEmpty()) {
        qInfo("no files left, emit signal_onSuccess");
        emit signal_onSuccess();
        return;
    }
    const auto &first = m_queue.first();
    m_holder = downloadResource(this, first.first, first.second);
    connect(m_holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, this,
        [this](double percent, qlonglong, qlonglong) { onProgress(percent); });
    connect(m_holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &MultiFilesDownloadUtil::onFileSuccess);
    connect(m_holder, &NetWorkDownloadReplyHolder::signal_onFailure, this, &MultiFilesDownloadUtil::onFileFailure);
}

void MultiFilesDownloadUtil::onProgress(double percent)
{
    qInfo("slot_downloadProgress, percent:%f", percent);
    if (m_fileCount == 0) {
        qCritical("cnt is 0");
        return;
    }
    // With two files, 50 percent of the second gives 50 + 25 = 75.
    const int overall = m_progressBase + int(percent / double(m_fileCount));
    if (int(percent) == 100) {
        qInfo("current file download 100%%");
        m_progressBase = overall;
    }
    qInfo("progress:%d", overall);
    emit signal_downloadProgress(double(overall));
}

void MultiFilesDownloadUtil::onFileSuccess()
{
    // The finished entry must leave m_queue first, since downloadImpl takes the head again.
    finishFirstRequest(m_queue, m_holder, this);
    downloadImpl();
}

void MultiFilesDownloadUtil::onFileFailure(int errorCode)
{
    qInfo("download_onFailure， errorCode:%d", errorCode);
    emit signal_onFailure(errorCode);
}
