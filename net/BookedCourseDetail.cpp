/*
 * Turns the server's JSON about booked lessons into records: single lessons, pages of lessons,
 * timestamped groups of lessons and class counts. The three parse functions near the end take
 * whole answer texts, and each gives parseDataResponse the reader that fits its payload. That
 * reader works downwards, from page or group to lesson and from lesson to teacher, students,
 * materials and state. Each record reader names its RecordReader after the record it fills.
 */
#include "net/BookedCourseDetail.h"

#include <QDebug>

void fromJsonTeacherBrief(const QJsonValue &value, TeacherBrief &record)
{
    RecordReader in(value, QStringLiteral("TeacherBrief"));
    in.read("tid", record.tid);
    in.read("nickname", record.nickname);
    in.read("skype", record.skype);
    in.read("qq", record.qq);
    in.read("pic", record.pic);
    in.read("is_tester", record.is_tester);
    in.read("catalog", record.catalog);
}

// A student is identified by "sid" where a teacher has "tid"; the nickname, contact and picture
// keys are the same for both.
void fromJsonClassStudentBrief(const QJsonValue &value, ClassStudentBrief &record)
{
    RecordReader in(value, QStringLiteral("ClassStudentBrief"));
    in.read("sid", record.sid);
    in.read("nickname", record.nickname);
    in.read("skype", record.skype);
    in.read("qq", record.qq);
    in.read("pic", record.pic);
}

// For a value that is itself the list; a lesson's own students are read by key, through readList
// in fromJsonBookedCourseDetail.
void fromJsonClassStudentBriefList(const QJsonValue &value, QVector<ClassStudentBrief> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonClassStudentBrief, QStringLiteral("ClassStudentBrief list"));
}

void fromJsonLessonStatus(const QJsonValue &value, LessonStatus &record)
{
    RecordReader in(value, QStringLiteral("LessonStatus"));
    in.read("old_preview_status", record.old_preview_status);
    in.read("h5_preview_status", record.h5_preview_status);
    // The lesson has a key of this name at its top level too. The two are stored in separate
    // fields, so neither overwrites the other.
    in.read("micro_lesson_status", record.micro_lesson_status);
    in.read("watch_lesson_rec_video_status", record.watch_lesson_rec_video_status);
    in.read("homework_finish_status", record.homework_finish_status);
    in.read("cmc_status", record.cmc_status);
}

void fromJsonBookedCourseDetail(const QJsonValue &value, BookedCourseDetail &record)
{
    RecordReader in(value, QStringLiteral("BookedCourseDetail"));
    // Each key here equals the name of its field. The compiler catches a misspelt field but not a
    // misspelt key, so compare the two when adding one.
    in.read("id", record.id);
    in.read("begin_time", record.begin_time);
    in.read("use_tool", record.use_tool);
    in.read("status", record.status);
    in.read("free_try", record.free_try);
    in.read("cls_type", record.cls_type);
    in.read("type", record.type);
    in.read("has_play_back_video", record.has_play_back_video);
    in.read("play_back_url", record.play_back_url);
    in.read("cls_max_num", record.cls_max_num);
    in.read("cls_app_num", record.cls_app_num);
    in.read("preview_url", record.preview_url);
    in.read("preview_status", record.preview_status);
    in.read("micro_lesson_status", record.micro_lesson_status);
    in.read("homework_url", record.homework_url);
    in.read("study_report_url", record.study_report_url);
    in.read("homework_status", record.homework_status);
    in.read("cmc", record.cmc);
    in.read("can_enter_class", record.can_enter_class);
    in.read("can_cancel_class", record.can_cancel_class);
    in.read("has_old_preview_sys", record.has_old_preview_sys);
    in.read("lesson_final_state", record.lesson_final_state);
    in.read("has_micro_lesson", record.has_micro_lesson);
    in.read("is_web_test", record.is_web_test);
    // Despite the plural key, materials is one record and goes through readRecord, as teacher
    // does; students is a list and needs readList.
    in.readRecord("materials", record.materials, fromJsonCourseMaterial);
    in.readRecord("teacher", record.teacher, fromJsonTeacherBrief);
    in.readList("students", record.students, fromJsonClassStudentBrief);
    // The JSON groups these three values under "agorainfo", but the record holds them directly:
    // {"agorainfo":{"class_key":"k"}} sets record.class_key to "k". Hence the second reader in
    // place of a record type.
    RecordReader agora = in.nested("agorainfo");
    agora.read("class_key", record.class_key);
    agora.read("media_key", record.media_key);
    agora.read("expired_time", record.expired_time);
    // Read from in again, not from agora, because "lesson_state" sits beside "agorainfo" in the
    // lesson.
    in.readRecord("lesson_state", record.lesson_state, fromJsonLessonStatus);
}

