// The live media back-end's parts that need no media: the test picture's stamp and colours, room
// ids, the settings, and the room client's answers to a media server that refuses or misbehaves.
#include "platform/rtc/webrtc/JanusRoomClient.h"
#include "platform/rtc/webrtc/LiveMediaSession.h"
#include "platform/rtc/webrtc/LivePattern.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QtTest>

#include <vector>

using namespace liveRtc;

namespace {

// Generous: the keep-alive and media threads are slow on a busy machine; a pass returns at once.
constexpr int kWaitMs = 20000;

// An I420 picture in one buffer: the Y plane, then U, then V, with extra bytes after each row.
// planes holds raw pointers into bytes, so a copied Frame would still point into the source's
// buffer; hand it on by reference.
struct Frame
{
    int width;
    int height;
    int padding;
    std::vector<uint8_t> bytes;
    synthrtc::I420Planes planes;

    Frame(int w, int h, int pad)
        : width(w)
        , height(h)
        , padding(pad)
    {
        const int strideY = w + pad;
        // Chroma is half size rounded up, so odd sizes keep their last column and row. For 321x239
        // with 13 bytes of padding, strideY is 334 and strideC is 161 + 13 = 174; the planes take
        // 334 * 239 = 79826 and 174 * 120 = 20880 bytes, 121586 in all with both chroma planes.
        const int strideC = (w + 1) / 2 + pad;
        const size_t ySize = size_t(strideY) * size_t(h);
        const size_t cSize = size_t(strideC) * size_t((h + 1) / 2);
        // The fill value doubles as a marker: a drawing routine that runs past the visible width
        // overwrites it, which stampSurvivesTheRoundTrip checks at the first padding byte of the
        // first row.
        bytes.assign(ySize + 2 * cSize, 0x5A);
        // Must follow the assign above, which allocates the buffer these pointers go into.
        planes = {bytes.data(), bytes.data() + ySize, bytes.data() + ySize + cSize, strideY, strideC, strideC};
    }
};

// Records what the room client reports, from whichever thread it reports on.
class Recorder : public LiveMediaListener
{
public:
    void onLiveJoined(bool rejoined) override { add(rejoined ? "rejoined" : "joined"); }
    // The error text is dropped and only the code is kept, so the expected strings in the tests
    // read like "failed 433" and do not depend on wording.
    void onLiveJoinFailed(int code, const std::string &) override { add("failed " + std::to_string(code)); }
    void onLiveRemoteJoined(uint32_t uid) override { add("user-joined " + std::to_string(uid)); }
    void onLiveRemoteLeft(uint32_t uid, LeaveReason) override { add("user-left " + std::to_string(uid)); }
    void onLiveConnectionLost() override { add("lost"); }
    // Frames, levels and statistics are not recorded: they would get between the join events, and
    // the tests look at the first event or at the whole list.
    void onLiveLocalFrame(const LiveVideoFrame &) override { }
    void onLiveRemoteFrame(uint32_t, const LiveVideoFrame &) override { }
    void onLiveAudioLevel(uint32_t, int) override { }
    void onLiveStats(const LiveStats &) override { }
    void onLiveMediaError(const std::string &error) override { add("media-error " + error); }

    // Hands out a copy made under the lock, so the test can search it while a callback on another
    // thread appends.
    QStringList events() const
    {
        QMutexLocker guard(&m_mutex);
        return m_events;
    }

private:
    void add(const std::string &event)
    {
        QMutexLocker guard(&m_mutex);
        m_events.append(QString::fromStdString(event));
    }
    mutable QMutex m_mutex;
    QStringList m_events;
};

// The shape used for a new session as well as a new plugin handle. The id passes through a double,
// so it is exact only up to 2^53; a larger one has to be written as JSON text, as
// sessionIdPast2To53 does.
QByteArray success(quint64 id)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("janus"), QStringLiteral("success")},
                             {QStringLiteral("data"), QJsonObject {{QStringLiteral("id"), double(id)}}}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Qt Test runs the private slots in the order declared here and pairs each with the slot of the
