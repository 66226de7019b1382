// Drives the Agora-kind stand-in the way an engine does: through its interface headers alone.
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "tests/platform/RtcProbe.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <map>
#include <sstream>

// Tests set the defaults, create an engine and work it from two sides: through its public
// interfaces, as a program would, and through the SyntheticRtcController of the same engine, which
// plays the other members, the devices and the failures. Handler and FrameProbe turn what comes
// back into text lines, and the tests compare those. Session holds the parts together and releases
// the engine before they go. Defaults have to be set before the engine is created. Under
// manualDefaults a test moves the clock on itself and can expect exact lines; under steadyDefaults
// it waits for lines from running threads.
Q_DECLARE_METATYPE(std::string)

using namespace agora::rtc;
using rtctest::EventRecorder;

namespace {

// journalIsVerbatim spells this text out in its expected lines, so the two have to change
// together.
const char kAppId[] = "0123456789abcdef0123456789abcdef";

// Building a std::string from a null pointer is undefined, so a null text is written out as a
// word.
std::string str(const char *text)
{
    return text == nullptr ? std::string("null") : std::string(text);
}

// An engine-shaped event handler: it copies what it needs during the call, as engines must.
class Handler : public IRtcEngineEventHandler
{
public:
    EventRecorder events;

    void onError(int err, const char *msg) override { events.add("error " + std::to_string(err) + " " + str(msg)); }
    void onJoinChannelSuccess(const char *channel, uid_t uid, int elapsed) override
    {
        // The elapsed time can be part of the line because the tests that compare it run on the
        // manual clock, where it comes out as exactly 100.
        events.add("join " + str(channel) + " " + std::to_string(uid) + " " + std::to_string(elapsed));
    }
    void onRejoinChannelSuccess(const char *channel, uid_t uid, int) override
    {
        events.add("rejoin " + str(channel) + " " + std::to_string(uid));
    }
    void onLeaveChannel(const RtcStats &stats) override { events.add("leave rtt=" + std::to_string(stats.gatewayRtt)); }
    void onUserJoined(uid_t uid, int) override { events.add("userJoined " + std::to_string(uid)); }
    void onUserOffline(uid_t uid, USER_OFFLINE_REASON_TYPE reason) override
    {
        // The reason is written as its number; USER_OFFLINE_QUIT shows as 0 in the expected lines.
        events.add("userOffline " + std::to_string(uid) + " " + std::to_string(reason));
    }
    void onUserMuteVideo(uid_t uid, bool muted) override
    {
        events.add("muteVideo " + std::to_string(uid) + " " + std::to_string(muted));
    }
    void onLastmileQuality(int quality) override { events.add("lastmile " + std::to_string(quality)); }
    void onConnectionInterrupted() override { events.add("interrupted"); }
    void onConnectionLost() override { events.add("lost"); }
    void onRtcStats(const RtcStats &stats) override
    {
        // Without the cast to int, std::to_string would write 95 as 95.000000.
        events.add("stats cpu=" + std::to_string(int(stats.cpuTotalUsage)));
    }
    void onLocalVideoStats(const LocalVideoStats &stats) override
    {
        events.add("localVideoStats " + std::to_string(stats.sentFrameRate));
    }
    void onNetworkQuality(uid_t uid, int tx, int rx) override
    {
        events.add("quality " + std::to_string(uid) + " " + std::to_string(tx) + " " + std::to_string(rx));
    }
    void onAudioVolumeIndication(const AudioVolumeInfo *speakers, unsigned int count, int total) override
    {
        // With a count of 0 the loop is skipped and speakers isn't touched, which leaves "volume
        // count=0 total=0".
        std::ostringstream line;
        line << "volume count=" << count << " total=" << total;
        for (unsigned i = 0; i < count; ++i)
            line << " " << speakers[i].uid << "=" << speakers[i].volume;
        events.add(line.str());
    }
    void onAudioDeviceStateChanged(const char *id, int type, int state) override
    {
        events.add("audioDevice " + str(id) + " " + std::to_string(type) + " " + std::to_string(state));
    }
    void onVideoDeviceStateChanged(const char *id, int type, int state) override
    {
        events.add("videoDevice " + str(id) + " " + std::to_string(type) + " " + std::to_string(state));
    }
    void onAudioMixingFinished() override { events.add("mixingFinished"); }
    void onLocalVideoStateChanged(LOCAL_MEDIA_STREAM_STATE state, LOCAL_MEDIA_STREAM_ERROR error) override
    {
        events.add("localVideoState " + std::to_string(state) + " " + std::to_string(error));
    }
};

// Holds the pixels themselves, not pointers, so a test can look at a frame long after the callback
// has returned.
struct CopiedFrame
{
    int width = 0;
    int height = 0;
    int yStride = 0;
    int uStride = 0;
    int vStride = 0;
    // Taken from the luma pointer alone. When false, the three planes below stay empty.
    bool hasBuffers = false;
    std::vector<uint8_t> y, u, v; // width-wide rows, stride padding left out
};

// An engine-shaped frame observer: counts frames per uid and keeps a copy of the first one.
class FrameProbe : public agora::media::IVideoFrameObserver
{
public:
    // One line per frame, as in "frame 601 320x240".
    EventRecorder frames;

    // The own camera is counted under uid 0, which keeps it apart from the members.
    bool onCaptureVideoFrame(VideoFrame &frame) override { return take(0, frame); }
    bool onRenderVideoFrame(unsigned int uid, VideoFrame &frame) override { return take(uid, frame); }