void fromJsonBookedCourseDetailList(const QJsonValue &value, QVector<BookedCourseDetail> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonBookedCourseDetail, QStringLiteral("BookedCourseDetail list"));
}

void fromJsonClassListPage(const QJsonValue &value, ClassListPage &record)
{
    RecordReader in(value, QStringLiteral("ClassListPage"));
    // A page keeps its lessons under "result", whereas a BookedCourseDetails group keeps them
    // under "data".
    in.readList("result", record.result, fromJsonBookedCourseDetail);
    in.read("total", record.total);
    in.read("page", record.page);
    in.read("page_size", record.page_size);
    in.read("total_page", record.total_page);
}

void fromJsonBookedCourseDetails(const QJsonValue &value, BookedCourseDetails &record)
{
    RecordReader in(value, QStringLiteral("BookedCourseDetails"));
    in.read("timestamp", record.timestamp);
    // An answer holds a list of groups and each group a list of lessons, so a lesson lies two
    // lists deep.
    in.readList("data", record.data, fromJsonBookedCourseDetail);
}

void fromJsonBookedCourseDetailsList(const QJsonValue &value, QVector<BookedCourseDetails> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonBookedCourseDetails, QStringLiteral("BookedCourseDetails list"));
}

void fromJsonBookedClassCount(const QJsonValue &value, BookedClassCount &record)
{
    RecordReader in(value, QStringLiteral("BookedClassCount"));
    in.read("date_time", record.date_time);
    in.read("class_num", record.class_num);
}

void fromJsonBookedClassCountList(const QJsonValue &value, QVector<BookedClassCount> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonBookedClassCount, QStringLiteral("BookedClassCount list"));
}

bool parseClassListPageResponse(const QString &text, ClassListPageResponse &response)
{
    // The payload is one object, the page with its counters, so the reader of a single record is
    // passed; the next two functions pass list readers because their payloads are arrays.
    return RecordReaders::parseDataResponse(
        text, response, fromJsonClassListPage, QStringLiteral("ClassListPage answer"));
}

bool parseBookedCourseDetailsResponse(const QString &text, BookedCourseDetailsResponse &response)
{
    return RecordReaders::parseDataResponse(
        text, response, fromJsonBookedCourseDetailsList, QStringLiteral("BookedCourseDetails answer"));
}

bool parseBookedClassListResponse(const QString &text, BookedClassListResponse &response)
{
    return RecordReaders::parseDataResponse(
        text, response, fromJsonBookedClassCountList, QStringLiteral("BookedClassCount answer"));
}

QDebug operator<<(QDebug debug, const BookedCourseDetail &record)
{
    // Restores the caller's stream settings on return, so nospace and noquote do not affect what
    // is streamed afterwards.
    QDebugStateSaver saver(debug);
    // Prints a selection: material and teacher appear by id and the students as a count. The two
    // keys go through secretState instead of being streamed directly, and a key added later needs
    // the same treatment.
    debug.nospace().noquote() << "BookedCourseDetail(id:" << record.id << ", begin_time:" << record.begin_time
                              << ", status:" << record.status << ", free_try:" << record.free_try
                              << ", use_tool:" << record.use_tool << ", can_enter_class:" << record.can_enter_class
                              << ", mid:" << record.materials.mid << ", tid:" << record.teacher.tid
                              << ", students:" << record.students.size()
                              << ", class_key:" << RecordReaders::secretState(record.class_key)
                              << ", media_key:" << RecordReaders::secretState(record.media_key)
                              << ", expired_time:" << record.expired_time << ')';
    return debug;
}
