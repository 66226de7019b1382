// The local API server: answers every REST path of the program from the sample data, on loopback only.
#pragma once

#include "tests/support/httpserver/LocalHttpServer.h"
#include "tools/apiserver/BrokerAccess.h"
#include "tools/apiserver/LogUploadStore.h"
#include "tools/apiserver/SampleData.h"
#include "tools/apiserver/SampleFiles.h"
#include "tools/apiserver/SessionStore.h"
#include "tools/apiserver/TryWindows.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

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
    // Sessions without a user (a registration step, a step done with), which a caller opens with a right picture
    // code, other than those waiting for an SMS code to a student's mobile (below). A caller (a peer address)
    // keeps at most anonymousSessionsPerCaller of them: beyond that its own one unused the longest ends, so
    // calling over and over ends nobody else's. All callers together keep at most anonymousSessions: beyond that
    // a session of the caller holding the most ends. 16 a caller leave room for
    // the login windows of a family behind one address (and of every program on a developer's machine). A
    // picture itself opens no session (see ApiServer), so callers that only fetch pictures end nobody's step.
    int anonymousSessions = 256;
    int anonymousSessionsPerCaller = 16;
    // Sessions that wait for the SMS code sent to a student's own mobile (an SMS login, a password reset) are kept
    // apart from the sessions above: no number of other steps, from any address, ends one. They are bounded by
    // the mobile instead: at most smsWaitsPerMobile wait for one mobile. A caller asking for one more ends its own
    // waits for the mobile first (unused the longest first); the waits of other callers are never ended for it:
    // when they fill the bound, the caller is told to wait until the first of them ends. A wait ends
    // smsWaitSecs after its step began (as the code it waits for would) or when used. smsWaits bound them in all
    // (beyond that one of the caller holding the most ends, its own unused the longest).
    int smsWaitsPerMobile = 4;
    int smsWaits = 1024;
    qint64 smsWaitSecs = 10 * 60;
    // Wrong codes, bounded where they are guessed: each picture takes one code (right or wrong, see
    // pictureSecs), and a mobile takes wrongCodesPerMobile wrong picture codes, and as many wrong SMS codes, within
    // wrongCodeSecs of the first of them: then every further code for it is answered "too many tries" until that
    // window ends, whoever sends it. Another mobile's codes, from the same address or not, are not held back.
    // The server keeps these counts for at most wrongCodeMobiles mobiles of each kind (beyond that the windows
    // that ended go, else the one that began the earliest). A caller's refused calls write one log line a window.
    int wrongCodesPerMobile = 10;
    qint64 wrongCodeSecs = 10 * 60;
    int wrongCodeMobiles = 16384;
    // A picture's code can be sent for this long, and only once.
    qint64 pictureSecs = 10 * 60;
    // Pictures checked within pictureSecs that the server remembers as used; beyond that the oldest is
    // forgotten (its cookie could then be sent once more: one more guess, as a fresh picture gives). Only a
    // cookie this server sealed counts: a forged one is refused before it is remembered.
    int usedPicturesKept = 65536;
};

// A login sets the PHPSESSID cookie and later calls are answered for its user. Calls that need a user answer
// errorCode 401 without one. Sessions live in memory and, with keepSessionsIn(), in the data folder too, so a
// restart ends none of them. A picture fetched without a session opens none: its code goes out in the cookie
// itself, sealed with a key of this run, and the server keeps nothing for it until the code is sent.
class ApiServer : public QObject
{
    Q_OBJECT
public:
    // With a certificate and key it speaks https, else plain http.
    ApiServer(const SampleData &data, const QStringList &mqttList, const QSslCertificate &certificate,
        const QSslKey &key, const ApiServerLimits &limits = ApiServerLimits(), QObject *parent = nullptr);
    ~ApiServer() override;

