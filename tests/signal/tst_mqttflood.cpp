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

#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::MosquittoBroker;
using pelto::test::MqttTestPeer;
using pelto::test::TestServices;

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kUid = QStringLiteral("42");
const QString kTeacher = QStringLiteral("9");
const QString kMember = QStringLiteral("77777");
const QString kFlooder = QStringLiteral("99999");
const QString kService = QStringLiteral("800001");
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

QString uuidOf(int number)
{
    return QStringLiteral("5b7f3c1e-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
}

QByteArray envelope(int type, const QString &sender, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), uuidOf(number)}, {QStringLiteral("video_local_play_capability"), 1},
        {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A chat line padded so that the whole message is exactly size bytes long.
QByteArray chatOfSize(const QString &sender, int number, int size)
{
    const QByteArray bare = envelope(3, sender, number, {{QStringLiteral("content"), QString()}});
    const QJsonObject data {{QStringLiteral("content"), QString(size - bare.size(), QLatin1Char('x'))}};
    return envelope(3, sender, number, data);
}

QJsonObject pageTurn(int page)
{
    return {{QStringLiteral("classid"), kClassId}, {QStringLiteral("toPage"), page}};
}

// The window is busy while the library's thread fills the inbox: no event is handled until count arrivals in all
// reached it. The broker's output is read meanwhile, so that it never waits on a full pipe.
bool waitForInboxArrivals(MosquittoBroker &broker, qint64 count)
{
    const QDeadlineTimer deadline(kWait);
    while (MqttImSdk::instance()->inbox().arrived() < count) {
        if (deadline.hasExpired())
            return false;
        broker.log();
        QThread::msleep(5);
    }
    return true;
}

} // namespace

// A second client floods the class topic of a member that is in class: the member's transport and dispatcher
// keep bounded memory, let the event loop run and summarise their log lines, drop only the flooder's own
// messages, and hand every arrival on in the order it came, also through a handler's modal box.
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
    void arrivalsKeepTheirOrderThroughAModal();
    void floodDropsOnlyTheFloodersOwn_data();
    void floodDropsOnlyTheFloodersOwn();
    void droppedStateChangeAnnouncesLikeANewcomer();

private:
    MqttImSdk *sdk() { return MqttImSdk::instance(); }
    // The member in class: its transport on the class topics and the dispatcher with the class's members.
    void enterClass(const MosquittoBroker &broker);
    // A peer connected to the broker as one of the class's clients.
    std::unique_ptr<MqttTestPeer> peer(const MosquittoBroker &broker, const QString &uid);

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
    hub->setClassMembers(kClassId, kTeacher, {kTeacher, kUid, kMember, kFlooder}, {kService});
    GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
    GlobalDataMgr::instance()->initMqttAddr();
    sdk()->init(kUid);
    QSignalSpy loggedIn(sdk(), &MqttImSdk::signal_loginSuccess);
    sdk()->login(kClassId, kUid, QStringLiteral("cookie"));
    QTRY_COMPARE_WITH_TIMEOUT(loggedIn.count(), 1, kWait);
    QSignalSpy joined(sdk(), &MqttImSdk::signal_joinChannelSuccess);
    sdk()->joinChannel(kClassId, kUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
    // The own presence comes back on the class topic: handled before a test fills the inbox.
    QTRY_VERIFY_WITH_TIMEOUT(sdk()->inbox().arrived() == 1 && sdk()->inbox().pending() == 0, kWait);
}

