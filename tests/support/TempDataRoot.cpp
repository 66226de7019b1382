/*
 * Creates a temporary directory and points HOME and the XDG variables into it, for this process
 * and the children that inherit its environment. The constructor also records the object in
 * s_current, which current() hands out. applySettingsPaths is a separate step for QSettings.
 */
#include "tests/support/TempDataRoot.h"

#include <QDir>
#include <QSettings>

#include <cstdio>
#include <cstdlib>

namespace pelto::test {

namespace {
TempDataRoot *s_current = nullptr;

void setEnv(const char *name, const QString &value)
{
    qputenv(name, QFile::encodeName(value));
}
} // namespace

TempDataRoot::TempDataRoot()
    : m_dir(QDir::tempPath() + QStringLiteral("/pelto-test-XXXXXX"))
{
    // Going on without the directory would leave tests working in the real home, so the process
    // ends here.
    if (!m_dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary data root\n");
        std::abort();
    }
    const QString home = m_dir.path();
    setEnv("HOME", home);
    setEnv("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    setEnv("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    setEnv("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    setEnv("XDG_RUNTIME_DIR", home + QStringLiteral("/.runtime"));
    setEnv("XDG_DATA_DIRS", home + QStringLiteral("/.xdg-data"));
    setEnv("XDG_CONFIG_DIRS", home + QStringLiteral("/.xdg-config"));
    QDir().mkpath(home + QStringLiteral("/.runtime"));
    // The XDG rules want the runtime folder open to its owner alone (0700), which mkpath does not
    // ensure.
    QFile::setPermissions(
        home + QStringLiteral("/.runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    s_current = this;
}

TempDataRoot::~TempDataRoot()
{
    // An older instance that is destroyed later leaves a newer one registered.
    if (s_current == this)
        s_current = nullptr;
}

TempDataRoot *TempDataRoot::current()
{
    return s_current;
}

void TempDataRoot::applySettingsPaths()
{
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        QSettings::setPath(format, QSettings::UserScope, m_dir.path() + QStringLiteral("/.config"));
        QSettings::setPath(format, QSettings::SystemScope, m_dir.path() + QStringLiteral("/.xdg-config"));
    }
}

} // namespace pelto::test
