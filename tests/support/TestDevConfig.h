// Points the program at test servers the way a developer does: the develop environment and dev_config.ini.
#pragma once

#include <QString>

namespace pelto::test {

class TestDevConfig
{
public:
    // Built-in settings with this environment ("develop", "master", ...) and role ("student", "teacher").
    static void useBuiltin(const QString &env, const QString &role = QStringLiteral("student"));
    // The develop environment (role kept as given) with "api_server" of dev_config.ini set to baseUrl.
    static void pointAt(const QString &baseUrl, const QString &role = QStringLiteral("student"));
    // Writes one top-level key of dev_config.ini in the program folder.
    static void setDevConfigValue(const QString &key, const QString &value);
    // The built-in settings of the build again, no dev_config.ini or debugConfig.ini.
    static void reset();
};

} // namespace pelto::test