std::unique_ptr<MqttTestPeer> TestMqttFlood::peer(const MosquittoBroker &broker, const QString &uid)
{
    const QString prefix = uid == kTeacher ? QStringLiteral("client_teacher_") : QStringLiteral("client_student_");
    auto client = std::make_unique<MqttTestPeer>(prefix + uid);
    if (!client->connectTo(broker.uri()))
        qWarning().noquote() << "peer" << uid << "could not connect:" << client->errorString();
    return client;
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

void TestMqttFlood::arrivalsKeepTheirOrderThroughAModal()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    enterClass(broker);
    if (QTest::currentTestFailed())
        return;
    const auto teacher = peer(broker, kTeacher);

    // The first page turn opens a short modal box, as a switch of material does; the turns that came before the box
    // and those that come while it is open are applied in the order the teacher sent them.
    QList<int> applied;
    const int total = 6;
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveTurnToPageMsg, this,
        [&](const ImMsgInfo &, const TurnToPageData &data) {
            applied << data.toPage;
            if (data.toPage != 1)
                return;
            QDialog box;
            QTimer::singleShot(0, &box, [&] {
                for (int page = 4; page <= total; ++page)
                    QVERIFY(teacher->publish(channelTopic(), envelope(301, kTeacher, page, pageTurn(page))));
            });
            QTimer poll;
            connect(&poll, &QTimer::timeout, &box, [&] {
                if (applied.size() == total)
                    box.accept();
            });
            poll.start(10);
            QTimer::singleShot(kWait, &box, &QDialog::reject);
            box.exec();
        });

    // Pages 1 to 3 wait in the inbox together before the window handles any of them.
    const qint64 before = sdk()->inbox().arrived();
    for (int page = 1; page <= 3; ++page)
        QVERIFY(teacher->publish(channelTopic(), envelope(301, kTeacher, page, pageTurn(page))));
    QVERIFY(waitForInboxArrivals(broker, before + 3));
    QTRY_COMPARE_WITH_TIMEOUT(applied.size(), total, kWait);
    QCOMPARE(applied, QList<int>({1, 2, 3, 4, 5, 6}));
}

void TestMqttFlood::floodDropsOnlyTheFloodersOwn_data()
{
    QTest::addColumn<QString>("flood");
    QTest::addColumn<bool>("inventedIds");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonObject>("data");

    const QJsonObject classId {{QStringLiteral("classid"), kClassId}};
    QJsonObject stroke = classId;
    stroke.insert(QStringLiteral("page"), 1);
    stroke.insert(QStringLiteral("type"), 1);
    stroke.insert(QStringLiteral("ptArray"), QJsonArray {65537, 131074, 196611});
    QJsonObject control = classId;
    control.insert(QStringLiteral("uid"), kUid);
    control.insert(QStringLiteral("type"), 1);
    QJsonObject kickOut {{QStringLiteral("class_id"), kClassId}, {QStringLiteral("uid"), kMember}};
    QJsonObject chat = classId;
    chat.insert(QStringLiteral("content"), QStringLiteral("hello"));

    // By count: 2,000 small messages; by size: 16 of the largest size a message may have.
    for (const QString &flood : {QStringLiteral("count"), QStringLiteral("size")}) {
        const auto row
            = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s flood", name, qPrintable(flood)); };
        row("teacher's page turn") << flood << false << kTeacher << 301 << pageTurn(5);
        row("member's leave") << flood << false << kMember << 112 << classId;
        row("member's stroke") << flood << false << kMember << 305 << stroke;
        row("member's chat") << flood << false << kMember << 3 << chat;
        row("teacher's function control") << flood << false << kTeacher << 402 << control;
        row("service's kick-out") << flood << false << kService << 130 << kickOut;
    }
    QTest::newRow("teacher's page turn, invented ids")
        << QStringLiteral("count") << true << kTeacher << 301 << pageTurn(5);
    QTest::newRow("member's stroke, invented ids") << QStringLiteral("size") << true << kMember << 305 << stroke;
}

