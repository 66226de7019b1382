/*
 * Checks the JSON envelope that MsgPacker puts around a payload, and how ImMsgHeader and the
 * payload types read such JSON back. Packed text is parsed again and compared field by field,
 * while one test pins its exact form. The src field depends on the role in the settings, so one
 * test swaps the settings file and cleanup() resets it afterwards. The last test covers the string
 * list reader on its own.
 */
#include "core/BuiltinSettings.h"
#include "core/JsonStringVector.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/ImMsgHeader.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/LeaveChannelEntity.h"
#include "protocol/MsgPacker.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

namespace {

// Text that is not a JSON object gives an empty object here, so a failed parse shows up as missing
// keys in the caller's comparisons.
QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// 1 and 3 differ from the 0 and 2 that a payload without these keys reads as, so a round trip
// cannot pass on defaults alone.
JoinChannelEntity joinPayload()
{
    JoinChannelEntity join;
    join.classid = QStringLiteral("880021");
    join.supportAnimation = 1;
    join.award_version = 3;
    return join;
}

} // namespace

class TestEnvelope : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void envelopeKeys();
    void sequenceIncreasesPerPacker();
    void srcFollowsRole_data();
    void srcFollowsRole();
    void payloadForms();
    void envelopeReading_data();
    void envelopeReading();
    void joinChannelDefaults();
    void stringVectorFromAbsentOrOtherValues();

private:
    QTemporaryDir m_tmp;
};

// Qt Test runs this after each test function and each data row, so the settings file of one role
// does not carry over to the next.
void TestEnvelope::cleanup()
{
    setBuiltinSettingsFileForTesting(QString());
}

void TestEnvelope::envelopeKeys()
{
    MsgPacker packer;
    const QString text = packer.packMsg(joinPayload(), 111, QStringLiteral("9002"));

    // Compact, keys in ascending order, numbers as numbers.
    const QRegularExpression form(QStringLiteral(
        R"x(^\{"data":\{"award_version":3,"classid":"880021","supportAnimation":1\},"sender":"9002","sequence":0,)x"
        R"x("src":\d,"type":111,"uuid":"([0-9a-f-]{36})","version":3,"video_local_play_capability":1\}$)x"));
    // The pattern expects sequence 0, so it needs a packer that has packed nothing yet. It takes
    // any digit for src because that follows the role, which is compared separately below.
    const QRegularExpressionMatch match = form.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    // The pattern only counts 36 hex digits and hyphens; parsing them as a QUuid also checks that
    // the hyphens are in the right places.
    QVERIFY(!QUuid(match.captured(1)).isNull());
    QCOMPARE(parsed(text).value(QLatin1String("src")).toInt(), isStudentRole() ? 1 : 0);

    packer.setVideoLocalPlayCapability(0);
    const QJsonObject second
        = parsed(packer.packMsg(LeaveChannelEntity {QStringLiteral("880021")}, 112, QStringLiteral("9002")));
    // The default of -1 tells a written 0 from a missing key, which a plain toInt() would also
    // read as 0.
    QCOMPARE(second.value(QLatin1String("video_local_play_capability")).toInt(-1), 0);
    QCOMPARE(second.value(QLatin1String("type")).toInt(), 112);
}

// One counter serves a packer whatever the payload or message type: three different payloads get
// 0, 1 and 2. A second packer starts at 0 again, so the counter is not shared between packers.
void TestEnvelope::sequenceIncreasesPerPacker()
{
    MsgPacker packer;
    const QJsonObject first = parsed(packer.packMsg(joinPayload(), 111, QStringLiteral("1")));
    const QJsonObject second
        = parsed(packer.packMsg(LeaveChannelEntity {QStringLiteral("1")}, 112, QStringLiteral("1")));
    const QJsonObject third = parsed(packer.packMsg(ClassDurationHeartbeat(), 630, QStringLiteral("1")));
    QCOMPARE(first.value(QLatin1String("sequence")).toInt(-1), 0);
    QCOMPARE(second.value(QLatin1String("sequence")).toInt(-1), 1);
    QCOMPARE(third.value(QLatin1String("sequence")).toInt(-1), 2);
    QVERIFY(first.value(QLatin1String("uuid")) != second.value(QLatin1String("uuid")));
    QVERIFY(second.value(QLatin1String("uuid")) != third.value(QLatin1String("uuid")));

    MsgPacker another;
    QCOMPARE(
        parsed(another.packMsg(joinPayload(), 113, QStringLiteral("1"))).value(QLatin1String("sequence")).toInt(-1), 0);
}

