/*
 * Sends the calls of the StudentApis and TeacherApis facades to a local https server and checks
 * what arrives there: method, path, parameters and their order, and whether a lost request is sent
 * again, along with the time-out and the log lines. calls() holds the facade calls by name and the
 * data functions hold the expectations under the same names; the tests join the two through the
 * tag of the current row. TestDevConfig points the facades at the server and sets the role, which
 * many calls turn into source 12 or 13. init() builds new servers and cleanup() takes back
 * process-wide settings, so request counts start at zero for each row. The last tests check
 * acceptedSdkList() and getFileMd5(), which need no server.
 */
#include "core/BuiltinSettings.h"
#include "core/LogReports.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/LogTrack.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkProxy>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

using Pairs = QList<QPair<QString, QString>>;
// Lets a parameter list be a column of QTest's data table. A list of pairs is used rather than a
// map because everyCall() compares the parameters position by position.
Q_DECLARE_METATYPE(Pairs)

namespace {

using Call = std::function<EntityNetworkReplyHolder *(QObject *)>;

// Placeholders in the expected parameters for values that depend on the machine or the clock.
const QString kNow = QStringLiteral("<now>");

StudentApis *student()
{
    return StudentApis::instance();
}

TeacherApis *teacher()
{
    return TeacherApis::instance();
}

// Every facade call of the table, by row name.
const QHash<QString, Call> &calls()
{
    // The keys must equal the row names in everyCall_data(), connectionLostAfterTheRequest_data()
    // and callLogLines_data(). Two keys may hold the same call, as "login" and "login in the
    // teacher role" do: the role comes from the row, not from the lambda. The table is built once,
    // but the lambdas look up the singletons at the moment they are called.
    static const QHash<QString, Call> table {
        {"login", [](QObject *p) { return student()->login(p, "mia", "pelto-mia-1"); }},
        {"login, empty password", [](QObject *p) { return student()->login(p, "mia", QString()); }},
        {"login in the teacher role", [](QObject *p) { return student()->login(p, "mia", "pelto-mia-1"); }},
        {"loginBySms", [](QObject *p) { return student()->loginBySms(p, "246810"); }},
        {"sendVerificationCode4Login",
            [](QObject *p) { return student()->sendVerificationCode4Login(p, "155", "ab12"); }},
        {"getStudentInfo", [](QObject *p) { return student()->getStudentInfo(p); }},
        {"registerCheck", [](QObject *p) { return student()->registerCheck(p, "155", "1234", "2017-04-01", "T9"); }},
        {"registerSubmit", [](QObject *p) { return student()->registerSubmit(p, "e00246c3", "1234"); }},
        {"sentIdentifyCode", [](QObject *p) { return student()->sentIdentifyCode(p, "155", "reg"); }},
        {"resetPasswordCheck", [](QObject *p) { return student()->resetPasswordCheck(p, "155", "1234"); }},
        {"resetPasswordSubmit", [](QObject *p) { return student()->resetPasswordSubmit(p, "e00246c3", "1234"); }},
        {"getBookedClass", [](QObject *p) { return student()->getBookedClass(p, 1491523200); }},
        {"getBookedClass, negative day", [](QObject *p) { return student()->getBookedClass(p, -86400); }},
        {"getClassList", [](QObject *p) { return student()->getClassList(p); }},
        {"getClassHistory", [](QObject *p) { return student()->getClassHistory(p, 3); }},
        {"getMakeUpLessons", [](QObject *p) { return student()->getMakeUpLessons(p, 2); }},
        {"getHomePageData", [](QObject *p) { return student()->getHomePageData(p); }},
        {"getAppBgImgs", [](QObject *p) { return student()->getAppBgImgs(p); }},
        {"checkUserCanBookCls", [](QObject *p) { return student()->checkUserCanBookCls(p); }},
        {"getMicroLesson", [](QObject *p) { return student()->getMicroLesson(p, "701", "99", "2.0"); }},
        {"getOldVersionPreviewMaterials", [](QObject *p) { return student()->getOldVersionPreviewMaterials(p, 701); }},
        {"saveLessonEvents", [](QObject *p) { return student()->saveLessonEvents(p, 101, "50001"); }},
        {"saveMakeUpEvents", [](QObject *p) { return student()->saveMakeUpEvents(p, 2, "50001"); }},
        {"cancelClass", [](QObject *p) { return student()->cancelClass(p, "50001"); }},
        {"cancelClass in the teacher role", [](QObject *p) { return student()->cancelClass(p, "50001"); }},
        {"getClassMsgForStudent", [](QObject *p) { return student()->getClassMsgForStudent(p); }},
        {"getLateCountDown", [](QObject *p) { return student()->getLateCountDown(p); }},
        {"getServerTime", [](QObject *p) { return student()->getServerTime(p); }},
        {"getWebUrl", [](QObject *p) { return student()->getWebUrl(p); }},
        {"getWebUrl in the teacher role", [](QObject *p) { return student()->getWebUrl(p); }},
        {"hasPermissionSupervise", [](QObject *p) { return student()->hasPermissionSupervise("tk", "50001", p); }},
        {"getAppConfig", [](QObject *p) { return student()->getAppConfig(p); }},
        {"getAppConfig2", [](QObject *p) { return student()->getAppConfig2(p); }},
        {"checkWebLauncherToken", [](QObject *p) { return student()->checkWebLauncherToken(p, "tk", "50001"); }},
        {"checkUpgrade", [](QObject *p) { return student()->checkUpgrade(p); }},
        {"checkUpgrade in the teacher role", [](QObject *p) { return student()->checkUpgrade(p); }},
        {"getClassInfo", [](QObject *p) { return student()->getClassInfo(p, "50001"); }},
        {"uploadDeviceLog",
            [](QObject *p) {
                return student()->uploadDeviceLog(p, DeviceTestReport {"12", "10", "1.3.7.3", 1, 0, 1, -1});
            }},
        {"getScheduleByDay", [](QObject *p) { return student()->getScheduleByDay(p, 1491523200u); }},
        {"getScheduleByDay, day past 2038", [](QObject *p) { return student()->getScheduleByDay(p, 4000000000u); }},
        {"getTeacherClassInfo", [](QObject *p) { return student()->getTeacherClassInfo(p, 50001); }},
        {"getWebUrlForClass", [](QObject *p) { return student()->getWebUrlForClass(p, "50001", "2"); }},
        {"getHelpDeskList", [](QObject *p) { return student()->getHelpDeskList(p, 1, 20); }},
        {"readDemandOfStu", [](QObject *p) { return student()->readDemandOfStu(p, "20001", 7, "50001"); }},
        {"postEncourage", [](QObject *p) { return student()->postEncourage(p, "50001", "30001"); }},
        {"saveAwardRecord",
            [](QObject *p) { return student()->saveAwardRecord(p, "20001|20002", "30001", "9", "50001"); }},
        {"saveComment", [](QObject *p) { return student()->saveComment(p, "50001", 5, "great & fun"); }},
        {"saveSelfTip", [](QObject *p) { return student()->saveSelfTip(p, "701", 3, "point at the cat", 1); }},
        {"updateSdkSig", [](QObject *p) { return student()->updateSdkSig(p, "20001", "50001"); }},
        {"updateSdkSig in the teacher role", [](QObject *p) { return student()->updateSdkSig(p, "30001", "50001"); }},
        {"uploadOpenMouth", [](QObject *p) { return student()->uploadOpenMouth(p, "{\"n\":1}"); }},
        {"logEvent",
            [](QObject *p) {
                // One event of three strings; the expected JSON has the first as type, the second
                // as key and the third as value.
                return student()->logEvent(p, {{"win/student/1/event", "user/login", "1"}});
            }},
        {"teacher login", [](QObject *p) { return teacher()->login(p, "olsen", "pelto-olsen-1"); }},
        {"getClassMsgForTeacher", [](QObject *p) { return teacher()->getClassMsgForTeacher(p); }},
        {"getHeartbeatInterval", [](QObject *p) { return teacher()->getHeartbeatInterval(p); }},
        {"teacher getServerTime", [](QObject *p) { return teacher()->getServerTime(p); }},
        {"wakeUpH5", [](QObject *p) { return teacher()->wakeUpH5(p, 50001); }},
        {"backupHeartbeat", [](QObject *p) { return teacher()->backupHeartbeat(p, 50001, 1500); }},
    };
    return table;
}

// Gives the digest as lower-case hex, the form in which the login rows expect the password and
// fileMd5_data() the result of getFileMd5().
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

class TestRestFacades : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyCall_data();
    void everyCall();
    void connectionLostAfterTheRequest_data();
    void connectionLostAfterTheRequest();
    void callLogLines_data();
    void callLogLines();
    void loginPasswordNeverLogged();
    void chatPictureUpload();
    void ownUrls_data();
    void ownUrls();
    void netLinkTestUsesTheLine();
    void acceptedSdkKinds_data();
    void acceptedSdkKinds();
    void fileMd5_data();
    void fileMd5();

private:
    std::unique_ptr<LocalHttpServer> m_server; // https, as every facade call is
    std::unique_ptr<LocalHttpServer> m_plain;
    // Shared by all tests of the class, so file names must not clash: the "missing" row of
    // fileMd5_data() holds just as long as no test creates missing.pdf.
    QTemporaryDir m_dir;
};

