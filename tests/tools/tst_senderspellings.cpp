// Every spelling of a classroom message's sender, read by the broker plugin, which decides whether a member may
// publish it, and by the client, which acts on it: no spelling may read as the writer's own id to the one and as
// anybody else to the other.
#include "core/SenderId.h"
#include "signal/MqttInbox.h"
#include "tests/support/TestMain.h"
#include "tools/brokerplugin/sender_rules.h"

namespace {

// The id the broker binds the writing member's connection to.
const char kWriter[] = "20001";
const QString kTopic = QStringLiteral("tp/pelto/signal/channel/50001/message");

// A kick-out (130): with no service ids configured, whoever the client takes for an outsider may close the class.
QByteArray kickOut(const QByteArray &senderMember)
{
    return "{\"data\":{\"class_id\":\"50001\"}," + senderMember + ",\"type\":130,\"uuid\":\"u-1\",\"version\":3}";
}

QByteArray withSender(const QByteArray &senderJson)
{
    return kickOut("\"sender\":" + senderJson);
}

} // namespace

class TestSenderSpellings : public QObject
{
    Q_OBJECT
public:
    enum class Broker
    {
        Publishes,
        Refuses,
        // Not decided here: the broker may refuse a raw NUL byte or not; the client never reads an id through one.
        Either,
    };
    Q_ENUM(Broker)

private slots:
    void spellings_data();
    void spellings();
};

