// The server's switches and time-outs: the app configuration and the single settings read by key.
#pragma once

#include "core/RecordReaders.h"

#include <QJsonValue>
#include <QString>
#include <QVector>

// The microphone no-sound detector's settings.
struct NoSoundDetectorConfig
{
    bool should_detect = false;
    int sound_count = 4;
    int no_sound_interval_seconds = 60;
};

// The camera no-bitrate detector's settings.
struct CameraNoBitrateConfig
{
    bool should_detect = false;
    int bitrate_count = 4;
    int no_bitrate_interval_seconds = 60;
};

// The app configuration. The reader fills the ten texts; the class context derives the other fields from them.
struct AppConfigData
{
    QString material_stagnate_timeout;
    QString material_proxy_server;
    QString video_play_audiomixing;
    QString joinchannel_timeout;
    QString video_rcMethod;
    QString mic_no_sound_detect; // JSON text
    NoSoundDetectorConfig noSoundDetectorConfig;
    QString self_format_datetime; // JSON text of id lists
    bool bSelfFormatDatetime = false;
    QString https_download_pdf; // JSON text of id lists
    bool bHttpsDownloadPdf = false;
    QString frozen_detect;
    QString camera_no_bitrate_detect; // JSON text
    CameraNoBitrateConfig cameraNoBitrateDetectConfig;

    // What the texts mean, with the values in force when the server sent none.
    int materialStagnateTimeout() const; // seconds; 15 when empty
    bool isVideoPlayAudioMixing() const; // on when empty or any number but 0
    int joinChannelTimeout() const; // seconds; 30 when empty
    bool isSelfFormatDatetime() const { return bSelfFormatDatetime; }
};

// Answer: the engine and microphone switches.
struct AppConfig2
{
    int errorCode = 0;
    QString errorMsg;
    QString it_support;
    QString sids; // students whose microphone gain control is off, from "disable_micphone_agc"
    QString tids; // teachers whose microphone gain control is off, from the same text
    int AgoraCaptureTypePC = 0;
};

// Answer: whether to set the Agora audio profile.
struct AgoraAudioConfig
{
    int errorCode = 0;
    QString errorMsg;
    int enable_set_agora_audio_profile = 0;
};

// Answer: the late count-down of the course page.
struct LateCountDownConfig
{
    int errorCode = 0;
    QString errorMsg;
    int show = 0;
    int limit = 0;
};

// One class message in two languages.
struct ClassMsgEntity
{
    QString content_cn;
    QString content_en;
};

// Answer: the teacher's heartbeat interval.
struct HeartbeatIntervalEntity
{
    int errorCode = 0;
    QString errorMsg;
    int heartbeat_interval = 0;
};

using AppConfigResponse = ResponseRecord<AppConfigData>;
using ClassMsgListResponse = ResponseRecord<QVector<ClassMsgEntity>>;

void fromJsonAppConfigData(const QJsonValue &value, AppConfigData &record);
void fromJsonClassMsgEntity(const QJsonValue &value, ClassMsgEntity &record);
void fromJsonClassMsgEntityList(const QJsonValue &value, QVector<ClassMsgEntity> &list);
// Reads the id lists from the JSON text held by "disable_micphone_agc"; both are always overwritten.
void parseTidsAndSids(const QJsonValue &value, QString &sids, QString &tids);

bool parseAppConfigResponse(const QString &text, AppConfigResponse &response);
bool parseAgoraAudioConfigResponse(const QString &text, AgoraAudioConfig &record);
bool parseClassMsgForStudentResponse(const QString &text, ClassMsgListResponse &response);
bool parseClassMsgForTeacherResponse(const QString &text, ClassMsgListResponse &response);
bool parseHeartbeatIntervalResponse(const QString &text, HeartbeatIntervalEntity &record);
// These two take the answer already parsed (the caller logs a parse error itself).
void parseAppConfig2Response(const QJsonValue &answer, AppConfig2 &record);
void parseLateCountDownResponse(const QJsonValue &answer, LateCountDownConfig &record);
