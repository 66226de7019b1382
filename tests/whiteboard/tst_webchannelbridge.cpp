// The H5 page bridge against a real page: the fixture page records what the program calls in it and
// calls the bridge's handlers on demand.
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/WebChannelBridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;

namespace {

// Handed to AVSDK::init() for each test. The call must return 0, or init() fails and makes no
// bridge.
const QString kEngineConfig = QStringLiteral(R"({"agoraLogDir":"","tencentLogDir":""})");
// Upper limit in milliseconds for one wait. The waits return as soon as their condition holds, so
// the high value costs time only when the page fails to answer.
constexpr int kWaitMs = 15000;

// A text that breaks out of a quoted script string in every way it can.
QString hostileText()
{
    // A backslash already stands before a quote, so escaping the quote alone would still end the
    // string. U+2028 and U+2029 count as line ends inside string literals in older JavaScript. If
    // any of the tail ran as script, window.hit would be set, which textReachesThePageExactly()
    // looks for.
    return QStringLiteral("it's \\' a \"test\"\nline") + QChar(0x2028) + QChar(0x2029)
        + QStringLiteral("</script><script>window.hit=1</script>');window.hit=1;//");
}

// Quotes text for the test's own scripts with the bridge's function, so text from the test and
// text from the program enter the page by the same rules.
QString jsString(const QString &text)
{
    return WebChannelBridge::scriptStringLiteral(text);
}

// Makes the parent folders too, so a test can name a deep path at once. QVERIFY leaves this helper
// alone: after a failure the calling test is marked failed but runs on.
void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ID3");
}

} // namespace

// The profile serves the whole run, while the bridge, the fake engine's script and, where a test
// opens one, the page are new for each test. Tests act from both ends: they call the bridge
// directly or through the page, then compare what the page recorded and what the engine's journal
// holds.
class TestWebChannelBridge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row as well, so no row sees the clip or
    // cache of the one before.
    void init();
    void cleanup();

    void cachedMessageArrivesOnceAfterLoad_data();
    void cachedMessageArrivesOnceAfterLoad();
    void textReachesThePageExactly_data();
    void textReachesThePageExactly();
    void lessonJson();
    void pageTriggers_data();
    void pageTriggers();
    void replacedClipEndsFirst();
    void lateEndOfReplacedClipKeepsTheNewOne();
    void stoppedClipHasNoEnd();
    void clipPaths_data();
    void clipPaths();

private:
    // Needs the bridge from init(). False means that the page did not load or did not report
    // itself ready in time, so callers wrap it in QVERIFY.
    bool openPage();
    QVariant eval(const QString &script);
    // The page calls a handler; its answer as the page received it.
    QString callFromPage(const QString &name, const QString &paramScript);
    // "function:argument" for each call the program made in the page, in order.
    QStringList pageCalls();
    void useRole(bool student);
    QStringList mixingCalls() const;

    QTemporaryDir m_tmp;
    // Members are destroyed in reverse order of declaration: the page goes before the channel, the
    // bridge and the profile it was built on. Keep the profile above the page, since a
    // QWebEngineProfile has to outlive its pages.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<WebChannelBridge> m_bridge;
    std::unique_ptr<QWebChannel> m_channel;
    std::unique_ptr<QWebEnginePage> m_page;
    // Shared with the registered engine factories, so the test can read the journal of an engine
    // it holds no pointer to.
    std::shared_ptr<FakeSdkScript> m_script;
};

void TestWebChannelBridge::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    // No storage name: nothing of the page is kept on disk.
    m_profile = std::make_unique<QWebEngineProfile>();
    SDKEventsBus::instance();
}

void TestWebChannelBridge::init()
{
    // Back to teacher before each test, so a row that chose student leaves nothing behind. A test
    // that needs the other role calls useRole() again.
    useRole(false);
    m_script = std::make_shared<FakeSdkScript>();
    // The old factories and the old proxy go before the fake ones are registered and AVSDK::init()
    // runs. In another order the test could meet an engine left from the test before, with its
    // journal.
    AVSDK::SDKGroup::clearEngineFactories();
    Singleton<SDKProxy>::destroy();
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(kEngineConfig), 0);
    m_bridge = std::make_unique<WebChannelBridge>();
}

