// Every spelling of a classroom message's sender, read by the broker plugin, which decides whether a member may
// publish it, and by the client, which acts on it: no spelling may read as the writer's own id to the one and as
// anybody else to the other. The plugin reads strictly as the standard writes JSON, so what it passes no reader
// takes another way; the messages the program writes itself all pass, on every topic the plugin checks, and on a
// real broker with the plugin.
#include "core/SenderId.h"
#include "protocol/ChatMessage.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/MsgPacker.h"
#include "signal/MqttInbox.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tools/brokerplugin/sender_rules.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <memory>

using pelto::test::MosquittoBroker;
using pelto::test::MqttTestPeer;

namespace {

// The id the broker binds the writing member's connection to.
const char kWriter[] = "20001";
// The class topic as text, the same as kClass: the inbox takes a QString, the plugin's functions
// take bytes.
const QString kTopic = QStringLiteral("tp/pelto/signal/channel/50001/message");
// Every topic the plugin checks, one of each kind.
const QByteArray kClass = "tp/pelto/signal/channel/50001/message";
const QByteArray kPeer = "tp/pelto/signal/p2p/30001/channel/50001";
const QByteArray kServer = "tp/pelto/signal/server";
const QByteArray kEngineChange = "tp/pelto/signal/server/rtc/change/20001";
const QByteArray kHeartbeat = "tp/pelto/signal/user/heartbeat";
// In milliseconds. It bounds a single run of the publisher program as well as each wait for a
// message or a log line.
const int kWait = 10000;

// A kick-out (130): with no service ids configured, whoever the client takes for an outsider may close the class.
QByteArray kickOut(const QByteArray &senderMember)
{
    // The fragment goes in as it is, neither escaped nor checked, so a row can give no sender, two
    // senders or broken JSON. A fragment of several members brings its own commas. onTheBroker()
    // turns this message into its marker by replacing the text u-1, so that text must stay in the
    // result.
    return "{\"data\":{\"class_id\":\"50001\"}," + senderMember + ",\"type\":130,\"uuid\":\"u-1\",\"version\":3}";
}

// Takes a JSON value, not an id: a text brings its own quotes, and 20001 without them gives a
// sender that is a number.
QByteArray withSender(const QByteArray &senderJson)
{
    return kickOut("\"sender\":" + senderJson);
}

// The writer's own kick-out with one more member beside the sender.
QByteArray ownWith(const QByteArray &member)
{
    // The sender comes first and is in order, so whatever the plugin refuses here it refuses for
    // the other member alone. That shows that it judges the whole message and does not stop once
    // it has found the sender.
    return kickOut("\"sender\":\"20001\"," + member);
}

// A heartbeat (630) of the writer whose data holds these members.
QByteArray heartbeat(const QByteArray &dataMembers)
{
    // The sender here is the writer's in every case, so rows built on this vary only what stands
    // in the data, above all user_id.
    return "{\"type\":630,\"sender\":\"20001\",\"data\":{" + dataMembers + "}}";
}

// Lists within one another, the innermost empty. Placed as a member's value they lie one level
// below the message's object: nested(255) makes a message 256 deep, nested(256) one 257 deep.
QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// The sender the client reads from a payload as the library hands it over: its bytes as UTF-8, through the inbox.
// Empty when it reads none (the message dropped, or from nobody).
QString clientSender(const QByteArray &payload)
{
    // A new inbox for each payload, so nothing of an earlier row can be taken for the answer to
    // this one.
    MqttInbox inbox(10, 100000);
    // With the size given, a NUL byte does not end the text. Bytes that are not UTF-8 become
    // replacement characters here instead of failing, which is why the client still reads the
    // sender of some messages that the plugin refuses.
    inbox.push(kTopic, QString::fromUtf8(payload.constData(), payload.size()));
    MqttInbox::Arrival arrival;
    // A message that the inbox did not hand out and one without a readable sender both give the
    // empty text, so the tables do not tell them apart.
    return inbox.takeOne(arrival) ? arrival.parsed.header.sender : QString();
}

} // namespace

// spellings(), readerVerdicts() and ownMessagesPass() call the plugin's check functions directly,
// and two of them the client's inbox as well. Only onTheBroker() uses the running broker.
// initTestCase() prepares that broker for the whole class, so when it skips, Qt Test runs none of
// the functions, the direct ones included.
class TestSenderSpellings : public QObject
{
    Q_OBJECT
public:
    // What a row of spellings() expects of the plugin. Publishes stands for the verdict
    // PELTO_SENDER_OK, Refuses for any other; which reason is given is the business of
    // readerVerdicts().
    enum class Broker
    {
        Publishes,
        Refuses,
        // Not decided here: the broker may refuse a raw NUL byte or not; the client never reads an id through one.
        Either,
    };
    // Gives the enum a meta-type, through which the data table stores it as a column and QFETCH
    // takes it out again.
    Q_ENUM(Broker)

private slots:
    void spellings_data();
    void spellings();
    void readerVerdicts_data();
    void readerVerdicts();
    void ownMessagesPass_data();
    void ownMessagesPass();

    // Qt Test calls this before the first test function, wherever it is declared.
    void initTestCase();
    void onTheBroker_data();
    void onTheBroker();

private:
    // Publishes the payload's exact bytes as the writer (QoS 1) with a program apart from ours; false when the
    // publisher did not run to its end.
    bool publishAsWriter(const QByteArray &topic, const QByteArray &payload, bool retain);

    // One broker for all rows of onTheBroker(). Its log therefore grows from row to row, and a row
    // must look only at the part written since it began.
    std::unique_ptr<MosquittoBroker> m_broker;
    QString m_publisher;
};