void TestRestFacades::initTestCase()
{
    qRegisterMetaType<Pairs>();
    // The https server shows a test certificate, so its authority has to be trusted before the
    // first request is made.
    pelto::test::trustTestCa();
    QVERIFY(m_dir.isValid());
}

void TestRestFacades::init()
{
    // QTest calls init() before each data row as well, so a row starts with servers that have seen
    // no request; everyCall() counts on that when it expects exactly one.
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    m_plain = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->isListening());
    QVERIFY(m_plain->isListening());
    // Answers requests that have no route of their own, so a test only sets up a route when it
    // needs another answer, as connectionLostAfterTheRequest() does.
    const auto ok = [](const HttpRecordedRequest &) { return HttpCannedAnswer::json(R"({"errorCode":200})"); };
    m_server->setFallback(ok);
    m_plain->setFallback(ok);
    HttpMgr::instance()->init();
}

// Takes back what outlives a test: the application proxy from netLinkTestUsesTheLine(), the
// configuration set through TestDevConfig, and the line type. QTest runs this after a failed check
// too, so a test can leave early without restoring anything itself.
void TestRestFacades::cleanup()
{
    // Has to go back to no proxy, because the proxy set by netLinkTestUsesTheLine() is m_plain,
    // which is destroyed a few lines below.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    TestServices::reset<HttpMgr>();
    m_server.reset();
    m_plain.reset();
    TestDevConfig::reset();
    setNetLinkType(0);
}

