/*
 * Checks how command payloads of the class protocol turn into JSON and back: which keys are
 * written, which values are numbers or strings, and what a record holds when a key is missing, has
 * another kind or the text is cut off. The round-trip table fills a record, writes it, reads it
 * into a fresh one and writes that again. The later tests start from received JSON and read it
 * through the ImMsg envelope or straight into a record. No state is shared between tests; where
 * log output matters, a MessageCapture is created before the read that should log.
 */
#include "protocol/ClassCancelHint.h"
#include "protocol/ClassClickElement.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/ClassKickOut.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/ClassModelControl.h"
#include "protocol/DeviceDetectResult.h"
#include "protocol/EncourageMessage.h"
#include "protocol/EnlargeVideoPerson.h"
#include "protocol/FunctionControl.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "protocol/HighlightPerson.h"
#include "protocol/ImMsg.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/PayloadReaders.h"
#include "protocol/PrizeModelAwardControl.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "protocol/ProtocolSdkSwitchCmd.h"
#include "protocol/ProtocolSdkSwitchReply.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/ProtocolVideoControl.h"
#include "protocol/RefreshApp.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/ResponseDeviceInfo.h"
#include "protocol/SendSysMsg.h"
#include "protocol/SetVideoProfileMsg.h"
#include "protocol/SharingDesktop.h"
#include "protocol/SwitchDevice.h"
#include "protocol/VistrelHelpdeskEntity.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

using pelto::test::MessageCapture;

namespace {

// A record written, then read back from what was written and written again.
template<typename T> QPair<QJsonObject, QJsonObject> roundTrip(const T &record)
{
    // Both results are JSON, so a record needs only toJson, a static fromJson and a default
    // constructor, not operator==. A field that fromJson misses shows up only if the row gives it
    // a value other than the default, so pick non-default values for new rows.
    const QJsonObject written = record.toJson();
    T reread;
    T::fromJson(written, reread);
    return {written, reread.toJson()};
}

// Every number of a written record, at any depth, is a JSON number; texts are strings.
bool numbersAreNumbers(const QJsonValue &value, const QString &key, const QStringList &textKeys)
{
    // Members are judged by their own key, so the key passed in is not used for an object. That is
    // why the outermost call can pass a null QString.
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!numbersAreNumbers(it.value(), it.key(), textKeys))
                return false;
        }
        return true;
    }
    // Elements have no key of their own and take that of the list: with sids in textKeys,
    // ["1001","1002"] passes and [1001] fails. Objects inside a list, as in users, switch back to
    // their own keys. An empty list passes.
    if (value.isArray()) {
        for (const QJsonValue &element : value.toArray()) {
            if (!numbersAreNumbers(element, key, textKeys))
                return false;
        }
        return true;
    }
    // Keys are matched by name alone, whatever the depth, so one name cannot be text in the outer
    // record and a number in a nested one. A boolean or null fails either way.
    return textKeys.contains(key) ? value.isString() : value.isDouble();
}

