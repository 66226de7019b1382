// The broker of a local run as the API server sets it up: only logged-in users get in (with any of their
// live sessions), each with its own client id, reading and writing only its own topics and those of its
// classes, and writing classroom messages only as its own id.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/ServerClock.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

using pelto::test::MosquittoBroker;
using pelto::test::MqttTestPeer;

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kMia = QStringLiteral("20001"); // student of the class
const QString kOlsen = QStringLiteral("30001"); // its teacher
const QString kOutsider = QStringLiteral("20002"); // a student of other classes
const QString kOtherClass = QStringLiteral("50004"); // the outsider's class, with the same teacher
const QString kService = QStringLiteral("800001"); // the service's sender id
const QString kServiceUser = QStringLiteral("pelto_service");
const int kWait = 10000;

// A classroom message as the clients write it, signed with the given sender.
QByteArray envelope(const QString &sender, const QString &tag)
{
    return QStringLiteral(R"({"version":3,"sequence":1,"type":1,"src":1,"sender":"%1","uuid":"%2","data":{}})")
        .arg(sender, tag)
        .toUtf8();
}

QString channel(const QString &classId = kClassId)
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(classId);
}

QString p2p(const QString &uid, const QString &classId = kClassId)
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(uid, classId);
}

const QString kServerTopic = QStringLiteral("tp/pelto/signal/server");
const QString kHeartbeatTopic = QStringLiteral("tp/pelto/signal/user/heartbeat");

QString rtcChange(const QString &uid)
{
    return QStringLiteral("tp/pelto/signal/server/rtc/change/") + uid;
}

// A class-duration heartbeat as the clients write it.
QByteArray heartbeat(const QString &sender, const QString &userId, int duration = 60)
{
    return QStringLiteral(R"({"version":3,"type":630,"src":1,"sender":"%1","data":{"user_id":"%2","class_id":"50001",)"
                          R"("timestamp":"1","source":"12","duration":%3}})")
        .arg(sender, userId)
        .arg(duration)
        .toUtf8();
}

QString mqttUser(const QString &uid)
{
    return (uid == kOlsen ? QStringLiteral("username_teacher_") : QStringLiteral("username_student_")) + uid;
}

} // namespace

class TestApiServerBroker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void strangersRefused_data();
    void strangersRefused();
    void reading_data();
    void reading();
    void forgedWritesDropped_data();
    void forgedWritesDropped();
    void clientIdCannotBeTakenOver();
    void sendersChecked_data();
    void sendersChecked();
    void retainedRefused_data();
    void retainedRefused();
    void secondLoginKeepsTheFirst();
    void fewSessionsKeptPerUser();
    void idleSessionsLoseTheBroker();
    void logoutEndsTheSession_data();
    void logoutEndsTheSession();
    void restartEndsNoSession_data();
    void restartEndsNoSession();
    void emptyStoreDropsNobody_data();
    void emptyStoreDropsNobody();
    void keptSessionIsTheSession_data();
    void keptSessionIsTheSession();
    void keptSessionKeepsItsAge();

private:
    // Starts an API server on the files of a broker that uses the folder's "broker-*" files; its port, 0 on
    // failure. Its terminal goes to the test's, or into errorFile.
    quint16 startServer(QProcess &server, MosquittoBroker &broker, const QString &folder, const QStringList &extra = {},
        const QString &errorFile = QString());
    // Logs the user in over REST (sending the device's cookie of an earlier session, if any); the session
    // cookie, empty on failure.
    QString login(const QString &uid, quint16 port = 0, const QString &deviceCookie = QString());
    // Posts one key-value report with the session's cookie, as the program does; whether it was answered 200.
    bool reportKv(const QString &cookie, const QString &key, quint16 port = 0);
    // Asks for the student's record with the session, as a restarted program does; whether it was answered 200.
    bool askStudentInfo(const QString &cookie, quint16 port);
    // Joins the class over REST with the session.
    bool joinClass(const QString &cookie, quint16 port = 0);
    // A peer connected as the user with its cookie, once the broker has read the new files.
    std::unique_ptr<MqttTestPeer> connectAs(
        const QString &uid, const QString &clientId = QString(), const QString &cookie = QString());

    QTemporaryDir m_dir;
    std::unique_ptr<MosquittoBroker> m_broker;
    QProcess m_server;
    quint16 m_port = 0;
    QHash<QString, QString> m_cookies;
    QString m_servicePassword;
};