void TestSenderSpellings::spellings_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<Broker>("broker");
    // The sender the client hands on to presence and the dispatcher; empty when none (dropped, or from nobody).
    QTest::addColumn<QString>("client");

    const QString own = QString::fromLatin1(kWriter);
    const QString none = QStringLiteral("");
    const auto row = [](const char *name, const QByteArray &payload, Broker broker, const QString &client) {
        QTest::newRow(name) << payload << broker << client;
    };
    row("own id", withSender(R"("20001")"), Broker::Publishes, own);
    row("another member's id", withSender(R"("30001")"), Broker::Refuses, QStringLiteral("30001"));
    row("own id as a number", withSender("20001"), Broker::Refuses, own);
    row("own id as a number with an exponent", withSender("2.0001e4"), Broker::Refuses, own);

    // Escapes.
    row("digits as escapes", withSender(R"("\u0032\u0030\u0030\u0030\u0031")"), Broker::Publishes, own);
    row("key as escapes, upper-case hex", kickOut(R"("\u0073\u0065\u006E\u0064\u0065\u0072":"20001")"),
        Broker::Publishes, own);
    row("escaped NUL after the id", withSender(R"("20001\u0000")"), Broker::Refuses, none);
    row("escaped NUL, then another id", withSender(R"("20001\u000030001")"), Broker::Refuses, none);
    row("escaped NUL alone", withSender(R"("\u0000")"), Broker::Refuses, none);
    row("escaped NUL elsewhere in the message", kickOut(R"("sender":"20001","note":"\u0000")"), Broker::Refuses, own);
    row("escaped slash", withSender(R"("20001\/")"), Broker::Refuses, none);
    row("unknown escape", withSender(R"("2000\1")"), Broker::Refuses, own);
    row("escaped line feed", withSender(R"("20001\n")"), Broker::Refuses, none);

    // Surrogates and UTF-8.
    row("surrogate pair after the id", withSender(R"("20001\ud83d\ude00")"), Broker::Refuses, none);
    row("lone high surrogate", withSender(R"("20001\ud800")"), Broker::Refuses, none);
    row("lone low surrogate", withSender(R"("20001\udc00")"), Broker::Refuses, none);
    row("high surrogate before a letter", withSender(R"("20001\ud800\u0041")"), Broker::Refuses, none);
    row("invalid UTF-8 after the id", withSender("\"20001\xff\""), Broker::Refuses, none);
    row("overlong UTF-8 digit", withSender("\"2000\xc0\xb1\""), Broker::Refuses, none);
    row("full-width digits", withSender("\"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x90\xef\xbc\x90\xef\xbc\x91\""),
        Broker::Refuses, none);
    row("byte order mark before the message", "\xef\xbb\xbf" + withSender(R"("20001")"), Broker::Publishes, own);
    // The client's UTF-8 decoding drops the mark; the broker compares the bytes and refuses them.
    row("byte order mark in the id",
        withSender("\"\xef\xbb\xbf"
                   "20001\""),
        Broker::Refuses, own);
    row("escaped byte order mark in the id", withSender(R"("\ufeff20001")"), Broker::Refuses, none);

    // White space and signs.
    row("white space between the tokens", " { \"sender\" : \"20001\" , \"type\" : 130 } \n", Broker::Publishes, own);
    row("leading blank in the id", withSender(R"(" 20001")"), Broker::Refuses, none);
    row("trailing blank in the id", withSender(R"("20001 ")"), Broker::Refuses, none);
    row("plus sign", withSender(R"("+20001")"), Broker::Refuses, none);
    row("leading zero", withSender(R"("020001")"), Broker::Refuses, none);
    row("control character in the id", withSender("\"20001\x01\""), Broker::Refuses, none);

    // Keys.
    row("two senders", kickOut(R"("sender":"20001","sender":"30001")"), Broker::Refuses, none);
    row("a second sender spelled with escapes", kickOut(R"("sender":"20001","\u0073ender":"30001")"), Broker::Refuses,
        none);
    row("only the key spelled with escapes", kickOut(R"("\u0073ender":"20001")"), Broker::Publishes, own);
    row("a key that ends in an escaped NUL beside the sender", kickOut(R"("sender\u0000x":"30001","sender":"20001")"),
        Broker::Refuses, own);
    row("the sender key ending in an escaped NUL", kickOut(R"("sender\u0000x":"20001")"), Broker::Refuses, none);
    row("sender only inside data", "{\"data\":{\"sender\":\"20001\"},\"type\":130}", Broker::Refuses, none);
    row("no sender", kickOut(R"("src":1)"), Broker::Refuses, none);

    // Raw NUL bytes and what follows the object.
    row("raw NUL in the id", withSender(QByteArray("\"20001\0\"", 8)), Broker::Either, none);
    row("raw NUL in the key", kickOut(QByteArray("\"sender\0x\":\"20001\"", 19)), Broker::Either, none);
    row("raw NUL after the object", withSender(R"("20001")") + QByteArray(1, '\0'), Broker::Refuses, none);
    row("text after the object", withSender(R"("20001")") + "x", Broker::Refuses, none);
    row("a second object", withSender(R"("20001")") + withSender(R"("30001")"), Broker::Refuses, none);
}

void TestSenderSpellings::spellings()
{
    QFETCH(QByteArray, payload);
    QFETCH(Broker, broker);
    QFETCH(QString, client);

    const enum pelto_sender_verdict verdict = pelto_check_sender(payload.constData(), size_t(payload.size()), kWriter);
    const bool published = verdict == PELTO_SENDER_OK;
    if (broker != Broker::Either)
        QVERIFY2(published == (broker == Broker::Publishes), pelto_sender_verdict_text(verdict));

    // The client reads a message as the library hands it over: the payload's bytes as UTF-8, through the inbox.
    MqttInbox inbox(10, 100000);
    inbox.push(kTopic, QString::fromUtf8(payload.constData(), payload.size()));
    MqttInbox::Arrival arrival;
    const QString reads = inbox.takeOne(arrival) ? arrival.parsed.header.sender : QString();
    QCOMPARE(reads, client);
    QVERIFY(reads.isEmpty() || SenderId::isPlain(reads));
    // What the broker lets through as the writer's is the writer's, or nobody's.
    if (published)
        QVERIFY2(reads.isEmpty() || reads == QLatin1String(kWriter), qPrintable(reads));
}

PELTO_QTEST_GUILESS_MAIN(TestSenderSpellings)
#include "tst_senderspellings.moc"
