/*
 * Runs the AppContext and AppContext2 singletons through tables of settings: a test row fills an
 * AppConfigData or AppConfig2, hands it to the context and compares the getters, the stored record
 * and the log with expected values. Where the outcome depends on the user, logInAs first writes a
 * role file and sets the user id. A message handler installed for the whole run collects log lines
 * in s_lines, which the log tests read back. The contexts, the users, the role file path and the
 * time format flag are shared by the whole process, so init and cleanup put them back around each
 * row.
 */
#include "core/BuiltinSettings.h"
#include "core/TimeUtil.h"
#include "session/AppContext.h"
#include "session/AppContext2.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <climits>

using pelto::test::TestServices;

namespace {

// Captured log lines in order of arrival, each with "I:" or "C:" in front. Tests clear it just
// before the call they examine, so that lines from the setup don't count.
QStringList s_lines;
// Handler that was active before the run. It receives the messages that captureHandler forwards
// and is installed again at the end.
QtMessageHandler s_previous = nullptr;

// Records info and critical messages only; debug and warning messages are passed on without being
// stored. Everything is forwarded, so capturing doesn't hide output from the handler that was
// there before.
void captureHandler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type == QtInfoMsg || type == QtCriticalMsg)
        s_lines << (type == QtCriticalMsg ? QStringLiteral("C:") : QStringLiteral("I:")) + msg;
    if (s_previous)
        s_previous(type, ctx, msg);
}

} // namespace

// Qt Test runs the private slots as tests, apart from the four with reserved names. A slot ending
// in _data fills the table for the slot of the same name, which then runs once per row with init
// before it and cleanup after it.
class TestAppContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void defaultsBeforeAnyConfiguration();
    void derivedSwitches_data();
    void derivedSwitches();
    void idListFlags_data();
    void idListFlags();
    void detectorRecords_data();
    void detectorRecords();
    void configurationLogLines();
    void heartBeatInterval_data();
    void heartBeatInterval();
    void lateCountDown();
    void resetClassState();
    void micAgc_data();
    void micAgc();
    void captureType_data();
    void captureType();

private:
    // A null uid selects the role without logging anyone in.
    void logInAs(bool student, const QString &uid);
    // Holds the role files and lives as long as the test object, so the path given to the settings
    // stays valid while a test runs. The directory is removed with the object.
    QTemporaryDir m_tmp;
};

void TestAppContext::initTestCase()
{
    s_previous = qInstallMessageHandler(captureHandler);
}

void TestAppContext::cleanupTestCase()
{
    qInstallMessageHandler(s_previous);
}

// The singletons would otherwise carry the configuration and user of one row into the next. The
// time format flag is a free setting outside them and needs its own reset. The log is emptied
// last, so lines written by these resets are dropped as well.
void TestAppContext::init()
{
    TestServices::reset<AppContext, AppContext2, StudentCurrentUser, TeacherCurrentUser>();
    setSelfFormatDatetime(false);
    s_lines.clear();
}

// Takes the role file out of use, so a test that doesn't call logInAs never sees the role of an
// earlier one.
void TestAppContext::cleanup()
{
    setBuiltinSettingsFileForTesting(QString());
    setSelfFormatDatetime(false);
}

// Tests call this before they store a configuration, so the role and id are known by the time an
// id list is looked up.
void TestAppContext::logInAs(bool student, const QString &uid)
{
    const QString path = m_tmp.filePath(student ? QStringLiteral("student.ini") : QStringLiteral("teacher.ini"));
    QFile f(path);
    // Truncate matters because the rows share one file per role, and content left from an earlier
    // row must not remain behind the new text.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(student ? "[EnvConfig]\nenv=master\nrole=student\n" : "[EnvConfig]\nenv=master\nrole=teacher\n");
    // Closing flushes the text to disk before the path is handed to the settings reader.
    f.close();
    setBuiltinSettingsFileForTesting(path);
    // Tests null, not empty: the rows for the state before login pass QString() and stop here with
    // the role set but no user id.
    if (uid.isNull())
        return;
    if (student) {
        StudentUserInfo info;
        info.id = uid;
        StudentCurrentUser::instance()->setUserInfo(info);
    } else {
        TeacherUserInfo info;
        info.id = uid;
        TeacherCurrentUser::instance()->setUserInfo(info);
    }
}