// same name plus "_data", running it once per row. Renaming one of a pair without the other
// detaches its rows.
class TestLiveBackend : public QObject
{
    Q_OBJECT

private slots:
    void stampSurvivesTheRoundTrip_data();
    void stampSurvivesTheRoundTrip();
    void frameWithoutStampHasNone();
    void patternNamesItsSender();
    void roomIds_data();
    void roomIds();
    void settingsFromEnvironment_data();
    void settingsFromEnvironment();
    void joinFailures_data();
    void joinFailures();
    void unreachableServerFailsTheJoin();
    void sessionIdPast2To53();
    void sessionKeptAlive_data();
    void sessionKeptAlive();
    void statisticsAskedWithoutWaiting();
};

void TestLiveBackend::stampSurvivesTheRoundTrip_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("padding");
    QTest::addColumn<uint>("stamp");
    QTest::newRow("320x240") << 320 << 240 << 0 << 0x00A5A5A5u;
    // The odd size exercises the rounding up of chroma, the padding a stride wider than the
    // picture, and the stamp has all 24 bits set.
    QTest::newRow("odd size, padded rows") << 321 << 239 << 13 << 0x00FFFFFFu;
    // A stamp of zero must come back as the value 0, not as "no stamp".
    QTest::newRow("640x480, zero") << 640 << 480 << 0 << 0u;
    // Only the low 24 bits travel in the picture: 0x7F123456 is read back as 0x123456.
    QTest::newRow("wraps above 24 bits") << 320 << 240 << 0 << 0x7F123456u;
}

void TestLiveBackend::stampSurvivesTheRoundTrip()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, padding);
    QFETCH(uint, stamp);
    Frame frame(width, height, padding);
    drawTestFrame(frame.planes, width, height, 2002, 7, stamp);
    const std::optional<uint32_t> read = readStamp(frame.planes, width, height);
    QVERIFY(read.has_value());
    QCOMPARE(*read, stamp & 0xFFFFFFu);
    // The stride padding is left alone.
    if (padding > 0)
        QCOMPARE(frame.bytes[size_t(width)], uint8_t(0x5A));
}

void TestLiveBackend::frameWithoutStampHasNone()
{
    Frame frame(320, 240, 0);
    synthrtc::fillPattern(frame.planes, 320, 240, 2002, 7); // the ramp, no stamp band
    // With no padding, 320 * 240 bytes are exactly the Y plane, so the brightness becomes uniform
    // while the chroma planes keep the sender's colours.
    std::fill(frame.bytes.begin(), frame.bytes.begin() + 320 * 240, uint8_t(128)); // mid grey
    QVERIFY(!readStamp(frame.planes, 320, 240).has_value());
    QVERIFY(!readStamp(synthrtc::I420Planes {}, 320, 240).has_value());
    // The planes are large enough, but the stated size leaves no room for a stamp, and that must
    // give an empty result.
    QVERIFY(!readStamp(frame.planes, 8, 8).has_value());
    // Distances across the 24-bit wrap.
    QCOMPARE(stampDistance(0xFFFFF0u, 0x10u), qint64(0x20));
    // No wrap here: 350 - 100 = 250. The pair above goes 16 steps up to 2^24 and 16 beyond it, 32
    // in all, where a plain subtraction would give a large negative number.
    QCOMPARE(stampDistance(100u, 350u), qint64(250));
}

