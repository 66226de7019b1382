/*
 * Checks how class, key, duration and time answers turn into records. An answer, taken from the
 * classinfo.json fixture or written as a short literal, goes through a parse function, and the
 * fields and logged messages that come out are compared with fixed values. Fixture cases use the
 * answer whole, with keys of its data object changed, or cut short. Where logging matters, a
 * LogCapture is created before the parse call. initTestCase runs first: it registers the meta
 * types that the queued signal case needs and stops the run if the fixture cannot be read.
 */
#include "net/ClassInfoEntity.h"
#include "net/RecordMetaTypes.h"
#include "tests/net/LogCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>

namespace {

// A file that cannot be opened gives an empty string instead of a failure here; the isEmpty check
// in initTestCase turns that into one clear error before any case runs.
QString fixtureText(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The fixture's class data object with some keys replaced or removed (a null replacement removes the key).
QString classInfoWith(const QVariantMap &changes)
{
    QJsonObject answer = QJsonDocument::fromJson(fixtureText(QStringLiteral("classinfo.json")).toUtf8()).object();
    QJsonObject data = answer.value(QLatin1String("data")).toObject();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // A replacement swaps the whole value and does not merge. Passing app_config with only fps
        // leaves an app_config that has no other keys.
        if (it.value().isNull())
            data.remove(it.key());
        else
            data.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    // QJsonObject is a value type, so data is a copy taken out of the answer. Without putting it
    // back, the changes would be lost.
    answer.insert(QStringLiteral("data"), data);
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

QString debugText(const ClassInfoEntity &record)
{
    QString text;
    // The temporary QDebug ends with this statement, which flushes everything into text before it
    // is returned.
    QDebug(&text) << record;
    return text;
}

} // namespace

// Carries a class record through a queued connection, as the class windows do.
class ClassInfoRelay : public QObject
{
    Q_OBJECT
signals:
    // The record is passed by value. A queued connection stores a copy of the argument until the
    // receiver's event loop runs, so the type must be known to Qt's meta-type system.
    void signal_classInfo(ClassInfoEntity info);
};

class TestClassRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsWholeFixture();
    void defaultsWithoutAppConfig();
    void wrongKindsGiveZeroAndNameTheField();
    void engineKindReadAsSent();
    void smallAnswers();
    void debugFormsLeaveSecretsOut();
    void brokenAnswerLogsNoKeys();
    void queuedSignalCarriesRecord();
};

void TestClassRecords::initTestCase()
{
    // Must come before queuedSignalCarriesRecord, which looks record types up by name and sends
    // one through a queued connection.
    registerRecordMetaTypes();
    QVERIFY(!fixtureText(QStringLiteral("classinfo.json")).isEmpty());
}

void TestClassRecords::readsWholeFixture()
{
    ClassInfoResponse answer;
    LogCapture log;
    QVERIFY(parseClassInfoResponse(fixtureText(QStringLiteral("classinfo.json")), answer));
    // Nothing in the untouched fixture is of an unexpected kind, so even one warning is a failure.
    QCOMPARE(log.warnings(), QStringList());
    QCOMPARE(answer.errorCode, 200);
    const ClassInfoEntity &info = answer.data;

    QCOMPARE(info.class_id, QStringLiteral("880021"));
    QCOMPARE(info.room_id, QStringLiteral("r-880021"));
    QCOMPARE(info.begin_time, QStringLiteral("1700000000"));
    QCOMPARE(info.class_time, 25);
    QCOMPARE(info.free_try, QStringLiteral("2"));
    QCOMPARE(info.tch_plan_url, QStringLiteral("https://plan.example.test/880021"));
    QCOMPARE(info.cmc, QStringLiteral("https://cmc.example.test/880021"));

    QCOMPARE(info.material.mid, QStringLiteral("m-77"));
    QCOMPARE(info.material.tch_backurl, QStringLiteral("https://dl2.example.test/tch.pdf"));
    QCOMPARE(info.material.voices.size(), 1);
    QCOMPARE(info.material.voices.at(0).sort, QStringLiteral("1"));
    QCOMPARE(info.material.videos.at(0).video_sm, QStringLiteral("https://dl.example.test/d1s.mp4"));
    QCOMPARE(info.material.tch_tips.at(0).tips, (QVector<QString> {"Say hello", "2"}));
    QCOMPARE(info.material.tch_tips_animation.at(0).page_no, 3);
    QVERIFY(info.material.self_tips.isEmpty());
    QCOMPARE(info.material.self_tips_animation.at(0).tips, QVector<QString> {"Own tip"});
    QCOMPARE(info.material.preview_videos.at(0).name, QStringLiteral("Preview"));
    QCOMPARE(info.material.animation_course.main_url, QStringLiteral("https://dl.example.test/h5.zip"));

    QCOMPARE(info.teacher.tid, QStringLiteral("5001"));
    // 4278190335 is above 2147483647, the largest 32-bit int, so the colour is compared as a
    // double, which holds whole numbers of this size exactly.
    QCOMPARE(info.teacher.pen_color, 4278190335.0);

    // Students stay in the answer's order, not sorted by id.
    QCOMPARE(info.students.size(), 2);
    const ClassUserInfo &ada = info.students.at(0);
    QCOMPARE(ada.sid, QStringLiteral("9002"));
    QCOMPARE(ada.like_num, QStringLiteral("3"));
    QCOMPARE(ada.lastAwardsInfo.sid, QStringLiteral("9002"));
    QCOMPARE(ada.lastAwardsInfo.award_id, QStringLiteral("4"));
    QCOMPARE(ada.lastAwardsInfo.award_time, QStringLiteral("1699999000"));
    QCOMPARE(ada.pen_color, 4294967295.0); // above the int range, read exactly
    QCOMPARE(ada.palette_type, 2);
    QCOMPARE(ada.proposals, (QVector<QString> {"slower", "louder"}));
    QCOMPARE(ada.demand_id, 12);
    QVERIFY(ada.demand_is_new);
    const ClassUserInfo &bo = info.students.at(1);
    QCOMPARE(bo.sid, QStringLiteral("9001"));
    QCOMPARE(bo.age, QStringLiteral("8"));
    // The second student has no last award. Empty fields here show that nothing carries over from
    // the student read just before, whose award_id is 4.
    QVERIFY(bo.lastAwardsInfo.sid.isEmpty());
    QVERIFY(bo.lastAwardsInfo.award_id.isEmpty());
    QVERIFY(bo.lastAwardsInfo.award_time.isEmpty());

    QCOMPARE(info.rtc_sdk_info_list.size(), 2);
    QCOMPARE(info.rtc_sdk_info_list.at(1).rtc_sdk_type, 5);
    QCOMPARE(info.agorainfo.rtm_token, QStringLiteral("rtm-0"));
    QCOMPARE(info.agorainfo.expired_time, 3600);
    QCOMPARE(info.rtc_sdk_info.media_key, QStringLiteral("media-t"));
    QCOMPARE(info.rtc_sdk_info.rtc_sdk_type, 5);

    // These times are far beyond 32 bits and one carries a half, so they are doubles.
    // real_begin_time, 1700000060, still fits an int.
    QCOMPARE(info.client_local_ts, 1700000000123.0);
    QCOMPARE(info.server_local_ts, 1700000000456.5);
    QCOMPARE(info.server_delay, 3.25);
    QCOMPARE(info.fps, 30);
    // The fixture's 0 differs from the record's initial value of 1, so this proves that the key
    // was read.
    QCOMPARE(info.video_play_mode, 0);
    QVERIFY(info.is_commented);
    QCOMPARE(info.apply_sdk, 5);
    QCOMPARE(info.real_begin_time, 1700000060);
}

// A key that is not sent must leave the initial value alone, not write 0. That matters for
// video_play_mode, which starts at 1. It is checked on a fresh record, with app_config removed,
// and with an app_config that holds only fps.
void TestClassRecords::defaultsWithoutAppConfig()
{
    QCOMPARE(ClassInfoEntity().video_play_mode, 1);

    ClassInfoResponse answer;
    QVERIFY(parseClassInfoResponse(classInfoWith({{"app_config", QVariant()}}), answer));
    QCOMPARE(answer.data.fps, 0);
    QCOMPARE(answer.data.video_play_mode, 1);

    ClassInfoResponse withoutMode;
    QVERIFY(parseClassInfoResponse(classInfoWith({{"app_config", QVariantMap {{"fps", 15}}}}), withoutMode));
    QCOMPARE(withoutMode.data.fps, 15);
    QCOMPARE(withoutMode.data.video_play_mode, 1);
}

// Four keys get a value of another kind, but only three give a warning: the text "5" for apply_sdk
// is accepted as the number 5.
void TestClassRecords::wrongKindsGiveZeroAndNameTheField()
{
    ClassInfoResponse answer;
    LogCapture log;
    // The call still returns true. A value of the wrong kind costs its own field, not the whole
    // answer.
    QVERIFY(parseClassInfoResponse(
        classInfoWith({{"class_time", "soon"}, {"cs_ts", "1700000000123"}, {"apply_sdk", "5"}, {"is_commented", 1}}),
        answer));
    QCOMPARE(answer.data.class_time, 0);
    // One bad cs_ts object empties all three time fields, yet it is logged once, under the name of
    // the object.
    QCOMPARE(answer.data.client_local_ts, 0.0);
    QCOMPARE(answer.data.server_local_ts, 0.0);
    QCOMPARE(answer.data.server_delay, 0.0);
    QCOMPARE(answer.data.apply_sdk, 5); // a string holding a number is a number
    // The number 1 is not converted to true; a boolean field accepts only a JSON boolean.
    QVERIFY(!answer.data.is_commented);
    QCOMPARE(answer.data.class_id, QStringLiteral("880021")); // the rest is read as usual
    QCOMPARE(answer.data.students.size(), 2);

    // The lists are compared whole, so the order and the number of warnings count too. An extra
    // line about apply_sdk would fail the case.
    const QStringList expected {
        QStringLiteral("json field ClassInfoEntity.class_time holds a string where a whole 32-bit number is "
                       "expected, read as 0"),
        QStringLiteral("json field ClassInfoEntity.cs_ts holds a string where an object is expected, read as no keys"),
        QStringLiteral("json field ClassInfoEntity.is_commented holds a number where true or false is expected, "
                       "read as false"),
    };
    QCOMPARE(log.warnings(), expected);
}

// The type must stay 2 even though the fixture's apply_sdk and its second rtc_sdk_info_list entry
// both say 5. Since the replacement object has no media_key, that field is empty and not the
// fixture's media-t.
void TestClassRecords::engineKindReadAsSent()
{
    ClassInfoResponse answer;
    QVERIFY(parseClassInfoResponse(classInfoWith({{"rtc_sdk_info", QVariantMap {{"rtc_sdk_type", 2}}}}), answer));
    QCOMPARE(answer.data.rtc_sdk_info.rtc_sdk_type, 2);
    QVERIFY(answer.data.rtc_sdk_info.media_key.isEmpty());
}

// The three parsers hand back different shapes. The key answer keeps its fields under data, the
// duration parser fills the inner record directly, and the time parser takes an already parsed
// object and stores errorCode beside the times.
void TestClassRecords::smallAnswers()
{
    AgoraInfoResponse keys;
    QVERIFY(parseAgoraInfoResponse(
        QStringLiteral(R"({"errorCode":200,"errorMsg":"","data":{"sig_key":"s","media_key":"m","record_key":"r",)"
                       R"("rtm_token":"t","expired_time":"600"}})"),
        keys));
    QCOMPARE(keys.data.sig_key, QStringLiteral("s"));
    QCOMPARE(keys.data.record_key, QStringLiteral("r"));
    QCOMPARE(keys.data.rtm_token, QStringLiteral("t"));
    // Sent as the text "600" and read as a number.
    QCOMPARE(keys.data.expired_time, 600);

    ClassDurationEntity duration;
    QVERIFY(parseClassDurationResponse(
        QStringLiteral(R"({"errorCode":200,"data":{"real_begin_time":1700000060}})"), duration));
    QCOMPARE(duration.real_begin_time, 1700000060);

    ServerTimeEntity time;
    parseServerTimeResponse(QJsonDocument::fromJson(R"({"errorCode":200,"errorMsg":"",)"
                                                    R"("data":{"client_local_ts":100.5,"server_local_ts":250}})")
                                .object(),
        time);
    QCOMPARE(time.errorCode, 200);
    QCOMPARE(time.client_local_ts, 100.5);
    QCOMPARE(time.server_local_ts, 250.0);
    // server_delay is not in the answer, so it reads as 0.
    QCOMPARE(time.server_delay, 0.0);
}

void TestClassRecords::debugFormsLeaveSecretsOut()
{
    ClassInfoResponse answer;
    QVERIFY(parseClassInfoResponse(fixtureText(QStringLiteral("classinfo.json")), answer));
    const QString text = debugText(answer.data);
    QVERIFY2(text.contains(QLatin1String("class_id:880021")), qPrintable(text));
    // Students are printed by sid only, in the answer's order.
    QVERIFY2(text.contains(QLatin1String("students:[9002,9001]")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("rtm_token:<set>")), qPrintable(text));
    // Searching for prefixes covers the keys of several records at once: "media-" finds media-t,
    // for example. The hyphen matters, because the printed field name rtm_token must not count as
    // a match for "rtm-".
    for (const char *secret : {"sig-", "media-", "rec-", "rtm-"})
        QVERIFY2(!text.contains(QLatin1String(secret)), qPrintable(text));

    // A record without keys prints a different mark, so a log still tells a missing key from one
    // that was received.
    AgoraInfo empty;
    QString emptyText;
    QDebug(&emptyText) << empty;
    QVERIFY2(emptyText.contains(QLatin1String("sig_key:<empty>")), qPrintable(emptyText));
}

void TestClassRecords::brokenAnswerLogsNoKeys()
{
    // A cut-short class answer is logged whole, but its keys and tokens are masked.
    const QString whole = fixtureText(QStringLiteral("classinfo.json"));
    // The cut falls just before "cs_ts" and leaves the braces open. If that key were absent,
    // indexOf would give -1 and left(-1) the whole text, which would parse and fail the check
    // below.
    const QString text = whole.left(whole.indexOf(QLatin1String("\"cs_ts\"")));
    // Makes sure that a token lies before the cut; otherwise the masking checks could pass with
    // nothing to mask.
    QVERIFY(text.contains(QLatin1String("rtm-0")));
    ClassInfoResponse answer;
    LogCapture log;
    QVERIFY(!parseClassInfoResponse(text, answer));
    QVERIFY(answer.data.class_id.isEmpty());
    const QStringList critical = log.lines(QtCriticalMsg);
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical.first().startsWith(QLatin1String("parse json error:")), qPrintable(critical.first()));
    // The space after the colon shows that the text is logged as received. Rewritten in compact
    // form it would have none.
    QVERIFY2(critical.first().contains(QLatin1String("\"class_id\": \"880021\"")), qPrintable(critical.first()));
    for (const char *secret : {"sig-", "media-", "rec-", "rtm-"})
        QVERIFY2(!critical.first().contains(QLatin1String(secret)), qPrintable(critical.first()));
}

