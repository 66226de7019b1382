/*
 * Puts a picture named by an address or a path into a widget's style sheet, checking first where
 * it comes from. downloadImage hands a web address to a download and returns a holder listening to
 * it; other values must pass isOwnPicture and are shown without a holder. The download's start,
 * success and failure signals reach the matching slots, which restyle the label if it still exists
 * and then emit the holder's own signal.
 */
#include "widgets/NetworkImageReplyHolder.h"

#include "core/LogMask.h"
#include "core/Paths.h"
#include "net/Downloads.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "widgets/StyleSheetUtil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Expects canonicalPath to be resolved already. The slash after the root keeps out siblings with
// the same prefix: with root /data/download, /data/download2/a.png fails. A folder that does not
// exist gives an empty root, which without the check would match every path starting with a slash.
bool isInsideFolder(const QString &canonicalPath, const QString &folder)
{
    const QString root = QDir(folder).canonicalPath();
    return !root.isEmpty() && canonicalPath.startsWith(root + QLatin1Char('/'));
}

} // namespace

NetworkImageReplyHolder::NetworkImageReplyHolder(
    QObject *parent, NetWorkDownloadReplyHolder *download, const ImageTarget &target)
    : QObject(parent)
    , m_download(download)
    , m_label(target.label)
    , m_loadingImage(target.loadingImage)
    , m_failureImage(target.failureImage)
    , m_sectionName(target.sectionName)
    , m_asBackground(target.asBackground)
    , m_centerCrop(target.centerCrop)
{
    // With no download there is nothing to connect, and the holder stays idle.
    if (!download) {
        return;
    }
    connect(download, &NetWorkDownloadReplyHolder::signal_onStart, this, &NetworkImageReplyHolder::slot_onStart);
    connect(download, &NetWorkDownloadReplyHolder::signal_onSuccess, this, &NetworkImageReplyHolder::slot_onSuccess);
    connect(download, &NetWorkDownloadReplyHolder::signal_onFailure, this, &NetworkImageReplyHolder::slot_onFailure);
}

NetworkImageReplyHolder::~NetworkImageReplyHolder() = default;

NetworkImageReplyHolder *NetworkImageReplyHolder::downloadImage(QObject *parent, const QString &url, QWidget *label,
    const QString &sectionName, bool asBackground, bool centerCrop, const QString &failureImage,
    const QString &loadingImage)
{
    qInfo("NetworkImageReplyHolder downloadImage url:%s", qUtf8Printable(maskSecrets(url)));
    if (!isWebAddress(url)) {
        // The value comes from a server or a peer: it must not make the program read, crop or show
        // any file of the user's but the pictures it fetched or ships itself.
        if (!isOwnPicture(url)) {
            qWarning("picture refused: neither a web address nor a picture of the program's own folders: %s",
                qUtf8Printable(maskSecrets(url)));
            // Without a label or an existing failure picture the refusal is only logged.
            if (label && !failureImage.isEmpty() && QFile::exists(failureImage))
                setLabelImageStyle(label, sectionName, failureImage, asBackground, false, false);
            return nullptr;
        }
        qInfo("it's a local file");
        setLabelImageStyle(label, sectionName, url, asBackground, centerCrop, false);
        return nullptr;
    }
    // The leading :: is needed: inside this class the plain name would find the static member
    // instead of the free function.
    NetWorkDownloadReplyHolder *download = ::downloadImage(parent, url);
    // A picture never falls back to plain http.
    download->setHttpRetryAllowed(false);
    return new NetworkImageReplyHolder(
        parent, download, ImageTarget {label, loadingImage, failureImage, sectionName, asBackground, centerCrop});
}

bool NetworkImageReplyHolder::isWebAddress(const QString &value)
{
    const QUrl url(value);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool NetworkImageReplyHolder::isOwnPicture(const QString &path)
{
    // Resources cannot name anything outside the program.
    if (path.startsWith(QLatin1String(":/")))
        return true;
    // Links and dots resolved, so neither leads out of the folder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; a folder is refused as well.
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    const QString downloads = joinPath(dataRootDir(), QStringLiteral("download"));
    return isInsideFolder(canonical, downloads) || isInsideFolder(canonical, cutImageDir());
}

void NetworkImageReplyHolder::slot_onStart()
{
    // When the loading picture is not set or not on disk, the label keeps its present look, but
    // the start is still announced.
    if (m_label && !m_loadingImage.isEmpty() && QFile::exists(m_loadingImage)) {
        setLabelImageStyle(m_label, m_sectionName, m_loadingImage, m_asBackground, m_centerCrop, false);
    }
    emit signal_onStart();
}

void NetworkImageReplyHolder::slot_onFinish()
{
    qInfo("delteLater");
    emit signal_onFinish();
}

void NetworkImageReplyHolder::slot_onSuccess(QString url, QString filePath)
{
    Q_UNUSED(url)
    qInfo("signal_onSuccess filePath:%s", qUtf8Printable(filePath));
    if (m_label) {
        setLabelImageStyle(m_label, m_sectionName, filePath, m_asBackground, m_centerCrop, false);
    } else {
        qWarning("NetworkImageReplyHolder label is gone, picture not shown:%s", qUtf8Printable(filePath));
    }
    // Sent even when the label is gone, so listeners still learn where the file was stored.
    emit signal_onSuccess(filePath);
}

void NetworkImageReplyHolder::slot_onFailure(int errorCode)
{
    // The failure picture is shown as drawn, never cropped.
    if (m_label && !m_failureImage.isEmpty() && QFile::exists(m_failureImage)) {
        setLabelImageStyle(m_label, m_sectionName, m_failureImage, m_asBackground, false, false);
    }
    // Goes out whether or not a failure picture could be shown.
    emit signal_onFailure(errorCode);
}