void TestRestFacades::everyCall_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<Pairs>("params"); // in the order sent: the keys' order
    // What getTimeoutMs() of the reply holder must report, in milliseconds; the rows use -1, 10000
    // and 15000.
    QTest::addColumn<int>("timeout");

    const QString os = systemInfoText();
    const QString version = appVersion();
    const QString s = QStringLiteral("student");
    const QString t = QStringLiteral("teacher");
    const QString miaHash = md5Of("pelto-mia-1");
    // The return type is spelled out because a deduced one would drop the reference, and the
    // columns have to go into the row QTest keeps. In the rows a bare literal is stored as a
    // QString, which suits the path; the method column is a QByteArray and so needs the explicit
    // conversion.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };

    // Login and account.
    row("login") << s << QByteArray("POST") << "/PTV1/PcStudents/login"
                 << Pairs {{"os", os}, {"password", miaHash}, {"sdk_list_v2", "1,5"}, {"sdk_type", "2"},
                        {"source", "12"}, {"username", "mia"}, {"version", version}}
                 << 15000;
    // An empty password is hashed like any other instead of being sent as an empty field; the
    // "empty file" row of fileMd5_data() expects the same digest.
    row("login, empty password") << s << QByteArray("POST") << "/PTV1/PcStudents/login"
                                 << Pairs {{"os", os}, {"password", "d47674ac2c7e54972b55dccb0338e717"},
                                        {"sdk_list_v2", "1,5"}, {"sdk_type", "2"}, {"source", "12"},
                                        {"username", "mia"}, {"version", version}}
                                 << 15000;
    // The student login keeps source 12 even in the teacher role. Compare "getWebUrl in the
    // teacher role", where the source follows the role and becomes 13.
    row("login in the teacher role") << t << QByteArray("POST") << "/PTV1/PcStudents/login"
                                     << Pairs {{"os", os}, {"password", miaHash}, {"sdk_list_v2", "1,5"},
                                            {"sdk_type", "2"}, {"source", "12"}, {"username", "mia"},
                                            {"version", version}}
                                     << 15000;
    // Unlike the password login, this call sends neither a user name nor sdk_type; the code goes
    // out as verify.
    row("loginBySms") << s << QByteArray("POST") << "/PTV1/PcStudents/loginBySms"
                      << Pairs {{"os", os}, {"sdk_list_v2", "1,5"}, {"source", "12"}, {"verify", "246810"},
                             {"version", version}}
                      << 15000;
    row("sendVerificationCode4Login") << s << QByteArray("POST") << "/PTV1/Sms/sendVerificationCode4Login"
                                      << Pairs {{"mobile", "155"}, {"source", "12"}, {"verify", "ab12"}} << 15000;
    row("getStudentInfo") << s << QByteArray("POST") << "/PTV1/PcStudents/info" << Pairs {{"source", "12"}} << 15000;
    row("registerCheck") << s << QByteArray("POST") << "/PTV1/PcStudents/regCheck"
                         << Pairs {{"birthday", "2017-04-01"}, {"mobile", "155"}, {"source", "12"}, {"tjm", "T9"},
                                {"verify", "1234"}}
                         << 15000;
    // The password goes out exactly as the caller passed it. The login calls hash theirs, so here
    // any hashing is up to the caller.
    row("registerSubmit") << s << QByteArray("POST") << "/PTV1/PcStudents/regSubmit"
                          << Pairs {{"password", "e00246c3"}, {"source", "12"}, {"verify", "1234"}} << 15000;
    row("sentIdentifyCode") << s << QByteArray("POST") << "/PTV1/PcStudents/resend"
                            << Pairs {{"action", "reg"}, {"mobile", "155"}, {"source", "12"}} << 15000;
    row("resetPasswordCheck") << s << QByteArray("POST") << "/PTV1/PcStudents/resetPasswordPrepare"
                              << Pairs {{"mobile", "155"}, {"source", "12"}, {"verify", "1234"}} << 15000;
    row("resetPasswordSubmit") << s << QByteArray("POST") << "/PTV1/PcStudents/resetPasswordSubmit"
                               << Pairs {{"password", "e00246c3"}, {"source", "12"}, {"verify", "1234"}} << 15000;

    // Schedule, lessons, configuration and class entry.
    row("getBookedClass") << s << QByteArray("GET") << "/PTV1/PcStudents/getBookedClass"
                          << Pairs {{"date", "1491523200"}, {"source", "12"}} << -1;
    // A day before 1970 must keep its minus sign: -86400 is one day before the epoch in seconds.
    row("getBookedClass, negative day") << s << QByteArray("GET") << "/PTV1/PcStudents/getBookedClass"
                                        << Pairs {{"date", "-86400"}, {"source", "12"}} << -1;
    row("getClassList") << s << QByteArray("POST") << "/PTV1/PcStudents/classList"
                        << Pairs {{"platform", "1"}, {"source", "12"}} << 15000;
    row("getClassHistory") << s << QByteArray("POST") << "/PTV1/PcStudents/classHistory"
                           << Pairs {{"page", "3"}, {"platform", "1"}, {"source", "12"}} << 15000;
    row("getMakeUpLessons") << s << QByteArray("POST") << "/PTV1/PcStudents/getMakeUpLessons"
                            << Pairs {{"page", "2"}, {"source", "12"}} << 15000;
    row("getHomePageData") << s << QByteArray("GET") << "/PTV1/PcStudents/getHomePageData" << Pairs {{"source", "12"}}
                           << 10000;
    row("getAppBgImgs") << s << QByteArray("GET") << "/PTV1/PcStudents/getAppBgImgs" << Pairs {{"source", "12"}}
                        << 10000;
    row("checkUserCanBookCls") << s << QByteArray("POST") << "/PTV1/PcStudents/checkUserCanBookCls"
                               << Pairs {{"source", "12"}} << 10000;
    // The caller's own source, 99, takes the place of the usual 12, and there is still just one
    // source field.
    row("getMicroLesson") << s << QByteArray("GET") << "/PTV1/PcStudents/getMicroLesson"
                          << Pairs {{"mid", "701"}, {"source", "99"}, {"version", "2.0"}} << 10000;
    row("getOldVersionPreviewMaterials") << s << QByteArray("GET") << "/PTV1/PcStudents/getOldVersionPreviewMaterials"
                                         << Pairs {{"mid", "701"}, {"source", "12"}} << 10000;
    row("saveLessonEvents") << s << QByteArray("POST") << "/PTV1/PcStudents/saveLessonEvents"
                            << Pairs {{"class_id", "50001"}, {"source", "12"}, {"type", "101"}} << 10000;
    row("saveMakeUpEvents") << s << QByteArray("POST") << "/PTV1/PcStudents/saveMakeUpEvents"
                            << Pairs {{"class_id", "50001"}, {"source", "12"}, {"type", "2"}} << 10000;
    row("cancelClass") << s << QByteArray("POST") << "/PTV1/PcClass/cancel"
                       << Pairs {{"cid", "50001"}, {"source", "12"}} << 10000;
    // Source stays 12 here too, although the role is teacher.
    row("cancelClass in the teacher role")
        << t << QByteArray("POST") << "/PTV1/PcClass/cancel" << Pairs {{"cid", "50001"}, {"source", "12"}} << 10000;
    // This call and getLateCountDown share one path and differ in the value of keys alone, so the
    // path would not tell them apart.
    row("getClassMsgForStudent") << s << QByteArray("POST") << "/PTV1/Config/getByKey"
                                 << Pairs {{"keys", "class_msg_for_student"}, {"source", "12"}} << 15000;
    row("getLateCountDown") << s << QByteArray("POST") << "/PTV1/Config/getByKey"
                            << Pairs {{"keys", "class_late_count_down"}, {"source", "12"}} << 15000;
    // The time stamp cannot be written into a table; everyCall() replaces kNow by a check against
    // the clock.
    row("getServerTime") << s << QByteArray("POST") << "/PTV1/Time/now"
                         << Pairs {{"client_local_ts", kNow}, {"source", "12"}} << 15000;
    row("getWebUrl") << s << QByteArray("GET") << "/PTV1/Public/webUrl" << Pairs {{"source", "12"}, {"type", "1"}}
                     << -1;
    // The same call as the row above with the role changed, which turns source from 12 into 13.
    row("getWebUrl in the teacher role") << t << QByteArray("GET") << "/PTV1/Public/webUrl"
                                         << Pairs {{"source", "13"}, {"type", "1"}} << -1;
    row("hasPermissionSupervise") << s << QByteArray("GET") << "/PTV1/Supervise/hasPermissionSupervise"
                                  << Pairs {{"cid", "50001"}, {"source", "12"}, {"token", "tk"}} << -1;
    row("getAppConfig") << s << QByteArray("GET") << "/PTV1/Config/getAll" << Pairs {{"source", "12"}} << 10000;
    // Three settings are asked for in one comma-separated value. The path is that of
    // getClassMsgForStudent, but the method is GET and the time-out 10000 instead of 15000.
    row("getAppConfig2") << s << QByteArray("GET") << "/PTV1/Config/getByKey"
                         << Pairs {{"keys", "it_support,disable_micphone_agc,AgoraCaptureTypePC"}, {"source", "12"}}
                         << 10000;
    row("checkWebLauncherToken") << s << QByteArray("POST") << "/PTV1/PcClass/checkToken"
                                 << Pairs {{"class_id", "50001"}, {"source", "12"}, {"token", "tk"}} << -1;
    row("checkUpgrade") << s << QByteArray("GET") << "/PTV1/Public/pcNewUpdate" << Pairs {{"source", "12"}} << -1;
    row("checkUpgrade in the teacher role")
        << t << QByteArray("GET") << "/PTV1/Public/pcNewUpdate" << Pairs {{"source", "13"}} << -1;
    row("getClassInfo") << s << QByteArray("GET") << "/PTV1/PcClass/classInfo"
                        << Pairs {{"cid", "50001"}, {"client_local_ts", kNow}, {"sdk_list_v2", "1,5"}, {"source", "12"}}
                        << 10000;
    // os and version are the report's own strings, not systemInfoText() and appVersion() as in the
    // login rows. The -1 must arrive with its sign.
    row("uploadDeviceLog") << s << QByteArray("POST") << "/PTV1/PcStudents/uploadDeviceLog"
                           << Pairs {{"audio", "1"}, {"mic", "1"}, {"os", "10"}, {"result", "-1"}, {"source", "12"},
                                  {"version", "1.3.7.3"}, {"video", "0"}}
                           << -1;

    // Calls of the teacher's windows, carried by the student facade.
    row("getScheduleByDay") << t << QByteArray("GET") << "/PTV1/PcTeacher/getScheduleByDay"
                            << Pairs {{"date", "1491523200"}, {"show_v2", "1"}, {"source", "13"}} << -1;
    // 4000000000 is above 2147483647, the largest signed 32-bit number, but fits an unsigned one.
    // Passed through a signed int on the way it would arrive as -294967296.
    row("getScheduleByDay, day past 2038") << t << QByteArray("GET") << "/PTV1/PcTeacher/getScheduleByDay"
                                           << Pairs {{"date", "4000000000"}, {"show_v2", "1"}, {"source", "13"}} << -1;
    row("getTeacherClassInfo") << t << QByteArray("GET") << "/PTV1/PcTeacher/getClassInfo"
                               << Pairs {{"cid", "50001"}, {"source", "13"}} << -1;
    row("getWebUrlForClass") << t << QByteArray("GET") << "/PTV1/Public/webUrl"
                             << Pairs {{"class_id", "50001"}, {"source", "13"}, {"type", "2"}} << -1;
    row("getHelpDeskList") << t << QByteArray("GET") << "/PTV1/PcTeacher/helpDeskList"
                           << Pairs {{"page", "1"}, {"page_size", "20"}, {"source", "13"}} << -1;
    row("readDemandOfStu") << t << QByteArray("POST") << "/PTV1/PcTeacher/readDemandOfStu"
                           << Pairs {{"class_id", "50001"}, {"demand_id", "7"}, {"sid", "20001"}, {"source", "13"}}
                           << 10000;

    // In-class calls.
    row("postEncourage") << s << QByteArray("POST") << "/PTV1/PcClass/clickLike"
                         << Pairs {{"class_id", "50001"}, {"source", "12"}, {"tid", "30001"}} << -1;
    // The student ids travel as one value joined by "|"; the call does not repeat sid for each
    // student.
    row("saveAwardRecord") << t << QByteArray("POST") << "/PTV1/Awards/saveAwardRecord"
                           << Pairs {{"award_id", "9"}, {"class_id", "50001"}, {"sid", "20001|20002"}, {"source", "13"},
                                  {"tid", "30001"}}
                           << -1;
    // The "&" belongs to the comment. Unless it is escaped in the form body it would end the field
    // at "great " and start another, and the count of four parameters would no longer fit.
    row("saveComment") << s << QByteArray("POST") << "/PTV1/PcClass/saveComment"
                       << Pairs {{"class_id", "50001"}, {"comment", "great & fun"}, {"score", "5"}, {"source", "12"}}
                       << -1;
    row("saveSelfTip") << t << QByteArray("POST") << "/PTV1/PcClass/saveSelfTip"
                       << Pairs {{"mid", "701"}, {"page_no", "3"}, {"source", "13"}, {"txt", "point at the cat"},
                              {"type", "1"}}
                       << 10000;
    row("updateSdkSig") << s << QByteArray("POST") << "/PTV1/PcClass/updateSdkSig"
                        << Pairs {{"class_id", "50001"}, {"sid", "20001"}, {"source", "12"}} << -1;
    // The role decides the name of the user id: tid for a teacher, sid in the student row above.
    // The other id field must be absent, which the comparison of sizes and names ensures.
    row("updateSdkSig in the teacher role") << t << QByteArray("POST") << "/PTV1/PcClass/updateSdkSig"
                                            << Pairs {{"class_id", "50001"}, {"source", "13"}, {"tid", "30001"}} << -1;
    row("uploadOpenMouth") << s << QByteArray("POST") << "/PTV1/OpenMouth/upload"
                           << Pairs {{"data", "{\"n\":1}"}, {"source", "12"}} << -1;
    // The events travel as JSON text inside one form field, so the quotes and braces have to
    // survive the form encoding. The object's keys are expected in alphabetical order.
    row("logEvent") << s << QByteArray("POST") << "/PTV1/Public/kv"
                    << Pairs {{"json_str", R"([{"key":"user/login","type":"win/student/1/event","value":"1"}])"},
                           {"source", "12"}}
                    << -1;

    // The teacher facade: every call a POST with 15000 ms.
    row("teacher login") << t << QByteArray("POST") << "/PTV1/PcTeacher/login"
                         << Pairs {{"os", os}, {"password", md5Of("pelto-olsen-1")}, {"sdk_list_v2", "1,5"},
                                {"sdk_type", "2"}, {"source", "13"}, {"username", "olsen"}, {"version", version}}
                         << 15000;
    // The teacher's counterpart of getClassMsgForStudent: same path and method, with another key
    // and source 13.
    row("getClassMsgForTeacher") << t << QByteArray("POST") << "/PTV1/Config/getByKey"
                                 << Pairs {{"keys", "class_msg_for_teacher"}, {"source", "13"}} << 15000;
    row("getHeartbeatInterval") << t << QByteArray("POST") << "/PTV1/Config/getByKey"
                                << Pairs {{"keys", "heartbeat_interval"}, {"source", "13"}} << 15000;
    row("teacher getServerTime") << t << QByteArray("POST") << "/PTV1/Time/now"
                                 << Pairs {{"client_local_ts", kNow}, {"source", "13"}} << 15000;
    row("wakeUpH5") << t << QByteArray("POST") << "/PTV1/PcTeacher/wakeUpH5"
                    << Pairs {{"class_id", "50001"}, {"source", "13"}} << 15000;
    row("backupHeartbeat") << t << QByteArray("POST") << "/PTV1/PcClass/backupHeartbeat"
                           << Pairs {{"class_id", "50001"}, {"duration", "1500"}, {"source", "13"}} << 15000;
}