void TestWebChannelBridge::cleanup()
{
    // The users go before what they use: the page points to the channel, and the channel has the
    // bridge registered. Resetting an empty pointer does nothing, so tests that open no page need
    // no case of their own.
    m_page.reset();
    m_channel.reset();
    m_bridge.reset();
    Singleton<SDKProxy>::destroy();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    // Clip files must not outlive their test: a path is accepted or refused partly by whether the
    // file exists.
    QDir(animationDir()).removeRecursively();
}

// Writes a small settings file for the role and makes it the built-in one. Each role has its own
// file, written anew at each call.
void TestWebChannelBridge::useRole(bool student)
{
    const QString path = m_tmp.filePath(student ? QStringLiteral("student.ini") : QStringLiteral("teacher.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(student ? "[EnvConfig]\nrole=student\nenv=master\n" : "[EnvConfig]\nrole=teacher\nenv=master\n");
    // Closed before the settings are pointed at it, so the whole text is on disk when it is read.
    file.close();
    setBuiltinSettingsFileForTesting(path);
}

bool TestWebChannelBridge::openPage()
{
    m_page = std::make_unique<QWebEnginePage>(m_profile.get());
    m_channel = std::make_unique<QWebChannel>();
    // The bridge is registered and the channel set before any HTML is loaded, so the page's
    // scripts find the object under this name when they connect.
    m_channel->registerObject(QStringLiteral("jsBridge"), m_bridge.get());
    m_page->setWebChannel(m_channel.get());
    m_bridge->setPage(m_page.get());
    QSignalSpy loaded(m_page.get(), &QWebEnginePage::loadFinished);
    // The page's text from the resource; its scripts still come from qrc.
    QFile html(QStringLiteral(":/bridge/bridgepage.html"));
    if (!html.open(QIODevice::ReadOnly))
        return false;
    // The base address lets relative script names in the HTML resolve inside the resource folder.
    m_page->setHtml(QString::fromUtf8(html.readAll()), QUrl(QStringLiteral("qrc:/bridge/")));
    if (!loaded.wait(kWaitMs) || !loaded.first().first().toBool())
        return false;
    // The end of the load is not enough: the web channel connects to the page asynchronously.
    // Calls to handlers have to wait until the page sets its own flag.
    return QTest::qWaitFor([this] { return eval(QStringLiteral("window.bridgeReady === true")).toBool(); }, kWaitMs);
}

// Makes the asynchronous runJavaScript() look like a plain call: the callback fills two locals
// while qWaitFor() keeps the event loop running. Events queued for the bridge are therefore
// delivered during an eval() too. Without an answer the result is an invalid QVariant, which reads
// as 0, false or an empty text.
QVariant TestWebChannelBridge::eval(const QString &script)
{
    bool done = false;
    QVariant result;
    m_page->runJavaScript(script, [&done, &result](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, kWaitMs))
        qWarning("the page did not answer: %s", qPrintable(script.left(80)));
    return result;
}

// The name is quoted here, but paramScript goes in as script: "''" passes an empty text,
// "{id:'c1'}" an object, and plain text needs jsString() first.
QString TestWebChannelBridge::callFromPage(const QString &name, const QString &paramScript)
{
    // The number of results before the call is the index of the new one. With two results there,
    // the wait ends at length 3 and results[2] is read.
    const int before = eval(QStringLiteral("window.results.length")).toInt();
    // Both values go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign in the name or the parameter is not taken for a marker.
    eval(QStringLiteral("callNative(%1, %2)").arg(jsString(name), paramScript));
    if (!QTest::qWaitFor([&] { return eval(QStringLiteral("window.results.length")).toInt() > before; }, kWaitMs))
        return QStringLiteral("<no answer>");
    return eval(QStringLiteral("window.results[%1].result").arg(before)).toString();
}

// Nothing here empties the page's record, so the list grows through a test and later checks repeat
// the earlier entries.
QStringList TestWebChannelBridge::pageCalls()
{
    // Scripts the program ran earlier have run before this one: the page runs them in order.
    const QJsonArray calls
        = QJsonDocument::fromJson(eval(QStringLiteral("JSON.stringify(window.calls)")).toString().toUtf8()).array();
    QStringList out;
    for (const QJsonValue &call : calls)
        out << call[QLatin1String("fn")].toString() + QLatin1Char(':') + call[QLatin1String("arg")].toString();
    return out;
}

QStringList TestWebChannelBridge::mixingCalls() const
{
    QStringList out;
    for (const QString &line : m_script->journal) {
        // Drops what stands before the first colon and keeps any later colons, so a path with a
        // colon stays whole.
        if (line.contains(QLatin1String("AudioMixing")))
            out << line.section(QLatin1Char(':'), 1);
    }
    return out;
}

// ---- messages for the page ------------------------------------------------------------------

void TestWebChannelBridge::cachedMessageArrivesOnceAfterLoad_data()
{
    QTest::addColumn<bool>("student");
    QTest::newRow("teacher") << false;
    QTest::newRow("student") << true;
}

void TestWebChannelBridge::cachedMessageArrivesOnceAfterLoad()
{
    QFETCH(bool, student);
    useRole(student);
    QVERIFY(openPage());
    QSignalSpy finished(m_bridge.get(), &WebChannelBridge::signal_loadResourceFinished);
    m_bridge->cacheMessage(QStringLiteral(R"({"type":301,"n":1})"));
    // The cache holds one message, the latest: of n 1 and n 2 the page gets n 2 alone, and not
    // before it reports its load.
    m_bridge->cacheMessage(QStringLiteral(R"({"type":301,"n":2})"));
    QVERIFY(!m_bridge->isPageLoaded());
    QCOMPARE(pageCalls(), QStringList());

    QCOMPARE(callFromPage(QStringLiteral("AMClassResourceLoadFinished"), QStringLiteral("''")), QString());
    QVERIFY(m_bridge->isPageLoaded());
    QCOMPARE(pageCalls(), QStringList {QStringLiteral(R"(AMClassSignalCall:{"type":301,"n":2})")});
    // Every report is passed on, whatever the program's role: the view decides what it means to it.
    QCOMPARE(finished.count(), 1);

    // The cache is empty now; the load is reported again.
    QCOMPARE(callFromPage(QStringLiteral("AMClassResourceLoadFinished"), QStringLiteral("''")), QString());
    // Still one call: delivery emptied the cache, so the second report sends nothing again.
    QCOMPARE(pageCalls().size(), 1);
    QCOMPARE(finished.count(), 2);
    QVERIFY(m_bridge->isPageLoaded());
}

void TestWebChannelBridge::textReachesThePageExactly_data()
{
    QTest::addColumn<QString>("route");
    QTest::newRow("sent at once") << "send";
    QTest::newRow("kept back until loaded") << "cache";
    QTest::newRow("clip id") << "clip";
}

void TestWebChannelBridge::textReachesThePageExactly()
{
    QFETCH(QString, route);
    QVERIFY(openPage());
    const QString text = hostileText();
    QString expected = QStringLiteral("AMClassSignalCall:") + text;
    if (route == QLatin1String("send")) {
        // No load has been reported in this row: sendMessage() does not wait for one, unlike
        // cacheMessage().
        m_bridge->sendMessage(text);
    } else if (route == QLatin1String("cache")) {
        m_bridge->cacheMessage(text);
        callFromPage(QStringLiteral("AMClassResourceLoadFinished"), QStringLiteral("''"));
    } else {
        // The file has to exist, or the clip would be refused and its id would not come back. The
        // url is taken from the dist folder.
        writeFile(animationDir() + QStringLiteral("/dist/a.mp3"));
        callFromPage(QStringLiteral("playAudio"),
            QStringLiteral("{id: %1, url: 'a.mp3', native_type: '1'}").arg(jsString(text)));
        // The end of mixing makes the bridge hand the clip's id back to the page, which is this
        // row's way for the text.
        SDKEventsBus::instance()->emitBGMPlayFinished();
        expected = QStringLiteral("AMClassAudioCallback:") + text;
    }
    QCOMPARE(pageCalls(), QStringList {expected});
    QCOMPARE(eval(QStringLiteral("typeof window.hit")).toString(), QStringLiteral("undefined"));
}

// ---- page handlers --------------------------------------------------------------------------

void TestWebChannelBridge::lessonJson()
{
    QVERIFY(openPage());
    // Before a lesson is loaded the page gets an empty answer.
    QCOMPARE(callFromPage(QStringLiteral("AMClassLoadJson"), QStringLiteral("null")), QString());

    const QString path = m_tmp.filePath(QStringLiteral("projects.json"));
    const QByteArray lesson = R"({"pages":[{"id":"p1"},{"id":"p2"}],"title":"Zoo"})";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(lesson);
    file.close();
    // The caller gets the file's text unchanged, while the page gets it wrapped under "data"
    // beside a configuration that carries the id.
    QCOMPARE(m_bridge->loadLessonJson(path, QStringLiteral("m42")), QString::fromUtf8(lesson));

    const QJsonObject expected {
        {QStringLiteral("configuration"),
            QJsonObject {{QStringLiteral("web_materials"), QStringLiteral("m42")},
                {QStringLiteral("isdebugger"), false}, {QStringLiteral("native"), QStringLiteral("2")},
                {QStringLiteral("extra"), QStringLiteral("#/preview")}}},
        {QStringLiteral("data"), QJsonDocument::fromJson(lesson).object()}};
    const QString answer = callFromPage(QStringLiteral("AMClassLoadJson"), QStringLiteral("{}"));
    // Comparing texts works because QJsonObject writes its keys in sorted order, whatever order
    // they were put in.
    QCOMPARE(answer, QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)));

    // A missing file leaves the JSON the page already has.
    MessageCapture capture;
    QCOMPARE(
        m_bridge->loadLessonJson(m_tmp.filePath(QStringLiteral("missing.json")), QStringLiteral("m43")), QString());
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("could't open projects json")));
    // The answer still carries m42: the failed load changed neither the lesson nor its id. The
    // parameter, here an empty text and above an empty object, makes no difference.
    QCOMPARE(callFromPage(QStringLiteral("AMClassLoadJson"), QStringLiteral("''")), answer);
    QCOMPARE(callFromPage(QStringLiteral("h5Log"), QStringLiteral("'page says hi'")), QString());
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("h5Log: page says hi")));
}

