// The live back-end's devices: GStreamer's device monitor seen through a device provider of the
// test's own, plugged and unplugged at will, and the plug events both engine kinds report from it.
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/trtc/ITRTCCloud.h"
#include "platform/rtc/webrtc/LiveDeviceMonitor.h"
#include "platform/rtc/webrtc/LiveDeviceTest.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "platform/rtc/webrtc/LivePattern.h"
#include "platform/rtc/webrtc/LiveSources.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gst/gst.h>

extern "C" agora::rtc::IRtcEngine *createAgoraRtcEngine();

using liveRtc::LiveDevice;
using liveRtc::LiveDeviceMonitor;
using liveRtc::SourceKind;

// --- A device provider whose devices the test plugs in and pulls out ---------------------------

struct PeltoFakeDevice
{
    GstDevice parent;
};
struct PeltoFakeDeviceClass
{
    GstDeviceClass parentClass;
};
G_DEFINE_TYPE(PeltoFakeDevice, pelto_fake_device, GST_TYPE_DEVICE)

static GstElement *fakeCreateElement(GstDevice *, const gchar *name)
{
    return gst_element_factory_make("fakesrc", name);
}

static void pelto_fake_device_class_init(PeltoFakeDeviceClass *klass)
{
    GST_DEVICE_CLASS(klass)->create_element = fakeCreateElement;
}

static void pelto_fake_device_init(PeltoFakeDevice *) { }

struct PeltoFakeProvider
{
    GstDeviceProvider parent;
};
struct PeltoFakeProviderClass
{
    GstDeviceProviderClass parentClass;
};
G_DEFINE_TYPE(PeltoFakeProvider, pelto_fake_provider, GST_TYPE_DEVICE_PROVIDER)

static gboolean fakeStart(GstDeviceProvider *)
{
    return TRUE;
}

static void fakeStop(GstDeviceProvider *) { }

static void pelto_fake_provider_class_init(PeltoFakeProviderClass *klass)
{
    GstDeviceProviderClass *provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->start = fakeStart;
    provider->stop = fakeStop;
    gst_device_provider_class_set_static_metadata(
        provider, "Test devices", "Source/Sink/Audio/Video", "Devices plugged by the test", "pelto");
}

static void pelto_fake_provider_init(PeltoFakeProvider *) { }

static gboolean registerFakeProvider(GstPlugin *plugin)
{
    return gst_device_provider_register(plugin, "peltofakedevices", GST_RANK_PRIMARY, pelto_fake_provider_get_type());
}

namespace {

GstDeviceProvider *fakeProvider()
{
    static GstDeviceProvider *provider = [] {
        gst_init(nullptr, nullptr);
        gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "peltofakedevices", "Test devices",
            registerFakeProvider, "1.0", "LGPL", "pelto", "pelto", "pelto");
        return gst_device_provider_factory_get_by_name("peltofakedevices");
    }();
    return provider;
}

// A device of the given class; an empty path makes a device without an id.
GstDevice *makeDevice(const char *klass, const char *path, const char *name)
{
    GstStructure *props = gst_structure_new_empty("properties");
    if (path[0] != '\0')
        gst_structure_set(props, "device.path", G_TYPE_STRING, path, nullptr);
    GstCaps *caps = gst_caps_new_any();
    auto *device = GST_DEVICE(g_object_new(pelto_fake_device_get_type(), "display-name", name, "caps", caps,
        "device-class", klass, "properties", props, nullptr));
    gst_caps_unref(caps);
    gst_structure_free(props);
    return device;
}

// Plugged devices by path, so that the test can pull them out again.
class Rack
{
public:
    ~Rack()
    {
        for (auto &entry : m_devices)
            gst_device_provider_device_remove(fakeProvider(), entry.second);
        for (auto &entry : m_devices)
            gst_object_unref(entry.second);
    }
    void plug(const char *klass, const char *path, const char *name)
    {
        GstDevice *device = makeDevice(klass, path, name);
        gst_object_ref(device); // device_add sinks the floating reference; the rack keeps one of its own
        gst_device_provider_device_add(fakeProvider(), device);
        m_devices.emplace_back(path, device);
    }
    void unplug(const char *path)
    {
        for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
            if (it->first == path) {
                gst_device_provider_device_remove(fakeProvider(), it->second);
                gst_object_unref(it->second);
                m_devices.erase(it);
                return;
            }
        }
    }