// The two expectations of a row need not agree. The plugin may refuse what the client reads as the
// writer's own id; that only costs a message. The combination that must not occur is a published
// message whose sender the client reads as somebody else.
void TestSenderSpellings::spellings_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<Broker>("broker");
    // The sender the client hands on to presence and the dispatcher; empty when none (dropped, or from nobody).
    QTest::addColumn<QString>("client");

    const QString own = QString::fromLatin1(kWriter);
    const QString none = QStringLiteral("");
    // Fixes the types and the order of the four values; the order must stay that of the
    // addColumn() calls above.
    const auto row = [](const char *name, const QByteArray &payload, Broker broker, const QString &client) {
        QTest::newRow(name) << payload << broker << client;
    };
    row("own id", withSender(R"("20001")"), Broker::Publishes, own);
    row("another member's id", withSender(R"("30001")"), Broker::Refuses, QStringLiteral("30001"));
    // The client takes a number for an id too, and 2.0001e4 in the next row is 20001 to it. The
    // plugin wants a text: readerVerdicts() has a number as PELTO_SENDER_MISSING.
    row("own id as a number", withSender("20001"), Broker::Refuses, own);
    row("own id as a number with an exponent", withSender("2.0001e4"), Broker::Refuses, own);

    // Escapes.
    row("digits as escapes", withSender(R"("\u0032\u0030\u0030\u0030\u0031")"), Broker::Publishes, own);
    row("key as escapes, upper-case hex", kickOut(R"("\u0073\u0065\u006E\u0064\u0065\u0072":"20001")"),
        Broker::Publishes, own);
    // A reader that works with C strings would end the id at the NUL and see 20001, one that keeps
    // the length sees a longer text. In the next row the same split would hide 30001 behind the
    // writer's id.
    row("escaped NUL after the id", withSender(R"("20001\u0000")"), Broker::Refuses, none);
    row("escaped NUL, then another id", withSender(R"("20001\u000030001")"), Broker::Refuses, none);
    row("escaped NUL alone", withSender(R"("\u0000")"), Broker::Refuses, none);
    row("escaped NUL elsewhere in the message", kickOut(R"("sender":"20001","note":"\u0000")"), Broker::Refuses, own);
    // This escape is proper JSON and stands for a slash. The message is refused because the id,
    // once decoded, is 20001/ and not the writer's.
    row("escaped slash", withSender(R"("20001\/")"), Broker::Refuses, none);
    // The client's JSON reader is lenient: it takes \1 for the character 1 and arrives at 20001.
    // JSON knows no such escape, so the plugin refuses the message.
    row("unknown escape", withSender(R"("2000\1")"), Broker::Refuses, own);
    row("escaped line feed", withSender(R"("20001\n")"), Broker::Refuses, none);
    // A reader that takes a malformed \u escape for a NUL and reads on would end the id before it.
    row("malformed \\u escape, then another id", withSender(R"("20001\u00g130001")"), Broker::Refuses, none);
    row("\\u escape with three hex digits", withSender(R"("20001\u003")"), Broker::Refuses, none);
    row("\\u escape cut by the end of the id", withSender(R"("20001\u")"), Broker::Refuses, none);
    row("upper-case \\U escape", withSender(R"("20001\U0000")"), Broker::Refuses, none);
    // An escaped backslash before "u0000" is a backslash and five characters, no NUL.
    row("the text \\u0000 beside the sender", ownWith(R"("note":"\\u0000")"), Broker::Publishes, own);
    row("the text \\\\ then an escaped NUL beside the sender", ownWith(R"("note":"\\\u0000")"), Broker::Refuses, own);
    row("the text \\u0000 after the id", withSender(R"("20001\\u0000")"), Broker::Refuses, none);

    // Surrogates and UTF-8.
    row("surrogate pair after the id", withSender(R"("20001\ud83d\ude00")"), Broker::Refuses, none);
    row("lone high surrogate", withSender(R"("20001\ud800")"), Broker::Refuses, none);
    row("lone low surrogate", withSender(R"("20001\udc00")"), Broker::Refuses, none);
    row("high surrogate before a letter", withSender(R"("20001\ud800\u0041")"), Broker::Refuses, none);
    // The decoding in clientSender() puts a replacement character in place of the byte, so the id
    // is no longer plain and the client drops it.
    row("invalid UTF-8 after the id", withSender("\"20001\xff\""), Broker::Refuses, none);
    // The bytes C0 B1 are the digit 1 (0x31) stretched to two bytes, which UTF-8 forbids. A lax
    // decoder would read 20001 here, a strict one would not.
    row("overlong UTF-8 digit", withSender("\"2000\xc0\xb1\""), Broker::Refuses, none);
    // Unicode counts these characters as digits as well, so a check by character class would let
    // them through; an id has to be made of ASCII digits.
    row("full-width digits", withSender("\"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90\xef\xbc\x91\""),
        Broker::Refuses, none);
    // Both sides skip the mark at the very start of the message, and nowhere else does the plugin
    // overlook it. The next row splits its literal in two because a hex escape runs on through
    // every hex digit after it and would swallow the 20001.
    row("byte order mark before the message", "\xef\xbb\xbf" + withSender(R"("20001")"), Broker::Publishes, own);
    // The client's UTF-8 decoding drops the mark; the broker compares the bytes and refuses them.
    row("byte order mark in the id",
        withSender("\"\xef\xbb\xbf"
                   "20001\""),
        Broker::Refuses, own);
    // Unlike the raw mark in the row before, this one is plain ASCII until the JSON is read. The
    // UTF-8 decoding leaves it alone, it stays in the id, and the client finds no plain id.
    row("escaped byte order mark in the id", withSender(R"("\ufeff20001")"), Broker::Refuses, none);
    row("surrogate pair beside the sender", ownWith(R"("note":"\ud83d\ude00")"), Broker::Publishes, own);
    row("lone surrogate beside the sender", ownWith(R"("note":"\udc00")"), Broker::Refuses, own);
    // The client reads on past such a text and gets the sender; only the plugin turns the message
    // away. In the next row the bytes ED A0 80 are the surrogate U+D800 written as UTF-8, which is
    // not valid either.
    row("invalid UTF-8 beside the sender", ownWith("\"note\":\"\xff\""), Broker::Refuses, own);
    row("UTF-8 surrogate beside the sender", ownWith("\"note\":\"\xed\xa0\x80\""), Broker::Refuses, own);

    // White space and signs.
    row("white space between the tokens", " { \"sender\" : \"20001\" , \"type\" : 130 } \n", Broker::Publishes, own);
    // Neither side trims an id: a blank before or behind it makes it another text.
    row("leading blank in the id", withSender(R"(" 20001")"), Broker::Refuses, none);
    row("trailing blank in the id", withSender(R"("20001 ")"), Broker::Refuses, none);
    row("plus sign", withSender(R"("+20001")"), Broker::Refuses, none);
    // As numbers 020001 and 20001 are equal. Ids are compared as texts, so the zero counts.
    row("leading zero", withSender(R"("020001")"), Broker::Refuses, none);
    row("control character in the id", withSender("\"20001\x01\""), Broker::Refuses, none);
    // Inside a text JSON wants control characters escaped. The client's reader takes a raw tab all
    // the same, the plugin does not.
    row("raw tab beside the sender", ownWith("\"note\":\"a\tb\""), Broker::Refuses, own);
    // The C function isspace() counts the vertical tab and the form feed as white space, JSON does
    // not. A reader built on isspace() would get this row and the two after the object wrong.
    row("vertical tab between the tokens", "{\v\"sender\":\"20001\",\"type\":130}", Broker::Refuses, none);
    row("control byte between the tokens", "{\"sender\":\x01\"20001\",\"type\":130}", Broker::Refuses, none);
    row("no-break space between the tokens", "{\"sender\":\xc2\xa0\"20001\",\"type\":130}", Broker::Refuses, none);
    row("vertical tab after the object", withSender(R"("20001")") + '\v', Broker::Refuses, none);
    row("form feed after the object", withSender(R"("20001")") + '\f', Broker::Refuses, none);

    // Numbers beside the sender.
    row("numbers of the grammar", ownWith(R"("n":[0,-0,1.5,-0.25e-3,1E+2,12345678901234567890])"), Broker::Publishes,
        own);
    row("number with a leading zero", ownWith(R"("n":012)"), Broker::Refuses, none);
    row("number with a plus sign", ownWith(R"("n":+1)"), Broker::Refuses, none);
    row("number ending in a point", ownWith(R"("n":1.)"), Broker::Refuses, own);
    // Here the client refuses too, as in the two rows that follow: 1e400 and a thousand nines lie
    // above the range of a double, 1e-400 below it.
    row("number too large for a double", ownWith(R"("n":1e400)"), Broker::Refuses, none);
    row("number too small for a double", ownWith(R"("n":1e-400)"), Broker::Refuses, none);
    row("number of a thousand digits", ownWith("\"n\":" + QByteArray(1000, '9')), Broker::Refuses, none);

    // Nesting beside the sender: deeper than the broker reads, shallow enough for the client.
    row("nesting 256 deep", ownWith("\"n\":" + nested(255)), Broker::Publishes, own);
    row("nesting 257 deep", ownWith("\"n\":" + nested(256)), Broker::Refuses, own);
    // Two thousand lists and the object around them are more than the client reads as well, so its
    // own limit lies somewhere above the 257 levels of the row before.
    row("nesting 2000 deep", ownWith("\"n\":" + nested(2000)), Broker::Refuses, none);

    // Keys.
    row("two senders", kickOut(R"("sender":"20001","sender":"30001")"), Broker::Refuses, none);
    row("a second sender spelled with escapes", kickOut(R"("sender":"20001","\u0073ender":"30001")"), Broker::Refuses,
        none);
    row("only the key spelled with escapes", kickOut(R"("\u0073ender":"20001")"), Broker::Publishes, own);
    // Compared as a C string, this first key would equal sender and yield 30001. The client keeps
    // the whole key, passes it over and takes the real sender behind it.
    row("a key that ends in an escaped NUL beside the sender", kickOut(R"("sender\u0000x":"30001","sender":"20001")"),
        Broker::Refuses, own);
    row("the sender key ending in an escaped NUL", kickOut(R"("sender\u0000x":"20001")"), Broker::Refuses, none);
    // Only a member of the outermost object counts as the sender.
    row("sender only inside data", "{\"data\":{\"sender\":\"20001\"},\"type\":130}", Broker::Refuses, none);
    row("no sender", kickOut(R"("src":1)"), Broker::Refuses, none);

    // Raw NUL bytes and what follows the object.
    row("raw NUL in the id", withSender(QByteArray("\"20001\0\"", 8)), Broker::Either, none);
    // The length is passed because a QByteArray made from the pointer alone would end at the first
    // NUL, and the row would no longer hold what it is named for.
    row("raw NUL in the key", kickOut(QByteArray("\"sender\0x\":\"20001\"", 19)), Broker::Either, none);
    row("raw NUL after the object", withSender(R"("20001")") + QByteArray(1, '\0'), Broker::Refuses, none);
    row("text after the object", withSender(R"("20001")") + "x", Broker::Refuses, none);
    // A reader that stops after the first object would see 20001, one that goes by the last would
    // see 30001. Both sides therefore refuse anything but white space after the object.
    row("a second object", withSender(R"("20001")") + withSender(R"("30001")"), Broker::Refuses, none);
}