// An empty list means that the signal must not be emitted. What passes is type 702 with an object
// as its data.
void TestWebChannelBridge::pageTriggers_data()
{
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("param");
    QTest::addColumn<QStringList>("emitted");
    // The data object alone is relayed, written anew: the spaces go and the keys are sorted, so
    // "act" comes before "am_page".
    QTest::newRow("702 relayed compact") << "AMClassSignalCalled"
                                         << R"({ "type": 702, "data": { "am_page": 3, "act": "pop" } })"
                                         << QStringList {R"({"act":"pop","am_page":3})"};
    QTest::newRow("701") << "AMClassSignalCalled"
                         << R"({"type":701,"data":{"am_page":3}})" << QStringList();
    QTest::newRow("703") << "AMClassSignalCalled"
                         << R"({"type":703,"data":{"am_page":3}})" << QStringList();
    QTest::newRow("702 with array data") << "AMClassSignalCalled"
                                         << R"({"type":702,"data":[1,2]})" << QStringList();
    QTest::newRow("702 with text data") << "AMClassSignalCalled"
                                        << R"({"type":702,"data":"x"})" << QStringList();
    QTest::newRow("702 without data") << "AMClassSignalCalled"
                                      << R"({"type":702})" << QStringList();
    // A repeated key leaves open which value counts, so the message is dropped rather than relayed
    // with one of them. The next row asks the same of the outer object, where 701 and 702 compete.
    QTest::newRow("702 with a data key twice") << "AMClassSignalCalled"
                                               << R"({"type":702,"data":{"am_page":3,"am_page":4}})" << QStringList();
    QTest::newRow("type twice") << "AMClassSignalCalled"
                                << R"({"type":701,"data":{"am_page":3},"type":702})" << QStringList();
    QTest::newRow("not JSON") << "AMClassSignalCalled"
                              << "702" << QStringList();
    QTest::newRow("unknown handler") << "AMClassSignalCalledX"
                                     << R"({"type":702,"data":{}})" << QStringList();
}

