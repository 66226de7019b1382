/*
 * Turns the JSON answers about a class into the records of the header and prints those records for
 * the log. Each converter wraps its value in a RecordReader and picks its keys. The class record
 * passes the converters for students and engine key sets on to the reader, which fills the nested
 * lists and records through them. The parse functions are the entry points: the first three start
 * from the answer text, the server time from JSON already parsed. The stream operators at the end
 * print keys and tokens only through secretState.
 */
#include "net/ClassInfoEntity.h"

#include "net/DataKeyAnswer.h"

#include <QDebug>

using RecordReaders::secretState;

void fromJsonClassUserInfo(const QJsonValue &value, ClassUserInfo &record)
{
    RecordReader in(value, QStringLiteral("ClassUserInfo"));
    // The shared template addresses the card's members by name, so a key added there must exist as
    // a QString member in every record type that uses it.
    readStudentCard(in, record);
    // The award has a "sid" key of its own. Reading it through a separate nested reader keeps it
    // apart from the student's sid, which comes from the outer object.
    RecordReader award = in.nested("lastAwardsInfo");
    award.read("sid", record.lastAwardsInfo.sid);
    award.read("award_id", record.lastAwardsInfo.award_id);
    award.read("award_time", record.lastAwardsInfo.award_time);
    in.read("pen_color", record.pen_color);
    in.read("palette_type", record.palette_type);
    in.readTexts("proposals", record.proposals);
    in.read("demand_id", record.demand_id);
    in.read("demand_is_new", record.demand_is_new);
}

void fromJsonClassUserInfoList(const QJsonValue &value, QVector<ClassUserInfo> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonClassUserInfo, QStringLiteral("ClassUserInfo list"));
}

void fromJsonAgoraInfo(const QJsonValue &value, AgoraInfo &record)
{
    RecordReader in(value, QStringLiteral("AgoraInfo"));
    // Works for both key set types because their members have the same names; rename one in
    // AgoraInfo and RtcSdkInfo together.
    readEngineKeys(in, record);
}

void fromJsonRtcSdkInfo(const QJsonValue &value, RtcSdkInfo &record)
{
    RecordReader in(value, QStringLiteral("RtcSdkInfo"));
    readEngineKeys(in, record);
    in.read("rtc_sdk_type", record.rtc_sdk_type);
}

void fromJsonRtcSdkInfoList(const QJsonValue &value, QVector<RtcSdkInfo> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonRtcSdkInfo, QStringLiteral("RtcSdkInfo list"));
}

void fromJsonClassInfoEntity(const QJsonValue &value, ClassInfoEntity &record)
{
    RecordReader in(value, QStringLiteral("ClassInfoEntity"));
    readClassHead(in, record);
    in.read("cmc", record.cmc);
    in.readRecord("material", record.material, fromJsonClassMaterial);
    // The teacher has no converter of its own, so the keys are read in place through a nested
    // reader.
    RecordReader teacher = in.nested("teacher");
    teacher.read("tid", record.teacher.tid);
    teacher.read("nickname", record.teacher.nickname);
    teacher.read("pic", record.teacher.pic);
    teacher.read("pen_color", record.teacher.pen_color);
    in.readList("students", record.students, fromJsonClassUserInfo);
    // The list and the single "rtc_sdk_info" below share one converter, so a new engine key needs
    // adding only once.
    in.readList("rtc_sdk_info_list", record.rtc_sdk_info_list, fromJsonRtcSdkInfo);
    in.readRecord("agorainfo", record.agorainfo, fromJsonAgoraInfo);
    in.readRecord("rtc_sdk_info", record.rtc_sdk_info, fromJsonRtcSdkInfo);
    // The nested objects "cs_ts" and "app_config" are flattened: their values land directly in the
    // class record. The three time keys are the same ones parseServerTimeResponse reads from
    // "data".
    RecordReader times = in.nested("cs_ts");
    times.read("client_local_ts", record.client_local_ts);
    times.read("server_local_ts", record.server_local_ts);
    times.read("server_delay", record.server_delay);
    RecordReader config = in.nested("app_config");
    config.read("fps", record.fps);
    config.read("video_play_mode", record.video_play_mode);
    in.read("is_commented", record.is_commented);
    in.read("apply_sdk", record.apply_sdk);
    in.read("real_begin_time", record.real_begin_time);
    in.readTexts("service_uids", record.service_uids);
}

