#include "core/ConfigFile.h"

#include "core/LogMask.h"
#include "core/Paths.h"
#include "core/TextCut.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QUrl>

namespace {

const QString kOrganisation = QStringLiteral("pelto");

// Values that must never reach a log in clear: the login record may carry a password hash,
// the session cookie is a credential.
bool isSecret(const QString &group, const QString &key)
{
    return (group == ConfigKeys::kGroupUser
               && (key == ConfigKeys::kLoginRecord || key == ConfigKeys::kLoginDigestTeacher
                   || key == ConfigKeys::kLoginDigestStudent))
        || (group == ConfigKeys::kGroupSessId && key == ConfigKeys::kPhpSessId);
}

QString loggable(const QString &group, const QString &key, const QVariant &value)
{
    if (!isSecret(group, key))
        return maskMobileNumber(value.toString());
    const QString text = value.toString();
    return text.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set, %1 chars>").arg(text.size());
}

} // namespace

QString ConfigFile::scopeName(const QString &installRoot)
{
    // Percent-encoding keeps the name readable and reversible while turning "/" into "%2F".
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(installRoot));
    if (name.size() > 180) {
        const QByteArray digest = QCryptographicHash::hash(installRoot.toUtf8(), QCryptographicHash::Sha1);
        name = leftWhole(name, 120) + QLatin1Char('~') + QString::fromLatin1(digest.toHex());
    }
    return name;
}

std::unique_ptr<QSettings> ConfigFile::openStore(const QString &installRoot)
{
    const QString root = installRoot.isEmpty() ? installRootDir() : installRoot;
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganisation, scopeName(root));
}

QString ConfigFile::storeFilePath(const QString &installRoot)
{
    return openStore(installRoot)->fileName();
}

void ConfigFile::restrictToOwner(QSettings &store)
{
    const QString path = store.fileName();
    if (QFile::exists(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void ConfigFile::setValue(const QString &key, const QVariant &value, const QString &group)
{
    auto store = openStore();
    store->beginGroup(group);
    // A value already there is not written again: each write replaces the whole file and waits for the disk,
    // which a sign-in that keeps the same record and password would do on the GUI thread for nothing.
    const QVariant stored = store->value(key);
    const bool same = stored.isValid() && stored == value && stored.toString() == value.toString();
    if (!same)
        store->setValue(key, value);
    store->endGroup();
    if (!same) {
        store->sync();
        restrictToOwner(*store);
    }
    qInfo().noquote()
        << QStringLiteral("<ConfigFile> setValue [key:%1, value:%2]").arg(key, loggable(group, key, value));
}

QVariant ConfigFile::getValue(const QString &key, const QVariant &defaultValue, const QString &group)
{
    auto store = openStore();
    store->beginGroup(group);
    const QVariant value = store->value(key, defaultValue);
    store->endGroup();
    qInfo().noquote()
        << QStringLiteral("<ConfigFile> getValue [key:%1, value:%2]").arg(key, loggable(group, key, value));
    return value;
}

void ConfigFile::removeValue(const QString &key, const QString &group)
{
    auto store = openStore();
    store->beginGroup(group);
    // Nothing to remove, nothing written (see setValue).
    const bool there = store->contains(key) || store->childGroups().contains(key);
    if (there)
        store->remove(key);
    store->endGroup();
    if (there)
        store->sync();
}

QString ConfigFile::possibleId()
{
    return getValue(ConfigKeys::kPossibleId, QStringLiteral("unknown"), ConfigKeys::kGroupUser).toString();
}

void ConfigFile::setPossibleId(const QString &id)
{
    qInfo("setPossibleId:%s", qUtf8Printable(maskMobileNumber(id)));
    setValue(ConfigKeys::kPossibleId, id, ConfigKeys::kGroupUser);
}
