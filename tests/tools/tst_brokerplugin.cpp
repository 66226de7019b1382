// The broker plugin's rules alone (what it refuses on which topic, how it reads the binding file) and on a
// real mosquitto with a binding file written here: any live session of a user gets in under the user's own
// client ids only, a connection of a session that ended is dropped and the class hears the member leave, no login
// passes without its password while a reload drops a connection (on a websockets listener too), a fresh login of
// the user with another session between a reload and its drop stays, a damaged line
// costs only its user, refusal lines are bounded, a member's will never reaches the class (the plugin sends her
// leave in its place when her connection ends without a DISCONNECT), a publish with MQTT 5 properties is refused,
// a connection that another one of the same user replaces sends no leave, is told so when another device
// replaced it, and its session stays out while the newer one lasts, and a broker that stops sends no member's
// will.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/Mqtt5RawClient.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tools/brokerplugin/BrokerBindings.h"
#include "tools/brokerplugin/sender_rules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

#include <signal.h>
#include <sys/types.h>

using pelto::test::MosquittoBroker;
using pelto::test::Mqtt5RawClient;
using pelto::test::MqttTestPeer;

namespace {

const QString kMia = QStringLiteral("username_student_20001");
const QString kLeo = QStringLiteral("username_student_20002");
const QString kTeacher = QStringLiteral("username_teacher_30001");
const QString kTopic = QStringLiteral("tp/pelto/signal/channel/50001/message");
const int kWait = 10000;
// The plugin's refusal lines: this many at once, then this many a second.
const int kLogBurst = 60;
const int kLogPerSecond = 5;

QByteArray standardBindings()
{
    return BrokerBindings::line(kMia, QStringLiteral("20001"),
               {BrokerBindings::sessionHash(QStringLiteral("phone")),
                   BrokerBindings::sessionHash(QStringLiteral("laptop"))})
        + '\n'
        + BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n';
}

struct Loaded
{
    QStringList users; // in the order the bindings hold them
    QList<int> hashCounts;
    QList<int> skippedLines;
};

void noteSkipped(void *context, size_t line, const char * /*why*/)
{
    static_cast<Loaded *>(context)->skippedLines.append(int(line));
}

} // namespace

class TestBrokerPlugin : public QObject
{
    Q_OBJECT
private slots:
    void writeRules_data();
    void writeRules();
    void bindingLines_data();
    void bindingLines();

    void initTestCase();
    void sessionsAndReload();
    void endedSessionDropped();
    void refusalLinesBounded();
    void leaveAnnounced_data();
    void leaveAnnounced();
    void loginDuringReload();
    void freshLoginBeforeTheDrop();
    void replacedConnection_data();
    void replacedConnection();
    void replacedToldSo_data();
    void replacedToldSo();
    void clientIds_data();
    void clientIds();
    void propertiesRefused_data();
    void propertiesRefused();
    void qos0Refused_data();
    void qos0Refused();
    void endedSessionWill_data();
    void endedSessionWill();
    void brokerStopSendsNoWill_data();
    void brokerStopSendsNoWill();

private:
    bool writeBindings(const QByteArray &content);
    // Writes the bindings and waits until the broker has read them.
    bool reloadWith(const QByteArray &content);
    bool canConnect(const QString &user, const QString &password);

    QTemporaryDir m_dir;
    std::unique_ptr<MosquittoBroker> m_broker;
};

void TestBrokerPlugin::writeRules_data()
{
    // What a writer bound to 20001 may write on each topic.
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("retain");
    QTest::addColumn<int>("verdict");
    const QString channel = kTopic;
    const QString peer = QStringLiteral("tp/pelto/signal/p2p/30001/channel/50001");
    const QString server = QStringLiteral("tp/pelto/signal/server");
    const QString change = QStringLiteral("tp/pelto/signal/server/rtc/change/20001");
    const QString heartbeat = QStringLiteral("tp/pelto/signal/user/heartbeat");
    const QByteArray own = R"({"type":1,"sender":"20001","data":{}})";
    const QByteArray beat = R"({"type":630,"sender":"20001","data":{"user_id":"20001","duration":60}})";
    QTest::newRow("class: own id") << channel << own << false << int(PELTO_SENDER_OK);
    QTest::newRow("class: her id spelt with an escape")
        << channel << QByteArray(R"({"sender":"2000\u0031"})") << false << int(PELTO_SENDER_OK);
    QTest::newRow("class: an escaped NUL after her id")
        << channel << QByteArray(R"({"type":130,"sender":"20001\u0000","data":{}})") << false << int(PELTO_SENDER_NUL);
    QTest::newRow("class: an escaped NUL and the teacher's id")
        << channel << QByteArray(R"({"type":130,"sender":"20001\u000030001"})") << false << int(PELTO_SENDER_NUL);
    QTest::newRow("class: an escaped NUL with an upper-case U, not JSON")
        << channel << QByteArray(R"({"sender":"20001\U0000"})") << false << int(PELTO_SENDER_NOT_JSON);
    QTest::newRow("class: an escaped NUL in a text of the data")
        << channel << QByteArray(R"({"sender":"20001","data":{"text":"a\u0000b"}})") << false << int(PELTO_SENDER_NUL);
    QTest::newRow("class: an escaped NUL in a second sender's key")
        << channel << QByteArray(R"({"sender":"20001","sen\u0000der":"30001"})") << false << int(PELTO_SENDER_NUL);
    QTest::newRow("class: a raw NUL after her id")
        << channel << QByteArray("{\"sender\":\"20001\0\"}", 19) << false << int(PELTO_SENDER_NUL);
    QTest::newRow("class: an escaped second sender")
        << channel << QByteArray(R"({"sender":"20001","s\u0065nder":"30001"})") << false << int(PELTO_SENDER_REPEATED);
    QTest::newRow("class: another id") << channel << QByteArray(R"({"sender":"30001"})") << false
                                       << int(PELTO_SENDER_OTHER);
    QTest::newRow("class: retained") << channel << own << true << int(PELTO_SENDER_RETAINED);
    QTest::newRow("peer: retained") << peer << own << true << int(PELTO_SENDER_RETAINED);
    QTest::newRow("peer: own id") << peer << own << false << int(PELTO_SENDER_OK);
    QTest::newRow("server: own id") << server << own << false << int(PELTO_SENDER_OK);
    QTest::newRow("server: another id") << server << QByteArray(R"({"sender":"30001"})") << false
                                        << int(PELTO_SENDER_OTHER);
    QTest::newRow("server: an escaped NUL")
        << server << QByteArray(R"({"sender":"20001\u0000"})") << false << int(PELTO_SENDER_NUL);
    QTest::newRow("engine-switch reply: another id")
        << change << QByteArray(R"({"sender":"30001"})") << false << int(PELTO_SENDER_OTHER);
    QTest::newRow("heartbeat: own id and user_id") << heartbeat << beat << false << int(PELTO_SENDER_OK);
    QTest::newRow("heartbeat: another user_id")
        << heartbeat << QByteArray(R"({"type":630,"sender":"20001","data":{"user_id":"20003"}})") << false
        << int(PELTO_SENDER_OTHER_USER);
    QTest::newRow("heartbeat: user_id twice")
        << heartbeat << QByteArray(R"({"sender":"20001","data":{"user_id":"20001","user_id":"20003"}})") << false
        << int(PELTO_SENDER_OTHER_USER);
    QTest::newRow("heartbeat: data twice")
        << heartbeat << QByteArray(R"({"sender":"20001","data":{"user_id":"20001"},"data":{"user_id":"20003"}})")
        << false << int(PELTO_SENDER_OTHER_USER);
    QTest::newRow("heartbeat: no user_id")
        << heartbeat << QByteArray(R"({"sender":"20001","data":{}})") << false << int(PELTO_SENDER_OTHER_USER);
    QTest::newRow("heartbeat: another sender")
        << heartbeat << QByteArray(R"({"sender":"20003","data":{"user_id":"20001"}})") << false
        << int(PELTO_SENDER_OTHER);
    QTest::newRow("a topic of nobody's: anything goes")
        << QStringLiteral("tp/pelto/signal/other") << QByteArray("\0", 1) << true << int(PELTO_SENDER_OK);
}