// Checks the values a fresh context reports. The three defaults 30, 15 and true have to hold both
// on the context and on the record it returns, since callers read them through either.
void TestAppContext::defaultsBeforeAnyConfiguration()
{
    AppContext *context = AppContext::instance();
    QCOMPARE(context->joinChannelTimeout(), 30);
    QCOMPARE(context->materialStagnateTimeout(), 15);
    QVERIFY(context->isVideoPlayAudioMixing());
    QCOMPARE(context->appConfig().joinChannelTimeout(), 30);
    QCOMPARE(context->appConfig().materialStagnateTimeout(), 15);
    QVERIFY(context->appConfig().isVideoPlayAudioMixing());
    QVERIFY(!context->isFrozenDetect());
    QVERIFY(!context->isSelfFormatDatetime());
    QVERIFY(!context->isHttpsDownloadPdf());
    QCOMPARE(context->videoRcMethod(), QStringLiteral("0"));
    QVERIFY(context->materialProxyServer().isEmpty());
    QCOMPARE(context->noSoundDetectorConfig().should_detect, false);
    QCOMPARE(context->noSoundDetectorConfig().sound_count, 4);
    QCOMPARE(context->noSoundDetectorConfig().no_sound_interval_seconds, 60);
    QCOMPARE(context->cameraNoBitrateDetectConfig().bitrate_count, 4);
    QCOMPARE(context->cameraNoBitrateDetectConfig().no_bitrate_interval_seconds, 60);

    QCOMPARE(context->heartBeatInterval(), 10000);
    QVERIFY(!context->isInClass());
    // The current class id is empty at this point, so an empty id would match on text alone. The
    // answer must still be false because no class is running.
    QVERIFY(!context->isInClassOf(QString()));
    QCOMPARE(context->timeOffset(), 0);
    QCOMPARE(context->lateLimitTime(), 0);
    QVERIFY(!context->isShowLateCountDown());
    QVERIFY(!context->classInfoSwitch());
}

// The first four columns are the texts as configured, the last four the values derived from them.
// An empty text gives the default, while a text that is not a decimal number gives zero and not
// the default.
void TestAppContext::derivedSwitches_data()
{
    QTest::addColumn<QString>("frozen");
    QTest::addColumn<QString>("stagnate");
    QTest::addColumn<QString>("mixing");
    QTest::addColumn<QString>("join");
    QTest::addColumn<bool>("frozenOn");
    QTest::addColumn<int>("stagnateSecs");
    QTest::addColumn<bool>("mixingOn");
    QTest::addColumn<int>("joinSecs");

    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << "" << false << 15 << true << 30;
    QTest::newRow("server values") << "1"
                                   << "20"
                                   << "0"
                                   << "45" << true << 20 << false << 45;
    // Only the exact text "1" switches frozen detection on; "true", "01" and " 1" all leave it
    // off.
    QTest::newRow("frozen true") << "true"
                                 << "20"
                                 << "1"
                                 << "45" << false << 20 << true << 45;
    // Mixing is on for any number other than zero, so "2" here and "-1" in the next row count as
    // on.
    QTest::newRow("frozen 01") << "01"
                               << ""
                               << "2"
                               << "" << false << 15 << true << 30;
    QTest::newRow("frozen with blank") << " 1"
                                       << ""
                                       << "-1"
                                       << "" << false << 15 << true << 30;
    // "abc" and "1e3" fail the integer conversion and yield 0 seconds, not the defaults 15 and 30.
    // "x" likewise becomes 0, which turns mixing off although an empty text would leave it on.
    QTest::newRow("not numbers") << "0"
                                 << "abc"
                                 << "x"
                                 << "1e3" << false << 0 << false << 0;
    // The conversion is decimal, so "0x10" gives 0 and not 16. "00" is a valid zero and turns
    // mixing off.
    QTest::newRow("hex is no number") << "1"
                                      << "0x10"
                                      << "00"
                                      << "12" << true << 0 << false << 12;
}