void TestRestFacades::everyCall()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(Pairs, params);
    QFETCH(int, timeout);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // A row without a call in the table stops here with its name. Calling the empty function that
    // value() returns for an unknown key would throw instead.
    QVERIFY2(calls().contains(name), qPrintable(name));
    // Must come before the call, because the role and the server address have to be in place when
    // the request is built.
    TestDevConfig::pointAt(m_server->baseUrl(), role);

    QObject parent;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // A QPointer turns null when its object is deleted, so the checks below do not touch a holder
    // that is already gone.
    QPointer<EntityNetworkReplyHolder> holder = calls().value(name)(&parent);
    // Taken right after the call returns and before any event loop runs. A call's client_local_ts
    // must therefore be the time at which the facade built the request, in milliseconds.
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(holder);
    QCOMPARE(holder->parent(), &parent);
    QVERIFY(holder->replyHolder());
    QCOMPARE(holder->replyHolder()->getTimeoutMs(), timeout);
    // Connecting the spy after the call loses nothing: the answer can only come in once wait()
    // runs the event loop.
    QSignalSpy succeeded(holder.data(), &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(succeeded.wait(5000));

    // Exactly one request: the facade neither repeats the call nor sends another one beside it.
    QCOMPARE(m_server->requestCount(), 1);
    const HttpRecordedRequest request = m_server->lastRequest();
    QVERIFY(request.isTls);
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    // A GET carries its parameters in the query, a POST in the form body. Both lists keep the
    // order of arrival.
    Pairs sent = method == "GET" ? request.queryItems() : request.formFields;
    // Checked before the loop: QCOMPARE leaves the test on a difference, so sent.at(i) stays
    // within range below.
    QCOMPARE(sent.size(), params.size());
    for (int i = 0; i < params.size(); ++i) {
        QCOMPARE(sent.at(i).first, params.at(i).first);
        if (params.at(i).second == kNow) {
            bool ok = false;
            const qint64 ms = sent.at(i).second.toLongLong(&ok);
            // Both ends are allowed, since the call can begin and end within the same millisecond.
            QVERIFY2(ok && ms >= before && ms <= after, qPrintable(sent.at(i).second));
        } else {
            QCOMPARE(sent.at(i).second, params.at(i).second);
        }
    }
}