private:
    std::vector<std::pair<std::string, GstDevice *>> m_devices;
};

struct Change
{
    int kind;
    std::string id;
    bool added;
};

class Changes
{
public:
    void add(int kind, const std::string &id, bool added)
    {
        QMutexLocker lock(&m_mutex);
        m_changes.push_back({kind, id, added});
    }
    std::vector<Change> list()
    {
        QMutexLocker lock(&m_mutex);
        return m_changes;
    }
    bool has(int kind, const std::string &id, bool added)
    {
        for (const Change &change : list()) {
            if (change.kind == kind && change.id == id && change.added == added)
                return true;
        }
        return false;
    }
    int count(const std::string &id)
    {
        int n = 0;
        for (const Change &change : list())
            n += change.id == id ? 1 : 0;
        return n;
    }

private:
    QMutex m_mutex;
    std::vector<Change> m_changes;
};

bool listed(const std::vector<LiveDevice> &devices, int kind, const std::string &id)
{
    for (const LiveDevice &device : devices) {
        if (device.kind == kind && device.id == id)
            return true;
    }
    return false;
}

// The Agora kind's device events, by this test's device kinds (1 speaker, 2 microphone, 3 camera).
class AgoraDeviceHandler : public agora::rtc::IRtcEngineEventHandler
{
public:
    void onAudioDeviceStateChanged(const char *deviceId, int deviceType, int deviceState) override
    {
        changes.add(deviceType == agora::rtc::AUDIO_PLAYOUT_DEVICE ? 1 : 2, deviceId,
            deviceState == agora::rtc::MEDIA_DEVICE_STATE_ACTIVE);
    }
    void onVideoDeviceStateChanged(const char *deviceId, int, int deviceState) override
    {
        changes.add(3, deviceId, deviceState == agora::rtc::MEDIA_DEVICE_STATE_ACTIVE);
    }
    Changes changes;
};

class TrtcDeviceHandler : public ITRTCCloudCallback
{
public:
    void onDeviceChange(const char *deviceId, TRTCDeviceType type, TRTCDeviceState state) override
    {
        const int kind = type == TRTCDeviceTypeSpeaker ? 1 : type == TRTCDeviceTypeMic ? 2 : 3;
        changes.add(kind, deviceId, state == TRTCDeviceStateAdd);
    }
    Changes changes;
};

// A mono 16-bit 48 kHz WAV of a 440 Hz sine at the given amplitude (0: digital silence).
bool writeWav(const QString &path, double amplitude, int ms)
{
    const int rate = 48000;
    const int samples = rate * ms / 1000;
    QByteArray data;
    data.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const auto value = qint16(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * 440.0 * i / rate)));
        data.append(char(value & 0xFF)).append(char((value >> 8) & 0xFF));
    }
    QByteArray wav;
    const auto le = [&wav](quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((value >> (8 * i)) & 0xFF));
    };
    wav.append("RIFF");
    le(quint32(36 + data.size()), 4);
    wav.append("WAVEfmt ");
    le(16, 4); // format chunk size
    le(1, 2); // PCM
    le(1, 2); // mono
    le(rate, 4);
    le(rate * 2, 4); // bytes per second
    le(2, 2); // bytes per frame
    le(16, 2); // bits per sample
    wav.append("data");
    le(quint32(data.size()), 4);
    wav.append(data);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

// Level reports of a device check, as the engines hand them on.
class Levels
{
public:
    void add(int level)
    {
        QMutexLocker lock(&m_mutex);
        m_levels.push_back(level);
    }
    std::vector<int> list()
    {
        QMutexLocker lock(&m_mutex);
        return m_levels;
    }

private:
    QMutex m_mutex;
    std::vector<int> m_levels;
};