void TestApiServerBroker::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY(m_dir.isValid());
    pelto::test::trustTestCa();
    const QString passwords = m_dir.filePath(QStringLiteral("broker-passwords"));
    const QString bindings = m_dir.filePath(QStringLiteral("broker-bindings"));
    m_broker = std::make_unique<MosquittoBroker>();
    m_broker->useAccessFiles(passwords, m_dir.filePath(QStringLiteral("broker-acl")), bindings);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));

    QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
    QVERIFY(cert.open(QIODevice::WriteOnly));
    cert.write(pelto::test::serverCertificate().toPem());
    cert.close();
    QFile key(m_dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(pelto::test::serverKey().toPem());
    key.close();
    m_servicePassword = QStringLiteral("service-%1").arg(QRandomGenerator::system()->generate64(), 0, 16);
    QFile service(m_dir.filePath(QStringLiteral("broker-service")));
    QVERIFY(service.open(QIODevice::WriteOnly));
    service.write(kServiceUser.toUtf8() + '\n' + m_servicePassword.toUtf8() + '\n');
    service.close();
    m_port = startServer(m_server, *m_broker, m_dir.path());
    QVERIFY(m_port != 0);

    for (const QString &uid : {kMia, kOlsen, kOutsider}) {
        m_cookies.insert(uid, login(uid));
        QVERIFY2(!m_cookies.value(uid).isEmpty(), qPrintable(uid));
    }
    // The password and binding files hold hashes, never the cookies themselves.
    for (const QString &path : {passwords, bindings}) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray content = written.readAll();
        QVERIFY(content.contains(mqttUser(kMia).toUtf8() + (path == passwords ? ":" : " 20001 ") + "$7$101$"));
        for (const QString &cookie : m_cookies)
            QVERIFY(!content.contains(cookie.toUtf8()));
        QVERIFY(!content.contains(m_servicePassword.toUtf8()));
        QCOMPARE(written.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
}

quint16 TestApiServerBroker::startServer(QProcess &server, MosquittoBroker &broker, const QString &folder,
    const QStringList &extra, const QString &errorFile)
{
    const QDir dir(folder);
    server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    server.setArguments(
        QStringList {"--port", "0", "--mqtt", broker.uri(), "--cert", m_dir.filePath(QStringLiteral("cert.pem")),
            "--key", m_dir.filePath(QStringLiteral("key.pem")), "--broker-passwords",
            dir.filePath(QStringLiteral("broker-passwords")), "--broker-acl",
            dir.filePath(QStringLiteral("broker-acl")), "--broker-bindings",
            dir.filePath(QStringLiteral("broker-bindings")), "--broker-service",
            m_dir.filePath(QStringLiteral("broker-service")), "--broker-pid", QString::number(broker.processId())}
        + extra);
    if (errorFile.isEmpty()) {
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else {
        server.setProcessChannelMode(QProcess::SeparateChannels);
        server.setStandardErrorFile(errorFile);
    }
    server.start();
    if (!server.waitForStarted(5000))
        return 0;
    QDeadlineTimer deadline(10000);
    while (!server.canReadLine() && server.state() == QProcess::Running && !deadline.hasExpired())
        server.waitForReadyRead(100);
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    if (!line.startsWith(QLatin1String("listening 127.0.0.1:")))
        return 0;
    return quint16(line.section(QLatin1Char(':'), 1).toUInt());
}

void TestApiServerBroker::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    m_broker.reset();
}

QString TestApiServerBroker::login(const QString &uid, quint16 port, const QString &deviceCookie)
{
    static const QHash<QString, QPair<QString, QString>> accounts {
        {kMia, {QStringLiteral("15500000001"), QStringLiteral("e00246c38c03d2e2832c092e44944517")}},
        {kOutsider, {QStringLiteral("15500000002"), QStringLiteral("c187ce50a3c7f95706ee25f39dd6de43")}},
        {kOlsen, {QStringLiteral("olsen"), QStringLiteral("9fe163991c6219adb3a3c219bc94e2da")}}};
    const bool teacher = uid == kOlsen;
    QUrl url(QStringLiteral("https://127.0.0.1:%1/PTV1/%2/login")
                 .arg(port != 0 ? port : m_port)
                 .arg(teacher ? QStringLiteral("PcTeacher") : QStringLiteral("PcStudents")));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), accounts.value(uid).first);
    form.addQueryItem(QStringLiteral("password"), accounts.value(uid).second);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    if (!deviceCookie.isEmpty())
        request.setRawHeader("Cookie", "PHPSESSID=" + deviceCookie.toLatin1());
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(kWait))
        return {};
    reply->deleteLater();
    const auto cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    for (const QNetworkCookie &cookie : cookies) {
        if (cookie.name() == "PHPSESSID")
            return QString::fromLatin1(cookie.value());
    }
    return {};
}

bool TestApiServerBroker::joinClass(const QString &cookie, quint16 port)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/PTV1/PcClass/classInfo?cid=%2")
                                     .arg(port != 0 ? port : m_port)
                                     .arg(kClassId)));
    request.setRawHeader("Cookie", "PHPSESSID=" + cookie.toLatin1());
    QNetworkReply *reply = manager.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(kWait))
        return false;
    reply->deleteLater();
    return reply->readAll().contains("\"errorCode\":200");
}

std::unique_ptr<MqttTestPeer> TestApiServerBroker::connectAs(
    const QString &uid, const QString &clientId, const QString &cookie)
{
    auto peer = std::make_unique<MqttTestPeer>(clientId.isEmpty() ? QStringLiteral("client_peer_") + uid : clientId);
    const bool service = uid == kService;
    const QString user = service ? kServiceUser : mqttUser(uid);
    const QString password = service ? m_servicePassword : cookie.isEmpty() ? m_cookies.value(uid) : cookie;
    // The broker reads the files the login wrote when its signal comes through: tried until then.
    const bool connected = QTest::qWaitFor([&] { return peer->connectTo(m_broker->uri(), user, password); }, kWait);
    return connected ? std::move(peer) : nullptr;
}

void TestApiServerBroker::strangersRefused_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::newRow("anonymous") << QString() << QString();
    QTest::newRow("a member's name, no cookie") << mqttUser(kMia) << QStringLiteral("guess");
    QTest::newRow("a member's name, another user's cookie") << mqttUser(kMia) << QStringLiteral("<outsider>");
    QTest::newRow("an unknown user") << QStringLiteral("username_student_99999") << QStringLiteral("x");
}

void TestApiServerBroker::strangersRefused()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    if (password == QLatin1String("<outsider>"))
        password = m_cookies.value(kOutsider);
    // The logins' files are in force first, so a refusal is not just the broker being early.
    QVERIFY(connectAs(kMia));
    MqttTestPeer stranger(QStringLiteral("client_stranger"));
    QVERIFY(!stranger.connectTo(m_broker->uri(), userName, password));
    QVERIFY2(stranger.errorString().contains(QLatin1String("refused the connection: 5")),
        qPrintable(stranger.errorString()));
}

