#include "signal/MqttImSdk.h"

#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "protocol/ImMsg.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/StudentCurrentUser.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::MosquittoBroker;
using pelto::test::MqttTestPeer;
using pelto::test::TestServices;

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kUid = QStringLiteral("42");
const QString kFlooder = QStringLiteral("99999");
// Paho's asynchronous client sometimes stalls for about a second; never assert a latency.
const int kWait = 30000;

QString channelTopic()
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
}

QString p2pTopic(const QString &uid)
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(uid, kClassId);
}

QByteArray envelope(int type, const QString &sender, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("5b7f3c1e-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace

// A second client floods the class topic of a member that is in class: the member's transport and dispatcher
// keep bounded memory, let the event loop run and summarise their log lines.
class TestMqttFlood : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void inboxDropsWhatDoesNotFit();
    void flood_data();
    void flood();
    void oversizedArrivalsCountedInOneLine();

private:
    MqttImSdk *sdk() { return MqttImSdk::instance(); }
    // The member in class: its transport on the class topics and the dispatcher with the class's members.
    void enterClass(const MosquittoBroker &broker);

    QTemporaryDir m_tmp;
};

void TestMqttFlood::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    registerProtocolMetaTypes();
    const QString path = m_tmp.filePath(QStringLiteral("student.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[EnvConfig]\nrole=student\nenv=master\n");
    file.close();
    setBuiltinSettingsFileForTesting(path);
    StudentUserInfo info;
    info.id = kUid;
    StudentCurrentUser::instance()->setUserInfo(info);
}

void TestMqttFlood::cleanup()
{
    // The dispatcher listens to the MQTT client that exists when it is made: the client first.
    TestServices::reset<MqttImSdk, SendAndReceiveMsg, GlobalDataMgr>();
}

void TestMqttFlood::enterClass(const MosquittoBroker &broker)
{
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setClassMembers(kClassId, QStringLiteral("9"), {QStringLiteral("9"), kUid});
    GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
    GlobalDataMgr::instance()->initMqttAddr();
    sdk()->init(kUid);
    QSignalSpy loggedIn(sdk(), &MqttImSdk::signal_loginSuccess);
    sdk()->login(kClassId, kUid, QStringLiteral("cookie"));
    QTRY_COMPARE_WITH_TIMEOUT(loggedIn.count(), 1, kWait);
    QSignalSpy joined(sdk(), &MqttImSdk::signal_joinChannelSuccess);
    sdk()->joinChannel(kClassId, kUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
}

void TestMqttFlood::inboxDropsWhatDoesNotFit()
{
    // The library's thread fills the inbox while the GUI thread is busy: what does not fit is dropped and counted
    // in one line, and what fits is handed on in order.
    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    MessageCapture capture;
    const int extra = 25;
    for (int i = 0; i < MqttImSdk::kMaxInboxMessages + extra; ++i)
        sdk()->queueArrival(channelTopic(), QString::fromUtf8(envelope(999, kFlooder, i, {})));
    QTRY_COMPARE(arrived.count(), MqttImSdk::kMaxInboxMessages);
    const QStringList dropped = capture.messages(QtWarningMsg).filter(QStringLiteral("dropped, the inbox was full"));
    QCOMPARE(dropped.size(), 1);
    QVERIFY(dropped.first().contains(QString::number(extra)));
    QVERIFY(arrived.first().at(0).toString().contains(QStringLiteral("\"sequence\":0,")));
    QVERIFY(arrived.last().at(0).toString().contains(
        QStringLiteral("\"sequence\":%1,").arg(MqttImSdk::kMaxInboxMessages - 1)));

    // Texts count by their length too: a few huge ones fill it as well.
    arrived.clear();
    const QString huge(int(MqttImSdk::kMaxInboxChars / 2), QLatin1Char('x'));
    for (int i = 0; i < 3; ++i)
        sdk()->queueArrival(channelTopic(), huge);
    QTRY_COMPARE(arrived.count(), 2);
}

void TestMqttFlood::flood_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");

    const QJsonObject classId {{QStringLiteral("classid"), kClassId}};
    QJsonObject chat = classId;
    chat.insert(QStringLiteral("content"), QStringLiteral("hello"));
    QJsonObject system = classId;
    system.insert(QStringLiteral("uid"), kUid);
    system.insert(QStringLiteral("content"), QStringLiteral("<b>notice</b>"));
    QJsonObject stroke = classId;
    stroke.insert(QStringLiteral("page"), 1);
    stroke.insert(QStringLiteral("type"), 1);
    stroke.insert(QStringLiteral("ptArray"), QJsonArray {65537, 131074, 196611});

    QTest::newRow("chat") << 1 << chat;
    QTest::newRow("system") << 601 << system;
    QTest::newRow("presence") << 111 << classId;
    QTest::newRow("unknown type") << 999 << classId;
    QTest::newRow("drawing") << 305 << stroke;
}

void TestMqttFlood::flood()
{
    QFETCH(int, type);
    QFETCH(QJsonObject, data);

    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));

    enterClass(broker);
    if (QTest::currentTestFailed())
        return;

    MqttTestPeer flooder(QStringLiteral("client_student_%1").arg(kFlooder));
    QVERIFY2(flooder.connectTo(broker.uri()), qPrintable(flooder.errorString()));
    QVERIFY2(flooder.subscribe(p2pTopic(kFlooder)), qPrintable(flooder.errorString()));

    // A timer of the window's kind keeps ticking while the flood is handled.
    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    int ticksDuringFlood = 0;
    QTimer tick;
    tick.setInterval(0);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (arrived.count() > 0 && arrived.count() < MqttImSdk::kMaxInboxMessages / 2)
            ++ticksDuringFlood;
    });
    tick.start();

    MessageCapture capture;
    const int count = MqttImSdk::kMaxInboxMessages / 2;
    for (int i = 0; i < count; ++i)
        QVERIFY(flooder.publish(channelTopic(), envelope(type, kFlooder, i, data), 0));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), count, kWait);
    tick.stop();

    // The event loop ran between the batches, not only after the flood.
    QVERIFY(ticksDuringFlood > 0);
    // A few lines a second per kind and sender, not several per message.
    QVERIFY2(capture.messages().size() < count / 10, qPrintable(QString::number(capture.messages().size())));
    // A flood of joins from one sender is answered once.
    if (type == 111) {
        QVERIFY(flooder.publish(p2pTopic(kUid), envelope(1, kFlooder, count, {}), 0));
        QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), count + 1, kWait);
        QCOMPARE(flooder.messagesOn(p2pTopic(kFlooder)).size(), 1);
    }
    sdk()->leaveChannel();
}