class AgoraLevelHandler : public agora::rtc::IRtcEngineEventHandler
{
public:
    void onAudioVolumeIndication(const agora::rtc::AudioVolumeInfo *speakers, unsigned int count, int) override
    {
        for (unsigned int i = 0; i < count; ++i) {
            if (speakers[i].uid == 0)
                microphone.add(int(speakers[i].volume));
        }
    }
    Levels microphone;
};

class TrtcLevelHandler : public ITRTCCloudCallback
{
public:
    void onTestMicVolume(uint32_t volume) override { microphone.add(int(volume)); }
    void onTestSpeakerVolume(uint32_t volume) override { speaker.add(int(volume)); }
    Levels microphone;
    Levels speaker;
};

} // namespace

// Opens a pipe for writing without waiting, again and again once armed, so that a reader blocked
// in opening it gets through (and then reads its end).
class PipeUnblocker
{
public:
    explicit PipeUnblocker(const QByteArray &path)
        : m_path(path)
        , m_thread([this] {
            while (!m_done) {
                if (m_armed) {
                    const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                        ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    { }
    ~PipeUnblocker()
    {
        m_done = true;
        m_thread.join();
    }
    void arm() { m_armed = true; }

private:
    const QByteArray m_path;
    std::atomic<bool> m_armed {false};
    std::atomic<bool> m_done {false};
    std::thread m_thread;
};

// Whether a thread of this process waits in opening a pipe for the other end.
bool threadWaitsForPipePartner()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        if (wchan.open(QIODevice::ReadOnly) && wchan.readAll().trimmed() == "wait_for_partner")
            return true;
    }
    return false;
}

class TestLiveDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void monitorFollowsPlugging();
    void testPatternWatchesSpeakersOnly();
    void enginesReportPlugging_data();
    void enginesReportPlugging();
    void deviceChecks_data();
    void deviceChecks();
    void deviceOpenDoesNotHoldTheCaller_data();
    void deviceOpenDoesNotHoldTheCaller();
    void cameraCheckShowsThePicture();
    void enginesMeasureDeviceChecks_data();
    void enginesMeasureDeviceChecks();
};

void TestLiveDevices::initTestCase()
{
    QVERIFY(fakeProvider() != nullptr);
}

void TestLiveDevices::monitorFollowsPlugging()
{
    Rack rack;
    rack.plug("Video/Source", "/dev/pelto-cam0", "Desk camera");
    Changes changes;
    LiveDeviceMonitor monitor(SourceKind::Devices,
        [&changes](const LiveDevice &device, bool added) { changes.add(device.kind, device.id, added); });
    bool watching = false;
    const std::vector<LiveDevice> present = monitor.start(&watching);
    QVERIFY(watching);
    QVERIFY(listed(present, 3, "/dev/pelto-cam0"));
    QVERIFY(!listed(present, 3, "testpattern"));
    // What was present at the start is not announced again.
    QCOMPARE(changes.count("/dev/pelto-cam0"), 0);

    rack.plug("Audio/Source", "/dev/pelto-mic0", "Headset microphone");
    rack.plug("Audio/Sink", "/dev/pelto-spk0", "Headset");
    rack.plug("Audio/Source", "", "No id"); // nothing to select it by: not a device for the engines
    rack.plug("Video/Sink", "/dev/pelto-screen0", "Screen"); // none of the three kinds
    rack.unplug("/dev/pelto-cam0");
    rack.unplug("/dev/pelto-mic0");
    QVERIFY(changes.has(2, "/dev/pelto-mic0", true));
    QVERIFY(changes.has(1, "/dev/pelto-spk0", true));
    QVERIFY(changes.has(3, "/dev/pelto-cam0", false));
    QVERIFY(changes.has(2, "/dev/pelto-mic0", false));
    QCOMPARE(int(changes.list().size()), 4);

    // After stop, nothing more is told.
    monitor.stop();
    rack.plug("Video/Source", "/dev/pelto-cam1", "Second camera");
    QCOMPARE(changes.count("/dev/pelto-cam1"), 0);
}

void TestLiveDevices::testPatternWatchesSpeakersOnly()
{
    Rack rack;
    rack.plug("Video/Source", "/dev/pelto-cam0", "Desk camera");
    Changes changes;
    LiveDeviceMonitor monitor(SourceKind::TestPattern,
        [&changes](const LiveDevice &device, bool added) { changes.add(device.kind, device.id, added); });
    const std::vector<LiveDevice> present = monitor.start();
    // The pattern and the tone are the only camera and microphone, never hardware left unused.
    QVERIFY(listed(present, 3, "testpattern"));
    QVERIFY(listed(present, 2, "testtone"));
    QVERIFY(!listed(present, 3, "/dev/pelto-cam0"));
    // A machine without sound output still has a speaker to choose, and choosing it plays nowhere.
    QVERIFY(listed(present, 1, liveRtc::kSilentSpeakerId));
    QCOMPARE(present.back().id, std::string(liveRtc::kSilentSpeakerId));
    liveRtc::LiveMediaConfig config;
    config.source = SourceKind::TestPattern;
    config.speakerId = liveRtc::kSilentSpeakerId;
    QCOMPARE(liveRtc::audioSinkText(config, true), std::string("fakesink sync=true"));
    rack.plug("Audio/Source", "/dev/pelto-mic0", "Headset microphone");
    rack.plug("Audio/Sink", "/dev/pelto-spk0", "Headset");
    QVERIFY(changes.has(1, "/dev/pelto-spk0", true));
    QCOMPARE(changes.count("/dev/pelto-mic0"), 0);
}

void TestLiveDevices::enginesReportPlugging_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("agora-kind") << 4;
    QTest::newRow("tencent-kind") << 5;
}