void TestAppContext::derivedSwitches()
{
    QFETCH(QString, frozen);
    QFETCH(QString, stagnate);
    QFETCH(QString, mixing);
    QFETCH(QString, join);
    AppConfigData config;
    config.frozen_detect = frozen;
    config.material_stagnate_timeout = stagnate;
    config.video_play_audiomixing = mixing;
    config.joinchannel_timeout = join;
    config.material_proxy_server = QStringLiteral("http://127.0.0.1:3128");
    config.video_rcMethod = QStringLiteral("2");
    AppContext *context = AppContext::instance();
    context->setAppConfig(config);
    QTEST(context->isFrozenDetect(), "frozenOn");
    QTEST(context->materialStagnateTimeout(), "stagnateSecs");
    QTEST(context->isVideoPlayAudioMixing(), "mixingOn");
    QTEST(context->joinChannelTimeout(), "joinSecs");
    // The stored record answers the same, for the windows that read it through appConfig().
    const AppConfigData stored = context->appConfig();
    QTEST(stored.materialStagnateTimeout(), "stagnateSecs");
    QTEST(stored.isVideoPlayAudioMixing(), "mixingOn");
    QTEST(stored.joinChannelTimeout(), "joinSecs");
    QCOMPARE(stored.isSelfFormatDatetime(), context->isSelfFormatDatetime());
    QCOMPARE(context->materialProxyServer(), QStringLiteral("http://127.0.0.1:3128"));
    QCOMPARE(context->videoRcMethod(), QStringLiteral("2"));
    // The stored record keeps the configured text as it came, even where the switch derived from
    // it is off, as with "true".
    QCOMPARE(context->appConfig().frozen_detect, frozen);
}

// A student is looked up in "sids" and a teacher in "tids". Whatever prevents the lookup, be it a
// missing key, a value that is no array, broken JSON or no login, gives false.
void TestAppContext::idListFlags_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");

    const QString both = QStringLiteral(R"({"sids":[1001,1002],"tids":[7]})");
    QTest::newRow("student listed") << true << "1002" << both << true;
    QTest::newRow("student not listed") << true << "1003" << both << false;
    // Id 1002 is in the list for students only, so a teacher with that id must not match.
    QTest::newRow("teacher reads tids") << false << "1002" << both << false;
    QTest::newRow("teacher listed") << false << "7" << both << true;
    // Ids may be JSON numbers or strings; "1002" matches user 1002 in both forms.
    QTest::newRow("ids as texts") << true << "1002"
                                  << R"({"sids":["1001","1002"]})" << true;
    QTest::newRow("sids not an array") << true << "1002"
                                       << R"({"sids":"1002"})" << false;
    QTest::newRow("sids missing") << true << "1002"
                                  << R"({"tids":[1002]})" << false;
    QTest::newRow("empty object") << true << "1002"
                                  << "{}" << false;
    QTest::newRow("empty text") << true << "1002"
                                << "" << false;
    QTest::newRow("not json") << true << "1002"
                              << "1002" << false;
    QTest::newRow("top-level array") << true << "1002"
                                     << "[1002]" << false;
    QTest::newRow("before login") << true << QString() << both << false;
    // Guards against a missing user id being read as 0, or as an empty text equal to a null entry,
    // and so matching the list.
    QTest::newRow("zero id before login") << true << QString() << R"({"sids":[0,null]})" << false;
}

// Feeds the same text to both flags, so one table covers both.
void TestAppContext::idListFlags()
{
    QFETCH(bool, student);
    QFETCH(QString, uid);
    QFETCH(QString, text);
    QFETCH(bool, on);
    logInAs(student, uid);
    AppConfigData config;
    config.self_format_datetime = text;
    config.https_download_pdf = text;
    AppContext *context = AppContext::instance();
    context->setAppConfig(config);
    QCOMPARE(context->isSelfFormatDatetime(), on);
    // The result is also written into the record that the context keeps, where callers can read it
    // as a plain field.
    QCOMPARE(context->appConfig().bSelfFormatDatetime, on);
    QCOMPARE(context->isHttpsDownloadPdf(), on);
    // The time formatters follow the flag.
    QCOMPARE(::isSelfFormatDatetime(), on);

    // With one text cleared and the other kept, only the https flag may drop. This shows that the
    // two are derived separately and that a second configuration replaces the earlier result.
    config.https_download_pdf.clear();
    context->setAppConfig(config);
    QVERIFY(!context->isHttpsDownloadPdf());
    QCOMPARE(context->isSelfFormatDatetime(), on);
}

