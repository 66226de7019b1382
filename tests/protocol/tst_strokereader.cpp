// Whole strokes read straight from their text: every text the reader takes gives the records the JSON parser and
// the record rules give, every other form is left to them, and both ways reach the board's signal alike.
#include "protocol/StrokeMessageReader.h"

#include "core/BuiltinSettings.h"
#include "core/JsonText.h"
#include "protocol/ImMsg.h"
#include "protocol/MsgPacker.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonDocument>
#include <QTemporaryDir>

using namespace pelto::test;

namespace {

// What the reader must give for every text it takes: the parser, the envelope rules and the payload rules.
struct Records
{
    ImMsgHeader header;
    DrawUnitEntity stroke;
};

// Builds the reference result the fast reader is measured against. The results of both fromJson
// calls are ignored on purpose, so a text the rules reject partway still yields whatever was
// filled in up to then.
Records readByTheRules(const QString &text)
{
    Records r;
    const QJsonObject object = parseJsonText(text.toUtf8()).object();
    ImMsgHeader::fromJson(object, r.header);
    // A missing key and a null value differ here: without "data" the stroke keeps its defaults,
    // while "data":null still goes through the payload rules.
    const QJsonValue data = object.value(QLatin1String("data"));
    if (!data.isUndefined())
        DrawUnitEntity::fromJson(data, r.stroke);
    return r;
}

// Names the fields that differ, joined by spaces, and gives an empty string when the records
// agree. Comparing that with QString() makes a failing test print the field names. A field added
// to either record goes unchecked until it has a line here.
QString differences(const Records &a, const Records &b)
{
    QStringList out;
    // Generic parameters let one check serve numbers, texts and the point list. Equality is exact,
    // also for the colour, since both ways must end in the very same value.
    const auto check = [&out](const char *name, const auto &x, const auto &y) {
        if (!(x == y))
            out << QLatin1String(name);
    };
    check("version", a.header.version, b.header.version);
    check("sequence", a.header.sequence, b.header.sequence);
    check("type", a.header.type, b.header.type);
    check("src", a.header.src, b.header.src);
    check("sender", a.header.sender, b.header.sender);
    check("uuid", a.header.uuid, b.header.uuid);
    check("capability", a.header.video_local_play_capability, b.header.video_local_play_capability);
    check("classid", a.stroke.classid, b.stroke.classid);
    check("mtlid", a.stroke.mtlid, b.stroke.mtlid);
    check("page", a.stroke.page, b.stroke.page);
    check("size", a.stroke.size, b.stroke.size);
    check("color", a.stroke.color, b.stroke.color);
    // The label "type" is used for the envelope as well; in the output the envelope's comes before
    // any stroke field.
    check("type", a.stroke.type, b.stroke.type);
    check("ptArray", a.stroke.ptArray, b.stroke.ptArray);
    check("isFill", a.stroke.isFill, b.stroke.isFill);
    check("author", a.stroke.author, b.stroke.author);
    check("unit", a.stroke.unit, b.stroke.unit);
    return out.join(QLatin1Char(' '));
}

// A stroke as a peer's packer writes it, keys sorted.
const QString kStroke = QStringLiteral(
    R"({"data":{"classid":"880021","color":4278190335,"isFill":0,"mtlid":"m-5521","page":3,)"
    R"("ptArray":[65537,-131070,0,2147483647,-2147483648],"size":4,"type":1},"sender":"7","sequence":12,"src":0,)"
    R"("type":305,"uuid":"0b9f2c1e-5d3a-4f60-8e21-7a4c9d0b1e23","version":3,"video_local_play_capability":1})");

// Every occurrence is replaced, not just the first, so the pattern has to be unique in kStroke.
// That is why rows use "type":1} with its brace to reach the end of the payload: the envelope's
// "type":305 does not match it.
QString variant(const char *from, const char *to)
{
    QString text = kStroke;
    // Without this a pattern that no longer occurs in kStroke would hand back the plain stroke,
    // and the row would test nothing of its own. It works only in builds with assertions on.
    Q_ASSERT(text.contains(QLatin1String(from)));
    return text.replace(QLatin1String(from), QString::fromUtf8(to));
}

} // namespace

class TestStrokeReader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void takenTextsReadAsTheRulesRead_data();
    void takenTextsReadAsTheRulesRead();
    void otherFormsAreLeftToTheParser_data();
    void otherFormsAreLeftToTheParser();
    void bothWaysReachTheBoard();

