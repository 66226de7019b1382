/*
 * Each factory picks the destination folder and logs the address with its secrets masked, then
 * hands over to downloadToDir, which starts the transfer through HttpMgr and wraps it in a holder
 * owned by the caller's parent object. Refusals also come back as a holder, so the factories can
 * configure the result without a null check.
 */
#include "net/Downloads.h"

#include "core/LogMask.h"
#include "core/Paths.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"

#include <QDebug>
#include <QDir>

NetWorkDownloadReplyHolder *downloadToDir(QObject *parent, const QString &url, const QString &dirPath)
{
    // HttpMgr returns null for an address that is not http or https. A file already on disk still
    // gets a reply holder, so it does not take the refused path.
    NetWorkReplyHolder *replyHolder = HttpMgr::instance()->download(url, dirPath);
    if (!replyHolder)
        return NetWorkDownloadReplyHolder::refused(parent, url, NetWorkDownloadReplyHolder::kMoveFailed);
    return new NetWorkDownloadReplyHolder(parent, replyHolder);
}

NetWorkDownloadReplyHolder *downloadImage(QObject *parent, const QString &url)
{
    qInfo("downloadImage url:%s", qUtf8Printable(maskSecrets(url)));
    return downloadToDir(parent, url, imageDownloadDir());
}

NetWorkDownloadReplyHolder *downloadInstaller(QObject *parent, const QString &url)
{
    qInfo("downloadInstaller url:%s", qUtf8Printable(maskSecrets(url)));
    NetWorkDownloadReplyHolder *holder = downloadToDir(parent, url, installerDownloadDir());
    // Set on the fresh holder before it is handed out, so the caller never has it with the retry
    // still allowed.
    holder->setHttpRetryAllowed(false);
    return holder;
}

NetWorkDownloadReplyHolder *downloadPdf(QObject *parent, const QString &url)
{
    qInfo("downloadPdf url:%s", qUtf8Printable(maskSecrets(url)));
    NetWorkDownloadReplyHolder *holder = downloadToDir(parent, url, courseResourceDir());
    holder->setHttpRetryAllowed(false);
    return holder;
}

NetWorkDownloadReplyHolder *downloadResource(QObject *parent, const QString &url, const QString &subPath)
{
    const QString root = QDir::cleanPath(downloadResourceDir());
    const QString dirPath = QDir::cleanPath(joinPath(root, subPath));
    qInfo("downloadResource url:%s path:%s", qUtf8Printable(maskSecrets(url)), qUtf8Printable(dirPath));
    // Both paths are cleaned first, so ".." parts are resolved before the comparison. The added
    // slash stops sibling folders from matching: with root /a/res, the path /a/res2 is refused,
    // while /a/res itself and /a/res/x pass.
    if (dirPath != root && !dirPath.startsWith(root + QLatin1Char('/'))) {
        qCritical("downloadResource refused, path outside the resource folder:%s", qUtf8Printable(subPath));
        return NetWorkDownloadReplyHolder::refused(parent, url, NetWorkDownloadReplyHolder::kMoveFailed);
    }
    ensureDirExists(dirPath);
    return downloadToDir(parent, url, dirPath);
}

NetWorkDownloadReplyHolder *downloadTeacherAudio(QObject *parent, const QString &url, const QString &name)
{
    qInfo("downloadTeacherAudio url:%s", qUtf8Printable(maskSecrets(url)));
    return downloadToDir(parent, url, resourceDirFor(name));
}

QString localImagePathForUrl(const QString &url)
{
    // Must use the same folder as downloadImage, or lookups would miss the saved pictures.
    return localFilePathForUrl(url, imageDownloadDir());
}