// The starting values 10 to 13 set by the test appear in no JSON text here, so an expected 11 or
// 12 shows that a member was kept and not read.
void TestAppContext::detectorRecords_data()
{
    QTest::addColumn<QString>("mic");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QList<int>>("expected"); // mic should/count/interval, camera should/count/interval
    QTest::addColumn<QStringList>("criticals");

    QTest::newRow("both read") << R"({"should_detect":true,"sound_count":6,"no_sound_interval_seconds":30})"
                               << R"({"should_detect":true,"bitrate_count":2,"no_bitrate_interval_seconds":90})"
                               << QList<int> {1, 6, 30, 1, 2, 90} << QStringList();
    // Only the count is given, as a string: 10 becomes 8, while the interval stays 11. The empty
    // object for the camera changes nothing.
    QTest::newRow("missing members keep the copied values")
        << R"({"sound_count":"8"})"
        << R"({})" << QList<int> {0, 8, 11, 1, 12, 13} << QStringList();
    // A member that is present but null overwrites the copied value with zero or false, unlike a
    // missing member. The sound count goes from 10 to 0, and the camera switch from true to false.
    QTest::newRow("null member gives zero")
        << R"({"sound_count":null})"
        << R"({"should_detect":null})" << QList<int> {0, 0, 11, 0, 12, 13} << QStringList();
    QTest::newRow("not json keeps the copied values")
        << "{oops"
        << "" << QList<int> {0, 10, 11, 1, 12, 13}
        << QStringList {QStringLiteral("C:from json to noSoundDetectorConfig failed"),
               QStringLiteral("C:from json to cameraNoBitrateDetectConfig failed")};
}

void TestAppContext::detectorRecords()
{
    QFETCH(QString, mic);
    QFETCH(QString, camera);
    QFETCH(QList<int>, expected);
    QFETCH(QStringList, criticals);
    AppConfigData config;
    config.mic_no_sound_detect = mic;
    config.camera_no_bitrate_detect = camera;
    // What the caller's record carries is copied first.
    config.noSoundDetectorConfig = {false, 10, 11};
    config.cameraNoBitrateDetectConfig = {true, 12, 13};
    AppContext *context = AppContext::instance();
    s_lines.clear();
    context->setAppConfig(config);
    const NoSoundDetectorConfig noSound = context->noSoundDetectorConfig();
    const CameraNoBitrateConfig noBitrate = context->cameraNoBitrateDetectConfig();
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into further macro arguments. The booleans become 0 or 1 to fit the integer list.
    QCOMPARE((QList<int> {noSound.should_detect, noSound.sound_count, noSound.no_sound_interval_seconds,
                 noBitrate.should_detect, noBitrate.bitrate_count, noBitrate.no_bitrate_interval_seconds}),
        expected);
    // Other critical lines, such as the parse errors checked below, are left out of this
    // comparison.
    QStringList seen;
    for (const QString &line : qAsConst(s_lines)) {
        if (line.startsWith(QLatin1String("C:from json to")))
            seen << line;
    }
    QCOMPARE(seen, criticals);
    if (!criticals.isEmpty()) {
        const int failed = s_lines.indexOf(criticals.first());
        // indexOf gives -1 when the line is absent and 0 when nothing precedes it; both must fail
        // here before failed - 1 is used as an index.
        QVERIFY(failed > 0);
        QVERIFY2(s_lines.at(failed - 1).startsWith(QLatin1String("C:parse json error:")),
            qPrintable(s_lines.at(failed - 1)));
    }
}

