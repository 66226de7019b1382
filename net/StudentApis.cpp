/*
 * Builds the service requests of the student and teacher windows. A typical method packs its
 * arguments as text into ApiParams, adds a fixed path and a time-out, and hands them to apiGet,
 * apiPost, apiPostOnce or urlGet; the caller follows the returned holder's signals for the answer.
 * The methods keep no state and do not check their arguments, so ranges and formats are up to the
 * caller. With the mock switched on, a few calls return a canned reply instead of sending
 * anything.
 */
#include "net/StudentApis.h"

#include "core/BuiltinSettings.h"
#include "core/LogMask.h"
#include "core/LogReports.h"
#include "net/ApiHost.h"
#include "net/ApiRequest.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/LogTrack.h"
#include "net/MockHttpResponseMgr.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>

namespace {

// Both limits are in milliseconds, so this one is 10 seconds.
constexpr int kShortTimeout = 10000;
// 15 seconds, given to the login, registration and password calls and to some of the schedule and
// configuration reads.
constexpr int kLongTimeout = 15000;
// Qt's number for Windows 7; the versions before it have smaller numbers.
constexpr int kWindows7 = 0x0090;

// The same list acceptedSdkList() gives for Windows 7 and later; the login calls send it without
// looking at the Windows version.
const QString kLoginSdkList = QStringLiteral("1,5");

// Takes qint64 so that int ids, pages and 64-bit dates all go through one conversion to plain
// decimal text.
QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

// Login, registration and account.

EntityNetworkReplyHolder *StudentApis::login(QObject *parent, const QString &userName, const QString &password)
{
    // Hashes the password and then shares the path of a login with a digest, so both kinds send
    // the same fields.
    return loginWithDigest(parent, userName, md5Hex(password));
}

// The digest is sent unchanged, so it must already have the form md5Hex() produces; a plain
// password passed here would travel as it is.
EntityNetworkReplyHolder *StudentApis::loginWithDigest(QObject *parent, const QString &userName, const QString &digest)
{
    // The hash travels, never the password; HttpMgr logs it masked.
    const ApiParams params {{QStringLiteral("username"), userName}, {QStringLiteral("password"), digest},
        {QStringLiteral("source"), QStringLiteral("12")}, {QStringLiteral("os"), systemInfoText()},
        {QStringLiteral("version"), appVersion()}, {QStringLiteral("sdk_type"), QStringLiteral("2")},
        {QStringLiteral("sdk_list_v2"), kLoginSdkList}};
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/login"), params, kLongTimeout);
}

// The request carries the code alone, without a phone number, and leaves out the "sdk_type" field
// that the password login sends.
EntityNetworkReplyHolder *StudentApis::loginBySms(QObject *parent, const QString &code)
{
    const ApiParams params {{QStringLiteral("verify"), code}, {QStringLiteral("source"), QStringLiteral("12")},
        {QStringLiteral("os"), systemInfoText()}, {QStringLiteral("version"), appVersion()},
        {QStringLiteral("sdk_list_v2"), kLoginSdkList}};
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/loginBySms"), params, kLongTimeout);
}

// Here "verify" carries the picture code that allows the message to be sent; in loginBySms the
// same field name carries the login code.
EntityNetworkReplyHolder *StudentApis::sendVerificationCode4Login(
    QObject *parent, const QString &mobile, const QString &imageCode)
{
    const ApiParams params {{QStringLiteral("mobile"), mobile}, {QStringLiteral("verify"), imageCode}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/Sms/sendVerificationCode4Login"), params, kLongTimeout);
}

// Sends no field that names the student.
EntityNetworkReplyHolder *StudentApis::getStudentInfo(QObject *parent)
{
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/info"), ApiParams(), kLongTimeout);
}

// Four strings in a row: swapping two of them compiles without a warning. Their order here, with
// verify second, also differs from the order in which the fields are listed below.
EntityNetworkReplyHolder *StudentApis::registerCheck(
    QObject *parent, const QString &mobile, const QString &verify, const QString &birthday, const QString &tjm)
{
    qInfo("registerCheck");
    const ApiParams params {{QStringLiteral("mobile"), mobile}, {QStringLiteral("birthday"), birthday},
        {QStringLiteral("tjm"), tjm}, {QStringLiteral("verify"), verify}};
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/regCheck"), params, kLongTimeout);
}

// Sends only the password and the code; the mobile number and birthday belong to registerCheck and
// are not repeated.
EntityNetworkReplyHolder *StudentApis::registerSubmit(QObject *parent, const QString &password, const QString &verify)
{
    qInfo("registerSubmit");
    const ApiParams params {{QStringLiteral("password"), password}, {QStringLiteral("verify"), verify}};
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/regSubmit"), params, kLongTimeout);
}

// The action text goes to the server unchanged, so the caller must pass a value the server knows.
// Like the other call that has a code sent, it uses apiPostOnce.
EntityNetworkReplyHolder *StudentApis::sentIdentifyCode(QObject *parent, const QString &mobile, const QString &action)
{
    qInfo("sentIdentifyCode");
    const ApiParams params {{QStringLiteral("mobile"), mobile}, {QStringLiteral("action"), action}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcStudents/resend"), params, kLongTimeout);
}

// The path ends in resetPasswordPrepare, not in the method's name, which matters when searching
// logs for this call.
EntityNetworkReplyHolder *StudentApis::resetPasswordCheck(QObject *parent, const QString &mobile, const QString &verify)
{
    qInfo("resetPasswordCheck");
    const ApiParams params {{QStringLiteral("mobile"), mobile}, {QStringLiteral("verify"), verify}};
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/resetPasswordPrepare"), params, kLongTimeout);
}

// The mobile number is not sent again; only resetPasswordCheck carries it.
EntityNetworkReplyHolder *StudentApis::resetPasswordSubmit(
    QObject *parent, const QString &password, const QString &verify)
{
    qInfo("resetPasswordSubmit");
    const ApiParams params {{QStringLiteral("password"), password}, {QStringLiteral("verify"), verify}};
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/resetPasswordSubmit"), params, kLongTimeout);
}

// Schedule, lessons, configuration and class entry.

EntityNetworkReplyHolder *StudentApis::getBookedClass(QObject *parent, qint64 date)
{
    // The date travels as the bare number the caller gives, with no conversion of unit or time
    // zone.
    return apiGet(parent, QStringLiteral("/PTV1/PcStudents/getBookedClass"), {{QStringLiteral("date"), number(date)}},
        kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::getClassList(QObject *parent)
{
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/classList"),
        {{QStringLiteral("platform"), QStringLiteral("1")}}, kLongTimeout);
}

// The page is passed on as it is, so the caller must know which number the first page has.
EntityNetworkReplyHolder *StudentApis::getClassHistory(QObject *parent, int page)
{
    const ApiParams params {{QStringLiteral("platform"), QStringLiteral("1")}, {QStringLiteral("page"), number(page)}};
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/classHistory"), params, kLongTimeout);
}

// Paged like getClassHistory, but without its "platform" field.
EntityNetworkReplyHolder *StudentApis::getMakeUpLessons(QObject *parent, int page)
{
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/getMakeUpLessons"),
        {{QStringLiteral("page"), number(page)}}, kLongTimeout);
}

EntityNetworkReplyHolder *StudentApis::getHomePageData(QObject *parent)
{
    return apiGet(parent, QStringLiteral("/PTV1/PcStudents/getHomePageData"), ApiParams(), kShortTimeout);
}

EntityNetworkReplyHolder *StudentApis::getAppBgImgs(QObject *parent)
{
    return apiGet(parent, QStringLiteral("/PTV1/PcStudents/getAppBgImgs"), ApiParams(), kShortTimeout);
}

// A POST although it has no fields, unlike the GET calls without parameters just above.
EntityNetworkReplyHolder *StudentApis::checkUserCanBookCls(QObject *parent)
{
    return apiPost(parent, QStringLiteral("/PTV1/PcStudents/checkUserCanBookCls"), ApiParams(), kShortTimeout);
}

EntityNetworkReplyHolder *StudentApis::getMicroLesson(
    QObject *parent, const QString &mid, const QString &source, const QString &version)
{
    const ApiParams params {
        {QStringLiteral("mid"), mid}, {QStringLiteral("source"), source}, {QStringLiteral("version"), version}};
    return apiGet(parent, QStringLiteral("/PTV1/PcStudents/getMicroLesson"), params, kShortTimeout);
}

// Takes mid as a number, so 42 is sent as "42", whereas getMicroLesson takes it as text.
EntityNetworkReplyHolder *StudentApis::getOldVersionPreviewMaterials(QObject *parent, int mid)
{
    return apiGet(parent, QStringLiteral("/PTV1/PcStudents/getOldVersionPreviewMaterials"),
        {{QStringLiteral("mid"), number(mid)}}, kShortTimeout);
}

// Same fields as saveMakeUpEvents; only the path tells the two apart, so a type number must be
// paired with the right method.
EntityNetworkReplyHolder *StudentApis::saveLessonEvents(QObject *parent, int type, const QString &classId)
{
    const ApiParams params {{QStringLiteral("type"), number(type)}, {QStringLiteral("class_id"), classId}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcStudents/saveLessonEvents"), params, kShortTimeout);
}

EntityNetworkReplyHolder *StudentApis::saveMakeUpEvents(QObject *parent, int type, const QString &classId)
{
    const ApiParams params {{QStringLiteral("type"), number(type)}, {QStringLiteral("class_id"), classId}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcStudents/saveMakeUpEvents"), params, kShortTimeout);
}

// The class id travels as "cid" here but as "class_id" in the event calls above; the field name
// depends on the path and must not be unified.
EntityNetworkReplyHolder *StudentApis::cancelClass(QObject *parent, const QString &classId)
{
    const ApiParams params {{QStringLiteral("cid"), classId}, {QStringLiteral("source"), QStringLiteral("12")}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcClass/cancel"), params, kShortTimeout);
}

// Reads a single configuration key through apiConfigByKey, as getLateCountDown does; getAppConfig2
// asks for several keys in one request.
EntityNetworkReplyHolder *StudentApis::getClassMsgForStudent(QObject *parent)
{
    return apiConfigByKey(parent, QStringLiteral("class_msg_for_student"), kLongTimeout);
}

EntityNetworkReplyHolder *StudentApis::getLateCountDown(QObject *parent)
{
    return apiConfigByKey(parent, QStringLiteral("class_late_count_down"), kLongTimeout);
}

EntityNetworkReplyHolder *StudentApis::getServerTime(QObject *parent)
{
    // An answer that never comes would leave the event-log clock unset without a word.
    return apiServerTime(parent, kLongTimeout);
}

// Always asks for type "1" with the current role's code; getWebUrlForClass uses the same path with
// the caller's type and a class id.
EntityNetworkReplyHolder *StudentApis::getWebUrl(QObject *parent)
{
    const ApiParams params {{QStringLiteral("source"), roleCode()}, {QStringLiteral("type"), QStringLiteral("1")}};
    return apiGet(parent, QStringLiteral("/PTV1/Public/webUrl"), params, kApiNoTimeout);
}

// The parent comes last here, while the neighbouring methods take it first.
EntityNetworkReplyHolder *StudentApis::hasPermissionSupervise(
    const QString &token, const QString &classId, QObject *parent)
{
    const ApiParams params {{QStringLiteral("token"), token}, {QStringLiteral("cid"), classId}};
    return apiGet(parent, QStringLiteral("/PTV1/Supervise/hasPermissionSupervise"), params, kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::getAppConfig(QObject *parent)
{
    qInfo("getAppConfig");
    return apiGet(
        parent, QStringLiteral("/PTV1/Config/getAll"), {{QStringLiteral("source"), roleCode()}}, kShortTimeout);
}

// The wanted keys travel in one comma-separated field, so a further key is added inside that
// string and not as another parameter.
EntityNetworkReplyHolder *StudentApis::getAppConfig2(QObject *parent)
{
    qInfo("getAppConfi2g");
    const ApiParams params {{QStringLiteral("source"), roleCode()},
        {QStringLiteral("keys"), QStringLiteral("it_support,disable_micphone_agc,AgoraCaptureTypePC")}};
    return apiGet(parent, QStringLiteral("/PTV1/Config/getByKey"), params, kShortTimeout);
}

EntityNetworkReplyHolder *StudentApis::checkWebLauncherToken(
    QObject *parent, const QString &token, const QString &classId)
{
    // Masked because the line contains the token. The two-argument arg() fills both places in one
    // pass, so a "%2" inside the token is not replaced by the class id.
    qInfo().noquote() << maskSecrets(QStringLiteral("checkWebLauncherToken, token:%1, classId:%2").arg(token, classId));
    const ApiParams params {{QStringLiteral("class_id"), classId}, {QStringLiteral("token"), token}};
    return apiPost(parent, QStringLiteral("/PTV1/PcClass/checkToken"), params, kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::checkUpgrade(QObject *parent)
{
    return apiGet(
        parent, QStringLiteral("/PTV1/Public/pcNewUpdate"), {{QStringLiteral("source"), roleCode()}}, kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::getClassInfo(QObject *parent, const QString &classId)
{
    // Checked before anything is built, so no request leaves the program; the caller gets a holder
    // either way and needs no branch of its own.
    if (mockEnabled())
        return cannedReply(parent, QStringLiteral("teacher.classinfo"));
    // The SDK list depends on the running Windows version here, unlike the fixed list of the login
    // calls.
    const ApiParams params {{QStringLiteral("cid"), classId},
        {QStringLiteral("client_local_ts"), clientLocalTimestamp()},
        {QStringLiteral("sdk_list_v2"), acceptedSdkList(windowsVersionValue())}};
    return apiGet(parent, QStringLiteral("/PTV1/PcClass/classInfo"), params, kShortTimeout);
}

// Source, system and version are taken from the report, not looked up here as in the login calls,
// so the caller must fill them in.
EntityNetworkReplyHolder *StudentApis::uploadDeviceLog(QObject *parent, const DeviceTestReport &report)
{
    const ApiParams params {{QStringLiteral("source"), report.source}, {QStringLiteral("os"), report.os},
        {QStringLiteral("version"), report.version}, {QStringLiteral("mic"), number(report.mic)},
        {QStringLiteral("video"), number(report.video)}, {QStringLiteral("audio"), number(report.audio)},
        {QStringLiteral("result"), number(report.result)}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcStudents/uploadDeviceLog"), params, kApiNoTimeout);
}

// Calls of the teacher's windows.

EntityNetworkReplyHolder *StudentApis::getScheduleByDay(QObject *parent, uint date)
{
    if (mockEnabled())
        return cannedReply(parent, QStringLiteral("teacher.schedule"));
    // The date is sent as the plain unsigned number, and "show_v2" is always "1".
    const ApiParams params {
        {QStringLiteral("date"), QString::number(date)}, {QStringLiteral("show_v2"), QStringLiteral("1")}};
    return apiGet(parent, QStringLiteral("/PTV1/PcTeacher/getScheduleByDay"), params, kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::getTeacherClassInfo(QObject *parent, int classId)
{
    // The canned reply is named "teacher.getclassinfo", while getClassInfo uses
    // "teacher.classinfo"; mixing them up would serve the wrong answer.
    if (mockEnabled())
        return cannedReply(parent, QStringLiteral("teacher.getclassinfo"));
    return apiGet(parent, QStringLiteral("/PTV1/PcTeacher/getClassInfo"), {{QStringLiteral("cid"), number(classId)}},
        kApiNoTimeout);
}

// The source is fixed to "13" instead of following roleCode(), so the result does not change with
// the role the program runs in.
EntityNetworkReplyHolder *StudentApis::getWebUrlForClass(QObject *parent, const QString &classId, const QString &type)
{
    const ApiParams params {{QStringLiteral("source"), QStringLiteral("13")}, {QStringLiteral("type"), type},
        {QStringLiteral("class_id"), classId}};
    return apiGet(parent, QStringLiteral("/PTV1/Public/webUrl"), params, kApiNoTimeout);
}

// Page and page size go out unchecked, zero and negative values included.
EntityNetworkReplyHolder *StudentApis::getHelpDeskList(QObject *parent, int page, int pageSize)
{
    qInfo().noquote() << QStringLiteral("getHelpDeskList, page:%1, pageSize:%2").arg(page).arg(pageSize);
    const ApiParams params {{QStringLiteral("page"), number(page)}, {QStringLiteral("page_size"), number(pageSize)}};
    return apiGet(parent, QStringLiteral("/PTV1/PcTeacher/helpDeskList"), params, kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::readDemandOfStu(
    QObject *parent, const QString &sid, int demandId, const QString &classId)
{
    const ApiParams params {{QStringLiteral("source"), QStringLiteral("13")}, {QStringLiteral("sid"), sid},
        {QStringLiteral("demand_id"), number(demandId)}, {QStringLiteral("class_id"), classId}};
    return apiPost(parent, QStringLiteral("/PTV1/PcTeacher/readDemandOfStu"), params, kShortTimeout);
}

// In-class calls.

EntityNetworkReplyHolder *StudentApis::postEncourage(QObject *parent, const QString &classId, const QString &tid)
{
    // The log prints tid under the label "uid", and the request goes to the path clickLike; look
    // for those words when tracing this call.
    qInfo().noquote() << QStringLiteral("StudentApis postEncourage uid:") + tid;
    const ApiParams params {{QStringLiteral("class_id"), classId}, {QStringLiteral("tid"), tid}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcClass/clickLike"), params, kApiNoTimeout);
}

// Four strings in a row again: student, teacher, award and class ids can be swapped without the
// compiler noticing.
EntityNetworkReplyHolder *StudentApis::saveAwardRecord(
    QObject *parent, const QString &sid, const QString &tid, const QString &awardId, const QString &classId)
{
    const ApiParams params {{QStringLiteral("sid"), sid}, {QStringLiteral("tid"), tid},
        {QStringLiteral("award_id"), awardId}, {QStringLiteral("class_id"), classId}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/Awards/saveAwardRecord"), params, kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::saveComment(
    QObject *parent, const QString &classId, int score, const QString &comment)
{
    // The comment is filled in last on purpose of order: a "%1" typed by the user is then left as
    // text, since no further arg() follows.
    qInfo().noquote() << QStringLiteral("StudentApis saveComment classId:%1, score:%2, comment:%3")
                             .arg(classId)
                             .arg(score)
                             .arg(comment);
    const ApiParams params {{QStringLiteral("class_id"), classId}, {QStringLiteral("score"), number(score)},
        {QStringLiteral("comment"), comment}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcClass/saveComment"), params, kApiNoTimeout);
}

EntityNetworkReplyHolder *StudentApis::saveSelfTip(
    QObject *parent, const QString &mid, int pageNumber, const QString &text, int type)
{
    // Two fields are shorter than their arguments: the page number is sent as "page_no" and the
    // text as "txt".
    const ApiParams params {{QStringLiteral("mid"), mid}, {QStringLiteral("page_no"), number(pageNumber)},
        {QStringLiteral("txt"), text}, {QStringLiteral("type"), number(type)}};
    return apiPostOnce(parent, QStringLiteral("/PTV1/PcClass/saveSelfTip"), params, kShortTimeout);
}

EntityNetworkReplyHolder *StudentApis::updateSdkSig(QObject *parent, const QString &userId, const QString &classId)
{
    // The role decides the name of the id field: user 42 is sent as sid=42 in the student role and
    // as tid=42 otherwise, never as both.
    const ApiParams params {{isStudentRole() ? QStringLiteral("sid") : QStringLiteral("tid"), userId},
        {QStringLiteral("source"), roleCode()}, {QStringLiteral("class_id"), classId}};
    return apiPost(parent, QStringLiteral("/PTV1/PcClass/updateSdkSig"), params, kApiNoTimeout);
}

// Goes to HttpMgr directly instead of through an api helper, so it has to wrap the raw holder
// itself to return the same type as the other calls.
EntityNetworkReplyHolder *StudentApis::uploadChatPic(QObject *parent, const QString &filePath)
{
    ApiParams params;
    NetWorkReplyHolder *holder = HttpMgr::instance()->upload(
        getUrl(QStringLiteral("/PTV1/Public/chatPic"), true), QStringLiteral("chatPic"), filePath, params);
    return new EntityNetworkReplyHolder(parent, holder);
}

EntityNetworkReplyHolder *StudentApis::uploadOpenMouth(QObject *parent, const QByteArray &data)
{
    qInfo().noquote() << QStringLiteral("data size:%1").arg(data.size());
    // The bytes are decoded as UTF-8, so they must already be text. Raw binary would be damaged,
    // because invalid sequences turn into replacement characters.
    return apiPostOnce(parent, QStringLiteral("/PTV1/OpenMouth/upload"),
        {{QStringLiteral("data"), QString::fromUtf8(data)}}, kApiNoTimeout);
}

// Requests to other URLs.

EntityNetworkReplyHolder *StudentApis::getByUrl(QObject *parent, const QString &url)
{
    // Its one use, a file's "?avinfo", answers a plain document without the service's envelope.
    EntityNetworkReplyHolder *reply = urlGet(parent, url, ApiParams(), kApiNoTimeout);
    // The request may not have been made, so null is passed on to the caller. Setting the flag
    // after the call is early enough, since the holder's signals wait for the event loop.
    if (reply != nullptr)
        reply->setPlainAnswer(true);
    return reply;
}

// Besides the time limit it differs from getByUrl in not marking the answer as plain.
EntityNetworkReplyHolder *StudentApis::getByUrlWithTimeout(QObject *parent, const QString &url)
{
    return urlGet(parent, url, ApiParams(), kShortTimeout);
}

EntityNetworkReplyHolder *StudentApis::testNetLink(QObject *parent, int netLinkType, int timeoutMs)
{
    // The base address and the path are joined as they are; the path brings the slash between
    // them. The address is complete, so urlGet is used, with the caller's own time limit.
    const QString url = getApiBaseUrlForNetLink(netLinkType) + QStringLiteral("/PTV1/Public/test");
    return urlGet(parent, url, ApiParams(), timeoutMs);
}

// Monitoring.

EntityNetworkReplyHolder *StudentApis::trackLogEvent(
    QObject *parent, int kind, int scene, const QString &uid, const QString &data)
{
    const bool isStudent = isStudentRole();
    const ApiParams params {{QStringLiteral("APIVersion"), QStringLiteral("0.6.0")},
        {QStringLiteral("__topic__"), QStringLiteral("prod-platform-log")},
        {QStringLiteral("scene"), trackSceneCode(scene)}, {QStringLiteral("src"), roleCode()},
        {QStringLiteral("uid"), uid}, {QStringLiteral("utype"), isStudent ? QStringLiteral("1") : QStringLiteral("2")},
        {QStringLiteral("data"), data}, {QStringLiteral("type"), trackKindText(kind)},
        {QStringLiteral("ver"), QStringLiteral("1.0.0")}};
    return urlGet(parent, getLogTrackUrl(), params, kShortTimeout);
}

EntityNetworkReplyHolder *StudentApis::logEvent(QObject *parent, const QList<KvEvent> &events)
{
    // The whole list becomes one JSON text in a single field, so several events cost one request.
    // Only the logged copy is masked; the request carries the text unchanged.
    const QString json = kvEventsToJson(events);
    qInfo("logEvent json:%s", qUtf8Printable(maskSecrets(json)));
    return apiPostOnce(parent, QStringLiteral("/PTV1/Public/kv"), {{QStringLiteral("json_str"), json}}, kApiNoTimeout);
}

void StudentApis::logEventAutoDelete(QObject *parent, const QList<KvEvent> &events)
{
    // The holder is not returned, so the caller could not release it; auto-delete leaves that to
    // the holder. Without a holder there is nothing to set.
    if (EntityNetworkReplyHolder *holder = logEvent(parent, events))
        holder->setAutoDelete(true);
}

QString acceptedSdkList(int windowsVersion)
{
    // Values of 0 or less are treated as unknown and get the newer list. With kWindows7 at 144,
    // version 128 gives "1,4,5", while 144 and 0 both give "1,5".
    const bool olderThanWindows7 = windowsVersion > 0 && windowsVersion < kWindows7;
    return olderThanWindows7 ? QStringLiteral("1,4,5") : QStringLiteral("1,5");
}

// Returns lower-case hexadecimal, or an empty string when the file is missing, cannot be opened or
// cannot be read. An empty file is no failure: it gives the 32-digit hash of no data, so callers
// can test for an empty result.
QString getFileMd5(const QString &path)
{
    // Opening would fail for a missing file too; the separate check only gives the log a clearer
    // reason.
    if (!QFile::exists(path)) {
        qCritical("no such filepath:%s", qUtf8Printable(path));
        return QString();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical("f.open failed");
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Feeds the open file to the hash from its current position to the end, so the content need
    // not be held in memory as a whole.
    if (!hash.addData(&file)) {
        qCritical("addData failed");
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}