void TestRestFacades::connectionLostAfterTheRequest_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sentAgain");
    // Calls that change something on the server reach it once; a reading call may be sent again.
    QTest::newRow("cancelClass") << "/PTV1/PcClass/cancel" << false;
    QTest::newRow("saveAwardRecord") << "/PTV1/Awards/saveAwardRecord" << false;
    QTest::newRow("postEncourage") << "/PTV1/PcClass/clickLike" << false;
    QTest::newRow("saveComment") << "/PTV1/PcClass/saveComment" << false;
    QTest::newRow("saveSelfTip") << "/PTV1/PcClass/saveSelfTip" << false;
    QTest::newRow("saveLessonEvents") << "/PTV1/PcStudents/saveLessonEvents" << false;
    QTest::newRow("saveMakeUpEvents") << "/PTV1/PcStudents/saveMakeUpEvents" << false;
    QTest::newRow("uploadOpenMouth") << "/PTV1/OpenMouth/upload" << false;
    QTest::newRow("sendVerificationCode4Login") << "/PTV1/Sms/sendVerificationCode4Login" << false;
    QTest::newRow("sentIdentifyCode") << "/PTV1/PcStudents/resend" << false;
    QTest::newRow("uploadDeviceLog") << "/PTV1/PcStudents/uploadDeviceLog" << false;
    QTest::newRow("logEvent") << "/PTV1/Public/kv" << false;
    // The one row that expects a second request. It asks for information and changes nothing, so a
    // repeat does no harm.
    QTest::newRow("getStudentInfo") << "/PTV1/PcStudents/info" << true;
}