// Gives the same bytes to the plugin's check and to the client's inbox. The last check uses
// neither expected column: it holds the two answers against each other, so it also covers the
// Either rows and would catch a row whose expectations were written down wrongly.
void TestSenderSpellings::spellings()
{
    QFETCH(QByteArray, payload);
    QFETCH(Broker, broker);
    QFETCH(QString, client);

    const enum pelto_sender_verdict verdict = pelto_check_sender(payload.constData(), size_t(payload.size()), kWriter);
    const bool published = verdict == PELTO_SENDER_OK;
    if (broker != Broker::Either)
        QVERIFY2(published == (broker == Broker::Publishes), pelto_sender_verdict_text(verdict));

    const QString reads = clientSender(payload);
    QCOMPARE(reads, client);
    // Whatever the client hands on must be a plain id, also in rows whose expected text is not.
    QVERIFY(reads.isEmpty() || SenderId::isPlain(reads));
    // What the broker lets through as the writer's is the writer's, or nobody's.
    if (published)
        QVERIFY2(reads.isEmpty() || reads == QLatin1String(kWriter), qPrintable(reads));
}

void TestSenderSpellings::readerVerdicts_data()
{
    // What the plugin answers a writer bound to 20001, and why: the reason goes to the broker's log.
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("retain");
    // Kept as an int, which spares the plugin's enum a meta-type; readerVerdicts() casts it back.
    QTest::addColumn<int>("verdict");
    const auto row
        = [](const char *name, const QByteArray &topic, const QByteArray &payload, bool retain,
              pelto_sender_verdict verdict) { QTest::newRow(name) << topic << payload << retain << int(verdict); };
    const QByteArray own = R"({"type":1,"sender":"20001","data":{}})";
    const QByteArray beat = heartbeat(R"("user_id":"20001","duration":60)");

    // A malformed \u escape, on every topic that reads a sender, and in the heartbeat's user_id.
    const QByteArray forged = R"({"type":130,"sender":"20001\u00g130001"})";
    row("malformed escape: class", kClass, forged, false, PELTO_SENDER_NOT_JSON);
    row("malformed escape: peer", kPeer, forged, false, PELTO_SENDER_NOT_JSON);
    row("malformed escape: server", kServer, forged, false, PELTO_SENDER_NOT_JSON);
    row("malformed escape: engine switch", kEngineChange, forged, false, PELTO_SENDER_NOT_JSON);
    row("malformed escape: heartbeat", kHeartbeat, forged, false, PELTO_SENDER_NOT_JSON);
    row("malformed escape: heartbeat's user_id", kHeartbeat, heartbeat(R"("user_id":"20001\u00g130001")"), false,
        PELTO_SENDER_NOT_JSON);
    row("malformed escape: a text of the data", kClass, R"({"sender":"20001","data":{"text":"\u12"}})", false,
        PELTO_SENDER_NOT_JSON);
    row("unknown escape", kClass, R"({"sender":"20001","data":{"text":"\a"}})", false, PELTO_SENDER_NOT_JSON);
    // The payload ends right behind the backslash. The plugin gets a length and must notice that
    // no character follows instead of reading one beyond it.
    row("escape at the end of the text", kClass, R"({"sender":"20001","data":{"text":"\)", false,
        PELTO_SENDER_NOT_JSON);

    // White space is space, tab, line feed and carriage return only.
    row("all four white spaces", kClass, " \t\r\n{ \t\r\n\"sender\" \t\r\n: \"20001\" \t\r\n} \t\r\n", false,
        PELTO_SENDER_OK);
    // JSON's control characters end at 0x1f. DEL (0x7f) is therefore an ordinary character inside
    // a text and passes there, while between tokens it is refused like the rest.
    for (const char c : {'\v', '\f', '\x01', '\x1f', '\x7f'}) {
        // The names are put together at run time: 0x1f gives "control byte 1f". Passing
        // constData() of a temporary is fine, since Qt Test copies the name of a row.
        const QByteArray name = "control byte " + QByteArray::number(int(c), 16);
        row((name + " before a key").constData(), kClass, "{" + QByteArray(1, c) + R"("sender":"20001"})", false,
            PELTO_SENDER_NOT_JSON);
        row((name + " after the object").constData(), kClass, R"({"sender":"20001"})" + QByteArray(1, c), false,
            PELTO_SENDER_NOT_JSON);
        row((name + " raw in a text").constData(), kClass,
            R"({"sender":"20001","data":{"text":")" + QByteArray(1, c) + "\"}}", false,
            c == '\x7f' ? PELTO_SENDER_OK : PELTO_SENDER_NOT_JSON);
    }

    // Numbers by the grammar, in a double's range.
    row("leading zero", kClass, R"({"sender":"20001","n":00})", false, PELTO_SENDER_NOT_JSON);
    row("leading zero, negative", kClass, R"({"sender":"20001","n":-01})", false, PELTO_SENDER_NOT_JSON);
    row("point without digits", kClass, R"({"sender":"20001","n":.5})", false, PELTO_SENDER_NOT_JSON);
    row("exponent without digits", kClass, R"({"sender":"20001","n":1e})", false, PELTO_SENDER_NOT_JSON);
    row("hexadecimal", kClass, R"({"sender":"20001","n":0x10})", false, PELTO_SENDER_NOT_JSON);
    row("not a number", kClass, R"({"sender":"20001","n":NaN})", false, PELTO_SENDER_NOT_JSON);
    // A double reaches about 1.8e308, so this would still fit; the plugin draws its line earlier.
    // The rows here fix both ends: 9.9e307 and 1e-307 pass, 1e308 and 0.9e-307, which is 9e-308,
    // do not.
    row("1e308 overflows", kClass, R"({"sender":"20001","n":1e308})", false, PELTO_SENDER_NOT_JSON);
    row("9.9e307 fits", kClass, R"({"sender":"20001","n":-9.9e307})", false, PELTO_SENDER_OK);
    row("1e-307 fits", kClass, R"({"sender":"20001","n":1e-307})", false, PELTO_SENDER_OK);
    row("0.9e-307 underflows", kClass, R"({"sender":"20001","n":0.9e-307})", false, PELTO_SENDER_NOT_JSON);
    // The exponent itself does not fit a signed 64-bit integer. Whoever adds it up digit by digit
    // has to stop counting in time, or it wraps round to a harmless value.
    row("a huge exponent overflows", kClass, R"({"sender":"20001","n":1e99999999999999999999})", false,
        PELTO_SENDER_NOT_JSON);
    // Nought stays nought whatever the exponent, so the range must not be judged by the exponent
    // alone.
    row("zero with a huge exponent", kClass, R"({"sender":"20001","n":0.000e99999999999999999999})", false,
        PELTO_SENDER_OK);
    // 400 digits make about 1.1e399, and with e-100 about 1.1e299 remains, within range. Digits
    // and exponent have to be weighed together.
    row("digits outweigh the exponent", kClass, R"({"sender":"20001","n":)" + QByteArray(400, '1') + "e-100}", false,
        PELTO_SENDER_OK);
    row("literals", kClass, R"({"sender":"20001","n":[true,false,null]})", false, PELTO_SENDER_OK);
    row("a cut literal", kClass, R"({"sender":"20001","n":tru})", false, PELTO_SENDER_NOT_JSON);

    // Surrogates and UTF-8.
    row("surrogate pair", kClass, R"({"sender":"20001","t":"\uD83D\uDE00"})", false, PELTO_SENDER_OK);
    row("lone high surrogate", kClass, R"({"sender":"20001","t":"\ud800"})", false, PELTO_SENDER_NOT_JSON);
    // A high surrogate must be followed by a low one; a second high one does not complete the
    // pair.
    row("high surrogate, then a high one", kClass, R"({"sender":"20001","t":"\ud800\ud800"})", false,
        PELTO_SENDER_NOT_JSON);
    row("lone low surrogate", kClass, R"({"sender":"20001","t":"\udfff"})", false, PELTO_SENDER_NOT_JSON);
    // U+1F600 and U+10FFFF, the highest character there is. The row above the limit has F4 90 80
    // 80, which would be U+110000, the next number.
    row("UTF-8 of four bytes", kClass, "{\"sender\":\"20001\",\"t\":\"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf\"}", false,
        PELTO_SENDER_OK);
    row("UTF-8 of a surrogate", kClass, "{\"sender\":\"20001\",\"t\":\"\xed\xbf\xbf\"}", false, PELTO_SENDER_NOT_JSON);
    row("UTF-8 above U+10FFFF", kClass, "{\"sender\":\"20001\",\"t\":\"\xf4\x90\x80\x80\"}", false,
        PELTO_SENDER_NOT_JSON);
    // The slash (0x2F) stretched to three bytes. In the next row a character of three bytes lacks
    // its last one, and the closing quote must not be taken for it.
    row("overlong UTF-8", kClass, "{\"sender\":\"20001\",\"t\":\"\xe0\x80\xaf\"}", false, PELTO_SENDER_NOT_JSON);
    row("UTF-8 cut by the quote", kClass, "{\"sender\":\"20001\",\"t\":\"\xe4\xb8\"}", false, PELTO_SENDER_NOT_JSON);
    row("a continuation byte alone", kClass, "{\"sender\":\"20001\",\"t\":\"\x80\"}", false, PELTO_SENDER_NOT_JSON);
    row("non-ASCII outside a text", kClass, "{\"sender\":\"20001\",\"t\":\xc3\xa9}", false, PELTO_SENDER_NOT_JSON);

    // Nesting, counted from the message's object.
    row("nested 256 deep", kClass, R"({"sender":"20001","n":)" + nested(255) + "}", false, PELTO_SENDER_OK);
    row("nested 257 deep", kClass, R"({"sender":"20001","n":)" + nested(256) + "}", false, PELTO_SENDER_NOT_JSON);
    // The depth limit has to stop the reader on the way down. One that called itself for each
    // level without a limit would run out of stack here.
    row("nested a million deep", kClass, R"({"sender":"20001","n":)" + nested(1000000) + "}", false,
        PELTO_SENDER_NOT_JSON);

    // NUL characters: a real one, raw or escaped, is refused; a text that only spells \u0000 is not one.
    row("the text \\u0000", kClass, R"({"sender":"20001","data":{"text":"\\u0000"}})", false, PELTO_SENDER_OK);
    row("the text \\U0000", kClass, R"({"sender":"20001","data":{"text":"\\U0000"}})", false, PELTO_SENDER_OK);
    // The number of backslashes before the u decides. Four are two escaped backslashes and leave
    // plain text; three, as in the row "a backslash, then an escaped NUL", leave one over, which
    // begins an escape.
    row("the text \\\\u0000", kClass, R"({"sender":"20001","data":{"text":"\\\\u0000"}})", false, PELTO_SENDER_OK);
    row("the text \\u0000 in a key", kClass, R"({"sender":"20001","\\u0000":1})", false, PELTO_SENDER_OK);
    row("an escaped NUL", kClass, R"({"sender":"20001","data":{"text":"\u0000"}})", false, PELTO_SENDER_NUL);
    row("a backslash, then an escaped NUL", kClass, R"({"sender":"20001","data":{"text":"\\\u0000"}})", false,
        PELTO_SENDER_NUL);
    row("an escaped NUL in a key", kClass, R"({"sender":"20001","a\u0000":1})", false, PELTO_SENDER_NUL);
    row("a raw NUL", kClass, QByteArray(R"({"sender":"20001","t":"a)") + '\0' + "\"}", false, PELTO_SENDER_NUL);
    // A raw NUL is reported before the grammar is: the object is also cut short, yet the verdict
    // is PELTO_SENDER_NUL and not PELTO_SENDER_NOT_JSON.
    row("a raw NUL where the text is broken anyway", kClass, QByteArray("{\0", 2), false, PELTO_SENDER_NUL);

    // The envelope.
    row("not an object", kClass, R"(["sender","20001"])", false, PELTO_SENDER_NOT_JSON);
    row("a text alone", kClass, R"("20001")", false, PELTO_SENDER_NOT_JSON);
    row("empty", kClass, "", false, PELTO_SENDER_NOT_JSON);
    row("white space alone", kClass, " \n", false, PELTO_SENDER_NOT_JSON);
    row("a trailing comma", kClass, R"({"sender":"20001",})", false, PELTO_SENDER_NOT_JSON);
    row("a cut object", kClass, R"({"sender":"20001")", false, PELTO_SENDER_NOT_JSON);
    row("a key without a value", kClass, R"({"sender":"20001","t"})", false, PELTO_SENDER_NOT_JSON);
    row("a single-quoted key", kClass, R"({'sender':"20001"})", false, PELTO_SENDER_NOT_JSON);
    row("a sender key as escapes", kClass, R"({"\u0073\u0065nder":"2000\u0031"})", false, PELTO_SENDER_OK);
    // Refused although both senders are the writer's: the repetition itself is the reason,
    // whatever the values are.
    row("a second sender as escapes", kClass, R"({"sender":"20001","sende\u0072":"20001"})", false,
        PELTO_SENDER_REPEATED);
    row("a sender that is a number", kClass, R"({"sender":20001})", false, PELTO_SENDER_MISSING);
    row("a sender inside data only", kClass, R"({"data":{"sender":"20001"}})", false, PELTO_SENDER_MISSING);
    // The ids must match over their full length. This row catches a comparison that ends with the
    // writer's id, the next one a comparison that ends with the message's.
    row("an id one digit longer", kClass, R"({"sender":"200011"})", false, PELTO_SENDER_OTHER);
    row("an id one digit shorter", kClass, R"({"sender":"2000"})", false, PELTO_SENDER_OTHER);

    // The heartbeat's data.user_id, read as strictly.
    row("heartbeat: own user_id", kHeartbeat, beat, false, PELTO_SENDER_OK);
    row("heartbeat: user_id as escapes", kHeartbeat, heartbeat(R"("\u0075ser_id":"2000\u0031")"), false,
        PELTO_SENDER_OK);
    row("heartbeat: a second user_id as escapes", kHeartbeat, heartbeat(R"("user_id":"20001","user\u005fid":"30001")"),
        false, PELTO_SENDER_OTHER_USER);
    // The user_id counts only directly in data. Deeper down, beside data or inside a list it is
    // treated as absent, and an absent one gets the same verdict as somebody else's.
    row("heartbeat: user_id deeper in the data", kHeartbeat, heartbeat(R"("x":{"user_id":"20001"})"), false,
        PELTO_SENDER_OTHER_USER);
    row("heartbeat: user_id beside the data", kHeartbeat, R"({"sender":"20001","user_id":"20001","data":{}})", false,
        PELTO_SENDER_OTHER_USER);
    row("heartbeat: data as a list", kHeartbeat, R"({"sender":"20001","data":[{"user_id":"20001"}]})", false,
        PELTO_SENDER_OTHER_USER);
    row("heartbeat: user_id as a number", kHeartbeat, heartbeat(R"("user_id":20001)"), false, PELTO_SENDER_OTHER_USER);
    row("heartbeat: an escaped NUL after the user_id", kHeartbeat, heartbeat(R"("user_id":"20001\u0000")"), false,
        PELTO_SENDER_NUL);

    // Retained: refused on every topic the plugin checks, whatever the message; free on the others.
    for (const QByteArray &topic : {kClass, kPeer, kServer, kEngineChange, kHeartbeat}) {
        // The heartbeat topic needs a message with a matching user_id, or the row without the
        // retain flag could not pass. Each pair of rows differs in that flag alone.
        row(("retained on " + topic).constData(), topic, topic == kHeartbeat ? beat : own, true, PELTO_SENDER_RETAINED);
        row(("not retained on " + topic).constData(), topic, topic == kHeartbeat ? beat : own, false, PELTO_SENDER_OK);
    }
    // The payload is not even JSON: on a topic it does not check, the plugin looks neither at the
    // message nor at the flag.
    row("retained on a topic of nobody's", "tp/pelto/signal/other", "anything", true, PELTO_SENDER_OK);
}

