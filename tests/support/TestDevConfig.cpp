/*
 * Writes the settings files a test runs with. useBuiltin makes a small ini file and registers its
 * path as the built-in settings; pointAt does the same and adds the server address to
 * dev_config.ini. reset clears the registered path and deletes the files in applicationDir().
 */
#include "tests/support/TestDevConfig.h"

#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "tests/support/TempDataRoot.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace pelto::test {

namespace {

QString builtinCopyPath()
{
    const QString root = TempDataRoot::current() ? TempDataRoot::current()->path() : QDir::tempPath();
    return root + QStringLiteral("/builtin-under-test.ini");
}

QString devConfigPath()
{
    return applicationDir() + QStringLiteral("/dev_config.ini");
}

} // namespace

void TestDevConfig::useBuiltin(const QString &env, const QString &role)
{
    // QSettings keeps keys already in a file, so the old copy is removed to start empty.
    QFile::remove(builtinCopyPath());
    {
        QSettings ini(builtinCopyPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("EnvConfig/env"), env);
        ini.setValue(QStringLiteral("EnvConfig/role"), role);
        ini.setValue(QStringLiteral("App/version"), appVersion());
        ini.sync();
    }
    setBuiltinSettingsFileForTesting(builtinCopyPath());
}

void TestDevConfig::pointAt(const QString &baseUrl, const QString &role)
{
    useBuiltin(QStringLiteral("develop"), role);
    setDevConfigValue(QStringLiteral("api_server"), baseUrl);
}

void TestDevConfig::setDevConfigValue(const QString &key, const QString &value)
{
    // Other keys in the file stay, so several calls add up until reset.
    QSettings ini(devConfigPath(), QSettings::IniFormat);
    ini.setValue(key, value);
    ini.sync();
}

void TestDevConfig::reset()
{
    setBuiltinSettingsFileForTesting(QString());
    QFile::remove(devConfigPath());
    QFile::remove(applicationDir() + QStringLiteral("/debugConfig.ini"));
}

} // namespace pelto::test
