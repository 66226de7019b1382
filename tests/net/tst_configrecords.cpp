/*
 * Checks the readers for settings answers: the app config, the tids and sids packed as text inside
 * another value, class messages, and a few single settings. Each case builds a JSON answer, passes
 * it to a parse function as text or as an object, depending on the function, and compares the
 * record. Much of it is about what a key that was not sent does to a field: some fields keep what
 * they held, others are emptied.
 */
#include "net/AppConfigData.h"
#include "tests/net/LogCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Text that does not parse gives an empty object, so a slip in a literal shows up as fields left
// at their defaults, not as an error here.
QJsonObject jsonObject(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// A successful answer around a data object.
QString answerText(const QJsonObject &data)
{
    // Compact JSON text for the parsers that take a string; the ones that take an object get it
    // directly.
    const QJsonObject answer {{"errorCode", 200}, {"errorMsg", ""}, {"data", data}};
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

} // namespace

class TestConfigRecords : public QObject
{
    Q_OBJECT
private slots:
    void appConfigTexts();
    void appConfigWithOnlyFreezeSwitch();
    void tidsAndSids_data();
    void tidsAndSids();
    void appConfig2Answer();
    void classMessages();
    void smallSettings();
};

void TestConfigRecords::appConfigTexts()
{
    // Most values are text, and several of those texts hold JSON themselves.
    // video_play_audiomixing is sent as the number 0 and has to arrive as the text "0".
    const QJsonObject data {
        {"material_stagnate_timeout", "20"},
        {"material_proxy_server", "p:8080"},
        {"video_play_audiomixing", 0},
        {"joinchannel_timeout", "45"},
        {"video_rcMethod", "1"},
        {"mic_no_sound_detect", R"({"should_detect":true})"},
        {"self_format_datetime", R"({"sids":[1]})"},
        {"https_download_pdf", R"({"tids":[2]})"},
        {"frozen_detect", "1"},
        {"camera_no_bitrate_detect", R"({"bitrate_count":9})"},
    };
    AppConfigResponse answer;
    QVERIFY(parseAppConfigResponse(answerText(data), answer));
    const AppConfigData &config = answer.data;
    QCOMPARE(config.material_stagnate_timeout, QStringLiteral("20"));
    QCOMPARE(config.material_proxy_server, QStringLiteral("p:8080"));
    QCOMPARE(config.video_play_audiomixing, QStringLiteral("0"));
    QCOMPARE(config.joinchannel_timeout, QStringLiteral("45"));
    QCOMPARE(config.video_rcMethod, QStringLiteral("1"));
    // Settings that are JSON inside a string are kept character for character, so they are
    // compared with the text that was sent.
    QCOMPARE(config.mic_no_sound_detect, data.value(QLatin1String("mic_no_sound_detect")).toString());
    QCOMPARE(config.self_format_datetime, data.value(QLatin1String("self_format_datetime")).toString());
    QCOMPARE(config.https_download_pdf, data.value(QLatin1String("https_download_pdf")).toString());
    QCOMPARE(config.frozen_detect, QStringLiteral("1"));
    QCOMPARE(config.camera_no_bitrate_detect, data.value(QLatin1String("camera_no_bitrate_detect")).toString());
    // The derived fields are the class context's to fill.
    QVERIFY(!config.noSoundDetectorConfig.should_detect);
    // The text sent above says bitrate_count 9, but the derived field still has its initial 4:
    // parsing stores the text and does not unpack it.
    QCOMPARE(config.cameraNoBitrateDetectConfig.bitrate_count, 4);
    QVERIFY(!config.bSelfFormatDatetime);
}

// With a single key sent, text fields stay empty and the detector settings keep their initial
// values: detection off, a count of 4 and an interval of 60 seconds.
void TestConfigRecords::appConfigWithOnlyFreezeSwitch()
{
    AppConfigResponse answer;
    QVERIFY(parseAppConfigResponse(QStringLiteral(R"({"errorCode":200,"data":{"frozen_detect":"1"}})"), answer));
    const AppConfigData &config = answer.data;
    QCOMPARE(config.frozen_detect, QStringLiteral("1"));
    QVERIFY(config.material_stagnate_timeout.isEmpty());
    QVERIFY(config.joinchannel_timeout.isEmpty());
    QVERIFY(config.mic_no_sound_detect.isEmpty());
    QVERIFY(!config.noSoundDetectorConfig.should_detect);
    QCOMPARE(config.noSoundDetectorConfig.sound_count, 4);
    QCOMPARE(config.noSoundDetectorConfig.no_sound_interval_seconds, 60);
    QVERIFY(!config.cameraNoBitrateDetectConfig.should_detect);
    QCOMPARE(config.cameraNoBitrateDetectConfig.bitrate_count, 4);
    QCOMPARE(config.cameraNoBitrateDetectConfig.no_bitrate_interval_seconds, 60);
    QVERIFY(!config.bHttpsDownloadPdf);
}

void TestConfigRecords::tidsAndSids_data()
{
    // The values streamed into each row must follow the order of these columns: value, tids, sids,
    // warnings.
    QTest::addColumn<QJsonValue>("value"); // of "disable_micphone_agc"
    QTest::addColumn<QString>("tids");
    QTest::addColumn<QString>("sids");
    QTest::addColumn<int>("warnings");

    // Both start as "old": they are always overwritten.
    QTest::newRow("text of an object") << QJsonValue(R"({"tids":"1,2","sids":"3"})") << "1,2"
                                       << "3" << 0;
    // A key missing inside the text is normal: its result is empty and nothing is logged.
    QTest::newRow("text without sids") << QJsonValue(R"({"tids":"1"})") << "1"
                                       << "" << 0;
    // The array costs only tids and gives one warning; sids is still read as "3".
    QTest::newRow("tids an array") << QJsonValue(R"({"tids":[1,2],"sids":"3"})") << ""
                                   << "3" << 1;
    // The same keys in a real object are refused. The value has to be a string that contains the
    // object.
    QTest::newRow("an object, not text") << QJsonValue(QJsonObject {{"tids", "1"}, {"sids", "3"}}) << ""
                                         << "" << 1;
    QTest::newRow("an array") << QJsonValue(QJsonArray {"1"}) << ""
                              << "" << 1;
    // Text that was sent but cannot be parsed empties both results and gives one warning.
    QTest::newRow("broken text") << QJsonValue(R"({"tids":)") << ""
                                 << "" << 1;
    QTest::newRow("empty text") << QJsonValue("") << ""
                                << "" << 0;
    // Null and missing both count as not sent, so the results are emptied without a warning.
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << ""
                          << "" << 0;
    // Undefined is what QJsonObject::value returns for a key that is not there.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << ""
                             << "" << 0;
}

void TestConfigRecords::tidsAndSids()
{
    QFETCH(QJsonValue, value);
    QFETCH(QString, tids);
    QFETCH(QString, sids);
    QFETCH(int, warnings);

    QString actualSids = QStringLiteral("old");
    QString actualTids = QStringLiteral("old");
    LogCapture log;
    // The sids argument comes before tids. Both are strings, so swapping them would compile and
    // only show up in the comparisons below.
    parseTidsAndSids(value, actualSids, actualTids);
    QCOMPARE(actualTids, tids);
    QCOMPARE(actualSids, sids);
    QCOMPARE(log.warnings().size(), warnings);
    // The function receives just the value, yet each warning has to name the record and key it
    // came from. Rows that expect no warnings skip this loop.
    for (const QString &line : log.warnings())
        QVERIFY2(line.startsWith(QLatin1String("json field AppConfig2.disable_micphone_agc")), qPrintable(line));
}

// Here errorCode and AgoraCaptureTypePC are sent as text and read as the numbers 200 and 2. Unlike
// the texts in appConfigTexts, disable_micphone_agc is unpacked during parsing, into sids and
// tids.
void TestConfigRecords::appConfig2Answer()
{
    const QJsonObject data {
        {"it_support", "Call 123"},
        {"disable_micphone_agc", R"({"sids":"7,8"})"},
        {"AgoraCaptureTypePC", "2"},
    };
    AppConfig2 config;
    parseAppConfig2Response(QJsonObject {{"errorCode", "200"}, {"errorMsg", ""}, {"data", data}}, config);
    QCOMPARE(config.errorCode, 200);
    QCOMPARE(config.it_support, QStringLiteral("Call 123"));
    QCOMPARE(config.sids, QStringLiteral("7,8"));
    QVERIFY(config.tids.isEmpty());
    QCOMPARE(config.AgoraCaptureTypePC, 2);
}

// One answer can carry both lists, and each parser takes its own: the student call must return two
// entries and not the teacher's one.
void TestConfigRecords::classMessages()
{
    ClassMsgListResponse student;
    QVERIFY(parseClassMsgForStudentResponse(
        QStringLiteral(R"({"errorCode":200,"data":{"class_msg_for_student":[{"content_cn":"一","content_en":"one"},)"
                       R"({"content_cn":"二","content_en":"two"}],"class_msg_for_teacher":[{"content_en":"t"}]}})"),
        student));
    QCOMPARE(student.data.size(), 2);
    QCOMPARE(student.data.at(0).content_en, QStringLiteral("one"));
    QCOMPARE(student.data.at(1).content_cn, QStringLiteral("二"));

    ClassMsgListResponse teacher;
    // Filled beforehand to show what a missing list does. The answer has no class_msg_for_teacher,
    // so the call succeeds and the old entry stays, unlike parseTidsAndSids, which overwrites both
    // results.
    teacher.data = {ClassMsgEntity {QStringLiteral("old"), QStringLiteral("old")}};
    QVERIFY(parseClassMsgForTeacherResponse(
        QStringLiteral(R"({"errorCode":200,"data":{"class_msg_for_student":[{"content_en":"s"}]}})"), teacher));
    QCOMPARE(teacher.data.size(), 1);
    QCOMPARE(teacher.data.at(0).content_en, QStringLiteral("old"));
}

void TestConfigRecords::smallSettings()
{
    LateCountDownConfig lateness;
    // show arrives as the text "1" and becomes 1; limit is not sent and reads as 0.
    parseLateCountDownResponse(
        jsonObject(R"({"errorCode":200,"data":{"class_late_count_down":{"show":"1"}}})"), lateness);
    QCOMPARE(lateness.show, 1);
    QCOMPARE(lateness.limit, 0);

    HeartbeatIntervalEntity heartbeat;
    QVERIFY(parseHeartbeatIntervalResponse(
        QStringLiteral(R"({"errorCode":200,"data":{"heartbeat_interval":"15"}})"), heartbeat));
    // Sent as the text "15", while the audio switch below is sent as a plain number; both end up
    // as ints.
    QCOMPARE(heartbeat.heartbeat_interval, 15);

    AgoraAudioConfig audio;
    QVERIFY(parseAgoraAudioConfigResponse(
        QStringLiteral(R"({"errorCode":200,"data":{"enable_set_agora_audio_profile":1}})"), audio));
    QCOMPARE(audio.enable_set_agora_audio_profile, 1);
}

PELTO_QTEST_GUILESS_MAIN(TestConfigRecords)
#include "tst_configrecords.moc"