void TestLiveDevices::enginesReportPlugging()
{
    QFETCH(int, kind);
    const liveRtc::LiveMediaConfig before = liveRtc::liveMediaConfig();
    liveRtc::LiveMediaConfig live;
    live.enabled = true;
    live.source = SourceKind::Devices;
    liveRtc::setLiveMediaConfig(live);
    Rack rack;
    rack.plug("Video/Source", "/dev/pelto-cam0", "Desk camera");

    Changes *changes = nullptr;
    std::vector<std::string> cameras;
    AgoraDeviceHandler agoraHandler;
    TrtcDeviceHandler trtcHandler;
    agora::rtc::IRtcEngine *engine = nullptr;
    ITRTCCloud *cloud = nullptr;
    if (kind == 4) {
        engine = createAgoraRtcEngine();
        agora::rtc::RtcEngineContext context;
        context.appId = "00000000000000000000000000000001";
        context.eventHandler = &agoraHandler;
        QCOMPARE(engine->initialize(context), 0);
        changes = &agoraHandler.changes;
        void *manager = nullptr;
        QCOMPARE(engine->queryInterface(agora::rtc::AGORA_IID_VIDEO_DEVICE_MANAGER, &manager), 0);
        auto *videoDevices = static_cast<agora::rtc::IVideoDeviceManager *>(manager);
        agora::rtc::IVideoDeviceCollection *list = videoDevices->enumerateVideoDevices();
        for (int i = 0; list != nullptr && i < list->getCount(); ++i) {
            char name[agora::rtc::MAX_DEVICE_ID_LENGTH] = {};
            char id[agora::rtc::MAX_DEVICE_ID_LENGTH] = {};
            if (list->getDevice(i, name, id) == 0)
                cameras.emplace_back(id);
        }
        if (list != nullptr)
            list->release();
        videoDevices->release();
    } else {
        cloud = getTRTCShareInstance();
        cloud->addCallback(&trtcHandler);
        changes = &trtcHandler.changes;
        ITRTCDeviceCollection *list = cloud->getCameraDevicesList();
        for (uint32_t i = 0; list != nullptr && i < list->getCount(); ++i)
            cameras.emplace_back(list->getDevicePID(i));
        if (list != nullptr)
            list->release();
    }
    QVERIFY(std::find(cameras.begin(), cameras.end(), "/dev/pelto-cam0") != cameras.end());

    rack.plug("Audio/Source", "/dev/pelto-mic0", "Headset microphone");
    rack.unplug("/dev/pelto-cam0");
    QTRY_VERIFY(changes->has(2, "/dev/pelto-mic0", true));
    QTRY_VERIFY(changes->has(3, "/dev/pelto-cam0", false));

    if (engine != nullptr)
        engine->release(true);
    if (cloud != nullptr) {
        cloud->removeCallback(&trtcHandler);
        destroyTRTCShareInstance();
    }
    liveRtc::setLiveMediaConfig(before);
}