void TestWebChannelBridge::pageTriggers()
{
    QFETCH(QString, handler);
    QFETCH(QString, param);
    QFETCH(QStringList, emitted);
    QVERIFY(openPage());
    QSignalSpy triggers(m_bridge.get(), &WebChannelBridge::signal_webPageTrigger);
    // The message travels as a text, not as a script object. The answer is empty in each row, for
    // the unknown handler too, so the page is not left waiting.
    QCOMPARE(callFromPage(handler, jsString(param)), QString());
    QStringList texts;
    for (const QVariantList &args : qAsConst(triggers))
        texts << args.first().toString();
    QCOMPARE(texts, emitted);
}

// ---- audio clips ----------------------------------------------------------------------------

void TestWebChannelBridge::replacedClipEndsFirst()
{
    const QString a = animationDir() + QStringLiteral("/class/m1/a.mp3");
    const QString b = animationDir() + QStringLiteral("/class/m1/b.mp3");
    writeFile(a);
    writeFile(b);
    // The page's urls start at dist, and the two clips lie in the class folder beside it, so
    // writing them did not create dist.
    QDir().mkpath(animationDir() + QStringLiteral("/dist"));
    QVERIFY(openPage());
    QCOMPARE(callFromPage(
                 QStringLiteral("playAudio"), QStringLiteral("{id:'c1', url:'../class/m1/a.mp3', native_type:'1'}")),
        QString());
    QCOMPARE(pageCalls(), QStringList());
    callFromPage(QStringLiteral("playAudio"), QStringLiteral("{id:'c2', url:'../class/m1/b.mp3', native_type:'1'}"));
    // Starting c2 reports the end of c1 to the page, though the engine sent no end of its own.
    QCOMPARE(pageCalls(), QStringList {QStringLiteral("AMClassAudioCallback:c1")});
    // The engine gets the resolved path: dist/../class/m1/a.mp3 becomes class/m1/a.mp3.
    // canonicalFilePath() is empty for a missing file, so it is asked after the files are written.
    const QString pathA = QFileInfo(a).canonicalFilePath();
    const QString pathB = QFileInfo(b).canonicalFilePath();
    QCOMPARE(mixingCalls(),
        (QStringList {QStringLiteral("startAudioMixing(%1,true)").arg(pathA), QStringLiteral("stopAllAudioMixing()"),
            QStringLiteral("startAudioMixing(%1,true)").arg(pathB)}));

    // The engine's end of mixing ends the new clip, once.
    SDKEventsBus::instance()->emitBGMPlayFinished();
    // The second end finds no clip in play, so the page gets no third callback.
    SDKEventsBus::instance()->emitBGMPlayFinished();
    QCOMPARE(pageCalls(),
        (QStringList {QStringLiteral("AMClassAudioCallback:c1"), QStringLiteral("AMClassAudioCallback:c2")}));
}

