// Drives the TRTC-kind stand-in the way an engine does: through its interface header alone.
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "platform/rtc/synthetic/SyntheticRtc.h"
#include "platform/rtc/trtc/ITRTCCloud.h"
#include "tests/platform/RtcProbe.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <set>

#include <map>
#include <sstream>

// Lets std::string be the type of a data column, for addColumn and QFETCH. It must stand at global
// scope, ahead of the first use.
Q_DECLARE_METATYPE(std::string)

using rtctest::EventRecorder;

namespace {

// Building a std::string from a null pointer is undefined, so a null text is recorded as the word
// null, which also keeps it distinct from an empty one.
std::string str(const char *text)
{
    return text == nullptr ? std::string("null") : std::string(text);
}

// An engine-shaped callback receiver; like the engine it registers remote rendering when a
// member's video becomes available.
class Callback : public ITRTCCloudCallback
{
public:
    EventRecorder events;
    // Set by Session before the callback is registered; used only to answer onUserVideoAvailable.
    ITRTCCloud *cloud = nullptr;
    // While this is null no remote rendering is registered from the callback. Tests that want it
    // set it before entering the room.
    ITRTCVideoRenderCallback *autoRender = nullptr;

    void onError(TXLiteAVError code, const char *msg, void *) override
    {
        events.add("error " + std::to_string(code) + " " + str(msg));
    }
    void onEnterRoom(int result) override { events.add("enterRoom " + std::to_string(result)); }
    void onExitRoom(int reason) override { events.add("exitRoom " + std::to_string(reason)); }
    void onRemoteUserEnterRoom(const char *userId) override { events.add("remoteEnter " + str(userId)); }
    void onRemoteUserLeaveRoom(const char *userId, int reason) override
    {
        events.add("remoteLeave " + str(userId) + " " + std::to_string(reason));
    }
    void onUserVideoAvailable(const char *userId, bool available) override
    {
        // Runs inside the callback, on the thread that delivers it. The render callback is set
        // before the view starts, and both come before the line is recorded, so whoever sees the
        // "video" line knows that rendering has been requested.
        if (autoRender != nullptr && available) {
            cloud->setRemoteVideoRenderCallback(
                userId, TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, autoRender);
            cloud->startRemoteView(userId, nullptr);
        }
        events.add("video " + str(userId) + " " + std::to_string(available));
    }
    void onUserAudioAvailable(const char *userId, bool available) override
    {
        events.add("audio " + str(userId) + " " + std::to_string(available));
    }
    void onNetworkQuality(TRTCQualityInfo local, TRTCQualityInfo *remote, uint32_t count) override
    {
        // Remote entries are read only up to count, so the array is not touched when count is 0.
        // Two members give a line such as "quality local=1 count=2 851=3 852=4".
        std::ostringstream line;
        line << "quality local=" << local.quality << " count=" << count;
        for (uint32_t i = 0; i < count; ++i)
            line << " " << remote[i].userId << "=" << remote[i].quality;
        events.add(line.str());
    }
    void onStatistics(const TRTCStatistics &stats) override
    {
        std::ostringstream line;
        line << "statistics cpu=" << stats.systemCpu << " local=" << stats.localStatisticsArraySize;
        // The array has no first element when nothing is sent, so the fps part is left out of the
        // line in that case.
        if (stats.localStatisticsArraySize > 0)
            line << " fps=" << stats.localStatisticsArray[0].frameRate;
        events.add(line.str());
    }
    void onConnectionLost() override { events.add("lost"); }
    void onTryToReconnect() override { events.add("reconnecting"); }
    void onConnectionRecovery() override { events.add("recovered"); }
    void onSpeedTest(const TRTCSpeedTestResult &result, uint32_t finished, uint32_t total) override
    {
        events.add(
            "speed " + std::to_string(result.quality) + " " + std::to_string(finished) + " " + std::to_string(total));
    }
    void onUserVoiceVolume(TRTCVolumeInfo *volumes, uint32_t count, uint32_t total) override
    {
        // The quotes make an empty user id visible: the own microphone is reported as ''=58, a
        // member as '841'=35.
        std::ostringstream line;
        line << "volume count=" << count << " total=" << total;
        for (uint32_t i = 0; i < count; ++i)
            line << " '" << volumes[i].userId << "'=" << volumes[i].volume;
        events.add(line.str());
    }
    void onDeviceChange(const char *id, TRTCDeviceType type, TRTCDeviceState state) override
    {
        // The type comes before the state, so "device usb-1 0 0" is a microphone added and "device
        // synthetic-camera-0 2 1" a camera removed.
        events.add("device " + str(id) + " " + std::to_string(type) + " " + std::to_string(state));
    }
    void onTestMicVolume(uint32_t volume) override { events.add("micTest " + std::to_string(volume)); }
    void onPlayBGMComplete(TXLiteAVError code) override { events.add("bgmComplete " + std::to_string(code)); }
};

// A frame held by value, so a test can compare its bytes after the render callback has returned.
struct CopiedFrame
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t length = 0;
    std::vector<uint8_t> data;
};