void TestApiServerBroker::reading_data()
{
    // The reader subscribes to the filter; the writer publishes on the topic, then a marker on a
    // topic both may use. The broker keeps one publisher's messages in order, so once the marker is
    // in, the message is in too or was withheld.
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("delivered");
    const QString server = QStringLiteral("tp/pelto/signal/server");
    QTest::newRow("student: own class") << kMia << channel() << kOlsen << channel() << channel() << true;
    QTest::newRow("student: own peer topic") << kMia << p2p(kMia) << kOlsen << p2p(kMia) << channel() << true;
    QTest::newRow("teacher: own peer topic") << kOlsen << p2p(kOlsen) << kMia << p2p(kOlsen) << channel() << true;
    QTest::newRow("teacher: the student's peer topic")
        << kOlsen << p2p(kMia) << kOlsen << p2p(kMia) << channel() << false;
    QTest::newRow("outsider: the class") << kOutsider << channel() << kOlsen << channel() << channel(kOtherClass)
                                         << false;
    QTest::newRow("outsider: everything")
        << kOutsider << QStringLiteral("#") << kOlsen << channel() << channel(kOtherClass) << false;
    QTest::newRow("outsider: every class") << kOutsider << QStringLiteral("tp/pelto/signal/channel/+/message") << kOlsen
                                           << channel() << channel(kOtherClass) << false;
    QTest::newRow("outsider: a peer topic of the class")
        << kOutsider << p2p(kMia) << kOlsen << p2p(kMia) << channel(kOtherClass) << false;
    QTest::newRow("outsider: own class") << kOutsider << channel(kOtherClass) << kOlsen << channel(kOtherClass)
                                         << channel(kOtherClass) << true;
    QTest::newRow("student: the server's topic") << kMia << server << kMia << server << channel() << false;
}

void TestApiServerBroker::reading()
{
    QFETCH(QString, reader);
    QFETCH(QString, filter);
    QFETCH(QString, writer);
    QFETCH(QString, topic);
    QFETCH(QString, marker);
    QFETCH(bool, delivered);
    const auto readerPeer = connectAs(reader);
    const auto writerPeer = reader == writer ? nullptr : connectAs(writer);
    MqttTestPeer *out = writerPeer ? writerPeer.get() : readerPeer.get();
    QVERIFY(readerPeer && out);
    QVERIFY(readerPeer->subscribe(filter, 1));
    if (marker != filter)
        QVERIFY(readerPeer->subscribe(marker, 1));
    QVERIFY(out->publish(topic, envelope(writer, QStringLiteral("message")), 1));
    QVERIFY(out->publish(marker, envelope(writer, QStringLiteral("marker")), 1));
    QTRY_VERIFY_WITH_TIMEOUT(!readerPeer->messagesOn(marker).isEmpty(), kWait);
    bool seen = false;
    for (const MqttTestPeer::Message &m : readerPeer->messages())
        seen = seen || m.payload == envelope(writer, QStringLiteral("message"));
    QCOMPARE(seen, delivered);
}

void TestApiServerBroker::forgedWritesDropped_data()
{
    QTest::addColumn<QString>("topic");
    QTest::newRow("the class") << channel();
    QTest::newRow("a member's peer topic") << p2p(kMia);
}

void TestApiServerBroker::forgedWritesDropped()
{
    QFETCH(QString, topic);
    const auto mia = connectAs(kMia);
    const auto olsen = connectAs(kOlsen);
    const auto outsider = connectAs(kOutsider);
    QVERIFY(mia && olsen && outsider);
    QVERIFY(mia->subscribe(topic, 1));
    // The broker refuses the write (it may also close the writer's connection).
    (void)outsider->publish(topic, envelope(kOutsider, QStringLiteral("forged kick")), 1);
    QVERIFY(olsen->publish(topic, envelope(kOlsen, QStringLiteral("from the teacher")), 1));
    QTRY_VERIFY_WITH_TIMEOUT(!mia->messages().isEmpty()
            && mia->messages().last().payload == envelope(kOlsen, QStringLiteral("from the teacher")),
        kWait);
    QCOMPARE(mia->messages().size(), 1);
}

void TestApiServerBroker::clientIdCannotBeTakenOver()
{
    const auto mia = connectAs(kMia, QStringLiteral("client_student_") + kMia);
    QVERIFY(mia);
    QVERIFY(mia->subscribe(channel(), 1));
    // Another user naming Mia's client id gets a session of its own name instead of hers.
    const auto outsider = connectAs(kOutsider, QStringLiteral("client_student_") + kMia);
    QVERIFY(outsider);
    const auto olsen = connectAs(kOlsen);
    QVERIFY(olsen);
    QVERIFY(olsen->publish(channel(), envelope(kOlsen, QStringLiteral("still there")), 1));
    QTRY_COMPARE_WITH_TIMEOUT(mia->messages().size(), 1, kWait);
    QVERIFY(!mia->connectionLost());
}