    // The space after the uid matters: without it uid 60 would also count the lines of 601.
    int count(uint32_t uid) const { return int(frames.linesStartingWith("frame " + std::to_string(uid) + " ").size()); }
    bool waitForCount(uint32_t uid, int atLeast)
    {
        const std::string prefix = "frame " + std::to_string(uid) + " ";
        // Counts over the lines it is handed rather than through count(), which would lock the
        // recorder's mutex a second time. The number covers frames since the start, so a wait for
        // ten more passes count() + 10.
        return frames.waitFor([&](const std::vector<std::string> &lines) {
            int seen = 0;
            for (const std::string &line : lines)
                seen += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
            return seen >= atLeast;
        });
    }
    // Wait for a frame of this uid before asking: for an unknown uid the map creates an empty copy
    // of size 0x0.
    CopiedFrame first(uint32_t uid)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_first[uid];
    }

private:
    bool take(uint32_t uid, VideoFrame &frame)
    {
        {
            // The copy is stored before the line is added further down, so a test woken by the
            // line finds the copy in place. The other way round, first() could return an empty
            // frame.
            std::lock_guard<std::mutex> guard(m_mutex);
            // Later frames of the same uid are counted but not copied, so first() gives the same
            // picture however many have arrived since.
            if (m_first.count(uid) == 0) {
                CopiedFrame copy;
                copy.width = frame.width;
                copy.height = frame.height;
                copy.yStride = frame.yStride;
                copy.uStride = frame.uStride;
                copy.vStride = frame.vStride;
                copy.hasBuffers = frame.yBuffer != nullptr;
                const int cw = synthrtc::chromaWidth(frame.width);
                // Each row starts a full stride after the last but only width bytes are taken:
                // with width 320 and stride 336, row 1 starts at byte 336 and 16 bytes of padding
                // are dropped. A frame without buffers never enters the loop.
                for (int row = 0; copy.hasBuffers && row < frame.height; ++row) {
                    const auto *y = static_cast<const uint8_t *>(frame.yBuffer) + row * frame.yStride;
                    copy.y.insert(copy.y.end(), y, y + frame.width);
                }
                for (int row = 0; copy.hasBuffers && row < synthrtc::chromaHeight(frame.height); ++row) {
                    const auto *u = static_cast<const uint8_t *>(frame.uBuffer) + row * frame.uStride;
                    const auto *v = static_cast<const uint8_t *>(frame.vBuffer) + row * frame.vStride;
                    copy.u.insert(copy.u.end(), u, u + cw);
                    copy.v.insert(copy.v.end(), v, v + cw);
                }
                m_first[uid] = copy;
            }
        }
        frames.add(
            "frame " + std::to_string(uid) + " " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
        return true;
    }

    // Guards m_first, which delivery threads fill while the test thread reads it. The line
    // recorder has a lock of its own.
    std::mutex m_mutex;
    std::map<uint32_t, CopiedFrame> m_first;
};

// Engine, handler and observer of one test, released at its end.
struct Session
{
    // The engine is given the addresses of this handler and of the probe, so a Session has to stay
    // where it was built and can't be copied once started.
    Handler handler;
    FrameProbe probe;
    IRtcEngine *engine = nullptr;
    synthrtc::SyntheticRtcController *control = nullptr;
    IRtcEngineParameter *parameter = nullptr;

    // Creates the engine, fetches its controller, initialises it and keeps the parameter interface
    // for the test. After a false return only release() is of use; the tests stop there through
    // QVERIFY.
    bool start()
    {
        engine = createAgoraRtcEngine();
        control = synthrtc::controllerOf(engine);
        RtcEngineContext context;
        context.eventHandler = &handler;
        context.appId = kAppId;
        if (engine->initialize(context) != 0)
            return false;
        void *inter = nullptr;
        if (engine->queryInterface(AGORA_IID_RTC_ENGINE_PARAMETER, &inter) != 0)
            return false;
        parameter = static_cast<IRtcEngineParameter *>(inter);
        return true;
    }
    // Needs start() first, and comes before preview, join or camera test so that the first frame
    // isn't missed.
    bool registerProbe()
    {
        void *inter = nullptr;
        if (engine->queryInterface(AGORA_IID_MEDIA_ENGINE, &inter) != 0)
            return false;
        auto *media = static_cast<agora::media::IMediaEngine *>(inter);
        const int result = media->registerVideoFrameObserver(&probe);
        // Only the interface is given back here; the registered observer goes on receiving frames.
        media->release();
        return result == 0 && engine->enableVideo() == 0;
    }
    // The parameter interface came from the engine, so it goes first. Both pointers are cleared,
    // which lets a test release early and the destructor call this again with nothing left to do.
    void release()
    {
        if (parameter != nullptr)
            parameter->release();
        parameter = nullptr;
        // The true asks for a release that waits, so the handler and probe may be destroyed once
        // it returns; nothingFollowsRelease checks that.
        if (engine != nullptr)
            engine->release(true);
        engine = nullptr;
    }
    // The destructor's body runs before the members are destroyed, so the engine is gone while
    // handler and probe still exist.
    ~Session() { release(); }
};

// For tests that compare the whole list of events: the clock waits for the test, and with periodic
// reports off no statistics line slips in between.
synthrtc::Defaults manualDefaults()
{
    synthrtc::Defaults defaults;
    defaults.clock = synthrtc::SyntheticClock::manual();
    defaults.periodicReports = false;
    return defaults;
}

// For tests that need real frames at a real pace. The 1 ms delays keep joining and leaving short,
// so such tests wait on lines or counts rather than on exact times.
synthrtc::Defaults steadyDefaults()
{
    synthrtc::Defaults defaults;
    defaults.timing.joinDelayMs = 1;
    defaults.timing.remoteJoinDelayMs = 1;
    defaults.timing.leaveDelayMs = 1;
    defaults.periodicReports = false;
    return defaults;
}

// Tests that wait for several frames pass 60 instead of 15 to get them sooner: ten frames take
// about 170 ms rather than 670.
synthrtc::RemoteUser member(uint32_t uid, int fps = 15)
{
    synthrtc::RemoteUser user;
    user.uid = uid;
    user.fps = fps;
    return user;
}

} // namespace

// Qt Test finds the private slots by name: a slot ending in _data supplies the rows for the one it
// is named after, and cleanup runs after each test and each row.
class TestAgoraStandIn : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void initializeNeedsAppId_data();
    void initializeNeedsAppId();
    void callbacksInOrderOnTheEventThread();
    void nothingFollowsRelease();
    void capturedFrameKeepsPatternAndStrides();
    void peerMutedByParameterSendsNoMoreFrames();
    void scriptedMemberComesWithItsOwnEngine();
    void malformedFrames_data();
    void malformedFrames();
    void journalIsVerbatim();
    void queryInterface_data();
    void queryInterface();
    void deviceChanges_data();
    void deviceChanges();
    void volumeIntervalFollowsParameter_data();
    void volumeIntervalFollowsParameter();
    void injectedFailuresAndReports();
    void mixingHasLengthPositionPauseAndEnd();
    void rawFrameConvertsToArgb();
    void rawFrameRefusesBadSizes_data();
    void rawFrameRefusesBadSizes();
    void keptPointersAreOverwritten();
    void deviceTestsReportLevelsAndFrames();
};

