#include "signal/MqttBroker.h"

#include "core/BuiltinSettings.h"
#include "core/DevConfig.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QString>
#include <QUrl>

namespace MqttBroker {

namespace {

const QString kTopicPrefix = QStringLiteral("tp/pelto/signal/");

} // namespace

QString channelTopic(const QString &classId)
{
    return kTopicPrefix + QStringLiteral("channel/") + classId + QStringLiteral("/message");
}

QString peerTopic(const QString &uid, const QString &classId)
{
    return kTopicPrefix + QStringLiteral("p2p/") + uid + QStringLiteral("/channel/") + classId;
}

QString rtcChangeTopic(const QString &uid)
{
    return kTopicPrefix + QStringLiteral("server/rtc/change/") + uid;
}

QString serverTopic()
{
    return QStringLiteral("tp/pelto/signal/server");
}

QString heartbeatTopic()
{
    return QStringLiteral("tp/pelto/signal/user/heartbeat");
}

bool isSafeTopicLevel(const QString &id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    for (const QChar c : id) {
        if (c == QLatin1Char('/') || c == QLatin1Char('+') || c == QLatin1Char('#') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool isTlsUri(const QByteArray &uri)
{
    return uri.startsWith("ssl://") || uri.startsWith("mqtts://") || uri.startsWith("wss://");
}

QByteArray authorityOf(const QByteArray &uri)
{
    QByteArray text = uri;
    const int scheme = text.indexOf("://");
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    const int path = text.indexOf('/');
    if (path >= 0)
        text.truncate(path);
    return text;
}

namespace {

// The host the client library connects to: the authority less its port.
QString libraryHost(const QByteArray &uri)
{
    const QByteArray authority = authorityOf(uri);
    if (authority.startsWith('[')) {
        const int end = authority.indexOf(']');
        return end > 0 ? QString::fromUtf8(authority.mid(1, end - 1)) : QString();
    }
    const int colon = authority.lastIndexOf(':');
    return QString::fromUtf8(colon >= 0 ? authority.left(colon) : authority);
}

bool isLoopbackUri(const QByteArray &uri)
{
    // Both readings must name this machine: the address's own and the library's.
    const QString host = QUrl(QString::fromUtf8(uri)).host();
    if (host.compare(libraryHost(uri), Qt::CaseInsensitive) != 0)
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool hasUserInfo(const QByteArray &uri)
{
    return uri.contains('@') || !QUrl(QString::fromUtf8(uri)).userInfo().isEmpty();
}

bool isAllowed(const QByteArray &uri)
{
    if (hasUserInfo(uri))
        return false;
    return apiEnvType() == 0 || isTlsUri(uri) || isLoopbackUri(uri);
}

bool anyAllowed(const QStringList &uris)
{
    for (const QString &uri : uris) {
        if (isAllowed(uri.toUtf8()))
            return true;
    }
    return false;
}

QByteArray devTrustStore()
{
    if (apiEnvType() != 0)
        return {};
    const QString file = devConfigValue(QStringLiteral("ca_certificates"));
    if (file.isEmpty())
        return {};
    return QFile::encodeName(QDir(applicationDir()).absoluteFilePath(file));
}

} // namespace MqttBroker
