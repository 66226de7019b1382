// What an H5 courseware page hands the program, which the dispatcher never sees: the lesson file the
// page's package brings, and every handler the page calls with its parameter. The first byte picks
// the entry, the rest is the text; a parameter that is a JSON object or array goes in as the map or
// list the web channel makes of it.
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/FakeSdkEngine.h"
#include "whiteboard/WebChannelBridge.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <memory>

namespace {

const QStringList &handlers()
{
    static const QStringList names {QStringLiteral("AMClassLoadJson"), QStringLiteral("AMClassSignalCalled"),
        QStringLiteral("AMClassResourceLoadFinished"), QStringLiteral("playAudio"), QStringLiteral("stopAudio"),
        QStringLiteral("h5Log")};
    return names;
}

std::shared_ptr<pelto::test::FakeSdkScript> &script()
{
    static auto recorded = std::make_shared<pelto::test::FakeSdkScript>();
    return recorded;
}

void setUp()
{
    pelto::fuzz::initOnce();
    const QString ini = pelto::fuzz::homeDir() + QStringLiteral("/teacher.ini");
    QFile file(ini);
    if (!file.open(QIODevice::WriteOnly) || file.write("[EnvConfig]\nrole=teacher\nenv=master\n") <= 0)
        pelto::fuzz::fail("no settings file");
    file.close();
    setBuiltinSettingsFileForTesting(ini);
    // An engine that records the clips it is asked to play.
    pelto::test::FakeSdkEngine::registerFactories(script());
    if (AVSDK::init(QStringLiteral(R"({"agoraLogDir":"","tencentLogDir":""})")) != 0)
        pelto::fuzz::fail("the fake engine did not start");
    SDKEventsBus::instance();
    // Clips the page may name, inside the courseware folder.
    QDir().mkpath(animationDir() + QStringLiteral("/dist"));
    QFile clip(animationDir() + QStringLiteral("/dist/a.mp3"));
    if (clip.open(QIODevice::WriteOnly))
        clip.write("ID3");
}

// The parameter as the web channel hands it over: a JSON object or array becomes a map or a list.
QVariant parameterOf(const QString &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isObject())
        return document.object().toVariantMap();
    if (document.isArray())
        return document.array().toVariantList();
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUp(), true);
    Q_UNUSED(ready)
    if (size == 0)
        return 0;
    const int pick = data[0];
    const QString text = QString::fromUtf8(pelto::fuzz::bytesOf(data + 1, size - 1));

    WebChannelBridge bridge;
    if (pick == 0xff) {
        // The lesson file of a downloaded package.
        const QString path = pelto::fuzz::homeDir() + QStringLiteral("/lesson.json");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            pelto::fuzz::fail("cannot write the lesson file");
        file.write(reinterpret_cast<const char *>(data) + 1, qint64(size - 1));
        file.close();
        bridge.loadLessonJson(path, QStringLiteral("m7"));
        bridge.callHandler(QStringLiteral("AMClassLoadJson"), QString());
    } else if (pick == 0xfe) {
        // Text the program passes into the page: it must come back unchanged as a JSON string.
        const QString literal = WebChannelBridge::scriptStringLiteral(text);
        const QJsonDocument back = QJsonDocument::fromJson("[" + literal.toUtf8() + "]");
        if (!back.isArray() || back.array().size() != 1 || back.array().at(0).toString() != text)
            pelto::fuzz::fail("a script string literal does not read back as its text");
        if (literal.contains(QLatin1String("</")))
            pelto::fuzz::fail("a script string literal could close a script element");
    } else {
        const QString &name = handlers().at(pick % handlers().size());
        bridge.callHandler(name, parameterOf(text));
        // A clip the call started may end, late or not, and the page hears of it at most once.
        SDKEventsBus::instance()->emitBGMPlayFinished();
        pelto::fuzz::drainEvents();
        SDKEventsBus::instance()->emitBGMPlayFinished();
        bridge.callHandler(QStringLiteral("stopAudio"), QVariantMap());
    }
    pelto::fuzz::drainEvents();
    // The engine's record would otherwise grow with every input.
    script()->journal.clear();
    return 0;
}