// An engine-shaped render receiver: counts frames per user id and keeps the first one.
class RenderProbe : public ITRTCVideoRenderCallback
{
public:
    EventRecorder frames;

    void onRenderVideoFrame(const char *userId, TRTCVideoStreamType, TRTCVideoFrame *frame) override
    {
        // Called on a rendering thread. The frame is stored before its line is added, so once
        // waitForCount has seen a line for an id, first() has the frame for it. The lock covers
        // the map alone and is released before the recorder is used.
        const std::string id = str(userId);
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            // Looks the id up with count, since operator[] would insert an entry and so hide
            // whether this is the first frame.
            if (m_first.count(id) == 0) {
                CopiedFrame copy;
                copy.width = frame->width;
                copy.height = frame->height;
                copy.length = frame->length;
                // With null data the copy keeps the reported length but holds no bytes, so the two
                // can differ.
                if (frame->data != nullptr)
                    copy.data.assign(frame->data, frame->data + frame->length);
                m_first[id] = copy;
            }
        }
        frames.add("frame '" + id + "' " + std::to_string(frame->width) + "x" + std::to_string(frame->height) + " "
            + std::to_string(frame->length));
    }
    // The closing quote and the space belong to the prefix; without them id 81 would also count
    // the frames of 811. The empty id stands for the own camera.
    int count(const std::string &id) const { return int(frames.linesStartingWith("frame '" + id + "' ").size()); }
    bool waitForCount(const std::string &id, int atLeast)
    {
        const std::string prefix = "frame '" + id + "' ";
        // Recounts the whole list at each check, so atLeast is a total since the probe was made.
        // To wait for new frames, add the number already seen: count(id) + 10.
        return frames.waitFor([&](const std::vector<std::string> &lines) {
            int seen = 0;
            for (const std::string &line : lines)
                seen += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
            return seen >= atLeast;
        });
    }
    CopiedFrame first(const std::string &id)
    {
        // Wait for a frame of this id first. operator[] inserts an empty frame for an unknown id,
        // and that entry would then be kept as its first one.
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_first[id];
    }

private:
    // Guards m_first, which rendering threads fill and the test thread reads.
    std::mutex m_mutex;
    std::map<std::string, CopiedFrame> m_first;
};

// The shared instance of one test, destroyed at its end.
struct Session
{
    // The receivers are members of the session, so they still exist while its destructor body
    // destroys the instance that calls them.
    Callback callback;
    RenderProbe render;
    ITRTCCloud *cloud = nullptr;
    synthrtc::SyntheticRtcController *control = nullptr;

    Session()
    {
        // The instance is made here, so a test must call setDefaults before it creates its
        // Session.
        cloud = getTRTCShareInstance();
        // The controller lives only as long as the shared instance; after the instance is
        // destroyed trtcController() returns null.
        control = synthrtc::trtcController();
        callback.cloud = cloud;
        cloud->addCallback(&callback);
    }
    // The default arguments give an entry that succeeds. An sdkAppId of 0 is the way to get a
    // refused one.
    void enter(uint32_t sdkAppId = 1400000001, const char *userId = "7", uint32_t roomId = 1234)
    {
        TRTCParams params;
        params.sdkAppId = sdkAppId;
        params.userId = userId;
        params.userSig = "secret-signature";
        params.roomId = roomId;
        params.role = TRTCRoleAnchor;
        cloud->enterRoom(params, TRTCAppSceneVideoCall);
    }
    ~Session() { destroyTRTCShareInstance(); }
};

