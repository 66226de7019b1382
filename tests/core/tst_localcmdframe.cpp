/*
 * Checks the bytes that LocalCmdFrame writes and how it reads them back. Expected bytes come from
 * the small helpers below or from hex text, so an encoder mistake cannot hide behind a matching
 * decoder mistake. Two byte orders meet here: the frame header is little-endian, the string map in
 * the payload big-endian. The _data slots fill the rows, and Qt Test runs the slot of the same
 * base name once per row.
 */
#include "core/LocalCmdFrame.h"
#include "tests/support/TestMain.h"

#include <QDataStream>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// Written by hand, not through QDataStream, so that the tests catch a stream that changed.
QByteArray be32(quint32 v)
{
    QByteArray out;
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return out;
}

// Header fields go the other way round, low byte first: 54 gives 36 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray out;
    out.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24));
    return out;
}

// Builds a string as the payload holds it: its length in bytes, not characters, then UTF-16 units
// with the high byte first. "pelto" gives 0000000a and ten bytes.
QByteArray streamString(const QString &s)
{
    // A null string has a marker length and no data, which keeps it apart from an empty one, whose
    // length is 0.
    if (s.isNull())
        return be32(0xFFFFFFFFu);
    QByteArray out = be32(quint32(s.size() * 2));
    for (const QChar c : s)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return out;
}

} // namespace

class TestLocalCmdFrame : public QObject
{
    Q_OBJECT
private slots:
    void processNameFrameBytes();
    void payloadOrderAndStrings_data();
    void payloadOrderAndStrings();
    void decodeFrames_data();
    void decodeFrames();
    void decodeStringMapBadInput_data();
    void decodeStringMapBadInput();
    void serverNameIsPerUser();
};

void TestLocalCmdFrame::processNameFrameBytes()
{
    StringMap map;
    map.insert(QStringLiteral("quilloraName"), QStringLiteral("pelto"));
    // The payload takes 4 bytes of count, 4 + 24 for the key and 4 + 10 for the value, 46 in all.
    // The length field adds 8 for the command and the zero word after it but leaves out its own 4
    // bytes: 54 is 0x36, and the frame is 58 bytes long.
    const QByteArray expected = QByteArray::fromHex("36000000"
                                                    "02000000"
                                                    "00000000"
                                                    "00000001"
                                                    "00000018"
                                                    "007100750069006c006c006f00720061004e0061006d0065"
                                                    "0000000a"
                                                    "00700065006c0074006f");
    const QByteArray frame = LocalCmdFrame::encode(LocalCmdFrame::kSetProcessName, map);
    QCOMPARE(frame.size(), 58);
    QCOMPARE(frame.toHex(), expected.toHex());
}

void TestLocalCmdFrame::payloadOrderAndStrings_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty map") << QStringList() << QStringList() << be32(0);
    // Greatest key first; order by UTF-16 code unit, so capitals come before small letters.
    QTest::newRow("greatest key first") << QStringList {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("C")}
                                        << QStringList {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")}
                                        << be32(3) + streamString(QStringLiteral("b"))
            + streamString(QStringLiteral("2")) + streamString(QStringLiteral("a")) + streamString(QStringLiteral("1"))
            + streamString(QStringLiteral("C")) + streamString(QStringLiteral("3"));
    // uId goes before logSrc because u is greater than l. The null value must come out as
    // ffffffff, the empty one as a zero length.
    QTest::newRow("null and empty values")
        << QStringList {QStringLiteral("uId"), QStringLiteral("logSrc")} << QStringList {QString(), QLatin1String("")}
        << be32(2) + be32(6) + QByteArray::fromHex("007500490064") + be32(0xFFFFFFFFu)
            + streamString(QStringLiteral("logSrc")) + be32(0);
    // Thirteen characters make 26 bytes; the two Chinese ones take one UTF-16 unit each, 5b66 and
    // 751f.
    QTest::newRow("beyond latin") << QStringList {QStringLiteral("logDirPath")}
                                  << QStringList {QString::fromUtf8("/home/\xe5\xad\xa6\xe7\x94\x9f/log2")}
                                  << be32(1) + streamString(QStringLiteral("logDirPath")) + be32(26)
            + QByteArray::fromHex("002f0068006f006d0065002f5b66751f002f006c006f00670032");
}

