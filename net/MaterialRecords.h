// Teaching material records carried by the lesson and class records, and the small media answers.
#pragma once

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

// One audio file of a material.
struct VoiceMaterial
{
    QString id;
    QString voice; // address of the audio file
    QString sort; // order number as text
    QString voice_md5;
    QString name; // title shown
};

// One video of a material.
struct VideoMaterial
{
    QString id;
    QString video; // address of the video
    QString video_sm; // address of a smaller version
    QString pic; // poster picture address
    QString name; // title shown
    QString voice; // the video's sound as a separate audio file
};

// The teacher's tips for one page.
struct TeacherTips
{
    int page_no = 0;
    QVector<QString> tips;
};

// The H5 courseware package of a material.
struct AnimationCourse
{
    QString main_url;
    QString backup_url;
    QString name;
    QString file_md5;
};

// One preview video.
struct PreviewVideo
{
    QString name;
    QString video;
    QString pic;
};

// The material of a class as the class window uses it.
struct ClassMaterial
{
    QString mid;
    QString pdf; // file name of the student PDF
    QString md5;
    QString pdf_tch; // file name of the teacher PDF
    QString tch_md5;
    QString pic;
    QString mainurl;
    QString backurl;
    QString tch_mainurl;
    QString tch_backurl;
    QVector<VoiceMaterial> voices;
    QVector<VideoMaterial> videos;
    QVector<TeacherTips> tch_tips;
    QVector<TeacherTips> tch_tips_animation;
    QVector<TeacherTips> self_tips;
    QVector<TeacherTips> self_tips_animation;
    QVector<PreviewVideo> preview_videos;
    AnimationCourse animation_course;
};

// The material of a student's lesson.
struct CourseMaterial
{
    QString mid;
    QString cname; // course name
    QString mname; // material name
    QString pic;
    QString mdl; // main download address
    QString bdl; // backup download address
    QString pdf_md5;
    QString cover;
    QString prev_mdl;
    QString prev_bdl;
    QVector<VoiceMaterial> voices;
    QVector<VideoMaterial> videos;
    QVector<PreviewVideo> preview_videos;
    AnimationCourse animation_course;
};

// One video of a micro lesson.
struct MicroClassVideo
{
    QString poster;
    QString source_url;
};

// Answer: the micro lesson of a lesson.
struct MicroClassInfoEntity
{
    int errorCode = 0;
    QString errorMsg;
    QString title;
    QString mid_name;
    QString description;
    QVector<MicroClassVideo> video_list;
};

// Answer: a web page address.
struct WebUrlEntity
{
    int errorCode = 0;
    QString errorMsg;
    QString url;
};

// Answer: an uploaded chat picture.
struct ChatPicEntity
{
    int errorCode = 0;
    QString errorMsg;
    QString key;
    QString url;
};

void fromJsonVoiceMaterial(const QJsonValue &value, VoiceMaterial &record);
void fromJsonVoiceMaterialList(const QJsonValue &value, QVector<VoiceMaterial> &list);
void fromJsonVideoMaterial(const QJsonValue &value, VideoMaterial &record);
void fromJsonVideoMaterialList(const QJsonValue &value, QVector<VideoMaterial> &list);
void fromJsonTeacherTips(const QJsonValue &value, TeacherTips &record);
void fromJsonTeacherTipsList(const QJsonValue &value, QVector<TeacherTips> &list);
void fromJsonAnimationCourse(const QJsonValue &value, AnimationCourse &record);
void fromJsonPreviewVideo(const QJsonValue &value, PreviewVideo &record);
void fromJsonPreviewVideoList(const QJsonValue &value, QVector<PreviewVideo> &list);
void fromJsonClassMaterial(const QJsonValue &value, ClassMaterial &record);
void fromJsonCourseMaterial(const QJsonValue &value, CourseMaterial &record);
void fromJsonMicroClassVideo(const QJsonValue &value, MicroClassVideo &record);
void fromJsonMicroClassVideoList(const QJsonValue &value, QVector<MicroClassVideo> &list);

// These two take the answer already parsed (the caller logs a parse error itself).
void parseMicroClassInfoResponse(const QJsonValue &answer, MicroClassInfoEntity &record);
void parseChatPicResponse(const QJsonValue &answer, ChatPicEntity &record);
bool parseWebUrlResponse(const QString &text, WebUrlEntity &record);

Q_DECLARE_METATYPE(VoiceMaterial)
Q_DECLARE_METATYPE(VideoMaterial)
Q_DECLARE_METATYPE(TeacherTips)