void TestApiServerBroker::sendersChecked_data()
{
    // The writer publishes the payload, then a message of its own id on the same topic: once that is in,
    // the first one is in too or was refused.
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("delivered");
    const QString teacherPeer = p2p(kOlsen);
    QTest::newRow("student as herself") << kMia << channel() << envelope(kMia, "x") << true;
    QTest::newRow("student as the teacher") << kMia << channel() << envelope(kOlsen, "x") << false;
    QTest::newRow("student as the service") << kMia << channel() << envelope(kService, "x") << false;
    QTest::newRow("student as the teacher, peer topic") << kMia << teacherPeer << envelope(kOlsen, "x") << false;
    QTest::newRow("student as the service, peer topic") << kMia << teacherPeer << envelope(kService, "x") << false;
    QTest::newRow("teacher as herself") << kOlsen << channel() << envelope(kOlsen, "x") << true;
    QTest::newRow("teacher as a student") << kOlsen << channel() << envelope(kMia, "x") << false;
    QTest::newRow("service as its id") << kService << channel() << envelope(kService, "x") << true;
    QTest::newRow("service as its id, peer topic") << kService << teacherPeer << envelope(kService, "x") << true;
    QTest::newRow("service as the teacher") << kService << channel() << envelope(kOlsen, "x") << false;
    QTest::newRow("no sender") << kMia << channel() << QByteArray(R"({"type":1,"data":{}})") << false;
    QTest::newRow("a number as sender") << kMia << channel() << QByteArray(R"({"type":1,"sender":20001})") << false;
    QTest::newRow("two senders") << kMia << channel() << QByteArray(R"({"sender":"20001","sender":"30001"})") << false;
    QTest::newRow("an escaped second sender")
        << kMia << channel() << QByteArray(R"({"sender":"20001","s\u0065nder":"30001"})") << false;
    QTest::newRow("her id spelt with an escape")
        << kMia << channel() << QByteArray(R"({"sender":"2000\u0031"})") << true;
    // A reader that stops at a NUL would read her own id; the clients read another.
    QTest::newRow("an escaped NUL after her id")
        << kMia << channel() << QByteArray(R"({"type":130,"sender":"20001\u0000","data":{"class_id":"50001"}})")
        << false;
    QTest::newRow("an escaped NUL and the teacher's id")
        << kMia << teacherPeer << QByteArray(R"({"type":602,"sender":"20001\u000030001","data":{}})") << false;
    QTest::newRow("an escaped NUL and the service's id")
        << kMia << channel() << QByteArray(R"({"type":682,"sender":"20001\u0000800001","data":{}})") << false;
    QTest::newRow("an escaped NUL in the data")
        << kMia << channel() << QByteArray(R"({"sender":"20001","data":{"text":"\u0000"}})") << false;
    QTest::newRow("a raw NUL after her id") << kMia << channel() << QByteArray("{\"sender\":\"20001\0\"}", 19) << false;
    QTest::newRow("service: an escaped NUL after its id")
        << kService << channel() << QByteArray(R"({"sender":"800001\u0000"})") << false;
    // The service reads the reports on the server topics as from their sender.
    QTest::newRow("server: a report as herself") << kMia << kServerTopic << envelope(kMia, "x") << true;
    QTest::newRow("server: a report as the teacher") << kMia << kServerTopic << envelope(kOlsen, "x") << false;
    QTest::newRow("server: an escaped NUL")
        << kMia << kServerTopic << QByteArray(R"({"type":610,"sender":"20001\u000030001"})") << false;
    QTest::newRow("engine-switch reply as the teacher") << kMia << rtcChange(kMia) << envelope(kOlsen, "x") << false;
    QTest::newRow("heartbeat as herself") << kMia << kHeartbeatTopic << heartbeat(kMia, kMia) << true;
    QTest::newRow("heartbeat for another member") << kMia << kHeartbeatTopic << heartbeat(kMia, kOutsider) << false;
    QTest::newRow("heartbeat as another member") << kMia << kHeartbeatTopic << heartbeat(kOutsider, kOutsider) << false;
    QTest::newRow("not JSON") << kMia << channel() << QByteArray("kick") << false;
    QTest::newRow("JSON and more") << kMia << channel() << QByteArray(R"({"sender":"20001"} {"sender":"30001"})")
                                   << false;
    QTest::newRow("too long") << kMia << channel()
                              << QByteArray(R"({"sender":"20001","pad":")"
                                     + QByteArray(MosquittoBroker::kMessageSizeLimit, 'a') + "\"}")
                              << false;
}