void TestLocalCmdFrame::payloadOrderAndStrings()
{
    QFETCH(QStringList, keys);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, expected);
    StringMap map;
    for (int i = 0; i < keys.size(); ++i)
        map.insert(keys.at(i), values.at(i));
    const QByteArray payload = LocalCmdFrame::encodeStringMap(map);
    QCOMPARE(payload.toHex(), expected.toHex());

    const QByteArray frame = LocalCmdFrame::encode(LocalCmdFrame::kUploadLog, map);
    QCOMPARE(frame.left(12).toHex(), (le32(quint32(8 + payload.size())) + le32(1) + le32(0)).toHex());
    QCOMPARE(frame.mid(12), payload);

    // What the helper reads back, null values included.
    const StringMap back = LocalCmdFrame::decodeStringMap(payload);
    QCOMPARE(back, map);
    // QString counts null and empty as equal, so comparing the maps alone would miss a null value
    // that came back empty.
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        QCOMPARE(back.value(it.key()).isNull(), it.value().isNull());
}

void TestLocalCmdFrame::decodeFrames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("command");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray payload = LocalCmdFrame::encodeStringMap({{QStringLiteral("k"), QStringLiteral("v")}});
    const QByteArray whole = LocalCmdFrame::encode(2, payload);
    QTest::newRow("whole frame") << whole << true << 2u << payload;
    QTest::newRow("unknown command still splits") << LocalCmdFrame::encode(3, payload) << true << 3u << payload;
    QTest::newRow("no payload") << LocalCmdFrame::encode(1, QByteArray()) << true << 1u << QByteArray();
    // The length has to cover more than the command alone: 5 is accepted with an empty payload and
    // the stray byte is dropped, while the 4 of the next row is refused.
    QTest::newRow("command without reserved") << le32(5) + le32(2) + QByteArray(1, 'x') << true << 2u << QByteArray();
    QTest::newRow("length 4") << le32(4) + le32(2) << false << 0u << QByteArray();
    QTest::newRow("shorter than 8") << le32(3) + QByteArray(3, '\0') << false << 0u << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << 0u << QByteArray();
    // The right length is whole.size() - 4, as the field does not count itself. One more or one
    // less must fail, so a frame with missing or trailing bytes is not half read.
    QTest::newRow("length one more") << le32(quint32(whole.size() - 3)) + whole.mid(4) << false << 0u << QByteArray();
    QTest::newRow("length one less") << le32(quint32(whole.size() - 5)) + whole.mid(4) << false << 0u << QByteArray();
    // Read as a signed number, 0xFFFFFFF0 is -16; neither reading may pass the size check.
    QTest::newRow("negative length") << le32(0xFFFFFFF0u) + whole.mid(4) << false << 0u << QByteArray();
}

void TestLocalCmdFrame::decodeFrames()
{
    QFETCH(QByteArray, frame);
    // Refused rows expect 0 and an empty payload, so a failed decode() must not leave partial
    // results in its outputs.
    quint32 command = 0;
    QByteArray payload;
    QTEST(LocalCmdFrame::decode(frame, &command, &payload), "ok");
    QTEST(uint(command), "command");
    QTEST(payload, "payload");
}

// A damaged payload has to give an empty map, not the pairs read up to the damage.
void TestLocalCmdFrame::decodeStringMapBadInput_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("size");

    const QByteArray good = LocalCmdFrame::encodeStringMap(
        {{QStringLiteral("quilloraName"), QStringLiteral("pelto")}, {QStringLiteral("x"), QStringLiteral("y")}});
    QTest::newRow("good") << good << 2;
    QTest::newRow("cut one byte short") << good.left(good.size() - 1) << 0;
    QTest::newRow("count only") << be32(1) << 0;
    QTest::newRow("huge count") << be32(0x7FFFFFFF) + streamString(QStringLiteral("a"))
            + streamString(QStringLiteral("b"))
                                << 0;
    QTest::newRow("huge string length") << be32(1) + be32(0x7FFFFFFE) + QByteArray(8, 'a') << 0;
    QTest::newRow("odd string length") << be32(1) + be32(3) + QByteArray(3, 'a') + be32(0) << 0;
    QTest::newRow("garbage") << QByteArray("not a map") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
}

void TestLocalCmdFrame::decodeStringMapBadInput()
{
    QFETCH(QByteArray, payload);
    QTEST(LocalCmdFrame::decodeStringMap(payload).size(), "size");
}

void TestLocalCmdFrame::serverNameIsPerUser()
{
    const QString name = LocalCmdFrame::serverName();
    QVERIFY(name.startsWith(QLatin1String("Quillora")));
#ifdef Q_OS_UNIX
    // The user id at the end keeps two users of one machine from asking for the same name.
    QVERIFY(name != QLatin1String("Quillora"));
    QVERIFY(name.endsWith(QString::number(::getuid())));
#endif
}

PELTO_QTEST_GUILESS_MAIN(TestLocalCmdFrame)
#include "tst_localcmdframe.moc"