// The id serves for the name as well: device("c1", 3) gives the name "Device c1", so the two texts
// of one item differ and a mix-up of them would show.
DeviceItem device(const char *id, int type)
{
    return DeviceItem {QString::fromLatin1(id), QStringLiteral("Device ") + QString::fromLatin1(id), type};
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class TestPayloadRecords : public QObject
{
    Q_OBJECT
private slots:
    void roundTrips_data();
    void roundTrips();
    void receiptDefaults_data();
    void receiptDefaults();
    void classIdKeys_data();
    void classIdKeys();
    void brokenEnterMessage();
    void hugeLists();
};

void TestPayloadRecords::roundTrips_data()
{
    // Columns have to exist before the first row is added, and their names and types must match
    // the QFETCH calls in roundTrips.
    QTest::addColumn<QJsonObject>("written");
    QTest::addColumn<QJsonObject>("reread");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("textKeys");

    // The keys must be given in sorted order, because QJsonObject::keys() returns them sorted and
    // the lists are compared as they stand. textKeys names the keys whose values are strings; a
    // key left out of it has to hold a number. The records below are filled by position, so
    // reordering the fields of a struct changes what a row tests.
    auto row
        = [](const char *name, const QPair<QJsonObject, QJsonObject> &trip, const QStringList &keys,
              const QStringList &textKeys) { QTest::newRow(name) << trip.first << trip.second << keys << textKeys; };

    row("103/104", roundTrip(ProtocolEnterOrLeaveClass {"880021", "12", "1.2.3.4", 1, 3, 1}),
        {"award_version", "classid", "clientVersion", "source", "supportAnimation", "video_local_play_capability"},
        {"classid", "clientVersion", "source"});
    row("111/113", roundTrip(JoinChannelEntity {"880021", 1, 3}), {"award_version", "classid", "supportAnimation"},
        {"classid"});
    row("130", roundTrip(ClassKickOut {"880021"}), {"class_id"}, {"class_id"});
    row("401", roundTrip(SharingDesktop {0, 1, "880021", 1920, 1080}), {"classid", "height", "status", "type", "width"},
        {"classid"});
    // Two flags are OR-ed into one value, which has to travel as a single number under type.
    row("402",
        roundTrip(FunctionControl {"880021", FunctionControl::kMicrophone | FunctionControl::kTurnPage, "1001", 0}),
        {"classid", "enabled", "type", "uid"}, {"classid", "uid"});
    row("403", roundTrip(EncourageMessage {"880021", 1, "1001", "", "Mia", 0}),
        {"animation", "classid", "name", "score", "type", "uid"}, {"animation", "classid", "name", "uid"});
    row("404", roundTrip(HighlightPerson {"880021", "1001", 1}), {"classid", "highlight", "uid"}, {"classid", "uid"});
    // The text key sids covers the strings inside the list, while awardid stays a number although
    // tid and classid are texts.
    row("405", roundTrip(PrizeModelAwardControl {"880021", "9", {"1001", "1002"}, 12}),
        {"awardid", "classid", "sids", "tid"}, {"classid", "sids", "tid"});
    row("410", roundTrip(ClassModelControl {1, "880021"}), {"classid", "type"}, {"classid"});
    row("411", roundTrip(EnlargeVideoPerson {"880021", 1}), {"class_id", "zoom_in"}, {"class_id"});
    row("501", roundTrip(ProtocolVideoControl {5, "880021", "m7", "v1", "https://v/1.mp4", "https://v/1.mp3", "Song"}),
        {"classid", "mid", "name", "type", "video", "videoid", "voice"},
        {"classid", "mid", "name", "video", "videoid", "voice"});
    row("601", roundTrip(SendSysMsg {"880021", "1001", 2, "Hello"}), {"classid", "content", "level", "uid"},
        {"classid", "content", "uid"});
    row("602", roundTrip(RefreshApp {"880021", 3, "1001", "restart"}), {"alertMsg", "classid", "type", "uid"},
        {"alertMsg", "classid", "uid"});
    row("603", roundTrip(RequestDeivceInfo {"880021", "1001"}), {"classid", "uid"}, {"classid", "uid"});
    // Three lists of nested devices are written here, so textKeys also names deviceId and
    // deviceName from inside them. The nested deviceType is left out and must be a number. Keys
    // are compared literally, speackers included, so changing the spelling in the record breaks
    // this row.
    row("604",
        roundTrip(ResponseDeviceInfo {
            "880021", "9", "s1", "m1", "c1", {device("s1", 1)}, {device("m1", 2)}, {device("c1", 3), device("c2", 3)}}),
        {"cameras", "classid", "curCameraId", "curMicrophoneId", "curSpeakerId", "microphones", "speackers", "uid"},
        {"classid", "curCameraId", "curMicrophoneId", "curSpeakerId", "uid", "deviceId", "deviceName"});
    row("DeviceItem", roundTrip(device("c1", 3)), {"deviceId", "deviceName", "deviceType"}, {"deviceId", "deviceName"});
    row("605", roundTrip(SwitchDevice {"1001", "880021", 2, "m2", "Mic 2", "switching"}),
        {"alertMsg", "classid", "deviceId", "deviceName", "deviceType", "uid"},
        {"alertMsg", "classid", "deviceId", "deviceName", "uid"});
    row("606", roundTrip(SetVideoProfileMsg {"880021", "1001", 37}), {"classid", "uid", "video_profile"},
        {"classid", "uid"});
    // Two plain lists of different kinds: the elements of issueTags must be numbers, those of
    // descriptionImages strings. The key uid comes from the nested users, whose userType is a
    // number.
    row("610",
        roundTrip(HelpdeskTeacherEntiry {"880021", {{"1001", 1}, {"9", 2}}, {1, 101}, "noise", {"https://i/1.png"}, 1}),
        {"classid", "description", "descriptionImages", "issueTags", "users", "version"},
        {"classid", "description", "descriptionImages", "uid"});
    row("HelpdeskUser", roundTrip(HelpdeskUser {"1001", 1}), {"uid", "userType"}, {"uid"});
    row("612", roundTrip(DeviceDetectResult {3, 0, "880021"}), {"classid", "deviceType", "result"}, {"classid"});
    // The timestamp is a digit string while duration is a number, so only duration is missing from
    // textKeys.
    row("630", roundTrip(ClassDurationHeartbeat {"9", "880021", "1700000000123", "13", 1500}),
        {"class_id", "duration", "source", "timestamp", "user_id"}, {"class_id", "source", "timestamp", "user_id"});
    row("631", roundTrip(ClassCancelHint {"\u53D6\u6D88", "cancelled", "880021"}),
        {"class_id", "content_cn", "content_en"}, {"class_id", "content_cn", "content_en"});
    row("677", roundTrip(VistrelHelpdeskEntity {"880021", 2, 3, "1001", "fixed"}),
        {"classid", "description", "issue_tag", "status", "user_id"}, {"classid", "description", "user_id"});
    row("682", roundTrip(ProtocolSdkSwitchCmd {5, "880021", "u-1", "1700000000"}),
        {"class_begin_time", "class_id", "sdk_type", "uuid"}, {"class_begin_time", "class_id", "uuid"});
    row("683", roundTrip(ProtocolSdkSwitchReply {5, "880021", "u-1", 1}), {"class_id", "result", "sdk_type", "uuid"},
        {"class_id", "uuid"});
    row("684", roundTrip(ProtocolUserVideoMuted {1, "880021"}), {"class_id", "mute"}, {"class_id"});
    row("685", roundTrip(ClassMaterialSwitch {"880021", "m7", 1}), {"classid", "mtlid", "type"}, {"classid", "mtlid"});
    // The data field carries JSON as text. It has to stay one string and must not be unfolded into
    // a nested object, which numbersAreNumbers would reject under this text key.
    row("702", roundTrip(ClassClickElement {"880021", "m7", 0, 3, R"({"am_page":3})"}),
        {"classid", "data", "mtlid", "prePage", "toPage"}, {"classid", "data", "mtlid"});
}

void TestPayloadRecords::roundTrips()
{
    QFETCH(QJsonObject, written);
    QFETCH(QJsonObject, reread);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, textKeys);
    // Comparing the whole key list catches an extra key as well as a missing or renamed one.
    QCOMPARE(written.keys(), keys);
    QCOMPARE(reread, written);
    // On failure the compact JSON is printed, since the check itself reports only true or false
    // and not the key at fault.
    QVERIFY2(numbersAreNumbers(written, QString(), textKeys),
        QJsonDocument(written).toJson(QJsonDocument::Compact).constData());
}