void TestApiServerBroker::sendersChecked()
{
    QFETCH(QString, writer);
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(bool, delivered);
    // One client id a user: the reader is another user than the writer; the service reads the server topics.
    const bool serverTopic = topic.startsWith(kServerTopic) || topic == kHeartbeatTopic;
    const QString reader = serverTopic ? kService : topic != channel() ? kOlsen : writer == kMia ? kOlsen : kMia;
    const auto readerPeer = connectAs(reader, QStringLiteral("client_reader"));
    const auto writerPeer = connectAs(writer);
    QVERIFY(readerPeer && writerPeer);
    QVERIFY(readerPeer->subscribe(topic, 1));
    const QString logBefore = m_broker->log();
    // Refused or not, the writer stays connected.
    QVERIFY(writerPeer->publish(topic, payload, 1));
    const QByteArray marker
        = topic == kHeartbeatTopic ? heartbeat(writer, writer, 1) : envelope(writer, QStringLiteral("marker"));
    QVERIFY2(writerPeer->publish(topic, marker, 1), qPrintable(writerPeer->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(
        !readerPeer->messages().isEmpty() && readerPeer->messages().constLast().payload == marker, kWait);
    QCOMPARE(readerPeer->messages().size(), delivered ? 2 : 1);
    // A refusal is in the broker's log, with the writer's user and bound id.
    const QString written = m_broker->log().mid(logBefore.size());
    const QString user = writer == kService ? kServiceUser : mqttUser(writer);
    // A message over the size limit never reaches the plugin: the broker drops it first.
    const bool tooLong = payload.size() > MosquittoBroker::kMessageSizeLimit;
    QVERIFY2(written.contains(QStringLiteral("pelto: refused a message of")) == (!delivered && !tooLong),
        qPrintable(written));
    if (!delivered && !tooLong)
        QVERIFY2(
            written.contains(QStringLiteral("(user %1, id %2) on %3").arg(user, writer, topic)), qPrintable(written));
}

void TestApiServerBroker::retainedRefused_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("subscriber");
    QTest::newRow("her leave on the class topic") << channel() << kOlsen;
    QTest::newRow("her leave on the teacher's peer topic") << p2p(kOlsen) << kOlsen;
}

void TestApiServerBroker::retainedRefused()
{
    QFETCH(QString, topic);
    QFETCH(QString, subscriber);
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub"));
    if (client.isEmpty())
        QSKIP("mosquitto_pub is not installed");
    QVERIFY(connectAs(kMia)); // her files are in force
    // Mia leaves with a retained 112, signed as herself: kept, it would show her gone to everyone who
    // subscribes later, at every re-entry.
    const QByteArray leave = R"({"version":3,"type":112,"src":1,"sender":"20001","data":{"classid":"50001"}})";
    const QString logBefore = m_broker->log();
    QProcess mia;
    mia.start(client,
        {QStringLiteral("-p"), QString::number(m_broker->port()), QStringLiteral("-u"), mqttUser(kMia),
            QStringLiteral("-P"), m_cookies.value(kMia), QStringLiteral("-q"), QStringLiteral("1"),
            QStringLiteral("-r"), QStringLiteral("-t"), topic, QStringLiteral("-m"), QString::fromUtf8(leave)});
    QVERIFY(mia.waitForFinished(kWait));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_broker->log()
            .mid(logBefore.size())
            .contains(QStringLiteral("(user %1, id %2) on %3: retained").arg(mqttUser(kMia), kMia, topic)),
        kWait);
    // A member subscribing afterwards gets nothing retained: only the marker she sends after subscribing.
    const auto reader = connectAs(subscriber, QStringLiteral("client_late"));
    QVERIFY(reader);
    QVERIFY(reader->subscribe(topic, 1));
    const auto miaPeer = connectAs(kMia);
    QVERIFY(miaPeer);
    const QByteArray marker = envelope(kMia, QStringLiteral("marker"));
    QVERIFY(miaPeer->publish(topic, marker, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!reader->messages().isEmpty() && reader->messages().constLast().payload == marker, kWait);
    QCOMPARE(reader->messages().size(), 1);
}

void TestApiServerBroker::secondLoginKeepsTheFirst()
{
    // Mia on her first device, in the class.
    const QString first = login(kMia);
    QVERIFY(joinClass(first));
    QVERIFY(connectAs(kMia, QStringLiteral("client_first"), first));
    // A second login (another device) and its class join: the first session still gets in, and so does
    // the second (the broker takes one connection a user at a time).
    const QString second = login(kMia);
    QVERIFY(!second.isEmpty() && second != first);
    QVERIFY(joinClass(second));
    QVERIFY(connectAs(kMia, QStringLiteral("client_second"), second));
    MqttTestPeer again(QStringLiteral("client_first_again"));
    QVERIFY2(again.connectTo(m_broker->uri(), mqttUser(kMia), first), qPrintable(again.errorString()));
    QVERIFY(again.publish(channel(), envelope(kMia, QStringLiteral("first still talks")), 1));
    // A class join of the first session does not take the second one's away either.
    QVERIFY(joinClass(first));
    MqttTestPeer secondAgain(QStringLiteral("client_second_again"));
    QVERIFY2(secondAgain.connectTo(m_broker->uri(), mqttUser(kMia), second), qPrintable(secondAgain.errorString()));
    // A new login on the second device replaces that device's session: its old cookie no longer opens the
    // broker, the first device's still does.
    const QString third = login(kMia, 0, second);
    QVERIFY(!third.isEmpty() && third != second);
    MqttTestPeer stale(QStringLiteral("client_stale"));
    QVERIFY(QTest::qWaitFor([&] { return !stale.connectTo(m_broker->uri(), mqttUser(kMia), second); }, kWait));
    MqttTestPeer firstAgain(QStringLiteral("client_first_once_more"));
    QVERIFY2(firstAgain.connectTo(m_broker->uri(), mqttUser(kMia), first), qPrintable(firstAgain.errorString()));
}

void TestApiServerBroker::fewSessionsKeptPerUser()
{
    // The outsider logs in again and again (every program start logs in anew); his first device stays
    // connected meanwhile. The server keeps his five sessions used last, the broker tries only those at his
    // connects, and the connection of a session that ended goes at once.
    const int sessionsKept = 5;
    const QString first = login(kOutsider);
    QVERIFY(!first.isEmpty());
    const auto firstDevice = connectAs(kOutsider, QStringLiteral("client_first_device"), first);
    QVERIFY(firstDevice);
    QStringList cookies {first};
    for (int i = 0; i < 3 * sessionsKept; ++i) {
        cookies << login(kOutsider);
        QVERIFY(!cookies.constLast().isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(firstDevice->connectionLost(), kWait);
    QFile bindings(m_dir.filePath(QStringLiteral("broker-bindings")));
    QVERIFY(bindings.open(QIODevice::ReadOnly));
    QByteArray line;
    for (const QByteArray &l : bindings.readAll().split('\n')) {
        if (l.startsWith(mqttUser(kOutsider).toUtf8() + ' '))
            line = l;
    }
    QCOMPARE(line.count(" $7$"), sessionsKept);
    // (The broker reads the last files when their signal comes through: asked until then.)
    for (int i = 0; i < cookies.size(); ++i) {
        const bool kept = i >= cookies.size() - sessionsKept;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         MqttTestPeer probe(QStringLiteral("client_probe"));
                         const bool in = probe.connectTo(m_broker->uri(), mqttUser(kOutsider), cookies.at(i));
                         probe.disconnectFrom();
                         return in == kept;
                     },
                     kWait),
            qPrintable(QStringLiteral("session %1").arg(i)));
    }
    m_cookies.insert(kOutsider, cookies.constLast());
    // Members of the class were not touched by it.
    const auto mia = connectAs(kMia);
    const auto olsen = connectAs(kOlsen);
    QVERIFY(mia && olsen);
    QVERIFY(mia->subscribe(channel(), 1));
    QVERIFY(olsen->publish(channel(), envelope(kOlsen, QStringLiteral("round trip")), 1));
    QTRY_COMPARE_WITH_TIMEOUT(mia->messages().size(), 1, kWait);
}

