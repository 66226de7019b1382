/*
 * Fills the teacher's records from JSON, with one function per object that copies keys into fields
 * of the same name. Larger records are built from smaller ones: a reader hands the function for a
 * nested object or list item to readRecord or readList. Three entry points sit on top: two take
 * the whole answer text and report through a bool, while the helpdesk one takes a value that is
 * already parsed. The class list and the single course describe a class in different shapes, so
 * they have separate record types and share the media item reader.
 */
#include "net/TeacherRecords.h"

#include "net/ClassInfoEntity.h"

void fromJsonTeacherResourceUrls(const QJsonValue &value, TeacherResourceUrls &record)
{
    RecordReader in(value, QStringLiteral("TeacherResourceUrls"));
    in.read("mid", record.mid);
    in.read("mainurl", record.mainurl);
    in.read("backurl", record.backurl);
    in.read("tch_mainurl", record.tch_mainurl);
    in.read("tch_backurl", record.tch_backurl);
    in.read("pic", record.pic);
    in.read("level", record.level);
}

// Reads no key of its own: readStudentCard fills the record, so what is accepted here changes with
// that helper.
void fromJsonStudentPraiseInfo(const QJsonValue &value, StudentPraiseInfo &record)
{
    RecordReader in(value, QStringLiteral("StudentPraiseInfo"));
    readStudentCard(in, record);
}

// List forms like this one apply the item reader to a value that is itself the array. A list found
// under a key goes through readList with the item reader instead.
void fromJsonStudentPraiseInfoList(const QJsonValue &value, QVector<StudentPraiseInfo> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonStudentPraiseInfo, QStringLiteral("StudentPraiseInfo list"));
}

// Serves the resource list of both TeacherClassDetail and TeacherCourse, so a key changed here
// changes both.
void fromJsonTeacherMediaItem(const QJsonValue &value, TeacherMediaItem &record)
{
    RecordReader in(value, QStringLiteral("TeacherMediaItem"));
    in.read("mid", record.mid);
    in.read("name", record.name);
    in.read("type", record.type);
    in.read("path", record.path);
    in.read("voice", record.voice);
    in.read("md5", record.md5);
}

void fromJsonTeacherMediaItemList(const QJsonValue &value, QVector<TeacherMediaItem> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonTeacherMediaItem, QStringLiteral("TeacherMediaItem list"));
}

void fromJsonTeacherClassDetail(const QJsonValue &value, TeacherClassDetail &record)
{
    RecordReader in(value, QStringLiteral("TeacherClassDetail"));
    readClassHead(in, record);
    in.read("pub_cls_id", record.pub_cls_id);
    in.readRecord("material", record.material, fromJsonTeacherResourceUrls);
    // The teacher object is flattened: its tid and nickname land directly in the class record,
    // whereas TeacherCourse keeps a whole teacher record.
    RecordReader teacher = in.nested("teacher");
    teacher.read("tid", record.tid);
    teacher.read("nickname", record.nickname);
    // The key is students here but student in TeacherCourse, and the two lists hold different
    // record types.
    in.readList("students", record.students, fromJsonStudentPraiseInfo);
    in.readList("resource", record.resource, fromJsonTeacherMediaItem);
    in.read("use_tool", record.use_tool);
}

void fromJsonTeacherClassDetailList(const QJsonValue &value, QVector<TeacherClassDetail> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonTeacherClassDetail, QStringLiteral("TeacherClassDetail list"));
}

// One group of classes with its timestamp. Its data key is a list inside each element of the
// answer's own data, so the path to a class is data[i].data[j].
void fromJsonTeacherClassDetails(const QJsonValue &value, TeacherClassDetails &record)
{
    RecordReader in(value, QStringLiteral("TeacherClassDetails"));
    in.read("timestamp", record.timestamp);
    in.readList("data", record.data, fromJsonTeacherClassDetail);
}

void fromJsonTeacherClassDetailsList(const QJsonValue &value, QVector<TeacherClassDetails> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonTeacherClassDetails, QStringLiteral("TeacherClassDetails list"));
}

void fromJsonTeacherInfoEntity(const QJsonValue &value, TeacherInfoEntity &record)
{
    RecordReader in(value, QStringLiteral("TeacherInfoEntity"));
    in.read("id", record.id);
    in.read("nickname", record.nickname);
    in.read("email", record.email);
    in.read("skype", record.skype);
    in.read("qq", record.qq);
    in.read("avatar", record.avatar);
    in.read("tx_identifier", record.tx_identifier);
}