void TestPayloadRecords::receiptDefaults_data()
{
    // The type selects the reader, data is the payload inside the envelope, and value is what
    // field must hold after reading.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");

    // The default depends on the record and not just on the key: a missing award_version reads as
    // 2 for type 111 but as 0 for type 103.
    QTest::newRow("111 without award_version") << 111 << QByteArray(R"({"classid":"1"})") << "award_version" << 2;
    QTest::newRow("113 without supportAnimation") << 113 << QByteArray(R"({"classid":"1"})") << "supportAnimation" << 0;
    QTest::newRow("103 without award_version") << 103 << QByteArray(R"({"classid":"1"})") << "award_version" << 0;
    QTest::newRow("104 without supportAnimation") << 104 << QByteArray("{}") << "supportAnimation" << 0;
    // A missing sdk_type reads as -1, which keeps it apart from a received 0.
    QTest::newRow("682 without sdk_type") << 682 << QByteArray(R"({"class_id":"1"})") << "sdk_type" << -1;
    QTest::newRow("683 without sdk_type") << 683 << QByteArray("{}") << "sdk_type" << -1;
    QTest::newRow("683 without result") << 683 << QByteArray(R"({"sdk_type":5})") << "result" << 0;
    QTest::newRow("610 without version") << 610 << QByteArray("{}") << "version" << 1;
    // For the two sids rows value is the expected length of the list, not a number in the JSON.
    QTest::newRow("405 without sids") << 405 << QByteArray(R"({"awardid":3})") << "sids" << 0;
    QTest::newRow("405 with sids of another kind") << 405 << QByteArray(R"({"sids":"1001"})") << "sids" << 0;
    // A number sent as text is still accepted: "4" reads as 4.
    QTest::newRow("682 sdk_type as text") << 682 << QByteArray(R"({"sdk_type":"4"})") << "sdk_type" << 4;
}