// Time moves only when a test asks for it, so the moment of an event is exact. Periodic reports
// are off because they would mix into the lists that tests compare line by line.
synthrtc::Defaults manualDefaults()
{
    synthrtc::Defaults defaults;
    defaults.clock = synthrtc::SyntheticClock::manual();
    defaults.periodicReports = false;
    return defaults;
}

// Leaves the clock running by itself, for tests that wait for real frames, and shortens entering,
// member arrival and leaving to 1 ms each.
synthrtc::Defaults steadyDefaults()
{
    synthrtc::Defaults defaults;
    defaults.timing.joinDelayMs = 1;
    defaults.timing.remoteJoinDelayMs = 1;
    defaults.timing.leaveDelayMs = 1;
    defaults.periodicReports = false;
    return defaults;
}

// The remaining fields keep their defaults, under which a member has both video and audio and is
// announced with three lines: remoteEnter, video and audio.
synthrtc::RemoteUser member(uint32_t uid, int fps = 15)
{
    synthrtc::RemoteUser user;
    user.uid = uid;
    user.fps = fps;
    return user;
}

} // namespace

class TestTrtcStandIn : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void roomEntryAndExitInOrder();
    void roomEntryWithoutAppIdFails();
    void remoteFramesOnlyAfterRegistration();
    void localFramesWhilePreviewing();
    void shortBufferFrame();
    void destroyStopsEveryThread();
    void journalIsVerbatim();
    void volumeEvaluationInterval_data();
    void volumeEvaluationInterval();
    void deviceChanges_data();
    void deviceChanges();
    void speedTestSequence();
    void reportsAndConnection();
    void backgroundMusic();
    void scenarioFile_data();
    void scenarioFile();
    void developScenarioServesLessonMembers();
    void microphoneTestReportsLevels();
};

void TestTrtcStandIn::cleanup()
{
    // The defaults are shared by the process, so a manual clock set by one test would otherwise
    // stop time for the next.
    synthrtc::setDefaults(synthrtc::Defaults());
}

void TestTrtcStandIn::roomEntryAndExitInOrder()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    synthrtc::RemoteUser quiet = member(802);
    quiet.audio = false;
    s.control->addRemoteUser(member(801));
    s.control->addRemoteUser(quiet);
    s.enter();
    // The clock has not moved since the call, so not even the entry itself may have been reported.
    QVERIFY(s.callback.events.lines().empty());
    s.control->advance(100);
    s.control->advance(300);
    s.control->setRemoteVideo(801, false);
    s.control->removeRemoteUser(802, 1);
    // Delivers the two member changes before the exit is requested, which fixes their place ahead
    // of "exitRoom 0".
    s.control->flush();
    s.cloud->exitRoom();
    s.control->advance(50);

    // 802 has no audio line because its audio is off, and its removal gives only remoteLeave, with
    // the reason 1 passed above and no "video 802 0" before it.
    const std::vector<std::string> expected = {
        "enterRoom 100",
        "remoteEnter 801",
        "video 801 1",
        "audio 801 1",
        "remoteEnter 802",
        "video 802 1",
        "video 801 0",
        "remoteLeave 802 1",
        "exitRoom 0",
    };
    QCOMPARE(s.callback.events.lines(), expected);
    // The events arrive on one thread, and it is not the caller's, so a receiver has to expect
    // calls from outside its own thread.
    const auto threads = s.callback.events.threads();
    QCOMPARE(threads.size(), size_t(1));
    QVERIFY(*threads.begin() != std::this_thread::get_id());
}

void TestTrtcStandIn::roomEntryWithoutAppIdFails()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    s.enter(0);
    s.control->flush();
    const auto lines = s.callback.events.lines();
    // A refused entry reports twice: first the error, then an onEnterRoom with a negative result.
    // Only the code of the error is compared, so its wording may change.
    QCOMPARE(lines.size(), size_t(2));
    QCOMPARE(lines[0].rfind("error -3317 ", 0), size_t(0));
    QCOMPARE(lines[1], std::string("enterRoom -3301"));
}

