// The REST facade the windows call: one operation per server call, each returning the call's reply holder.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QByteArray>
#include <QList>
#include <QString>

class EntityNetworkReplyHolder;
struct KvEvent;

// The result of a device check, as the main window uploads it.
struct DeviceTestReport
{
    QString source; // role code
    QString os; // the system's product version
    QString version; // the program's version
    int audio = 0;
    int video = 0;
    int mic = 0;
    int result = 0; // 1 when all three checks gave 1, else -1
};

// GUI thread only. Holds no state and reads no answer: every operation sends its request and returns
// a new holder whose Qt parent is the given object (nullptr: the caller deletes it). Nothing fails
// synchronously; failures arrive on the holder. Time-outs are in milliseconds, -1 for none.
class StudentApis : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(StudentApis)
public:
    // Login, registration and account.
    EntityNetworkReplyHolder *login(QObject *parent, const QString &userName, const QString &password);
    // The same login with the password's MD5 digest (32 lower-case hex digits), as a remembered login keeps it.
    EntityNetworkReplyHolder *loginWithDigest(QObject *parent, const QString &userName, const QString &digest);
    EntityNetworkReplyHolder *loginBySms(QObject *parent, const QString &code);
    EntityNetworkReplyHolder *sendVerificationCode4Login(
        QObject *parent, const QString &mobile, const QString &imageCode);
    EntityNetworkReplyHolder *getStudentInfo(QObject *parent);
    EntityNetworkReplyHolder *registerCheck(
        QObject *parent, const QString &mobile, const QString &verify, const QString &birthday, const QString &tjm);
    // The password arrives already hashed by the window.
    EntityNetworkReplyHolder *registerSubmit(QObject *parent, const QString &password, const QString &verify);
    EntityNetworkReplyHolder *sentIdentifyCode(QObject *parent, const QString &mobile, const QString &action);
    EntityNetworkReplyHolder *resetPasswordCheck(QObject *parent, const QString &mobile, const QString &verify);
    EntityNetworkReplyHolder *resetPasswordSubmit(QObject *parent, const QString &password, const QString &verify);

    // Schedule, lessons, configuration and class entry.
    EntityNetworkReplyHolder *getBookedClass(QObject *parent, qint64 date);
    EntityNetworkReplyHolder *getClassList(QObject *parent);
    EntityNetworkReplyHolder *getClassHistory(QObject *parent, int page);
    EntityNetworkReplyHolder *getMakeUpLessons(QObject *parent, int page);
    EntityNetworkReplyHolder *getHomePageData(QObject *parent);
    EntityNetworkReplyHolder *getAppBgImgs(QObject *parent);
    EntityNetworkReplyHolder *checkUserCanBookCls(QObject *parent);
    EntityNetworkReplyHolder *getMicroLesson(
        QObject *parent, const QString &mid, const QString &source, const QString &version);
    EntityNetworkReplyHolder *getOldVersionPreviewMaterials(QObject *parent, int mid);
    EntityNetworkReplyHolder *saveLessonEvents(QObject *parent, int type, const QString &classId);
    EntityNetworkReplyHolder *saveMakeUpEvents(QObject *parent, int type, const QString &classId);
    EntityNetworkReplyHolder *cancelClass(QObject *parent, const QString &classId);
    EntityNetworkReplyHolder *getClassMsgForStudent(QObject *parent);
    EntityNetworkReplyHolder *getLateCountDown(QObject *parent);
    EntityNetworkReplyHolder *getServerTime(QObject *parent);
    EntityNetworkReplyHolder *getWebUrl(QObject *parent);
    EntityNetworkReplyHolder *hasPermissionSupervise(const QString &token, const QString &classId, QObject *parent);
    EntityNetworkReplyHolder *getAppConfig(QObject *parent);
    EntityNetworkReplyHolder *getAppConfig2(QObject *parent);
    EntityNetworkReplyHolder *checkWebLauncherToken(QObject *parent, const QString &token, const QString &classId);
    EntityNetworkReplyHolder *checkUpgrade(QObject *parent);
    EntityNetworkReplyHolder *getClassInfo(QObject *parent, const QString &classId);
    EntityNetworkReplyHolder *uploadDeviceLog(QObject *parent, const DeviceTestReport &report);

    // Calls of the teacher's windows.
    EntityNetworkReplyHolder *getScheduleByDay(QObject *parent, uint date);
    EntityNetworkReplyHolder *getTeacherClassInfo(QObject *parent, int classId);
    EntityNetworkReplyHolder *getWebUrlForClass(QObject *parent, const QString &classId, const QString &type);
    EntityNetworkReplyHolder *getHelpDeskList(QObject *parent, int page, int pageSize);
    EntityNetworkReplyHolder *readDemandOfStu(
        QObject *parent, const QString &sid, int demandId, const QString &classId);

    // In-class calls.
    EntityNetworkReplyHolder *postEncourage(QObject *parent, const QString &classId, const QString &tid);
    EntityNetworkReplyHolder *saveAwardRecord(
        QObject *parent, const QString &sid, const QString &tid, const QString &awardId, const QString &classId);
    EntityNetworkReplyHolder *saveComment(QObject *parent, const QString &classId, int score, const QString &comment);
    EntityNetworkReplyHolder *saveSelfTip(
        QObject *parent, const QString &mid, int pageNumber, const QString &text, int type);
    EntityNetworkReplyHolder *updateSdkSig(QObject *parent, const QString &userId, const QString &classId);
    EntityNetworkReplyHolder *uploadChatPic(QObject *parent, const QString &filePath);
    EntityNetworkReplyHolder *uploadOpenMouth(QObject *parent, const QByteArray &data);

    // Requests to other URLs.
    EntityNetworkReplyHolder *getByUrl(QObject *parent, const QString &url);
    EntityNetworkReplyHolder *getByUrlWithTimeout(QObject *parent, const QString &url);
    // A GET of the line's own base URL, not the one in force, to measure that line.
    EntityNetworkReplyHolder *testNetLink(QObject *parent, int netLinkType, int timeoutMs);

    // Monitoring: the log service's tracking endpoint and the server's key-value events.
    // kind is a TrackKind, scene a TrackScene; other values go out as empty texts.
    EntityNetworkReplyHolder *trackLogEvent(
        QObject *parent, int kind, int scene, const QString &uid, const QString &data);
    EntityNetworkReplyHolder *logEvent(QObject *parent, const QList<KvEvent> &events);
    // As logEvent, with a holder that releases itself once the call has ended.
    void logEventAutoDelete(QObject *parent, const QList<KvEvent> &events);

private:
    StudentApis() = default;
};

// The engine kinds the class information request accepts: the second profile of the first engine
// only on Windows older than Windows 7 (a version of 0, as on a system that is not Windows, is not older).
QString acceptedSdkList(int windowsVersion);

// Lower-case hex MD5 of a file's bytes; empty when it is missing or unreadable.
QString getFileMd5(const QString &path);