void TestAgoraStandIn::cleanup()
{
    // The defaults are shared by the whole process, so a manual clock or meeting folder left
    // behind would reach the next test. Qt Test calls this after a failed test as well.
    synthrtc::setDefaults(synthrtc::Defaults());
}

void TestAgoraStandIn::initializeNeedsAppId_data()
{
    QTest::addColumn<QByteArray>("appId");
    QTest::addColumn<bool>("nullId");
    QTest::addColumn<bool>("initialised");
    QTest::newRow("empty id") << QByteArray() << false << false;
    QTest::newRow("no id") << QByteArray() << true << false;
    QTest::newRow("an id") << QByteArray(kAppId) << false << true;
}

void TestAgoraStandIn::initializeNeedsAppId()
{
    QFETCH(QByteArray, appId);
    QFETCH(bool, nullId);
    QFETCH(bool, initialised);
    synthrtc::setDefaults(manualDefaults());
    Handler handler;
    IRtcEngine *engine = createAgoraRtcEngine();
    RtcEngineContext context;
    context.eventHandler = &handler;
    // The null case needs its own flag, because constData() of an empty QByteArray points to an
    // empty text and is not null.
    context.appId = nullId ? nullptr : appId.constData();
    const int result = engine->initialize(context);
    QCOMPARE(result == 0, initialised);
    if (!initialised) {
        QVERIFY(result < 0);
        // An engine that failed to initialise refuses the channel rather than joining it silently.
        QCOMPARE(engine->joinChannel("", "class-1", "", 7), -ERR_NOT_INITIALIZED);
    } else {
        QCOMPARE(engine->joinChannel("", "class-1", "", 7), 0);
    }
    engine->release(true);
}

// Follows one lesson on the manual clock: the join is due after 100 ms, the members 300 ms later
// in the order they were added. The member without video is announced and then reported as muted,
// while 501 gets no such line.
void TestAgoraStandIn::callbacksInOrderOnTheEventThread()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    synthrtc::RemoteUser silent = member(502);
    silent.video = false;
    s.control->addRemoteUser(member(501));
    s.control->addRemoteUser(silent);

    QCOMPARE(s.engine->joinChannel("key", "class-1", "", 7), 0);
    // A step of 0 lets through whatever is already due, so an event posted by joinChannel itself
    // would show here.
    s.control->advance(0);
    QVERIFY2(s.handler.events.lines().empty(), "the join is reported later, never inside the call");
    s.control->advance(100);
    s.control->advance(300);
    s.control->removeRemoteUser(501, USER_OFFLINE_QUIT);
    s.control->flush();
    QCOMPARE(s.engine->leaveChannel(), 0);
    s.control->advance(50);

    const std::vector<std::string> expected = {
        "join class-1 7 100",
        "userJoined 501",
        "userJoined 502",
        "muteVideo 502 1",
        "userOffline 501 0",
        "leave rtt=30",
    };
    QCOMPARE(s.handler.events.lines(), expected);
    const auto threads = s.handler.events.threads();
    // One thread delivers the lot, and the next check makes sure it isn't the thread that called
    // the engine.
    QCOMPARE(threads.size(), size_t(1));
    QVERIFY(*threads.begin() != std::this_thread::get_id());
}

// Switches on what can still be running at the end (statistics and volume every 5 ms, preview, a
// member at 60 frames a second), makes sure it has all started, and only then releases.
void TestAgoraStandIn::nothingFollowsRelease()
{
    synthrtc::Defaults defaults = steadyDefaults();
    defaults.periodicReports = true;
    defaults.timing.statsPeriodMs = 5;
    synthrtc::setDefaults(defaults);
    Session s;
    QVERIFY(s.start());
    QVERIFY(s.registerProbe());
    s.control->addRemoteUser(member(701, 60));
    QCOMPARE(s.parameter->setObject("che.audio.volume_indication", "{\"interval\":5,\"smooth\":3,\"vad\":1}"), 0);
    QCOMPARE(s.engine->startPreview(), 0);
    QCOMPARE(s.engine->joinChannel("", "class-2", "", 7), 0);
    QVERIFY(s.probe.waitForCount(701, 3));
    QVERIFY(s.probe.waitForCount(0, 3));
    // More than ten lines can't come from the join alone, so the periodic reports are under way.
    QVERIFY(s.handler.events.waitFor([](const std::vector<std::string> &lines) { return lines.size() > 10; }));
    // Gives the check after the release its meaning: if the prefix matched no thread even now,
    // finding none later would prove nothing.
    QVERIFY(rtctest::hasThreadStartingWith(QStringLiteral("agora-")));

    s.release();
    // Event, capture and member threads have all ended before release returned.
    QVERIFY2(!rtctest::hasThreadStartingWith(QStringLiteral("agora-")),
        qPrintable(rtctest::threadNames().join(QLatin1Char(' '))));
    // The frames came from the engine's own threads, with not one delivered on the test's thread.
    QVERIFY(s.probe.frames.threads().count(std::this_thread::get_id()) == 0);
}

void TestAgoraStandIn::capturedFrameKeepsPatternAndStrides()
{
    synthrtc::setDefaults(steadyDefaults());
    Session s;
    QVERIFY(s.start());
    // A stride of 336 for a width of 320 pads each luma row by 16 bytes, so code that took the
    // width for the stride would give a slanted picture. It is set before the preview starts, to
    // hold from the first frame.
    s.control->setLocalVideoFormat(320, 240, 336, 30);
    QVERIFY(s.registerProbe());
    QCOMPARE(s.engine->startPreview(), 0);
    QVERIFY(s.probe.waitForCount(0, 1));

    // first() keeps the earliest frame even if more have come since the wait ended, so comparing
    // with one fixed picture is sound.
    const CopiedFrame frame = s.probe.first(0);
    QCOMPARE(frame.width, 320);
    QCOMPARE(frame.height, 240);
    QCOMPARE(frame.yStride, 336);
    // Half of 320 is the least a chroma row can take; the exact padding there is left open.
    QVERIFY(frame.uStride >= 160);
    // The same picture written without padding: only the strides may differ.
    std::vector<uint8_t> y(320 * 240), u(160 * 120), v(160 * 120);
    synthrtc::fillPattern({y.data(), u.data(), v.data(), 320, 160, 160}, 320, 240, 0, 0);
    QVERIFY(frame.y == y);
    QVERIFY(frame.u == u);
    QVERIFY(frame.v == v);
    // Guards against a flat picture, which would pass the three comparisons above if the pattern
    // itself were one colour.
    QVERIFY(frame.y != std::vector<uint8_t>(y.size(), y[0]));
    QVERIFY(s.probe.frames.threads().count(std::this_thread::get_id()) == 0);
}