void TestRestFacades::connectionLostAfterTheRequest()
{
    QFETCH(QString, path);
    QFETCH(bool, sentAgain);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    // The server reads the request, then closes the kept-alive connection without an answer.
    int seen = 0;
    // Drops the first request to this path and answers a later one, so a repeated call ends in
    // success and an unrepeated one in failure. The handler refers to the local counter and is
    // usable only while this function runs; the next row gets a new server.
    m_server->route(path, [&seen](const HttpRecordedRequest &) {
        return ++seen == 1 ? HttpCannedAnswer::drop() : HttpCannedAnswer::json(R"({"errorCode":200})");
    });

    QObject parent;
    // A first call leaves a kept-alive connection for the next one.
    QSignalSpy warm(student()->getClassList(&parent), &EntityNetworkReplyHolder::signal_onSuccess);
    // Waiting for the answer leaves the connection idle for the call under test. getClassList uses
    // a path that is not among the rows, so it does not raise the counter.
    QVERIFY(warm.wait(5000));
    // There is no check for a missing name here, so a new row needs its entry in calls() first.
    QPointer<EntityNetworkReplyHolder> holder = calls().value(name)(&parent);
    QVERIFY(holder);
    QSignalSpy succeeded(holder.data(), &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy failed(holder.data(), &EntityNetworkReplyHolder::signal_onFailure);
    // Either outcome ends the wait, so an unexpected one is reported by the comparisons below and
    // not as a time-out.
    QVERIFY(QTest::qWaitFor([&] { return !succeeded.isEmpty() || !failed.isEmpty(); }, 10000));
    // The numbers belong together: two requests with one success when the call is sent again, one
    // request with one failure when it is not.
    QCOMPARE(m_server->requests(path).size(), sentAgain ? 2 : 1);
    QCOMPARE(succeeded.size(), sentAgain ? 1 : 0);
    QCOMPARE(failed.size(), sentAgain ? 0 : 1);
    // The body went out whole the one time it was sent.
    QVERIFY(!m_server->requests(path).first().formFields.isEmpty());
}

void TestRestFacades::callLogLines_data()
{
    QTest::addColumn<QString>("line"); // the information line the call writes before its request

    QTest::newRow("registerCheck") << "registerCheck";
    QTest::newRow("registerSubmit") << "registerSubmit";
    QTest::newRow("sentIdentifyCode") << "sentIdentifyCode";
    QTest::newRow("resetPasswordCheck") << "resetPasswordCheck";
    QTest::newRow("resetPasswordSubmit") << "resetPasswordSubmit";
    QTest::newRow("getAppConfig") << "getAppConfig";
    QTest::newRow("getAppConfig2") << "getAppConfi2g";
    // The token is masked in the line while the class id stays readable;
    // loginPasswordNeverLogged() checks the same call with another token.
    QTest::newRow("checkWebLauncherToken") << "checkWebLauncherToken, token:***, classId:50001";
    QTest::newRow("getHelpDeskList") << "getHelpDeskList, page:1, pageSize:20";
    // The line calls the value uid, while the request carries the same 30001 as tid.
    QTest::newRow("postEncourage") << "StudentApis postEncourage uid:30001";
    QTest::newRow("saveComment") << "StudentApis saveComment classId:50001, score:5, comment:great & fun";
    // The line gives the length, not the data: {"n":1} has 7 characters.
    QTest::newRow("uploadOpenMouth") << "data size:7";
}

void TestRestFacades::callLogLines()
{
    QFETCH(QString, line);
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY2(calls().contains(name), qPrintable(name));
    TestDevConfig::pointAt(m_server->baseUrl());

    // Has to exist before the call, which writes its line while it runs.
    MessageCapture capture;
    QObject parent;
    QSignalSpy succeeded(calls().value(name)(&parent), &EntityNetworkReplyHolder::signal_onSuccess);
    // Checked before the event loop runs, so the line must come from the call itself and not from
    // the handling of the answer.
    QVERIFY(capture.hasMessage(QtInfoMsg, line));
    QVERIFY(succeeded.wait(5000));
}

void TestRestFacades::loginPasswordNeverLogged()
{
    TestDevConfig::pointAt(m_server->baseUrl());
    QObject parent;
    MessageCapture capture;
    // This local variable hides the student() helper for the rest of the function, which is why
    // the calls here go through StudentApis::instance().
    QSignalSpy student(
        StudentApis::instance()->login(&parent, "mia", "pelto-mia-1"), &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy teacherLogin(
        TeacherApis::instance()->login(&parent, "olsen", "pelto-olsen-1"), &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy token(StudentApis::instance()->checkWebLauncherToken(&parent, "web-token-4711", "50001"),
        &EntityNetworkReplyHolder::signal_onSuccess);
    // Waits until all three calls have succeeded, so that lines written while the answers are
    // handled are part of the captured text too.
    QTRY_COMPARE_WITH_TIMEOUT(student.count() + teacherLogin.count() + token.count(), 3, 5000);

    const QString logged = capture.text();
    // Shows that the capture works. With nothing captured, the search for secrets below would pass
    // without proving anything.
    QVERIFY(logged.contains(QStringLiteral("checkWebLauncherToken, token:")));
    QVERIFY(logged.contains(QStringLiteral("classId:50001")));
    // The digests are searched for as well as the passwords, because the digest is what the login
    // sends as its password.
    for (const QString &secret : {QStringLiteral("pelto-mia-1"), md5Of("pelto-mia-1"), QStringLiteral("pelto-olsen-1"),
             md5Of("pelto-olsen-1"), QStringLiteral("web-token-4711")})
        QVERIFY2(!logged.contains(secret), qPrintable(secret));
}

void TestRestFacades::chatPictureUpload()
{
    TestDevConfig::pointAt(m_server->baseUrl());
    const QString path = m_dir.filePath(QStringLiteral("shot.png"));
    {
        // The inner block closes the file before the upload starts, so that its bytes are on disk
        // by then. The first byte is not ASCII, which would reveal a conversion to text on the
        // way; the escape ends at the "P", as that is no hex digit.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG picture");
    }
    QObject parent;
    EntityNetworkReplyHolder *holder = StudentApis::instance()->uploadChatPic(&parent, path);
    // -1 as in the "uploadDeviceLog" row, in contrast to calls with 10000 or 15000 ms.
    QCOMPARE(holder->replyHolder()->getTimeoutMs(), -1);
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(succeeded.wait(5000));

    const HttpRecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QStringLiteral("/PTV1/Public/chatPic"));
    QCOMPARE(request.parts.size(), 2);
    QCOMPARE(request.parts.at(0).name(), QStringLiteral("chatPic"));
    // Only the file's own name is sent, not the path of the temporary folder.
    QCOMPARE(request.parts.at(0).fileName(), QStringLiteral("shot.png"));
    QCOMPARE(request.parts.at(0).body, QByteArray("\x89PNG picture"));
    // In a multipart body the source is a part of its own, after the picture, where the form calls
    // carry it as a field.
    QCOMPARE(request.parts.at(1).name(), QStringLiteral("source"));
    QCOMPARE(request.parts.at(1).body, QByteArray("12"));
}

void TestRestFacades::ownUrls_data()
{
    QTest::addColumn<bool>("withTimeout");
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("timeout");

    QTest::newRow("URL with a query: sent as it is") << false << "/a.mp3?avinfo" << QByteArray("/a.mp3?avinfo") << -1;
    // The source is added only when the URL has no query. In the row above "?avinfo" must stay
    // alone, as a further parameter would change what is asked for.
    QTest::newRow("URL without a query: source added") << false << "/a.mp3" << QByteArray("/a.mp3?source=12") << -1;
    QTest::newRow("with time-out") << true << "/ping" << QByteArray("/ping?source=12") << 10000;
}

void TestRestFacades::ownUrls()
{
    QFETCH(bool, withTimeout);
    QFETCH(QString, pathAndQuery);
    QFETCH(QByteArray, target);
    QFETCH(int, timeout);
    // The URL is used unchanged: plain http stays plain, whatever server the build points at.
    TestDevConfig::pointAt(m_server->baseUrl());
    QObject parent;
    const QString url = m_plain->url(pathAndQuery);
    EntityNetworkReplyHolder *holder = withTimeout ? StudentApis::instance()->getByUrlWithTimeout(&parent, url)
                                                   : StudentApis::instance()->getByUrl(&parent, url);
    QCOMPARE(holder->replyHolder()->getTimeoutMs(), timeout);
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(succeeded.wait(5000));
    // Nothing may reach the configured https server: the call goes to the address it was given.
    QCOMPARE(m_server->requestCount(), 0);
    // The plain server saw the request, so the scheme was not raised to https either.
    QCOMPARE(m_plain->lastRequest().method, QByteArray("GET"));
    QCOMPARE(m_plain->lastRequest().target, target);
}

void TestRestFacades::netLinkTestUsesTheLine()
{
    // Outside the develop environment the probe goes to the line's own host; the local server
    // stands in for it as an HTTP proxy, so nothing leaves the machine.
    TestDevConfig::useBuiltin(QStringLiteral("master"));
    // cleanup() removes the proxy again. It applies to the whole application, so other tests would
    // otherwise send their requests to a server that is gone.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_plain->port()));
    QObject parent;
    EntityNetworkReplyHolder *holder = StudentApis::instance()->testNetLink(&parent, 4, 3000);
    // The last argument of testNetLink() is the time-out, so here the caller chooses it and no
    // fixed value applies.
    QCOMPARE(holder->replyHolder()->getTimeoutMs(), 3000);
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(succeeded.wait(5000));
    QCOMPARE(m_server->requestCount(), 0);
    const HttpRecordedRequest request = m_plain->lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    // A client that talks to an HTTP proxy puts the whole URL into the request line, so the host
    // the probe was meant for can be read here although it was not contacted.
    QCOMPARE(request.target, QByteArray("http://203.0.113.12/PTV1/Public/test?source=12"));
}

void TestRestFacades::acceptedSdkKinds_data()
{
    QTest::addColumn<int>("windowsVersion");
    QTest::addColumn<QString>("kinds");

    // Zero is below the numbers of the old systems but must not be treated like them: a bare "up
    // to 0x0080" test would add kind 4 here.
    QTest::newRow("no Windows version") << 0 << "1,5";
    QTest::newRow("Windows XP") << 0x0030 << "1,4,5";
    // The last system that gets kind 4. The next row, 0x0090, is the first without it, so these
    // two rows pin down the limit.
    QTest::newRow("Windows Vista") << 0x0080 << "1,4,5";
    QTest::newRow("Windows 7") << 0x0090 << "1,5";
    QTest::newRow("Windows 10") << 0x00c0 << "1,5";
}

void TestRestFacades::acceptedSdkKinds()
{
    QFETCH(int, windowsVersion);
    QFETCH(QString, kinds);
    QCOMPARE(acceptedSdkList(windowsVersion), kinds);
}

void TestRestFacades::fileMd5_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: nothing is made
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("critical");

    QTest::newRow("file") << "a.pdf" << QByteArray("pelto") << md5Of("pelto") << QString();
    // QByteArray("") is empty but not null, so fileMd5() does create this file; the null content
    // of the next two rows means that it writes none.
    QTest::newRow("empty file") << "empty.pdf" << QByteArray("") << "d47674ac2c7e54972b55dccb0338e717" << QString();
    // The path is known only at run time, so fileMd5() fills in the %1.
    QTest::newRow("missing") << "missing.pdf" << QByteArray() << QString() << "no such filepath:%1";
    // The path exists but cannot be opened as a file, which leads to another message than a
    // missing path.
    QTest::newRow("a folder") << "folder" << QByteArray() << QString() << "f.open failed";
}

void TestRestFacades::fileMd5()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, md5);
    QFETCH(QString, critical);
    const QString path = m_dir.filePath(name);
    // Comes first because this row's content is null as well and would otherwise leave nothing at
    // the path.
    if (name == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir.path()).mkpath(name));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Created after the files are written, so it sees just the messages of getFileMd5().
    MessageCapture capture;
    // When the file cannot be read the result must be an empty string; the failing rows have a
    // null QString here, which compares equal to an empty one.
    QCOMPARE(getFileMd5(path), md5);
    // A row without an expected message asks for more than a right digest: no critical message may
    // be written at all.
    if (!critical.isEmpty())
        QVERIFY(
            capture.hasMessage(QtCriticalMsg, critical.contains(QLatin1String("%1")) ? critical.arg(path) : critical));
    else
        QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
}

// The class with Q_OBJECT is declared in a .cpp file, so the output of moc has to be included
// after it, or its meta-object would be undefined at link time.
PELTO_QTEST_GUILESS_MAIN(TestRestFacades)
#include "tst_restfacades.moc"
