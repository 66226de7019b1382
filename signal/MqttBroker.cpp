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

bool isTlsUri(const QByteArray &uri)
{
    return uri.startsWith("ssl://") || uri.startsWith("mqtts://") || uri.startsWith("wss://");
}

namespace {

bool isLoopbackUri(const QByteArray &uri)
{
    const QString host = QUrl(QString::fromUtf8(uri)).host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool isAllowed(const QByteArray &uri)
{
    return apiEnvType() == 0 || isTlsUri(uri) || isLoopbackUri(uri);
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