void TestSenderSpellings::readerVerdicts()
{
    QFETCH(QByteArray, topic);
    QFETCH(QByteArray, payload);
    QFETCH(bool, retain);
    QFETCH(int, verdict);
    const pelto_sender_verdict got
        = pelto_check_write(topic.constData(), payload.constData(), size_t(payload.size()), retain, kWriter);
    // Compares the reasons in words, so a failure shows both texts instead of two numbers.
    // QCOMPARE compares C strings by their content, not by their address.
    QCOMPARE(pelto_sender_verdict_text(got), pelto_sender_verdict_text(pelto_sender_verdict(verdict)));
}

void TestSenderSpellings::ownMessagesPass_data()
{
    // Texts a member may type or paste into a chat line, as the program packs them.
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Good morning!");
    // In the program's memory this is a backslash and five characters. The packer has to double
    // the backslash; written out singly, the chat line would carry a NUL and be refused.
    QTest::newRow("the text \\u0000") << QStringLiteral("\\u0000");
    QTest::newRow("backslashes and quotes") << QStringLiteral("C:\\u0000\\ \"quoted\" \\\\u0000 \\");
    QTest::newRow("control characters") << QString::fromUtf16(u"tab\tline\nbell\x0007 escape\x001b del\x007f");
    // Besides the scripts it holds a byte order mark, the line separator U+2028 and U+FFFF, which
    // is no character but is valid UTF-8.
    QTest::newRow("other scripts") << QString::fromUtf8("中文 العربية עברית 😀 \xef\xbb\xbf \xe2\x80\xa8 \xef\xbf\xbf");
}

