/*
 * Turns each teacher call into a request with text parameters and returns the reply holder from
 * the shared request helpers, keeping nothing itself. Both login forms meet in loginWithDigest, so
 * a typed and a remembered password send the same parameters. Values looked up by a key go through
 * apiConfigByKey, while the class calls post to their own paths.
 */
#include "net/TeacherApis.h"

#include "core/BuiltinSettings.h"
#include "core/LogReports.h"
#include "net/ApiRequest.h"
#include "net/HttpUtil.h"
#include "net/MockHttpResponseMgr.h"

namespace {
constexpr int kTimeout = 15000;
} // namespace

EntityNetworkReplyHolder *TeacherApis::login(QObject *parent, const QString &userName, const QString &password)
{
    // Hashing happens here, once: a digest passed to this method would be hashed again and no
    // longer match.
    return loginWithDigest(parent, userName, md5Hex(password));
}

EntityNetworkReplyHolder *TeacherApis::loginWithDigest(QObject *parent, const QString &userName, const QString &digest)
{
    // Tested before any parameter is built, so with mocking on neither login form reaches apiPost.
    if (mockEnabled())
        return cannedReply(parent, QStringLiteral("teacher.login"));
    // The hash travels, never the password; HttpMgr logs it masked.
    const ApiParams params {{QStringLiteral("username"), userName}, {QStringLiteral("password"), digest},
        {QStringLiteral("source"), QStringLiteral("13")}, {QStringLiteral("os"), systemInfoText()},
        {QStringLiteral("version"), appVersion()}, {QStringLiteral("sdk_type"), QStringLiteral("2")},
        {QStringLiteral("sdk_list_v2"), QStringLiteral("1,5")}};
    return apiPost(parent, QStringLiteral("/PTV1/PcTeacher/login"), params, kTimeout);
}

EntityNetworkReplyHolder *TeacherApis::getClassMsgForTeacher(QObject *parent)
{
    return apiConfigByKey(parent, QStringLiteral("class_msg_for_teacher"), kTimeout);
}

EntityNetworkReplyHolder *TeacherApis::getHeartbeatInterval(QObject *parent)
{
    return apiConfigByKey(parent, QStringLiteral("heartbeat_interval"), kTimeout);
}

EntityNetworkReplyHolder *TeacherApis::getServerTime(QObject *parent)
{
    return apiServerTime(parent, kTimeout);
}

EntityNetworkReplyHolder *TeacherApis::wakeUpH5(QObject *parent, int classId)
{
    return apiPost(parent, QStringLiteral("/PTV1/PcTeacher/wakeUpH5"),
        {{QStringLiteral("class_id"), QString::number(classId)}}, kTimeout);
}

EntityNetworkReplyHolder *TeacherApis::backupHeartbeat(QObject *parent, int classId, int duration)
{
    // Numbers travel as decimal text: class 42 with duration 90 sends class_id "42" and duration
    // "90".
    const ApiParams params {{QStringLiteral("class_id"), QString::number(classId)},
        {QStringLiteral("duration"), QString::number(duration)}};
    return apiPost(parent, QStringLiteral("/PTV1/PcClass/backupHeartbeat"), params, kTimeout);
}