void TestLiveBackend::patternNamesItsSender()
{
    // Four bytes of padding make the luma stride 324, so the chroma planes start at byte 324 * 240
    // = 77760. The offsets below depend on this padding and must change with it.
    Frame frame(320, 240, 4);
    drawTestFrame(frame.planes, 320, 240, 1001, 3, 12345);
    QVERIFY(showsPatternOf(frame.planes, 320, 240, 1001));
    QVERIFY(!showsPatternOf(frame.planes, 320, 240, 2002));
    // A codec's small colour drift is tolerated, a grey frame is nobody's.
    for (size_t i = size_t(324) * 240; i < frame.bytes.size(); ++i)
        frame.bytes[i] = uint8_t(frame.bytes[i] + 3);
    QVERIFY(showsPatternOf(frame.planes, 320, 240, 1001));
    // Only chroma is greyed and luma keeps its drawing, so this shows that the colours are what
    // identifies the sender.
    std::fill(frame.bytes.begin() + 324 * 240, frame.bytes.end(), uint8_t(128));
    QVERIFY(!showsPatternOf(frame.planes, 320, 240, 1001));
    QVERIFY(!showsPatternOf(frame.planes, 4, 4, 1001));
}

// isNumber means that the channel text must be its own room id. For the other rows roomIds checks
// only the range and that the answer repeats.
void TestLiveBackend::roomIds_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<bool>("isNumber");
    QTest::newRow("class number") << QStringLiteral("50001") << true;
    QTest::newRow("letters") << QStringLiteral("class-a") << false;
    // Numeric, but not usable as it stands, since a room id must be above zero; it has to be
    // mapped to some other id.
    QTest::newRow("zero") << QStringLiteral("0") << false;
    // This fits an unsigned 64-bit integer but lies above 2^53, so a successful parse alone is not
    // enough to take the number as the id.
    QTest::newRow("too long for a JSON number") << QStringLiteral("12345678901234567890") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestLiveBackend::roomIds()
{
    QFETCH(QString, channel);
    QFETCH(bool, isNumber);
    const uint64_t room = roomIdForChannel(channel.toStdString());
    QVERIFY(room > 0);
    // Below 2^53 a double holds each whole number exactly, so the id survives a trip through a
    // JSON number.
    QVERIFY(room < (uint64_t(1) << 53));
    QCOMPARE(room, roomIdForChannel(channel.toStdString())); // stable
    if (isNumber)
        QCOMPARE(room, channel.toULongLong());
}

void TestLiveBackend::settingsFromEnvironment_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("testPattern");
    QTest::addColumn<bool>("warns");
    QTest::newRow("nothing set: synthetic") << QString() << QString() << false << false << false;
    QTest::newRow("webrtc with devices") << QStringLiteral("webrtc") << QStringLiteral("devices") << true << false
                                         << false;
    QTest::newRow("webrtc with test pattern")
        << QStringLiteral("webrtc") << QStringLiteral("testpattern") << true << true << false;
    // An unknown back-end leaves live media off and warns, while an unknown source, in the last
    // row, leaves it on, falls back to devices and warns.
    QTest::newRow("unknown back-end") << QStringLiteral("vendor") << QString() << false << false << true;
    QTest::newRow("synthetic asked") << QStringLiteral("synthetic") << QString() << false << false << false;
    QTest::newRow("unknown source: devices, said")
        << QStringLiteral("webrtc") << QStringLiteral("camera2") << true << false << true;
}

void TestLiveBackend::settingsFromEnvironment()
{
    QFETCH(QString, backend);
    QFETCH(QString, source);
    QFETCH(bool, enabled);
    QFETCH(bool, testPattern);
    QFETCH(bool, warns);
    // An empty cell is set too, so the row overrides whatever value the test run inherited.
    qputenv("PELTO_RTC_BACKEND", backend.toUtf8());
    qputenv("PELTO_MEDIA_SOURCE", source.toUtf8());
    std::string warning;
    const LiveMediaConfig config = configFromEnvironment(&warning);
    // Removed before the comparisons: a failing QCOMPARE returns from the function at once and
    // would leave the variables set for the tests that follow.
    qunsetenv("PELTO_RTC_BACKEND");
    qunsetenv("PELTO_MEDIA_SOURCE");
    QCOMPARE(config.enabled, enabled);
    // Only asking for "synthetic" by name sets this. With nothing set, or an unknown name, live
    // media is equally off but not forced off.
    QCOMPARE(config.forcedSynthetic, backend == QLatin1String("synthetic"));
    QCOMPARE(config.source == SourceKind::TestPattern, testPattern);
    QCOMPARE(!warning.empty(), warns);
}

