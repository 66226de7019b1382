// The two member programs of an end-to-end class and the servers they meet on: the local API server and a
// private broker, both on free loopback ports with their data in a temporary folder.
#pragma once

#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

#include <functional>
#include <initializer_list>
#include <memory>

namespace e2e {

const QString kClassId = QStringLiteral("50001");
const QString kTeacherUid = QStringLiteral("30001");
const QString kMiaUid = QStringLiteral("20001");
// Each answer of a member comes within this; its own waits end sooner.
constexpr int kAnswerMs = 25000;
// How long the test looks for a state the other side should reach. A net for a machine busy with other
// tests (the class video's download and player take seconds there), not a speed limit.
constexpr int kArrivalMs = 20000;

// A program's own home below root (settings, data, cache and an owner-only runtime folder), as a user of
// another computer has one: the environment to start it in.
inline QProcessEnvironment homeEnvironment(const QString &root)
{
    QDir().mkpath(root);
    for (const char *folder : {"config", "data", "cache", "runtime"})
        QDir(root).mkpath(QLatin1String(folder));
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    return env;
}

// One member program, spoken to line by line.
class Member
{
public:
    Member(const QString &role, const QString &user, const QString &password, const QString &root,
        const QString &engineScenario, const QString &platform)
        : m_root(root)
    {
        QProcessEnvironment env = homeEnvironment(root);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("PELTO_RTC_SCENARIO"), engineScenario);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(PELTO_CLASS_DRIVER_PATH));
        m_process.setArguments({QStringLiteral("--role"), role, QStringLiteral("--user"), user,
            QStringLiteral("--password"), password, QStringLiteral("--record"), recordPath()});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(root + QStringLiteral("/stderr.log"), QIODevice::Append);
    }
    ~Member() { stop(); }

    QString recordPath() const { return m_root + QStringLiteral("/record.json"); }
    // The member's own folder: its home, data and logs.
    QString root() const { return m_root; }
    QString errorLog() const
    {
        QFile f(m_root + QStringLiteral("/stderr.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll().right(4000));
    }

    // How much the member has logged so far, in bytes.
    qint64 logSize() const { return QFileInfo(m_root + QStringLiteral("/stderr.log")).size(); }

    // Whether the member's log holds the text anywhere.
    bool logged(const QString &text) const
    {
        QFile f(m_root + QStringLiteral("/stderr.log"));
        return f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(text);
    }

    bool start(QString *error)
    {
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            // A folder that could not be made (a full disk) shows as a missing file here: say which it is.
            const QStorageInfo disk(QFileInfo(m_root).absolutePath());
            *error = m_process.errorString()
                + QStringLiteral(" (its folder %1; %2 MB free on its disk)")
                      .arg(QFileInfo::exists(m_root) ? QStringLiteral("exists") : QStringLiteral("is missing"))
                      .arg(disk.bytesAvailable() / (1024 * 1024));
            return false;
        }
        const QJsonObject first = readAnswer();
        if (!first.value(QStringLiteral("ok")).toBool()) {
            *error = QString::fromUtf8(QJsonDocument(first).toJson()) + errorLog();
            return false;
        }
        return true;
    }

    // Sends one line and returns the member's answer; an empty object when none came in time.
    QJsonObject ask(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        return readAnswer();
    }

    // What this member shows now, recorded under the step's name.
    QJsonObject state(const QString &step)
    {
        return ask(QStringLiteral("state ") + step).value(QStringLiteral("detail")).toObject();
    }

    // What this member shows, asked again until check() holds or the time is up.
    QJsonObject awaitState(const QString &step, const std::function<bool(const QJsonObject &)> &check)
    {
        QJsonObject shown;
        QDeadlineTimer deadline(kArrivalMs);
        do {
            shown = state(step);
            if (check(shown))
                return shown;
            QTest::qWait(50);
        } while (!deadline.hasExpired() && m_process.state() == QProcess::Running);
        return shown;
    }

    // The step's entry of the member's own record file.
    QJsonObject recorded(const QString &step) const
    {
        QFile f(recordPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(step).toObject();
    }

    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // SIGTERM, as a closing desktop session sends it; whether the member then ended by itself with code 0.
    bool terminate()
    {
        m_process.terminate();
        return m_process.waitForFinished(kAnswerMs) && m_process.exitStatus() == QProcess::NormalExit
            && m_process.exitCode() == 0;
    }

    // Asks the member to leave; whether it ended by itself with code 0 (a crash on the way out is not).
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(kAnswerMs)) {
            qWarning().noquote() << m_root << "did not end after quit";
            m_process.kill();
            m_process.waitForFinished(5000);
            return false;
        }
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
            qWarning().noquote() << m_root << "ended with" << m_process.exitStatus() << m_process.exitCode();
            return false;
        }
        return true;
    }