void TestBrokerPlugin::writeRules()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(bool, retain);
    QFETCH(int, verdict);
    QCOMPARE(int(pelto_check_write(
                 topic.toUtf8().constData(), payload.constData(), size_t(payload.size()), retain, "20001")),
        verdict);
    // The sender alone reads the same wherever the message goes.
    if (verdict == PELTO_SENDER_NUL)
        QCOMPARE(int(pelto_check_sender(payload.constData(), size_t(payload.size()), "20001")), verdict);
}

void TestBrokerPlugin::bindingLines_data()
{
    // A file of good and bad lines: the bad ones are skipped and the rest load.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QList<int>>("hashCounts");
    QTest::addColumn<QList<int>>("skipped");
    const QByteArray hash = BrokerBindings::sessionHash(QStringLiteral("x"));
    const QByteArray mia = "mia 20001 " + hash + '\n';
    const QByteArray leo = "leo 20002 " + hash + '\n';
    QTest::newRow("all good") << mia + leo << QStringList {"leo", "mia"} << QList<int> {1, 1} << QList<int> {};
    QTest::newRow("a line without an id")
        << QByteArray("ada\n") + mia + leo << QStringList {"leo", "mia"} << QList<int> {1, 1} << QList<int> {1};
    QTest::newRow("a line with a control character") << mia
            + "ada 2\x01"
              "0003\n"
            + leo << QStringList {"leo", "mia"} << QList<int> {1, 1}
                                                     << QList<int> {2};
    QTest::newRow("a line with a NUL") << mia + QByteArray("ada 20003\0 x\n", 13) + leo << QStringList {"leo", "mia"}
                                       << QList<int> {1, 1} << QList<int> {2};
    QTest::newRow("a line over 1 MiB") << mia + "ada 20003 " + QByteArray(1 << 20, 'h') + '\n' + leo
                                       << QStringList {"leo", "mia"} << QList<int> {1, 1} << QList<int> {2};
    QTest::newRow("a user with two lines") << mia + leo + "mia 20009\n"
                                           << QStringList {"leo"} << QList<int> {1} << QList<int> {1, 3};
    QTest::newRow("a comment, an empty line and no line end")
        << QByteArray("# who\n\n") + mia + leo.trimmed() << QStringList {"leo", "mia"} << QList<int> {1, 1}
        << QList<int> {};
    // Ten thousand sessions of one user: a login tries only the newest (the last ones).
    QByteArray many = "mia 20001";
    for (int i = 0; i < 10000; ++i)
        many += " $7$101$" + QByteArray::number(i) + "$x";
    QTest::newRow("a user with ten thousand sessions")
        << many + '\n' + leo << QStringList {"leo", "mia"} << QList<int> {1, PELTO_MAX_SESSIONS} << QList<int> {};
}

void TestBrokerPlugin::bindingLines()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, users);
    QFETCH(QList<int>, hashCounts);
    QFETCH(QList<int>, skipped);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("bindings")));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    file.close();
    Loaded loaded;
    pelto_bindings bindings {};
    QCOMPARE(pelto_bindings_load(qPrintable(file.fileName()), &bindings, noteSkipped, &loaded), 0);
    for (size_t i = 0; i < bindings.count; ++i) {
        loaded.users << QString::fromUtf8(bindings.items[i].user);
        loaded.hashCounts << int(bindings.items[i].hash_count);
    }
    // The newest sessions are the ones kept.
    const pelto_binding *mia = pelto_bindings_find(&bindings, "mia");
    if (mia && mia->hash_count == PELTO_MAX_SESSIONS)
        QCOMPARE(QByteArray(mia->hashes[PELTO_MAX_SESSIONS - 1]), QByteArray("$7$101$9999$x"));
    pelto_bindings_free(&bindings);
    std::sort(loaded.skippedLines.begin(), loaded.skippedLines.end());
    QCOMPARE(loaded.users, users);
    QCOMPARE(loaded.hashCounts, hashCounts);
    QCOMPARE(loaded.skippedLines, skipped);
    // A file that cannot be read is not a file of no users.
    QCOMPARE(pelto_bindings_load(qPrintable(dir.filePath(QStringLiteral("none"))), &bindings, nullptr, nullptr), -1);
}