void TestEnvelope::srcFollowsRole_data()
{
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<int>("src");
    QTest::newRow("student") << QByteArray("student") << 1;
    // The role is matched without regard to case.
    QTest::newRow("student in capitals") << QByteArray("STUDENT") << 1;
    QTest::newRow("teacher") << QByteArray("teacher") << 0;
}

void TestEnvelope::srcFollowsRole()
{
    QFETCH(QByteArray, role);
    QFETCH(int, src);
    const QString path = m_tmp.filePath(QString::fromLatin1(role) + QStringLiteral(".ini"));
    QFile file(path);
    // WriteOnly truncates, so the "student" and "STUDENT" rows do not disturb each other even
    // where file names ignore case.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[EnvConfig]\nrole = " + role + "\n");
    // Closing flushes the buffered text, which must be on disk before the settings are read from
    // this path.
    file.close();
    setBuiltinSettingsFileForTesting(path);

    MsgPacker packer;
    QCOMPARE(
        parsed(packer.packMsg(joinPayload(), 111, QStringLiteral("1"))).value(QLatin1String("src")).toInt(-1), src);
}

// Pins the payloads without an envelope. In the heartbeat, timestamp and source are written as
// text but duration as a number.
void TestEnvelope::payloadForms()
{
    ClassDurationHeartbeat heartbeat;
    heartbeat.user_id = QStringLiteral("9002");
    heartbeat.class_id = QStringLiteral("880021");
    heartbeat.timestamp = QStringLiteral("1700000000123");
    heartbeat.source = QStringLiteral("12");
    heartbeat.duration = 1500;
    QCOMPARE(QJsonDocument(heartbeat.toJson()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"class_id":"880021","duration":1500,"source":"12","timestamp":"1700000000123",)"
                   R"("user_id":"9002"})"));
    QCOMPARE(QJsonDocument(LeaveChannelEntity {QStringLiteral("880021")}.toJson()).toJson(QJsonDocument::Compact),
        QByteArray(R"({"classid":"880021"})"));
}

void TestEnvelope::envelopeReading_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("sequence");

    QTest::newRow("as written") << QByteArray(R"({"type":602,"sender":"1001","sequence":4})") << 602 << "1001" << 4;
    QTest::newRow("type as text") << QByteArray(R"({"type":"602","sender":"1001"})") << 602 << "1001" << 0;
    QTest::newRow("sender as number") << QByteArray(R"({"type":1,"sender":1001})") << 1 << "1001" << 0;
    // This is 2^63 - 1. A double holds 53 bits and would round it to 9223372036854775808, so the
    // row fails if the sender passes through a double.
    QTest::newRow("sender near 2^63 as number")
        << QByteArray(R"({"type":1,"sender":9223372036854775807})") << 1 << "9223372036854775807" << 0;
    QTest::newRow("sender near 2^63 as text")
        << QByteArray(R"({"type":1,"sender":"9223372036854775807"})") << 1 << "9223372036854775807" << 0;
    // Through a double this would come back as 1234567890123456768.
    QTest::newRow("sender past 2^53 as number")
        << QByteArray(R"({"type":1,"sender":1234567890123456789})") << 1 << "1234567890123456789" << 0;
    QTest::newRow("negative sender near -2^63")
        << QByteArray(R"({"type":1,"sender":-9223372036854775808})") << 1 << "-9223372036854775808" << 0;
    // 2^63 is one more than a signed 64-bit integer can hold, and the expected sender is "0", not
    // a rounded or clamped number.
    QTest::newRow("sender past 64 bits") << QByteArray(R"({"type":1,"sender":9223372036854775808})") << 1 << "0" << 0;
    // A type of the wrong kind reads as 0 and leaves the sender beside it readable.
    QTest::newRow("type a flag") << QByteArray(R"({"type":true,"sender":"1"})") << 0 << "1" << 0;
    // 301.5 must give 0 and not be cut to 301, which would pass for another message type.
    QTest::newRow("type with a fraction") << QByteArray(R"({"type":301.5})") << 0 << "" << 0;
    QTest::newRow("not an object") << QByteArray("[1]") << 0 << "" << 0;
}