// Two members send at the same rate, and only 601 is muted. The other one serves as the clock: its
// frames prove that time passed while 601 stayed silent.
void TestAgoraStandIn::peerMutedByParameterSendsNoMoreFrames()
{
    synthrtc::setDefaults(steadyDefaults());
    Session s;
    QVERIFY(s.start());
    QVERIFY(s.registerProbe());
    s.control->addRemoteUser(member(601, 60));
    s.control->addRemoteUser(member(602, 60));
    QCOMPARE(s.engine->joinChannel("", "class-3", "", 7), 0);
    s.control->flush();
    QVERIFY(s.probe.waitForCount(601, 2));
    QVERIFY(s.probe.waitForCount(602, 2));

    QCOMPARE(s.parameter->setObject("rtc.video.mute_peer", "{\"uid\":601,\"mute\":true}"), 0);
    // Read after setObject has returned, so the test also demands that no frame of 601 arrives
    // once the call is over.
    const int mutedCount = s.probe.count(601);
    // 602 ticks at the same rate: while it sends ten more frames, 601 would have sent some too.
    QVERIFY(s.probe.waitForCount(602, s.probe.count(602) + 10));
    QCOMPARE(s.probe.count(601), mutedCount);

    QCOMPARE(s.parameter->setObject("rtc.video.mute_peer", "{\"uid\":601,\"mute\":false}"), 0);
    // The count stood still at mutedCount, so a single further frame shows that sending has
    // resumed.
    QVERIFY(s.probe.waitForCount(601, mutedCount + 1));
}

void TestAgoraStandIn::scriptedMemberComesWithItsOwnEngine()
{
    // Two programs on one machine, each with the lesson's scenario, meet in a folder: the member that stands
    // for the other program's user joins, and sends pictures, only while that user's own engine is in the
    // channel. A marker its program stopped refreshing long ago counts for nothing.
    QTemporaryDir meeting;
    QVERIFY(meeting.isValid());
    synthrtc::Defaults defaults = steadyDefaults();
    // Both sessions below get the same defaults, so they share the folder and the scenario as two
    // programs would.
    defaults.meetingFolder = meeting.path().toStdString();
    defaults.scenario.channels["50001"] = {member(30001, 60), member(20001, 60)};
    synthrtc::setDefaults(defaults);
    QVERIFY(QDir(meeting.path()).mkpath(QStringLiteral("50001")));
    QFile stale(meeting.filePath(QStringLiteral("50001/20001")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    // A marker holds the time of its last refresh in milliseconds since the epoch; this one is
    // 60000 ms, a full minute, old.
    stale.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 60000));
    stale.close();

    Session teacher;
    QVERIFY(teacher.start());
    QVERIFY(teacher.registerProbe());
    // The teacher joins under a uid the scenario also lists, so one entry stands for the teacher
    // and the other for the absent pupil.
    QCOMPARE(teacher.engine->joinChannel("", "50001", "", 30001), 0);
    // The teacher's engine refreshes its own marker each time it looks for the others: two refreshes, two looks.
    QFile own(meeting.filePath(QStringLiteral("50001/30001")));
    // Opens the marker afresh on each call to get its present content. An empty result means it
    // couldn't be opened, which the first wait below takes as not written yet.
    const auto refreshedAt = [&own] {
        if (!own.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray at = own.readAll();
        own.close();
        return at;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!refreshedAt().isEmpty(), 10000);
    const QByteArray first = refreshedAt();
    QTRY_VERIFY_WITH_TIMEOUT(refreshedAt() != first, 10000);
    const QByteArray second = refreshedAt();
    QTRY_VERIFY_WITH_TIMEOUT(refreshedAt() != second, 10000);
    // After two refreshes the engine has had its chance to see the old marker, so the missing line
    // means it was turned down and not merely unread.
    QVERIFY(teacher.handler.events.linesStartingWith("userJoined 20001").empty());
    QCOMPARE(teacher.probe.count(20001), 0);

    Session mia;
    QVERIFY(mia.start());
    // Joining as 20001 puts a fresh time in the marker that was stale until now, and that brings
    // the member into the teacher's channel.
    QCOMPARE(mia.engine->joinChannel("", "50001", "", 20001), 0);
    QVERIFY(teacher.handler.events.waitForLine("userJoined 20001", 10000));
    QVERIFY(teacher.probe.waitForCount(20001, 2));
    QVERIFY(mia.handler.events.waitForLine("userJoined 30001", 10000));

    // Her program leaves: so does the member, and the teacher gets no more of her pictures.
    mia.release();
    // Checked straight after the release, so the marker has to be removed before release returns
    // and not be left to grow old.
    QVERIFY(!QFile::exists(meeting.filePath(QStringLiteral("50001/20001"))));
    QVERIFY(teacher.handler.events.waitForLine("userOffline 20001 0", 10000));
    const int framesAtLeave = teacher.probe.count(20001);
    // Waits for one more refresh, and so one more look at the folder, before comparing: a picture
    // still on its way would have arrived by then.
    const QByteArray third = refreshedAt();
    QTRY_VERIFY_WITH_TIMEOUT(refreshedAt() != third, 10000);
    QCOMPARE(teacher.probe.count(20001), framesAtLeave);
    teacher.release();
    QVERIFY(!own.exists());
}

void TestAgoraStandIn::malformedFrames_data()
{
    // The enum travels as an int, which Qt Test knows without a declaration. The std::string
    // column is possible through the Q_DECLARE_METATYPE at the top.
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("line");
    QTest::addColumn<bool>("hasBuffers");
    QTest::newRow("zero size") << int(synthrtc::MalformedFrame::ZeroSize) << std::string("frame 611 0x0") << false;
    QTest::newRow("odd size") << int(synthrtc::MalformedFrame::OddSize) << std::string("frame 611 321x241") << true;
}

void TestAgoraStandIn::malformedFrames()
{
    QFETCH(int, kind);
    QFETCH(std::string, line);
    QFETCH(bool, hasBuffers);
    synthrtc::setDefaults(steadyDefaults());
    Session s;
    QVERIFY(s.start());
    QVERIFY(s.registerProbe());
    // Asked for before the member exists, so the bad frame is the first that 611 sends.
    s.control->sendMalformedFrame(611, synthrtc::MalformedFrame(kind));
    s.control->addRemoteUser(member(611, 60));
    QCOMPARE(s.engine->joinChannel("", "class-4", "", 7), 0);
    // Two frames are needed: the bad one, and the normal one that has to follow it.
    QVERIFY(s.probe.waitForCount(611, 2));
    QCOMPARE(s.probe.frames.linesStartingWith("frame 611 ").front(), line);
    QCOMPARE(s.probe.first(611).hasBuffers, hasBuffers);
    // Just one frame is malformed; the second already has the regular size.
    QCOMPARE(s.probe.frames.linesStartingWith("frame 611 ")[1], std::string("frame 611 320x240"));
}

// The journal lists the calls made on the engine and its interfaces, in order, with their
// arguments as text.
void TestAgoraStandIn::journalIsVerbatim()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    QCOMPARE(s.engine->setChannelProfile(CHANNEL_PROFILE_COMMUNICATION), 0);
    // The blank before the colon is deliberate test input: a journal that parsed the text and
    // wrote it out again would lose it.
    QCOMPARE(s.parameter->setParameters("{\"che.audio.specify.codec\" :\"OPUSFB\"}"), 0);
    QCOMPARE(s.parameter->setInt("che.video.enableAutoVideoResize", 0), 0);
    QCOMPARE(s.parameter->setObject("che.audio.volume_indication", "{\"interval\":200,\"smooth\":3,\"vad\":1}"), 0);
    QCOMPARE(s.parameter->setString("che.video.localViewMirrorSetting", "disableMirror"), 0);
    QCOMPARE(s.parameter->setBool("che.audio.stop_file_as_playout", true), 0);
    QCOMPARE(s.engine->setVideoProfile(20, false), 0);
    QCOMPARE(s.engine->joinChannel("secret-token", "class-9", "", 42), 0);
    QCOMPARE(s.engine->leaveChannel(), 0);

    // The first two lines come from Session::start(), 3 being the id of the parameter interface.
    // The token passed to joinChannel is written as a placeholder, while the other arguments
    // appear as given, the empty one as nothing between its commas.
    const std::vector<std::string> expected = {
        "initialize(0123456789abcdef0123456789abcdef)",
        "queryInterface(3)",
        "setChannelProfile(0)",
        "setParameters({\"che.audio.specify.codec\" :\"OPUSFB\"})",
        "setInt(che.video.enableAutoVideoResize, 0)",
        "setObject(che.audio.volume_indication, {\"interval\":200,\"smooth\":3,\"vad\":1})",
        "setString(che.video.localViewMirrorSetting, disableMirror)",
        "setBool(che.audio.stop_file_as_playout, true)",
        "setVideoProfile(20, false)",
        "joinChannel(<token>, class-9, , 42)",
        "leaveChannel()",
    };
    QCOMPARE(s.control->journal(), expected);
}