bool parseClassInfoResponse(const QString &text, ClassInfoResponse &response)
{
    return RecordReaders::parseDataResponse(
        text, response, fromJsonClassInfoEntity, QStringLiteral("ClassInfoEntity answer"));
}

bool parseAgoraInfoResponse(const QString &text, AgoraInfoResponse &response)
{
    return RecordReaders::parseDataResponse(text, response, fromJsonAgoraInfo, QStringLiteral("AgoraInfo answer"));
}

bool parseClassDurationResponse(const QString &text, ClassDurationEntity &record)
{
    // The helper stores the answer's error code in the record but does not test it, so a true
    // result does not by itself mean that the service accepted the request.
    return parseDataKeyResponse(
        text, record, QStringLiteral("ClassDurationEntity"), "real_begin_time", record.real_begin_time);
}

// Returns nothing, so the caller has to look at the errorCode that readResponseHead puts into the
// record.
void parseServerTimeResponse(const QJsonValue &answer, ServerTimeEntity &record)
{
    RecordReader in(answer, QStringLiteral("ServerTimeEntity"));
    in.readResponseHead(record);
    RecordReader data = in.nested("data");
    data.read("client_local_ts", record.client_local_ts);
    data.read("server_local_ts", record.server_local_ts);
    data.read("server_delay", record.server_delay);
}

namespace {

// Whether each key is set, never what it is.
template<typename T> void writeEngineKeys(QDebug &debug, const T &record)
{
    // Takes the stream by reference and sets no format, so the caller must have chosen nospace and
    // noquote before. The media server is not printed.
    debug << "sig_key:" << secretState(record.sig_key) << ", media_key:" << secretState(record.media_key)
          << ", record_key:" << secretState(record.record_key) << ", rtm_token:" << secretState(record.rtm_token)
          << ", expired_time:" << record.expired_time;
}

} // namespace

QDebug operator<<(QDebug debug, const AgoraInfo &record)
{
    // Copies of a QDebug share one stream, so without the saver the nospace and noquote set here
    // would stay in force for whatever the caller prints next.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "AgoraInfo(";
    writeEngineKeys(debug, record);
    debug << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const RtcSdkInfo &record)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "RtcSdkInfo(rtc_sdk_type:" << record.rtc_sdk_type << ", ";
    writeEngineKeys(debug, record);
    debug << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const ClassInfoEntity &record)
{
    QDebugStateSaver saver(debug);
    // Of the material and the teacher only the ids are printed, and of each student only the sid.
    debug.nospace().noquote() << "ClassInfoEntity(class_id:" << record.class_id << ", room_id:" << record.room_id
                              << ", begin_time:" << record.begin_time << ", class_time:" << record.class_time
                              << ", status:" << record.status << ", free_try:" << record.free_try
                              << ", mid:" << record.material.mid << ", tid:" << record.teacher.tid << ", students:[";
    // The separator goes before each entry except the first, so sids 7, 8 and 9 print as [7,8,9].
    for (int i = 0; i < record.students.size(); ++i)
        debug << (i ? "," : "") << record.students.at(i).sid;
    // Both records go through their own operators above, which is what keeps the keys out of this
    // line. Their savers restore the format on return, so the rest still prints without spaces or
    // quotes.
    debug << "], " << record.agorainfo << ", " << record.rtc_sdk_info << ", rtc_sdk_info_list:[";
    for (int i = 0; i < record.rtc_sdk_info_list.size(); ++i)
        debug << (i ? ", " : "") << record.rtc_sdk_info_list.at(i);
    // A double prints with six significant digits by default, which would turn 1700000123456 into
    // 1.7e+12. The cast to qint64 keeps all the digits of the two timestamps.
    debug << "], cs_ts:(" << qint64(record.client_local_ts) << ", " << qint64(record.server_local_ts) << ", "
          << record.server_delay << "), fps:" << record.fps << ", video_play_mode:" << record.video_play_mode
          << ", is_commented:" << record.is_commented << ", apply_sdk:" << record.apply_sdk
          << ", real_begin_time:" << record.real_begin_time << ')';
    return debug;
}