void TestWebChannelBridge::lateEndOfReplacedClipKeepsTheNewOne()
{
    writeFile(animationDir() + QStringLiteral("/dist/a.mp3"));
    writeFile(animationDir() + QStringLiteral("/dist/b.mp3"));
    QVERIFY(openPage());
    callFromPage(QStringLiteral("playAudio"), QStringLiteral("{id:'c1', url:'a.mp3', native_type:'1'}"));
    QCOMPARE(pageCalls(), QStringList());

    // The first clip's natural end is already queued from the engine when the page starts the second.
    QMetaObject::invokeMethod(
        SDKEventsBus::instance(), [] { SDKEventsBus::instance()->emitBGMPlayFinished(); }, Qt::QueuedConnection);
    // Called directly, not through callFromPage(): that one runs the event loop and would deliver
    // the queued end before c2 starts, and the case under test would not arise.
    m_bridge->callHandler(QStringLiteral("playAudio"),
        QVariantMap {{QStringLiteral("id"), QStringLiteral("c2")}, {QStringLiteral("url"), QStringLiteral("b.mp3")},
            {QStringLiteral("native_type"), QStringLiteral("1")}});
    // Delivers the queued end, which belongs to c1. The start of c2 has already reported c1, so
    // this must neither repeat c1 nor end c2.
    QCoreApplication::processEvents();
    QCOMPARE(pageCalls(), QStringList {QStringLiteral("AMClassAudioCallback:c1")});

    // The second clip's own end still reaches the page.
    SDKEventsBus::instance()->emitBGMPlayFinished();
    QCOMPARE(pageCalls(),
        (QStringList {QStringLiteral("AMClassAudioCallback:c1"), QStringLiteral("AMClassAudioCallback:c2")}));
}

