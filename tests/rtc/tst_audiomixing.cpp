// The mixing helper's parameters and results over the synthetic Agora-kind engine.
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "rtc/AgoraAudioMixingHelper.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>

using pelto::test::MessageCapture;

// Exercises the singleton mixing helper against a synthetic engine and checks what it returns,
// what it logs and which parameter calls reach the engine. init() attaches an engine to the shared
// helper before a test and cleanup() detaches it afterwards, so the helper outlives the engines it
// is given. The controller of that engine serves two ends: it sets up conditions such as the file
// length or a failing path conversion, and it keeps a journal of engine calls. parameterCalls()
// filters that journal, and an empty result is how a test proves that a refused request never got
// as far as the engine's parameters.
class TestAudioMixing : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startValue_data();
    void startValue();
    void startSetsTheParameter();
    void stopOtherFileKeepsPlaying();
    void failures_data();
    void failures();
    void withoutEngine();
    void tooLongValueRefused();

private:
    QStringList parameterCalls() const;
    agora::rtc::IRtcEngineEventHandler m_handler;
    agora::rtc::IRtcEngine *m_engine = nullptr;
    synthrtc::SyntheticRtcController *m_controller = nullptr;
};

void TestAudioMixing::init()
{
    m_engine = createAgoraRtcEngine();
    agora::rtc::RtcEngineContext context;
    context.eventHandler = &m_handler;
    context.appId = "test-app";
    QCOMPARE(m_engine->initialize(context), 0);
    m_controller = synthrtc::controllerOf(m_engine);
    // The helper is shared by the tests and can still be marked as mixing from the one before, as
    // failures() leaves it. The engine has to be attached before stopAllMixing(), which returns -1
    // without one. Clearing the journal comes last, so that entry 0 of parameterCalls() belongs to
    // the test itself and not to this reset.
    AgoraAudioMixingHelper::instance()->setEngine(m_engine);
    AgoraAudioMixingHelper::instance()->stopAllMixing();
    m_controller->clearJournal();
}

void TestAudioMixing::cleanup()
{
    // Detach before the release: the helper lives on into the next test and must not keep a
    // pointer to a released engine.
    AgoraAudioMixingHelper::instance()->setEngine(nullptr);
    m_engine->release(true);
    m_engine = nullptr;
}

// Keeps journal order, which lets callers look at the first and last entry. The match is by
// prefix, so "set" takes in setBool and other setters, while "getInt" takes in the reads.
QStringList TestAudioMixing::parameterCalls() const
{
    QStringList out;
    for (const std::string &line : m_controller->journal()) {
        const QString text = QString::fromStdString(line);
        if (text.startsWith(QLatin1String("set")) || text.startsWith(QLatin1String("getInt")))
            out << text;
    }
    return out;
}

void TestAudioMixing::startValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("loopback");
    // Appears inverted in the JSON: true gives "replace":false, and false gives "replace":true.
    QTest::addColumn<bool>("keepMicrophone");
    // Compared as text, so key order and the lack of spaces matter too. The raw string literals
    // hold the JSON exactly as sent: one backslash in the path is two in the expected text.
    QTest::addColumn<QString>("expected");
    QTest::newRow("engine start") << "/m/a.mp3" << false << true
                                  << R"({"filePath":"/m/a.mp3","loopback":false,"replace":false,"cycle":1})";
    QTest::newRow("loopback, replacing the microphone")
        << "/m/a.mp3" << true << false << R"({"filePath":"/m/a.mp3","loopback":true,"replace":true,"cycle":1})";
    QTest::newRow("quote and backslash escaped")
        << R"(C:\m\say "hi".mp3)" << false << true
        << R"({"filePath":"C:\\m\\say \"hi\".mp3","loopback":false,"replace":false,"cycle":1})";
    QTest::newRow("control character escaped")
        << "/m/a\tb.mp3" << false << true
        << R"({"filePath":"/m/a\u0009b.mp3","loopback":false,"replace":false,"cycle":1})";
}

void TestAudioMixing::startValue()
{
    QFETCH(QString, path);
    QFETCH(bool, loopback);
    QFETCH(bool, keepMicrophone);
    QFETCH(QString, expected);
    const QByteArray value = AgoraAudioMixingHelper::startValue(path, loopback, keepMicrophone, 1);
    QCOMPARE(QString::fromUtf8(value), expected);
    // Whatever the path, the value stays readable JSON that gives the path back.
    const QJsonObject object = QJsonDocument::fromJson(value).object();
    QCOMPARE(object.value(QStringLiteral("filePath")).toString(), path);
}

