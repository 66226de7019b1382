#include "core/JsonText.h"

#include "core/RefusalLog.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>
#include <QRandomGenerator>

#include <thread>

using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

const QString kTwice = QStringLiteral("json text refused: an object holds one key twice: ");
const QString kNul = QStringLiteral("json text refused: a raw NUL byte: ");

int linesStartingWith(const MessageCapture &log, const QString &head)
{
    int count = 0;
    for (const QString &line : log.messages(QtWarningMsg))
        count += line.startsWith(head) ? 1 : 0;
    return count;
}

// Ends whatever spell of refusals earlier tests left open, its count written, so that the next refusal of each kind
// is written in full.
void freshSpell()
{
    TestServices::clock().advance(RefusalLog::kIntervalMs);
    parseJsonText(R"({"a":1,"a":2})");
    parseJsonText(QByteArray(1, '\0'));
    TestServices::clock().advance(RefusalLog::kIntervalMs);
}

} // namespace

class TestJsonText : public QObject
{
    Q_OBJECT
private slots:
    void duplicateKeys_data();
    void duplicateKeys();
    void agreesWithTheParser();
    void parse_data();
    void parse();
    void sameTextTwice();
    void refusalsSummarised();
    void refusalsFromAnotherThread();
    void printableExcerpt_data();
    void printableExcerpt();
};