void TestAgoraStandIn::queryInterface_data()
{
    // One row per interface; in each row that one is withheld and the other three have to stay
    // available.
    QTest::addColumn<int>("unavailable");
    QTest::newRow("audio device manager") << int(AGORA_IID_AUDIO_DEVICE_MANAGER);
    QTest::newRow("video device manager") << int(AGORA_IID_VIDEO_DEVICE_MANAGER);
    QTest::newRow("parameters") << int(AGORA_IID_RTC_ENGINE_PARAMETER);
    QTest::newRow("media engine") << int(AGORA_IID_MEDIA_ENGINE);
}

void TestAgoraStandIn::queryInterface()
{
    QFETCH(int, unavailable);
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    // Done after start(), which needs the parameter interface itself and would fail in that row.
    s.control->setInterfaceAvailable(unavailable, false);
    // Walks the ids as numbers, which needs the enumeration to run without gaps from the audio
    // device manager to the media engine.
    for (int iid = AGORA_IID_AUDIO_DEVICE_MANAGER; iid <= AGORA_IID_MEDIA_ENGINE; ++iid) {
        // A value that is not null, so the test can tell whether a refused call clears the pointer
        // or leaves it alone. It is never followed.
        void *inter = reinterpret_cast<void *>(0x1);
        const int result = s.engine->queryInterface(INTERFACE_ID_TYPE(iid), &inter);
        if (iid == unavailable) {
            QVERIFY(result != 0);
            QVERIFY(inter == nullptr);
            continue;
        }
        QCOMPARE(result, 0);
        QVERIFY(inter != nullptr);
        // A void pointer has lost its type, so it has to be cast back to the very interface asked
        // for before release() can be called on it.
        switch (iid) {
        case AGORA_IID_AUDIO_DEVICE_MANAGER:
            static_cast<IAudioDeviceManager *>(inter)->release();
            break;
        case AGORA_IID_VIDEO_DEVICE_MANAGER:
            static_cast<IVideoDeviceManager *>(inter)->release();
            break;
        case AGORA_IID_RTC_ENGINE_PARAMETER:
            static_cast<IRtcEngineParameter *>(inter)->release();
            break;
        case AGORA_IID_MEDIA_ENGINE:
            static_cast<agora::media::IMediaEngine *>(inter)->release();
            break;
        }
    }
    void *inter = nullptr;
    // An id outside the range walked above is refused as well.
    QVERIFY(s.engine->queryInterface(INTERFACE_ID_TYPE(9), &inter) != 0);
}

