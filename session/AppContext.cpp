/*
 * Turns the server's configuration into the values the program asks for, and holds the state of
 * the open class. setAppConfig stores the new struct first, then fills its detector records and
 * user flags from the texts inside it, so the user's id and role must be known by then. Two of the
 * flags are also copied into atomics, which other threads read without touching the struct. Class
 * state is set piece by piece and cleared together by resetClassState, while the last shown page
 * outlives that reset.
 */
#include "session/AppContext.h"

#include "core/BuiltinSettings.h"
#include "core/JsonText.h"
#include "core/RecordReaders.h"
#include "core/TimeUtil.h"
#include "session/GlobalCurrentUser.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {
// Shorter intervals are raised to this.
const int kMinHeartBeatSecs = 5;
// A server value above this would overflow the interval in ms; a day is far beyond any use.
const int kMaxHeartBeatSecs = 24 * 60 * 60;

const char *flagText(bool on)
{
    return on ? "true" : "false";
}

// The detector records keep what they held when their text is not JSON.
bool readDetectorText(const QString &text, const char *recordName, QJsonObject &object)
{
    if (RecordReaders::parseResponseObject(text, object))
        return true;
    qCritical("from json to %s failed", recordName);
    return false;
}

void readNoSoundDetector(const QString &text, NoSoundDetectorConfig &config)
{
    QJsonObject object;
    if (!readDetectorText(text, "noSoundDetectorConfig", object))
        return;
    RecordReader reader(object, QStringLiteral("noSoundDetectorConfig"));
    reader.read("should_detect", config.should_detect);
    reader.read("sound_count", config.sound_count);
    reader.read("no_sound_interval_seconds", config.no_sound_interval_seconds);
}

void readCameraNoBitrateDetector(const QString &text, CameraNoBitrateConfig &config)
{
    QJsonObject object;
    if (!readDetectorText(text, "cameraNoBitrateDetectConfig", object))
        return;
    RecordReader reader(object, QStringLiteral("cameraNoBitrateDetectConfig"));
    reader.read("should_detect", config.should_detect);
    reader.read("bitrate_count", config.bitrate_count);
    reader.read("no_bitrate_interval_seconds", config.no_bitrate_interval_seconds);
}

// Whether the current user is in the role's id list ("sids" or "tids") of a JSON text.
bool isUserInIdLists(const QString &text)
{
    // Text that is not a JSON object gives an empty object here, which counts as not listed.
    const QJsonObject object = parseJsonText(text.toUtf8()).object();
    if (object.isEmpty())
        return false;
    const QJsonValue ids = object.value(isStudentRole() ? QLatin1String("sids") : QLatin1String("tids"));
    if (!ids.isArray())
        return false;
    const QString uid = GlobalCurrentUser::uid();
    const QJsonArray array = ids.toArray();
    for (const QJsonValue &element : array) {
        // Starts from 0 for each element, so an id read earlier in the list cannot carry over.
        int id = 0;
        RecordReaders::readValue(element, id);
        // Compared as text: the list entry 1024 becomes "1024" and must equal the uid character
        // for character.
        if (QString::number(id) == uid)
            return true;
    }
    return false;
}

} // namespace

// A later setAppConfig replaces the whole struct, so these texts are no fallback for a field the
// server leaves out.
AppContext::AppContext()
{
    // What holds before the server has answered.
    m_appConfig.material_stagnate_timeout = QStringLiteral("15");
    m_appConfig.video_play_audiomixing = QStringLiteral("1");
    m_appConfig.joinchannel_timeout = QStringLiteral("30");
    m_appConfig.video_rcMethod = QStringLiteral("0");
}