void TestTrtcStandIn::remoteFramesOnlyAfterRegistration()
{
    synthrtc::setDefaults(steadyDefaults());
    Session s;
    s.control->addRemoteUser(member(811, 60));
    s.control->addRemoteUser(member(812, 60));
    s.enter();
    // Brings both members into the room before their views are started.
    s.control->flush();
    s.cloud->startRemoteView("811", nullptr);
    s.cloud->startRemoteView("812", nullptr);
    QCOMPARE(
        s.cloud->setRemoteVideoRenderCallback("812", TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, &s.render),
        0);
    // 811 ticks as fast as 812 but has no render callback yet.
    QVERIFY(s.render.waitForCount("812", 10));
    // Ten frames of 812 serve as the measure of time, which needs no fixed sleep: 811 runs at the
    // same rate and would have shown up by now.
    QCOMPARE(s.render.count("811"), 0);

    QCOMPARE(
        s.cloud->setRemoteVideoRenderCallback("811", TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, &s.render),
        0);
    QVERIFY(s.render.waitForCount("811", 1));
    const CopiedFrame frame = s.render.first("811");
    QCOMPARE(frame.width, 320u);
    QCOMPARE(frame.height, 240u);
    // I420 takes one byte per pixel for Y and a quarter of that for each of U and V: 76800 + 19200
    // + 19200 = 115200 bytes.
    QCOMPARE(frame.length, 320u * 240u * 3u / 2u);
    std::vector<uint8_t> expected(frame.length);
    // The planes lie one behind the other without padding: Y at 0, U at 76800, V at 96000, with
    // strides of 320, 160 and 160.
    synthrtc::fillPattern(
        {expected.data(), expected.data() + 320 * 240, expected.data() + 320 * 240 + 160 * 120, 320, 160, 160}, 320,
        240, 811, 0);
    QVERIFY(frame.data == expected);

    s.cloud->stopRemoteView("811");
    // Taken after stopRemoteView has returned. The equal count below therefore demands that no
    // frame of 811 is delivered later than that return.
    const int stopped = s.render.count("811");
    // waitForCount counts from the beginning, so ten further frames are asked for by adding the
    // present count.
    QVERIFY(s.render.waitForCount("812", s.render.count("812") + 10));
    QCOMPARE(s.render.count("811"), stopped);
    QVERIFY(s.render.frames.threads().count(std::this_thread::get_id()) == 0);
}

void TestTrtcStandIn::localFramesWhilePreviewing()
{
    synthrtc::setDefaults(steadyDefaults());
    Session s;
    // The camera runs at 60 frames per second, the rate given to member 813 below, so the two can
    // be compared.
    s.control->setLocalVideoFormat(320, 240, 0, 60);
    QCOMPARE(s.cloud->setLocalVideoRenderCallback(TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, &s.render), 0);
    s.cloud->startLocalPreview(nullptr);
    QVERIFY(s.render.waitForCount("", 3));
    s.cloud->muteLocalVideo(true);
    // Read after the mute call has returned; the preview itself is not stopped, so only the mute
    // can hold the frames back.
    const int muted = s.render.count("");
    // A member at the same rate as the camera shows time passing.
    s.control->addRemoteUser(member(813, 60));
    // Must be set before entering, because the callback registers rendering at the moment the
    // member's video is announced.
    s.callback.autoRender = &s.render;
    s.enter();
    QVERIFY(s.render.waitForCount("813", 10));
    QCOMPARE(s.render.count(""), muted);
}

void TestTrtcStandIn::shortBufferFrame()
{
    synthrtc::setDefaults(steadyDefaults());
    Session s;
    s.callback.autoRender = &s.render;
    // Asked for before the member exists and before the room is entered, so that it applies to the
    // first frame 821 sends.
    s.control->sendMalformedFrame(821, synthrtc::MalformedFrame::ShortBuffer);
    s.control->addRemoteUser(member(821, 60));
    s.enter();
    QVERIFY(s.render.waitForCount("821", 2));
    const auto lines = s.render.frames.linesStartingWith("frame '821' ");
    // 76800 bytes are just the Y plane of 320x240. Width and height still claim a full picture, so
    // a receiver can tell only by the length. The next frame is whole again, with 115200 bytes.
    QCOMPARE(lines[0], std::string("frame '821' 320x240 76800"));
    QCOMPARE(lines[1], std::string("frame '821' 320x240 115200"));
}

