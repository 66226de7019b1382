// The live media back-end as the program gets it: a plugin loaded when the first live engine is made.
// Without the plugin a live engine stays synthetic; with it the engine runs live, and only then are the
// GStreamer libraries in the process.
#include "platform/rtc/trtc/SyntheticTrtcCloud.h"
#include "platform/rtc/webrtc/LiveEngine.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace liveRtc;

namespace {

bool gstreamerMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgstreamer-1.0");
}

} // namespace

class TestLiveEngineLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void missingPluginLeavesTheEngineSynthetic();
    void pluginMakesTheEngineLive();
};

void TestLiveEngineLoader::init()
{
    // A server that is never asked: no join happens here.
    LiveMediaConfig config;
    config.enabled = true;
    config.serverUrl = "http://127.0.0.1:9/janus";
    config.source = SourceKind::TestPattern;
    config.playout = false;
    setLiveMediaConfig(config);
}

void TestLiveEngineLoader::missingPluginLeavesTheEngineSynthetic()
{
    QTemporaryDir empty;
    setLiveMediaPluginDirForTesting(empty.path().toStdString());
    for (int i = 0; i < 2; ++i) { // the failed load is not retried
        auto cloud = std::make_unique<synthrtc::SyntheticTrtcCloud>();
        QVERIFY(!cloud->isLive());
    }
    QVERIFY(!gstreamerMapped());
}

void TestLiveEngineLoader::pluginMakesTheEngineLive()
{
    setLiveMediaPluginDirForTesting(PELTO_PLUGIN_DIR);
    QVERIFY(!gstreamerMapped());
    auto cloud = std::make_unique<synthrtc::SyntheticTrtcCloud>();
    QVERIFY(cloud->isLive());
    QVERIFY(gstreamerMapped());
    cloud.reset();
    // The loaded back-end serves later engines.
    cloud = std::make_unique<synthrtc::SyntheticTrtcCloud>();
    QVERIFY(cloud->isLive());
}

PELTO_QTEST_MAIN(TestLiveEngineLoader)
#include "tst_liveengineloader.moc"