private:
    // Holds the role's files for bothWaysReachTheBoard and is deleted together with the test
    // object.
    QTemporaryDir m_tmp;
};

void TestStrokeReader::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

// Runs after every test function and every data row, so hub state such as class members and uuids
// already seen does not carry over into the next one.
void TestStrokeReader::cleanup()
{
    TestServices::reset<SendAndReceiveMsg>();
    setBuiltinSettingsFileForTesting(QString());
}

void TestStrokeReader::takenTextsReadAsTheRulesRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("packed") << kStroke;

    // One record feeds three rows and grows between them: first without author and unit, then with
    // the author, then with both. The order of the assignments therefore decides what each row
    // holds.
    DrawUnitEntity drawn;
    drawn.classid = QStringLiteral("900");
    drawn.mtlid = QStringLiteral("m-1");
    drawn.page = 20;
    drawn.size = 12;
    drawn.color = StrokeCodec::packColor(QColor(12, 200, 7, 255));
    drawn.type = DrawUnitEntity::kRectangle;
    drawn.isFill = 1;
    drawn.ptArray = {StrokeCodec::packPoint(QPoint(0, 0)), StrokeCodec::packPoint(QPoint(10000, 40000))};
    MsgPacker packer;
    QTest::newRow("our packer") << packer.packMsg(drawn, StrokeMessageReader::kStrokeType, QStringLiteral("7"));
    drawn.author = QStringLiteral("1002");
    QTest::newRow("our packer, a unit passed on")
        << packer.packMsg(drawn, StrokeMessageReader::kStrokeType, QStringLiteral("7"));
    drawn.unit = QStringLiteral("1734489600123004");
    QTest::newRow("our packer, a unit with its id")
        << packer.packMsg(drawn, StrokeMessageReader::kStrokeType, QStringLiteral("7"));
    // This row and the next three put the optional keys at either end of the payload, because the
    // reader may not depend on the order in which keys arrive.
    QTest::newRow("unit id first") << variant("{\"classid\"", "{\"unit\":\"1734489600123004\",\"classid\"");
    QTest::newRow("unit id of a part, last") << variant("\"type\":1}", "\"type\":1,\"unit\":\"17344896.3\"}");
    QTest::newRow("author first") << variant("{\"classid\"", "{\"author\":\"1002\",\"classid\"");
    QTest::newRow("author last") << variant("\"type\":1}", "\"type\":1,\"author\":\"1002\"}");
    QTest::newRow("empty author") << variant("\"isFill\":0", "\"isFill\":0,\"author\":\"\"");
    QTest::newRow("indented") << QString::fromUtf8(QJsonDocument::fromJson(kStroke.toUtf8()).toJson());
    // Here "type" comes before "data", the reverse of kStroke, and most keys are absent, so the
    // fields without a key must keep the same defaults both ways.
    QTest::newRow("white space between every token")
        << QStringLiteral(" \t{ \"type\" :305 ,\r\n\"data\" : { \"ptArray\" : [ 1 , 2 ] , \"page\" : 0 } } \n");
    QTest::newRow("no points, no payload keys")
        << QStringLiteral(R"({"type":305,"data":{"ptArray":[]},"sender":"","uuid":""})");
    QTest::newRow("empty payload") << QStringLiteral(R"({"data":{},"type":305})");
    // This is 2 to the power 53, up to which a double holds every whole number exactly. One more,
    // 9007199254740993, would round to this value and is among the forms left to the parser.
    QTest::newRow("largest colour") << variant("4278190335", "9007199254740992");
    QTest::newRow("negative colour") << variant("4278190335", "-1");
    // The uuid alone is 100000 characters against five points, so room reserved by the length of
    // the remaining text would show up in the capacity check.
    QTest::newRow("long text after the points")
        << variant("0b9f2c1e-5d3a-4f60-8e21-7a4c9d0b1e23", QByteArray(100000, 'u').constData());
}

