/*
 * Holds canned server answers, looked up by API name, for running without the server. init()
 * builds all the bodies once and stores them; response() then hands out the stored text, which a
 * mock reply holder can deliver after the given delay. The on/off switch is a separate flag of the
 * whole process: neither init() nor response() looks at it, so callers have to ask mockEnabled()
 * themselves.
 */
#include "net/MockHttpResponseMgr.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>

namespace {

// Atomic, so the switch may be read and set from different threads without a lock. It starts as
// off.
std::atomic<bool> s_mockEnabled {false};

// Built during static initialisation, so the functions below must not be called from another
// file's static initialisers, where it might still be unset.
const QString kCdn = QStringLiteral("https://cdn.pelto.example");

QString answerText(const QJsonValue &data)
{
    // The common envelope of the JSON answers; just "data" varies, so none of them can report
    // another code. The empty QString is written as "" and not as null.
    const QJsonObject answer {
        {QStringLiteral("errorCode"), 200}, {QStringLiteral("errorMsg"), QString()}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

QJsonObject sampleStudent()
{
    // Numbers such as the age are text here, as in "7". The lesson and class info answers both
    // include this student, so a change shows in both.
    return QJsonObject {{QStringLiteral("sid"), QStringLiteral("20001")},
        {QStringLiteral("nickname"), QStringLiteral("Mia")}, {QStringLiteral("like_num"), QStringLiteral("3")},
        {QStringLiteral("pic"), kCdn + QStringLiteral("/avatar/20001.png")},
        {QStringLiteral("age"), QStringLiteral("7")}, {QStringLiteral("grd_level"), QStringLiteral("2")}};
}

QString teacherSchedule()
{
    // begin_time is text while class_time is a number; a reader tried against this sample meets
    // both forms in one object.
    const QJsonObject lesson {{QStringLiteral("class_id"), QStringLiteral("50001")},
        {QStringLiteral("room_id"), QStringLiteral("50001")},
        {QStringLiteral("begin_time"), QStringLiteral("1491570000")}, {QStringLiteral("class_time"), 25},
        {QStringLiteral("pub_cls_id"), QStringLiteral("0")}, {QStringLiteral("free_try"), QStringLiteral("0")},
        {QStringLiteral("cls_type"), QStringLiteral("1")}, {QStringLiteral("type"), QStringLiteral("1")},
        {QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("cls_max_num"), QStringLiteral("1")},
        {QStringLiteral("cls_app_num"), QStringLiteral("1")},
        {QStringLiteral("tch_plan_url"), kCdn + QStringLiteral("/plan/50001")},
        {QStringLiteral("material"),
            QJsonObject {{QStringLiteral("mid"), QStringLiteral("701")},
                {QStringLiteral("mainurl"), kCdn + QStringLiteral("/m/701.pdf")},
                {QStringLiteral("backurl"), kCdn + QStringLiteral("/b/701.pdf")},
                {QStringLiteral("tch_mainurl"), kCdn + QStringLiteral("/m/701-t.pdf")},
                {QStringLiteral("tch_backurl"), kCdn + QStringLiteral("/b/701-t.pdf")},
                {QStringLiteral("pic"), kCdn + QStringLiteral("/m/701.png")},
                {QStringLiteral("level"), QStringLiteral("2")}}},
        {QStringLiteral("teacher"),
            QJsonObject {{QStringLiteral("tid"), QStringLiteral("30001")},
                {QStringLiteral("nickname"), QStringLiteral("Ms Olsen")}}},
        {QStringLiteral("students"), QJsonArray {sampleStudent()}}, {QStringLiteral("resource"), QJsonArray()},
        {QStringLiteral("use_tool"), 1}};
    // "data" occurs at two levels: the outer one is a list of days, and each day has its own
    // "data" list of lessons. The lesson's begin_time lies 1491570000 - 1491523200 = 46800
    // seconds, or 13 hours, after the day's timestamp; when changing one, keep the lesson inside
    // its day.
    const QJsonObject day {{QStringLiteral("timestamp"), 1491523200}, {QStringLiteral("data"), QJsonArray {lesson}}};
    return answerText(QJsonArray {day});
}

QString teacherClassDetails()
{
    // Describes the same lesson 50001 as the schedule but in another shape: begin_time is a
    // number, teacher, material and student are identified by "id" instead of "tid", "mid" and
    // "sid", and the list is named "student". For that reason sampleStudent() is not used here.
    const QJsonObject course {{QStringLiteral("id"), QStringLiteral("50001")},
        {QStringLiteral("begin_time"), 1491570000}, {QStringLiteral("class_time"), 25}, {QStringLiteral("status"), 1},
        {QStringLiteral("use_tool"), 1}, {QStringLiteral("free_try"), QStringLiteral("0")},
        {QStringLiteral("zoom_id"), QString()}, {QStringLiteral("version"), 2}, {QStringLiteral("platform"), 1},
        {QStringLiteral("teacher"),
            QJsonObject {{QStringLiteral("id"), QStringLiteral("30001")},
                {QStringLiteral("nickname"), QStringLiteral("Ms Olsen")},
                {QStringLiteral("email"), QStringLiteral("olsen@teachers.pelto.example")}}},
        {QStringLiteral("material"),
            QJsonObject {{QStringLiteral("id"), QStringLiteral("701")},
                {QStringLiteral("cname"), QStringLiteral("动物")}, {QStringLiteral("ename"), QStringLiteral("Animals")},
                {QStringLiteral("pdf"), kCdn + QStringLiteral("/m/701.pdf")}, {QStringLiteral("count_pdf"), 1}}},
        {QStringLiteral("student"),
            QJsonArray {QJsonObject {{QStringLiteral("id"), QStringLiteral("20001")},
                {QStringLiteral("nickname"), QStringLiteral("Mia")}, {QStringLiteral("age"), QStringLiteral("7")}}}},
        {QStringLiteral("resource"), QJsonArray()}};
    return answerText(course);
}

QString classInfo()
{
    // Repeats the lesson of the schedule with the same ids and start, so that the answers agree
    // with one another. pen_color is written as a double because 4278190335 is above 2147483647,
    // the largest 32-bit int; a double still holds it exactly.
    const QJsonObject info {{QStringLiteral("class_id"), QStringLiteral("50001")},
        {QStringLiteral("room_id"), QStringLiteral("50001")},
        {QStringLiteral("begin_time"), QStringLiteral("1491570000")}, {QStringLiteral("class_time"), 25},
        {QStringLiteral("free_try"), QStringLiteral("0")},
        {QStringLiteral("material"),
            QJsonObject {{QStringLiteral("mid"), QStringLiteral("701")},
                {QStringLiteral("mainurl"), kCdn + QStringLiteral("/m/701.pdf")}}},
        {QStringLiteral("teacher"),
            QJsonObject {{QStringLiteral("tid"), QStringLiteral("30001")},
                {QStringLiteral("nickname"), QStringLiteral("Ms Olsen")}, {QStringLiteral("pen_color"), 4278190335.0}}},
        {QStringLiteral("students"), QJsonArray {sampleStudent()}},
        {QStringLiteral("rtc_sdk_info"), QJsonObject {{QStringLiteral("rtc_sdk_type"), 5}}},
        {QStringLiteral("app_config"),
            QJsonObject {{QStringLiteral("fps"), 15}, {QStringLiteral("video_play_mode"), 1}}}};
    return answerText(info);
}

} // namespace

MockHttpResponseMgr::MockHttpResponseMgr() = default;

MockHttpResponseMgr::~MockHttpResponseMgr() = default;

void MockHttpResponseMgr::init()
{
    // Clearing first means a second init() restores just the entries below.
    m_responses.clear();
    // This body is plain text, not JSON, and the mock holder would still emit it through
    // signal_onSuccess. A delay of 0 answers on a later turn of the event loop, which leaves the
    // creator time to connect its signals.
    m_responses.insert(QStringLiteral("teacher.login"), {0, QStringLiteral("canned login is not available")});
    m_responses.insert(QStringLiteral("teacher.schedule"), {0, teacherSchedule()});
    m_responses.insert(QStringLiteral("teacher.getclassinfo"), {0, teacherClassDetails()});
    m_responses.insert(QStringLiteral("teacher.classinfo"), {0, classInfo()});
}

MockResponse MockHttpResponseMgr::response(const QString &apiName) const
{
    // The name must match a key exactly, lower case included. An unknown name, or a call before
    // init(), gives a default MockResponse with an empty body, which none of the stored entries
    // has.
    return m_responses.value(apiName);
}

bool mockEnabled()
{
    return s_mockEnabled.load();
}

void setMockEnabledForTesting(bool enabled)
{
    s_mockEnabled.store(enabled);
}
