// A broker's hiccup never ends a class: the broker of a running class (the teacher's and Mia's programs) restarts
// before its bindings file is readable, so it refuses every connect as an unknown user; a few refusals later the
// bindings are back and the broker reloads them. Neither program takes a refusal for another device: both keep
// trying, backing off, and come back into the class by themselves (presence again on both sides, chat lines going
// both ways), with their class windows open all along.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

// Several reconnects with their back-off: a program that still tried would be in again within it.
constexpr int kComeBackMs = 90000;

// The class's two servers, as ClassServers starts them, with the broker in the test's hands so that it can be
// restarted at the same address.
class RestartableServers
{
public:
    ~RestartableServers() { stop(); }

    QString start()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        if (qEnvironmentVariableIsSet("PELTO_E2E_KEEP")) {
            m_dir.setAutoRemove(false);
            qInfo().noquote() << "the class's files stay in" << m_dir.path();
        }
        const QString certFile = m_dir.filePath(QStringLiteral("cert.pem"));
        const QString keyFile = m_dir.filePath(QStringLiteral("key.pem"));
        const QString caFile = m_dir.filePath(QStringLiteral("ca.pem"));
        if (!write(certFile, pelto::test::serverCertificate().toPem())
            || !write(keyFile, pelto::test::serverKey().toPem())
            || !write(caFile, pelto::test::testCaCertificate().toPem()))
            return QStringLiteral("cannot write the certificates");

        const QString passwords = m_dir.filePath(QStringLiteral("broker-passwords"));
        const QString acl = m_dir.filePath(QStringLiteral("broker-acl"));
        m_broker = std::make_unique<pelto::test::MosquittoBroker>();
        m_broker->enableTls(certFile, keyFile);
        m_broker->useAccessFiles(passwords, acl, bindingsPath());
        if (!m_broker->start())
            return m_broker->errorString();
        const QString servicePassword = QString::number(QRandomGenerator::system()->generate64(), 16);
        const QString serviceFile = m_dir.filePath(QStringLiteral("broker-service"));
        if (!write(serviceFile, QByteArray("pelto_service\n") + servicePassword.toUtf8() + '\n'))
            return QStringLiteral("cannot write the service's sign-in");

        m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
        m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--mqtt"),
            m_broker->tlsUri(), QStringLiteral("--cert"), certFile, QStringLiteral("--key"), keyFile,
            QStringLiteral("--data-dir"), m_dir.filePath(QStringLiteral("server")),
            QStringLiteral("--broker-passwords"), passwords, QStringLiteral("--broker-acl"), acl,
            QStringLiteral("--broker-bindings"), bindingsPath(), QStringLiteral("--broker-service"), serviceFile,
            QStringLiteral("--broker-pid"), QString::number(m_broker->processId())});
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
        const QString baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(line.section(QLatin1Char(':'), 1).toInt());

        const QJsonArray members {
            QJsonObject {{QStringLiteral("uid"), kTeacherUid}, {QStringLiteral("name"), QStringLiteral("Ms Olsen")}},
            QJsonObject {{QStringLiteral("uid"), kMiaUid}, {QStringLiteral("name"), QStringLiteral("Mia")}}};
        if (!write(scenarioPath(),
                QJsonDocument(QJsonObject {{QStringLiteral("channels"), QJsonObject {{kClassId, members}}}}).toJson()))
            return QStringLiteral("cannot write the engine scenario");

        QFile::remove(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"));
        QSettings dev(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"), QSettings::IniFormat);
        dev.setValue(QStringLiteral("api_server"), baseUrl);
        dev.setValue(QStringLiteral("mqtt"), m_broker->tlsUri());
        dev.setValue(QStringLiteral("ca_certificates"), caFile);
        dev.setValue(QStringLiteral("open_class"), kClassId);
        dev.sync();
        return dev.status() == QSettings::NoError ? QString() : QStringLiteral("dev_config.ini not written");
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

    std::unique_ptr<Member> startMember(const QString &role)
    {
        const bool teacher = role == QLatin1String("teacher");
        auto member = std::make_unique<Member>(role, teacher ? QStringLiteral("olsen") : QStringLiteral("15500000001"),
            teacher ? QStringLiteral("pelto-olsen-1") : QStringLiteral("pelto-mia-1"), m_dir.filePath(role),
            scenarioPath(), QStringLiteral("offscreen"));
        QString error;
        if (!member->start(&error)) {
            qWarning().noquote() << role << "did not enter the class:" << error;
            return nullptr;
        }
        return member;
    }

    pelto::test::MosquittoBroker *broker() const { return m_broker.get(); }
    QString bindingsPath() const { return m_dir.filePath(QStringLiteral("broker-bindings")); }
    QString brokerLog() { return m_broker ? m_broker->log() : QString(); }

private:
    static bool write(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    }
    QString scenarioPath() const { return m_dir.filePath(QStringLiteral("engine-scenario.json")); }

    QTemporaryDir m_dir;
    std::unique_ptr<pelto::test::MosquittoBroker> m_broker;
    QProcess m_server;
};

bool inClassWith(const QJsonObject &state, const QString &uid)
{
    return strings(state.value(QStringLiteral("presenceJoined"))).contains(uid)
        && state.value(QStringLiteral("classWindowOpen")).toBool();
}

int joinsOf(const QJsonObject &state, const QString &uid)
{
    return strings(state.value(QStringLiteral("presenceJoined"))).count(uid);
}

bool chatShows(const QJsonObject &state, const QJsonObject &sent)
{
    for (const QString &text : strings(sent.value(QStringLiteral("texts")))) {
        for (const QString &row : strings(state.value(QStringLiteral("chatRows")))) {
            if (!text.isEmpty() && row.contains(text))
                return true;
        }
    }
    return false;
}

} // namespace