// Runs real packed messages through the plugin's check, so a change to the packer or to the plugin
// that sets the two at odds fails here. The chat line goes to the four topics that want only a
// sender, the heartbeat to its own.
void TestSenderSpellings::ownMessagesPass()
{
    QFETCH(QString, text);
    const QString own = QString::fromLatin1(kWriter);
    MsgPacker packer;
    ChatMessage chat;
    chat.class_id = QStringLiteral("50001");
    chat.content_cn = text;
    chat.content_en = text;
    chat.to_user = QStringLiteral("30001");
    const QByteArray line = packer.packMsg(chat, 3, own).toUtf8();
    ClassDurationHeartbeat beat;
    beat.user_id = own;
    // The awkward text goes into the class id, so that the heartbeat carries it too; user_id has
    // to stay the writer's.
    beat.class_id = text;
    beat.timestamp = QStringLiteral("1700000000000");
    beat.source = QStringLiteral("12");
    // The largest value of a 32-bit int.
    beat.duration = 2147483647;
    const QByteArray report = packer.packMsg(beat, 630, own).toUtf8();
    for (const QByteArray &topic : {kClass, kPeer, kServer, kEngineChange})
        QCOMPARE(pelto_sender_verdict_text(
                     pelto_check_write(topic.constData(), line.constData(), size_t(line.size()), false, kWriter)),
            pelto_sender_verdict_text(PELTO_SENDER_OK));
    QCOMPARE(pelto_sender_verdict_text(
                 pelto_check_write(kHeartbeat.constData(), report.constData(), size_t(report.size()), false, kWriter)),
        pelto_sender_verdict_text(PELTO_SENDER_OK));
    // The plugin passing the line is not enough: the client must also find the writer in it.
    QCOMPARE(clientSender(line), own);
}

