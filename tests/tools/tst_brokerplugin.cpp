// The broker plugin on a real mosquitto, with a binding file written here: any live session of a user gets
// in, a damaged file on reload keeps the bindings in force, and a will is checked like a publish.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tools/brokerplugin/BrokerBindings.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

using pelto::test::MosquittoBroker;
using pelto::test::MqttTestPeer;

namespace {

const QString kMia = QStringLiteral("username_student_20001");
const QString kLeo = QStringLiteral("username_student_20002");
const QString kTopic = QStringLiteral("tp/pelto/signal/channel/50001/message");
const int kWait = 10000;

} // namespace

class TestBrokerPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sessionsAndReload();
    void willChecked_data();
    void willChecked();

private:
    bool writeBindings(const QByteArray &content);
    bool canConnect(const QString &user, const QString &password);

    QTemporaryDir m_dir;
    std::unique_ptr<MosquittoBroker> m_broker;
};

void TestBrokerPlugin::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY(m_dir.isValid());
    QFile acl(m_dir.filePath(QStringLiteral("acl")));
    QVERIFY(acl.open(QIODevice::WriteOnly));
    acl.write("pattern readwrite tp/pelto/signal/#\n");
    acl.close();
    QVERIFY(writeBindings(BrokerBindings::line(kMia, QStringLiteral("20001"),
                              {BrokerBindings::sessionHash(QStringLiteral("phone")),
                                  BrokerBindings::sessionHash(QStringLiteral("laptop"))})
        + '\n'
        + BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n'));
    m_broker = std::make_unique<MosquittoBroker>();
    m_broker->useAccessFiles(
        m_dir.filePath(QStringLiteral("passwords")), acl.fileName(), m_dir.filePath(QStringLiteral("bindings")));
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
}

bool TestBrokerPlugin::writeBindings(const QByteArray &content)
{
    QFile file(m_dir.filePath(QStringLiteral("bindings")));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool TestBrokerPlugin::canConnect(const QString &user, const QString &password)
{
    MqttTestPeer peer(QStringLiteral("client_probe"));
    const bool connected = peer.connectTo(m_broker->uri(), user, password);
    peer.disconnectFrom();
    return connected;
}

void TestBrokerPlugin::sessionsAndReload()
{
    // Both of Mia's sessions get in; a wrong password and an unknown user do not.
    QVERIFY(canConnect(kMia, QStringLiteral("phone")));
    QVERIFY(canConnect(kMia, QStringLiteral("laptop")));
    QVERIFY(!canConnect(kMia, QStringLiteral("leo")));
    QVERIFY(!canConnect(QStringLiteral("username_student_20003"), QStringLiteral("phone")));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_broker->log().contains(QStringLiteral("pelto: refused login of unknown user username_student_20003")), kWait);

    // A damaged file (a line without an id) is refused as a whole and the previous bindings stay.
    QVERIFY(writeBindings(kMia.toUtf8() + '\n'));
    QVERIFY(m_broker->reload());
    QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().contains(QStringLiteral("cannot read the bindings")), kWait);
    QVERIFY(canConnect(kMia, QStringLiteral("laptop")));

    // A session taken out of the file no longer gets in; the other one does.
    QVERIFY(writeBindings(
        BrokerBindings::line(kMia, QStringLiteral("20001"), {BrokerBindings::sessionHash(QStringLiteral("phone"))})
        + '\n'
        + BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n'));
    QVERIFY(m_broker->reload());
    QVERIFY(QTest::qWaitFor([&] { return !canConnect(kMia, QStringLiteral("laptop")); }, kWait));
    QVERIFY(canConnect(kMia, QStringLiteral("phone")));
}

void TestBrokerPlugin::willChecked_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("a leave as Leo himself") << QStringLiteral("20002") << true;
    QTest::newRow("a leave as Mia") << QStringLiteral("20001") << false;
}

void TestBrokerPlugin::willChecked()
{
    QFETCH(QString, sender);
    QFETCH(bool, delivered);
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub"));
    if (client.isEmpty())
        QSKIP("mosquitto_sub is not installed");
    MqttTestPeer mia(QStringLiteral("client_mia"));
    QVERIFY(QTest::qWaitFor([&] { return mia.connectTo(m_broker->uri(), kMia, QStringLiteral("phone")); }, kWait));
    QVERIFY(mia.subscribe(kTopic, 1));

    // Leo connects with a will and dies without a goodbye: the broker sends the will, or refuses it.
    const QByteArray will
        = QStringLiteral(R"({"type":112,"sender":"%1","data":{"classid":"50001"}})").arg(sender).toUtf8();
    QProcess leo;
    leo.start(client,
        {QStringLiteral("-p"), QString::number(m_broker->port()), QStringLiteral("-u"), kLeo, QStringLiteral("-P"),
            QStringLiteral("leo"), QStringLiteral("-t"), QStringLiteral("leo/own"), QStringLiteral("--will-topic"),
            kTopic, QStringLiteral("--will-payload"), QString::fromUtf8(will), QStringLiteral("--will-qos"),
            QStringLiteral("1")});
    QVERIFY(leo.waitForStarted(5000));
    const QString connected = QStringLiteral("as %1 (").arg(kLeo);
    const int before = m_broker->log().count(connected);
    QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().count(connected) > before || leo.state() != QProcess::Running, kWait);
    leo.kill();
    leo.waitForFinished(5000);
    // A message of Mia's own after it: once it is in, the will is in too or was refused.
    const QByteArray marker = R"({"type":1,"sender":"20001","data":{}})";
    QTest::qWait(500);
    QVERIFY(mia.publish(kTopic, marker, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!mia.messages().isEmpty() && mia.messages().constLast().payload == marker, kWait);
    bool seen = false;
    for (const MqttTestPeer::Message &m : mia.messages())
        seen = seen || m.payload == will;
    QCOMPARE(seen, delivered);
    if (!delivered)
        QTRY_VERIFY_WITH_TIMEOUT(
            m_broker->log().contains(QStringLiteral("(user %1, id 20002) on %2: another id").arg(kLeo, kTopic)), kWait);
}

PELTO_QTEST_GUILESS_MAIN(TestBrokerPlugin)
#include "tst_brokerplugin.moc"