void TestLiveDevices::deviceChecks_data()
{
    QTest::addColumn<int>("check");
    QTest::addColumn<double>("amplitude"); // of the speaker check's file; below 0: no such file, 2: not a sound
    QTest::addColumn<bool>("starts");
    QTest::addColumn<int>("minLevel");
    QTest::addColumn<int>("maxLevel");
    const int mic = int(liveRtc::LiveDeviceTest::Check::Microphone);
    const int speaker = int(liveRtc::LiveDeviceTest::Check::Speaker);
    // The tone's sine at 0.4 is about -11 dB, 208 of 255; the file's at 0.5 about -9 dB, 216.
    QTest::newRow("microphone: the test tone") << mic << 0.0 << true << 195 << 220;
    QTest::newRow("speaker: a loud file") << speaker << 0.5 << true << 205 << 225;
    QTest::newRow("speaker: a silent file") << speaker << 0.0 << true << 0 << 0;
    QTest::newRow("speaker: no such file") << speaker << -1.0 << false << 0 << 0;
    QTest::newRow("speaker: not a sound") << speaker << 2.0 << true << 0 << 0;
}

void TestLiveDevices::deviceChecks()
{
    QFETCH(int, check);
    QFETCH(double, amplitude);
    QFETCH(bool, starts);
    QFETCH(int, minLevel);
    QFETCH(int, maxLevel);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sound.wav"));
    if (amplitude >= 0 && amplitude <= 1)
        QVERIFY(writeWav(path, amplitude, 300)); // shorter than the wait: it plays again and again
    if (amplitude > 1) {
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    }
    liveRtc::LiveMediaConfig config;
    config.source = SourceKind::TestPattern;
    config.playout = false;
    liveRtc::LiveDeviceTest test([](const liveRtc::LiveVideoFrame &) {});
    const auto which = liveRtc::LiveDeviceTest::Check(check);
    std::string error;
    QCOMPARE(test.start(which, config, path.toStdString(), &error), starts);
    QCOMPARE(error.empty(), starts);
    if (!starts) {
        QVERIFY(!test.isRunning(which));
        return;
    }
    if (amplitude > 1) {
        // Not a sound: the check fails while it runs, with nothing measured.
        QTRY_VERIFY(test.hasFailed(which));
        QCOMPARE(test.level(which), 0);
    } else {
        // Ten measurements are a second: the loud file of 0.3 s has played again by then.
        const int wanted = amplitude > 0 ? 10 : 3;
        QTRY_VERIFY_WITH_TIMEOUT(test.measurements(which) >= wanted, 5000);
        QVERIFY2(test.level(which) >= minLevel && test.level(which) <= maxLevel, QByteArray::number(test.level(which)));
        QVERIFY(!test.hasFailed(which));
    }
    test.stop(which);
    QVERIFY(!test.isRunning(which));
    QCOMPARE(test.level(which), 0);
}

void TestLiveDevices::deviceOpenDoesNotHoldTheCaller_data()
{
    QTest::addColumn<bool>("ownerGoes");
    QTest::newRow("start returns") << false;
    // The window closes while the device hangs: the checks' owner goes without waiting for it.
    QTest::newRow("owner goes") << true;
}