void TestStrokeReader::takenTextsReadAsTheRulesRead()
{
    QFETCH(QString, text);
    Records direct;
    QVERIFY(StrokeMessageReader::read(text, direct.header, direct.stroke));
    // Installed after the direct read, so the warnings counted below are those of the parser and
    // the rules.
    MessageCapture capture;
    const Records rules = readByTheRules(text);
    QCOMPARE(differences(direct, rules), QString());
    // A stroke holds its points without spare room, however long the text after them.
    QCOMPARE(direct.stroke.ptArray.capacity(), direct.stroke.ptArray.size());
    // The texts taken are those the rules read without a word.
    QCOMPARE(capture.messages(QtWarningMsg), QStringList());

    // The message path's read carries the record and no JSON object.
    const ImMsgParsing::ParsedMsg parsed = ImMsgParsing::parseMsg(text);
    // Has to come before the dereference below: a failed QVERIFY returns from the test, so an
    // empty optional is never read.
    QVERIFY(parsed.stroke.has_value());
    QCOMPARE(parsed.error, 0);
    QCOMPARE(differences(Records {parsed.header, *parsed.stroke}, rules), QString());
}

// Each row is a text the reader must refuse. The second column says what happens next: true means
// the parser still makes a message of it, false means parseMsg must report an error.
void TestStrokeReader::otherFormsAreLeftToTheParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("json"); // whether the parser reads it

    QTest::newRow("escape in a text") << variant("\"m-5521\"", "\"m-\\u0035521\"") << true;
    QTest::newRow("escaped quote") << variant("\"m-5521\"", "\"m-\\\"\"") << true;
    QTest::newRow("text beyond ASCII") << variant("m-5521", "m-é") << true;
    QTest::newRow("control character in a text") << variant("m-5521", "m-\t") << true;
    QTest::newRow("unknown payload key") << variant("\"isFill\":0", "\"isFill\":0,\"shape\":{}") << true;
    QTest::newRow("unit id as number") << variant("\"isFill\":0", "\"isFill\":0,\"unit\":17344896") << true;
    QTest::newRow("unit id twice") << variant("\"isFill\":0", "\"isFill\":0,\"unit\":\"1\",\"unit\":\"2\"") << false;
    QTest::newRow("author as number") << variant("\"isFill\":0", "\"isFill\":0,\"author\":1002") << true;
    QTest::newRow("author twice") << variant("\"isFill\":0", "\"isFill\":0,\"author\":\"1002\",\"author\":\"1003\"")
                                  << false;
    QTest::newRow("escape in the author") << variant("\"isFill\":0", "\"isFill\":0,\"author\":\"10\\u00302\"") << true;
    QTest::newRow("unknown envelope key") << variant("\"src\":0", "\"src\":0,\"extra\":[1]") << true;
    // Refused by the program's parser: a key twice would cost memory for the rest of the run.
    QTest::newRow("payload key twice") << variant("\"page\":3", "\"page\":3,\"page\":4") << false;
    QTest::newRow("envelope key twice") << variant("\"src\":0", "\"src\":0,\"src\":1") << false;
    QTest::newRow("number as text") << variant("\"page\":3", "\"page\":\"3\"") << true;
    QTest::newRow("text as number") << variant("\"sender\":\"7\"", "\"sender\":7") << true;
    // The value equals 3, but only whole numbers written as plain digits are taken directly; the
    // exponent row "4e0" makes the same point.
    QTest::newRow("fraction") << variant("\"page\":3", "\"page\":3.0") << true;
    QTest::newRow("exponent") << variant("\"size\":4", "\"size\":4e0") << true;
    QTest::newRow("null") << variant("\"isFill\":0", "\"isFill\":null") << true;
    QTest::newRow("flag") << variant("\"isFill\":0", "\"isFill\":true") << true;
    QTest::newRow("minus zero") << variant("\"isFill\":0", "\"isFill\":-0") << true;
    // JSON itself forbids a leading zero, so unlike the other number forms this one fails in the
    // parser too.
    QTest::newRow("leading zero") << variant("\"page\":3", "\"page\":03") << false;
    // One more than the largest 32-bit int, 2147483647, which kStroke holds as a point and which
    // is still taken.
    QTest::newRow("beyond int") << variant("\"page\":3", "\"page\":2147483648") << true;
    QTest::newRow("point beyond int") << variant("65537", "4294967296") << true;
    QTest::newRow("null point") << variant("65537", "null") << true;
    QTest::newRow("colour beyond exact doubles") << variant("4278190335", "9007199254740993") << true;
    QTest::newRow("other type") << variant("\"type\":305", "\"type\":306") << true;
    QTest::newRow("type as text") << variant("\"type\":305", "\"type\":\"305\"") << true;
    // The comma goes with the key, otherwise two commas in a row would make the text invalid JSON
    // and the row would test something else.
    QTest::newRow("no type") << variant(",\"type\":305", "") << true;
    QTest::newRow("no payload") << QStringLiteral(R"({"type":305,"sender":"7"})") << true;
    // Two replacements wrap the payload in a list, one adding the opening bracket and one the
    // closing, so the text stays valid JSON.
    QTest::newRow("payload not an object")
        << variant("{\"classid\"", "[{\"classid\"").replace(QLatin1String("\"type\":1}"), QLatin1String("\"type\":1}]"))
        << true;
    QTest::newRow("points not a list") << variant("[65537,-131070,0,2147483647,-2147483648]", "65537") << true;
    QTest::newRow("text after the message") << kStroke + QStringLiteral("x") << false;
    QTest::newRow("second message") << kStroke + kStroke << false;
    QTest::newRow("cut short") << kStroke.left(kStroke.size() - 1) << false;
    QTest::newRow("trailing comma") << variant("\"type\":1}", "\"type\":1,}") << false;
    QTest::newRow("byte order mark") << QChar(0xfeff) + kStroke << true;
    // Valid JSON without an object at the top: no error is expected, and the header keeps its
    // defaults both ways.
    QTest::newRow("not an object") << QStringLiteral("[305]") << true;
    QTest::newRow("empty") << QString() << false;
}