void TestApiServerBroker::idleSessionsLoseTheBroker()
{
    // A broker and server of their own, so the short idle time touches no other test's sessions. The server's
    // clock is the test's: it stands still until the test moves it, however slow the machine.
    const QString folder = m_dir.filePath(QStringLiteral("idle"));
    QVERIFY(QDir().mkpath(folder));
    const QString clockPath = folder + QStringLiteral("/clock");
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    QVERIFY(pelto::test::setServerClock(clockPath, start));
    MosquittoBroker broker;
    broker.useAccessFiles(folder + QStringLiteral("/broker-passwords"), folder + QStringLiteral("/broker-acl"),
        folder + QStringLiteral("/broker-bindings"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QProcess server;
    const quint16 port = startServer(server, broker, folder,
        {QStringLiteral("--session-idle-secs"), QStringLiteral("2"), QStringLiteral("--clock-file"), clockPath});
    QVERIFY(port != 0);
    const QString cookie = login(kOutsider, port);
    QVERIFY(!cookie.isEmpty());
    // Used just now, by the server's clock: the broker takes the cookie.
    MqttTestPeer early(QStringLiteral("client_idle"));
    QVERIFY(QTest::qWaitFor([&] { return early.connectTo(broker.uri(), mqttUser(kOutsider), cookie); }, kWait));
    // Unused for longer than the idle time: the session ends without any call, and the broker refuses its cookie.
    QVERIFY(pelto::test::setServerClock(clockPath, start + 3));
    MqttTestPeer late(QStringLiteral("client_idle_late"));
    QVERIFY(QTest::qWaitFor([&] { return !late.connectTo(broker.uri(), mqttUser(kOutsider), cookie); }, kWait));
    server.kill();
    server.waitForFinished(5000);
}

bool TestApiServerBroker::askStudentInfo(const QString &cookie, quint16 port)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/PTV1/PcStudents/info").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Cookie", "PHPSESSID=" + cookie.toLatin1());
    QNetworkReply *reply = manager.post(request, QByteArray());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(kWait))
        return false;
    reply->deleteLater();
    return reply->readAll().contains("\"errorCode\":200");
}

bool TestApiServerBroker::reportKv(const QString &cookie, const QString &key, quint16 port)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/PTV1/Public/kv").arg(port != 0 ? port : m_port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setRawHeader("Cookie", "PHPSESSID=" + cookie.toLatin1());
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("json_str"),
        QStringLiteral(R"([{"key":"%1","type":"win/student/1.0.0/event","value":"1"}])").arg(key));
    QNetworkReply *reply = manager.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(kWait))
        return false;
    reply->deleteLater();
    return reply->readAll().contains("\"errorCode\":200");
}

void TestApiServerBroker::logoutEndsTheSession_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ends");
    QTest::newRow("log-out") << QStringLiteral("user/logout") << true;
    QTest::newRow("other report") << QStringLiteral("class/exit") << false;
}

void TestApiServerBroker::logoutEndsTheSession()
{
    QFETCH(QString, key);
    QFETCH(bool, ends);
    // Mia on a second device, in the class and connected; her first device's session is m_cookies'.
    const QString cookie = login(kMia);
    QVERIFY(joinClass(cookie));
    auto live = connectAs(kMia, QStringLiteral("client_logging_out"), cookie);
    QVERIFY(live);
    QVERIFY(live->subscribe(channel(), 1));

    QVERIFY(reportKv(cookie, key));

    if (ends) {
        // The live connection goes at once, the cookie no longer opens the broker nor the REST calls.
        QTRY_VERIFY_WITH_TIMEOUT(live->connectionLost(), kWait);
        MqttTestPeer stale(QStringLiteral("client_after_logout"));
        QVERIFY(QTest::qWaitFor([&] { return !stale.connectTo(m_broker->uri(), mqttUser(kMia), cookie); }, kWait));
        QVERIFY(!joinClass(cookie));
    } else {
        // Nothing was rewritten, so nothing can drop the connection: it still writes, the session still answers.
        QVERIFY(live->publish(channel(), envelope(kMia, QStringLiteral("still in")), 1));
        QVERIFY(!live->connectionLost());
        QVERIFY(joinClass(cookie));
    }
    live.reset();
    // Her other device is not touched.
    const auto other = connectAs(kMia, QStringLiteral("client_other_device"));
    QVERIFY(other);
    QVERIFY(other->publish(channel(), envelope(kMia, QStringLiteral("other device talks")), 1));
}

void TestApiServerBroker::restartEndsNoSession_data()
{
    QTest::addColumn<bool>("crash"); // killed, else stopped with SIGTERM
    QTest::newRow("the server crashes") << true;
    QTest::newRow("the server is stopped") << false;
}