void TestTrtcStandIn::destroyStopsEveryThread()
{
    // Turns on as much activity as possible before the destruction: member frames, own camera
    // frames, statistics every 5 ms and volume reports every 5 ms.
    synthrtc::Defaults defaults = steadyDefaults();
    defaults.periodicReports = true;
    defaults.timing.statsPeriodMs = 5;
    synthrtc::setDefaults(defaults);
    // On the heap, so that the test can end the session itself and look at the process afterwards.
    auto *s = new Session;
    s->callback.autoRender = &s->render;
    s->control->addRemoteUser(member(831, 60));
    QCOMPARE(
        s->cloud->setLocalVideoRenderCallback(TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, &s->render), 0);
    s->cloud->startLocalPreview(nullptr);
    s->cloud->enableAudioVolumeEvaluation(5);
    s->enter();
    QVERIFY(s->render.waitForCount("831", 3));
    QVERIFY(s->render.waitForCount("", 3));
    // Entering and the one member account for four lines, so more than ten means that periodic
    // reports are arriving as well.
    QVERIFY(s->callback.events.waitFor([](const std::vector<std::string> &lines) { return lines.size() > 10; }));
    // Shows that the name prefix really finds the threads; without this the check after the
    // destruction could pass by looking for the wrong name.
    QVERIFY(rtctest::hasThreadStartingWith(QStringLiteral("trtc-")));

    delete s; // destroys the shared instance
    QVERIFY2(!rtctest::hasThreadStartingWith(QStringLiteral("trtc-")),
        qPrintable(rtctest::threadNames().join(QLatin1Char(' '))));
    QVERIFY(synthrtc::trtcController() == nullptr);
}

void TestTrtcStandIn::journalIsVerbatim()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    // Drops the calls made while the session was set up, such as addCallback, so the list starts
    // with the first call below.
    s.control->clearJournal();
    s.cloud->setLogDirPath("/tmp/trtc logs");
    TRTCVideoEncParam encoder;
    encoder.videoResolution = TRTCVideoResolution_320_240;
    encoder.videoFps = 15;
    encoder.videoBitrate = 550;
    s.cloud->setVideoEncoderParam(encoder);
    s.enter();
    s.cloud->muteRemoteAudio("7", false);
    s.cloud->enableAudioVolumeEvaluation(200);
    s.cloud->setLocalVideoRenderCallback(TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, &s.render);
    s.cloud->startLocalPreview(nullptr);
    s.cloud->exitRoom();

    // Calls stand in the order made, entered at the call and not when their effect comes, since
    // the clock never moves here. Enumerations appear as numbers: 56 is the 320x240 resolution, 20
    // the anchor role, 0 the video call scene. Pointers appear as a word, and the signature is
    // replaced so that it cannot reach a journal.
    const std::vector<std::string> expected = {
        "setLogDirPath(/tmp/trtc logs)",
        "setVideoEncoderParam(56, 0, 15, 550, 0, false)",
        "enterRoom(1400000001, 7, <userSig>, 1234, 20, 0)",
        "muteRemoteAudio(7, false)",
        "enableAudioVolumeEvaluation(200)",
        "setLocalVideoRenderCallback(1, 1, callback)",
        "startLocalPreview(null)",
        "exitRoom()",
    };
    QCOMPARE(s.control->journal(), expected);
}

void TestTrtcStandIn::volumeEvaluationInterval_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<int>("reportsPerSecond");
    QTest::addColumn<std::string>("report");
    // One second holds 1000 / 200 = 5 reports. The levels fit value * 100 / 255 rounded down: 150
    // gives 58 and 90 gives 35. The total is the loudest level, 58, not the sum of 93.
    QTest::newRow("200 ms, microphone on") << 200 << true << 5 << std::string("volume count=2 total=58 ''=58 '841'=35");
    QTest::newRow("500 ms, microphone off")
        << 500 << false << 2 << std::string("volume count=2 total=35 ''=0 '841'=35");
    // An interval of 0 turns the evaluation off, so no report is expected and the report column is
    // not used.
    QTest::newRow("off") << 0 << true << 0 << std::string();
}

void TestTrtcStandIn::volumeEvaluationInterval()
{
    QFETCH(int, interval);
    QFETCH(bool, microphone);
    QFETCH(int, reportsPerSecond);
    QFETCH(std::string, report);
    synthrtc::setDefaults(manualDefaults());
    Session s;
    synthrtc::RemoteUser speaker = member(841);
    speaker.video = false;
    speaker.volume = 90;
    s.control->addRemoteUser(speaker);
    // User 0 is the own microphone, the one reported with an empty id.
    s.control->setVolume(0, 150);
    s.enter();
    s.control->flush();
    // The own level counts only while local audio runs; without it the report says 0 although the
    // volume was set to 150.
    if (microphone)
        s.cloud->startLocalAudio();
    s.cloud->enableAudioVolumeEvaluation(uint32_t(interval));
    s.callback.events.clear();
    // Starts from an emptied recorder, so exactly one second of reports is counted.
    s.control->advance(1000);
    const auto reports = s.callback.events.linesStartingWith("volume ");
    QCOMPARE(int(reports.size()), reportsPerSecond);
    if (!reports.empty())
        QCOMPARE(reports.front(), report);
}