void TestAudioMixing::startSetsTheParameter()
{
    AgoraAudioMixingHelper *helper = AgoraAudioMixingHelper::instance();
    // Set before the start so that the 90000 read back through mixingLengthMs() can only come from
    // the engine side.
    m_controller->setMixingLengthMs(90000);
    QCOMPARE(helper->startMixing(QStringLiteral("/m/a b.mp3"), false, true, 1), 0);
    QVERIFY(helper->isMixing());
    QCOMPARE(helper->mixingLengthMs(), 90000);
    QVERIFY(helper->mixingPlayedMs() >= 0);
    QCOMPARE(helper->pauseMixing(), 0);
    QCOMPARE(helper->resumeMixing(), 0);
    QCOMPARE(helper->stopMixing(QStringLiteral("/m/a b.mp3")), 0);
    QVERIFY(!helper->isMixing());
    // The file name survives the stop; only the mixing flag is cleared.
    QCOMPARE(helper->currentFile(), QStringLiteral("/m/a b.mp3"));

    const QStringList calls = parameterCalls();
    // value(0) yields an empty string on an empty list, so a missing call fails here with the
    // journal printed. It also means last() below is reached only with a non-empty list.
    QVERIFY2(
        calls.value(0).contains(
            R"(che.audio.start_file_as_playout, {"filePath":"/m/a b.mp3","loopback":false,"replace":false,"cycle":1})"),
        qPrintable(calls.join('\n')));
    // On a string list, contains() looks for a whole entry, so these two lines must match exactly,
    // unlike the substring checks on the first and last entries.
    QVERIFY(calls.contains(QStringLiteral("setBool(che.audio.pause_file_as_playout, true)")));
    QVERIFY(calls.contains(QStringLiteral("setBool(che.audio.pause_file_as_playout, false)")));
    QVERIFY(calls.last().contains(QStringLiteral("che.audio.stop_file_as_playout, true")));
}

void TestAudioMixing::stopOtherFileKeepsPlaying()
{
    AgoraAudioMixingHelper *helper = AgoraAudioMixingHelper::instance();
    QCOMPARE(helper->startMixing(QStringLiteral("/m/a.mp3"), false, true, 1), 0);
    // Drops the calls made by the start, so the empty list checked at the end speaks for the
    // refused stop alone.
    m_controller->clearJournal();
    MessageCapture capture;
    QCOMPARE(helper->stopMixing(QStringLiteral("/m/other.mp3")), -1);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("different file, return")));
    QVERIFY(helper->isMixing());
    QVERIFY(parameterCalls().isEmpty());
}

void TestAudioMixing::failures_data()
{
    QTest::addColumn<int>("failure"); // 0 path conversion, 1 no parameter interface
    QTest::addColumn<int>("result");
    QTest::newRow("path cannot be converted") << 0 << -2;
    QTest::newRow("no parameter interface") << 1 << -7;
}

void TestAudioMixing::failures()
{
    QFETCH(int, failure);
    QFETCH(int, result);
    // The fault is switched on after init() has set up a working engine, so only the start below
    // meets it.
    if (failure == 0)
        m_controller->setPathConversionFails(true);
    else
        m_controller->setInterfaceAvailable(agora::rtc::AGORA_IID_RTC_ENGINE_PARAMETER, false);
    AgoraAudioMixingHelper *helper = AgoraAudioMixingHelper::instance();
    QCOMPARE(helper->startMixing(QStringLiteral("/m/a.mp3"), false, true, 1), result);
    QVERIFY(helper->isMixing()); // a start marks mixing even when it fails
    QVERIFY(parameterCalls().isEmpty());
}

void TestAudioMixing::withoutEngine()
{
    AgoraAudioMixingHelper *helper = AgoraAudioMixingHelper::instance();
    // Undoes the attachment made by init(). m_engine still holds the engine, so cleanup() can
    // release it.
    helper->setEngine(nullptr);
    MessageCapture capture;
    // The two getters differ without an engine: the played position falls back to 0, the length to
    // -1.
    QCOMPARE(helper->mixingPlayedMs(), 0);
    QCOMPARE(helper->mixingLengthMs(), -1);
    QCOMPARE(helper->startMixing(QStringLiteral("/m/a.mp3"), false, true, 1), -1);
    QCOMPARE(helper->stopAllMixing(), -1);
    QCOMPARE(helper->pauseMixing(), -1);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("engine is null")));
}

void TestAudioMixing::tooLongValueRefused()
{
    AgoraAudioMixingHelper *helper = AgoraAudioMixingHelper::instance();
    // The path has 3 + 460 + 4 = 467 characters and the JSON around it adds 58, which makes a
    // value of 525. The shorter path below has 427 characters and gives 485, so the limit is
    // pinned between those two sizes. Adding a key to the value shifts both sums.
    const QString longPath = QStringLiteral("/m/") + QString(460, QLatin1Char('x')) + QStringLiteral(".mp3");
    MessageCapture capture;
    QCOMPARE(helper->startMixing(longPath, false, true, 1), -1);
    QVERIFY(capture.contains(QStringLiteral("startAudioMixing value too long")));
    QVERIFY(parameterCalls().isEmpty());
    // A path just inside the limit still plays.
    const QString fits = QStringLiteral("/m/") + QString(420, QLatin1Char('x')) + QStringLiteral(".mp3");
    QCOMPARE(helper->startMixing(fits, false, true, 1), 0);
}

// The .moc include after this line is needed because the Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
PELTO_QTEST_GUILESS_MAIN(TestAudioMixing)
#include "tst_audiomixing.moc"
