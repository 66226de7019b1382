/*
 * Checks the chat and whiteboard payloads, the ImMsg envelope around them and the packing of
 * strokes into numbers and messages. Records are written, read back and compared as JSON, then
 * received texts are read into messages that already hold values, to show what is replaced,
 * cleared or kept. The StrokeCodec tests build on one another: points and colours become single
 * numbers, a stroke of packed points is cut into overlapping segments, and a segment travels as a
 * DrawObjectDetail text inside a DrawUnitData. The tests share helpers but no state.
 */
#include "protocol/ChatMessage.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsg.h"
#include "protocol/ImageMessage.h"
#include "protocol/StrokeCodec.h"
#include "protocol/TextMessage.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/WBTextData.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

using pelto::test::MessageCapture;

namespace {

// Text that is not JSON, or whose root is not an object, gives an empty object, so a check on its
// keys fails instead of crashing.
QJsonObject parsed(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Point number i is (i, 2i), so no two are equal and a lost, doubled or swapped point shows. As
// packed values, points(2) is {131073, 262146}; a count of 0 gives an empty list.
QVector<int> points(int count)
{
    QVector<int> list;
    for (int i = 1; i <= count; ++i)
        list.append(StrokeCodec::packPoint(QPoint(i, 2 * i)));
    return list;
}

// A record written, then read back from what was written and written again.
template<typename T> QPair<QJsonObject, QJsonObject> roundTrip(const T &record)
{
    const QJsonObject written = record.toJson();
    // The target has to be fresh. A key missing from the JSON can leave the old value in place, so
    // a reused record could hide a field that was never written.
    T reread;
    T::fromJson(written, reread);
    return {written, reread.toJson()};
}

} // namespace

class TestPayloads : public QObject
{
    Q_OBJECT
private slots:
    void recordKeys_data();
    void recordKeys();
    void envelopeReading_data();
    void envelopeReading();
    void notJsonLeavesMessage();
    void drawDetailText();
    void pointPacking_data();
    void pointPacking();
    void colourPacking();
    void strokeSegments_data();
    void strokeSegments();
    void segmentMessages();
    void okReply();
};

void TestPayloads::recordKeys_data()
{
    QTest::addColumn<QJsonObject>("written");
    QTest::addColumn<QJsonObject>("reread");
    QTest::addColumn<QStringList>("keys");

    // As keys() returns sorted names, the expected keys must be listed in that order too.
    auto row = [](const char *name, const QPair<QJsonObject, QJsonObject> &trip, const QStringList &keys) {
        QTest::newRow(name) << trip.first << trip.second << keys;
    };
    row("TextMessage", roundTrip(TextMessage {"Mia", "880021", "hello"}), {"classid", "content", "nickname"});
    row("ImageMessage", roundTrip(ImageMessage {"Mia", "880021", ".png", "https://x/a.png", "m", "b", "t"}),
        {"backurl", "classid", "md5", "nickname", "to", "type", "url"});
    row("ChatMessage", roundTrip(ChatMessage {"880021", "\u4F60\u597D", "Hello", "1001", 1}),
        {"class_id", "content_cn", "content_en", "need_reply", "to_user"});
    // objectdetail is itself JSON but is stored as a string, so the record stays flat and the
    // inner text is not parsed here.
    row("DrawUnitData", roundTrip(DrawUnitData {1, 2, "880021", "m7", R"({"version":1})", {}}),
        {"atPage", "classid", "mtlid", "objectdetail", "objecttype"});
    // The colour 4278190335 exceeds the largest signed 32-bit number, 2147483647, which is why it
    // is a double. The points are packed: 1 is (1, 0) and 65537 is (1, 1).
    row("DrawObjectElement", roundTrip(DrawObjectElement {2, 1, 4, 4278190335.0, {1, 65537}, 1}),
        {"color", "isFill", "page", "ptArray", "size", "type"});
    row("DrawUnitEntity", roundTrip(DrawUnitEntity {"880021", "m7", 3, 4, 4278190335.0, 5, {10000, 655360000}, 1, {}}),
        {"classid", "color", "isFill", "mtlid", "page", "ptArray", "size", "type"});
    row("TurnToPageData", roundTrip(TurnToPageData {"880021", "m7", 0, 4}), {"classid", "mtlid", "prePage", "toPage"});
    // An empty rect is still written, as an empty array. This differs from the optional texts
    // author, unit, units, removed and manifest, whose keys are left out when not set.
    row("ErasureData", roundTrip(ErasureData {"880021", "m7", 4, {}}), {"classid", "mtlid", "rect", "toPage"});
    // The rect holds two packed corners: 65537 is (1, 1) and 655370000 is (10000, 10000).
    row("WBTextData", roundTrip(WBTextData {"880021", 2, 255.0, {65537, 655370000}, "Sans", 14, "cat", {}}),
        {"classid", "color", "fontName", "fontSize", "page", "rect", "text"});
    row("UndoDrawData", roundTrip(UndoDrawData {"880021", 4}), {"classid", "toPage"});
    // A unit passed on for its author names it; the key is written only then.
    row("DrawUnitData with author", roundTrip(DrawUnitData {1, 2, "880021", "m7", R"({"version":1})", "1002"}),
        {"atPage", "author", "classid", "mtlid", "objectdetail", "objecttype"});
    row("DrawUnitEntity with author",
        roundTrip(DrawUnitEntity {"880021", "m7", 3, 4, 4278190335.0, 5, {10000, 655360000}, 1, "1002"}),
        {"author", "classid", "color", "isFill", "mtlid", "page", "ptArray", "size", "type"});
    row("WBTextData with author",
        roundTrip(WBTextData {"880021", 2, 255.0, {65537, 655370000}, "Sans", 14, "cat", "7"}),
        {"author", "classid", "color", "fontName", "fontSize", "page", "rect", "text"});
    // A unit's id, and what a removal took, are written only when set.
    row("DrawUnitData with its id", roundTrip(DrawUnitData {1, 2, "880021", "m7", R"({"version":1})", {}, "17.2"}),
        {"atPage", "classid", "mtlid", "objectdetail", "objecttype", "unit"});
    row("DrawUnitEntity with its id",
        roundTrip(DrawUnitEntity {"880021", "m7", 3, 4, 4278190335.0, 5, {10000, 655360000}, 1, "1002", "17"}),
        {"author", "classid", "color", "isFill", "mtlid", "page", "ptArray", "size", "type", "unit"});
    row("WBTextData with its id",
        roundTrip(WBTextData {"880021", 2, 255.0, {65537, 655370000}, "Sans", 14, "cat", {}, "17"}),
        {"classid", "color", "fontName", "fontSize", "page", "rect", "text", "unit"});
    // The units are one string with separators, not a JSON array, so they count as text in the
    // check of value kinds.
    row("UndoDrawData naming its units", roundTrip(UndoDrawData {"880021", 4, "17+2,5"}),
        {"classid", "toPage", "units"});
    row("ErasureData naming what it removed", roundTrip(ErasureData {"880021", "m7", 4, {}, "1002:17+2", {}}),
        {"classid", "mtlid", "rect", "removed", "toPage"});
    // toPage is written even when it is 0; being zero does not make a number optional.
    row("ErasureData of a catch-up", roundTrip(ErasureData {"880021", "m7", 0, {}, {}, "greet 1,2"}),
        {"classid", "manifest", "mtlid", "rect", "toPage"});
}

void TestPayloads::recordKeys()
{
    QFETCH(QJsonObject, written);
    QFETCH(QJsonObject, reread);
    QFETCH(QStringList, keys);
    QCOMPARE(written.keys(), keys);
    QCOMPARE(reread, written);
    // Numbers travel as JSON numbers, lists as arrays, texts as strings.
    for (auto it = written.begin(); it != written.end(); ++it) {
        // These two keys are the only lists in the table. A record with another list key needs it
        // added here, or its array fails the string-or-number check. Flags such as isFill and
        // need_reply have to be numbers, as a JSON boolean fails too.
        const bool isList = it.key() == QLatin1String("ptArray") || it.key() == QLatin1String("rect");
        if (isList)
            QVERIFY2(it.value().isArray(), qPrintable(it.key()));
        else
            QVERIFY2(it.value().isString() || it.value().isDouble(), qPrintable(it.key()));
    }
}

void TestPayloads::envelopeReading_data()
{
    // The remaining columns are the message expected after reading text. A page of 0 means that
    // none was received.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("page");
    QTest::addColumn<QVector<int>>("ptArray");

    // Every row reads into a message whose list already holds {7, 8}.
    const QVector<int> kept {7, 8};
    QTest::newRow("as written") << QByteArray(R"({"type":305,"sender":"1001","data":{"page":2,"ptArray":[1,2,3]}})")
                                << 305 << "1001" << 2 << QVector<int> {1, 2, 3};
    // Numbers and texts are converted into each other where the meaning is clear: "602" becomes
    // the type 602, and a numeric sender becomes its digits.
    QTest::newRow("type as text") << QByteArray(R"({"type":"602","sender":"1001"})") << 602 << "1001" << 0 << kept;
    QTest::newRow("sender as number") << QByteArray(R"({"type":1,"sender":1001})") << 1 << "1001" << 0 << kept;
    // Too long for 32 bits, so the digits survive only if the number is not squeezed through an
    // int or printed with an exponent.
    QTest::newRow("long sender keeps its digits")
        << QByteArray(R"({"sender":12345678901234})") << 0 << "12345678901234" << 0 << kept;
    QTest::newRow("type a flag") << QByteArray(R"({"type":true,"sender":"1"})") << 0 << "1" << 0 << kept;
    // A fraction is refused as a whole and reads as 0; it is not cut down to 301.
    QTest::newRow("type with a fraction") << QByteArray(R"({"type":301.5})") << 0 << "" << 0 << kept;
    QTest::newRow("type not a number") << QByteArray(R"({"type":"abc"})") << 0 << "" << 0 << kept;
    QTest::newRow("no data keeps the payload") << QByteArray(R"({"type":305})") << 305 << "" << 0 << kept;
    QTest::newRow("data not an object") << QByteArray(R"({"type":305,"data":"x"})") << 305 << "" << 0 << kept;
    // A key that is present with the wrong kind clears the list, while a key that is absent leaves
    // it alone, as the next row shows. The page is read in spite of the bad list.
    QTest::newRow("list not an array") << QByteArray(R"({"type":305,"data":{"page":"3","ptArray":5}})") << 305 << ""
                                       << 3 << QVector<int>();
    QTest::newRow("absent list kept") << QByteArray(R"({"type":305,"data":{"page":1}})") << 305 << "" << 1 << kept;
    // A null becomes 0 and keeps its place, so later elements do not move up. The last number is
    // the smallest int and must not be taken for out of range.
    QTest::newRow("numbers, number texts and nulls") << QByteArray(R"({"data":{"ptArray":[4,null,"6",-2147483648]}})")
                                                     << 0 << "" << 0 << QVector<int> {4, 0, 6, -2147483648};
    QTest::newRow("bad list elements read as 0")
        << QByteArray(R"({"data":{"ptArray":[1,"2",true,1.5,null]}})") << 0 << "" << 0 << QVector<int> {1, 2, 0, 0, 0};
    // Valid JSON of the wrong shape is not an error: the read succeeds and fills nothing.
    QTest::newRow("not an object") << QByteArray("[1]") << 0 << "" << 0 << kept;
}

void TestPayloads::envelopeReading()
{
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    QFETCH(QString, sender);
    QFETCH(int, page);
    QFETCH(QVector<int>, ptArray);

    ImMsg<DrawUnitEntity> msg;
    // The list is filled beforehand so that kept, cleared and replaced can be told apart; with an
    // empty list the first two would look the same.
    msg.data.ptArray = {7, 8};
    // Success means only that the text parsed. It must hold for all rows, including those with
    // fields of the wrong kind.
    QVERIFY(ImMsg<DrawUnitEntity>::fromJsonString(QString::fromUtf8(text), msg));
    QCOMPARE(msg.type, type);
    QCOMPARE(msg.sender, sender);
    QCOMPARE(msg.data.page, page);
    QCOMPARE(msg.data.ptArray, ptArray);
    // No row sends isFill or color, so both have to stay at their defaults.
    QCOMPARE(msg.data.isFill, 0);
    QCOMPARE(msg.data.color, 0.0);
}

void TestPayloads::notJsonLeavesMessage()
{
    MessageCapture capture;
    ImMsg<TurnToPageData> msg;
    // A value other than the default, so that a reset of the message would be noticed as well as
    // an overwrite.
    msg.data.toPage = 5;
    QVERIFY(!ImMsg<TurnToPageData>::fromJsonString(QStringLiteral(R"({"type":301,"data":{"toPage":)"), msg));
    QCOMPARE(msg.data.toPage, 5);
    // The type 301 stood complete before the break and still must not arrive, so nothing is stored
    // until the whole text has parsed.
    QCOMPARE(msg.type, 0);
    QVERIFY(capture.contains(QStringLiteral("parse json error:")));

    // Nesting beyond the parser's limit is refused, not followed.
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    QVERIFY(!ImMsg<TurnToPageData>::fromJsonString(QString::fromLatin1(deep), msg));
    QCOMPARE(msg.data.toPage, 5);
}

void TestPayloads::drawDetailText()
{
    DrawObjectDetail detail;
    // The version has to be set by hand, as a new detail starts with 0, which the broken read
    // below relies on.
    detail.version = DrawObjectDetail::kVersion;
    detail.element = DrawObjectElement {3, 1, 6, 4278190335.0, {10000, 655360000}, 0};
    const QString text = detail.toJsonString();
    // The element holds only numbers and no key has a space, so a space could come only from
    // indented output. The text must be compact.
    QVERIFY(!text.contains(QLatin1Char(' ')));
    QCOMPARE(parsed(text.toUtf8()).keys(), (QStringList {"element", "version"}));

    DrawObjectDetail read;
    QVERIFY(DrawObjectDetail::fromJsonString(text, read));
    QCOMPARE(read.version, 1);
    // Comparing the JSON of both elements covers all written fields at once, including the points
    // and the colour.
    QCOMPARE(read.element.toJson(), detail.element.toJson());

    MessageCapture capture;
    DrawObjectDetail broken;
    QVERIFY(!DrawObjectDetail::fromJsonString(QStringLiteral("{\"element\":"), broken));
    // The failed read leaves the detail at its defaults.
    QCOMPARE(broken.element.color, 0.0);
    QCOMPARE(broken.version, 0);
    QVERIFY(!capture.messages(QtCriticalMsg).filter(QStringLiteral("parse json error:")).isEmpty());
}

void TestPayloads::pointPacking_data()
{
    // A point is packed as y * 65536 + x, each half taking 16 bits. The far corner gives 10000 *
    // 65536 + 10000 = 655370000. For (100, 65535) the sum is 4294901860, which as a signed int is
    // 4294901860 - 4294967296 = -65436.
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("packed");
    QTest::newRow("origin") << QPoint(0, 0) << 0;
    QTest::newRow("right edge") << QPoint(10000, 0) << 10000;
    QTest::newRow("bottom edge") << QPoint(0, 10000) << 655360000;
    QTest::newRow("far corner") << QPoint(10000, 10000) << 655370000;
    // The top bit set: y reads back unsigned, not as -1.
    QTest::newRow("high half set") << QPoint(100, 65535) << -65436;
}

void TestPayloads::pointPacking()
{
    QFETCH(QPoint, point);
    QFETCH(int, packed);
    QCOMPARE(StrokeCodec::packPoint(point), packed);
    // Unpacking must not carry the sign into y, or the negative row would come back with another
    // point.
    QCOMPARE(StrokeCodec::unpackPoint(packed), point);
}

void TestPayloads::colourPacking()
{
    // Red sits in the lowest byte, then green, blue and alpha at the top. Opaque red is therefore
    // 0xFF0000FF, or 4278190335, and not the 0xAARRGGBB order of QRgb.
    QCOMPARE(StrokeCodec::packColor(QColor(255, 0, 0, 255)), 4278190335.0);
    QCOMPARE(StrokeCodec::packColor(QColor(1, 2, 3, 0)), double(0x030201));
    // Four different components, so that any two of them swapped would be noticed.
    const QColor colour(12, 34, 56, 78);
    QCOMPARE(StrokeCodec::unpackColor(StrokeCodec::packColor(colour)), colour);
    // Written as a whole JSON number beyond the 32-bit signed range.
    const QByteArray text = QJsonDocument(DrawUnitEntity {"1", "2", 1, 1, 4278190335.0, 1, {}, 0, {}}.toJson())
                                .toJson(QJsonDocument::Compact);
    // The comma right after the last digit belongs to the pattern: it rules out a fraction or an
    // exponent behind the number.
    QVERIFY2(text.contains("\"color\":4278190335,"), text.constData());
    // A hostile value is clamped, not wrapped.
    QCOMPARE(StrokeCodec::unpackColor(-5.0), QColor(0, 0, 0, 0));
    // The upper limit is 4294967295, where all four bytes are 255. The value below zero ends at 0,
    // fully transparent black.
    QCOMPARE(StrokeCodec::unpackColor(1e20), QColor(255, 255, 255, 255));
}

void TestPayloads::strokeSegments_data()
{
    // A segment holds at most 50 points and begins with the last point of the one before, so later
    // segments add up to 49 new ones. 99 points make 50 + 49, hence sizes 50 and 50; the 100th
    // needs a third segment of the shared point plus itself. A single point makes no segment, as a
    // segment has at least two.
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("no point") << 0 << QList<int>();
    QTest::newRow("one point") << 1 << QList<int>();
    QTest::newRow("two points") << 2 << QList<int> {2};
    QTest::newRow("50") << 50 << QList<int> {50};
    QTest::newRow("51") << 51 << QList<int> {50, 2};
    QTest::newRow("99") << 99 << QList<int> {50, 50};
    QTest::newRow("100") << 100 << QList<int> {50, 50, 2};
}

void TestPayloads::strokeSegments()
{
    QFETCH(int, count);
    QFETCH(QList<int>, sizes);
    const QVector<int> stroke = points(count);
    const QVector<QVector<int>> segments = StrokeCodec::splitIntoSegments(stroke);
    QList<int> actual;
    for (const auto &segment : segments)
        actual.append(segment.size());
    QCOMPARE(actual, sizes);
    // Consecutive segments share one point, and together they cover the whole stroke in order.
    QVector<int> joined;
    for (int i = 0; i < segments.size(); ++i) {
        if (i > 0)
            QCOMPARE(segments.at(i).first(), segments.at(i - 1).last());
        // The shared point is skipped from the second segment on. For 51 points, 50 plus the one
        // new point of the last segment gives 51 again.
        joined += i > 0 ? segments.at(i).mid(1) : segments.at(i);
    }
    // The row with one point has a stroke but no segments, so there is nothing to join and the
    // comparison would fail.
    if (!segments.isEmpty())
        QCOMPARE(joined, stroke);
}

void TestPayloads::segmentMessages()
{
    // 51 points are just enough for a second message.
    DrawUnitEntity stroke {"880021", "m7", 3, 6, 4278190335.0, DrawUnitEntity::kRectangle, points(51), 1, {}};
    const QVector<DrawUnitData> messages = StrokeCodec::segmentMessages(stroke);
    QCOMPARE(messages.size(), 2);
    for (const DrawUnitData &data : messages) {
        QCOMPARE(data.objecttype, 1);
        QCOMPARE(data.atPage, 3);
        QCOMPARE(data.classid, QStringLiteral("880021"));
        QCOMPARE(data.mtlid, QStringLiteral("m7"));
        // The details repeat type, page, size, colour and fill in both messages, so neither
        // depends on the other having arrived. The page also stands outside, as atPage.
        DrawObjectDetail detail;
        QVERIFY(DrawObjectDetail::fromJsonString(data.objectdetail, detail));
        QCOMPARE(detail.version, 1);
        QCOMPARE(detail.element.type, 1);
        QCOMPARE(detail.element.page, 3);
        QCOMPARE(detail.element.size, 6);
        QCOMPARE(detail.element.color, 4278190335.0);
        QCOMPARE(detail.element.isFill, 1);
    }
    DrawObjectDetail second;
    QVERIFY(DrawObjectDetail::fromJsonString(messages.at(1).objectdetail, second));
    // Index 49 is the last point of the first message and is sent again. The second message thus
    // holds (50, 100) and (51, 102).
    QCOMPARE(second.element.ptArray, stroke.ptArray.mid(49));
}

void TestPayloads::okReply()
{
    // The class id comes first and the user second; both are strings, so swapping them would still
    // compile.
    const ChatMessage reply = ChatMessage::okReply(QStringLiteral("880021"), QStringLiteral("1001"));
    // The exact bytes are compared, which fixes the UTF-8 encoding of content_cn and shows that
    // need_reply is written as 0 and not left out.
    QCOMPARE(QJsonDocument(reply.toJson()).toJson(QJsonDocument::Compact),
        QByteArray("{\"class_id\":\"880021\",\"content_cn\":\"\xE5\xA5\xBD\xE7\x9A\x84\",\"content_en\":\"OK\","
                   "\"need_reply\":0,\"to_user\":\"1001\"}"));
}

PELTO_QTEST_GUILESS_MAIN(TestPayloads)
#include "tst_payloads.moc"