void TestLiveBackend::joinFailures_data()
{
    QTest::addColumn<QByteArray>("joinAnswer"); // the plugin's answer to the join, or a whole-request failure
    QTest::addColumn<QByteArray>("createAnswer"); // empty: a session is made
    QTest::addColumn<QString>("expected");
    // Empty has a different meaning in each column: as createAnswer it stands for a good session,
    // as joinAnswer it marks a row that fails before any join is sent.
    const QByteArray none;
    QTest::newRow("wrong key") << QByteArray(
        R"j({"videoroom":"event","error_code":433,"error":"Unauthorized (wrong pin)"})j")
                               << none << QStringLiteral("failed 433");
    QTest::newRow("no such room") << QByteArray(R"j({"videoroom":"event","error_code":426,"error":"No such room"})j")
                                  << none << QStringLiteral("failed 426");
    // The event carries the join's transaction but neither a result nor an error code, so there is
    // no server code to pass on and the client's own -1 is expected.
    QTest::newRow("answer without a verdict")
        << QByteArray(R"j({"unexpected":true})j") << none << QStringLiteral("failed -1");
    // Here the code sits inside a nested "error" object, unlike the plugin's flat "error_code" in
    // the rows above; both must reach the listener.
    QTest::newRow("server error on create")
        << none << QByteArray(R"j({"janus":"error","error":{"code":490,"reason":"busy"}})j")
        << QStringLiteral("failed 490");
    QTest::newRow("garbage on create") << none << QByteArray("<html>proxy</html>") << QStringLiteral("failed -1");
    // Well-formed JSON with a usable session id, followed by 3 << 20 = 3145728 bytes of filler, so
    // its size is the only reason to fail.
    QTest::newRow("oversized answer on create") << none
                                                << (QByteArray(R"j({"janus":"success","data":{"id":11},"pad":")j")
                                                       + QByteArray(3 << 20, 'x') + QByteArray(R"j("})j"))
                                                << QStringLiteral("failed -1");
    QTest::newRow("session without id") << none << QByteArray(R"j({"janus":"success","data":{}})j")
                                        << QStringLiteral("failed -1");
}