void AppContext::setAppConfig(const AppConfigData &config)
{
    // Must come first: the steps below read their texts from m_appConfig and write their results
    // back into it. A detector text that is not JSON therefore leaves the record that came with
    // config, not the one from the previous configuration.
    m_appConfig = config;
    readNoSoundDetector(m_appConfig.mic_no_sound_detect, m_appConfig.noSoundDetectorConfig);
    readCameraNoBitrateDetector(m_appConfig.camera_no_bitrate_detect, m_appConfig.cameraNoBitrateDetectConfig);

    m_appConfig.bSelfFormatDatetime = isUserInIdLists(m_appConfig.self_format_datetime);
    m_appConfig.bHttpsDownloadPdf = isUserInIdLists(m_appConfig.https_download_pdf);
    m_selfFormatDatetime.store(m_appConfig.bSelfFormatDatetime);
    setSelfFormatDatetime(m_appConfig.bSelfFormatDatetime);
    // Exactly "1" turns detection on; an empty text or "true" leaves it off.
    m_frozenDetect.store(m_appConfig.frozen_detect == QLatin1String("1"));

    const NoSoundDetectorConfig &noSound = m_appConfig.noSoundDetectorConfig;
    qInfo("bSelfFormatDatetime: %s", flagText(m_appConfig.bSelfFormatDatetime));
    qInfo("bHttpsDownloadPdf: %s", flagText(m_appConfig.bHttpsDownloadPdf));
    qInfo("frozen_detect: %s", qUtf8Printable(m_appConfig.frozen_detect));
    // Logged through the getter, so the line shows the number in use and not the raw text.
    qInfo("pdf download timeout:%ds", materialStagnateTimeout());
    qInfo("material proxy server:%s", qUtf8Printable(m_appConfig.material_proxy_server));
    qInfo("audio mix:%s", flagText(isVideoPlayAudioMixing()));
    qInfo("join channel timeout%d", joinChannelTimeout());
    qInfo("self date time format:%s", flagText(m_appConfig.bSelfFormatDatetime));
    qInfo("pdf https first:%s", flagText(m_appConfig.bHttpsDownloadPdf));
    qInfo("mic no sound config, should_detect:%s, no_sound_interval_seconds:%d, sound_count:%d",
        flagText(noSound.should_detect), noSound.no_sound_interval_seconds, noSound.sound_count);
}

int AppContext::materialStagnateTimeout() const
{
    return m_appConfig.materialStagnateTimeout();
}

bool AppContext::isVideoPlayAudioMixing() const
{
    return m_appConfig.isVideoPlayAudioMixing();
}

int AppContext::joinChannelTimeout() const
{
    return m_appConfig.joinChannelTimeout();
}

void AppContext::setLateLimitTime(int secs)
{
    // A negative limit is stored as 0.
    m_lateLimitTime = std::max(secs, 0);
}

void AppContext::setHeartBeatInterval(int seconds)
{
    // Clamped before the multiplication, so the product fits an int: 3 gives 5000 ms, and 100000
    // is cut to 86400 s, or 86400000 ms.
    m_heartBeatIntervalMs = std::clamp(seconds, kMinHeartBeatSecs, kMaxHeartBeatSecs) * 1000;
    qInfo().noquote() << QStringLiteral("setHeartBeatInterval nHeartBeatInterval:%1").arg(m_heartBeatIntervalMs);
}

void AppContext::setShownPage(const QString &classId, int materialType, int page)
{
    m_shownPageClassId = classId;
    m_shownPageMaterialType = materialType;
    m_shownPage = page > 0 ? page : 0;
}

int AppContext::shownPage(const QString &classId, int materialType) const
{
    // One page is remembered, so another class or material type answers 0. The empty id is refused
    // outright because it is also what forgetShownPage stores.
    if (classId.isEmpty() || classId != m_shownPageClassId || materialType != m_shownPageMaterialType)
        return 0;
    return m_shownPage;
}

void AppContext::resetClassState()
{
    // With this false, isInClassOf refuses even the empty id that is stored next.
    m_inClass = false;
    m_curClassId.clear();
    m_classBeginTime = 0;
    m_classDuration = 0;
    m_timeOffset = 0;
    m_lateLimitTime = 0;
    m_showLateCountDown = 0;
    m_heartBeatIntervalMs = kDefaultHeartBeatIntervalMs;
}
