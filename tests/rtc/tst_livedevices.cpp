// The live back-end's devices: GStreamer's device monitor seen through a device provider of the
// test's own, plugged and unplugged at will, and the plug events both engine kinds report from it.
#include "platform/rtc/agora/IAgoraRtcEngine.h"
#include "platform/rtc/trtc/ITRTCCloud.h"
#include "platform/rtc/webrtc/LiveDeviceMonitor.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "tests/support/TestMain.h"

#include <QMutex>
#include <QtTest>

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

} // namespace

class TestLiveDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void monitorFollowsPlugging();
    void testPatternWatchesSpeakersOnly();
    void enginesReportPlugging_data();
    void enginesReportPlugging();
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

PELTO_QTEST_GUILESS_MAIN(TestLiveDevices)
#include "tst_livedevices.moc"