void TestLiveDevices::deviceOpenDoesNotHoldTheCaller()
{
    QFETCH(bool, ownerGoes);
    // A pipe with no writer blocks whoever opens it, as a busy or slow device blocks its opening.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("device")));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    liveRtc::LiveMediaConfig config;
    config.source = SourceKind::TestPattern;
    config.playout = false;
    // Once the test is done with the pipe, whatever opens it again (the file source may, while it
    // starts) is let through, so that the check can close.
    PipeUnblocker unblocker(fifo);
    auto test = std::make_unique<liveRtc::LiveDeviceTest>([](const liveRtc::LiveVideoFrame &) {});

    std::mutex mutex;
    std::condition_variable changed;
    bool callerFree = false;
    bool freeBeforeTheWriter = false;
    int writerFd = -1;
    // The writer comes when the caller is free again (start() returned, or the owner is gone); should
    // the caller wait for the device, it comes after a long while anyway, so that a faulty build fails
    // instead of hanging. It holds the pipe open (read-write opens never block) until the test ends.
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        freeBeforeTheWriter = changed.wait_for(lock, std::chrono::seconds(20), [&] { return callerFree; });
        writerFd = ::open(fifo.constData(), O_RDWR);
        // A faulty build still waits for the device: its end lets that build go on.
        if (!freeBeforeTheWriter && writerFd >= 0) {
            ::close(writerFd);
            writerFd = -1;
        }
    });
    std::string error;
    const bool started = test->start(liveRtc::LiveDeviceTest::Check::Speaker, config, fifo.toStdString(), &error);
    int closingWhileHung = 0;
    if (ownerGoes) {
        // The checks' thread is inside the device's opening when the owner goes.
        QTRY_VERIFY_WITH_TIMEOUT(threadWaitsForPipePartner(), 10000);
        test.reset();
        closingWhileHung = liveRtc::LiveDeviceTest::closingThreads();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        callerFree = true;
    }
    changed.notify_one();
    writer.join();
    // Before the checks go: the pipe's end lets a waiting read return.
    const auto closeWriter = [&] {
        unblocker.arm();
        if (writerFd >= 0)
            ::close(writerFd);
        writerFd = -1;
    };
    const std::unique_ptr<int, std::function<void(int *)>> closeAtEnd(&writerFd, [&](int *) { closeWriter(); });
    QVERIFY(writerFd >= 0);
    QVERIFY2(started, error.c_str());
    QVERIFY(freeBeforeTheWriter);
    if (ownerGoes) {
        QCOMPARE(closingWhileHung, 1);
        // The device lets go: the checks' thread closes it and ends.
        closeWriter();
        QTRY_COMPARE_WITH_TIMEOUT(liveRtc::LiveDeviceTest::closingThreads(), 0, 20000);
        return;
    }
    QVERIFY(test->isRunning(liveRtc::LiveDeviceTest::Check::Speaker));
    test->stop(liveRtc::LiveDeviceTest::Check::Speaker);
    QVERIFY(!test->isRunning(liveRtc::LiveDeviceTest::Check::Speaker));
}

void TestLiveDevices::cameraCheckShowsThePicture()
{
    liveRtc::LiveMediaConfig config;
    config.source = SourceKind::TestPattern;
    QMutex mutex;
    int frames = 0;
    bool ownPattern = true;
    liveRtc::LiveDeviceTest test([&](const liveRtc::LiveVideoFrame &frame) {
        const synthrtc::I420Planes planes {const_cast<uint8_t *>(frame.y), const_cast<uint8_t *>(frame.u),
            const_cast<uint8_t *>(frame.v), frame.strideY, frame.strideU, frame.strideV};
        const bool ours = liveRtc::showsPatternOf(planes, frame.width, frame.height, 2002)
            && liveRtc::readStamp(planes, frame.width, frame.height).has_value();
        QMutexLocker lock(&mutex);
        ++frames;
        ownPattern = ownPattern && ours && frame.width == config.width && frame.height == config.height;
    });
    test.setOwnUid(2002);
    std::string error;
    QVERIFY2(test.start(liveRtc::LiveDeviceTest::Check::Camera, config, {}, &error), error.c_str());
    QTRY_VERIFY([&] {
        QMutexLocker lock(&mutex);
        return frames >= 5;
    }());
    test.stop(liveRtc::LiveDeviceTest::Check::Camera);
    {
        QMutexLocker lock(&mutex);
        QVERIFY(ownPattern);
    }

    // A camera id that would add elements to the pipeline is refused before anything runs.
    config.source = SourceKind::Devices;
    config.cameraId = "/dev/video0 ! filesink location=/tmp/x";
    QVERIFY(!test.start(liveRtc::LiveDeviceTest::Check::Camera, config, {}, &error));
    QVERIFY(!test.isRunning(liveRtc::LiveDeviceTest::Check::Camera));
}