// Plays the server's side of a join: a request to /janus makes session 11, a POST to /janus/11
// makes handle 22, and the join posted to /janus/11/22 is merely acknowledged. The verdict comes
// through the long poll on /janus/11, tied to the join by its transaction.
void TestLiveBackend::joinFailures()
{
    QFETCH(QByteArray, joinAnswer);
    QFETCH(QByteArray, createAnswer);
    QFETCH(QString, expected);
    LocalHttpServer server;
    // Drives the long poll: empty until the join arrives, then the client's own transaction, then
    // "answered" once the verdict has been handed out.
    QByteArray transaction;
    QByteArray pinSent;
    server.route(QStringLiteral("/janus"), [&](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(createAnswer.isEmpty() ? success(11) : createAnswer);
    });
    server.route(QStringLiteral("/janus/11"), [&](const HttpRecordedRequest &request) {
        if (request.method == "POST")
            return HttpCannedAnswer::json(success(22));
        // The long poll: the plugin's verdict once the join was sent, else an idle keep-alive.
        if (transaction.isEmpty()) {
            HttpCannedAnswer idle = HttpCannedAnswer::json(R"j({"janus":"keepalive"})j");
            // Holds the idle answer back a little, so that a client which polls again at once does
            // not spin.
            idle.delayMs = 20;
            return idle;
        }
        const QJsonObject event {{QStringLiteral("janus"), QStringLiteral("event")}, {QStringLiteral("sender"), 22},
            {QStringLiteral("transaction"), QString::fromLatin1(transaction)},
            {QStringLiteral("plugindata"),
                QJsonObject {{QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom")},
                    {QStringLiteral("data"), QJsonDocument::fromJson(joinAnswer).object()}}}};
        // Must come after the event is built, since the event takes the client's transaction from
        // this variable. Later polls then carry a transaction that is not the join's.
        transaction = "answered";
        return HttpCannedAnswer::json(QJsonDocument(QJsonArray {event}).toJson(QJsonDocument::Compact));
    });
    server.route(QStringLiteral("/janus/11/22"), [&](const HttpRecordedRequest &request) {
        const QJsonObject message = QJsonDocument::fromJson(request.body).object();
        transaction = message.value(QLatin1String("transaction")).toString().toLatin1();
        pinSent = message.value(QLatin1String("body")).toObject().value(QLatin1String("pin")).toString().toUtf8();
        // Only says that the message arrived; taking this for success would report a join the
        // plugin goes on to refuse.
        return HttpCannedAnswer::json(R"j({"janus":"ack"})j");
    });
    LiveMediaConfig config;
    config.enabled = true;
    config.serverUrl = server.url(QStringLiteral("/janus")).toStdString();
    config.source = SourceKind::TestPattern;
    Recorder recorder;
    {
        // The session keeps a pointer to the recorder, so the recorder is declared outside this
        // block and outlives it. The checks after the block then see whatever was reported up to
        // and during the session's destruction.
        LiveMediaSession session(config, &recorder);
        session.join("50001", "pin-of-50001", 1001);
        QTRY_VERIFY2(!recorder.events().isEmpty(), qPrintable(expected));
        QCOMPARE(recorder.events().first(), expected);
    }
    // Rows that fail on create never get as far as sending the pin.
    if (!joinAnswer.isEmpty())
        QCOMPARE(pinSent, QByteArray("pin-of-50001"));
    // Nothing arrives after the session is gone, and a failed join is not followed by a joined one.
    QVERIFY(!recorder.events().contains(QStringLiteral("joined")));
}

void TestLiveBackend::unreachableServerFailsTheJoin()
{
    // Listening on port 0 lets the system pick a free port; closing it again gives a port number
    // where a connection should be refused at once.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    // An empty address, a scheme other than HTTP, plain HTTP to another machine, and a local port
    // with no listener: all must end in the same code.
    for (const std::string &url : {std::string(), std::string("ftp://127.0.0.1/janus"),
             std::string("http://192.0.2.1/janus"), // the key would travel in the clear
             "http://127.0.0.1:" + std::to_string(closedPort) + "/janus"}) {
        LiveMediaConfig config;
        config.enabled = true;
        config.serverUrl = url;
        Recorder recorder;
        LiveMediaSession session(config, &recorder);
        session.join("50001", "pin", 1001);
        // The address is the failure message because this is a plain loop, not data rows, and
        // nothing else would tell which case failed.
        QTRY_VERIFY2(!recorder.events().isEmpty(), url.c_str());
        // Compares the whole list, so a second report of the same failure, or any event before it,
        // fails the test.
        QCOMPARE(recorder.events(), QStringList {QStringLiteral("failed -1")});
    }
}

void TestLiveBackend::sessionIdPast2To53()
{
    // The server's ids are 64-bit: one that a double cannot hold must still name the session.
    LocalHttpServer server;
    server.route(QStringLiteral("/janus"), [](const HttpRecordedRequest &) {
        // 9007199254740993 is 2^53 + 1. Read as a double it becomes 9007199254740992, which would
        // name another session.
        return HttpCannedAnswer::json(R"j({"janus":"success","data":{"id":9007199254740993}})j");
    });
    LiveMediaConfig config;
    config.enabled = true;
    config.serverUrl = server.url(QStringLiteral("/janus")).toStdString();
    config.source = SourceKind::TestPattern;
    Recorder recorder;
    {
        LiveMediaSession session(config, &recorder);
        session.join("50001", "pin-of-50001", 1001);
        // No route is set for this path: it is enough that the client asked for it, and the answer
        // does not matter.
        QTRY_VERIFY(!server.requests(QStringLiteral("/janus/9007199254740993")).isEmpty());
    }
    // Looked at after the session has gone, so requests made while closing are covered as well as
    // the earlier ones.
    QVERIFY(server.requests(QStringLiteral("/janus/9007199254740992")).isEmpty());
}

void TestLiveBackend::sessionKeptAlive_data()
{
    QTest::addColumn<bool>("serverForgets"); // the server answers the keep-alives "no such session"
    // In this row the join is never answered, which shows that keep-alives do not wait for it.
    QTest::newRow("kept alive") << false;
    QTest::newRow("server lost the session") << true;
}

// A member sends keep-alives on its own from the start of its session (the server ends a silent
// session after a minute), and a joined member whose session the server no longer knows has lost
// the connection.
void TestLiveBackend::sessionKeptAlive()
{
    QFETCH(bool, serverForgets);
    LocalHttpServer server;
    QString joinTransaction;
    bool joinAnswered = false;
    int keepAlives = 0;
    server.route(
        QStringLiteral("/janus"), [&](const HttpRecordedRequest &) { return HttpCannedAnswer::json(success(11)); });
    server.route(QStringLiteral("/janus/11"), [&](const HttpRecordedRequest &request) {
        if (request.method == "POST") {
            // Attaching the plugin and keeping the session alive are both POSTs to the session's
            // path, so only the "janus" field tells them apart.
            const QString kind
                = QJsonDocument::fromJson(request.body).object().value(QLatin1String("janus")).toString();
            if (kind == QLatin1String("keepalive")) {
                ++keepAlives;
                // Keep-alives are acknowledged until the join has been answered; an error before
                // that would meet a member who is still joining, not one with a connection to
                // lose.
                if (serverForgets && joinAnswered)
                    return HttpCannedAnswer::json(
                        R"j({"janus":"error","error":{"code":458,"reason":"No such session"}})j");
                return HttpCannedAnswer::json(R"j({"janus":"ack"})j");
            }
            return HttpCannedAnswer::json(success(22));
        }
        // Only the forgetting server lets the member join: keep-alives start with the session.
        if (joinTransaction.isEmpty() || joinAnswered || !serverForgets) {
            HttpCannedAnswer idle = HttpCannedAnswer::json(R"j([])j");
            idle.delayMs = 20;
            return idle;
        }
        // Makes the joined event a one-time answer, with later polls idle, and from here on turns
        // the keep-alive answers into "No such session".
        joinAnswered = true;
        // The empty publisher list means there is nobody to subscribe to, so the test stays with
        // the member's own session.
        const QJsonObject event {{QStringLiteral("janus"), QStringLiteral("event")}, {QStringLiteral("sender"), 22},
            {QStringLiteral("transaction"), joinTransaction},
            {QStringLiteral("plugindata"),
                QJsonObject {{QStringLiteral("plugin"), QStringLiteral("janus.plugin.videoroom")},
                    {QStringLiteral("data"),
                        QJsonObject {{QStringLiteral("videoroom"), QStringLiteral("joined")},
                            {QStringLiteral("room"), 50001}, {QStringLiteral("id"), 1001},
                            {QStringLiteral("publishers"), QJsonArray()}}}}}};
        return HttpCannedAnswer::json(QJsonDocument(QJsonArray {event}).toJson(QJsonDocument::Compact));
    });
    server.route(QStringLiteral("/janus/11/22"), [&](const HttpRecordedRequest &request) {
        const QJsonObject message = QJsonDocument::fromJson(request.body).object();
        // Other messages may be posted to the same handle; only the join's transaction may be
        // kept, or the joined event would answer the wrong request.
        if (message.value(QLatin1String("body")).toObject().value(QLatin1String("request")).toString()
            == QLatin1String("join"))
            joinTransaction = message.value(QLatin1String("transaction")).toString();
        return HttpCannedAnswer::json(R"j({"janus":"ack"})j");
    });
    LiveMediaConfig config;
    config.enabled = true;
    config.serverUrl = server.url(QStringLiteral("/janus")).toStdString();
    // Short enough for several keep-alives to pass within a fraction of a second.
    config.keepAliveMs = 40;
    // No media pipeline: the own camera cannot be opened, which the member reports and stays joined.
    config.source = SourceKind::Devices;
    config.cameraId = "no camera";
    Recorder recorder;
    {
        LiveMediaSession session(config, &recorder);
        session.join("50001", "pin-of-50001", 1001);
        if (serverForgets) {
            QTRY_VERIFY_WITH_TIMEOUT(recorder.events().contains(QStringLiteral("joined")), kWaitMs);
            // Counts one kind of event instead of comparing the list, because the camera that
            // cannot be opened adds a media error of its own.
            QTRY_COMPARE_WITH_TIMEOUT(recorder.events().count(QStringLiteral("lost")), 1, kWaitMs);
        } else {
            // Three of them show a repeating timer, not a single message sent at the start.
            QTRY_VERIFY_WITH_TIMEOUT(keepAlives >= 3, kWaitMs);
            // The join is still unanswered, so neither a success nor a failure may have been
            // reported.
            QVERIFY(recorder.events().isEmpty());
        }
    }
    // Every keep-alive names the session in its path, as the server wants it.
    for (const HttpRecordedRequest &request : server.requests()) {
        // Handle 22 has a path of its own, /janus/11/22; a keep-alive sent there would be caught
        // here.
        if (request.body.contains("keepalive"))
            QCOMPARE(request.path, QStringLiteral("/janus/11"));
    }
}

// The statistics are asked for without waiting, answered later, and a peer stopped with a request
// still out is safe.
void TestLiveBackend::statisticsAskedWithoutWaiting()
{
    LiveMediaConfig config;
    config.source = SourceKind::TestPattern;
    config.playout = false;
    config.iceAddress = "127.0.0.1";
    // The peer is used directly, without a room or a server, and with default-made callbacks: the
    // test reads the counters by polling.
    WebRtcPeer peer(WebRtcPeer::Role::Subscriber, config, 1001, WebRtcPeer::Callbacks());
    std::string error;
    QVERIFY2(peer.start(&error), error.c_str());
    QCOMPARE(peer.countersAnswered(), uint64_t(0));
    peer.refreshCounters();
    // refreshCounters() brings no result back itself; the growing count of answers is the sign
    // that one has arrived and that counters() can be read.
    QTRY_VERIFY_WITH_TIMEOUT(peer.countersAnswered() >= 1, kWaitMs);
    // Nothing was received before a connection: the answer says so.
    QCOMPARE(peer.counters().bytesReceived, uint64_t(0));
    // Compares against the count just read instead of a fixed number, so the second wait can only
    // end on a further answer.
    const uint64_t answered = peer.countersAnswered();
    peer.refreshCounters();
    QTRY_VERIFY_WITH_TIMEOUT(peer.countersAnswered() > answered, kWaitMs);

    // Held by pointer so that the peer can be destroyed at a chosen moment, right after a request
    // that may still be unanswered.
    auto stopped = std::make_unique<WebRtcPeer>(WebRtcPeer::Role::Subscriber, config, 1002, WebRtcPeer::Callbacks());
    QVERIFY2(stopped->start(&error), error.c_str());
    stopped->refreshCounters();
    // Follows the request with no wait in between, so the answer may come while the peer is
    // stopping or already stopped.
    stopped->stop();
    stopped->refreshCounters(); // after the stop: nothing asked
    stopped.reset();
}

PELTO_QTEST_GUILESS_MAIN(TestLiveBackend)
#include "tst_livebackend.moc"