void TestEnvelope::envelopeReading()
{
    QFETCH(QByteArray, text);
    QFETCH(int, type);
    QFETCH(QString, sender);
    QFETCH(int, sequence);

    const QJsonDocument document = QJsonDocument::fromJson(text);
    ImMsgHeader info;
    // The array is handed over as it is, because object() on such a document would return an empty
    // object and the reader would not meet a value of the wrong kind.
    ImMsgHeader::fromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()), info);
    QCOMPARE(info.type, type);
    QCOMPARE(info.sender, sender);
    QCOMPARE(info.sequence, sequence);
}

void TestEnvelope::joinChannelDefaults()
{
    // A packed message reads back with every envelope field.
    MsgPacker packer;
    const QJsonObject message = parsed(packer.packMsg(joinPayload(), 113, QStringLiteral("9002")));
    ImMsgHeader info;
    ImMsgHeader::fromJson(message, info);
    QCOMPARE(info.version, 3);
    QCOMPARE(info.type, 113);
    // Compared with getSrc() and not a fixed number, since src depends on the role in the
    // settings.
    QCOMPARE(info.src, MsgPacker::getSrc());
    QCOMPARE(info.sender, QStringLiteral("9002"));
    QCOMPARE(info.uuid.size(), 36);
    QCOMPARE(info.video_local_play_capability, 1);

    JoinChannelEntity join;
    // The header and the payload are read in two steps: the payload reader gets only the value
    // under "data".
    JoinChannelEntity::fromJson(message.value(QLatin1String("data")), join);
    QCOMPARE(join.classid, QStringLiteral("880021"));
    QCOMPARE(join.supportAnimation, 1);
    QCOMPARE(join.award_version, 3);

    // Peers that send neither key speak no animation and award version 2.
    JoinChannelEntity bare;
    // classid is a number here and must still come back as the text "880021".
    JoinChannelEntity::fromJson(QJsonObject {{QStringLiteral("classid"), 880021}}, bare);
    QCOMPARE(bare.classid, QStringLiteral("880021"));
    QCOMPARE(bare.supportAnimation, 0);
    QCOMPARE(bare.award_version, 2);
}

void TestEnvelope::stringVectorFromAbsentOrOtherValues()
{
    QVector<QString> list {QStringLiteral("old")};
    // An absent field leaves the list untouched, so whatever the caller put there stands as the
    // default.
    jsonArrayToStringVector(QJsonValue(QJsonValue::Undefined), list);
    QCOMPARE(list, QVector<QString> {QStringLiteral("old")});

    // An array replaces the old content. Each element keeps its place: 30 becomes "30" and null an
    // empty string, so three elements stay three.
    jsonArrayToStringVector(QJsonArray {QStringLiteral("a"), 30, QJsonValue(QJsonValue::Null)}, list);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    QCOMPARE(list, (QVector<QString> {"a", "30", ""}));

    // The expected warning has to be announced before the call that logs it, and the test fails if
    // it does not appear. Unlike an absent field, a value of the wrong kind empties the list.
    QTest::ignoreMessage(
        QtWarningMsg, "json field text list holds a string where an array is expected, read as an empty list");
    jsonArrayToStringVector(QStringLiteral("a"), list);
    QVERIFY(list.isEmpty());
}

PELTO_QTEST_GUILESS_MAIN(TestEnvelope)
#include "tst_envelope.moc"