void TestAgoraStandIn::deviceChanges_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("removedId");
    QTest::addColumn<std::string>("added");
    QTest::addColumn<std::string>("removed");
    // The last two numbers of an expected line are the device type and its state: 0 for speaker, 1
    // for microphone and 3 for camera, then 1 for added and 8 for removed.
    QTest::newRow("speaker") << int(synthrtc::DeviceKind::Speaker) << std::string("synthetic-speaker-0")
                             << std::string("audioDevice usb-1 0 1")
                             << std::string("audioDevice synthetic-speaker-0 0 8");
    QTest::newRow("microphone") << int(synthrtc::DeviceKind::Microphone) << std::string("synthetic-microphone-0")
                                << std::string("audioDevice usb-1 1 1")
                                << std::string("audioDevice synthetic-microphone-0 1 8");
    QTest::newRow("camera") << int(synthrtc::DeviceKind::Camera) << std::string("synthetic-camera-0")
                            << std::string("videoDevice usb-1 3 1")
                            << std::string("videoDevice synthetic-camera-0 3 8");
}

void TestAgoraStandIn::deviceChanges()
{
    QFETCH(int, kind);
    QFETCH(std::string, removedId);
    QFETCH(std::string, added);
    QFETCH(std::string, removed);
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    const auto deviceKind = synthrtc::DeviceKind(kind);
    // Added before the other is removed, so the two lines come in a fixed order and the list is
    // never empty in between.
    s.control->addDevice(deviceKind, "usb-1", "USB device");
    s.control->removeDevice(deviceKind, removedId);
    s.control->flush();
    QCOMPARE(s.handler.events.lines(), (std::vector<std::string> {added, removed}));

    // The lists show the change: the added device, and the removed one gone.
    void *inter = nullptr;
    std::vector<std::string> ids;
    // Cameras and sound devices are listed through different interfaces, so the same check is
    // written twice.
    if (deviceKind == synthrtc::DeviceKind::Camera) {
        QCOMPARE(s.engine->queryInterface(AGORA_IID_VIDEO_DEVICE_MANAGER, &inter), 0);
        auto *manager = static_cast<IVideoDeviceManager *>(inter);
        IVideoDeviceCollection *list = manager->enumerateVideoDevices();
        for (int i = 0; i < list->getCount(); ++i) {
            // getDevice writes into buffers the caller supplies, and these have the length the
            // interface headers name for it.
            char name[MAX_DEVICE_ID_LENGTH];
            char id[MAX_DEVICE_ID_LENGTH];
            QCOMPARE(list->getDevice(i, name, id), 0);
            ids.push_back(id);
        }
        // The index one past the end has to be refused before anything is written, because no
        // buffers are given.
        QVERIFY(list->getDevice(list->getCount(), nullptr, nullptr) != 0);
        list->release();
        manager->release();
    } else {
        QCOMPARE(s.engine->queryInterface(AGORA_IID_AUDIO_DEVICE_MANAGER, &inter), 0);
        auto *manager = static_cast<IAudioDeviceManager *>(inter);
        IAudioDeviceCollection *list = deviceKind == synthrtc::DeviceKind::Speaker
            ? manager->enumeratePlaybackDevices()
            : manager->enumerateRecordingDevices();
        for (int i = 0; i < list->getCount(); ++i) {
            char name[MAX_DEVICE_ID_LENGTH];
            char id[MAX_DEVICE_ID_LENGTH];
            QCOMPARE(list->getDevice(i, name, id), 0);
            ids.push_back(id);
        }
        list->release();
        manager->release();
    }
    // Only the new device is left, so the list held a single device of this kind to begin with.
    QCOMPARE(ids, std::vector<std::string> {"usb-1"});
}

void TestAgoraStandIn::volumeIntervalFollowsParameter_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("reportsPerSecond");
    QTest::addColumn<std::string>("report");
    // A second holds 1000 / 200 = 5 reports. The total is the loudest voice and not the sum: 150
    // and 90 give 150 here, and 90 once the own user is muted in the third row.
    QTest::newRow("200 ms") << 200 << false << 5 << std::string("volume count=2 total=150 0=150 801=90");
    QTest::newRow("500 ms") << 500 << false << 2 << std::string("volume count=2 total=150 0=150 801=90");
    QTest::newRow("muted own user") << 250 << true << 4 << std::string("volume count=2 total=90 0=0 801=90");
    // An interval of 0 stops the reports, so there is no line to compare.
    QTest::newRow("off") << 0 << false << 0 << std::string();
}

void TestAgoraStandIn::volumeIntervalFollowsParameter()
{
    QFETCH(int, interval);
    QFETCH(bool, muted);
    QFETCH(int, reportsPerSecond);
    QFETCH(std::string, report);
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    synthrtc::RemoteUser speaker = member(801);
    speaker.volume = 90;
    speaker.video = false;
    s.control->addRemoteUser(speaker);
    s.control->setVolume(0, 150);
    QCOMPARE(s.engine->joinChannel("", "class-5", "", 7), 0);
    // Brings the join and the member's arrival to an end first, so that the speaker is in the
    // channel before reports are counted.
    s.control->flush();
    const std::string indication = "{\"interval\":" + std::to_string(interval) + ",\"smooth\":3,\"vad\":1}";
    QCOMPARE(s.parameter->setObject("che.audio.volume_indication", indication.c_str()), 0);
    if (muted)
        QCOMPARE(s.parameter->setParameters("{\"rtc.audio.mute_me\":true,\"che.audio.mute_me\":true}"), 0);
    // Drops the join and arrival lines; from here on the list covers exactly the second that
    // follows.
    s.handler.events.clear();

    // One step of 1000 ms has to yield each report due within it, not a single one at its end.
    s.control->advance(1000);
    const auto reports = s.handler.events.linesStartingWith("volume ");
    QCOMPARE(int(reports.size()), reportsPerSecond);
    // With the reports off the list is empty and front() would be undefined.
    if (!reports.empty())
        QCOMPARE(reports.front(), report);
}

