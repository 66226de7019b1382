/*
 * Puts the program into the student or teacher role with a chosen signed-in user. The settings
 * come either from an ini file written for the test or from the develop environment pointed at a
 * local API server. They are set first and the user after them; the online variant starts the HTTP
 * client in between and the MQTT client last, once its broker address is written.
 */
#include "tests/support/TestRoles.h"

#include "core/BuiltinSettings.h"
#include "net/HttpMgr.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "tests/support/TestDevConfig.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QtTest>

namespace pelto::test {

void useRoleSettings(const QString &dir, bool student, const QString &moreSettings)
{
    const QString path = dir + (student ? QStringLiteral("/student.ini") : QStringLiteral("/teacher.ini"));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(QStringLiteral("[EnvConfig]\nrole=%1\nenv=master\n%2")
                   .arg(student ? QStringLiteral("student") : QStringLiteral("teacher"), moreSettings)
                   .toUtf8());
    file.close();
    setBuiltinSettingsFileForTesting(path);
}

void signIn(bool student, const QString &uid, SignedIn users)
{
    // The student user is left untouched only for a teacher with Own. For a teacher, OwnAlone
    // clears its id and Both gives it uid; the teacher branch below mirrors this.
    if (student || users != SignedIn::Own) {
        StudentUserInfo info;
        info.id = student || users == SignedIn::Both ? uid : QString();
        StudentCurrentUser::instance()->setUserInfo(info);
    }
    if (!student || users != SignedIn::Own) {
        TeacherUserInfo info;
        info.id = !student || users == SignedIn::Both ? uid : QString();
        TeacherCurrentUser::instance()->setUserInfo(info);
    }
}

void useRole(const QString &dir, bool student, const QString &uid, SignedIn users, const QString &moreSettings)
{
    useRoleSettings(dir, student, moreSettings);
    signIn(student, uid, users);
}

void useServerRole(const QString &apiBaseUrl, const QString &role, const QString &uid)
{
    TestDevConfig::pointAt(apiBaseUrl, role);
    signIn(role == QLatin1String("student"), uid, SignedIn::OwnAlone);
}

void useOnlineRole(const QString &apiBaseUrl, const QString &role, const QString &uid, const QString &brokerUri)
{
    TestDevConfig::pointAt(apiBaseUrl, role);
    QString uri = brokerUri;
    if (uri.isEmpty()) {
        // The port is free again once the probe goes: nothing of the machine's answers there.
        QTcpServer probe;
        // Port 0 lets the system choose a free port, which has to be read while the probe is still
        // listening.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        uri = QStringLiteral("tcp://127.0.0.1:%1").arg(probe.serverPort());
    }
    TestDevConfig::setDevConfigValue(QStringLiteral("mqtt"), uri);
    HttpMgr::instance()->init();
    signIn(role == QLatin1String("student"), uid, SignedIn::OwnAlone);
    MqttImSdk::instance()->init(uid);
}

} // namespace pelto::test
