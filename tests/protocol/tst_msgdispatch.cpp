/*
 * Emits the transports' own signals at the dispatcher and checks what comes out: typed signals,
 * im_receive_ action lines and log lines. Texts enter through deliver() or the MQTT client's
 * arrival slot, and a SignalRecorder on the current dispatcher turns what is emitted into strings
 * that keep their order. The dispatcher remembers uuids between messages, so cleanup() drops it
 * after each test and each data row; a recorder has to be made anew for the next one. The tests
 * named after RecentUuids need no dispatcher and exercise the container of remembered uuids on its
 * own.
 */
#include "protocol/dispatch/SendAndReceiveMsg.h"

#include "core/BuiltinSettings.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

using namespace pelto::test;

namespace {

// The signed-in user. A message that names 42 as its sender is the user's own and is expected to
// vanish without a signal.
const QString kOwnUid = QStringLiteral("42");
const QString kPeer = QStringLiteral("7");

// Pads n with zeros to twelve decimal digits, so 7 gives 5b7f3c1e-0000-4000-8000-000000000007.
// Different numbers give different uuids, which matters because a uuid used twice within a test is
// dropped as a repeat.
QString uuidOf(int n)
{
    return QStringLiteral("5b7f3c1e-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Every signal of the dispatcher as "name:sender:detail", in emission order.
class SignalRecorder : public QObject
{
public:
    // The recorder is the context of each connection, so the connections end with it. Signals
    // emitted on the test's own thread run the lambdas at once: the entries are complete when
    // deliver() returns and no event loop is needed.
    explicit SignalRecorder(SendAndReceiveMsg *hub)
    {
        using S = SendAndReceiveMsg;
        connect(hub, &S::signal_protocolVersion, this,
            [this](const ImMsgInfo &i, int v) { add(QStringLiteral("version:%1:%2").arg(i.uid).arg(v)); });
        connect(hub, &S::signal_receiveVideoLocalCapability, this,
            [this](const ImMsgInfo &i) { add(QStringLiteral("capability:") + i.uid); });
        connect(hub, &S::signal_receiveMessageWarn, this, [this] { add(QStringLiteral("warn")); });
        // The colour travels as a double and can exceed the range of int, as 4278190335 does in
        // one row; qint64 prints it whole and without an exponent.
        connect(hub, &S::signal_updateStudentDrawColor, this,
            [this](const QString &uid, double c) { add(QStringLiteral("color:%1:%2").arg(uid).arg(qint64(c))); });
        connect(hub, &S::signal_receiveTextMsg, this, [this](const ImMsgInfo &i, const TextMessage &m) {
            add(QStringLiteral("text:%1:").arg(i.uid) + m.content);
        });
        connect(hub, &S::signal_receiveImageMsg, this,
            [this](const ImMsgInfo &i, const ImageMessage &m) { add(QStringLiteral("image:%1:").arg(i.uid) + m.url); });
        connect(hub, &S::signal_receiveChatMsg, this, [this](const ImMsgInfo &i, const ChatMessage &m) {
            add(QStringLiteral("chat:%1:%2:%3").arg(i.uid, m.content_en).arg(m.need_reply));
        });
        connect(hub, &S::signal_receiveDrawMsg, this, [this](const ImMsgInfo &i, const DrawUnitData &m) {
            add(QStringLiteral("draw:%1:%2").arg(i.uid).arg(m.atPage));
        });
        connect(hub, &S::signal_receiveTurnToPageMsg, this, [this](const ImMsgInfo &i, const TurnToPageData &m) {
            add(QStringLiteral("page:%1:%2").arg(i.uid).arg(m.toPage));
        });
        connect(hub, &S::signal_receiveErasureMsg, this, [this](const ImMsgInfo &i, const ErasureData &m) {
            add(QStringLiteral("erase:%1:%2").arg(i.uid).arg(m.toPage));
        });
        connect(hub, &S::signal_receiveWBTextMsg, this,
            [this](const ImMsgInfo &i, const WBTextData &m) { add(QStringLiteral("wbtext:%1:").arg(i.uid) + m.text); });
        // Records the number of points, not a page: three points give "newdraw:7:3".
        connect(hub, &S::signal_receiveNewDrawMsg, this, [this](const ImMsgInfo &i, const DrawUnitEntity &m) {
            add(QStringLiteral("newdraw:%1:%2").arg(i.uid).arg(m.ptArray.size()));
        });
        connect(hub, &S::signal_receiveUndoDrawMsg, this, [this](const ImMsgInfo &i, const UndoDrawData &m) {
            add(QStringLiteral("undo:%1:%2").arg(i.uid).arg(m.toPage));
        });
    }
    QStringList entries;

private:
    void add(const QString &entry) { entries << entry; }
};

// Hands a text to the dispatcher the way each transport does, in turn.
void deliver(const QString &text, int transport)
{
    // The remainder lets callers pass a running index: 0 is RTM, 1 IM, 2 MQTT, 3 RTM again.
    switch (transport % 3) {
    case 0:
        emit AgoraIMRtmMgr::instance()->signal_onMessageChannelReceive(QStringLiteral("880021"), kPeer, text);
        break;
    case 1:
        emit TencentIMSdk::instance()->signal_tencentReceiveMessage(text);
        break;
    default:
        // The MQTT signal carries the parsed message beside the text, so the parse happens here,
        // on the emitting side.
        emit MqttImSdk::instance()->signal_messageArrived(text, ImMsgParsing::parseMsg(text));
        break;
    }
}

// The stroke is nested as JSON text inside the payload's JSON, so its colour can be reached only
// by a second parse. The 2 in second place comes back as the page in "draw:7:2".
QJsonObject drawDetailWithColour(double colour)
{
    DrawObjectDetail detail;
    detail.version = 1;
    detail.element.color = colour;
    detail.element.ptArray = {1, 2};
    return DrawUnitData {1, 2, "880021", "m7", detail.toJsonString(), {}}.toJson();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() and cleanup()
// around each one and around each row of its data. A slot ending in _data fills the table for the
// slot named before the suffix.
class TestMsgDispatch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void receipt_data();
    void receipt();
    void uuidCapacity();
    void recentUuidsStayBounded();
    void recentUuidsKeepTextsApart_data();
    void recentUuidsKeepTextsApart();
    void recentUuidsMatchAQueue();
    void recentUuidsSpreadChosenIds();
    void mqttArrivalIsReadOnce();
    void longMessageLoggedAsExcerpt();
    void inventedSendersHideNoWarning();

private:
    // Asks for the instance on each call, because cleanup() resets it between tests and a stored
    // pointer would not follow.
    SendAndReceiveMsg *hub() { return SendAndReceiveMsg::instance(); }

    QTemporaryDir m_tmp;
};

void TestMsgDispatch::initTestCase()
{
    registerProtocolMetaTypes();
    // Each test sets up its role in this directory. A failure here ends the run before the first
    // test.
    QVERIFY(m_tmp.isValid());
}

void TestMsgDispatch::init()
{
    // The second argument is the student flag, so user 42 is a teacher here.
    useRole(m_tmp.path(), false, kOwnUid, SignedIn::Own);
}

void TestMsgDispatch::cleanup()
{
    // Without the reset, uuids would stay known from row to row and test to test: uuidOf(1) serves
    // both receipt() and uuidCapacity(), and the later use would be dropped as a repeat.
    TestServices::reset<SendAndReceiveMsg>();
    setBuiltinSettingsFileForTesting(QString());
}

void TestMsgDispatch::receipt_data()
{
    QTest::addColumn<QStringList>("texts"); // delivered in turn by RTM, IM and MQTT
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QStringList>("actions"); // the im_receive_ lines
    QTest::addColumn<QString>("logLine"); // a line the main log must hold, if any

    // The same text, uuid included, comes by RTM, IM and MQTT. The first copy goes through and the
    // two others must leave no trace, not even a second version signal.
    const QString page = peerMessage(301, kPeer, uuidOf(1), TurnToPageData {"880021", "m7", 0, 4}.toJson());
    QTest::newRow("one message on three transports")
        << QStringList {page, page, page} << QStringList {"version:7:3", "page:7:4"}
        << QStringList {"im_receive_WBPage"} << QString();
    // Dropped before the version signal and before the action line, hence two empty lists.
    QTest::newRow("own message") << QStringList {peerMessage(301, kOwnUid, uuidOf(2))} << QStringList() << QStringList()
                                 << QString();
    // An unreadable text is still announced, with an empty sender and version 0, and is logged as
    // type 0, whose name is "Null".
    QTest::newRow("not JSON") << QStringList {"not json"} << QStringList {"version::0"}
                              << QStringList {"im_receive_Null"} << "parse json error:";
    // The 3000 opening brackets all have their closing ones, so it is the depth alone that makes
    // the parser refuse the text.
    QTest::newRow("deep nesting") << QStringList {QString(3000, QLatin1Char('[')) + QString(3000, QLatin1Char(']'))}
                                  << QStringList {"version::0"} << QStringList {"im_receive_Null"}
                                  << "parse json error:";
    // The parser would keep the second "data" and never free the first.
    QTest::newRow("a key twice") << QStringList {R"({"type":301,"sender":"7","data":{"toPage":2},"data":{"toPage":3}})"}
                                 << QStringList {"version::0"} << QStringList {"im_receive_Null"}
                                 << "json text refused: an object holds one key twice";
    // The envelope is readable, so the version signal goes out; 999 has no name, so no action line
    // can be written for it.
    QTest::newRow("type outside the table")
        << QStringList {peerMessage(999, kPeer, uuidOf(3))} << QStringList {"version:7:3"} << QStringList()
        << "Receive not support message type:999, msg:";
    // The last argument of peerMessage puts the capability field into the envelope. Rows without
    // it expect no capability signal.
    QTest::newRow("leave presence") << QStringList {peerMessage(112, kPeer, uuidOf(4), {}, 1)}
                                    << QStringList {"version:7:3", "capability:7"}
                                    << QStringList {"im_receive_LeaveChannel"} << "receiveMsg msgType:";
    // An empty uuid identifies nothing. If it were remembered like the others, the second of two
    // different messages without a uuid would be lost, so both must pass.
    const QString noUuid = peerMessage(306, kPeer, QString(), UndoDrawData {"880021", 2}.toJson());
    QTest::newRow("empty uuid, twice") << QStringList {noUuid, noUuid}
                                       << QStringList {"version:7:3", "undo:7:2", "version:7:3", "undo:7:2"}
                                       << QStringList {"im_receive_WBUndo", "im_receive_WBUndo"} << QString();
    // Texts and pictures raise the warn signal after their own; the chat row below shows that a
    // chat does not.
    QTest::newRow("text") << QStringList {peerMessage(1, kPeer, uuidOf(5), TextMessage {"Mia", "1", "hi"}.toJson())}
                          << QStringList {"version:7:3", "text:7:hi", "warn"} << QStringList {"im_receive_Text"}
                          << QString();
    QTest::newRow("picture") << QStringList {peerMessage(2, kPeer, uuidOf(6), QJsonObject {{"url", "https://x/a.png"}})}
                             << QStringList {"version:7:3", "image:7:https://x/a.png", "warn"}
                             << QStringList {"im_receive_Picture"} << QString();
    // Written by hand to have the sender as the number 7, which must come out as the same uid as
    // the string "7".
    QTest::newRow("chat, sender as number")
        << QStringList {R"({"type":3,"sender":7,"uuid":"c1","version":3,"data":{"content_en":"OK","need_reply":"1"}})"}
        << QStringList {"version:7:3", "chat:7:OK:1"} << QStringList {"im_receive_Chat"} << QString();
    // The colour signal follows the stroke it belongs to. 4278190335 is 0xFF0000FF, which a signed
    // 32-bit value could not hold.
    QTest::newRow("stroke 305 with capability")
        << QStringList {peerMessage(305, kPeer, uuidOf(7),
               DrawUnitEntity {"880021", "m7", 1, 4, 4278190335.0, 1, {1, 2, 3}, 0, {}}.toJson(), 1)}
        << QStringList {"version:7:3", "capability:7", "newdraw:7:3", "color:7:4278190335"}
        << QStringList {"im_receive_WBDraw"} << QString();
    QTest::newRow("segment 300") << QStringList {peerMessage(300, kPeer, uuidOf(8), drawDetailWithColour(255))}
                                 << QStringList {"version:7:3", "draw:7:2", "color:7:255"}
                                 << QStringList {"im_receive_WBDraw"} << QString();
    // Only the nested text is cut off. The outer message is sound, so the stroke still goes out
    // with its page 2, and the colour falls back to 0.
    QTest::newRow("segment 300 with a broken detail")
        << QStringList {peerMessage(300, kPeer, uuidOf(9), QJsonObject {{"atPage", 2}, {"objectdetail", "{\"elem"}})}
        << QStringList {"version:7:3", "draw:7:2", "color:7:0"} << QStringList {"im_receive_WBDraw"}
        << "parse json error:";
    // A bool for the page and a string for the rectangle are read as defaults: the erasure is
    // emitted with page 0 rather than dropped.
    QTest::newRow("erasure, payload of wrong kinds")
        << QStringList {peerMessage(303, kPeer, uuidOf(10), QJsonObject {{"toPage", true}, {"rect", "x"}})}
        << QStringList {"version:7:3", "erase:7:0"} << QStringList {"im_receive_WBErasure"} << QString();
    QTest::newRow("board text") << QStringList {peerMessage(
        304, kPeer, uuidOf(11), WBTextData {"1", 1, 0, {}, "Sans", 9, "cat", {}}.toJson())}
                                << QStringList {"version:7:3", "wbtext:7:cat"} << QStringList {"im_receive_WBText"}
                                << QString();
    // leftJustified appends spaces, which JSON allows after the last brace, so the text grows to
    // exactly the limit and still parses. The limit itself is accepted.
    const QString atLimit = peerMessage(301, kPeer, uuidOf(13), TurnToPageData {"880021", "m7", 0, 5}.toJson());
    QTest::newRow("at the size limit") << QStringList {atLimit.leftJustified(ImMsgParsing::kMaxMessageSize)}
                                       << QStringList {"version:7:3", "page:7:5"} << QStringList {"im_receive_WBPage"}
                                       << QString();
    // One more space makes 262145, and the message is dropped before anything is emitted. The text
    // is plain ASCII, so characters and bytes agree. The log names RTM because a row's first text
    // goes by that transport.
    const QString overLimit = peerMessage(301, kPeer, uuidOf(14), TurnToPageData {"880021", "m7", 0, 6}.toJson());
    QTest::newRow("over the size limit")
        << QStringList {overLimit.leftJustified(ImMsgParsing::kMaxMessageSize + 1)} << QStringList() << QStringList()
        << "RTM channel message of 262145 bytes dropped, longer than the limit of 262144.";
    // The type has a name, so its action line is written, but no typed signal follows the version.
    QTest::newRow("type without a row") << QStringList {peerMessage(
        612, kPeer, uuidOf(12), QJsonObject {{"deviceType", 3}})}
                                        << QStringList {"version:7:3"} << QStringList {"im_receive_DeviceDetet"}
                                        << QString();
}

void TestMsgDispatch::receipt()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, emitted);
    QFETCH(QStringList, actions);
    QFETCH(QString, logLine);

    // The log files and the capture are in place before hub() is called, so whatever the
    // dispatcher writes from here on is seen.
    ActionEventLogFiles logs;
    MessageCapture capture;
    SignalRecorder recorder(hub());
    for (int i = 0; i < texts.size(); ++i)
        deliver(texts.at(i), i);

    // Compares the whole list, so a signal too many or in the wrong place fails as well as a
    // missing one.
    QCOMPARE(recorder.entries, emitted);
    QStringList written;
    for (const auto &line : logs.actionLines()) {
        // Other action lines may stand in the same log; only those for receiving are compared.
        if (line.name.startsWith(QLatin1String("im_receive_"))) {
            QCOMPARE(line.kind, QStringLiteral("im"));
            written << line.name;
        }
    }
    QCOMPARE(written, actions);
    // A row without a log line makes no statement about the log.
    if (!logLine.isEmpty())
        QVERIFY2(capture.contains(logLine), qPrintable(capture.text()));
}

void TestMsgDispatch::uuidCapacity()
{
    SignalRecorder recorder(hub());
    hub()->setSeenUuidCapacityForTesting(3);
    // The number also picks the transport (IM, MQTT, RTM, IM), so the memory is shown to be one
    // for all of them. With room for three, the fourth uuid pushes out the first and leaves 2, 3
    // and 4.
    for (int n = 1; n <= 4; ++n)
        deliver(peerMessage(306, kPeer, uuidOf(n)), n);
    QCOMPARE(hub()->seenUuids().size(), 3);
    QVERIFY(!hub()->seenUuids().contains(uuidOf(1)));
    // The check for silence below must see only the next delivery.
    recorder.entries.clear();

    // The newest is still known; the oldest was forgotten and goes through again.
    deliver(peerMessage(306, kPeer, uuidOf(4)), 0);
    QVERIFY(recorder.entries.isEmpty());
    deliver(peerMessage(306, kPeer, uuidOf(1)), 0);
    // The payload has no toPage, so the undo reports page 0.
    QCOMPARE(recorder.entries, (QStringList {"version:7:3", "undo:7:0"}));

    // Own messages are not recorded.
    deliver(peerMessage(306, kOwnUid, uuidOf(99)), 1);
    // If own messages were recorded, each would push out a peer's uuid and let its repeat through.
    QVERIFY(!hub()->seenUuids().contains(uuidOf(99)));
}

void TestMsgDispatch::recentUuidsStayBounded()
{
    RecentUuids uuids(1000);
    for (int n = 0; n < 20000; ++n)
        uuids.insert(uuidOf(n));
    // After 20000 inserts with room for 1000, the numbers 19000 to 19999 remain, so 18999 is the
    // last one forgotten.
    QCOMPARE(uuids.size(), 1000);
    QVERIFY(uuids.contains(uuidOf(19999)));
    QVERIFY(!uuids.contains(uuidOf(18999)));

    // A peer's oversized uuid is still recognised, however long it is.
    const QString huge(100000, QLatin1Char('a'));
    uuids.insert(huge);
    QVERIFY(uuids.contains(huge));
    // One character added after 100000 equal ones must make a different uuid: the key has to
    // depend on the whole text, not on its beginning.
    QVERIFY(!uuids.contains(huge + QLatin1Char('b')));
    QCOMPARE(RecentUuids().capacity(), RecentUuids::kDefaultCapacity);
}

void TestMsgDispatch::recentUuidsKeepTextsApart_data()
{
    // The first text is inserted and the second must then count as unknown. Mistaking one for the
    // other would drop a message that never arrived before.
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("other");
    const QString canonical = QStringLiteral("5b7f3c1e-9a2d-4c1b-8e3f-0123456789ab");
    // Upper case and braces name the same uuid by value but are other texts, and it is the text
    // that counts.
    QTest::newRow("upper case") << canonical << canonical.toUpper();
    QTest::newRow("braces") << canonical << QLatin1Char('{') + canonical + QLatin1Char('}');
    QTest::newRow("one digit apart") << canonical << QStringLiteral("5b7f3c1e-9a2d-4c1b-8e3f-0123456789ac");
    // The hexadecimal digits and the length are the same; only the place of the first dash
    // differs. A key made from the digits alone would confuse the two.
    QTest::newRow("dash moved") << canonical << QStringLiteral("5b7f3c1e9-a2d-4c1b-8e3f-0123456789ab");
    QTest::newRow("short ids") << QStringLiteral("c1") << QStringLiteral("c2");
    QTest::newRow("non-Latin texts") << QStringLiteral("\u7b14\u753b-1") << QStringLiteral("\u7b14\u753b-2");
    QTest::newRow("empty and blank") << QString() << QStringLiteral(" ");
    // Both are "?" in UTF-8.
    QTest::newRow("lone surrogates") << QString(QChar(0xd800)) << QString(QChar(0xd801));
    // The texts have 300 and 301 characters and agree in the first 300.
    QTest::newRow("long texts") << QString(300, QLatin1Char('a')) << QString(300, QLatin1Char('a')) + QLatin1Char('b');
}

void TestMsgDispatch::recentUuidsKeepTextsApart()
{
    QFETCH(QString, held);
    QFETCH(QString, other);
    RecentUuids uuids(10);
    uuids.insert(held);
    QVERIFY(uuids.contains(held));
    QVERIFY(uuids.contains(QString(held.constData(), held.size()))); // an equal text, not a copy
    QVERIFY(!uuids.contains(other));
    // Inserting a known text again must not take a second place.
    uuids.insert(held);
    QCOMPARE(uuids.size(), 1);
}

// Uuids whose two halves a fixed mix of high * C ^ low folds to one value: a hash without a secret put them all in
// one slot, and a peer sending them made each look-up walk every one before it.
void TestMsgDispatch::recentUuidsSpreadChosenIds()
{
    // The 128 bits of a uuid as our packer writes it are the key itself.
    const auto chosen = [](quint64 n) { return RecentUuids::Key {n, n * 0x9E3779B97F4A7C15ull, false}; };
    // chosen() pairs n with n * C modulo 2^64, so high * C ^ low is 0 for every n, the worst case
    // for such a mix.
    const int count = 4096;
    // Collects the distinct values of the low 16 bits. About 3,970 are expected by chance; the
    // check asks for more than 3,686, which leaves room for an unlucky spread.
    QSet<size_t> buckets;
    for (int n = 1; n <= count; ++n)
        buckets.insert(RecentUuids::hashOf(chosen(quint64(n))) & 0xffff);
    // 4,096 keys in 65,536 slots: about 130 share one by chance.
    QVERIFY2(buckets.size() > count * 9 / 10, qPrintable(QString::number(buckets.size())));

    // The capacity equals the number of keys, so none is forgotten, and a smaller size would mean
    // that two keys were taken for one.
    RecentUuids uuids(count);
    for (int n = 1; n <= count; ++n)
        uuids.insert(chosen(quint64(n)));
    QCOMPARE(uuids.size(), count);
    QVERIFY(uuids.contains(chosen(1)));
    QVERIFY(!uuids.contains(chosen(count + 1)));
    // Ties the made-up keys to real texts: the first sixteen hexadecimal digits give the high
    // half, 1, and the last sixteen the low half, the constant itself.
    const RecentUuids::Key key = RecentUuids::keyOf(QStringLiteral("00000000-0000-0001-9e37-79b97f4a7c15"));
    QVERIFY(key == chosen(1));
}

// Random arrivals, repeats and capacity changes against a plain queue of the newest texts.
void TestMsgDispatch::recentUuidsMatchAQueue()
{
    // A fixed seed, so that a failure comes back on the next run.
    QRandomGenerator random(87);
    RecentUuids uuids(50);
    QStringList queue;
    int capacity = 50;
    for (int step = 0; step < 20000; ++step) {
        // Happens at steps 2999, 5999 and so on. The new capacity lies between 1 and 119, and
        // shrinking must forget the oldest entries at once, as the loop does for the queue.
        if (step % 3000 == 2999) {
            capacity = random.bounded(1, 120);
            uuids.setCapacity(capacity);
            while (queue.size() > capacity)
                queue.removeFirst();
        }
        // 400 numbers against at most 119 places: known, forgotten and new texts all keep turning
        // up.
        const int n = random.bounded(400);
        // Odd numbers give uuids and even ones short ids, so both kinds share one memory and push
        // each other out.
        const QString uuid = n % 2 ? uuidOf(n) : QStringLiteral("id-%1").arg(n);
        QCOMPARE(uuids.contains(uuid), queue.contains(uuid));
        uuids.insert(uuid);
        // A repeat keeps its old place in the queue. If insert() moved it to the newest end, the
        // two would forget different texts later on.
        if (!queue.contains(uuid)) {
            queue.append(uuid);
            if (queue.size() > capacity)
                queue.removeFirst();
        }
        QCOMPARE(uuids.size(), queue.size());
    }
    // Also asks for texts that were never inserted, uuids of even numbers and ids of odd ones,
    // which must be unknown to both.
    for (int n = 0; n < 400; ++n) {
        QCOMPARE(uuids.contains(uuidOf(n)), queue.contains(uuidOf(n)));
        QCOMPARE(uuids.contains(QStringLiteral("id-%1").arg(n)), queue.contains(QStringLiteral("id-%1").arg(n)));
    }
}

void TestMsgDispatch::mqttArrivalIsReadOnce()
{
    // The MQTT transport reads the envelope of an arrival for its presence handling and the dispatcher reads the
    // whole message: they share one read, so an envelope field of the wrong kind is reported once, not twice.
    SignalRecorder recorder(hub());
    // The arrival goes in at the client's own slot, one step earlier than deliver(), because the
    // shared read lies between that slot and the dispatcher.
    MessageCapture capture;
    MqttImSdk::instance()->slot_messageArrived(
        QStringLiteral(R"({"type":306,"sender":"7","uuid":"once","version":3,"src":"x","data":{"toPage":2}})"));
    QCOMPARE(recorder.entries, (QStringList {"version:7:3", "undo:7:2"}));
    // The "x" stands where src needs a number. It costs one warning and does not stop the message,
    // as the undo above shows.
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("json field ImMsgHeader.src holds")).size(), 1);

    // Another text is read on its own, even right after the first.
    MqttImSdk::instance()->slot_messageArrived(
        QStringLiteral(R"({"type":306,"sender":"7","uuid":"twice","version":3,"data":{"toPage":5}})"));
    // The entries accumulate, so the new message adds page 5. Reusing the first read would repeat
    // page 2, or drop the message as a known uuid.
    QCOMPARE(recorder.entries, (QStringList {"version:7:3", "undo:7:2", "version:7:3", "undo:7:5"}));
}