void TestMqttFlood::oversizedArrivalsCountedInOneLine()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    broker.setMessageSizeLimit(0); // a broker that passes them on: the client drops them itself
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    enterClass(broker);
    if (QTest::currentTestFailed())
        return;
    MqttTestPeer flooder(QStringLiteral("client_student_%1").arg(kFlooder));
    QVERIFY2(flooder.connectTo(broker.uri()), qPrintable(flooder.errorString()));

    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    MessageCapture capture;
    const QByteArray tooLong(ImMsgParsing::kMaxMessageSize + 1, 'x');
    const int count = 20;
    for (int i = 0; i < count; ++i)
        QVERIFY(flooder.publish(channelTopic(), tooLong, 0));
    // A message after them: once it arrived, they were all handled.
    QVERIFY(flooder.publish(channelTopic(), envelope(999, kFlooder, 1, {}), 1));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 1, kWait);
    const QStringList lines = capture.messages(QtWarningMsg).filter(QStringLiteral("longer than the limit"));
    int counted = 0;
    for (const QString &line : lines)
        counted += line.section(QLatin1Char(' '), 2, 2).toInt();
    // None was handed on, and the library's thread wrote no line of its own for them.
    QCOMPARE(counted, count);
    QCOMPARE(arrived.count(), 1);
    sdk()->leaveChannel();

    // Counted while the window is busy: one line for all of them.
    capture.clear();
    for (int i = 0; i < count; ++i)
        sdk()->countOversizedArrival();
    QTRY_COMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("longer than the limit")).size(), 1);
    QVERIFY(capture.messages(QtWarningMsg)
                .filter(QStringLiteral("longer than the limit"))
                .first()
                .startsWith(QStringLiteral("MQTT arrivals: %1 messages").arg(count)));
}

PELTO_QTEST_GUILESS_MAIN(TestMqttFlood)
#include "tst_mqttflood.moc"