void TestJsonText::duplicateKeys_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasDuplicates");
    QTest::newRow("distinct keys") << QByteArray(R"({"a":1,"b":2})") << false;
    QTest::newRow("a key twice") << QByteArray(R"({"a":1,"a":2})") << true;
    QTest::newRow("a key twice with objects") << QByteArray(R"({"a":{"b":1},"a":{"c":2}})") << true;
    QTest::newRow("twice in a nested object") << QByteArray(R"({"x":[{"a":[],"b":0,"a":[]}]})") << true;
    QTest::newRow("same key in sibling objects") << QByteArray(R"([{"a":1},{"a":2}])") << false;
    QTest::newRow("same key at two levels") << QByteArray(R"({"a":{"a":1}})") << false;
    QTest::newRow("key after a closed object") << QByteArray(R"({"a":{"b":1},"b":2})") << false;
    QTest::newRow("key text inside values") << QByteArray(R"({"a":"\"a\":1","b":"a"})") << false;
    QTest::newRow("array of equal strings") << QByteArray(R"(["a","a"])") << false;
    QTest::newRow("escaped spelling of the same key") << QByteArray(R"({"a":1,"\u0061":2})") << true;
    QTest::newRow("escaped quote, same key") << QByteArray(R"({"a\"b":1,"a\"b":2})") << true;
    QTest::newRow("escaped quote, other key") << QByteArray(R"({"a\"b":1,"a":2})") << false;
    QTest::newRow("non-ASCII key twice") << QByteArray("{\"\xe8\xaf\xbe\":1,\"\\u8bfe\":2}") << true;
    QTest::newRow("escaped spelling first") << QByteArray(R"({"\u0061":1,"b":2,"a":3})") << true;
    // Long number lists are passed over in steps of several bytes: what follows them must still be seen.
    QTest::newRow("twice in an object after a long list")
        << QByteArray(R"({"a":[1111111,2222222,3333333,{"b":1,"b":2}]})") << true;
    QTest::newRow("key again after a list with strings")
        << QByteArray(R"({"a":[11111111111,"x\"],{y",22222222,{"k":1}],"a":0})") << true;
    QTest::newRow("list with brackets in a string")
        << QByteArray(R"({"a":[11111111111,"x\"],{y",22222222,{"k":1}],"b":0})") << false;
    QTest::newRow("nested lists") << QByteArray(R"({"p":[[12345678,[87654321]],123456789],"q":1,"p":2})") << true;
    QByteArray many = "{";
    for (int i = 0; i < 40; ++i)
        many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    QTest::newRow("many distinct keys") << many + "\"last\":0}" << false;
    QTest::newRow("many keys, the first again") << many + "\"k0\":0}" << true;
    QTest::newRow("many keys, the first escaped again") << many + "\"\\u006b0\":0}" << true;
    QTest::newRow("parent key after a child with many keys") << "{\"a\":" + many + "\"z\":1},\"k1\":2}" << false;
    // The parser takes an unknown escape as the character itself.
    QTest::newRow("unknown escape, same key") << QByteArray(R"({"a\?":{},"a\?":{}})") << true;
    QTest::newRow("unknown escape spelling the key") << QByteArray(R"({"a?":{},"a\?":{}})") << true;
    // Every spelling the parser stores as one key is one key: byte order marks, surrogate pairs, escapes of any case.
    const QByteArray bom("\xef\xbb\xbf");
    QTest::newRow("byte order mark escaped, then raw") << "{\"\\ufeffk\":1,\"" + bom + "k\":2}" << true;
    QTest::newRow("byte order mark raw, then escaped") << "{\"" + bom + "k\":1,\"\\uFEFFk\":2}" << true;
    QTest::newRow("byte order mark inside a key") << "{\"k" + bom + "\":1,\"k\\ufeff\":2}" << true;
    QTest::newRow("byte order mark in one key only") << "{\"" + bom + "k\":1,\"k\":2}" << false;
    QTest::newRow("surrogate pair escaped, then raw")
        << QByteArray("{\"\\ud83d\\ude00\":1,\"\xf0\x9f\x98\x80\":2}") << true;
    QTest::newRow("surrogate pair, hex of both cases") << QByteArray(R"({"\uD83D\uDE00":1,"\ud83d\ude00":2})") << true;
    QTest::newRow("lone surrogates apart") << QByteArray(R"({"\ud83d":1,"\ude00":2})") << false;
    QTest::newRow("escaped solidus") << QByteArray(R"({"a/b":1,"a\/b":2})") << true;
    QTest::newRow("raw and escaped tab") << QByteArray("{\"\t\":1,\"\\t\":2,\"\\u0009\":3}") << true;
    QTest::newRow("noncharacter raw and escaped") << QByteArray("{\"\xef\xbf\xbf\":1,\"\\uffff\":2}") << true;
    QTest::newRow("two-byte character raw and escaped") << QByteArray("{\"\xc3\xa9\":1,\"\\u00e9\":2}") << true;
    // The parser reads a byte past ASCII after a backslash as a negative character.
    QTest::newRow("byte past ASCII after a backslash") << QByteArray("{\"\\\x80\":1,\"\\ud7bf\\udf80\":2}") << true;
    // A key without an escape is compared with one that has an escape character by character, a lone surrogate read
    // as U+FFFD; two keys with escapes are compared unit by unit. A byte that is not UTF-8 reaches the parser as U+FFFD
    // where the text was read into a string first.
    const QByteArray replacement("\xef\xbf\xbd");
    QTest::newRow("lone surrogate escaped, then U+FFFD raw") << "{\"\\ud800\":[],\"" + replacement + "\":2}" << true;
    QTest::newRow("U+FFFD raw, then lone low surrogate") << "{\"" + replacement + "\":[],\"\\uDC00\":2}" << true;
    QTest::newRow("lone surrogate after text, U+FFFD raw") << "{\"a\\ud83d\":{},\"a" + replacement + "\":2}" << true;
    QTest::newRow("surrogates swapped, two U+FFFD raw")
        << "{\"\\ude00\\ud83d\":{},\"" + replacement + replacement + "\":2}" << true;
    QTest::newRow("surrogate pair, two U+FFFD raw")
        << "{\"\\ud83d\\ude00\":1,\"" + replacement + replacement + "\":2}" << false;
    QTest::newRow("lone surrogate and U+FFFD, both escaped") << QByteArray(R"({"\ud800":1,"\ufffd":2})") << false;
    QTest::newRow("two lone surrogates escaped") << QByteArray(R"({"\ud800":1,"\udc00":2})") << false;
    QTest::newRow("lone surrogate and an invalid byte, as the client reads the text")
        << QString::fromUtf8("{\"\\udbff\":[],\"\xff\":2}").toUtf8() << true;
    QTest::newRow("byte past ASCII after a backslash, raw U+D7BF and U+FFFD")
        << QByteArray("{\"\\\x80\":1,\"\xed\x9e\xbf\xef\xbf\xbd\":2}") << true;
    QTest::newRow("many keys, a lone surrogate and U+FFFD raw")
        << many + "\"\\ud800\":[],\"" + replacement + "\":0}" << true;
    QTest::newRow("many keys, U+FFFD raw and a lone surrogate")
        << many + "\"" + replacement + "\":[],\"\\ud800\":0}" << true;
    QTest::newRow("many keys, two lone surrogates and U+FFFD escaped")
        << many + "\"\\ud800\":[],\"\\udc00\":[],\"\\ufffd\":0}" << false;
    QTest::newRow("key of invalid UTF-8") << QByteArray("{\"\xc0\x80\":1,\"\\u0000\":2}") << false;
    QTest::newRow("twice at the deepest level the parser takes")
        << QByteArray(1023, '[') + R"({"a":1,"a":2})" + QByteArray(1023, ']') << true;
    QTest::newRow("cut short") << QByteArray(R"({"a":1,"a)") << false;
    QTest::newRow("broken escape") << QByteArray(R"({"\u00zz":1,"\u00zz":2})") << false;
    QTest::newRow("closing without opening") << QByteArray("}]") << false;
    QTest::newRow("deep nesting") << QByteArray(3000, '[') + QByteArray(3000, ']') << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestJsonText::duplicateKeys()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasDuplicates);
    QCOMPARE(jsonHasDuplicateKeys(json), hasDuplicates);
}

