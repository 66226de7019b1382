// Everything needed to enter a class, and the small answers that serve the running class.
#pragma once

#include "core/RecordReaders.h"
#include "net/MaterialRecords.h"

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

#include <utility>

class QDebug;

// The teacher of a class.
struct ClassTeacherInfo
{
    QString tid;
    QString nickname;
    QString pic;
    double pen_color = 0.0; // a real number, so colours above the int range stay exact
};

// One student of a class.
struct ClassUserInfo
{
    // The nested object "lastAwardsInfo"; its sid is not the student's own.
    struct LastAwardsInfo
    {
        QString sid;
        QString award_id;
        QString award_time;
    };

    QString sid;
    QString nickname;
    QString like_num;
    QString pic;
    QString age;
    QString grd_level;
    LastAwardsInfo lastAwardsInfo;
    double pen_color = 0.0;
    int palette_type = 0;
    QVector<QString> proposals;
    int demand_id = 0;
    bool demand_is_new = false;
};

// Signalling and RTC keys. Log it only through its QDebug form, which leaves the keys out.
struct AgoraInfo
{
    QString sig_key;
    QString media_key;
    QString record_key;
    QString rtm_token;
    int expired_time = 0;
    QString media_server; // the live media server of the class, when the class has one
};

// One engine's key set and its engine kind (1, 4 or 5; anything else is no engine kind).
// Log it only through its QDebug form, which leaves the keys out.
struct RtcSdkInfo
{
    QString sig_key;
    QString media_key;
    QString record_key;
    QString rtm_token;
    int expired_time = 0;
    int rtc_sdk_type = 0;
    QString media_server; // the live media server of the class, when the class has one
};

// The class information answer's payload. Log it only through its QDebug form, which leaves the keys out.
struct ClassInfoEntity
{
    QString class_id;
    QString room_id;
    QString begin_time; // epoch seconds as text
    int class_time = 0;
    QString free_try;
    QString cls_type;
    QString type;
    QString status;
    QString cls_max_num;
    QString cls_app_num;
    QString tch_plan_url;
    QString cmc;
    ClassMaterial material;
    ClassTeacherInfo teacher;
    QVector<ClassUserInfo> students;
    QVector<RtcSdkInfo> rtc_sdk_info_list;
    AgoraInfo agorainfo;
    RtcSdkInfo rtc_sdk_info;
    // From the nested object "cs_ts", milliseconds.
    double client_local_ts = 0.0;
    double server_local_ts = 0.0;
    double server_delay = 0.0;
    // From the nested object "app_config".
    int fps = 0;
    int video_play_mode = 1; // 1: video material plays on each client itself
    bool is_commented = false;
    int apply_sdk = 0;
    int real_begin_time = 0;
    // The ids the service sends its commands to this class from (kick-out, restart, engine switch, notices).
    QVector<QString> service_uids;
};

// Answer: the server time.
struct ServerTimeEntity
{
    int errorCode = 0;
    QString errorMsg;
    double client_local_ts = 0.0;
    double server_local_ts = 0.0;
    double server_delay = 0.0;
};

// Answer of the teacher's class heartbeat: when the class really began.
struct ClassDurationEntity
{
    int errorCode = 0;
    QString errorMsg;
    int real_begin_time = 0;
};

using ClassInfoResponse = ResponseRecord<ClassInfoEntity>;
using AgoraInfoResponse = ResponseRecord<AgoraInfo>;

// The six keys of a student's card, read alike by every record that carries them (the class roster, the praise
// list).
template<typename T> void readStudentCard(RecordReader &in, T &record)
{
    const std::pair<const char *, QString T::*> texts[] = {{"sid", &T::sid}, {"nickname", &T::nickname},
        {"like_num", &T::like_num}, {"pic", &T::pic}, {"age", &T::age}, {"grd_level", &T::grd_level}};
    for (const auto &[key, member] : texts)
        in.read(key, record.*member);
}

// The keys that open both kinds of class record (the student's class and a lesson of the teacher's schedule).
template<typename T> void readClassHead(RecordReader &in, T &record)
{
    const std::pair<const char *, QString T::*> texts[]
        = {{"class_id", &T::class_id}, {"room_id", &T::room_id}, {"begin_time", &T::begin_time},
            {"free_try", &T::free_try}, {"cls_type", &T::cls_type}, {"type", &T::type}, {"status", &T::status},
            {"cls_max_num", &T::cls_max_num}, {"cls_app_num", &T::cls_app_num}, {"tch_plan_url", &T::tch_plan_url}};
    for (const auto &[key, member] : texts)
        in.read(key, record.*member);
    in.read("class_time", record.class_time);
}

// The keys an engine's key set shares with the signalling keys.
template<typename T> void readEngineKeys(RecordReader &in, T &record)
{
    in.read("sig_key", record.sig_key);
    in.read("media_key", record.media_key);
    in.read("record_key", record.record_key);
    in.read("rtm_token", record.rtm_token);
    in.read("expired_time", record.expired_time);
    in.read("media_server", record.media_server);
}

void fromJsonClassUserInfo(const QJsonValue &value, ClassUserInfo &record);
void fromJsonClassUserInfoList(const QJsonValue &value, QVector<ClassUserInfo> &list);
void fromJsonAgoraInfo(const QJsonValue &value, AgoraInfo &record);
void fromJsonRtcSdkInfo(const QJsonValue &value, RtcSdkInfo &record);
void fromJsonRtcSdkInfoList(const QJsonValue &value, QVector<RtcSdkInfo> &list);
void fromJsonClassInfoEntity(const QJsonValue &value, ClassInfoEntity &record);

bool parseClassInfoResponse(const QString &text, ClassInfoResponse &response);
bool parseAgoraInfoResponse(const QString &text, AgoraInfoResponse &response);
bool parseClassDurationResponse(const QString &text, ClassDurationEntity &record);
// Takes the answer already parsed (the caller logs a parse error itself).
void parseServerTimeResponse(const QJsonValue &answer, ServerTimeEntity &record);

// These say whether each key or token is set, never what it is.
QDebug operator<<(QDebug debug, const AgoraInfo &record);
QDebug operator<<(QDebug debug, const RtcSdkInfo &record);
QDebug operator<<(QDebug debug, const ClassInfoEntity &record);

Q_DECLARE_METATYPE(ClassInfoEntity)