void TestApiServerBroker::restartEndsNoSession()
{
    QFETCH(bool, crash);
    // A broker and server of their own; the server keeps its sessions in its data folder.
    const QString folder = m_dir.filePath(crash ? QStringLiteral("restart-crash") : QStringLiteral("restart-stop"));
    QVERIFY(QDir().mkpath(folder));
    MosquittoBroker broker;
    broker.useAccessFiles(folder + QStringLiteral("/broker-passwords"), folder + QStringLiteral("/broker-acl"),
        folder + QStringLiteral("/broker-bindings"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const QStringList dataDir {QStringLiteral("--data-dir"), folder + QStringLiteral("/server")};
    QProcess server;
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    quint16 port = startServer(server, broker, folder, dataDir);
    QVERIFY(port != 0);
    const auto connect = [&broker](const QString &uid, const QString &cookie) {
        auto peer = std::make_unique<MqttTestPeer>(QStringLiteral("client_peer_") + uid);
        const bool in = QTest::qWaitFor([&] { return peer->connectTo(broker.uri(), mqttUser(uid), cookie); }, kWait);
        return in ? std::move(peer) : nullptr;
    };

    // The teacher and Mia in class, connected to the broker.
    const QString olsenCookie = login(kOlsen, port);
    const QString miaCookie = login(kMia, port);
    QVERIFY(joinClass(olsenCookie, port) && joinClass(miaCookie, port));
    const auto olsen = connect(kOlsen, olsenCookie);
    const auto mia = connect(kMia, miaCookie);
    QVERIFY(olsen && mia);
    QVERIFY(mia->subscribe(channel(), 1));
    QVERIFY(olsen->publish(channel(), envelope(kOlsen, QStringLiteral("before")), 1));
    QTRY_COMPARE_WITH_TIMEOUT(mia->messages().size(), 1, kWait);

    // The store holds neither cookie, and only its owner reads it.
    QFile store(folder + QStringLiteral("/server/sessions.sqlite"));
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QByteArray stored = store.readAll();
    QVERIFY(!stored.contains(olsenCookie.toLatin1()) && !stored.contains(miaCookie.toLatin1()));
    QCOMPARE(store.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // A second server on the same folder would keep a table of its own and write the broker's files over the
    // first one's: it does not start.
    QProcess second;
    QCOMPARE(startServer(second, broker, folder, dataDir), quint16(0));
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kWait);
    QCOMPARE(second.exitCode(), 1);

    // The server goes and comes back; another member then logs in (the broker's files are written again).
    if (crash)
        server.kill();
    else
        server.terminate();
    QVERIFY(server.waitForFinished(kWait));
    port = startServer(server, broker, folder, dataDir);
    QVERIFY(port != 0);
    const QString leoCookie = login(kOutsider, port);
    QVERIFY(!leoCookie.isEmpty());
    QVERIFY(connect(kOutsider, leoCookie));

    // The class goes on: both connections stay, messages still go between them, and both sessions still answer
    // the REST calls and open the broker.
    QVERIFY(olsen->publish(channel(), envelope(kOlsen, QStringLiteral("after")), 1));
    QTRY_COMPARE_WITH_TIMEOUT(mia->messages().size(), 2, kWait);
    QVERIFY(!olsen->connectionLost() && !mia->connectionLost());
    QVERIFY(joinClass(olsenCookie, port) && joinClass(miaCookie, port));
    MqttTestPeer again(QStringLiteral("client_mia_again"));
    QVERIFY(again.connectTo(broker.uri(), mqttUser(kMia), miaCookie));
}

void TestApiServerBroker::emptyStoreDropsNobody_data()
{
    QTest::addColumn<QString>("comesBack"); // how the server comes back
    QTest::newRow("on a new data folder") << "new";
    QTest::newRow("with its sessions file emptied") << "emptied";
    QTest::newRow("without a data folder") << "none";
}

void TestApiServerBroker::emptyStoreDropsNobody()
{
    QFETCH(QString, comesBack);
    // A broker and server of their own; the server keeps its sessions in its data folder.
    const QString folder = m_dir.filePath(QStringLiteral("empty-") + comesBack);
    QVERIFY(QDir().mkpath(folder));
    MosquittoBroker broker;
    broker.useAccessFiles(folder + QStringLiteral("/broker-passwords"), folder + QStringLiteral("/broker-acl"),
        folder + QStringLiteral("/broker-bindings"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QProcess server;
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    quint16 port
        = startServer(server, broker, folder, {QStringLiteral("--data-dir"), folder + QStringLiteral("/server")});
    QVERIFY(port != 0);
    const auto connect = [&broker](const QString &uid, const QString &cookie) {
        auto peer = std::make_unique<MqttTestPeer>(QStringLiteral("client_peer_") + uid);
        const bool in = QTest::qWaitFor([&] { return peer->connectTo(broker.uri(), mqttUser(uid), cookie); }, kWait);
        return in ? std::move(peer) : nullptr;
    };

    // The teacher and Mia in class, connected to the broker.
    const QString olsenCookie = login(kOlsen, port);
    const QString miaCookie = login(kMia, port);
    QVERIFY(joinClass(olsenCookie, port) && joinClass(miaCookie, port));
    const auto olsen = connect(kOlsen, olsenCookie);
    const auto mia = connect(kMia, miaCookie);
    QVERIFY(olsen && mia);
    QVERIFY(mia->subscribe(channel(), 1));
    QVERIFY(olsen->publish(channel(), envelope(kOlsen, QStringLiteral("before")), 1));
    QTRY_COMPARE_WITH_TIMEOUT(mia->messages().size(), 1, kWait);

    // The server stops and comes back knowing none of their sessions; another member then logs in (the broker's
    // files are written again and read).
    server.terminate();
    QVERIFY(server.waitForFinished(kWait));
    QStringList dataDir;
    if (comesBack == QLatin1String("new")) {
        dataDir << QStringLiteral("--data-dir") << folder + QStringLiteral("/other");
    } else if (comesBack == QLatin1String("emptied")) {
        dataDir << QStringLiteral("--data-dir") << folder + QStringLiteral("/server");
        QFile store(folder + QStringLiteral("/server/sessions.sqlite"));
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    const QString terminal = folder + QStringLiteral("/terminal");
    port = startServer(server, broker, folder, dataDir, terminal);
    QVERIFY(port != 0);
    const QString leoCookie = login(kOutsider, port);
    QVERIFY(!leoCookie.isEmpty());
    QVERIFY(connect(kOutsider, leoCookie));

    // The class goes on: both connections stay and messages still go between them; the server said why.
    QVERIFY(olsen->publish(channel(), envelope(kOlsen, QStringLiteral("after")), 1));
    QTRY_COMPARE_WITH_TIMEOUT(mia->messages().size(), 2, kWait);
    QVERIFY(!olsen->connectionLost() && !mia->connectionLost());
    QFile said(terminal);
    QVERIFY(said.open(QIODevice::ReadOnly));
    QVERIFY2(said.readAll().contains("the broker's files let in 2 sessions of 2 users that this server does not hold"),
        qPrintable(terminal));
}

void TestApiServerBroker::keptSessionIsTheSession_data()
{
    QTest::addColumn<bool>("logsOut"); // with her cookie after the restart: a log-out, else a class join
    QTest::newRow("she logs out") << true;
    QTest::newRow("she joins the class") << false;
}

void TestApiServerBroker::keptSessionIsTheSession()
{
    QFETCH(bool, logsOut);
    // A broker and server of their own; the server keeps its sessions in its data folder.
    const QString folder = m_dir.filePath(logsOut ? QStringLiteral("kept-logout") : QStringLiteral("kept-join"));
    QVERIFY(QDir().mkpath(folder));
    MosquittoBroker broker;
    broker.useAccessFiles(folder + QStringLiteral("/broker-passwords"), folder + QStringLiteral("/broker-acl"),
        folder + QStringLiteral("/broker-bindings"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QProcess server;
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    const QStringList dataDir {QStringLiteral("--data-dir"), folder + QStringLiteral("/server")};
    quint16 port = startServer(server, broker, folder, dataDir);
    QVERIFY(port != 0);
    const auto connect = [&broker](const QString &uid, const QString &cookie, const QString &clientId) {
        auto peer = std::make_unique<MqttTestPeer>(clientId);
        const bool in = QTest::qWaitFor([&] { return peer->connectTo(broker.uri(), mqttUser(uid), cookie); }, kWait);
        return in ? std::move(peer) : nullptr;
    };

    // The teacher and Mia in class, connected to the broker.
    const QString olsenCookie = login(kOlsen, port);
    const QString miaCookie = login(kMia, port);
    QVERIFY(joinClass(olsenCookie, port) && joinClass(miaCookie, port));
    const auto olsen = connect(kOlsen, olsenCookie, QStringLiteral("client_kept_olsen"));
    const auto mia = connect(kMia, miaCookie, QStringLiteral("client_kept_mia"));
    QVERIFY(olsen && mia);

    // The server comes back on an emptied store: it keeps both sessions from the broker's files.
    server.terminate();
    QVERIFY(server.waitForFinished(kWait));
    QFile store(folder + QStringLiteral("/server/sessions.sqlite"));
    QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.close();
    port = startServer(server, broker, folder, dataDir);
    QVERIFY(port != 0);

    if (logsOut) {
        // Her log-out ends her session: her connection goes, and her cookie opens neither the broker (also after
        // another member's login wrote the files again) nor the REST calls.
        QVERIFY(reportKv(miaCookie, QStringLiteral("user/logout"), port));
        QTRY_VERIFY_WITH_TIMEOUT(mia->connectionLost(), kWait);
        QVERIFY(!login(kOutsider, port).isEmpty());
        MqttTestPeer stale(QStringLiteral("client_kept_stale"));
        QVERIFY(QTest::qWaitFor([&] { return !stale.connectTo(broker.uri(), mqttUser(kMia), miaCookie); }, kWait));
        QVERIFY(!joinClass(miaCookie, port));
    } else {
        // Her cookie is her session: the class join is answered, and her connections stay and come in.
        QVERIFY(joinClass(miaCookie, port));
        QVERIFY(mia->publish(channel(), envelope(kMia, QStringLiteral("still in")), 1));
        QVERIFY(connect(kMia, miaCookie, QStringLiteral("client_kept_mia_again")));
    }
    // The teacher's session is not touched either way.
    QVERIFY(joinClass(olsenCookie, port));
    QVERIFY(olsen->publish(channel(), envelope(kOlsen, QStringLiteral("teacher still in")), 1));
    QVERIFY(!olsen->connectionLost());
}

void TestApiServerBroker::keptSessionKeepsItsAge()
{
    // A broker and server of their own, with a short idle time on the test's clock.
    const QString folder = m_dir.filePath(QStringLiteral("kept-age"));
    QVERIFY(QDir().mkpath(folder));
    const QString clockPath = folder + QStringLiteral("/clock");
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    QVERIFY(pelto::test::setServerClock(clockPath, start));
    MosquittoBroker broker;
    broker.useAccessFiles(folder + QStringLiteral("/broker-passwords"), folder + QStringLiteral("/broker-acl"),
        folder + QStringLiteral("/broker-bindings"));
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QProcess server;
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    const QStringList extra {QStringLiteral("--data-dir"), folder + QStringLiteral("/server"),
        QStringLiteral("--session-idle-secs"), QStringLiteral("100"), QStringLiteral("--clock-file"), clockPath};
    quint16 port = startServer(server, broker, folder, extra);
    QVERIFY(port != 0);
    // Mia logs in. (The broker takes one connection of hers at a time: each probe replaces the one before.)
    const QString cookie = login(kMia, port);
    QVERIFY(!cookie.isEmpty());
    const auto probe = [&](bool expected) {
        return QTest::qWaitFor(
            [&] {
                MqttTestPeer peer(QStringLiteral("client_age_probe"));
                const bool in = peer.connectTo(broker.uri(), mqttUser(kMia), cookie);
                peer.disconnectFrom();
                return in == expected;
            },
            kWait);
    };
    // The server comes back on an emptied store, at the given time of its clock.
    const auto restart = [&](qint64 at) {
        server.terminate();
        QVERIFY(server.waitForFinished(kWait));
        QFile store(folder + QStringLiteral("/server/sessions.sqlite"));
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        store.close();
        QVERIFY(pelto::test::setServerClock(clockPath, start + at));
        port = startServer(server, broker, folder, extra);
        QVERIFY(port != 0);
    };

    // Kept 60 s and 90 s after her last use; then her program asks the server for her record.
    restart(60);
    QVERIFY(probe(true));
    restart(90);
    QVERIFY(probe(true));
    QVERIFY(askStudentInfo(cookie, port));
    // Kept 60 s after that use; 170 s after it, longer than the idle time, her session has ended: no restart made
    // it new again. Her connection goes, and her cookie no longer opens the broker.
    restart(150);
    QVERIFY(probe(true));
    MqttTestPeer live(QStringLiteral("client_age_live"));
    QVERIFY(live.connectTo(broker.uri(), mqttUser(kMia), cookie));
    restart(260);
    QTRY_VERIFY_WITH_TIMEOUT(live.connectionLost(), kWait);
    QVERIFY(probe(false));
}

PELTO_QTEST_GUILESS_MAIN(TestApiServerBroker)
#include "tst_apiserverbroker.moc"