private:
    QJsonObject readAnswer()
    {
        QDeadlineTimer deadline(kAnswerMs);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return {};
            m_process.waitForReadyRead(100);
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QString m_root;
    QProcess m_process;
};

// Called from a test's cleanup(): when the step that just ran failed, shows what the members logged last.
inline void showLogsOfFailedStep(std::initializer_list<const Member *> members)
{
    if (!QTest::currentTestFailed())
        return;
    for (const Member *member : members) {
        if (member)
            qWarning().noquote() << member->errorLog();
    }
}

// The broker, the API server and the members' shared settings.
class ClassServers
{
public:
    ClassServers() = default;
    ~ClassServers() { stop(); }

    // Arguments the API server of the next start() gets besides its own (e.g. "--no-service-ids").
    void setServerArguments(const QStringList &arguments) { m_serverArguments = arguments; }
    // A member of the lesson besides the teacher and Mia whose program takes part: the next start() has every
    // member's media channel show it too.
    void addChannelMember(const QString &uid, const QString &name) { m_extraMembers.append(qMakePair(uid, name)); }

    // Starts both servers and points the member programs at them, entering the given lesson; empty on
    // success, else what failed.
    QString start(const QString &classId = kClassId, const QString &mediaServer = QString(),
        const QString &mediaRoomKey = QString())
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        // PELTO_E2E_KEEP=1 keeps the members' logs, records and board pictures for a person to look at.
        if (qEnvironmentVariableIsSet("PELTO_E2E_KEEP")) {
            m_dir.setAutoRemove(false);
            qInfo().noquote() << "the class's files stay in" << m_dir.path();
        }
        QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
        if (!cert.open(QIODevice::WriteOnly))
            return cert.errorString();
        cert.write(pelto::test::serverCertificate().toPem());
        cert.close();
        QFile key(m_dir.filePath(QStringLiteral("key.pem")));
        if (!key.open(QIODevice::WriteOnly))
            return key.errorString();
        key.write(pelto::test::serverKey().toPem());
        key.close();
        QFile ca(m_dir.filePath(QStringLiteral("ca.pem")));
        if (!ca.open(QIODevice::WriteOnly))
            return ca.errorString();
        ca.write(pelto::test::testCaCertificate().toPem());
        ca.close();
        m_caPath = ca.fileName();