void TestBrokerPlugin::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY(m_dir.isValid());
    QFile acl(m_dir.filePath(QStringLiteral("acl")));
    QVERIFY(acl.open(QIODevice::WriteOnly));
    acl.write("pattern readwrite tp/pelto/signal/#\n");
    acl.close();
    QVERIFY(writeBindings(standardBindings()));
    m_broker = std::make_unique<MosquittoBroker>();
    m_broker->enableWebSockets();
    m_broker->useAccessFiles(
        m_dir.filePath(QStringLiteral("passwords")), acl.fileName(), m_dir.filePath(QStringLiteral("bindings")));
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
}

bool TestBrokerPlugin::writeBindings(const QByteArray &content)
{
    QFile file(m_dir.filePath(QStringLiteral("bindings")));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool TestBrokerPlugin::reloadWith(const QByteArray &content)
{
    const int before = m_broker->log().count(QStringLiteral(" users bound"));
    return writeBindings(content) && m_broker->reload()
        && QTest::qWaitFor([&] { return m_broker->log().count(QStringLiteral(" users bound")) > before; }, kWait);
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

    // A damaged line (a user without an id) costs only that user: the others still get in.
    QVERIFY(reloadWith("username_student_20003\n" + standardBindings()));
    QVERIFY(m_broker->log().contains(QStringLiteral("pelto: skipped line 1 of the bindings")));
    QVERIFY(canConnect(kMia, QStringLiteral("laptop")));
    QVERIFY(canConnect(kLeo, QStringLiteral("leo")));
    // A file that cannot be read leaves the bindings in force.
    QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("bindings"))));
    QVERIFY(m_broker->reload());
    QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().contains(QStringLiteral("cannot read the bindings")), kWait);
    QVERIFY(canConnect(kMia, QStringLiteral("laptop")));

    // A session taken out of the file no longer gets in; the other one does.
    QVERIFY(reloadWith(
        BrokerBindings::line(kMia, QStringLiteral("20001"), {BrokerBindings::sessionHash(QStringLiteral("phone"))})
        + '\n'
        + BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n'));
    QVERIFY(!canConnect(kMia, QStringLiteral("laptop")));
    QVERIFY(canConnect(kMia, QStringLiteral("phone")));
    QVERIFY(reloadWith(standardBindings()));
}

void TestBrokerPlugin::endedSessionDropped()
{
    // A session keeps its hash while it lives, as the API server writes it.
    const QByteArray phone = BrokerBindings::sessionHash(QStringLiteral("phone"));
    const QByteArray laptop = BrokerBindings::sessionHash(QStringLiteral("laptop"));
    const QByteArray tablet = BrokerBindings::sessionHash(QStringLiteral("tablet"));
    const auto mia = [](const QList<QByteArray> &hashes) {
        return BrokerBindings::line(kMia, QStringLiteral("20001"), hashes) + '\n';
    };
    const QByteArray leo
        = BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n';
    QVERIFY(reloadWith(mia({phone, laptop}) + leo));
    MqttTestPeer leoPeer(QStringLiteral("client_leo"));
    QVERIFY(leoPeer.connectTo(m_broker->uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leoPeer.subscribe(kTopic, 1));

    // Mia is on her laptop. Her phone's session ends: the laptop's connection stays.
    MqttTestPeer onLaptop(QStringLiteral("client_laptop"));
    QVERIFY(onLaptop.connectTo(m_broker->uri(), kMia, QStringLiteral("laptop")));
    QVERIFY(reloadWith(mia({laptop, tablet}) + leo));
    const QByteArray stillThere = R"({"type":1,"sender":"20001","data":{"n":1}})";
    QVERIFY(onLaptop.publish(kTopic, stillThere, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!leoPeer.messagesOn(kTopic).isEmpty(), kWait);
    QVERIFY(!onLaptop.connectionLost());

    // Now the laptop's session ends: its connection goes at once; Leo stays.
    const int drops = m_broker->log().count(QStringLiteral("pelto: dropped the connection of ") + kMia);
    QVERIFY(reloadWith(mia({tablet}) + leo));
    QTRY_VERIFY_WITH_TIMEOUT(onLaptop.connectionLost(), kWait);
    QCOMPARE(m_broker->log().count(QStringLiteral("pelto: dropped the connection of ") + kMia), drops + 1);
    QVERIFY(!canConnect(kMia, QStringLiteral("laptop")));
    QVERIFY(canConnect(kMia, QStringLiteral("tablet")));
    QVERIFY(!leoPeer.connectionLost());

    // A user taken out of the file altogether loses the connection too.
    QVERIFY(reloadWith(mia({tablet})));
    QTRY_VERIFY_WITH_TIMEOUT(leoPeer.connectionLost(), kWait);
    QVERIFY(reloadWith(standardBindings()));
}

void TestBrokerPlugin::refusalLinesBounded()
{
    // A client trying passwords in a loop, and one with a very long name: the lines about them are bounded in
    // number and length.
    const QString longName = QStringLiteral("username_student_") + QString(5000, QLatin1Char('9'));
    QVERIFY(!canConnect(longName, QStringLiteral("x")));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_broker->log().contains(QStringLiteral("refused login of unknown user username_student_999")), kWait);
    const QString log = m_broker->log();
    const int at = log.lastIndexOf(QStringLiteral("refused login of unknown user "));
    const QString line = log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at);
    QVERIFY2(line.size() < 30 + 64 + 8 && line.endsWith(QLatin1String("...")), qPrintable(line));

    const QString refusal = QStringLiteral("pelto: refused login of %1: no live session matches").arg(kLeo);
    const int before = m_broker->log().count(refusal);
    QElapsedTimer elapsed;
    elapsed.start();
    const int attempts = 300;
    for (int i = 0; i < attempts; ++i)
        QVERIFY(!canConnect(kLeo, QStringLiteral("guess-%1").arg(i)));
    // Every refusal is logged by the time the broker answers it.
    const int logged = m_broker->log().count(refusal) - before;
    QVERIFY2(logged <= kLogBurst + kLogPerSecond * (elapsed.elapsed() / 1000 + 1), qPrintable(QString::number(logged)));
    QVERIFY(logged < attempts);
    // Once the rate allows a line again, it says how many were left out.
    QVERIFY(QTest::qWaitFor(
        [&] {
            (void)canConnect(kLeo, QStringLiteral("one more"));
            return m_broker->log().contains(QStringLiteral("login refusals were not logged"));
        },
        kWait));
    // Honest logins were never slowed by it.
    QVERIFY(canConnect(kLeo, QStringLiteral("leo")));
}

void TestBrokerPlugin::leaveAnnounced_data()
{
    QTest::addColumn<bool>("lost"); // false: a clean DISCONNECT
    QTest::addColumn<bool>("wrote"); // her join went out on the class topic
    QTest::addColumn<int>("willQos"); // -1: no will
    QTest::addColumn<int>("willPayloadBytes");
    QTest::addColumn<int>("willPropertyBytes");
    QTest::addColumn<QString>("willSender");
    QTest::addColumn<bool>("leave"); // the plugin's leave of hers reaches the class
    QTest::newRow("lost, the program's QoS 0 will") << true << true << 0 << 0 << 0 << QStringLiteral("20001") << true;
    QTest::newRow("lost, a 64 KB QoS 0 will with 190 KB of user properties")
        << true << true << 0 << 64 * 1000 << 190 * 1000 << QStringLiteral("20001") << true;
    QTest::newRow("lost, a QoS 1 will with 250 KB of user properties")
        << true << true << 1 << 0 << 250 * 1000 << QStringLiteral("20001") << true;
    QTest::newRow("lost, a will signed as Leo") << true << true << 1 << 0 << 0 << QStringLiteral("20002") << true;
    QTest::newRow("lost, without a will") << true << true << -1 << 0 << 0 << QStringLiteral("20001") << false;
    QTest::newRow("lost before she wrote on the class")
        << true << false << 0 << 0 << 0 << QStringLiteral("20001") << false;
    QTest::newRow("a clean DISCONNECT") << false << true << 0 << 0 << 0 << QStringLiteral("20001") << false;
}

void TestBrokerPlugin::leaveAnnounced()
{
    QFETCH(bool, lost);
    QFETCH(bool, wrote);
    QFETCH(int, willQos);
    QFETCH(int, willPayloadBytes);
    QFETCH(int, willPropertyBytes);
    QFETCH(QString, willSender);
    QFETCH(bool, leave);
    QVERIFY(reloadWith(standardBindings()));
    // Leo reads the class over MQTT 5, where a message's properties show.
    Mqtt5RawClient leo(QStringLiteral("client_student_20002"));
    QCOMPARE(leo.connectTo(m_broker->port(), kLeo, QStringLiteral("leo"), 100), 0);
    QCOMPARE(leo.subscribe(kTopic, 1), 1);

    // Mia in class, with a will of her choice; her join goes out.
    QByteArray will
        = QStringLiteral(R"({"type":112,"sender":"%1","data":{"classid":"50001"},"w":")").arg(willSender).toUtf8();
    will += QByteArray(qMax(0, willPayloadBytes - will.size() - 2), 'w') + "\"}";
    Mqtt5RawClient mia(QStringLiteral("client_student_20001"));
    if (willQos >= 0) {
        mia.setWill({kTopic, will, willQos,
            willPropertyBytes > 0 ? Mqtt5RawClient::userProperties(willPropertyBytes) : QByteArray()});
    }
    QCOMPARE(mia.connectTo(m_broker->port(), kMia, QStringLiteral("phone"), 100), 0);
    const QByteArray join = R"({"type":111,"sender":"20001","data":{"classid":"50001"}})";
    if (wrote) {
        QVERIFY(mia.publish(kTopic, join, 1));
        QCOMPARE(mia.pubAckReason(), 0);
        QVERIFY(leo.waitFor([&] { return !leo.messages().isEmpty() && leo.messages().constLast().payload == join; }));
    }
    const auto gone = [this] {
        const QString log = m_broker->log();
        return log.count(QStringLiteral(" closed its connection")) + log.count(QStringLiteral(" disconnected"));
    };
    const int goneBefore = gone();
    if (lost)
        mia.abort();
    else
        mia.disconnect();
    // The broker handles the ended connection (and its will) before it logs it; a message of Leo's after that is in
    // line behind what the plugin sent for it.
    QTRY_VERIFY_WITH_TIMEOUT(gone() > goneBefore, kWait);
    const QByteArray marker = R"({"type":1,"sender":"20002","data":{}})";
    QVERIFY(leo.publish(kTopic, marker, 1));
    QVERIFY(leo.waitFor([&] { return !leo.messages().isEmpty() && leo.messages().constLast().payload == marker; }));

    QList<Mqtt5RawClient::Message> leaves;
    for (const Mqtt5RawClient::Message &m : leo.messages()) {
        QVERIFY2(m.payload != will, "her own will reached the class");
        if (m.payload.contains(R"("type":112)"))
            leaves.append(m);
    }
    QCOMPARE(leaves.size(), leave ? 1 : 0);
    if (!leave)
        return;
    // The leave our program's will says, QoS 1, without properties, from the id she was let in with.
    const Mqtt5RawClient::Message &m = leaves.constFirst();
    QCOMPARE(m.topic, kTopic);
    QCOMPARE(m.qos, 1);
    QVERIFY(m.properties.isEmpty());
    QCOMPARE(
        pelto_check_write(kTopic.toUtf8().constData(), m.payload.constData(), size_t(m.payload.size()), false, "20001"),
        PELTO_SENDER_OK);
    const QJsonObject object = QJsonDocument::fromJson(m.payload).object();
    QCOMPARE(object.value(QStringLiteral("type")).toInt(), 112);
    QCOMPARE(object.value(QStringLiteral("sender")).toString(), QStringLiteral("20001"));
    QCOMPARE(object.value(QStringLiteral("src")).toInt(), 1);
    QCOMPARE(object.value(QStringLiteral("version")).toInt(), 3);
    QCOMPARE(object.value(QStringLiteral("data")).toObject().value(QStringLiteral("classid")).toString(),
        QStringLiteral("50001"));
    QCOMPARE(object.value(QStringLiteral("uuid")).toString().size(), 36);
}

void TestBrokerPlugin::loginDuringReload()
{
    // A session keeps its hash while it lives, as the API server writes it.
    const QByteArray leoLine
        = BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n';
    const QByteArray phone = BrokerBindings::sessionHash(QStringLiteral("phone"));
    const QByteArray laptop = BrokerBindings::sessionHash(QStringLiteral("laptop"));
    const QByteArray both = BrokerBindings::line(kMia, QStringLiteral("20001"), {phone, laptop}) + '\n' + leoLine;
    const QByteArray phoneEnded = BrokerBindings::line(kMia, QStringLiteral("20001"), {laptop}) + '\n' + leoLine;
    // Mia in class; Leo reads it.
    QVERIFY(reloadWith(both));
    MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(m_broker->uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leo.subscribe(kTopic, 1));
    const qint64 pid = m_broker->processId();
    const auto resumes = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    const QByteArray forged = R"({"type":130,"sender":"20001","data":{"forged":1}})";
    // Each time, her phone's session ends while an outsider who knows only her user name has his CONNECT (with a
    // wrong password) and a publish waiting on the websockets listener: the broker, held still, takes the reload
    // first, serves the websockets listener next and drops her connection at its tick after that.
    const int attempts = 5;
    int admitted = 0;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        MqttTestPeer mia(QStringLiteral("client_mia"));
        QVERIFY(QTest::qWaitFor([&] { return mia.connectTo(m_broker->uri(), kMia, QStringLiteral("phone")); }, kWait));
        Mqtt5RawClient outsider(QStringLiteral("client_student_20001"));
        outsider.useWebSocket();
        QVERIFY2(outsider.open(m_broker->webSocketPort()), qPrintable(outsider.errorString()));
        const int bound = m_broker->log().count(QStringLiteral(" users bound"));
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        QVERIFY(writeBindings(phoneEnded));
        QVERIFY(outsider.sendConnect(kMia, QStringLiteral("a guess"), 100));
        QVERIFY(outsider.publish(kTopic, forged, 1));
        QVERIFY(m_broker->reload());
        QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
        const int answer = outsider.connAck();
        admitted += answer == 0 ? 1 : 0;
        QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().count(QStringLiteral(" users bound")) > bound, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(mia.connectionLost(), kWait);
        QVERIFY(reloadWith(both));
    }
    // Leo's own message after them all: the forged one would have come before it.
    const QByteArray marker = R"({"type":1,"sender":"20002","data":{}})";
    QVERIFY2(leo.publish(kTopic, marker, 1), qPrintable(leo.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(
        !leo.messagesOn(kTopic).isEmpty() && leo.messagesOn(kTopic).constLast().payload == marker, kWait);
    int forgedSeen = 0;
    for (const MqttTestPeer::Message &m : leo.messagesOn(kTopic))
        forgedSeen += m.payload == forged ? 1 : 0;
    qInfo("logins without their password: %d of %d; forged messages delivered: %d", admitted, attempts, forgedSeen);
    QCOMPARE(admitted, 0);
    QCOMPARE(forgedSeen, 0);
    QVERIFY(!leo.connectionLost());
    QVERIFY(reloadWith(standardBindings()));
}

void TestBrokerPlugin::replacedConnection_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::newRow("MQTT 3.1.1") << QStringLiteral("mqttv311");
    QTest::newRow("MQTT 5") << QStringLiteral("mqttv5");
}

void TestBrokerPlugin::replacedConnection()
{
    QFETCH(QString, protocol);
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mosquitto_sub"));
    if (client.isEmpty())
        QSKIP("mosquitto_sub is not installed");
    QVERIFY(reloadWith(standardBindings()));
    MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(m_broker->uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leo.subscribe(kTopic, 1));
    const QString connected = QStringLiteral("as %1 (").arg(kMia);
    const int connectsBefore = m_broker->log().count(connected);

    // Mia's phone, in class with her leave as its will.
    const QByteArray will = R"({"type":112,"sender":"20001","data":{"classid":"50001"}})";
    QProcess phone;
    phone.setProcessChannelMode(QProcess::MergedChannels);
    phone.start(client,
        {QStringLiteral("-V"), protocol, QStringLiteral("-p"), QString::number(m_broker->port()), QStringLiteral("-u"),
            kMia, QStringLiteral("-P"), QStringLiteral("phone"), QStringLiteral("-t"),
            QStringLiteral("tp/pelto/signal/p2p/20001/channel/50001"), QStringLiteral("-q"), QStringLiteral("1"),
            QStringLiteral("--will-topic"), kTopic, QStringLiteral("--will-payload"), QString::fromUtf8(will),
            QStringLiteral("--will-qos"), QStringLiteral("1")});
    QVERIFY(phone.waitForStarted(5000));
    const auto ends = qScopeGuard([&] {
        phone.kill();
        phone.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        m_broker->log().count(connected) > connectsBefore || phone.state() != QProcess::Running, kWait);
    QCOMPARE(phone.state(), QProcess::Running);

    // Her laptop connects (the same client id, the user's): it takes the phone's place, and the class hears no
    // leave of hers.
    const int heldBack = m_broker->log().count(QStringLiteral("pelto: held back the will of ") + kMia);
    MqttTestPeer laptop(QStringLiteral("client_laptop"));
    QVERIFY(laptop.connectTo(m_broker->uri(), kMia, QStringLiteral("laptop")));
    QTRY_COMPARE_WITH_TIMEOUT(
        m_broker->log().count(QStringLiteral("pelto: held back the will of ") + kMia), heldBack + 1, kWait);
    const QByteArray marker = R"({"type":1,"sender":"20001","data":{"n":2}})";
    QVERIFY(laptop.publish(kTopic, marker, 1));
    QTRY_VERIFY_WITH_TIMEOUT(
        !leo.messagesOn(kTopic).isEmpty() && leo.messagesOn(kTopic).constLast().payload == marker, kWait);
    for (const MqttTestPeer::Message &m : leo.messagesOn(kTopic))
        QVERIFY(m.payload != will);

    // The phone's session stays out while the laptop is there, so the two do not throw each other off in turn.
    QVERIFY(!canConnect(kMia, QStringLiteral("phone")));
    QVERIFY(m_broker->log().contains(
        QStringLiteral("pelto: refused login of %1: a newer connection of the user replaced this session's")
            .arg(kMia)));
    QVERIFY(!laptop.connectionLost());

    // The laptop's own session coming back (over a connection it lost unnoticed) takes its place as ever.
    QVERIFY(canConnect(kMia, QStringLiteral("laptop")));
    QTRY_VERIFY_WITH_TIMEOUT(laptop.connectionLost(), kWait);
    // Once the newer connection has gone, the phone's session gets in again.
    QVERIFY(canConnect(kMia, QStringLiteral("phone")));
    QVERIFY(!leo.connectionLost());
}

void TestBrokerPlugin::replacedToldSo_data()
{
    QTest::addColumn<QString>("firstSession");
    QTest::addColumn<QString>("secondSession");
    // The reason code of the DISCONNECT the first connection gets; 0 for a close without one.
    QTest::addColumn<int>("reason");
    QTest::newRow("another device: administrative action")
        << QStringLiteral("phone") << QStringLiteral("laptop") << 0x98;
    QTest::newRow("the same session: no word") << QStringLiteral("phone") << QStringLiteral("phone") << 0;
}

void TestBrokerPlugin::replacedToldSo()
{
    QFETCH(QString, firstSession);
    QFETCH(QString, secondSession);
    QFETCH(int, reason);
    QVERIFY(reloadWith(standardBindings()));
    Mqtt5RawClient first(QStringLiteral("client_first"));
    QCOMPARE(first.connectTo(m_broker->port(), kMia, firstSession, 10), 0);
    const QString brokerCloses = QStringLiteral("already connected, closing old connection");
    const int closedBefore = m_broker->log().count(brokerCloses);
    MqttTestPeer second(QStringLiteral("client_second"));
    QVERIFY2(second.connectTo(m_broker->uri(), kMia, secondSession), qPrintable(second.errorString()));
    QCOMPARE(first.waitForClose(), reason);
    // The plugin took the first connection out of the broker's way: the broker had none to close itself.
    QCOMPARE(m_broker->log().count(brokerCloses) - closedBefore, reason == 0 ? 1 : 0);
    QVERIFY(second.subscribe(kTopic, 1));
    QVERIFY(!second.connectionLost());
    second.disconnectFrom();
}

void TestBrokerPlugin::clientIds_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a student's program") << kMia << QStringLiteral("client_student_20001") << true;
    QTest::newRow("a teacher's program") << kTeacher << QStringLiteral("client_teacher_30001") << true;
    QTest::newRow("the user name") << kMia << kMia << true;
    QTest::newRow("a classmate's program") << kMia << QStringLiteral("client_student_20002") << false;
    QTest::newRow("a classmate's user name") << kMia << kLeo << false;
    QTest::newRow("her id in a teacher's form") << kMia << QStringLiteral("client_teacher_20001") << false;
    QTest::newRow("an id of her choosing") << kMia << QStringLiteral("client_probe") << false;
    QTest::newRow("no id (the broker makes one up)") << kMia << QString() << false;
}

void TestBrokerPlugin::clientIds()
{
    QFETCH(QString, user);
    QFETCH(QString, clientId);
    QFETCH(bool, accepted);
    // A listener that keeps the id each client names (no use_username_as_clientid); Leo is in class.
    const QString password = QStringLiteral("secret");
    MosquittoBroker broker;
    for (const QString &name : {kMia, kLeo, kTeacher})
        broker.addUser(name, password);
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttTestPeer leo(QStringLiteral("client_student_20002"));
    QVERIFY2(leo.connectTo(broker.uri(), kLeo, password), qPrintable(leo.errorString()));

    MqttTestPeer client(clientId);
    QCOMPARE(client.connectTo(broker.uri(), user, password), accepted);
    if (!accepted) {
        QTRY_VERIFY_WITH_TIMEOUT(
            broker.log().contains(QStringLiteral("pelto: refused login of %1: client id ").arg(user)), kWait);
    }
    // Whatever id she names, Leo keeps his connection.
    QVERIFY2(leo.subscribe(kTopic, 1), qPrintable(leo.errorString()));
    QVERIFY(!leo.connectionLost());
}

void TestBrokerPlugin::propertiesRefused_data()
{
    // What an MQTT 5 member could hang on a message of her own on the class topic.
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("reason"); // of the PUBACK
    using C = Mqtt5RawClient;
    QTest::newRow("none") << QByteArray() << 0;
    QTest::newRow("a user property") << C::userProperty("role", "teacher") << 0x87;
    QTest::newRow("200 KB of user properties") << C::userProperties(200 * 1000) << 0x87;
    QTest::newRow("a content type") << C::stringProperty(C::kContentType, "text/plain") << 0x87;
    QTest::newRow("a response topic") << C::stringProperty(C::kResponseTopic, "tp/pelto/signal/server") << 0x87;
    QTest::newRow("correlation data") << C::stringProperty(C::kCorrelationData, "x") << 0x87;
    QTest::newRow("a payload format indicator") << C::byteProperty(C::kPayloadFormatIndicator, 1) << 0x87;
    // The broker keeps these apart from the message: they shorten its life or its topic, nothing more.
    QTest::newRow("a message expiry") << C::fourByteProperty(C::kMessageExpiryInterval, 60) << 0;
    QTest::newRow("a topic alias") << C::twoByteProperty(C::kTopicAlias, 1) << 0;
}

void TestBrokerPlugin::propertiesRefused()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, reason);
    QVERIFY(reloadWith(standardBindings()));
    MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(m_broker->uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leo.subscribe(kTopic, 1));
    Mqtt5RawClient mia(QStringLiteral("client_mia"));
    QCOMPARE(mia.connectTo(m_broker->port(), kMia, QStringLiteral("phone"), 20), 0);

    const int refusals = m_broker->log().count(QStringLiteral("on %1: MQTT 5 properties").arg(kTopic));
    const QByteArray message = R"({"type":1,"sender":"20001","data":{"text":"with properties"}})";
    QVERIFY2(mia.publish(kTopic, message, 1, properties), qPrintable(mia.errorString()));
    QCOMPARE(mia.pubAckReason(), reason);
    // Her plain message after it: once it is in, the first one is in too or was refused.
    const QByteArray marker = R"({"type":1,"sender":"20001","data":{"n":1}})";
    QVERIFY(mia.publish(kTopic, marker, 1));
    QCOMPARE(mia.pubAckReason(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        !leo.messagesOn(kTopic).isEmpty() && leo.messagesOn(kTopic).constLast().payload == marker, kWait);
    QCOMPARE(leo.messagesOn(kTopic).constFirst().payload == message, reason == 0);
    QCOMPARE(
        m_broker->log().count(QStringLiteral("on %1: MQTT 5 properties").arg(kTopic)) - refusals, reason == 0 ? 0 : 1);
}