void TestSenderSpellings::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    m_publisher = QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub"));
    if (m_publisher.isEmpty())
        QSKIP("mosquitto_pub is not installed");
    m_broker = std::make_unique<MosquittoBroker>();
    // The first account is the writer's, the second the classmate's who listens during each row,
    // the third belongs to the member who comes later in the retained rows.
    m_broker->addUser(QStringLiteral("username_student_20001"), QStringLiteral("mia"));
    m_broker->addUser(QStringLiteral("username_student_20002"), QStringLiteral("leo"));
    m_broker->addUser(QStringLiteral("username_student_20003"), QStringLiteral("ada"));
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
}

bool TestSenderSpellings::publishAsWriter(const QByteArray &topic, const QByteArray &payload, bool retain)
{
    // From a file: the bytes go out as they are, whatever they hold.
    QTemporaryFile file;
    // The flush is needed because another process opens the file by its name and would not see
    // bytes still in this one's buffer.
    if (!file.open() || file.write(payload) != payload.size() || !file.flush())
        return false;
    // With QoS 1 mosquitto_pub waits for the broker's acknowledgement before it ends, so on return
    // the broker has dealt with the message. A refusal by the plugin does not show in the result:
    // onTheBroker() expects true for refused messages as well.
    QStringList arguments {QStringLiteral("-p"), QString::number(m_broker->port()), QStringLiteral("-i"),
        QStringLiteral("client_student_20001"), QStringLiteral("-u"), QStringLiteral("username_student_20001"),
        QStringLiteral("-P"), QStringLiteral("mia"), QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"),
        QString::fromUtf8(topic), QStringLiteral("-f"), file.fileName()};
    if (retain)
        arguments << QStringLiteral("-r");
    QProcess publisher;
    publisher.start(m_publisher, arguments);
    // In this order, because the exit status and code mean something only once the process has
    // ended, and the code only if it did not crash. The wait also keeps the temporary file alive
    // while the publisher reads it.
    const bool ran = publisher.waitForFinished(kWait) && publisher.exitStatus() == QProcess::NormalExit
        && publisher.exitCode() == 0;
    if (!ran)
        qWarning("mosquitto_pub: %s", publisher.readAllStandardError().constData());
    return ran;
}