// Keys spelt at random from a few characters, each written in any of its spellings, two to an object: the check
// answers as the parser decides, wherever the parser reads the text.
void TestJsonText::agreesWithTheParser()
{
    struct Character
    {
        QList<QByteArray> spellings;
    };
    const QList<Character> characters {
        {{"a", "\\u0061", "\\u0041"}}, // the last is "A", another key
        {{"\xef\xbb\xbf", "\\ufeff", "\\uFEFF"}},
        {{"\xc3\xa9", "\\u00e9", "\\u00E9"}},
        {{"\xf0\x9f\x98\x80", "\\ud83d\\ude00", "\\uD83D\\uDE00"}},
        {{"\\ud83d", "\\uD83D"}},
        // A lone surrogate is U+FFFD to a key without escapes only.
        {{"\xef\xbf\xbd", "\\ufffd", "\\ud800", "\\uDC00", "\\udbff"}},
        {{"\\\"", "\\u0022"}},
        {{"\\\\", "\\u005c"}},
        {{"/", "\\/", "\\u002f"}},
        {{"\t", "\\t", "\\u0009"}},
        {{"?", "\\?", "\\u003f"}},
        {{"\xef\xbf\xbf", "\\uffff"}},
        {{"\\\x80", "\\ud7bf\\udf80"}},
        // Spellings the parser refuses.
        {{"\x80", "\xc0\x80", "\xed\xa0\xbd", "\xf4\x90\x80\x80"}},
    };
    QRandomGenerator random(20261217);
    const auto randomKey = [&] {
        QByteArray key;
        const int length = 1 + random.bounded(3);
        for (int i = 0; i < length; ++i) {
            const Character &c = characters.at(random.bounded(characters.size()));
            key += c.spellings.at(random.bounded(c.spellings.size()));
        }
        return key;
    };
    QByteArray others;
    for (int i = 0; i < 40; ++i)
        others += "\"o" + QByteArray::number(i) + "\":0,";
    int parsed = 0;
    int twice = 0;
    for (int round = 0; round < 20000; ++round) {
        // Every fourth object has many keys, which the check compares in a hash.
        const QByteArray first = randomKey();
        const QByteArray second = random.bounded(3) == 0 ? first : randomKey();
        const bool many = round % 4 == 0;
        const QByteArray json = "{" + (many ? others : QByteArray()) + "\"" + first + "\":1,\"" + second + "\":2}";
        QJsonParseError error;
        // Numbers only: the parser leaks nothing for a number it drops.
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        const bool duplicates = jsonHasDuplicateKeys(json);
        if (error.error != QJsonParseError::NoError)
            continue;
        ++parsed;
        const bool parserSawTwice = document.object().size() < (many ? 42 : 2);
        twice += parserSawTwice ? 1 : 0;
        QVERIFY2(duplicates == parserSawTwice, json.toHex(' ').constData());
    }
    // Both answers came often enough to tell.
    QVERIFY2(parsed > 5000 && twice > 1000, qPrintable(QStringLiteral("%1 parsed, %2 twice").arg(parsed).arg(twice)));
}