void TestBrokerPlugin::qos0Refused_data()
{
    // Our programs publish and subscribe with QoS 1; the broker bounds QoS 0 messages for a client that does
    // not read only by their number.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("qos");
    QTest::addColumn<int>("granted"); // the SUBACK's reason code
    QTest::newRow("the class topic, QoS 1") << kTopic << 1 << 1;
    QTest::newRow("the class topic, QoS 0") << kTopic << 0 << 0x87;
    QTest::newRow("every class, QoS 0") << QStringLiteral("tp/pelto/signal/channel/+/message") << 0 << 0x87;
    QTest::newRow("everything, QoS 0") << QStringLiteral("#") << 0 << 0x87;
    QTest::newRow("any prefix, QoS 0") << QStringLiteral("+/+/+/channel/50001/message") << 0 << 0x87;
    QTest::newRow("shared, QoS 0") << QStringLiteral("$share/g/tp/pelto/signal/channel/50001/message") << 0 << 0x87;
    QTest::newRow("a topic of nobody's, QoS 0") << QStringLiteral("elsewhere/news") << 0 << 0;
}

void TestBrokerPlugin::qos0Refused()
{
    QFETCH(QString, filter);
    QFETCH(int, qos);
    QFETCH(int, granted);
    QVERIFY(reloadWith(standardBindings()));
    Mqtt5RawClient mia(QStringLiteral("client_mia"));
    QCOMPARE(mia.connectTo(m_broker->port(), kMia, QStringLiteral("phone"), 20), 0);
    QCOMPARE(mia.subscribe(filter, qos), granted);
    // Her message of her own with QoS 0 goes nowhere; with QoS 1 it arrives.
    if (filter != kTopic)
        return;
    MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(m_broker->uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leo.subscribe(kTopic, 1));
    const QByteArray message = R"({"type":1,"sender":"20001","data":{"qos":0}})";
    QVERIFY(mia.publish(kTopic, message, 0));
    const QByteArray marker = R"({"type":1,"sender":"20001","data":{"qos":1}})";
    QVERIFY(mia.publish(kTopic, marker, 1));
    QCOMPARE(mia.pubAckReason(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        !leo.messagesOn(kTopic).isEmpty() && leo.messagesOn(kTopic).constLast().payload == marker, kWait);
    QCOMPARE(leo.messagesOn(kTopic).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().contains(QStringLiteral("on %1: QoS 0").arg(kTopic)), kWait);
}

void TestBrokerPlugin::freshLoginBeforeTheDrop()
{
    // A session keeps its hash while it lives, as the API server writes it.
    const QByteArray leoLine
        = BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n';
    const QByteArray phone = BrokerBindings::sessionHash(QStringLiteral("phone"));
    const QByteArray laptop = BrokerBindings::sessionHash(QStringLiteral("laptop"));
    const QByteArray both = BrokerBindings::line(kMia, QStringLiteral("20001"), {phone, laptop}) + '\n' + leoLine;
    const QByteArray phoneEnded = BrokerBindings::line(kMia, QStringLiteral("20001"), {laptop}) + '\n' + leoLine;
    QVERIFY(reloadWith(both));
    MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(m_broker->uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leo.subscribe(kTopic, 1));
    const qint64 pid = m_broker->processId();
    const auto resumes = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    // Each time, her phone's session ends while she signs in anew on her laptop, over the websockets listener: the
    // broker, held still, takes the reload first, lets the laptop in next and drops the phone's connection at its
    // tick after that. The laptop's connection stays: only the ended session's connection goes.
    for (int attempt = 0; attempt < 3; ++attempt) {
        MqttTestPeer onPhone(QStringLiteral("client_mia"));
        QVERIFY(
            QTest::qWaitFor([&] { return onPhone.connectTo(m_broker->uri(), kMia, QStringLiteral("phone")); }, kWait));
        Mqtt5RawClient onLaptop(QStringLiteral("client_student_20001"));
        onLaptop.useWebSocket();
        QVERIFY2(onLaptop.open(m_broker->webSocketPort()), qPrintable(onLaptop.errorString()));
        const int bound = m_broker->log().count(QStringLiteral(" users bound"));
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
        QVERIFY(writeBindings(phoneEnded));
        QVERIFY(onLaptop.sendConnect(kMia, QStringLiteral("laptop"), 100));
        QVERIFY(m_broker->reload());
        QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
        QCOMPARE(onLaptop.connAck(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().count(QStringLiteral(" users bound")) > bound, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(onPhone.connectionLost(), kWait);
        // The laptop writes in the class after the drop, and Leo reads it.
        const QByteArray message
            = QStringLiteral(R"({"type":1,"sender":"20001","data":{"n":%1}})").arg(attempt).toUtf8();
        QVERIFY2(onLaptop.publish(kTopic, message, 1), qPrintable(QStringLiteral("attempt %1").arg(attempt)));
        QCOMPARE(onLaptop.pubAckReason(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            !leo.messagesOn(kTopic).isEmpty() && leo.messagesOn(kTopic).constLast().payload == message, kWait);
        onLaptop.disconnect();
        QVERIFY(reloadWith(both));
    }
    QVERIFY(!leo.connectionLost());
    QVERIFY(reloadWith(standardBindings()));
}

void TestBrokerPlugin::endedSessionWill_data()
{
    QTest::addColumn<QString>("willTopic");
    QTest::addColumn<QString>("willSender");
    QTest::addColumn<bool>("otherSessionLives");
    // Whatever her will says, the class hears the plugin's leave of hers on the class she wrote on, and never the
    // will.
    const QString otherClass = QStringLiteral("tp/pelto/signal/channel/50002/message");
    QTest::newRow("her leave, another session of hers living on") << kTopic << QStringLiteral("20001") << true;
    QTest::newRow("her leave, her last session gone") << kTopic << QStringLiteral("20001") << false;
    QTest::newRow("a leave signed as Leo") << kTopic << QStringLiteral("20002") << true;
    QTest::newRow("a leave on a class she never wrote on") << otherClass << QStringLiteral("20001") << true;
}

void TestBrokerPlugin::endedSessionWill()
{
    QFETCH(QString, willTopic);
    QFETCH(QString, willSender);
    QFETCH(bool, otherSessionLives);
    const QString client = QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub"));
    if (client.isEmpty())
        QSKIP("mosquitto_pub is not installed");
    // A session keeps its hash while it lives, as the API server writes it.
    const QByteArray phone = BrokerBindings::sessionHash(QStringLiteral("phone"));
    const QByteArray leoLine
        = BrokerBindings::line(kLeo, QStringLiteral("20002"), {BrokerBindings::sessionHash(QStringLiteral("leo"))})
        + '\n';
    QVERIFY(reloadWith(BrokerBindings::line(kMia, QStringLiteral("20001"),
                           {phone, BrokerBindings::sessionHash(QStringLiteral("laptop"))})
        + '\n' + leoLine));
    MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(m_broker->uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leo.subscribe(QStringLiteral("tp/pelto/signal/channel/+/message"), 1));

    // Mia in class on her laptop, with a will; her join goes out through the ACL file.
    const QByteArray will
        = QStringLiteral(R"({"type":112,"sender":"%1","data":{"classid":"50001"},"w":1})").arg(willSender).toUtf8();
    const QString connected = QStringLiteral("as %1 (").arg(kMia);
    const int connectsBefore = m_broker->log().count(connected);
    QProcess laptop;
    laptop.setProcessChannelMode(QProcess::MergedChannels);
    laptop.start(client,
        {QStringLiteral("-V"), QStringLiteral("mqttv5"), QStringLiteral("-p"), QString::number(m_broker->port()),
            QStringLiteral("-u"), kMia, QStringLiteral("-P"), QStringLiteral("laptop"), QStringLiteral("-t"), kTopic,
            QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("--will-topic"), willTopic,
            QStringLiteral("--will-payload"), QString::fromUtf8(will), QStringLiteral("--will-qos"),
            QStringLiteral("1")});
    QVERIFY(laptop.waitForStarted(5000));
    const auto ends = qScopeGuard([&] {
        laptop.kill();
        laptop.waitForFinished(5000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(
        m_broker->log().count(connected) > connectsBefore || laptop.state() != QProcess::Running, kWait);
    const QByteArray join = R"({"type":111,"sender":"20001","data":{"classid":"50001"}})";
    laptop.write(join + '\n');
    QTRY_VERIFY_WITH_TIMEOUT(
        !leo.messagesOn(kTopic).isEmpty() && leo.messagesOn(kTopic).constLast().payload == join, kWait);

    // The server ends the laptop's session: the connection goes, and the class hears her leave.
    const QByteArray miaLine = BrokerBindings::line(kMia, QStringLiteral("20001"), {phone}) + '\n';
    const int drops = m_broker->log().count(QStringLiteral("pelto: dropped the connection of ") + kMia);
    QVERIFY(reloadWith(otherSessionLives ? miaLine + leoLine : leoLine));
    QCOMPARE(m_broker->log().count(QStringLiteral("pelto: dropped the connection of ") + kMia), drops + 1);
    // A message of Leo's after it: once it is in, the leave is in too.
    const QByteArray marker = R"({"type":1,"sender":"20002","data":{}})";
    QVERIFY(leo.publish(kTopic, marker, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!leo.messages().isEmpty() && leo.messages().constLast().payload == marker, kWait);
    int leaves = 0;
    for (const MqttTestPeer::Message &m : leo.messages()) {
        QVERIFY2(m.payload != will, "her will reached the class");
        const QJsonObject object = QJsonDocument::fromJson(m.payload).object();
        if (object.value(QStringLiteral("type")).toInt() == 112) {
            QCOMPARE(m.topic, kTopic);
            QCOMPARE(m.qos, 1);
            QCOMPARE(object.value(QStringLiteral("sender")).toString(), QStringLiteral("20001"));
            ++leaves;
        }
    }
    QCOMPARE(leaves, 1);
    QVERIFY(reloadWith(standardBindings()));
}

void TestBrokerPlugin::brokerStopSendsNoWill_data()
{
    QTest::addColumn<bool>("wroteInClass"); // she wrote on the class topic before the stop
    QTest::newRow("a member who joined her class") << true;
    QTest::newRow("a member who wrote nothing") << false;
}

void TestBrokerPlugin::brokerStopSendsNoWill()
{
    QFETCH(bool, wroteInClass);
    // A broker of its own, stopped here.
    const QString folder = m_dir.filePath(QStringLiteral("stop-%1").arg(int(wroteInClass)));
    QVERIFY(QDir().mkpath(folder));
    QFile acl(folder + QStringLiteral("/acl"));
    QVERIFY(acl.open(QIODevice::WriteOnly));
    acl.write("pattern readwrite tp/pelto/signal/#\n");
    acl.close();
    QFile bindings(folder + QStringLiteral("/bindings"));
    QVERIFY(bindings.open(QIODevice::WriteOnly));
    bindings.write(standardBindings());
    bindings.close();
    MosquittoBroker broker;
    broker.useAccessFiles(folder + QStringLiteral("/passwords"), acl.fileName(), bindings.fileName());
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(broker.uri(), kLeo, QStringLiteral("leo")));
    QVERIFY(leo.subscribe(kTopic, 1));

    // Mia in class with a will that carries a user property.
    Mqtt5RawClient mia(QStringLiteral("client_mia"));
    const QByteArray will = R"({"type":112,"sender":"20001","data":{"classid":"50001"},"w":1})";
    mia.setWill({kTopic, will, 1, Mqtt5RawClient::userProperty("k", "v")});
    QCOMPARE(mia.connectTo(broker.port(), kMia, QStringLiteral("phone"), 10), 0);
    const QByteArray join = R"({"type":111,"sender":"20001","data":{"classid":"50001"}})";
    const QByteArray marker = R"({"type":1,"sender":"20002","data":{}})";
    if (wroteInClass)
        QVERIFY(mia.publish(kTopic, join, 1));
    // Leo's own message: once it is in, everything before it is.
    QVERIFY(leo.publish(kTopic, marker, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!leo.messages().isEmpty() && leo.messages().constLast().payload == marker, kWait);

    // The broker stops (SIGTERM) with both connected: Leo sees his connection end, and no will of hers before it.
    broker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(leo.connectionLost(), kWait);
    for (const MqttTestPeer::Message &m : leo.messages()) {
        QVERIFY2(m.payload != will, "her will reached the class");
        QVERIFY(QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("type")).toInt() != 112);
    }
    QVERIFY(broker.log().contains(QStringLiteral("pelto: the broker stops: its members' wills are not sent")));
}

PELTO_QTEST_GUILESS_MAIN(TestBrokerPlugin)
#include "tst_brokerplugin.moc"