void TestTrtcStandIn::deviceChanges_data()
{
    // The device kind travels as an int, which needs no metatype declaration of its own, and is
    // converted back in deviceChanges().
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("removedId");
    QTest::addColumn<std::string>("added");
    QTest::addColumn<std::string>("removed");
    // The expected lines end in type and state: type 0 is a microphone, 1 a speaker, 2 a camera,
    // and state 0 means added, 1 removed.
    QTest::newRow("microphone") << int(synthrtc::DeviceKind::Microphone) << std::string("synthetic-microphone-0")
                                << std::string("device usb-1 0 0") << std::string("device synthetic-microphone-0 0 1");
    QTest::newRow("speaker") << int(synthrtc::DeviceKind::Speaker) << std::string("synthetic-speaker-0")
                             << std::string("device usb-1 1 0") << std::string("device synthetic-speaker-0 1 1");
    QTest::newRow("camera") << int(synthrtc::DeviceKind::Camera) << std::string("synthetic-camera-0")
                            << std::string("device usb-1 2 0") << std::string("device synthetic-camera-0 2 1");
}

void TestTrtcStandIn::deviceChanges()
{
    QFETCH(int, kind);
    QFETCH(std::string, removedId);
    QFETCH(std::string, added);
    QFETCH(std::string, removed);
    synthrtc::setDefaults(manualDefaults());
    Session s;
    const auto deviceKind = synthrtc::DeviceKind(kind);
    s.control->addDevice(deviceKind, "usb-1", "USB device");
    // Removes the device that was there from the start. Adding before removing leaves exactly one,
    // usb-1, which is what the list is checked for.
    s.control->removeDevice(deviceKind, removedId);
    s.control->flush();
    QCOMPARE(s.callback.events.lines(), (std::vector<std::string> {added, removed}));

    ITRTCDeviceCollection *list = deviceKind == synthrtc::DeviceKind::Microphone ? s.cloud->getMicDevicesList()
        : deviceKind == synthrtc::DeviceKind::Speaker                            ? s.cloud->getSpeakerDevicesList()
                                                                                 : s.cloud->getCameraDevicesList();
    QCOMPARE(list->getCount(), 1u);
    QCOMPARE(str(list->getDevicePID(0)), std::string("usb-1"));
    QCOMPARE(str(list->getDeviceName(0)), std::string("USB device"));
    // An index past the end gives an empty string and not a null pointer, which str() would have
    // shown as "null".
    QCOMPARE(str(list->getDevicePID(5)), std::string());
    // The list belongs to the caller, who gives it back through release.
    list->release();
}

void TestTrtcStandIn::speedTestSequence()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    // Each number is the quality of one result, so three numbers make three reports that count up
    // to 3: "speed 3 1 3" is quality 3, first of three.
    s.control->setSpeedTestSequence({3, 1, 2});
    s.cloud->startSpeedTest(1400000001, "7", "sig");
    s.control->flush();
    QCOMPARE(s.callback.events.lines(), (std::vector<std::string> {"speed 3 1 3", "speed 1 2 3", "speed 2 3 3"}));

    // A stopped test reports nothing more.
    s.callback.events.clear();
    s.cloud->startSpeedTest(1400000001, "7", "sig");
    // Stopped before the clock has moved, so not even the first result may come through.
    s.cloud->stopSpeedTest();
    s.control->flush();
    QVERIFY(s.callback.events.lines().empty());
}