void TestJsonText::parse_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("value"); // of key "a"
    QTest::newRow("object") << QByteArray(R"({"a":"x"})") << int(QJsonParseError::NoError) << "x";
    QTest::newRow("key twice") << QByteArray(R"({"a":"x","a":"y"})") << int(QJsonParseError::IllegalValue) << QString();
    QTest::newRow("not JSON") << QByteArray(R"({"a":)") << int(QJsonParseError::UnterminatedObject) << QString();
    // Qt's parser takes these two keys for one and leaks the first array.
    QTest::newRow("keys apart only after a raw NUL")
        << QByteArray("{\"a\0b\":[0],\"a\0c\":[]}", 20) << int(QJsonParseError::IllegalValue) << QString();
    QTest::newRow("raw NUL in a value") << QByteArray("{\"a\":\"x\0\"}", 10) << int(QJsonParseError::IllegalValue)
                                        << QString();
    QTest::newRow("escaped NUL taken") << QByteArray(R"({"a":"x\u0000"})") << int(QJsonParseError::NoError)
                                       << QStringLiteral("x") + QChar(0);
}

void TestJsonText::parse()
{
    QFETCH(QByteArray, json);
    QFETCH(int, error);
    QFETCH(QString, value);
    freshSpell();
    MessageCapture log;
    QJsonParseError parseError;
    const QJsonDocument document = parseJsonText(json, &parseError);
    QCOMPARE(int(parseError.error), error);
    QCOMPARE(document.object().value(QLatin1String("a")).toString(), value);
    QCOMPARE(linesStartingWith(log, kTwice), jsonHasDuplicateKeys(json) && !json.contains('\0') ? 1 : 0);
    QCOMPARE(linesStartingWith(log, kNul), json.contains('\0') ? 1 : 0);
    // The line shows the text's head, its NUL written out.
    for (const QString &line : log.messages(QtWarningMsg)) {
        QVERIFY2(!line.contains(QChar(0)), qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(" (%1 bytes)").arg(json.size())), qPrintable(line));
    }
}

// The transport and the dispatcher read one message one after the other.
void TestJsonText::sameTextTwice()
{
    const QByteArray text(R"({"a":"x","n":1})");
    const QByteArray sameSizeOther(R"({"a":"y","n":2})");
    for (const QByteArray &json : {text, text, sameSizeOther, text}) {
        QJsonParseError error;
        const QJsonDocument document = parseJsonText(json, &error);
        QCOMPARE(int(error.error), int(QJsonParseError::NoError));
        QCOMPARE(document, QJsonDocument::fromJson(json));
    }
    // A refused text is refused every time.
    const QByteArray twice(R"({"a":1,"a":2})");
    for (int i = 0; i < 2; ++i) {
        QJsonParseError error;
        QVERIFY(parseJsonText(twice, &error).isNull());
        QCOMPARE(int(error.error), int(QJsonParseError::IllegalValue));
    }
}

