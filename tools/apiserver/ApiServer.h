// The local API server: answers every REST path of the program from the sample data, on loopback only.
#pragma once

#include "tests/support/httpserver/LocalHttpServer.h"
#include "tools/apiserver/BrokerAccess.h"
#include "tools/apiserver/LogUploadStore.h"
#include "tools/apiserver/SampleData.h"
#include "tools/apiserver/SampleFiles.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <functional>
#include <memory>

// Modest limits for a developer tool that may run for days.
struct ApiServerLimits
{
    // Idle and handshake time-outs; 64 MB held in all, 20 MB by one connection (a log upload takes 16 MB),
    // so one slow upload cannot starve the others; a request head within 10 s of its first byte.
    HttpConnectionLimits connections {30 * 1000, 10 * 1000, 64 * 1024 * 1024, 20 * 1024 * 1024, 10 * 1000};
    qint64 sessionIdleSecs = 12 * 60 * 60; // a session not used for this long is forgotten
    // Live sessions of one user: a login beyond them ends the one unused the longest. Each is a hash the broker
    // tries at every refused connect of the user (one PBKDF2 run on its one thread) and a field of the user's
    // binding line; five cover the devices of a family (the child's computer, a parent's, a second one).
    int sessionsPerUser = 5;
    // Sessions without a user (a picture code, an SMS step before login), which any caller opens without a
    // cookie. A caller (a peer address) keeps at most anonymousSessionsPerCaller of them: beyond that its own one
    // unused the longest ends, so calling over and over ends nobody else's. All callers together keep at most
    // anonymousSessions: beyond that a session of the caller holding the most ends. 16 a caller leave room for
    // the login windows of a family behind one address (and of every program on a developer's machine).
    int anonymousSessions = 256;
    int anonymousSessionsPerCaller = 16;
};

// Sessions live in memory: a login sets the PHPSESSID cookie and later calls are answered for its
// user. Calls that need a user answer errorCode 401 without one.
class ApiServer : public QObject
{
    Q_OBJECT
public:
    // With a certificate and key it speaks https, else plain http.
    ApiServer(const SampleData &data, const QStringList &mqttList, const QSslCertificate &certificate,
        const QSslKey &key, const ApiServerLimits &limits = ApiServerLimits(), QObject *parent = nullptr);
    ~ApiServer() override;

    // 127.0.0.1 only; port 0 picks a free one.
    bool listen(quint16 port);
    quint16 port() const;
    // Takes log uploads on "/PTV1/Public/pcLogUpload" and keeps them in dataDir's "uploads" folder.
    void addLogUploadRoute(const QString &dataDir);
    // Writes the web-launch token of every class into dataDir's "web-launch-tokens" (owner-only), for a
    // developer trying a web launch; false when it cannot.
    bool writeWebLaunchTokens(const QString &dataDir) const;
    // The token a web page launches the program into this class with: random for each class and
    // server run, checked only for the class's members.
    QString webLaunchToken(const QString &classId) const { return m_webLaunchTokens.value(classId); }
    // Serves the zip at "/packages/<its file name>" with byte ranges, as the package download asks
    // for it; false when it cannot be read.
    bool addUpgradePackageRoute(const QString &zipPath);
    // The version check offers the package served by addUpgradePackageRoute (its version from the
    // file name pelto-<version>.zip) and the stand-in installer, with these flags: "prompt" (neither),
    // "auto" (autoInstall2) or "silent" (silentMode2 and autoInstall2). False when no package is served
    // or the mode is unknown.
    bool offerUpgrade(const QString &mode);
    // Every picture shows this code instead of a fresh one (for tests).
    void setFixedVerifyCode(const QString &code) { m_fixedVerifyCode = code; }
    // Audio and video files go out at about this many bytes a second (0: at once).
    void setMediaThrottle(int bytesPerSecond) { m_mediaThrottle = bytesPerSecond; }
    // Each login and class join then lets the user into the broker (password: the session cookie)
    // and its classes' topics.
    void setBrokerAccess(std::unique_ptr<BrokerAccess> access) { m_broker = std::move(access); }

private:
    enum class Access
    {
        Anyone,
        Student,
        Teacher,
        AnyUser,
    };

