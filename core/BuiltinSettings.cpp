/*
 * Answers questions about the settings built into the program, such as environment, role, log
 * switches, hosts and service senders. The values come from one ini file in the Qt resources,
 * which is opened on the first read and then shared by all threads under one lock. A missing key
 * yields the default given at the place of the call. The role is also kept in an atomic, so later
 * questions about it need no lock. The two app ids are compiled in and do not pass through the
 * file.
 */
#include "core/BuiltinSettings.h"

#include "core/BuiltinAppIds.h"
#include "core/BuiltinServiceSenders.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <atomic>
#include <memory>

namespace {

const QString kResourcePath = QStringLiteral(":/Quillora.ini");

// QSettings objects are not safe to share between threads; the logs read the switches from
// their writer threads, so access goes through one lock.
QMutex s_mutex;
// Copies kResourcePath, so it must stay below it: globals in one source file are initialised in
// the order of their definition.
QString s_path = kResourcePath;
std::unique_ptr<QSettings> s_settings;
// The role is fixed for a build and asked for on every received message: read once, -1 until then.
std::atomic<int> s_studentRole {-1};

QString builtinValue(const QString &key, const QString &defaultValue)
{
    QMutexLocker lock(&s_mutex);
    if (!s_settings)
        s_settings = std::make_unique<QSettings>(s_path, QSettings::IniFormat);
    return s_settings->value(key, defaultValue).toString();
}

// Only "0" or a missing key means off. Any other text counts as on, including "false" and an empty
// value.
bool isSwitchOn(const QString &key)
{
    return builtinValue(key, QStringLiteral("0")).compare(QLatin1String("0"), Qt::CaseInsensitive) != 0;
}

} // namespace

int apiEnvType()
{
    const QString env = builtinValue(QStringLiteral("EnvConfig/env"), QStringLiteral("master"));
    // Only "develop", in any case, gives 0; a missing key and every other name give 2.
    return env.compare(QLatin1String("develop"), Qt::CaseInsensitive) == 0 ? 0 : 2;
}

bool isStudentRole()
{
    const int known = s_studentRole.load(std::memory_order_acquire);
    if (known >= 0)
        return known == 1;
    // The lock is held until the role is stored. Otherwise a change of the settings file, which
    // takes the same lock, could slip in between and leave the old file's role behind.
    QMutexLocker lock(&s_mutex);
    if (!s_settings)
        s_settings = std::make_unique<QSettings>(s_path, QSettings::IniFormat);
    const QString role = s_settings->value(QStringLiteral("EnvConfig/role"), QStringLiteral("student")).toString();
    // A missing role counts as student, but any text other than "student" does not.
    const bool student = role.compare(QLatin1String("student"), Qt::CaseInsensitive) == 0;
    s_studentRole.store(student ? 1 : 0, std::memory_order_release);
    return student;
}

bool isOneFileLog()
{
    return isSwitchOn(QStringLiteral("Log/one_file"));
}

bool isTempLog()
{
    return isSwitchOn(QStringLiteral("Log/temp_log"));
}

QString customerServicePhone()
{
    return builtinValue(QStringLiteral("Support/customer_service_phone"), QString());
}

QString blockedProfileUrl()
{
    return builtinValue(QStringLiteral("Web/blocked_profile_url"), QString()).trimmed();
}

QStringList serviceSenderIds()
{
    QStringList ids;
    // The mutex is not recursive, so builtinValue(), which locks it too, must not be called from
    // here on; it would block forever.
    QMutexLocker lock(&s_mutex);
    if (!s_settings)
        s_settings = std::make_unique<QSettings>(s_path, QSettings::IniFormat);
    // QSettings reads an unquoted list with commas as a list already.
    const QVariant value = s_settings->value(QStringLiteral("Signal/service_senders"));
    // A quoted value arrives as one string and is split here. "a, b,,c" gives a, b and c, because
    // the pieces are trimmed and empty ones dropped; a missing key gives a single empty piece and
    // so an empty list.
    const QStringList pieces
        = value.type() == QVariant::StringList ? value.toStringList() : value.toString().split(QLatin1Char(','));
    for (const QString &piece : pieces) {
        const QString id = piece.trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QString appVersion()
{
    return builtinValue(QStringLiteral("App/version"), QString());
}

QString builtinPublicHost()
{
    return builtinValue(QStringLiteral("Network/public_host"), QString()).trimmed();
}

QString meetingHost()
{
    return builtinValue(QStringLiteral("Meeting/host"), QStringLiteral("https://zoom.us"));
}

QString roleCode()
{
    return isStudentRole() ? QStringLiteral("12") : QStringLiteral("13");
}

QString agoraAppId()
{
    return QStringLiteral(PELTO_BUILTIN_AGORA_APP_ID);
}

quint64 tencentImAppId()
{
    return kBuiltinTencentImAppId;
}

void setBuiltinSettingsFileForTesting(const QString &path)
{
    QMutexLocker lock(&s_mutex);
    s_path = path.isEmpty() ? kResourcePath : path;
    // All three must change under the one lock: the new path takes effect only once the open
    // settings are dropped, and the stored role would otherwise outlive its file. The next read
    // opens the new file.
    s_settings.reset();
    s_studentRole.store(-1, std::memory_order_release);
}
