#include "core/JsonText.h"

#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>

using pelto::test::MessageCapture;

class TestJsonText : public QObject
{
    Q_OBJECT
private slots:
    void duplicateKeys_data();
    void duplicateKeys();
    void parse_data();
    void parse();
    void sameTextTwice();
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
    MessageCapture log;
    QJsonParseError parseError;
    const QJsonDocument document = parseJsonText(json, &parseError);
    QCOMPARE(int(parseError.error), error);
    QCOMPARE(document.object().value(QLatin1String("a")).toString(), value);
    QCOMPARE(log.hasMessage(QtWarningMsg, QStringLiteral("json text refused: an object holds one key twice")),
        jsonHasDuplicateKeys(json) && !json.contains('\0'));
    QCOMPARE(log.hasMessage(QtWarningMsg, QStringLiteral("json text refused: a raw NUL byte")), json.contains('\0'));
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
    // A refused text is refused every time, with its warning.
    const QByteArray twice(R"({"a":1,"a":2})");
    for (int i = 0; i < 2; ++i) {
        MessageCapture log;
        QJsonParseError error;
        QVERIFY(parseJsonText(twice, &error).isNull());
        QCOMPARE(int(error.error), int(QJsonParseError::IllegalValue));
        QVERIFY(log.hasMessage(QtWarningMsg, QStringLiteral("json text refused: an object holds one key twice")));
    }
}

PELTO_QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