        // The broker as a deployment runs it: TLS, and only the users the API server lets in at login.
        const QString passwords = m_dir.filePath(QStringLiteral("broker-passwords"));
        const QString acl = m_dir.filePath(QStringLiteral("broker-acl"));
        const QString bindings = m_dir.filePath(QStringLiteral("broker-bindings"));
        m_broker = std::make_unique<pelto::test::MosquittoBroker>();
        m_broker->enableTls(cert.fileName(), key.fileName());
        m_broker->useAccessFiles(passwords, acl, bindings);
        if (!m_broker->start())
            return m_broker->errorString();
        // The service's own account, for the test's stand-in of the service (kick-outs, engine switches,
        // the reports it reads); handed over in an owner-only file.
        m_servicePassword = QString::number(QRandomGenerator::system()->generate64(), 16);
        QFile service(m_dir.filePath(QStringLiteral("broker-service")));
        if (!service.open(QIODevice::WriteOnly) || !service.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return service.errorString();
        service.write(serviceUser().toUtf8() + '\n' + m_servicePassword.toUtf8() + '\n');
        service.close();

        m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
        m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--mqtt"),
            m_broker->tlsUri(), QStringLiteral("--cert"), cert.fileName(), QStringLiteral("--key"), key.fileName(),
            QStringLiteral("--data-dir"), m_dir.filePath(QStringLiteral("server")),
            QStringLiteral("--broker-passwords"), passwords, QStringLiteral("--broker-acl"), acl,
            QStringLiteral("--broker-bindings"), bindings, QStringLiteral("--broker-service"), service.fileName(),
            QStringLiteral("--broker-pid"), QString::number(m_broker->processId())});
        m_server.setArguments(m_server.arguments() + m_serverArguments);
        // A live class: the API server opens the class's room on the media server and hands it out.
        if (!mediaServer.isEmpty()) {
            m_server.setArguments(m_server.arguments() << QStringLiteral("--media-server") << mediaServer);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PELTO_MEDIA_ROOM_KEY"), mediaRoomKey);
            m_server.setProcessEnvironment(env);
        }
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start();
        if (!m_server.waitForStarted(5000))
            return m_server.errorString();
        QDeadlineTimer deadline(10000);
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("listening 127.0.0.1:")))
            return QStringLiteral("the API server said: ") + line;
        m_apiPort = line.section(QLatin1Char(':'), 1).toInt();
        const QString baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(m_apiPort);

        // The stand-in engine carries no member from one program to another: each member's engine has the
        // lesson's other member join its channel right after its own join (the own uid is left out).
        QFile scenario(scenarioPath());
        if (!scenario.open(QIODevice::WriteOnly))
            return scenario.errorString();
        QJsonArray members {
            QJsonObject {{QStringLiteral("uid"), kTeacherUid}, {QStringLiteral("name"), QStringLiteral("Ms Olsen")}},
            QJsonObject {{QStringLiteral("uid"), kMiaUid}, {QStringLiteral("name"), QStringLiteral("Mia")}}};
        for (const auto &extra : qAsConst(m_extraMembers))
            members.append(QJsonObject {{QStringLiteral("uid"), extra.first}, {QStringLiteral("name"), extra.second}});
        scenario.write(
            QJsonDocument(QJsonObject {{QStringLiteral("channels"), QJsonObject {{classId, members}}}}).toJson());
        scenario.close();

        // Both members are develop builds pointed at these servers and told to enter the lesson at once.
        QFile::remove(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"));
        QSettings dev(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"), QSettings::IniFormat);
        dev.setValue(QStringLiteral("api_server"), baseUrl);
        dev.setValue(QStringLiteral("mqtt"), m_broker->tlsUri());
        dev.setValue(QStringLiteral("ca_certificates"), m_caPath);
        dev.setValue(QStringLiteral("open_class"), classId);
        dev.sync();
        if (dev.status() != QSettings::NoError)
            return QStringLiteral("dev_config.ini not written");
        return {};
    }

    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        m_broker.reset();
        QFile::remove(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"));
    }

    // A member of the role in its own data root (the role's name, or the one given: a second device of the
    // same account, or the same program started again), on the given Qt platform; null (with a warning) when it
    // did not enter the class. A student signs in as Mia unless another sign-in name and password are given.
    std::unique_ptr<Member> startMember(const QString &role, const QString &platform, const QString &root = QString(),
        const QString &user = QString(), const QString &password = QString())
    {
        const bool teacher = role == QLatin1String("teacher");
        const QString name
            = !user.isEmpty() ? user : (teacher ? QStringLiteral("olsen") : QStringLiteral("15500000001"));
        const QString secret = !password.isEmpty()
            ? password
            : (teacher ? QStringLiteral("pelto-olsen-1") : QStringLiteral("pelto-mia-1"));
        auto member = std::make_unique<Member>(
            role, name, secret, m_dir.filePath(root.isEmpty() ? role : root), scenarioPath(), platform);
        QString error;
        if (!member->start(&error)) {
            qWarning().noquote() << role << "did not enter the class:" << error;
            return nullptr;
        }
        return member;
    }

    // Kills the API server (as a crash would end it) and starts it again at the same address on the same data
    // folder; with forgetSessions its stored sessions are deleted first (a lost session table). Empty on success,
    // else what failed.
    QString restartApiServer(bool forgetSessions)
    {
        m_server.kill();
        m_server.waitForFinished(5000);
        if (forgetSessions && !QFile::remove(m_dir.filePath(QStringLiteral("server/sessions.sqlite"))))
            return QStringLiteral("no stored sessions to delete");
        QStringList arguments = m_server.arguments();
        arguments[arguments.indexOf(QStringLiteral("--port")) + 1] = QString::number(m_apiPort);
        arguments[arguments.indexOf(QStringLiteral("--broker-pid")) + 1] = QString::number(m_broker->processId());
        m_server.setArguments(arguments);
        m_server.start();
        if (!m_server.waitForStarted(5000))
            return m_server.errorString();
        QDeadlineTimer deadline(10000);
        while (!m_server.canReadLine() && m_server.state() == QProcess::Running && !deadline.hasExpired())
            m_server.waitForReadyRead(100);
        const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
        if (line != QStringLiteral("listening 127.0.0.1:%1").arg(m_apiPort))
            return QStringLiteral("the API server said: ") + line
                + QString::fromUtf8(m_server.readAllStandardError().right(2000));
        return {};
    }
    QString apiBaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_apiPort); }

    // The broker itself, for a test that stops and starts it again at the same address; null before start().
    pelto::test::MosquittoBroker *broker() const { return m_broker.get(); }
    QString brokerUri() const { return m_broker ? m_broker->uri() : QString(); }
    quint16 brokerPort() const { return m_broker ? m_broker->port() : quint16(0); }
    // The binding file the API server writes for the broker.
    QString bindingsPath() const { return m_dir.filePath(QStringLiteral("broker-bindings")); }
    // Everything the broker logged so far.
    QString brokerLog() { return m_broker ? m_broker->log() : QString(); }
    // The sign-in of the service's account on that broker.
    static QString serviceUser() { return QStringLiteral("pelto_service"); }
    QString servicePassword() const { return m_servicePassword; }