// A member's message near the size limit reaches its slot whole, but every log line about it holds a masked excerpt.
void TestMsgDispatch::longMessageLoggedAsExcerpt()
{
    ActionEventLogFiles logs;
    MessageCapture capture;
    SignalRecorder recorder(hub());
    // 17 characters repeated 14000 times make 238,000, which leaves room for the envelope below
    // the limit of 262,144.
    const QString content = QStringLiteral("call 13812345678 ").repeated(14000);
    // Each transport gets a uuid of its own; with a shared one the second and third message would
    // be dropped as repeats.
    for (int transport = 0; transport < 3; ++transport) {
        deliver(
            peerMessage(1, kPeer, uuidOf(500 + transport), TextMessage {"Mia", "880021", content}.toJson()), transport);
    }
    MqttImSdk::instance()->slot_messageArrived(QStringLiteral("not JSON ") + content);

    QCOMPARE(recorder.entries.filter(QStringLiteral("text:7:") + content).size(), 3);
    // Without a captured line the loop below would pass having checked nothing.
    QVERIFY(!capture.messages().isEmpty());
    for (const QString &line : capture.messages()) {
        // The bound holds for a line with its frame. The failure text is cut to 200 characters, so
        // that it does not print the long message itself.
        QVERIFY2(line.size() < 1300, qPrintable(line.left(200)));
        // The digits after 138 must not appear together. Masking turns 13812345678 into
        // 138****5678, which no longer contains 12345678.
        QVERIFY2(!line.contains(QLatin1String("12345678")), qPrintable(line.left(200)));
    }
    QVERIFY(capture.contains(QStringLiteral("characters in all]")));
    const QStringList actions = logs.actions(QStringLiteral("im_receive_Text"));
    QCOMPARE(actions.size(), 3);
    for (const QString &action : actions) {
        QVERIFY2(action.size() < 1300, qPrintable(action.left(200)));
        QVERIFY(action.contains(QLatin1String("call 138****5678 call")));
        QVERIFY(!action.contains(QLatin1String("12345678")));
    }
}

