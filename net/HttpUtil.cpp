/*
 * Turns URLs into stable local file names and short request names, and makes parameters and
 * cookies fit for the log. The file functions build on one another: the name is hashed from the
 * URL, the path adds the folder, and the download check tests that path, so a change to the naming
 * leaves earlier downloads unfound.
 */
#include "net/HttpUtil.h"

#include "core/LogMask.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString localFileNameForUrl(const QString &url)
{
    // The name comes from the URL's path alone, so a query never reaches the suffix:
    // "/m/a.b.pdf?v=2" gives "pdf". The hash does take in the query, so "?v=3" gets a file of its
    // own.
    const QString fileName = QUrl(url).fileName(QUrl::FullyDecoded);
    const QString suffix = QFileInfo(fileName).suffix();
    const QString name = md5Hex(url + QStringLiteral("_pelto"));
    return suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
}

QString localFilePathForUrl(const QString &url, const QString &dirPath)
{
    return QDir(dirPath).filePath(localFileNameForUrl(url));
}

bool isFileAlreadyDownloaded(const QString &url, const QString &dirPath)
{
    const QString filePath = localFilePathForUrl(url, dirPath);
    const QFileInfo info(filePath);
    if (!info.exists())
        return false;
    if (info.size() > 0)
        return true;
    qCritical("filePath:%s, file size is 0", qUtf8Printable(filePath));
    return false;
}

QString apiNameFromUrl(const QString &url)
{
    // Empty parts are kept, so "a/b/" splits into "a", "b" and "" and gives "b_".
    const QStringList parts = url.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (parts.size() > 1)
        return QStringLiteral("%1_%2").arg(parts.at(parts.size() - 2), parts.last());
    return url;
}

QString apiFailureEventName(const QString &url)
{
    return apiNameFromUrl(url) + QStringLiteral("_failure");
}

QString loggableValue(const QString &name, const QString &value)
{
    // The shared masking rules know which names carry secrets; ask them about one query item so
    // that separators inside the value cannot confuse them.
    const QString item = QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=')
        + QString::fromLatin1(QUrl::toPercentEncoding(value));
    const QString masked = maskSecrets(item);
    // An "=" inside the name or value was encoded as "%3D", so the first plain one is the
    // separator.
    const int eq = masked.indexOf(QLatin1Char('='));
    return QUrl::fromPercentEncoding(masked.mid(eq + 1).toLatin1());
}

QString loggableCookieValue(const QByteArray &value)
{
    return value.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set, %1 chars>").arg(value.size());
}

QString paramsLogText(const QMap<QString, QString> &params)
{
    QString text;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        text += QStringLiteral("key:%1, value:%2").arg(it.key(), loggableValue(it.key(), it.value()));
    return text;
}