void TestAgoraStandIn::injectedFailuresAndReports()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    // The failure holds for a single call: the next joinChannel further down succeeds.
    s.control->failNext("joinChannel", -17);
    QCOMPARE(s.engine->joinChannel("", "class-6", "", 7), -17);
    s.control->flush();
    // A refused join is known from its return value alone and sends no callback later.
    QVERIFY(s.handler.events.lines().empty());

    QCOMPARE(s.engine->joinChannel("", "class-6", "", 7), 0);
    s.control->flush();
    // From here each controller call adds its lines in turn, so the order of these calls is the
    // order of the expected list.
    s.control->raiseError(1005, "adm");
    s.control->interruptConnection();
    s.control->loseConnection();
    s.control->recoverConnection();
    s.control->makeCameraBusy();
    synthrtc::StatsReport stats;
    stats.totalCpuPercent = 95;
    stats.sentFrameRate = 5;
    // One report gives two lines, the processor load and then the local video rate; fields that
    // aren't set keep their defaults.
    s.control->reportStatistics(stats);
    // The own quality comes first under uid 0, then one line per listed member.
    s.control->reportNetworkQuality({0, 3, 4}, {{901, 1, 2}});
    s.control->reportVolumes({}, 0);
    // A single enableLastmileTest below plays the whole sequence, giving three lines in the order
    // listed here.
    s.control->setSpeedTestSequence({3, 1, 2});
    QCOMPARE(s.engine->enableLastmileTest(), 0);
    s.control->flush();

    const std::vector<std::string> expected = {
        "join class-6 7 100",
        "error 1005 adm",
        "interrupted",
        "lost",
        "rejoin class-6 7",
        "localVideoState 3 3",
        "stats cpu=95",
        "localVideoStats 5",
        "quality 0 3 4",
        "quality 901 1 2",
        "volume count=0 total=0",
        "lastmile 3",
        "lastmile 1",
        "lastmile 2",
    };
    QCOMPARE(s.handler.events.lines(), expected);

    char converted[256];
    QCOMPARE(s.parameter->convertPath("/tmp/a b.mp3", converted, sizeof converted), 0);
    QCOMPARE(std::string(converted), std::string("/tmp/a b.mp3"));
    // Switched on only after a successful conversion, so the failure that follows is the switch's
    // doing.
    s.control->setPathConversionFails(true);
    QVERIFY(s.parameter->convertPath("/tmp/a b.mp3", converted, sizeof converted) != 0);
    QVERIFY(s.parameter->setParameters("{not json") != 0);
}

void TestAgoraStandIn::mixingHasLengthPositionPauseAndEnd()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    s.control->setMixingLengthMs(1000);
    int value = -1;
    // Nothing is playing yet, so asking for the length is refused; value starts at -1 to stand
    // apart from a real length.
    QVERIFY(s.parameter->getInt("che.audio.get_mixing_file_length_ms", value) != 0);
    QCOMPARE(s.parameter->setObject("che.audio.start_file_as_playout",
                 "{\"filePath\":\"/tmp/song.mp3\",\"loopback\":false,\"replace\":false,\"cycle\":1}"),
        0);
    QCOMPARE(s.parameter->getInt("che.audio.get_mixing_file_length_ms", value), 0);
    QCOMPARE(value, 1000);
    s.control->advance(400);
    QCOMPARE(s.parameter->getInt("che.audio.get_mixing_file_played_ms", value), 0);
    QCOMPARE(value, 400);
    QCOMPARE(s.parameter->setBool("che.audio.pause_file_as_playout", true), 0);
    // Half a second passes while paused and the position stays at 400.
    s.control->advance(500);
    QCOMPARE(s.parameter->getInt("che.audio.get_mixing_file_played_ms", value), 0);
    QCOMPARE(value, 400);
    QCOMPARE(s.parameter->setBool("che.audio.pause_file_as_playout", false), 0);
    // 400 + 599 = 999 ms played, one short of the end, so nothing may be reported yet. The next
    // millisecond completes the 1000.
    s.control->advance(599);
    QVERIFY(s.handler.events.lines().empty());
    s.control->advance(1);
    QCOMPARE(s.handler.events.lines(), std::vector<std::string> {"mixingFinished"});

    // A stopped file never reports its end.
    QCOMPARE(s.parameter->setObject("che.audio.start_file_as_playout", "{\"filePath\":\"/tmp/song.mp3\"}"), 0);
    QCOMPARE(s.parameter->setBool("che.audio.stop_file_as_playout", true), 0);
    // Runs what is still pending; an end left over from the stopped file would come out here as a
    // second line.
    s.control->flush();
    QCOMPARE(s.handler.events.lines().size(), size_t(1));
}

void TestAgoraStandIn::rawFrameConvertsToArgb()
{
    // Four pixels wide with a luma stride of 8, so half of each stored row is padding that must
    // not reach the result.
    agora::media::IVideoFrame *frame = agora::media::createI420VideoFrame(4, 2, 8, 4, 4);
    QVERIFY(frame != nullptr);
    QCOMPARE(frame->width(), 4);
    QCOMPARE(frame->height(), 2);
    QCOMPARE(frame->stride(agora::media::IVideoFrame::Y_PLANE), 8);
    // Left half black, right half white (video range), no colour.
    auto *y = const_cast<unsigned char *>(frame->buffer(agora::media::IVideoFrame::Y_PLANE));
    auto *u = const_cast<unsigned char *>(frame->buffer(agora::media::IVideoFrame::U_PLANE));
    auto *v = const_cast<unsigned char *>(frame->buffer(agora::media::IVideoFrame::V_PLANE));
    for (int row = 0; row < 2; ++row) {
        // Row 1 starts at byte 8, the stride, not at byte 4. In video range 16 is black and 235
        // white, and they have to come out as 0x00 and 0xFF.
        std::memset(y + row * 8, 16, 2);
        std::memset(y + row * 8 + 2, 235, 2);
    }
    // A 4x2 picture has a single chroma row, 2 samples wide in a stride of 4; 128 is the neutral
    // value.
    std::memset(u, 128, 4);
    std::memset(v, 128, 4);
    // 4 * 2 = 8 pixels, written without padding between the rows.
    std::vector<uint32_t> argb(8, 0);
    QCOMPARE(frame->convertFrame(
                 agora::media::IVideoFrame::VIDEO_TYPE_ARGB, 0, reinterpret_cast<unsigned char *>(argb.data())),
        0);
    QCOMPARE(argb,
        (std::vector<uint32_t> {
            0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}));
    // The buffer is the same as before, so the refusal is due to the target type alone.
    QVERIFY(frame->convertFrame(
                agora::media::IVideoFrame::VIDEO_TYPE_I420, 0, reinterpret_cast<unsigned char *>(argb.data()))
        != 0);
    QVERIFY(frame->convertFrame(agora::media::IVideoFrame::VIDEO_TYPE_ARGB, 0, nullptr) != 0);
    frame->release();
}