// Pins the wording and order of the summary that setAppConfig logs. Fields left unset show their
// defaults: 15s for the download timeout, and 60 and 4 in the microphone line, whose JSON sets
// only should_detect.
void TestAppContext::configurationLogLines()
{
    logInAs(true, QStringLiteral("1002"));
    AppConfigData config;
    config.material_proxy_server = QStringLiteral("proxy.local");
    config.frozen_detect = QStringLiteral("1");
    config.joinchannel_timeout = QStringLiteral("25");
    config.self_format_datetime = QStringLiteral(R"({"sids":[1002]})");
    config.mic_no_sound_detect = QStringLiteral(R"({"should_detect":true})");
    config.camera_no_bitrate_detect = QStringLiteral("{}");
    s_lines.clear();
    AppContext::instance()->setAppConfig(config);
    const QStringList expected {
        QStringLiteral("I:bSelfFormatDatetime: true"),
        QStringLiteral("I:bHttpsDownloadPdf: false"),
        QStringLiteral("I:frozen_detect: 1"),
        QStringLiteral("I:pdf download timeout:15s"),
        QStringLiteral("I:material proxy server:proxy.local"),
        QStringLiteral("I:audio mix:true"),
        QStringLiteral("I:join channel timeout25"),
        QStringLiteral("I:self date time format:true"),
        QStringLiteral("I:pdf https first:false"),
        QStringLiteral("I:mic no sound config, should_detect:true, no_sound_interval_seconds:60, sound_count:4"),
    };
    // Compares just the last ten lines, so setAppConfig may log other things before the summary
    // but nothing after it.
    QCOMPARE(s_lines.mid(s_lines.size() - expected.size()), expected);
}

// Seconds go in and milliseconds come out, held between 5000 and 86400000. So 3 gives 5000, 6
// gives 6000, and zero or negative input gives the lower limit.
void TestAppContext::heartBeatInterval_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("ms");

    QTest::newRow("3") << 3 << 5000;
    QTest::newRow("5") << 5 << 5000;
    QTest::newRow("6") << 6 << 6000;
    QTest::newRow("0") << 0 << 5000;
    QTest::newRow("negative") << -30 << 5000;
    QTest::newRow("int min") << INT_MIN << 5000;
    QTest::newRow("one day") << 86400 << 86400000;
    // 2147484 * 1000 is 2147484000, just above the largest 32-bit int, 2147483647. The limit
    // therefore has to be applied without first multiplying in int, or the result could wrap to a
    // negative number and end up at 5000.
    QTest::newRow("overflows as ms") << 2147484 << 86400000;
    QTest::newRow("int max") << INT_MAX << 86400000;
}

void TestAppContext::heartBeatInterval()
{
    QFETCH(int, seconds);
    QFETCH(int, ms);
    AppContext *context = AppContext::instance();
    // Cleared after instance(), so anything logged while the context is created stays out of the
    // exact comparison below.
    s_lines.clear();
    context->setHeartBeatInterval(seconds);
    QCOMPARE(context->heartBeatInterval(), ms);
    // The log must hold exactly one line, and it shows the limited value in milliseconds, not the
    // seconds passed in.
    QCOMPARE(s_lines, QStringList {QStringLiteral("I:setHeartBeatInterval nHeartBeatInterval:%1").arg(ms)});
}

// A negative limit is stored as 0. The switch takes an int, and 2 counts as on just as 1 does.
void TestAppContext::lateCountDown()
{
    AppContext *context = AppContext::instance();
    context->setLateLimitTime(-7);
    QCOMPARE(context->lateLimitTime(), 0);
    context->setLateLimitTime(120);
    QCOMPARE(context->lateLimitTime(), 120);
    context->setShowLateCountDown(2);
    QVERIFY(context->isShowLateCountDown());
    context->setShowLateCountDown(0);
    QVERIFY(!context->isShowLateCountDown());
}

