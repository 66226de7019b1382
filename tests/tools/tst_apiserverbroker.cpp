// The broker of a local run as the API server sets it up: only logged-in users get in, each with its
// own client id, reading and writing only its own topics and those of its classes.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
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
const int kWait = 10000;

QString channel(const QString &classId = kClassId)
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(classId);
}

QString p2p(const QString &uid, const QString &classId = kClassId)
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(uid, classId);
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

private:
    // Logs the user in over REST; the session cookie, empty on failure.
    QString login(const QString &uid);
    // A peer connected as the user with its cookie, once the broker has read the new files.
    std::unique_ptr<MqttTestPeer> connectAs(const QString &uid, const QString &clientId = QString());

    QTemporaryDir m_dir;
    std::unique_ptr<MosquittoBroker> m_broker;
    QProcess m_server;
    quint16 m_port = 0;
    QHash<QString, QString> m_cookies;
};

void TestApiServerBroker::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY(m_dir.isValid());
    pelto::test::trustTestCa();
    const QString passwords = m_dir.filePath(QStringLiteral("broker-passwords"));
    const QString acl = m_dir.filePath(QStringLiteral("broker-acl"));
    m_broker = std::make_unique<MosquittoBroker>();
    m_broker->useAccessFiles(passwords, acl);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));

    QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
    QVERIFY(cert.open(QIODevice::WriteOnly));
    cert.write(pelto::test::serverCertificate().toPem());
    cert.close();
    QFile key(m_dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(pelto::test::serverKey().toPem());
    key.close();
    m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    m_server.setArguments({"--port", "0", "--mqtt", m_broker->uri(), "--cert", cert.fileName(), "--key", key.fileName(),
        "--broker-passwords", passwords, "--broker-acl", acl, "--broker-pid", QString::number(m_broker->processId())});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QVERIFY2(m_server.waitForStarted(5000), qPrintable(m_server.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 10000);
    const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("listening 127.0.0.1:")), qPrintable(line));
    m_port = quint16(line.section(QLatin1Char(':'), 1).toUInt());

    for (const QString &uid : {kMia, kOlsen, kOutsider}) {
        m_cookies.insert(uid, login(uid));
        QVERIFY2(!m_cookies.value(uid).isEmpty(), qPrintable(uid));
    }
    // The password file holds hashes, never the cookies themselves.
    QFile written(passwords);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray content = written.readAll();
    QVERIFY(content.contains(mqttUser(kMia).toUtf8() + ":$7$101$"));
    for (const QString &cookie : m_cookies)
        QVERIFY(!content.contains(cookie.toUtf8()));
    QCOMPARE(written.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

void TestApiServerBroker::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    m_broker.reset();
}

QString TestApiServerBroker::login(const QString &uid)
{
    static const QHash<QString, QPair<QString, QString>> accounts {
        {kMia, {QStringLiteral("15500000001"), QStringLiteral("e00246c38c03d2e2832c092e44944517")}},
        {kOutsider, {QStringLiteral("15500000002"), QStringLiteral("c187ce50a3c7f95706ee25f39dd6de43")}},
        {kOlsen, {QStringLiteral("olsen"), QStringLiteral("9fe163991c6219adb3a3c219bc94e2da")}}};
    const bool teacher = uid == kOlsen;
    QUrl url(QStringLiteral("https://127.0.0.1:%1/PTV1/%2/login")
                 .arg(m_port)
                 .arg(teacher ? QStringLiteral("PcTeacher") : QStringLiteral("PcStudents")));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), accounts.value(uid).first);
    form.addQueryItem(QStringLiteral("password"), accounts.value(uid).second);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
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

std::unique_ptr<MqttTestPeer> TestApiServerBroker::connectAs(const QString &uid, const QString &clientId)
{
    auto peer = std::make_unique<MqttTestPeer>(clientId.isEmpty() ? QStringLiteral("client_peer_") + uid : clientId);
    // The broker reads the files the login wrote when its signal comes through: tried until then.
    const bool connected
        = QTest::qWaitFor([&] { return peer->connectTo(m_broker->uri(), mqttUser(uid), m_cookies.value(uid)); }, kWait);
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
    QVERIFY(out->publish(topic, "message", 1));
    QVERIFY(out->publish(marker, "marker", 1));
    QTRY_VERIFY_WITH_TIMEOUT(!readerPeer->messagesOn(marker).isEmpty(), kWait);
    bool seen = false;
    for (const MqttTestPeer::Message &m : readerPeer->messages())
        seen = seen || m.payload == "message";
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
    (void)outsider->publish(topic, "forged kick", 1);
    QVERIFY(olsen->publish(topic, "from the teacher", 1));
    QTRY_VERIFY_WITH_TIMEOUT(!mia->messages().isEmpty() && mia->messages().last().payload == "from the teacher", kWait);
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
    QVERIFY(olsen->publish(channel(), "still there", 1));
    QTRY_COMPARE_WITH_TIMEOUT(mia->messages().size(), 1, kWait);
    QVERIFY(!mia->connectionLost());
}

PELTO_QTEST_GUILESS_MAIN(TestApiServerBroker)
#include "tst_apiserverbroker.moc"