void TestPayloadRecords::receiptDefaults()
{
    QFETCH(int, type);
    QFETCH(QByteArray, data);
    QFETCH(QString, field);
    QFETCH(int, value);

    const QJsonObject message {
        {QStringLiteral("type"), type}, {QStringLiteral("data"), QJsonDocument::fromJson(data).object()}};
    QJsonObject read;
    // Types that share a record share a case. A new row needs its type here, otherwise it ends in
    // the default branch and fails.
    switch (type) {
    case 103:
    case 104: {
        ImMsg<ProtocolEnterOrLeaveClass> msg;
        // This case goes through the text entry point, the others hand over an object that is
        // already parsed, so both ways into ImMsg are used.
        QVERIFY(
            ImMsg<ProtocolEnterOrLeaveClass>::fromJsonString(QString::fromUtf8(QJsonDocument(message).toJson()), msg));
        read = msg.data.toJson();
        break;
    }
    case 111:
    case 113: {
        ImMsg<JoinChannelEntity> msg;
        ImMsg<JoinChannelEntity>::fromJson(message, msg);
        read = msg.data.toJson();
        break;
    }
    case 405: {
        ImMsg<PrizeModelAwardControl> msg;
        ImMsg<PrizeModelAwardControl>::fromJson(message, msg);
        // The list is counted directly and the test ends here, because the final check reads a
        // single integer and could not tell the length of an array.
        QCOMPARE(int(msg.data.sids.size()), value);
        return;
    }
    case 610: {
        ImMsg<HelpdeskTeacherEntiry> msg;
        ImMsg<HelpdeskTeacherEntiry>::fromJson(message, msg);
        read = msg.data.toJson();
        break;
    }
    case 682: {
        ImMsg<ProtocolSdkSwitchCmd> msg;
        ImMsg<ProtocolSdkSwitchCmd>::fromJson(message, msg);
        read = msg.data.toJson();
        break;
    }
    case 683: {
        ImMsg<ProtocolSdkSwitchReply> msg;
        ImMsg<ProtocolSdkSwitchReply>::fromJson(message, msg);
        read = msg.data.toJson();
        break;
    }
    default:
        QFAIL("no reader for the row");
    }
    // With the fallback -99 a key that toJson did not write fails the row. The usual fallback of 0
    // would let it pass where 0 is the expected default.
    QCOMPARE(read.value(field).toInt(-99), value);
}