// Every value is first moved away from its default, because a reset could not be told from a
// setter that did nothing otherwise. The heartbeat, for example, goes to 20000 ms and must return
// to 10000.
void TestAppContext::resetClassState()
{
    AppContext *context = AppContext::instance();
    AppConfigData config;
    config.joinchannel_timeout = QStringLiteral("40");
    context->setAppConfig(config);
    context->setCurClassId(QStringLiteral("c-1"));
    context->setClassBeginTime(1588302000);
    context->setTimeOffset(-1234567);
    context->setInClass(true);
    context->setLateLimitTime(60);
    context->setShowLateCountDown(1);
    context->setHeartBeatInterval(20);
    context->setClassInfoSwitch(true);
    QVERIFY(context->isInClassOf(QStringLiteral("c-1")));
    QVERIFY(!context->isInClassOf(QStringLiteral("c-2")));
    QCOMPARE(context->timeOffset(), qint64(-1234567));

    context->resetClassState();
    QVERIFY(!context->isInClass());
    QVERIFY(!context->isInClassOf(QStringLiteral("c-1")));
    // The class id is now empty and equals the argument, yet the answer must be false, since being
    // in a class is required as well.
    QVERIFY(!context->isInClassOf(QString()));
    QVERIFY(context->curClassId().isEmpty());
    QCOMPARE(context->classBeginTime(), 0);
    QCOMPARE(context->timeOffset(), 0);
    QCOMPARE(context->lateLimitTime(), 0);
    QVERIFY(!context->isShowLateCountDown());
    QCOMPARE(context->heartBeatInterval(), 10000);
    // Kept across classes.
    QVERIFY(context->classInfoSwitch());
    // 40 is the configured value; 30 would mean that the reset had also discarded the
    // configuration.
    QCOMPARE(context->joinChannelTimeout(), 40);
}

// The lists name the users for whom AGC is turned off, so being listed gives false. Students are
// looked up in sids and teachers in tids, both plain comma-separated texts and not JSON.
void TestAppContext::micAgc_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("sids");
    QTest::addColumn<QString>("tids");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("student listed") << true << "3"
                                    << "1,3"
                                    << "" << false;
    QTest::newRow("student in tids only") << true << "3"
                                          << "1"
                                          << "3" << true;
    QTest::newRow("teacher listed") << false << "3"
                                    << ""
                                    << "2,3" << false;
    // Entries are compared whole: "13,31" contains the digit 3 twice but no entry equal to "3", so
    // AGC stays on.
    QTest::newRow("part of an id") << true << "3"
                                   << "13,31"
                                   << "" << true;
    // Blanks are not trimmed. "1, 3" splits into "1" and " 3", and the latter doesn't equal "3".
    QTest::newRow("blank around the id") << true << "3"
                                         << "1, 3"
                                         << "" << true;
    QTest::newRow("no lists") << true << "3"
                              << ""
                              << "" << true;
    QTest::newRow("single id") << false << "42"
                               << ""
                               << "42" << false;
}

void TestAppContext::micAgc()
{
    QFETCH(bool, student);
    QFETCH(QString, uid);
    QFETCH(QString, sids);
    QFETCH(QString, tids);
    logInAs(student, uid);
    AppConfig2 config;
    config.it_support = QStringLiteral("Call 400");
    config.sids = sids;
    config.tids = tids;
    AppContext2 *context = AppContext2::instance();
    context->setAppConfig2(config);
    QTEST(context->isMicAgcEnabled(), "enabled");
    QCOMPARE(context->itSupport(), QStringLiteral("Call 400"));
    // The lists come back exactly as configured, blanks included.
    QCOMPARE(context->sids(), sids);
    QCOMPARE(context->tids(), tids);
}

// Only a stored 2 is passed through; 0 and 1 are reported as 3, the same value as without any
// configuration.
void TestAppContext::captureType_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("type");
    QTest::newRow("0") << 0 << 3;
    QTest::newRow("1") << 1 << 3;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 3;
}

void TestAppContext::captureType()
{
    QFETCH(int, stored);
    AppContext2 *context = AppContext2::instance();
    QCOMPARE(context->agoraCaptureType(), 3);
    AppConfig2 config;
    config.AgoraCaptureTypePC = stored;
    context->setAppConfig2(config);
    QTEST(context->agoraCaptureType(), "type");
}

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// at the end of this same file, after the declaration.
PELTO_QTEST_GUILESS_MAIN(TestAppContext)
#include "tst_appcontext.moc"
