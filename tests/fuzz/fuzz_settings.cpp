// Settings files another program version or a person left behind: the per-user store, the
// developer's dev_config.ini and debugConfig.ini, and the built-in settings file. The first byte
// picks the file, the rest is its content; then every reader of that file runs.
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DevConfig.h"
#include "core/Paths.h"
#include "login/LoginInfo.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// QSettings keeps a parsed file until its size or time changes; each input gets a new time so
// that it is really read.
void writeFile(const QString &path, const QByteArray &content)
{
    static qint64 tick = 0;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        pelto::fuzz::fail("cannot write a settings file");
    file.write(content);
    file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000 + ++tick), QFileDevice::FileModificationTime);
}

void readStore()
{
    using namespace ConfigKeys;
    const QList<QPair<QString, QString>> keys {{kGroupUser, kPossibleId}, {kGroupUser, kLoginDigestTeacher},
        {kGroupUser, kLoginDigestStudent}, {kGroupSessId, kPhpSessId}, {QString(), kMqttAddr},
        {kGroupDevice, kFirstUse}, {kGroupDevice, kCourseNoviceGuid}, {kGroupDevice, kMinorNoviceGuid},
        {kGroupTeacherEnlargeVideo, kTeacherFirstEnlargeVideo}, {kGroupHelpdesk, kLatestMsgTime},
        {kGroupCourseMaterial, kCourseOverview}, {kGroupCourseMaterial, kTeachingMaterial},
        {kGroupCourseMaterial, kAudioContent}, {kGroupCourseMaterial, kVideoContent},
        {kGroupCourseMaterial, kOldPreviewGuid}};
    for (const auto &key : keys) {
        const QVariant value = ConfigFile::getValue(key.second, QVariant(), key.first);
        value.toString();
        value.toInt();
        value.toBool();
        value.toLongLong();
    }
    ConfigFile::possibleId();
    LoginInfo info;
    loginInfoFromJson(readStoredLoginRecord(), info);
}

void readBuiltin(const QString &path)
{
    setBuiltinSettingsFileForTesting(path);
    apiEnvType();
    isStudentRole();
    isOneFileLog();
    isTempLog();
    appVersion();
    roleCode();
    setBuiltinSettingsFileForTesting(QString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pelto::fuzz::initOnce();
    if (size < 1)
        return 0;
    const QByteArray content = pelto::fuzz::bytesOf(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        writeFile(ConfigFile::storeFilePath(), content);
        readStore();
        break;
    case 1:
        writeFile(applicationDir() + QStringLiteral("/dev_config.ini"), content);
        devConfigValue(QStringLiteral("api_server"));
        devConfigValue(QStringLiteral("ca_certificates"));
        devMqttBroker();
        break;
    case 2: {
        writeFile(applicationDir() + QStringLiteral("/debugConfig.ini"), content);
        DebugProxyConfig config;
        loadDebugProxyConfig(config);
        break;
    }
    default: {
        const QString path = pelto::fuzz::homeDir() + QStringLiteral("/builtin.ini");
        writeFile(path, content);
        readBuiltin(path);
        break;
    }
    }
    return 0;
}