// A flood of refused texts writes the first in full and then one count an interval, not a line each.
void TestJsonText::refusalsSummarised()
{
    freshSpell();
    MessageCapture log;
    const QByteArray twice(R"({"type":130,"sender":"20001","sender":"30001"})");
    const QByteArray nul("{\"a\":\"x\0\"}", 10);
    for (int i = 0; i < 5000; ++i) {
        parseJsonText(twice);
        parseJsonText(nul);
    }
    QCOMPARE(log.messages(QtWarningMsg).size(), 2);
    QCOMPARE(linesStartingWith(log, kTwice), 1);
    QVERIFY2(log.messages(QtWarningMsg).first().contains(QString::fromUtf8(twice)), qPrintable(log.text()));
    QVERIFY2(log.messages(QtWarningMsg).last().contains(QStringLiteral(R"({"a":"x\u0000"})")), qPrintable(log.text()));

    // Still within the interval: counted.
    TestServices::clock().advance(RefusalLog::kIntervalMs - 1);
    parseJsonText(twice);
    QCOMPARE(log.messages(QtWarningMsg).size(), 2);
    // Past it, the next one writes the count and itself.
    TestServices::clock().advance(1);
    log.clear();
    parseJsonText(twice);
    QCOMPARE(log.messages(QtWarningMsg),
        (QStringList {
            QStringLiteral("json text refused: an object holds one key twice: 5000 more, not written one by one"),
            kTwice + QString::fromUtf8(twice) + QStringLiteral(" (%1 bytes)").arg(twice.size())}));
}

// Texts from the network are parsed on the library's threads: a flood there writes one line, and the count of the
// rest follows from the application's thread once the interval is over, even when no refusal comes after them.
void TestJsonText::refusalsFromAnotherThread()
{
    freshSpell();
    MessageCapture log;
    std::thread library([] {
        const QByteArray nul("{\"a\":\"\0\"}", 9);
        for (int i = 0; i < 10000; ++i)
            parseJsonText(nul);
    });
    library.join();
    QCOMPARE(linesStartingWith(log, kNul), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        log.messages(QtWarningMsg)
            .contains(QStringLiteral("json text refused: a raw NUL byte: 9999 more, not written one by one")),
        int(RefusalLog::kIntervalMs) * 6);
    QCOMPARE(log.messages(QtWarningMsg).size(), 2);
}

void TestJsonText::printableExcerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<QString>("excerpt");

    QTest::newRow("plain") << QStringLiteral("20001") << 32 << QStringLiteral("20001");
    QTest::newRow("NUL and a line feed") << QStringLiteral("2000") + QChar(0) + QStringLiteral("1\n") << 32
                                         << QStringLiteral(R"(2000\u00001\u000a)");
    QTest::newRow("byte order mark") << QChar(0xfeff) + QStringLiteral("1") << 32 << QStringLiteral(R"(\ufeff1)");
    QTest::newRow("surrogate pair") << QStringLiteral("1") + QString::fromUtf8("\xf0\x9f\x98\x80") << 32
                                    << QStringLiteral(R"(1\ud83d\ude00)");
    QTest::newRow("full-width digits shown")
        << QString::fromUtf8("\xef\xbc\x92") << 32 << QString::fromUtf8("\xef\xbc\x92");
    QTest::newRow("mobile number masked") << QStringLiteral("13800138000") << 32 << QStringLiteral("138****8000");
}

void TestJsonText::printableExcerpt()
{
    QFETCH(QString, text);
    QFETCH(int, maxChars);
    QFETCH(QString, excerpt);
    QCOMPARE(RefusalLog::printableExcerpt(text, maxChars), excerpt);
}

PELTO_QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