void fromJsonTeacherCourseMaterial(const QJsonValue &value, TeacherCourseMaterial &record)
{
    RecordReader in(value, QStringLiteral("TeacherCourseMaterial"));
    in.read("id", record.id);
    in.read("cid", record.cid);
    in.read("course_name", record.course_name);
    in.read("course_ename", record.course_ename);
    in.read("stype", record.stype);
    in.read("pdf", record.pdf);
    in.read("stu_back_pdf", record.stu_back_pdf);
    in.read("pdf_tch", record.pdf_tch);
    in.read("tea_back_pdf", record.tea_back_pdf);
    in.read("stype_cname", record.stype_cname);
    in.read("stype_ename", record.stype_ename);
    in.read("cname", record.cname);
    in.read("ename", record.ename);
    in.read("md5", record.md5);
    in.read("pic", record.pic);
    in.read("count_pdf", record.count_pdf);
    in.read("count_voice", record.count_voice);
    in.read("count_video", record.count_video);
}

void fromJsonTeacherStudentInfo(const QJsonValue &value, TeacherStudentInfo &record)
{
    RecordReader in(value, QStringLiteral("TeacherStudentInfo"));
    in.read("id", record.id);
    in.read("nickname", record.nickname);
    in.read("email", record.email);
    in.read("gender", record.gender);
    in.read("age", record.age);
    in.read("avatar", record.avatar);
    in.read("grd_level", record.grd_level);
    in.readTexts("proposals", record.proposals);
    in.read("demand_id", record.demand_id);
    in.read("demand_is_new", record.demand_is_new);
}

void fromJsonTeacherStudentInfoList(const QJsonValue &value, QVector<TeacherStudentInfo> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonTeacherStudentInfo, QStringLiteral("TeacherStudentInfo list"));
}

void fromJsonTeacherCourse(const QJsonValue &value, TeacherCourse &record)
{
    RecordReader in(value, QStringLiteral("TeacherCourse"));
    in.read("id", record.id);
    in.read("begin_time", record.begin_time);
    in.read("class_time", record.class_time);
    in.read("status", record.status);
    in.read("use_tool", record.use_tool);
    in.read("free_try", record.free_try);
    in.read("zoom_id", record.zoom_id);
    in.read("version", record.version);
    in.read("platform", record.platform);
    in.readRecord("teacher", record.teacher, fromJsonTeacherInfoEntity);
    // Here material becomes a TeacherCourseMaterial, not the TeacherResourceUrls that the same key
    // yields in TeacherClassDetail.
    in.readRecord("material", record.material, fromJsonTeacherCourseMaterial);
    in.readList("student", record.student, fromJsonTeacherStudentInfo);
    in.readList("resource", record.resource, fromJsonTeacherMediaItem);
}

void fromJsonHelpdeskMsg(const QJsonValue &value, HelpdeskMsg &record)
{
    RecordReader in(value, QStringLiteral("HelpdeskMsg"));
    in.read("id", record.id);
    in.read("tid", record.tid);
    in.read("finish_time", record.finish_time);
    in.read("content", record.content);
    in.read("nickname", record.nickname);
    in.read("std_id", record.std_id);
    in.read("participation", record.participation);
    in.read("describe", record.describe);
}

void fromJsonHelpdeskMsgList(const QJsonValue &value, QVector<HelpdeskMsg> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonHelpdeskMsg, QStringLiteral("HelpdeskMsg list"));
}

// The answer's data is an array of groups, so the list reader is passed: two groups of three
// classes give two TeacherClassDetails, not six entries.
bool parseTeacherCourseListResponse(const QString &text, TeacherCourseListResponse &response)
{
    return RecordReaders::parseDataResponse(
        text, response, fromJsonTeacherClassDetailsList, QStringLiteral("TeacherClassDetails answer"));
}

// Despite the name, data is read as one TeacherCourse object, so the reader passed is the one for
// a single record.
bool parseCourseDetailsListResponse(const QString &text, CourseDetailsListResponse &response)
{
    return RecordReaders::parseDataResponse(
        text, response, fromJsonTeacherCourse, QStringLiteral("TeacherCourse answer"));
}

// Gives no success result, so the caller has to judge the answer by the head fields read into the
// record.
void parseHelpdeskMsgListResponse(const QJsonValue &answer, HelpdeskMsgPage &record)
{
    RecordReader in(answer, QStringLiteral("HelpdeskMsgPage"));
    in.readResponseHead(record);
    // The page sits two levels deep under the same key: {"data":{"total":12,"data":[a,b]}} gives a
    // total of 12 and two messages. The total is stored as sent and is not compared with the
    // list's length.
    RecordReader data = in.nested("data");
    data.read("total", record.total);
    data.readList("data", record.data, fromJsonHelpdeskMsg);
}