    struct Session
    {
        QString userId;
        bool isTeacher = false;
        QString pendingMobile; // the mobile an SMS code was sent to
        QString pendingAction; // "reg" or "reset_pwd" after a registration or reset check, else empty
        bool smsSent = false; // the SMS code of pendingAction was asked for
        QString pictureCode; // the code of the last picture fetched; good for one check
        QString caller; // the peer address of the call that opened the session
        qint64 lastUsedSecs = 0;
        quint64 loginOrder = 0; // later logins have higher numbers
        quint64 useOrder = 0; // each use takes the next number: the lowest is the one unused the longest
    };

    struct Call
    {
        const HttpRecordedRequest &request;
        QString caller; // the peer address
        QHash<QString, QString> params;
        QString sessionId;
        Session *session = nullptr;
        QByteArray setCookie; // filled when the answer opens a session
        QString param(const char *key) const { return params.value(QLatin1String(key)); }
    };

    struct Reply
    {
        int errorCode = 200;
        QString errorMsg;
        QJsonValue data;
    };

    using Handler = std::function<Reply(Call &)>;

    void add(const QByteArray &method, const QString &path, Access access, Handler handler);
    HttpCannedAnswer dispatch(
        const HttpRecordedRequest &request, const QByteArray &method, Access access, const Handler &handler);
    Session &openSession(Call &call);
    // The live session of a cookie, or null; an expired one is forgotten.
    Session *liveSession(const QString &sessionId);
    void forgetExpiredSessions();
    // Forgets one session; the broker then no longer takes its cookie.
    void forgetSession(const QString &sessionId);
    // Forgets the sessions that match, unused the longest first, until at most keep of them are left (the
    // broker is not told); how many went.
    int forgetLeastUsed(const std::function<bool(const Session &)> &matches, int keep);
    // Makes room for one more session without a user, opened by caller, within both bounds of ApiServerLimits.
    void makeRoomWithoutUser(const QString &caller);
    void addAccountRoutes();
    void addVerifyPictureRoute();
    // Whether the call's "verify" is the code of the session's last picture; the code is used up either way.
    bool checkPictureCode(Call &call);
    void addLessonRoutes();
    void addClassRoutes();
    void addTeacherRoutes();
    void addOtherRoutes();

    // A file of the sample data, its audio information ("?avinfo"), or nothing for other paths.
    bool answerFile(const HttpRecordedRequest &request, HttpCannedAnswer &answer);

    static Reply ok(const QJsonValue &data = QJsonObject());
    static Reply fail(int code, const QString &message);
    Reply loginAs(Call &call, const QJsonObject &user, bool isTeacher);
    // Hands the user's live sessions and classes to the broker; false (logged) when the files could not be
    // written.
    bool grantBroker(const QString &userId, bool isTeacher);

    QJsonObject m_upgradeOffer; // the "data" of the version check; empty offers nothing
    QString m_packageUrl;
    QString m_packageVersion;
    QString m_packageMd5;
    SampleData m_data;
    SampleFiles m_files;
    QStringList m_mqttList;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<LogUploadStore> m_logUploads;
    std::unique_ptr<BrokerAccess> m_broker;
    QHash<QString, Session> m_sessions;
    quint64 m_logins = 0;
    quint64 m_uses = 0;
    QHash<QString, QString> m_webLaunchTokens; // by class id
    // Uploaded chat pictures by their key under the file base, oldest first in m_chatPicOrder.
    QHash<QString, QByteArray> m_chatPics;
    QStringList m_chatPicOrder;
    ApiServerLimits m_limits;
    int m_registered = 0;
    int m_lineTests = 0;
    QString m_fixedVerifyCode;
    int m_mediaThrottle = 0;
};