void TestSenderSpellings::onTheBroker_data()
{
    // A message of the writer on a checked topic, through a real mosquitto with the plugin: what a classmate
    // subscribed to the topic gets, and what the broker logs.
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("retain");
    // The reason of the refusal in the broker's log; empty when the message goes through.
    QTest::addColumn<QString>("why");
    // The reasons are taken from the plugin's own function, so rewording one there does not break
    // the comparison with the log.
    const QString notJson = QString::fromLatin1(pelto_sender_verdict_text(PELTO_SENDER_NOT_JSON));
    const QString retained = QString::fromLatin1(pelto_sender_verdict_text(PELTO_SENDER_RETAINED));
    const QByteArray forged = withSender(R"("20001\u00g130001")");
    const QByteArray beat = heartbeat(R"("user_id":"20001","duration":60)");
    QTest::newRow("class: a chat text \\u0000")
        << kClass << QByteArray(R"({"type":3,"sender":"20001","data":{"content_en":"\\u0000"}})") << false << QString();
    QTest::newRow("class: a malformed escape in the sender") << kClass << forged << false << notJson;
    QTest::newRow("class: a vertical tab as white space")
        << kClass << QByteArray("{\v\"sender\":\"20001\",\"type\":130}") << false << notJson;
    QTest::newRow("server: a malformed escape in the sender") << kServer << forged << false << notJson;
    QTest::newRow("heartbeat: a malformed escape in the user_id")
        << kHeartbeat << heartbeat(R"("user_id":"20001\u00g130001","duration":60)") << false << notJson;
    // The messages of the retained rows are in order apart from the flag, so nothing else can be
    // the reason for the refusal.
    QTest::newRow("class: retained") << kClass << withSender(R"("20001")") << true << retained;
    QTest::newRow("peer: retained") << kPeer << withSender(R"("20001")") << true << retained;
    QTest::newRow("server: retained") << kServer << withSender(R"("20001")") << true << retained;
    QTest::newRow("engine switch: retained") << kEngineChange << withSender(R"("20001")") << true << retained;
    QTest::newRow("heartbeat: retained") << kHeartbeat << beat << true << retained;
}

