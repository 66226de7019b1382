// One lesson of a student's schedule, the records nested in it and the schedule answers that list lessons.
#pragma once

#include "core/RecordReaders.h"
#include "net/MaterialRecords.h"

#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

class QDebug;

// The teacher of a lesson.
struct TeacherBrief
{
    QString tid;
    QString nickname;
    QString skype;
    QString qq;
    QString pic;
    QString is_tester;
    QString catalog;
};

// One student of a lesson.
struct ClassStudentBrief
{
    QString sid;
    QString nickname;
    QString skype;
    QString qq;
    QString pic;
};

// The six progress flags of a lesson.
struct LessonStatus
{
    bool old_preview_status = false;
    bool h5_preview_status = false;
    bool micro_lesson_status = false;
    bool watch_lesson_rec_video_status = false;
    bool homework_finish_status = false;
    bool cmc_status = false;
};

// One lesson as the lesson cards show it and their buttons pass it on.
// Holds the class channel keys: log it only through its QDebug form, which leaves them out.
struct BookedCourseDetail
{
    QString id; // class id
    QString begin_time; // epoch seconds as text; empty or "0" when no time is chosen yet
    QString use_tool;
    QString status;
    QString free_try; // "0" ordinary, "2" trial, "100" debugging lesson
    QString cls_type;
    QString type;
    QString cls_max_num;
    QString cls_app_num;
    QString has_play_back_video; // "1" when a recording can be played back
    QString play_back_url;
    QString preview_url;
    QString preview_status;
    QString micro_lesson_status;
    QString homework_url;
    QString study_report_url;
    QString homework_status;
    QString cmc;
    bool can_enter_class = false;
    int can_cancel_class = 0;
    bool has_old_preview_sys = false;
    bool lesson_final_state = false;
    bool has_micro_lesson = false;
    bool is_web_test = false;
    CourseMaterial materials;
    TeacherBrief teacher;
    QVector<ClassStudentBrief> students;
    // From the nested object "agorainfo", which only groups these keys.
    QString class_key;
    QString media_key;
    int expired_time = 0;
    LessonStatus lesson_state;
};

// One page of lessons.
struct ClassListPage
{
    QVector<BookedCourseDetail> result;
    int total = 0;
    int page = 0;
    int page_size = 0;
    int total_page = 0;
};

// The booked lessons of one day.
struct BookedCourseDetails
{
    int timestamp = 0; // the day
    QVector<BookedCourseDetail> data;
};

// The number of lessons booked on one date.
struct BookedClassCount
{
    int date_time = 0;
    int class_num = 0;
};

using ClassListPageResponse = ResponseRecord<ClassListPage>;
using BookedCourseDetailsResponse = ResponseRecord<QVector<BookedCourseDetails>>;
using BookedClassListResponse = ResponseRecord<QVector<BookedClassCount>>;

void fromJsonTeacherBrief(const QJsonValue &value, TeacherBrief &record);
void fromJsonClassStudentBrief(const QJsonValue &value, ClassStudentBrief &record);
void fromJsonClassStudentBriefList(const QJsonValue &value, QVector<ClassStudentBrief> &list);
void fromJsonLessonStatus(const QJsonValue &value, LessonStatus &record);
void fromJsonBookedCourseDetail(const QJsonValue &value, BookedCourseDetail &record);
void fromJsonBookedCourseDetailList(const QJsonValue &value, QVector<BookedCourseDetail> &list);
void fromJsonClassListPage(const QJsonValue &value, ClassListPage &record);
void fromJsonBookedCourseDetails(const QJsonValue &value, BookedCourseDetails &record);
void fromJsonBookedCourseDetailsList(const QJsonValue &value, QVector<BookedCourseDetails> &list);
void fromJsonBookedClassCount(const QJsonValue &value, BookedClassCount &record);
void fromJsonBookedClassCountList(const QJsonValue &value, QVector<BookedClassCount> &list);

bool parseClassListPageResponse(const QString &text, ClassListPageResponse &response);
bool parseBookedCourseDetailsResponse(const QString &text, BookedCourseDetailsResponse &response);
bool parseBookedClassListResponse(const QString &text, BookedClassListResponse &response);

// Says whether the channel keys are set, never what they are.
QDebug operator<<(QDebug debug, const BookedCourseDetail &record);

Q_DECLARE_METATYPE(BookedCourseDetail)