void TestWebChannelBridge::stoppedClipHasNoEnd()
{
    writeFile(animationDir() + QStringLiteral("/dist/a.mp3"));
    QVERIFY(openPage());
    callFromPage(QStringLiteral("playAudio"), QStringLiteral("{id:'c1', url:'a.mp3', native_type:'1'}"));
    callFromPage(QStringLiteral("stopAudio"), QStringLiteral("{id:'c1', url:'a.mp3', native_type:'1'}"));
    SDKEventsBus::instance()->emitBGMPlayFinished();
    // A clip the page stopped itself gets no callback, not even when an end of mixing arrives
    // afterwards.
    QCOMPARE(pageCalls(), QStringList());
    QCOMPARE(mixingCalls().last(), QStringLiteral("stopAllAudioMixing()"));
    // A new clip after the stop is not taken for a replaced one.
    callFromPage(QStringLiteral("playAudio"), QStringLiteral("{id:'c2', url:'a.mp3', native_type:'1'}"));
    QCOMPARE(pageCalls(), QStringList());
    QVERIFY(!mixingCalls().last().startsWith(QLatin1String("stopAll")));
}

// The urls are taken from the dist folder and may climb out of it, but not out of the animation
// folder: "../class/m1/a.mp3" stays inside, "../../x.mp3" does not.
void TestWebChannelBridge::clipPaths_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("plays");
    QTest::newRow("inside dist") << "sounds/a.mp3" << true;
    QTest::newRow("an unzipped lesson") << "../class/m1/a.mp3" << true;
    QTest::newRow("beside the courseware folder") << "../../x.mp3" << false;
    // Starts like an allowed lesson path, so a check of the beginning alone would let it pass.
    // Resolved, it is the same as "../../x.mp3".
    QTest::newRow("through a lesson to outside") << "../class/../../x.mp3" << false;
    QTest::newRow("absolute") << "/../../../x.mp3" << false;
    QTest::newRow("missing") << "../class/m1/none.mp3" << false;
    // Exists and is not outside, but it is a folder and not a clip.
    QTest::newRow("the folder itself") << ".." << false;
}

void TestWebChannelBridge::clipPaths()
{
    QFETCH(QString, url);
    QFETCH(bool, plays);
    writeFile(animationDir() + QStringLiteral("/dist/sounds/a.mp3"));
    writeFile(animationDir() + QStringLiteral("/class/m1/a.mp3"));
    // Really written, so the refusal of a path that leads here cannot come from a missing file.
    writeFile(downloadResourceDir() + QStringLiteral("/x.mp3"));
    MessageCapture capture;
    const QVariantMap clip {{QStringLiteral("id"), QStringLiteral("c1")}, {QStringLiteral("url"), url},
        {QStringLiteral("native_type"), QStringLiteral("1")}};
    // No page is open in this test: the handler is called straight on the bridge and has to manage
    // without one.
    QCOMPARE(m_bridge->callHandler(QStringLiteral("playAudio"), clip), QString());
    const QString expected
        = QFileInfo(QDir::cleanPath(animationDir() + QStringLiteral("/dist/") + url)).canonicalFilePath();
    QCOMPARE(
        mixingCalls(), plays ? QStringList {QStringLiteral("startAudioMixing(%1,true)").arg(expected)} : QStringList());
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("audio clip refused")).size(), plays ? 0 : 1);
    // A refused clip is not in play: the next one replaces nothing and plays nothing either.
    m_bridge->callHandler(QStringLiteral("playAudio"), clip);
    // A clip that plays makes three calls in all: its start, then stopAllAudioMixing() and a
    // second start when it replaces itself. A refused one makes none.
    QCOMPARE(mixingCalls().size(), plays ? 3 : 0);
}

// Written out instead of the usual test macro because the attribute and the environment variable
// must be set before the application object exists.
int main(int argc, char *argv[])
{
    // The web engine shares its GL contexts with the widgets; the test runs as root in CI.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Made before the application and the test object, so it is destroyed after both and their
    // data folder lasts as long as they do.
    pelto::test::TempDataRoot dataRoot;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    pelto::test::initTestEnvironment();
    // Declared after the application, so its web profile is destroyed while the application still
    // exists.
    TestWebChannelBridge tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return pelto::test::finishTestRun(QTest::qExec(&tc, argc, argv));
}

#include "tst_webchannelbridge.moc"
