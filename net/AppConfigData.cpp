/*
 * Reads the server's configuration answers into records and interprets some of the text settings.
 * The parse functions that return bool take the raw answer text, while parseAppConfig2Response and
 * parseLateCountDownResponse take parsed JSON and return nothing. AppConfigData keeps its settings
 * as the texts received, and its accessors convert them on each call, which lets an empty text
 * stand for a default.
 */
#include "net/AppConfigData.h"

#include "core/JsonText.h"
#include "net/DataKeyAnswer.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// The student and teacher answers differ only in the list's key under "data", so the callers pass
// that key. False leaves response untouched. True means only that the text was parsed, even if the
// answer's head reports a failure, so the caller must check the head as well.
bool parseClassMsgResponse(
    const QString &text, ClassMsgListResponse &response, const char *key, const QString &answerName)
{
    QJsonObject answer;
    if (!RecordReaders::parseResponseObject(text, answer))
        return false;
    RecordReader in(answer, answerName);
    in.readResponseHead(response);
    in.nested("data").readList(key, response.data, fromJsonClassMsgEntity);
    return true;
}

// The id text when it is a JSON string; anything else is empty (logged unless null or absent).
QString idsOf(const QJsonObject &object, const char *key, const QString &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (!value.isUndefined() && !value.isNull())
        RecordReaders::logUnreadable(field + QLatin1Char('.') + QLatin1String(key), value, "a string", "empty text");
    return QString();
}

} // namespace

// Only an empty text selects 15; "0" is a setting of its own and gives 0.
int AppConfigData::materialStagnateTimeout() const
{
    // Base 10; a text that is not a number reads 0.
    return material_stagnate_timeout.isEmpty() ? 15 : material_stagnate_timeout.toInt(nullptr, 10);
}

bool AppConfigData::isVideoPlayAudioMixing() const
{
    // toInt gives 0 for text that is not a number, so "abc" turns mixing off just as "0" does,
    // while "1" leaves it on.
    return video_play_audiomixing.isEmpty() || video_play_audiomixing.toInt(nullptr, 10) != 0;
}

int AppConfigData::joinChannelTimeout() const
{
    // "45" gives 45, an empty text 30, and "abc" 0.
    return joinchannel_timeout.isEmpty() ? 30 : joinchannel_timeout.toInt(nullptr, 10);
}

// Leaves the two detector structs and the two bool flags alone. The JSON texts are stored
// unparsed, so those fields must be derived after this call.
void fromJsonAppConfigData(const QJsonValue &value, AppConfigData &record)
{
    RecordReader in(value, QStringLiteral("AppConfigData"));
    in.read("material_stagnate_timeout", record.material_stagnate_timeout);
    in.read("material_proxy_server", record.material_proxy_server);
    in.read("video_play_audiomixing", record.video_play_audiomixing);
    in.read("joinchannel_timeout", record.joinchannel_timeout);
    in.read("video_rcMethod", record.video_rcMethod);
    in.read("mic_no_sound_detect", record.mic_no_sound_detect);
    in.read("self_format_datetime", record.self_format_datetime);
    in.read("https_download_pdf", record.https_download_pdf);
    in.read("frozen_detect", record.frozen_detect);
    in.read("camera_no_bitrate_detect", record.camera_no_bitrate_detect);
}

void fromJsonClassMsgEntity(const QJsonValue &value, ClassMsgEntity &record)
{
    RecordReader in(value, QStringLiteral("ClassMsgEntity"));
    in.read("content_cn", record.content_cn);
    in.read("content_en", record.content_en);
}

void fromJsonClassMsgEntityList(const QJsonValue &value, QVector<ClassMsgEntity> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonClassMsgEntity, QStringLiteral("ClassMsgEntity list"));
}

// The value is JSON inside a JSON string and needs a parse of its own: the text
// {"tids":"1,2","sids":"7"} gives tids "1,2" and sids "7". Both outputs are QString, so the
// compiler does not notice swapped arguments; sids comes first.
void parseTidsAndSids(const QJsonValue &value, QString &sids, QString &tids)
{
    const QString field = QStringLiteral("AppConfig2.disable_micphone_agc");
    // A wrong type must be logged here: toString turns it into empty text, which the check after
    // the parse passes over.
    if (!value.isString() && !value.isUndefined() && !value.isNull())
        RecordReaders::logUnreadable(field, value, "the text of a JSON object", "no ids");
    const QString text = value.toString();
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    // Empty text counts as no ids and is not logged; broken JSON is, and so is a valid array.
    if (!text.isEmpty() && !document.isObject())
        RecordReaders::logUnreadable(field, value, "the text of a JSON object", "no ids");
    // A document without an object gives an empty one, so both ids become empty and no earlier
    // values survive a bad text.
    const QJsonObject ids = document.object();
    tids = idsOf(ids, "tids", field);
    sids = idsOf(ids, "sids", field);
}

bool parseAppConfigResponse(const QString &text, AppConfigResponse &response)
{
    return RecordReaders::parseDataResponse(
        text, response, fromJsonAppConfigData, QStringLiteral("AppConfigData answer"));
}

bool parseAgoraAudioConfigResponse(const QString &text, AgoraAudioConfig &record)
{
    return parseDataKeyResponse(text, record, QStringLiteral("AgoraAudioConfig"), "enable_set_agora_audio_profile",
        record.enable_set_agora_audio_profile);
}

bool parseClassMsgForStudentResponse(const QString &text, ClassMsgListResponse &response)
{
    return parseClassMsgResponse(text, response, "class_msg_for_student", QStringLiteral("ClassMsgForStudent"));
}

bool parseClassMsgForTeacherResponse(const QString &text, ClassMsgListResponse &response)
{
    return parseClassMsgResponse(text, response, "class_msg_for_teacher", QStringLiteral("ClassMsgForTeacher"));
}

bool parseHeartbeatIntervalResponse(const QString &text, HeartbeatIntervalEntity &record)
{
    return parseDataKeyResponse(
        text, record, QStringLiteral("HeartbeatIntervalEntity"), "heartbeat_interval", record.heartbeat_interval);
}

void parseAppConfig2Response(const QJsonValue &answer, AppConfig2 &record)
{
    RecordReader in(answer, QStringLiteral("AppConfig2"));
    in.readResponseHead(record);
    RecordReader data = in.nested("data");
    data.read("it_support", record.it_support);
    // Handed over as a JSON value, not as text, so that parseTidsAndSids can tell an absent or
    // null setting from one of the wrong type.
    parseTidsAndSids(data.take("disable_micphone_agc"), record.sids, record.tids);
    data.read("AgoraCaptureTypePC", record.AgoraCaptureTypePC);
}

void parseLateCountDownResponse(const QJsonValue &answer, LateCountDownConfig &record)
{
    RecordReader in(answer, QStringLiteral("LateCountDownConfig"));
    in.readResponseHead(record);
    // The settings lie two objects deep: {"data":{"class_late_count_down":{"show":1,"limit":5}}}
    // gives show 1 and limit 5.
    RecordReader countDown = in.nested("data").nested("class_late_count_down");
    countDown.read("show", record.show);
    countDown.read("limit", record.limit);
}
