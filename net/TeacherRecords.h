// The teacher's day schedule, the details of one lesson and the helpdesk messages sent to the teacher.
#pragma once

#include "core/RecordReaders.h"

#include <QJsonValue>
#include <QString>
#include <QVector>

// The material files of a schedule lesson.
struct TeacherResourceUrls
{
    QString mid;
    QString mainurl;
    QString backurl;
    QString tch_mainurl;
    QString tch_backurl;
    QString pic;
    QString level;
};

// One student of a schedule lesson.
struct StudentPraiseInfo
{
    QString sid;
    QString nickname;
    QString like_num;
    QString pic;
    QString age;
    QString grd_level;
};

// One resource file of a lesson.
struct TeacherMediaItem
{
    int mid = 0;
    QString name;
    int type = 0; // 1 PDF, 2 audio, 3 video
    QString path;
    QString voice; // the separate sound file of a video
    QString md5;
};

// One lesson of the teacher's schedule.
struct TeacherClassDetail
{
    QString class_id;
    QString room_id;
    QString begin_time;
    int class_time = 0;
    QString pub_cls_id;
    QString free_try;
    QString cls_type;
    QString type;
    QString status;
    QString cls_max_num;
    QString cls_app_num;
    QString tch_plan_url;
    TeacherResourceUrls material;
    // From the nested object "teacher", which only groups these keys.
    QString tid;
    QString nickname;
    QVector<StudentPraiseInfo> students;
    QVector<TeacherMediaItem> resource;
    int use_tool = 0;
};

// One day of the teacher's schedule.
struct TeacherClassDetails
{
    int timestamp = 0; // the day
    QVector<TeacherClassDetail> data;
};

// The teacher of a lesson's details.
struct TeacherInfoEntity
{
    QString id;
    QString nickname;
    QString email;
    QString skype;
    QString qq;
    QString avatar;
    QString tx_identifier; // the teacher's user id in the IM service
};

// The course material of a lesson's details.
struct TeacherCourseMaterial
{
    QString id;
    QString cid;
    QString course_name;
    QString course_ename;
    QString stype;
    QString pdf;
    QString stu_back_pdf;
    QString pdf_tch;
    QString tea_back_pdf;
    QString stype_cname;
    QString stype_ename;
    QString cname;
    QString ename;
    QString md5;
    QString pic;
    int count_pdf = 0;
    int count_voice = 0;
    int count_video = 0;
};

// One student of a lesson's details.
struct TeacherStudentInfo
{
    QString id;
    QString nickname;
    QString email;
    QString gender;
    QString age;
    QString avatar;
    QString grd_level;
    QVector<QString> proposals;
    int demand_id = 0;
    bool demand_is_new = false;
};

// The details of one lesson. Note the singular keys "student" and "resource", and begin_time as a number.
struct TeacherCourse
{
    QString id;
    int begin_time = 0; // epoch seconds
    int class_time = 0;
    int status = 0;
    int use_tool = 0;
    QString free_try;
    QString zoom_id;
    int version = 0;
    int platform = 0;
    TeacherInfoEntity teacher;
    TeacherCourseMaterial material;
    QVector<TeacherStudentInfo> student;
    QVector<TeacherMediaItem> resource;
};

// One helpdesk message.
struct HelpdeskMsg
{
    QString id;
    QString tid;
    QString finish_time;
    QString content;
    QString nickname;
    QString std_id;
    QString participation;
    QString describe;
};

// Answer: a page of helpdesk messages.
struct HelpdeskMsgPage
{
    int errorCode = 0;
    QString errorMsg;
    int total = 0;
    QVector<HelpdeskMsg> data;
};

using TeacherCourseListResponse = ResponseRecord<QVector<TeacherClassDetails>>;
using CourseDetailsListResponse = ResponseRecord<TeacherCourse>;

void fromJsonTeacherResourceUrls(const QJsonValue &value, TeacherResourceUrls &record);
void fromJsonStudentPraiseInfo(const QJsonValue &value, StudentPraiseInfo &record);
void fromJsonStudentPraiseInfoList(const QJsonValue &value, QVector<StudentPraiseInfo> &list);
void fromJsonTeacherMediaItem(const QJsonValue &value, TeacherMediaItem &record);
void fromJsonTeacherMediaItemList(const QJsonValue &value, QVector<TeacherMediaItem> &list);
void fromJsonTeacherClassDetail(const QJsonValue &value, TeacherClassDetail &record);
void fromJsonTeacherClassDetailList(const QJsonValue &value, QVector<TeacherClassDetail> &list);
void fromJsonTeacherClassDetails(const QJsonValue &value, TeacherClassDetails &record);
void fromJsonTeacherClassDetailsList(const QJsonValue &value, QVector<TeacherClassDetails> &list);
void fromJsonTeacherInfoEntity(const QJsonValue &value, TeacherInfoEntity &record);
void fromJsonTeacherCourseMaterial(const QJsonValue &value, TeacherCourseMaterial &record);
void fromJsonTeacherStudentInfo(const QJsonValue &value, TeacherStudentInfo &record);
void fromJsonTeacherStudentInfoList(const QJsonValue &value, QVector<TeacherStudentInfo> &list);
void fromJsonTeacherCourse(const QJsonValue &value, TeacherCourse &record);
void fromJsonHelpdeskMsg(const QJsonValue &value, HelpdeskMsg &record);
void fromJsonHelpdeskMsgList(const QJsonValue &value, QVector<HelpdeskMsg> &list);

bool parseTeacherCourseListResponse(const QString &text, TeacherCourseListResponse &response);
bool parseCourseDetailsListResponse(const QString &text, CourseDetailsListResponse &response);
// Takes the answer already parsed (the caller logs a parse error itself).
void parseHelpdeskMsgListResponse(const QJsonValue &answer, HelpdeskMsgPage &record);