class TestBrokerRestart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void classComesBackAfterTheBrokerRestarts();

private:
    QJsonObject stateOf(Member *member, const QString &step)
    {
        return member->ask(QStringLiteral("state ") + step).value(QStringLiteral("detail")).toObject();
    }
    // The broker's refusals of the user's connects since the log's mark.
    int refusalsOf(const QString &userName, int mark)
    {
        return m_servers.brokerLog().mid(mark).count(
            QStringLiteral("pelto: refused login of unknown user ") + userName);
    }

    RestartableServers m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_mia;
};

void TestBrokerRestart::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    pelto::test::trustTestCa();
    const QString failed = m_servers.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestBrokerRestart::cleanupTestCase()
{
    m_servers.stop();
}

void TestBrokerRestart::cleanup()
{
    showLogsOfFailedStep({m_teacher.get(), m_mia.get()});
    if (QTest::currentTestFailed())
        qWarning().noquote() << m_servers.brokerLog().right(6000);
    m_mia.reset();
    m_teacher.reset();
}

void TestBrokerRestart::classComesBackAfterTheBrokerRestarts()
{
    m_teacher = m_servers.startMember(QStringLiteral("teacher"));
    m_mia = m_servers.startMember(QStringLiteral("student"));
    QVERIFY(m_teacher && m_mia);
    Member *teacher = m_teacher.get();
    Member *mia = m_mia.get();
    QVERIFY(inClassWith(
        teacher->awaitState(QStringLiteral("mia-in"), [](const QJsonObject &s) { return inClassWith(s, kMiaUid); }),
        kMiaUid));
    QVERIFY(inClassWith(
        mia->awaitState(QStringLiteral("teacher-in"), [](const QJsonObject &s) { return inClassWith(s, kTeacherUid); }),
        kTeacherUid));
    const int teacherSawMia = joinsOf(stateOf(teacher, QStringLiteral("before-restart")), kMiaUid);
    const int miaSawTeacher = joinsOf(stateOf(mia, QStringLiteral("before-restart")), kTeacherUid);

    // The broker restarts before its bindings file is there: it knows no user and refuses every connect.
    pelto::test::MosquittoBroker *broker = m_servers.broker();
    const QString bindings = m_servers.bindingsPath();
    const QString away = bindings + QStringLiteral(".away");
    broker->stop();
    QVERIFY(QFile::rename(bindings, away));
    const int mark = m_servers.brokerLog().size();
    QVERIFY2(broker->start(), qPrintable(broker->errorString()));

    // Both programs are refused, and keep trying: a refusal is no proof that another device took the class.
    const QString teacherUser = QStringLiteral("username_teacher_") + kTeacherUid;
    const QString miaUser = QStringLiteral("username_student_") + kMiaUid;
    QTRY_VERIFY_WITH_TIMEOUT(refusalsOf(teacherUser, mark) >= 2 && refusalsOf(miaUser, mark) >= 2, kComeBackMs);
    for (Member *member : {teacher, mia}) {
        QVERIFY(stateOf(member, QStringLiteral("refused")).value(QStringLiteral("classWindowOpen")).toBool());
        QVERIFY(!member->logged(QStringLiteral("slot_onKicked")));
        QVERIFY(member->logged(QStringLiteral("newMqtt: the broker refused the connect of")));
    }

    // The bindings are back and the broker reads them: both programs come back into the class by themselves.
    QVERIFY(QFile::remove(bindings));
    QVERIFY(QFile::rename(away, bindings));
    QVERIFY(broker->reload());
    QDeadlineTimer comeBack(kComeBackMs);
    QJsonObject teacherState;
    QJsonObject miaState;
    do {
        teacherState = stateOf(teacher, QStringLiteral("back"));
        miaState = stateOf(mia, QStringLiteral("back"));
        if (joinsOf(teacherState, kMiaUid) > teacherSawMia && joinsOf(miaState, kTeacherUid) > miaSawTeacher)
            break;
        QTest::qWait(200);
    } while (!comeBack.hasExpired());
    QVERIFY2(joinsOf(teacherState, kMiaUid) > teacherSawMia, "the teacher never saw Mia come back");
    QVERIFY2(joinsOf(miaState, kTeacherUid) > miaSawTeacher, "Mia never saw the teacher come back");
    QVERIFY(inClassWith(teacherState, kMiaUid));
    QVERIFY(inClassWith(miaState, kTeacherUid));

    // The class goes on: lines sent now arrive on the other side, both ways.
    const QJsonObject fromMia = mia->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!fromMia.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(teacher->awaitState(
                          QStringLiteral("chat-from-mia"), [&](const QJsonObject &s) { return chatShows(s, fromMia); }),
        fromMia));
    const QJsonObject fromTeacher = teacher->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!fromTeacher.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(mia->awaitState(QStringLiteral("chat-from-teacher"),
                          [&](const QJsonObject &s) { return chatShows(s, fromTeacher); }),
        fromTeacher));
    for (Member *member : {teacher, mia}) {
        QVERIFY(stateOf(member, QStringLiteral("end")).value(QStringLiteral("classWindowOpen")).toBool());
        QVERIFY(!member->logged(QStringLiteral("slot_onKicked")));
        QVERIFY(member->logged(QStringLiteral("newMqtt: a broker let the session in after")));
    }

    QVERIFY(mia->stop());
    QVERIFY(teacher->stop());
}

PELTO_QTEST_MAIN(TestBrokerRestart)
#include "tst_brokerrestart.moc"
