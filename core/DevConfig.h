// Developer overrides read from the program folder: dev_config.ini and debugConfig.ini.
#pragma once

#include <QString>

// A top-level key of dev_config.ini, trimmed; empty when the file or the key is missing.
QString devConfigValue(const QString &key);
// The MQTT broker URI of the develop environment.
QString devMqttBroker();

struct DebugProxyConfig
{
    int proxyType = 0;
    QString hostName;
    uint port = 0;
};

// Reads the "NetworkProxy" section of debugConfig.ini; false when the file or a key is missing.
bool loadDebugProxyConfig(DebugProxyConfig &config);