void TestPayloadRecords::classIdKeys_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("classId");
    QTest::newRow("class_id") << QByteArray(R"({"class_id":"880021","zoom_in":1})") << "880021";
    QTest::newRow("only classid") << QByteArray(R"({"classid":"880021","zoom_in":1})") << "";
    // The number is beyond 32 bits but still exact as a double. It has to become plain digits,
    // neither cut to an int nor written with an exponent.
    QTest::newRow("long number keeps its digits") << QByteArray(R"({"class_id":98765432109876})") << "98765432109876";
}

void TestPayloadRecords::classIdKeys()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, classId);
    EnlargeVideoPerson entity;
    EnlargeVideoPerson::fromJson(QJsonDocument::fromJson(data).object(), entity);
    QCOMPARE(entity.class_id, classId);
}

void TestPayloadRecords::brokenEnterMessage()
{
    // Created before the read so that the message logged during parsing is collected.
    MessageCapture capture;
    ImMsg<ProtocolEnterOrLeaveClass> msg;
    // The text breaks off before its two closing braces, after classid and award_version are
    // already complete.
    QVERIFY(!ImMsg<ProtocolEnterOrLeaveClass>::fromJsonString(
        QStringLiteral(R"({"type":103,"data":{"classid":"880021","award_version":3)"), msg));
    // Nothing of the readable beginning may get through: the payload must equal a
    // default-constructed record, without class 880021 or award_version 3.
    QCOMPARE(msg.data.toJson(), ProtocolEnterOrLeaveClass().toJson());
    QVERIFY(!capture.messages(QtCriticalMsg).filter(QStringLiteral("parse json error:")).isEmpty());
}

void TestPayloadRecords::hugeLists()
{
    // A peer's huge lists are cut to a bound, with one warning per list.
    QJsonArray cameras;
    QJsonArray users;
    for (int i = 0; i < 5000; ++i) {
        // The position doubles as the id, so the last element kept tells which part of the list
        // survived. The uid below is a number on purpose, to be read as text.
        cameras.append(
            QJsonObject {{QStringLiteral("deviceId"), QString::number(i)}, {QStringLiteral("deviceType"), 3}});
        users.append(QJsonObject {{QStringLiteral("uid"), i}, {QStringLiteral("userType"), 1}});
    }
    MessageCapture capture;
    ResponseDeviceInfo info;
    ResponseDeviceInfo::fromJson(QJsonObject {{QStringLiteral("cameras"), cameras}}, info);
    QCOMPARE(int(info.cameras.size()), PayloadReaders::kMaxListLength);
    // The beginning of the list is kept and the tail dropped, so the last id is the bound minus
    // one.
    QCOMPARE(info.cameras.last().deviceId, QString::number(PayloadReaders::kMaxListLength - 1));

    HelpdeskTeacherEntiry report;
    // The user objects also serve as issueTags. They are no numbers, yet the list still fills up
    // to the bound, so unsuitable elements are not skipped.
    HelpdeskTeacherEntiry::fromJson(
        QJsonObject {{QStringLiteral("users"), users}, {QStringLiteral("issueTags"), users}}, report);
    QCOMPARE(int(report.users.size()), PayloadReaders::kMaxListLength);
    QCOMPARE(int(report.issueTags.size()), PayloadReaders::kMaxListLength);
    QCOMPARE(report.users.first().uid, QStringLiteral("0"));
    // One warning each for cameras, users and issueTags. A warning per dropped element would give
    // thousands.
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("elements beyond the 1000 kept")).size(), 3);
}

// Q_OBJECT is used in a source file, so the moc output has to be included below, after the class
// is complete.
PELTO_QTEST_GUILESS_MAIN(TestPayloadRecords)
#include "tst_payloadrecords.moc"