void TestTrtcStandIn::reportsAndConnection()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    s.enter();
    s.control->flush();
    // Removes the line for entering the room, which is not part of the list compared below.
    s.callback.events.clear();
    synthrtc::StatsReport stats;
    stats.totalCpuPercent = 90;
    stats.sentFrameRate = 5;
    s.control->reportStatistics(stats);
    // Only the stream is taken away; the frame rate of 5 stays set, yet the second line has no fps
    // because the local array is then empty.
    stats.hasLocalStream = false;
    s.control->reportStatistics(stats);
    // The first argument is the own user, with uid 0, and the second the list of members, which
    // may be empty.
    s.control->reportNetworkQuality({0, 2, 2}, {});
    s.control->reportNetworkQuality({0, 1, 1}, {{851, 3, 3}, {852, 4, 4}});
    s.control->interruptConnection();
    s.control->loseConnection();
    s.control->recoverConnection();
    // Raises its error with a code and a text of its own, while raiseError passes on what the test
    // gives it.
    s.control->makeCameraBusy();
    s.control->raiseError(-1302, "mic");
    // One flush delivers what the nine calls above have queued, in the order of the calls.
    s.control->flush();
    const std::vector<std::string> expected = {
        "statistics cpu=90 local=1 fps=5",
        "statistics cpu=90 local=0",
        "quality local=2 count=0",
        "quality local=1 count=2 851=3 852=4",
        "reconnecting",
        "lost",
        "recovered",
        "error -1316 camera occupied",
        "error -1302 mic",
    };
    QCOMPARE(s.callback.events.lines(), expected);
}

void TestTrtcStandIn::backgroundMusic()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    s.control->setMixingLengthMs(1000);
    s.cloud->playBGM("/tmp/song.mp3");
    QCOMPARE(s.cloud->getBGMDuration("/tmp/song.mp3"), 1000u);
    // Plays 300 of the 1000 ms. The 5000 ms that pass during the pause do not count, so 700 ms
    // remain after resuming: 699 are still silent and the last one completes the song.
    s.control->advance(300);
    s.cloud->pauseBGM();
    s.control->advance(5000);
    QVERIFY(s.callback.events.lines().empty());
    s.cloud->resumeBGM();
    s.control->advance(699);
    QVERIFY(s.callback.events.lines().empty());
    s.control->advance(1);
    QCOMPARE(s.callback.events.lines(), std::vector<std::string> {"bgmComplete 0"});

    s.cloud->playBGM("/tmp/song.mp3");
    s.cloud->stopBGM();
    s.control->flush();
    // The size is still 1, from the first song: a stopped song does not report completion.
    QCOMPARE(s.callback.events.lines().size(), size_t(1));
}

void TestTrtcStandIn::scenarioFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("members");
    // Covers both spellings of a uid, as text and as a number. The channel "*" stands for channels
    // that have no entry of their own.
    QTest::newRow("members") << QByteArray(
        R"({"channels":{"*":[{"uid":"20001","name":"Mia","fps":10},{"uid":30001,"video":false}]}})")
                             << true << 2;
    // An empty list is valid and differs from a missing channel: usersFor() must return a list
    // with no members, not null.
    QTest::newRow("no members") << QByteArray(R"({"channels":{"50001":[]}})") << true << 0;
    QTest::newRow("not json") << QByteArray("{\"channels\":") << false << 0;
    QTest::newRow("no channels") << QByteArray(R"({"members":[]})") << false << 0;
    QTest::newRow("members not a list") << QByteArray(R"({"channels":{"*":{"uid":1}}})") << false << 0;
    QTest::newRow("uid missing") << QByteArray(R"({"channels":{"*":[{"name":"x"}]}})") << false << 0;
    QTest::newRow("uid zero") << QByteArray(R"({"channels":{"*":[{"uid":0}]}})") << false << 0;
    QTest::newRow("uid not a number") << QByteArray(R"({"channels":{"*":[{"uid":"abc"}]}})") << false << 0;
    // A stride of 100 cannot hold a row 320 pixels wide, so the file is refused when loaded and
    // not later, when a frame is built.
    QTest::newRow("stride below width") << QByteArray(R"({"channels":{"*":[{"uid":1,"width":320,"strideY":100}]}})")
                                        << false << 0;
    QTest::newRow("size out of range") << QByteArray(R"({"channels":{"*":[{"uid":1,"width":100000}]}})") << false << 0;
    QTest::newRow("video not a flag") << QByteArray(R"({"channels":{"*":[{"uid":1,"video":"yes"}]}})") << false << 0;
}

