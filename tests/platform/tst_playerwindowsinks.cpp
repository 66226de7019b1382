// Making a player on a real window system must not probe the window system's video sinks: on a
// machine without a graphics device each probe blocks the GUI thread for seconds. The player
// draws through its own surface, so no window-system sink plugin may even be loaded.
#include "platform/media/IAVPlayerBackend.h"
#include "platform/media/MultimediaLibrary.h"
#include "tests/support/TestMain.h"

#include <QGuiApplication>
#include <QtTest>

#include <cstring>

#include <gst/gst.h>

namespace {

// Names of the loaded plugins that provide a video sink a window can show (the kind probed).
QStringList loadedVideoSinkPlugins()
{
    QStringList names;
    GList *features = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    for (GList *item = features; item != nullptr; item = item->next) {
        auto *factory = GST_ELEMENT_FACTORY(item->data);
        const gchar *klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        if (klass == nullptr || !strstr(klass, "Sink") || !strstr(klass, "Video")
            || !gst_element_factory_has_interface(factory, "GstVideoOverlay"))
            continue;
        GstPlugin *plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
        if (plugin == nullptr)
            continue;
        if (gst_plugin_is_loaded(plugin))
            names << QString::fromUtf8(gst_plugin_get_name(plugin));
        gst_object_unref(plugin);
    }
    gst_plugin_feature_list_free(features);
    names.removeDuplicates();
    return names;
}

} // namespace

class TestPlayerWindowSinks : public QObject
{
    Q_OBJECT
private slots:
    void playersProbeNoWindowSink();
};

void TestPlayerWindowSinks::playersProbeNoWindowSink()
{
    // Only a real window system has sinks to probe.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    gst_init(nullptr, nullptr);
    const QStringList before = loadedVideoSinkPlugins();
    {
        const auto first = platform::createAVPlayerBackend();
        const auto second = platform::createAVPlayerBackend();
    }
    QCOMPARE(loadedVideoSinkPlugins(), before);
    for (const char *name : {"QT_GSTREAMER_WINDOW_VIDEOSINK", "QT_GSTREAMER_WIDGET_VIDEOSINK"})
        QCOMPARE(qgetenv(name), QByteArray(platform::kNoWindowSink));
}

PELTO_QTEST_MAIN(TestPlayerWindowSinks)
#include "tst_playerwindowsinks.moc"