// One second of an attack: 255 invented sender ids each send a chat, a teacher's command the check refuses and an
// unreadable text. The class's own senders keep their lines, refusals are warnings and unreadable texts errors, also
// counted.
void TestMsgDispatch::inventedSendersHideNoWarning()
{
    const QString teacher = QStringLiteral("9");
    const QString student = QStringLiteral("1001");
    // Users 9, 42 and 1001 belong to the class; the invented ids from 700000 up do not.
    hub()->setClassMembers(QStringLiteral("880021"), teacher, {teacher, kOwnUid, student});
    FakeClock &clock = TestServices::clock();
    // With the clock stopped, the whole flood falls into one moment, however slowly the test runs.
    clock.stop();
    MessageCapture capture;
    // Counted up before each use, so no message of the flood is dropped as a repeat before it
    // reaches the checks under test.
    int uuid = 1000;
    const QJsonObject kickOut {{QStringLiteral("classid"), QStringLiteral("880021")}};
    for (int i = 0; i < 255; ++i) {
        // Each sender appears with three messages only. A limit counted per sender alone would let
        // all 255 refusals into the log, while the test wants fewer than 30.
        const QString sender = QString::number(700000 + i);
        deliver(peerMessage(1, sender, uuidOf(++uuid), TextMessage {"x", "880021", "flood"}.toJson()), 2);
        deliver(peerMessage(402, sender, uuidOf(++uuid), kickOut), 2);
        // The text breaks off after a comma, so it cannot be parsed and its sender cannot be read
        // from the JSON.
        deliver(QStringLiteral(R"({"type":1,"sender":"%1","uuid":"u-%2",)").arg(sender).arg(++uuid), 2);
    }
    deliver(peerMessage(1, teacher, uuidOf(++uuid), TextMessage {"Ms Lee", "880021", "teacher here"}.toJson()), 2);
    // The student is a member but not the teacher, so the command is refused; its warning must
    // still be written after the flood.
    deliver(peerMessage(130, student, uuidOf(++uuid), kickOut), 2);

    QVERIFY(capture.contains(QStringLiteral("teacher here")));
    const QStringList refused = capture.messages(QtWarningMsg).filter(QStringLiteral("refused command"));
    // Exactly one line for the member, beside at most a handful for the invented senders.
    QVERIFY2(refused.filter(QStringLiteral("sender: \"1001\"")).size() == 1, qPrintable(refused.join('\n')));
    QVERIFY(refused.size() < 30);
    const QStringList unreadable = capture.messages(QtCriticalMsg).filter(QStringLiteral("parse json error"));
    QVERIFY(!unreadable.isEmpty() && unreadable.size() < 30);

    // The counts of what was not written keep the level of the lines.
    capture.clear();
    // The held-back counts may be written at any of these three steps; the checks look only at the
    // log after the last.
    clock.advance(1000);
    hub()->clearClassMembers();
    TestServices::reset<SendAndReceiveMsg>();
    QVERIFY2(capture.messages(QtWarningMsg).filter(QStringLiteral("refused commands:")).size() >= 1,
        qPrintable(capture.text()));
    QVERIFY(capture.messages(QtCriticalMsg).filter(QStringLiteral("unreadable classroom messages:")).size() >= 1);
    // A count written at info level would hide from anyone who reads warnings and errors only.
    QVERIFY(capture.messages(QtInfoMsg).filter(QStringLiteral("unreadable")).isEmpty());
    QVERIFY(capture.messages(QtInfoMsg).filter(QStringLiteral("refused")).isEmpty());
    // The clock comes from TestServices, not from this test, so it is set going again.
    clock.followSystem();
}

PELTO_QTEST_GUILESS_MAIN(TestMsgDispatch)
#include "tst_msgdispatch.moc"