private:
    QString scenarioPath() const { return m_dir.filePath(QStringLiteral("engine-scenario.json")); }

    QTemporaryDir m_dir;
    QString m_caPath;
    QString m_servicePassword;
    QStringList m_serverArguments;
    QVector<QPair<QString, QString>> m_extraMembers; // uid, name
    int m_apiPort = 0;
    std::unique_ptr<pelto::test::MosquittoBroker> m_broker;
    QProcess m_server;
};

inline QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

// Whether the member sees the other one present, with its class window open.
inline bool inClassWith(const QJsonObject &state, const QString &uid)
{
    return strings(state.value(QStringLiteral("presenceJoined"))).contains(uid)
        && state.value(QStringLiteral("classWindowOpen")).toBool();
}

// How often the member saw the other one join.
inline int joinsOf(const QJsonObject &state, const QString &uid)
{
    return strings(state.value(QStringLiteral("presenceJoined"))).count(uid);
}

// Whether a chat row shows the phrase sent (the answer of "chat N"), in either of its languages.
inline bool chatShows(const QJsonObject &state, const QJsonObject &sent)
{
    for (const QString &text : strings(sent.value(QStringLiteral("texts")))) {
        for (const QString &row : strings(state.value(QStringLiteral("chatRows")))) {
            if (!text.isEmpty() && row.contains(text))
                return true;
        }
    }
    return false;
}

inline int pageOf(const QJsonObject &state)
{
    return state.value(QStringLiteral("board")).toObject().value(QStringLiteral("page")).toInt();
}

// Both members of a board class, on the display the test runs on: each has the other's presence and its lesson
// loaded, on page 1. Empty, or what went wrong.
inline QString startBoardClass(
    ClassServers &servers, std::unique_ptr<Member> &teacher, std::unique_ptr<Member> &student)
{
    const QString failed = servers.start();
    if (!failed.isEmpty())
        return failed;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    teacher = servers.startMember(QStringLiteral("teacher"), platform);
    student = servers.startMember(QStringLiteral("student"), platform);
    if (!teacher || !student)
        return QStringLiteral("a member program did not start");
    const auto ready = [](const QString &other) {
        return [other](const QJsonObject &s) {
            return strings(s.value(QStringLiteral("presenceJoined"))).contains(other)
                && s.value(QStringLiteral("board")).toObject().value(QStringLiteral("pageCount")).toInt() > 1;
        };
    };
    if (pageOf(teacher->awaitState(QStringLiteral("ready"), ready(kMiaUid))) != 1
        || pageOf(student->awaitState(QStringLiteral("ready"), ready(kTeacherUid))) != 1)
        return QStringLiteral("the members were not both in the class on page 1");
    return QString();
}

} // namespace e2e