// The lambda runs only when the event loop delivers the queued copy, so received is still empty
// straight after the emit.
void TestClassRecords::queuedSignalCarriesRecord()
{
    ClassInfoResponse answer;
    QVERIFY(parseClassInfoResponse(fixtureText(QStringLiteral("classinfo.json")), answer));

    ClassInfoRelay relay;
    ClassInfoEntity received;
    connect(
        &relay, &ClassInfoRelay::signal_classInfo, this, [&received](const ClassInfoEntity &info) { received = info; },
        Qt::QueuedConnection);
    QSignalSpy spy(&relay, &ClassInfoRelay::signal_classInfo);
    emit relay.signal_classInfo(answer.data);
    // QTRY_COMPARE keeps the event loop turning until the record arrives or the time runs out; a
    // plain QCOMPARE would look too early.
    QTRY_COMPARE(received.class_id, QStringLiteral("880021"));
    QCOMPARE(received.students.size(), 2);
    QCOMPARE(spy.count(), 1);

    // Looks types up by name, including a vector of records, which needs a registration of its
    // own.
    for (const char *name :
        {"BookedCourseDetail", "ClassInfoEntity", "VideoMaterial", "VoiceMaterial", "QVector<TeacherTips>"})
        QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
}

PELTO_QTEST_GUILESS_MAIN(TestClassRecords)
#include "tst_classrecords.moc"