void TestAgoraStandIn::rawFrameRefusesBadSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("strideY");
    QTest::addColumn<int>("strideUV");
    // Each row breaks one rule and keeps the other values plausible; 4x2 with strides 8 and 4 is
    // accepted in the test above.
    QTest::newRow("zero width") << 0 << 2 << 8 << 4;
    QTest::newRow("negative height") << 4 << -2 << 8 << 4;
    QTest::newRow("luma stride below width") << 4 << 2 << 3 << 4;
    // Half of 5 has to be rounded up to 3, so a stride of 2 is too small. Rounding down would let
    // it through.
    QTest::newRow("chroma stride below half width") << 5 << 2 << 8 << 2;
    // 100000 * 100000 is 10 billion, beyond the 2147483647 a 32-bit int can hold, so the size has
    // to be refused before it is used to allocate.
    QTest::newRow("huge") << 100000 << 100000 << 100000 << 50000;
}

void TestAgoraStandIn::rawFrameRefusesBadSizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, strideY);
    QFETCH(int, strideUV);
    QVERIFY(agora::media::createI420VideoFrame(width, height, strideY, strideUV, strideUV) == nullptr);
}

// A handler that wrongly keeps the texts and arrays it was given, to read them in a later callback.
class KeepingHandler : public Handler
{
public:
    void onJoinChannelSuccess(const char *channel, uid_t uid, int elapsed) override
    {
        keptChannel = channel;
        Handler::onJoinChannelSuccess(channel, uid, elapsed);
    }
    void onAudioVolumeIndication(const AudioVolumeInfo *speakers, unsigned int count, int total) override
    {
        // Keeps the first array only, so the engine has time to reuse its storage before it is
        // read.
        if (keptSpeakers == nullptr)
            keptSpeakers = speakers;
        Handler::onAudioVolumeIndication(speakers, count, total);
    }
    void onUserJoined(uid_t, int) override
    {
        events.add("kept channel " + std::string(keptChannel));
        events.add("kept speaker " + std::to_string(keptSpeakers[0].uid));
    }
    const char *keptChannel = nullptr;
    const AudioVolumeInfo *keptSpeakers = nullptr;
};

void TestAgoraStandIn::keptPointersAreOverwritten()
{
    synthrtc::setDefaults(manualDefaults());
    // Session always holds a plain Handler, so this test sets up its engine by hand.
    KeepingHandler handler;
    IRtcEngine *engine = createAgoraRtcEngine();
    synthrtc::SyntheticRtcController *control = synthrtc::controllerOf(engine);
    RtcEngineContext context;
    context.eventHandler = &handler;
    context.appId = kAppId;
    QCOMPARE(engine->initialize(context), 0);
    void *inter = nullptr;
    QCOMPARE(engine->queryInterface(AGORA_IID_RTC_ENGINE_PARAMETER, &inter), 0);
    auto *parameter = static_cast<IRtcEngineParameter *>(inter);
    QCOMPARE(parameter->setObject("che.audio.volume_indication", "{\"interval\":200,\"smooth\":3,\"vad\":1}"), 0);
    parameter->release();
    control->addRemoteUser(member(901));
    QCOMPARE(engine->joinChannel("", "class-1", "", 7), 0);
    control->advance(100); // joined
    control->advance(200); // a volume report
    control->advance(100); // the member joins and reads what it kept
    const auto lines = handler.events.linesStartingWith("kept ");
    // Makes sure both lines exist before they are indexed below.
    QCOMPARE(lines.size(), size_t(2));
    QVERIFY(lines[0] != "kept channel class-1");
    // The first entry of a volume report is the own user, uid 0, so reading 0 would mean the array
    // was still intact.
    QVERIFY(lines[1] != "kept speaker 0");
    engine->release(true);
}

void TestAgoraStandIn::deviceTestsReportLevelsAndFrames()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    QVERIFY(s.start());
    s.control->setVolume(0, 150);
    void *inter = nullptr;
    QCOMPARE(s.engine->queryInterface(AGORA_IID_AUDIO_DEVICE_MANAGER, &inter), 0);
    auto *audio = static_cast<IAudioDeviceManager *>(inter);
    // No channel is joined: the device test reports the own level by itself, here every 100 ms.
    QCOMPARE(audio->startRecordingDeviceTest(100), 0);
    s.control->advance(300);
    QCOMPARE(audio->stopRecordingDeviceTest(), 0);
    s.control->advance(300);
    // 300 ms at 100 ms each make three reports; the 300 ms after the stop add none.
    QCOMPARE(s.handler.events.lines(), std::vector<std::string>(3, "volume count=1 total=150 0=150"));
    // An empty file name gives nothing to play and is refused.
    QVERIFY(audio->startPlaybackDeviceTest("") != 0);
    audio->release();

    // The camera test captures without preview or channel; the manual clock moves the frames on.
    QVERIFY(s.registerProbe());
    QCOMPARE(s.engine->queryInterface(AGORA_IID_VIDEO_DEVICE_MANAGER, &inter), 0);
    auto *video = static_cast<IVideoDeviceManager *>(inter);
    QCOMPARE(video->startDeviceTest(nullptr), 0);
    // Frames arrive on another thread, so the loop steps the clock until one has been seen. The
    // limit of 200 steps, 20 seconds on the manual clock, ends a run in which no frame comes.
    for (int step = 0; step < 200 && s.probe.count(0) == 0; ++step)
        s.control->advance(100);
    // Catches a frame that was still being delivered when the loop ended.
    QVERIFY(s.probe.waitForCount(0, 1));
    QCOMPARE(video->stopDeviceTest(), 0);
    video->release();
}

// The tests need an event loop but no windows, so they can run without a display.
PELTO_QTEST_GUILESS_MAIN(TestAgoraStandIn)
#include "tst_agorastandin.moc"