void TestStrokeReader::otherFormsAreLeftToTheParser()
{
    QFETCH(QString, text);
    QFETCH(bool, json);
    Records direct;
    // After a refusal the records passed in are not looked at again; what counts from here on is
    // the parser's result.
    QVERIFY(!StrokeMessageReader::read(text, direct.header, direct.stroke));

    const ImMsgParsing::ParsedMsg parsed = ImMsgParsing::parseMsg(text);
    QVERIFY(!parsed.stroke.has_value());
    QCOMPARE(parsed.error == 0, json);
    // Both sides get an empty stroke, so only the envelopes are compared. A text that is no JSON
    // has no envelope worth comparing.
    if (json)
        QCOMPARE(differences(Records {parsed.header, {}}, Records {readByTheRules(text).header, {}}), QString());
}

// Sends four messages through the hub and expects three strokes. The signed-in user is 42, and
// both 42 and the stroke's sender 7 are members of class 880021, the class named in kStroke.
void TestStrokeReader::bothWaysReachTheBoard()
{
    useRole(m_tmp.path(), false, QStringLiteral("42"), SignedIn::Own);
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setClassMembers(QStringLiteral("880021"), QStringLiteral("7"), {QStringLiteral("7"), QStringLiteral("42")});
    // The lambdas write to these lists by reference, so the hub must not emit these signals once
    // the test has returned; cleanup() resets the hub right after.
    QList<DrawUnitEntity> drawn;
    QList<double> colours;
    connect(hub, &SendAndReceiveMsg::signal_receiveNewDrawMsg, this,
        [&drawn](const ImMsgInfo &, const DrawUnitEntity &stroke) { drawn << stroke; });
    connect(hub, &SendAndReceiveMsg::signal_updateStudentDrawColor, this,
        [&colours](const QString &, double colour) { colours << colour; });

    // Read straight, through the MQTT transport's lent read and through the dispatcher's own; then a form left
    // to the parser (the page as text, an escaped classid), with uuids of their own.
    MqttImSdk::instance()->slot_messageArrived(kStroke);
    // A changed first digit gives this copy a uuid of its own; otherwise it would be dropped as a
    // repeat of the message before.
    hub->receiveMsg(variant("0b9f2c1e", "1b9f2c1e"));
    hub->receiveMsg(variant("\"page\":3", "\"page\":\"3\"")
                        .replace(QLatin1String("0b9f2c1e"), QLatin1String("2b9f2c1e"))
                        .replace(QLatin1String("\"880021\""), QLatin1String("\"88002\\u0031\"")));
    // The same uuid again is dropped either way.
    hub->receiveMsg(kStroke);
    // Checked without waiting for the event loop: the strokes must have been delivered by the time
    // the calls return.
    QCOMPARE(drawn.size(), 3);
    const Records expected = readByTheRules(kStroke);
    // The expected header stands on both sides, which narrows the comparison to the stroke.
    for (const DrawUnitEntity &stroke : drawn)
        QCOMPARE(differences(Records {expected.header, stroke}, expected), QString());
    // One colour per stroke that got through, so the dropped repeat must not announce a colour
    // either.
    QCOMPARE(colours, (QList<double> {4278190335.0, 4278190335.0, 4278190335.0}));
}

PELTO_QTEST_GUILESS_MAIN(TestStrokeReader)
#include "tst_strokereader.moc"