void TestTrtcStandIn::scenarioFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);
    QFETCH(int, members);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("scenario.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    synthrtc::Scenario scenario;
    // A marker that is there before loading; finding it after a failure shows that the scenario
    // was left as it was.
    scenario.channels["kept"] = {};
    std::string error;
    QCOMPARE(synthrtc::Scenario::loadFile(file.fileName().toStdString(), scenario, &error), valid);
    if (!valid) {
        QVERIFY(!error.empty());
        QCOMPARE(scenario.channels.count("kept"), size_t(1)); // a bad file changes nothing
        return;
    }
    // In the "members" row this channel is found through "*", in the "no members" row through its
    // own entry.
    const auto *users = scenario.usersFor("50001");
    QVERIFY(users != nullptr);
    QCOMPARE(int(users->size()), members);
    if (members == 2) {
        QCOMPARE((*users)[0].uid, 20001u);
        QCOMPARE((*users)[0].name, std::string("Mia"));
        QCOMPARE((*users)[0].fps, 10);
        QCOMPARE((*users)[1].video, false);
    }
}

void TestTrtcStandIn::developScenarioServesLessonMembers()
{
    const QString scenarioPath = QFINDTESTDATA("../../tools/apiserver/data/rtc-scenario.json");
    const QString samplePath = QFINDTESTDATA("../../tools/apiserver/data/sample-data.json");
    // QFINDTESTDATA returns an empty path when a file is not found, so a moved file fails here
    // with a clear cause.
    QVERIFY(!scenarioPath.isEmpty() && !samplePath.isEmpty());
    synthrtc::Scenario scenario;
    std::string error;
    QVERIFY2(synthrtc::Scenario::loadFile(scenarioPath.toStdString(), scenario, &error), error.c_str());

    // Every sample lesson's channel holds its teacher and students, so each class window shows them.
    QFile sample(samplePath);
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QJsonArray lessons
        = QJsonDocument::fromJson(sample.readAll()).object().value(QStringLiteral("lessons")).toArray();
    // With no lessons the loop below would check nothing and the test would still pass.
    QVERIFY(!lessons.isEmpty());
    for (const QJsonValue &value : lessons) {
        const QJsonObject lesson = value.toObject();
        // Sets are compared because the order in the two files does not matter, while a missing or
        // an extra member does. An id that is not a number becomes 0, a uid the loader refuses, so
        // the comparison then fails.
        std::set<uint32_t> expected {lesson.value(QStringLiteral("teacher")).toString().toUInt()};
        for (const QJsonValue &student : lesson.value(QStringLiteral("students")).toArray())
            expected.insert(student.toString().toUInt());
        std::set<uint32_t> listed;
        // Searches the channels directly and not through usersFor(), so "*" cannot cover for a
        // lesson without a channel of its own.
        const auto it = scenario.channels.find(lesson.value(QStringLiteral("id")).toString().toStdString());
        QVERIFY(it != scenario.channels.end());
        for (const synthrtc::RemoteUser &user : it->second)
            listed.insert(user.uid);
        QCOMPARE(listed, expected);
    }

    // The own user is not its own remote member.
    synthrtc::Defaults defaults = manualDefaults();
    // Has to be part of the defaults before the session is made, since no member is added by hand
    // in this test.
    defaults.scenario = scenario;
    synthrtc::setDefaults(defaults);
    Session s;
    // Enters as 20001, the id that must then be absent from the remote members; only 30001 is
    // announced. The room number serves as the channel name.
    s.enter(1400000001, "20001", 50001);
    s.control->flush();
    QCOMPARE(s.callback.events.lines(),
        (std::vector<std::string> {"enterRoom 100", "remoteEnter 30001", "video 30001 1", "audio 30001 1"}));
}

void TestTrtcStandIn::microphoneTestReportsLevels()
{
    synthrtc::setDefaults(manualDefaults());
    Session s;
    s.control->setVolume(0, 150);
    // No room is entered and no local audio started: the microphone test works without either.
    s.cloud->startMicDeviceTest(100);
    s.control->advance(300);
    s.cloud->stopMicDeviceTest();
    s.control->advance(300);
    // 300 ms at one report per 100 ms give three lines, and the 300 ms after the stop add none.
    // The volume of 150 is reported as 58, as in the volume reports.
    QCOMPARE(s.callback.events.lines(), std::vector<std::string>(3, "micTest 58"));
}

PELTO_QTEST_GUILESS_MAIN(TestTrtcStandIn)
#include "tst_trtcstandin.moc"