    // The server's clock (session idle times, picture expiry) reads the number of seconds since the epoch in
    // this file, whenever it holds one, instead of the system's clock (for tests, whose time it then is).
    static void setClockFile(const QString &path);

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
    // Keeps the sessions in dataDir (SessionStore) and takes up those stored there by an earlier run, which
    // setBrokerAccess() hands to the broker again (call before it); false with the reason when it cannot.
    bool keepSessionsIn(const QString &dataDir, QString *error);
    // Every picture shows this code instead of a fresh one (for tests).
    void setFixedVerifyCode(const QString &code) { m_fixedVerifyCode = code; }
    // Audio and video files go out at about this many bytes a second (0: at once).
    void setMediaThrottle(int bytesPerSecond) { m_mediaThrottle = bytesPerSecond; }
    // Each login and class join then lets the user into the broker (password: the session cookie)
    // and its classes' topics. Writes the broker's files at once, with every live session (those taken up by
    // keepSessionsIn() too, and those the files already let in that this server does not hold, see
    // keepBrokerSessions()); false (logged) when they could not be read or written.
    bool setBrokerAccess(std::unique_ptr<BrokerAccess> access);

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
        QByteArray brokerHash; // the broker's hash of the cookie (with a broker and a user)
        qint64 stepSecs = 0; // when the SMS step began (kept in memory only: from the store, the last use)
        qint64 brokerUseSecs = 0; // the last use the broker's files give the session
    };

    struct Call
    {
        const HttpRecordedRequest &request;
        QString caller; // the peer address
        QHash<QString, QString> params;
        QString sessionId; // the cookie as sent
        QString sessionKey; // the key of session in m_sessions
        Session *session = nullptr;
        QByteArray setCookie; // filled when the answer opens a session
        bool quiet = false; // a refusal of a caller already logged in this window: no line for the call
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
    // Reads the call's cookie: its live session into call.session, else nothing; an expired one is forgotten.
    // A cookie of no session held here may be one of the sessions taken up from the broker's files
    // (keepBrokerSessions()): when it matches one's hash, it is that session from then on.
    void findSession(Call &call);
    // The key the call's cookie is held under after it matched a session taken up from the broker's files, else
    // empty. Each cookie is tried once: one that matched none is remembered (a bounded number of them).
    QString adoptKeptSession(const QString &cookie);
    // Whether the session has ended by now: unused too long, or an SMS wait past its code's life.
    bool hasEnded(const Session &session, qint64 now) const;
    void forgetExpiredSessions();
    // Forgets one session (by key); the broker then no longer takes its cookie.
    void forgetSession(const QString &key);
    // Takes one session out of memory and the store; the broker is not told.
    Session dropSession(const QString &key);
    // Writes the session to the store when it changed (its last use only after a minute).
    void storeSession(const QString &key);
    // Forgets the sessions that match, unused the longest first, until at most keep of them are left (the
    // broker is not told); how many went.
    int forgetLeastUsed(const std::function<bool(const Session &)> &matches, int keep);
    // Whether the session waits for the SMS code sent to a registered student's mobile (an SMS login or a
    // password reset).
    static bool waitsForSms(const Session &session);
    // Keeps the pool of the call's session without a user within the bounds of ApiServerLimits, once its step is
    // set: the sessions waiting for an SMS code by mobile (only the caller's own give way, see smsWaitRefusal())
    // and in all, the others by caller and in all. The call's own session stays.
    void boundStep(Call &call);
    // A refusal when other callers' waits for the mobile fill its bound: the call would end one of them.
    std::optional<Reply> smsWaitRefusal(Call &call, const QString &mobile);
    // Ends sessions of the pool (other than the one kept) until the kept one's caller holds at most perCaller of
    // them and all together at most total, the kept one counted: beyond perCaller the caller's own unused the
    // longest go, beyond total one of the caller holding the most (the kept one's caller when it is among them);
    // how many ended.
    int makeRoom(const QString &kept, const std::function<bool(const Session &)> &inPool, int perCaller, int total);
    void addAccountRoutes();
    void addVerifyPictureRoute();
    // Empty when the call's "verify" is the code of the caller's last picture (in its session, or sealed in the
    // cookie of a picture fetched without one), which is used up either way; else the refusal: "wrong picture
    // code", or "too many tries" while the mobile takes no codes (ApiServerLimits::wrongCodesPerMobile), which
    // uses up nothing.
    std::optional<Reply> pictureCodeRefusal(Call &call);
    // Empty when the call's "verify" is the SMS code and the session's mobile takes codes now; else the refusal
    // ("wrong code", or "too many tries"). A wrong one counts for the mobile.
    std::optional<Reply> smsCodeRefusal(Call &call);
    // "too many tries, wait N minutes" for a lock that ends in secs; logged once a caller and window.
    Reply tooManyTries(Call &call, qint64 secs, const char *what);
    // The cookie of a picture fetched without a session: "<nonce><expiry><seal><code seal>" in hex (64
    // characters; a session's cookie has 32). The seal shows that this run of the server made the cookie, the
    // code seal which code it was made for.
    QString sealPicture(const QString &code) const;
    // Whether the code is the one the cookie was sealed for (the picture is used up either way); nothing when the
    // cookie is no picture of this run's to check against (forged, expired or used).
    std::optional<bool> openSealedPicture(const QString &cookie, const QString &code);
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
    bool grantBroker(const QString &userId, bool isTeacher, bool writeNow = true);
    // Takes up the sessions the broker's files let in that this server does not hold (they are not known to have
    // ended: a store emptied, or another data folder): each is kept with the last use the files give it, so the
    // broker goes on letting its member in until it ends as any session does; a call with its cookie is that
    // session (findSession()), and a log-out ends it. Said on the terminal. False when the files cannot be read:
    // the server then does not write them.
    bool keepBrokerSessions();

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
    QHash<QString, Session> m_sessions; // by SessionStore::keyOf() of the cookie
    SessionStore m_store;
    QHash<QString, Session> m_stored; // what the store holds of each session
    QSet<QByteArray> m_endedBrokerHashes; // the broker's hashes of the stored sessions that ended meanwhile
    QByteArray m_pictureKey; // seals the pictures' codes; new each run
    QHash<QByteArray, qint64> m_usedPictures; // nonce -> expiry
    QQueue<QByteArray> m_usedPictureOrder;
    TryWindows m_wrongPictures; // by mobile
    TryWindows m_wrongSmsCodes; // by mobile
    TryWindows m_refusalLogs; // by caller: one line a window
    QSet<QString> m_keptKeys; // the sessions taken up from the broker's files that no cookie has matched yet
    QSet<QString> m_unmatchedCookies; // keys of cookies that matched no session taken up from the broker's files
    QQueue<QString> m_unmatchedCookieOrder;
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