void TestMqttFlood::floodDropsOnlyTheFloodersOwn()
{
    QFETCH(QString, flood);
    QFETCH(bool, inventedIds);
    QFETCH(QString, sender);
    QFETCH(int, type);
    QFETCH(QJsonObject, data);

    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    enterClass(broker);
    if (QTest::currentTestFailed())
        return;
    const auto flooder = peer(broker, kFlooder);
    const auto other = peer(broker, sender);

    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    MessageCapture capture;
    // The window is busy: the flood fills the whole inbox, and more of it comes.
    const bool bySize = flood == QLatin1String("size");
    const int fill
        = bySize ? int(MqttImSdk::kMaxInboxChars / ImMsgParsing::kMaxMessageSize) : MqttImSdk::kMaxInboxMessages;
    const int floodCount = fill + 4;
    const qint64 before = sdk()->inbox().arrived();
    for (int i = 0; i < floodCount; ++i) {
        const QString id = inventedIds ? QStringLiteral("6%1").arg(i) : kFlooder;
        const QByteArray text = bySize ? chatOfSize(id, i, ImMsgParsing::kMaxMessageSize)
                                       : envelope(3, id, i, {{QStringLiteral("content"), QStringLiteral("x")}});
        // The broker logs each message: its output is read now and then while the window is kept busy.
        if (i % 10 == 0)
            broker.log();
        QVERIFY2(flooder->publish(channelTopic(), text),
            qPrintable(flooder->errorString() + QLatin1Char('\n') + broker.log().right(3000)));
    }
    const int number = 900000;
    QVERIFY(other->publish(channelTopic(), envelope(type, sender, number, data)));
    QVERIFY(waitForInboxArrivals(broker, before + floodCount + 1));
    QCOMPARE(sdk()->inbox().pending(), fill);

    // The other sender's message is handed on, after every flood message that came before it and was kept, and
    // the dispatcher reads it; only flood messages were dropped.
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), fill, kWait);
    QVERIFY(arrived.last().at(0).toString().contains(uuidOf(number)));
    QVERIFY(SendAndReceiveMsg::instance()->seenUuids().contains(RecentUuids::keyOf(uuidOf(number))));
    const QStringList dropped = capture.messages(QtWarningMsg).filter(QStringLiteral("dropped, the inbox was full"));
    int counted = 0;
    for (const QString &line : dropped)
        counted += line.section(QLatin1Char(' '), 2, 2).toInt();
    QCOMPARE(counted, floodCount - fill + 1);
    for (int i = 0; i < arrived.count() - 1; ++i)
        QVERIFY(!arrived.at(i).at(0).toString().contains(QStringLiteral("\"sender\":\"%1\"").arg(sender)));
    sdk()->leaveChannel();
}

void TestMqttFlood::droppedStateChangeAnnouncesLikeANewcomer()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    enterClass(broker);
    if (QTest::currentTestFailed())
        return;
    sdk()->setCatchUpQuietMs(200);
    const auto flooder = peer(broker, kFlooder);
    const auto teacher = peer(broker, kTeacher);
    QVERIFY(teacher->subscribe(channelTopic()));
    QVERIFY(teacher->subscribe(p2pTopic(kTeacher)));

    // A flood that the inbox can hold loses nothing and asks nothing.
    QSignalSpy lost(sdk(), &MqttImSdk::signal_arrivalsLost);
    QSignalSpy arrived(sdk(), &MqttImSdk::signal_messageArrived);
    QJsonObject stroke {{QStringLiteral("classid"), kClassId}, {QStringLiteral("page"), 1}, {QStringLiteral("type"), 1},
        {QStringLiteral("ptArray"), QJsonArray {65537, 131074}}};
    const qint64 before = sdk()->inbox().arrived();
    for (int i = 0; i < 10; ++i)
        QVERIFY(flooder->publish(channelTopic(), envelope(305, kFlooder, i, stroke)));
    QVERIFY(waitForInboxArrivals(broker, before + 10));
    QTRY_COMPARE_WITH_TIMEOUT(arrived.count(), 10, kWait);
    QTest::qWait(400);
    QCOMPARE(lost.count(), 0);

    // Strokes dropped for want of room: once the inbox has emptied, the member announces itself again as a
    // newcomer does, once for the whole flood, so that the others send it what a newcomer gets.
    teacher->clear();
    const int floodCount = MqttImSdk::kMaxInboxMessages + 50;
    for (int i = 0; i < floodCount; ++i) {
        if (i % 10 == 0)
            broker.log();
        QVERIFY(flooder->publish(channelTopic(), envelope(305, kFlooder, 100 + i, stroke)));
    }
    QVERIFY(waitForInboxArrivals(broker, before + 10 + floodCount));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, kWait);
    const auto announcements = [&] {
        int count = 0;
        for (const MqttTestPeer::Message &m : teacher->messagesOn(channelTopic()))
            count += QJsonDocument::fromJson(m.payload).object().value(QStringLiteral("type")).toInt() == 111;
        return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(announcements(), 1, kWait);
    QTest::qWait(600);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(announcements(), 1);
    sdk()->leaveChannel();
}

// The modal box of a handler needs widgets.
PELTO_QTEST_MAIN(TestMqttFlood)
#include "tst_mqttflood.moc"
