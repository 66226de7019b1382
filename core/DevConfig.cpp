/*
 * Reads developer overrides from two ini files in the program folder, opening the file anew at
 * each call, so an edit counts from the next read. The broker lookup goes through the general key
 * lookup and falls back to the local machine; the proxy settings have a file of their own and
 * count only when complete.
 */
#include "core/DevConfig.h"

#include "core/Paths.h"

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

namespace {
// A developer without a dev_config.ini reaches a broker on the own machine, never a shared host.
const QString kFallbackMqttBroker = QStringLiteral("tcp://127.0.0.1:1883");
} // namespace

QString devConfigValue(const QString &key)
{
    QSettings ini(applicationDir() + QStringLiteral("/dev_config.ini"), QSettings::IniFormat);
    return ini.value(key).toString().trimmed();
}

QString devMqttBroker()
{
    const QString broker = devConfigValue(QStringLiteral("mqtt"));
    // A key that is present but blank counts as missing too, since the value arrives trimmed.
    return broker.isEmpty() ? kFallbackMqttBroker : broker;
}

bool loadDebugProxyConfig(DebugProxyConfig &config)
{
    const QString path = applicationDir() + QStringLiteral("/debugConfig.ini");
    const bool exists = QFileInfo::exists(path);
    qInfo().noquote() << QStringLiteral("<DebugConfig> debugConfigFile:%1 isExist:%2").arg(path).arg(exists ? 1 : 0);
    if (!exists)
        return false;

    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("NetworkProxy"));
    const QVariant type = ini.value(QStringLiteral("proxyType"));
    if (type.isNull())
        return false;
    // Only an absent key fails the load: text that is not a number still passes and gives 0.
    // Fields are stored as they are read, so after a false return config may be partly filled.
    config.proxyType = type.toInt();
    const QVariant host = ini.value(QStringLiteral("hostName"));
    if (host.isNull())
        return false;
    config.hostName = host.toString();
    const QVariant port = ini.value(QStringLiteral("port"));
    if (port.isNull())
        return false;
    config.port = port.toUInt();
    ini.endGroup();
    return true;
}