void TestLiveDevices::enginesMeasureDeviceChecks_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("agora-kind") << 4;
    QTest::newRow("tencent-kind") << 5;
}

// In live mode the engines report what the checks measure, not their scripted levels (150 of 255
// for the microphone, the speaker volume for the speaker).
void TestLiveDevices::enginesMeasureDeviceChecks()
{
    QFETCH(int, kind);
    const liveRtc::LiveMediaConfig before = liveRtc::liveMediaConfig();
    liveRtc::LiveMediaConfig live;
    live.enabled = true;
    live.source = SourceKind::TestPattern;
    live.playout = false;
    liveRtc::setLiveMediaConfig(live);
    QTemporaryDir dir;
    const QString silent = dir.filePath(QStringLiteral("silent.wav"));
    QVERIFY(writeWav(silent, 0.0, 300));
    const auto lastOf = [](Levels &levels, size_t atLeast) {
        const std::vector<int> list = levels.list();
        return list.size() >= atLeast ? list.back() : -1;
    };

    if (kind == 4) {
        AgoraLevelHandler handler;
        agora::rtc::IRtcEngine *engine = createAgoraRtcEngine();
        agora::rtc::RtcEngineContext context;
        context.appId = "00000000000000000000000000000001";
        context.eventHandler = &handler;
        QCOMPARE(engine->initialize(context), 0);
        void *manager = nullptr;
        QCOMPARE(engine->queryInterface(agora::rtc::AGORA_IID_AUDIO_DEVICE_MANAGER, &manager), 0);
        auto *audio = static_cast<agora::rtc::IAudioDeviceManager *>(manager);
        QCOMPARE(audio->startRecordingDeviceTest(50), 0);
        // The first reports may come before the first measurement; the tone settles at about 208.
        QTRY_VERIFY_WITH_TIMEOUT(lastOf(handler.microphone, 3) >= 195, 5000);
        QCOMPARE(audio->stopRecordingDeviceTest(), 0);
        // The speaker check plays a file that exists and is refused one that does not.
        QCOMPARE(audio->startPlaybackDeviceTest(silent.toUtf8().constData()), 0);
        QCOMPARE(audio->stopPlaybackDeviceTest(), 0);
        QVERIFY(audio->startPlaybackDeviceTest(dir.filePath(QStringLiteral("none.wav")).toUtf8().constData()) != 0);
        audio->release();
        engine->release(true);
    } else {
        TrtcLevelHandler handler;
        ITRTCCloud *cloud = getTRTCShareInstance();
        cloud->addCallback(&handler);
        cloud->startMicDeviceTest(50);
        QTRY_VERIFY_WITH_TIMEOUT(lastOf(handler.microphone, 3) >= 76, 5000); // percent of 195
        cloud->stopMicDeviceTest();
        cloud->startSpeakerDeviceTest(silent.toUtf8().constData());
        QTRY_VERIFY_WITH_TIMEOUT(handler.speaker.list().size() >= 4, 5000);
        QCOMPARE(lastOf(handler.speaker, 4), 0);
        cloud->stopSpeakerDeviceTest();
        cloud->removeCallback(&handler);
        destroyTRTCShareInstance();
    }
    liveRtc::setLiveMediaConfig(before);
}

PELTO_QTEST_GUILESS_MAIN(TestLiveDevices)
#include "tst_livedevices.moc"