// Needs the broker of initTestCase(). Each row makes new connections and leaves nothing behind but
// log lines.
void TestSenderSpellings::onTheBroker()
{
    QFETCH(QByteArray, topic);
    QFETCH(QByteArray, payload);
    QFETCH(bool, retain);
    QFETCH(QString, why);
    const QString topicName = QString::fromUtf8(topic);
    MqttTestPeer classmate(QStringLiteral("client_student_20002"));
    QVERIFY2(classmate.connectTo(m_broker->uri(), QStringLiteral("username_student_20002"), QStringLiteral("leo")),
        qPrintable(classmate.errorString()));
    // Must come before the writer publishes: the broker delivers an unretained message only to
    // those already subscribed.
    QVERIFY(classmate.subscribe(topicName, 1));
    // Other rows log the same kind of line, so the search below starts from here.
    const int logBefore = m_broker->log().size();

    QVERIFY(publishAsWriter(topic, payload, retain));
    // An honest message after it: once it is there, so is anything the broker passed before it.
    const QByteArray marker = topic == kHeartbeat ? heartbeat(R"("user_id":"20001","duration":61)")
                                                  : withSender(R"("20001")").replace("u-1", "marker");
    // The marker must differ from the payload, or the wait would end at the payload: the heartbeat
    // has a duration of 61 instead of 60, the kick-out another uuid. It goes out without the
    // retain flag, so it passes in every row.
    QVERIFY(publishAsWriter(topic, marker, false));
    QTRY_VERIFY_WITH_TIMEOUT(
        !classmate.messagesOn(topicName).isEmpty() && classmate.messagesOn(topicName).constLast().payload == marker,
        kWait);
    const QList<MqttTestPeer::Message> got = classmate.messagesOn(topicName);
    if (why.isEmpty()) {
        // The payload and the marker, so it came once and unchanged.
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.first().payload, payload);
    } else {
        // Only the marker. Its arrival replaces a wait of fixed length for a message that should
        // not come.
        QCOMPARE(got.size(), 1);
        const QString line = QStringLiteral("pelto: refused a message of client_student_20001 (user "
                                            "username_student_20001, id 20001) on %1: %2")
                                 .arg(topicName, why);
        // The log reaches the test by another way than the messages do and may lag behind the
        // marker, hence the waiting check.
        QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().mid(logBefore).contains(line), kWait);
    }
    classmate.disconnectFrom();
    if (!retain)
        return;
    // A member who subscribes later gets nothing kept: only what is written after she came.
    MqttTestPeer later(QStringLiteral("client_student_20003"));
    QVERIFY2(later.connectTo(m_broker->uri(), QStringLiteral("username_student_20003"), QStringLiteral("ada")),
        qPrintable(later.errorString()));
    QVERIFY(later.subscribe(topicName, 1));
    // Had the broker kept the refused message, it would have delivered it on the subscription,
    // ahead of this marker, and the count below would be 2.
    QVERIFY(publishAsWriter(topic, marker, false));
    QTRY_VERIFY_WITH_TIMEOUT(!later.messagesOn(topicName).isEmpty(), kWait);
    QCOMPARE(later.messagesOn(topicName).size(), 1);
    QCOMPARE(later.messagesOn(topicName).first().payload, marker);
    // The flag tells a message written just now from a stored one handed out on subscribing.
    QCOMPARE(later.messagesOn(topicName).first().retained, false);
    later.disconnectFrom();
}

PELTO_QTEST_GUILESS_MAIN(TestSenderSpellings)
#include "tst_senderspellings.moc"
