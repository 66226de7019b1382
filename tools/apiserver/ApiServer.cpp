#include "tools/apiserver/ApiServer.h"

#include "tests/support/httpserver/HttpRangedFile.h"
#include "tools/apiserver/VerifyPicture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

bool isPlainMobile(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^1\\d{10}$"));
    return pattern.match(text).hasMatch();
}

bool isMd5Digest(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

constexpr int kNotFound = 404;
constexpr int kWrongPassword = 410;
// The client shows this code's message as it stands.
constexpr int kMicroLessonWithheld = 410;
constexpr int kNoSession = 401;
constexpr int kBadRequest = 400;
// Key-value reports are a few short events; a longer text is not read.
constexpr int kMaxKvJson = 64 * 1024;
// Chat pictures are kept in memory: the newest few, each of a bounded size.
constexpr int kMaxChatPics = 50;
constexpr int kMaxChatPicBytes = 8 * 1024 * 1024;
constexpr qint64 kDay = 24 * 60 * 60;
// A session's last use is written to the store at most this often (the idle end is hours).
constexpr qint64 kStoreUseEverySecs = 60;
// A sealed picture: nonce and expiry (8 bytes each), the first 8 bytes of their HMAC (the seal) and of their
// HMAC with the code (the code seal).
constexpr int kPictureNonceBytes = 8;
constexpr int kPictureSealBytes = 8;
constexpr int kPictureCookieChars = 2 * (kPictureNonceBytes + 8 + 2 * kPictureSealBytes);

// A file whose number is the server's time in seconds since the epoch, when one is set (tests); else the
// system's clock.
QString &clockFilePath()
{
    static QString path;
    return path;
}

qint64 nowSecs()
{
    const QString &path = clockFilePath();
    if (!path.isEmpty()) {
        QFile clock(path);
        bool ok = false;
        qint64 secs = 0;
        if (clock.open(QIODevice::ReadOnly))
            secs = clock.read(32).trimmed().toLongLong(&ok);
        if (ok)
            return secs;
    }
    return QDateTime::currentSecsSinceEpoch();
}

// What a session taken up from the broker's files is held under until a cookie matches it.
const QString kKeptPrefix = QStringLiteral("broker:");

bool isSessionCookie(const QString &cookie)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(cookie).hasMatch();
}

// Cookies remembered as matching no session taken up from the broker's files.
constexpr int kUnmatchedCookiesKept = 4096;

QString newSessionId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

// Who made a call, for bounding what one caller may open: the connection's peer address, never a header the
// caller writes itself.
QString callerOf(const HttpRecordedRequest &request)
{
    bool isV4 = false;
    const quint32 v4 = request.peerAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : request.peerAddress.toString();
}

} // namespace

void ApiServer::setClockFile(const QString &path)
{
    clockFilePath() = path;
}

ApiServer::ApiServer(const SampleData &data, const QStringList &mqttList, const QSslCertificate &certificate,
    const QSslKey &key, const ApiServerLimits &limits, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_mqttList(mqttList)
    , m_wrongPictures(limits.wrongCodesPerMobile, limits.wrongCodeSecs, limits.wrongCodeMobiles)
    , m_wrongSmsCodes(limits.wrongCodesPerMobile, limits.wrongCodeSecs, limits.wrongCodeMobiles)
    , m_refusalLogs(1, limits.wrongCodeSecs, limits.wrongCodeMobiles)
    , m_limits(limits)
{
    m_server = certificate.isNull() ? std::make_unique<LocalHttpServer>()
                                    : std::make_unique<LocalHttpServer>(certificate, key);
    m_server->setRecordRequests(false);
    m_pictureKey.resize(32);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(m_pictureKey.data()), 8);
    m_server->setConnectionLimits(m_limits.connections);
    m_files.setNames(m_data.fileNames());
    for (const QString &id : m_data.lessonIds())
        m_webLaunchTokens.insert(id, newSessionId());
    m_data.fillChecksums([this](const QString &name) { return m_files.md5(name); });
    m_server->setFallback([this](const HttpRecordedRequest &request) {
        HttpCannedAnswer file;
        if (answerFile(request, file))
            return file;
        qInfo().noquote() << request.method << request.path << "-> 404";
        return HttpCannedAnswer::text("not found", 404);
    });
    // Idle sessions end on time even when no call comes, so their cookies stop opening the broker.
    auto *sweep = new QTimer(this);
    sweep->setInterval(int(qBound<qint64>(1000, m_limits.sessionIdleSecs * 1000 / 2, 60 * 1000)));
    connect(sweep, &QTimer::timeout, this, &ApiServer::forgetExpiredSessions);
    sweep->start();
    addAccountRoutes();
    addVerifyPictureRoute();
    addLessonRoutes();
    addClassRoutes();
    addTeacherRoutes();
    addOtherRoutes();
}

ApiServer::~ApiServer() = default;

bool ApiServer::listen(quint16 port)
{
    const bool listening = m_server->isListening() && (port == 0 || m_server->port() == port);
    if (!listening && !m_server->listenOn(port))
        return false;
    m_data.setServerBase(m_server->baseUrl());
    return true;
}

bool ApiServer::answerFile(const HttpRecordedRequest &request, HttpCannedAnswer &answer)
{
    const QString prefix = m_data.filePathPrefix();
    if (prefix.isEmpty() || !request.path.startsWith(prefix) || request.method != "GET")
        return false;
    const QString name = request.path.mid(prefix.size());
    const QByteArray content = m_chatPics.contains(name) ? m_chatPics.value(name) : m_files.content(name);
    if (content.isEmpty())
        return false;
    if (request.query == QLatin1String("avinfo")) {
        if (!SampleFiles::isAudio(name) || !SampleFiles::hasKnownDuration(name))
            return false;
        const QJsonObject format {
            {QStringLiteral("duration"), QString::number(SampleFiles::audioSeconds(name), 'f', 3)}};
        answer = HttpCannedAnswer::json(
            QJsonDocument(QJsonObject {{QStringLiteral("format"), format}}).toJson(QJsonDocument::Compact));
        return true;
    }
    answer = SampleFiles::isPage(name) ? HttpCannedAnswer::text(content) : HttpCannedAnswer::file(content);
    if (SampleFiles::isMedia(name))
        answer.throttled(m_mediaThrottle);
    return true;
}

quint16 ApiServer::port() const
{
    return m_server->port();
}

void ApiServer::addLogUploadRoute(const QString &dataDir)
{
    m_logUploads = std::make_unique<LogUploadStore>(QDir(dataDir).filePath(QStringLiteral("uploads")));
    m_server->route(QStringLiteral("/PTV1/Public/pcLogUpload"),
        [this](const HttpRecordedRequest &request) { return m_logUploads->handle(request); });
}

bool ApiServer::writeWebLaunchTokens(const QString &dataDir) const
{
    QSaveFile tokens(QDir(dataDir).filePath(QStringLiteral("web-launch-tokens")));
    QByteArray lines;
    for (const QString &id : m_data.lessonIds())
        lines += id.toUtf8() + ' ' + m_webLaunchTokens.value(id).toUtf8() + '\n';
    return QDir().mkpath(dataDir) && tokens.open(QIODevice::WriteOnly)
        && tokens.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && tokens.write(lines) == lines.size() && tokens.commit();
}

bool ApiServer::addUpgradePackageRoute(const QString &zipPath)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    const QString path = QStringLiteral("/packages/") + QFileInfo(zipPath).fileName();
    m_server->route(path, [content](const HttpRecordedRequest &request) {
        return request.method == "GET" ? rangedFileAnswer(request, content)
                                       : HttpCannedAnswer::text("method not allowed", 405);
    });
    m_packageUrl = m_server->url(path);
    m_packageMd5 = QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
    const QString name = QFileInfo(zipPath).completeBaseName();
    m_packageVersion = name.startsWith(QLatin1String("pelto-")) ? name.mid(6) : QString();
    qInfo().noquote()
        << QStringLiteral("package %1 size %2 md5 %3").arg(m_packageUrl).arg(content.size()).arg(m_packageMd5);
    return true;
}

bool ApiServer::offerUpgrade(const QString &mode)
{
    static const QRegularExpression versionName(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"));
    if (m_packageUrl.isEmpty() || !versionName.match(m_packageVersion).hasMatch())
        return false;
    QString silent = QStringLiteral("0");
    QString automatic = QStringLiteral("0");
    if (mode == QLatin1String("auto")) {
        automatic = QStringLiteral("1");
    } else if (mode == QLatin1String("silent")) {
        silent = QStringLiteral("1");
        automatic = QStringLiteral("1");
    } else if (mode != QLatin1String("prompt")) {
        return false;
    }
    QFile script(QStringLiteral(":/apiserver/pelto-setup.sh"));
    if (!script.open(QIODevice::ReadOnly))
        return false;
    const QByteArray installer = script.readAll();
    const QString installerPath = QStringLiteral("/installers/pelto-setup.sh");
    m_server->route(installerPath, [installer](const HttpRecordedRequest &request) {
        return request.method == "GET" ? HttpCannedAnswer::file(installer)
                                       : HttpCannedAnswer::text("method not allowed", 405);
    });
    m_upgradeOffer = QJsonObject {
        {QStringLiteral("LatestVer"), m_packageVersion},
        {QStringLiteral("UpdateLog"), QStringLiteral("1. A newer build of pelto for trying the upgrade.")},
        {QStringLiteral("FileMd5"),
            QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Md5).toHex())},
        {QStringLiteral("DownLoadMainUrl"), m_server->url(installerPath)},
        {QStringLiteral("type"), 1},
        {QStringLiteral("status"), 1},
        {QStringLiteral("silentMode2"), silent},
        {QStringLiteral("autoInstall2"), automatic},
        {QStringLiteral("versionMode"), QStringLiteral("0")},
        {QStringLiteral("zipUrl"), m_packageUrl},
        {QStringLiteral("zipMd5"), m_packageMd5},
        {QStringLiteral("ignoreRatio"), QStringLiteral("50")},
    };
    qInfo().noquote() << QStringLiteral("offering version %1 (%2)").arg(m_packageVersion, mode);
    return true;
}

ApiServer::Reply ApiServer::ok(const QJsonValue &data)
{
    return Reply {200, QString(), data};
}

ApiServer::Reply ApiServer::fail(int code, const QString &message)
{
    return Reply {code, message, QJsonValue::Null};
}

void ApiServer::add(const QByteArray &method, const QString &path, Access access, Handler handler)
{
    m_server->route(path, [this, method, access, handler](const HttpRecordedRequest &request) {
        return dispatch(request, method, access, handler);
    });
}

HttpCannedAnswer ApiServer::dispatch(
    const HttpRecordedRequest &request, const QByteArray &method, Access access, const Handler &handler)
{
    if (request.method != method) {
        qInfo().noquote() << request.method << request.path << "-> 405";
        return HttpCannedAnswer::text("method not allowed", 405).withHeader("Allow", method);
    }
    Call call {request, callerOf(request), {}, QString(), QString(), nullptr, QByteArray()};
    for (const auto &item : request.queryItems())
        call.params.insert(item.first, item.second);
    for (const auto &field : request.formFields)
        call.params.insert(field.first, field.second);
    for (const HttpRecordedPart &part : request.parts) {
        if (part.fileName().isEmpty())
            call.params.insert(part.name(), QString::fromUtf8(part.body));
    }
    findSession(call);

    Reply reply;
    const bool hasUser = call.session && !call.session->userId.isEmpty();
    if ((access == Access::AnyUser && !hasUser) || (access == Access::Student && (!hasUser || call.session->isTeacher))
        || (access == Access::Teacher && (!hasUser || !call.session->isTeacher)))
        reply = fail(kNoSession, QStringLiteral("please log in"));
    else
        reply = handler(call);
    if (call.session && m_sessions.contains(call.sessionKey)) {
        storeSession(call.sessionKey);
        // The broker's files give each session's last use, so that a server that lost its store keeps the session
        // as long as it should: written again once they are a quarter of the idle time behind.
        const Session session = m_sessions.value(call.sessionKey);
        if (m_broker && !session.userId.isEmpty() && !session.brokerHash.isEmpty()
            && session.lastUsedSecs - session.brokerUseSecs > m_limits.sessionIdleSecs / 4)
            grantBroker(session.userId, session.isTeacher);
    }

    QJsonObject answer {{QStringLiteral("errorCode"), reply.errorCode}, {QStringLiteral("errorMsg"), reply.errorMsg}};
    if (!reply.data.isNull())
        answer.insert(QStringLiteral("data"), reply.data);
    if (!call.quiet)
        qInfo().noquote() << request.method << request.path << "-> errorCode" << reply.errorCode;
    HttpCannedAnswer canned = HttpCannedAnswer::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    if (!call.setCookie.isEmpty())
        canned.withHeader("Set-Cookie", call.setCookie);
    return canned;
}

void ApiServer::findSession(Call &call)
{
    call.sessionId = QString::fromLatin1(call.request.cookie("PHPSESSID"));
    if (call.sessionId.isEmpty())
        return;
    QString key = SessionStore::keyOf(call.sessionId);
    auto it = m_sessions.find(key);
    if (it == m_sessions.end()) {
        key = adoptKeptSession(call.sessionId);
        it = m_sessions.find(key);
        if (key.isEmpty() || it == m_sessions.end())
            return;
    }
    const qint64 now = nowSecs();
    if (hasEnded(*it, now)) {
        forgetSession(key);
        return;
    }
    it->lastUsedSecs = now;
    it->useOrder = ++m_uses;
    call.sessionKey = key;
    call.session = &it.value();
}

bool ApiServer::hasEnded(const Session &session, qint64 now) const
{
    return now - session.lastUsedSecs > m_limits.sessionIdleSecs
        || (waitsForSms(session) && now - session.stepSecs >= m_limits.smsWaitSecs);
}

QString ApiServer::adoptKeptSession(const QString &cookie)
{
    // Only a cookie this server could have made is tried, each once: every try costs one PBKDF2 run a kept session.
    if (!isSessionCookie(cookie))
        return QString();
    const QString key = SessionStore::keyOf(cookie);
    if (m_keptKeys.isEmpty() || m_unmatchedCookies.contains(key))
        return QString();
    QString kept;
    for (const QString &candidate : qAsConst(m_keptKeys)) {
        if (BrokerAccess::sessionMatches(m_sessions.value(candidate).brokerHash, cookie)) {
            kept = candidate;
            break;
        }
    }
    if (kept.isEmpty()) {
        if (m_unmatchedCookieOrder.size() >= kUnmatchedCookiesKept)
            m_unmatchedCookies.remove(m_unmatchedCookieOrder.dequeue());
        m_unmatchedCookies.insert(key);
        m_unmatchedCookieOrder.enqueue(key);
        return QString();
    }
    // From now on the cookie finds the session as it finds any other (also after a restart, through the store).
    const Session session = dropSession(kept);
    m_sessions.insert(key, session);
    storeSession(key);
    qInfo().noquote()
        << QStringLiteral("a session of user %1 that the broker's files let in is used again").arg(session.userId);
    return key;
}

void ApiServer::forgetExpiredSessions()
{
    const qint64 now = nowSecs();
    QStringList expired;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (hasEnded(*it, now))
            expired << it.key();
    }
    for (const QString &key : expired)
        forgetSession(key);
}

void ApiServer::forgetSession(const QString &key)
{
    const Session session = dropSession(key);
    if (!session.userId.isEmpty())
        grantBroker(session.userId, session.isTeacher);
}

ApiServer::Session ApiServer::dropSession(const QString &key)
{
    m_keptKeys.remove(key);
    m_stored.remove(key);
    m_store.remove(key);
    return m_sessions.take(key);
}

void ApiServer::storeSession(const QString &key)
{
    const Session &s = m_sessions[key];
    const auto stored = m_stored.constFind(key);
    if (stored != m_stored.cend() && stored->userId == s.userId && stored->isTeacher == s.isTeacher
        && stored->pendingMobile == s.pendingMobile && stored->pendingAction == s.pendingAction
        && stored->smsSent == s.smsSent && stored->pictureCode == s.pictureCode && stored->loginOrder == s.loginOrder
        && stored->brokerHash == s.brokerHash && s.lastUsedSecs - stored->lastUsedSecs < kStoreUseEverySecs)
        return;
    m_stored.insert(key, s);
    m_store.save(SessionStore::Row {key, s.userId, s.isTeacher, s.pendingMobile, s.pendingAction, s.smsSent,
        s.pictureCode, s.caller, s.lastUsedSecs, s.loginOrder, s.useOrder, s.brokerHash});
}

bool ApiServer::keepSessionsIn(const QString &dataDir, QString *error)
{
    if (!m_store.open(dataDir, error))
        return false;
    QList<SessionStore::Row> rows;
    if (!m_store.load(rows, error))
        return false;
    const qint64 now = nowSecs();
    int expired = 0;
    for (const SessionStore::Row &row : qAsConst(rows)) {
        // An SMS wait's step began at its last use at the latest.
        const Session session {row.userId, row.isTeacher, row.pendingMobile, row.pendingAction, row.smsSent,
            row.pictureCode, row.caller, row.lastUsedSecs, row.loginOrder, row.useOrder, row.brokerHash,
            row.lastUsedSecs};
        if (hasEnded(session, now)) {
            m_store.remove(row.key);
            if (!row.brokerHash.isEmpty())
                m_endedBrokerHashes.insert(row.brokerHash);
            ++expired;
            continue;
        }
        m_sessions.insert(row.key, session);
        m_stored.insert(row.key, session);
        if (row.key.startsWith(kKeptPrefix))
            m_keptKeys.insert(row.key);
        m_logins = qMax(m_logins, row.loginOrder);
        m_uses = qMax(m_uses, row.useOrder);
    }
    qInfo().noquote() << QStringLiteral("%1 sessions taken up from %2 (%3 had ended meanwhile)")
                             .arg(m_sessions.size())
                             .arg(dataDir)
                             .arg(expired);
    return true;
}

bool ApiServer::setBrokerAccess(std::unique_ptr<BrokerAccess> access)
{
    m_broker = std::move(access);
    if (!keepBrokerSessions())
        return false;
    // The broker's files as the sessions stand, all users at once: a restart takes nobody's access away.
    QSet<QPair<QString, bool>> users;
    for (const Session &session : qAsConst(m_sessions)) {
        if (!session.userId.isEmpty())
            users.insert({session.userId, session.isTeacher});
    }
    for (const auto &user : qAsConst(users))
        grantBroker(user.first, user.second, false);
    if (m_broker->write())
        return true;
    qWarning().noquote() << QStringLiteral("broker access not written: %1").arg(m_broker->errorString());
    return false;
}

bool ApiServer::keepBrokerSessions()
{
    QMap<QString, QList<BrokerAccess::LiveSession>> live;
    if (!m_broker->readLiveSessions(live)) {
        // Writing them anew would drop whoever they let in.
        qWarning().noquote() << QStringLiteral("the broker's files cannot be read, so the sessions they let in are "
                                               "not known: %1")
                                    .arg(m_broker->errorString());
        return false;
    }
    QSet<QByteArray> known = m_endedBrokerHashes;
    for (const Session &session : qAsConst(m_sessions))
        known.insert(session.brokerHash);
    static const QRegularExpression member(QStringLiteral("^username_(student|teacher)_([0-9A-Za-z_-]{1,64})$"));
    const qint64 now = nowSecs();
    int kept = 0;
    int ended = 0;
    QSet<QString> users;
    for (auto it = live.cbegin(); it != live.cend(); ++it) {
        const QRegularExpressionMatch match = member.match(it.key());
        if (!match.hasMatch())
            continue; // the service's account, written anew
        for (const BrokerAccess::LiveSession &found : it.value()) {
            if (known.contains(found.hash))
                continue;
            known.insert(found.hash);
            // Its age is the one the files give: a restart does not make it new again.
            const qint64 usedSecs = qMin(found.usedSecs, now);
            if (now - usedSecs > m_limits.sessionIdleSecs) {
                ++ended;
                continue;
            }
            // Held under a key of its hash until a call's cookie matches it (adoptKeptSession()).
            const QString key = kKeptPrefix
                + QString::fromLatin1(QCryptographicHash::hash(found.hash, QCryptographicHash::Sha256).toHex());
            Session &session = m_sessions[key];
            session.userId = match.captured(2);
            session.isTeacher = match.captured(1) == QLatin1String("teacher");
            session.lastUsedSecs = usedSecs;
            session.brokerUseSecs = usedSecs;
            session.brokerHash = found.hash;
            m_keptKeys.insert(key);
            storeSession(key);
            ++kept;
            users.insert(it.key());
        }
    }
    if (kept > 0)
        qWarning().noquote() << QStringLiteral(
            "the broker's files let in %1 sessions of %2 users that this server does not hold: "
            "they are kept, and nobody is dropped, until each goes unused for %3 s since the last use the files "
            "give or gives way to newer logins of its user; a call with one's cookie is that session")
                                    .arg(kept)
                                    .arg(users.size())
                                    .arg(m_limits.sessionIdleSecs);
    if (ended > 0)
        qInfo().noquote()
            << QStringLiteral("%1 sessions the broker's files let in had gone unused too long: they end").arg(ended);
    return true;
}

int ApiServer::forgetLeastUsed(const std::function<bool(const Session &)> &matches, int keep)
{
    QList<QPair<quint64, QString>> found;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (matches(*it))
            found.append({it->useOrder, it.key()});
    }
    if (found.size() <= keep)
        return 0;
    std::sort(found.begin(), found.end());
    const int excess = found.size() - keep;
    for (int i = 0; i < excess; ++i)
        dropSession(found.at(i).second);
    return excess;
}

bool ApiServer::waitsForSms(const Session &session)
{
    // Only a registered student's mobile is sent the code of an SMS login or of a reset, so these are bounded by
    // mobile; a registration's mobile is anybody's.
    return session.userId.isEmpty() && !session.pendingMobile.isEmpty()
        && session.pendingAction != QLatin1String("reg");
}

void ApiServer::boundStep(Call &call)
{
    if (!call.session || !call.session->userId.isEmpty())
        return;
    const QString key = call.sessionKey;
    const QString caller = call.session->caller;
    if (waitsForSms(*call.session)) {
        const QString mobile = call.session->pendingMobile;
        const int perMobile = qMax(1, m_limits.smsWaitsPerMobile);
        int ended = makeRoom(
            key, [&mobile](const Session &s) { return waitsForSms(s) && s.pendingMobile == mobile; }, perMobile,
            perMobile);
        ended += makeRoom(key, &ApiServer::waitsForSms, m_limits.smsWaits, m_limits.smsWaits);
        if (ended > 0)
            qInfo().noquote() << QStringLiteral("%1 sessions waiting for an SMS code ended (at most %2 a mobile, %3 "
                                                "in all)")
                                     .arg(ended)
                                     .arg(perMobile)
                                     .arg(m_limits.smsWaits);
    } else {
        const int ended = makeRoom(
            key, [](const Session &s) { return s.userId.isEmpty() && !waitsForSms(s); },
            m_limits.anonymousSessionsPerCaller, m_limits.anonymousSessions);
        if (ended > 0)
            qInfo().noquote() << QStringLiteral("%1 sessions without a user ended (at most %2 of caller %3, %4 in all)")
                                     .arg(ended)
                                     .arg(m_limits.anonymousSessionsPerCaller)
                                     .arg(caller)
                                     .arg(m_limits.anonymousSessions);
    }
    // Sessions were taken out of the table: the call's own is looked up again.
    call.session = &m_sessions[key];
}

std::optional<ApiServer::Reply> ApiServer::smsWaitRefusal(Call &call, const QString &mobile)
{
    // The caller's own waits give way to its new one (boundStep()); other callers' are never ended for it.
    const QString caller = call.session ? call.session->caller : call.caller;
    const qint64 now = nowSecs();
    int others = 0;
    qint64 firstEnd = std::numeric_limits<qint64>::max();
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (it.key() == call.sessionKey || it->caller == caller || !waitsForSms(*it) || it->pendingMobile != mobile
            || hasEnded(*it, now))
            continue;
        ++others;
        firstEnd = qMin(firstEnd, it->stepSecs + m_limits.smsWaitSecs);
    }
    if (others < qMax(1, m_limits.smsWaitsPerMobile))
        return std::nullopt;
    return tooManyTries(call, qMax<qint64>(1, firstEnd - now), "other callers' waits for an SMS code to its mobile");
}

int ApiServer::makeRoom(
    const QString &kept, const std::function<bool(const Session &)> &inPool, int perCaller, int total)
{
    perCaller = qMax(1, perCaller);
    total = qMax(1, total);
    const QString caller = m_sessions.value(kept).caller;
    QHash<QString, int> held; // the pool's sessions other than the kept one, by caller
    int count = 0;
    QList<QPair<quint64, QString>> own;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (it.key() == kept || !inPool(*it))
            continue;
        ++held[it->caller];
        ++count;
        if (it->caller == caller)
            own.append({it->useOrder, it.key()});
    }
    int ended = 0;
    std::sort(own.begin(), own.end());
    for (int i = 0; i < own.size() - (perCaller - 1); ++i) {
        dropSession(own.at(i).second);
        --held[caller];
        --count;
        ++ended;
    }
    while (count >= total) {
        int most = 0;
        for (const int n : qAsConst(held))
            most = qMax(most, n);
        // The kept session counts for its caller: its own give way unless another caller holds more.
        const bool ownGive = held.value(caller) > 0 && held.value(caller) + 1 >= most;
        QString oldest;
        quint64 oldestUse = std::numeric_limits<quint64>::max();
        for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
            if (it.key() == kept || !inPool(*it))
                continue;
            const bool gives = ownGive ? it->caller == caller : held.value(it->caller) == most;
            if (gives && it->useOrder < oldestUse) {
                oldest = it.key();
                oldestUse = it->useOrder;
            }
        }
        if (oldest.isNull())
            break;
        --held[dropSession(oldest).caller];
        --count;
        ++ended;
    }
    return ended;
}

ApiServer::Session &ApiServer::openSession(Call &call)
{
    if (call.session)
        return *call.session;
    // Anyone may open a session (a right picture code does): the expired ones go first, and the step the session
    // is opened for then keeps its kind of sessions bounded (boundStep()).
    forgetExpiredSessions();
    call.sessionId = newSessionId();
    call.sessionKey = SessionStore::keyOf(call.sessionId);
    call.session = &m_sessions[call.sessionKey];
    call.session->lastUsedSecs = nowSecs();
    call.session->useOrder = ++m_uses;
    call.session->caller = call.caller;
    call.setCookie = "PHPSESSID=" + call.sessionId.toLatin1() + "; path=/; HttpOnly";
    return *call.session;
}

ApiServer::Reply ApiServer::loginAs(Call &call, const QJsonObject &user, bool isTeacher)
{
    // A login always starts a fresh session, so an old cookie cannot carry over to another user; the
    // session it replaces on this device ends, so the broker no longer takes its cookie.
    if (call.session) {
        call.session = nullptr;
        forgetSession(call.sessionKey);
    }
    Session &session = openSession(call);
    if (m_broker)
        session.brokerHash = BrokerAccess::sessionHash(call.sessionId);
    session.userId = user.value(QStringLiteral("id")).toString();
    session.useOrder = ++m_uses;
    session.isTeacher = isTeacher;
    session.loginOrder = ++m_logins;
    // A few sessions a user: the one unused the longest ends, so repeated logins cost the broker nothing more.
    const QString userId = session.userId;
    const int dropped = forgetLeastUsed(
        [&userId, isTeacher](const Session &s) { return s.userId == userId && s.isTeacher == isTeacher; },
        qMax(1, m_limits.sessionsPerUser));
    if (dropped > 0)
        qInfo().noquote() << QStringLiteral("%1 sessions of user %2 ended (at most %3 kept)")
                                 .arg(dropped)
                                 .arg(userId)
                                 .arg(m_limits.sessionsPerUser);
    call.session = &m_sessions[call.sessionKey];
    grantBroker(userId, isTeacher);
    return ok(isTeacher ? m_data.teacherLoginData(user, m_mqttList) : m_data.studentLoginData(user, m_mqttList));
}

bool ApiServer::grantBroker(const QString &userId, bool isTeacher, bool writeNow)
{
    if (!m_broker)
        return true;
    QList<BrokerAccess::ClassMembers> classes;
    for (const QString &id : m_data.lessonIds()) {
        const SampleData::Lesson *lesson = m_data.lesson(id);
        if (lesson && (lesson->teacherId == userId || lesson->studentIds.contains(userId)))
            classes.append({lesson->id, QStringList(lesson->studentIds) << lesson->teacherId});
    }
    // Every live session of the user, oldest login first: one more login (another device) or a class
    // join of one session never takes the broker away from another.
    QList<QPair<quint64, BrokerAccess::LiveSession>> sessions;
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->userId == userId && it->isTeacher == isTeacher && !it->brokerHash.isEmpty()) {
            sessions.append({it->loginOrder, BrokerAccess::LiveSession {it->brokerHash, it->lastUsedSecs}});
            it->brokerUseSecs = it->lastUsedSecs;
        }
    }
    std::sort(sessions.begin(), sessions.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : a.second.hash < b.second.hash;
    });
    QList<BrokerAccess::LiveSession> live;
    for (const auto &session : sessions)
        live << session.second;
    if (m_broker->grant(userId, isTeacher, live, classes, writeNow))
        return true;
    qWarning().noquote()
        << QStringLiteral("broker access of user %1 not written: %2").arg(userId, m_broker->errorString());
    return false;
}

void ApiServer::addAccountRoutes()
{
    const auto passwordLogin = [this](Call &call, bool isTeacher) {
        const QJsonObject user
            = isTeacher ? m_data.teacherByName(call.param("username")) : m_data.studentByName(call.param("username"));
        if (user.isEmpty())
            return fail(kNotFound, QStringLiteral("no such user"));
        const QString expected = user.value(QStringLiteral("password_md5")).toString();
        if (expected.isEmpty() || call.param("password").compare(expected, Qt::CaseInsensitive) != 0)
            return fail(kWrongPassword, QStringLiteral("wrong password"));
        return loginAs(call, user, isTeacher);
    };
    add("POST", QStringLiteral("/PTV1/PcStudents/login"), Access::Anyone,
        [passwordLogin](Call &call) { return passwordLogin(call, false); });
    add("POST", QStringLiteral("/PTV1/PcTeacher/login"), Access::Anyone,
        [passwordLogin](Call &call) { return passwordLogin(call, true); });

    add("POST", QStringLiteral("/PTV1/Sms/sendVerificationCode4Login"), Access::Anyone, [this](Call &call) {
        if (const auto refusal = pictureCodeRefusal(call))
            return *refusal;
        const QString mobile = call.param("mobile");
        if (m_data.studentByMobile(mobile).isEmpty())
            return fail(kNotFound, QStringLiteral("no such user"));
        if (const auto refusal = smsWaitRefusal(call, mobile))
            return *refusal;
        Session &session = openSession(call);
        session.pendingMobile = mobile;
        session.pendingAction.clear();
        session.smsSent = false;
        session.stepSecs = nowSecs();
        boundStep(call);
        return ok();
    });
    add("POST", QStringLiteral("/PTV1/PcStudents/loginBySms"), Access::Anyone, [this](Call &call) {
        // Only the step of an SMS login signs in: a registration's or a reset's code is for that step alone.
        if (!call.session || call.session->pendingMobile.isEmpty() || !call.session->pendingAction.isEmpty())
            return fail(kBadRequest, QStringLiteral("ask for a code first"));
        if (const auto refusal = smsCodeRefusal(call))
            return *refusal;
        return loginAs(call, m_data.studentByMobile(call.session->pendingMobile), false);
    });
    add("POST", QStringLiteral("/PTV1/PcStudents/info"), Access::Student, [this](Call &call) {
        return ok(m_data.studentLoginData(m_data.studentById(call.session->userId), m_mqttList));
    });

    // Registration and password reset: the picture code opens the check, the SMS code is then asked
    // for the checked mobile and action, and the data file's SMS code confirms it at the submit.
    const auto startSmsStep = [this](Call &call, const QString &mobile, const QString &action) {
        Session &session = openSession(call);
        session.pendingMobile = mobile;
        session.pendingAction = action;
        session.smsSent = false;
        session.stepSecs = nowSecs();
        boundStep(call);
    };
    // Empty when the session has asked for the SMS code of this action and the call carries that code.
    const auto smsStepRefusal = [this](Call &call, const QString &action) -> std::optional<Reply> {
        if (!call.session || call.session->pendingMobile.isEmpty() || call.session->pendingAction != action
            || !call.session->smsSent)
            return fail(kBadRequest, QStringLiteral("check the mobile and ask for a code first"));
        return smsCodeRefusal(call);
    };
    add("POST", QStringLiteral("/PTV1/PcStudents/regCheck"), Access::Anyone, [this, startSmsStep](Call &call) {
        if (const auto refusal = pictureCodeRefusal(call))
            return *refusal;
        if (!isPlainMobile(call.param("mobile")))
            return fail(kBadRequest, QStringLiteral("not a mobile number"));
        if (!m_data.studentByMobile(call.param("mobile")).isEmpty())
            return fail(kBadRequest, QStringLiteral("mobile already registered"));
        startSmsStep(call, call.param("mobile"), QStringLiteral("reg"));
        return ok();
    });
    add("POST", QStringLiteral("/PTV1/PcStudents/regSubmit"), Access::Anyone,
        [this, startSmsStep, smsStepRefusal](Call &call) {
            if (const auto refusal = smsStepRefusal(call, QStringLiteral("reg")))
                return *refusal;
            if (!m_data.studentByMobile(call.session->pendingMobile).isEmpty())
                return fail(kBadRequest, QStringLiteral("mobile already registered"));
            if (!isMd5Digest(call.param("password")))
                return fail(kBadRequest, QStringLiteral("password must be an MD5 digest"));
            const QString mobile = call.session->pendingMobile;
            // Ids of registered students follow the sample ones without meeting them.
            const QString id = QStringLiteral("29%1").arg(++m_registered, 3, 10, QLatin1Char('0'));
            const QJsonObject student {{QStringLiteral("id"), id}, {QStringLiteral("username"), mobile},
                {QStringLiteral("password_md5"), call.param("password")}, {QStringLiteral("nickname"), mobile},
                {QStringLiteral("mobile"), mobile}};
            m_data.addStudent(student);
            startSmsStep(call, QString(), QString());
            return ok();
        });
    // The SMS code goes to the mobile the session's check accepted, for that check's action only.
    add("POST", QStringLiteral("/PTV1/PcStudents/resend"), Access::Anyone, [](Call &call) {
        if (!call.session || call.session->pendingAction.isEmpty()
            || call.param("mobile") != call.session->pendingMobile
            || call.param("action") != call.session->pendingAction)
            return fail(kBadRequest, QStringLiteral("check the mobile first"));
        call.session->smsSent = true;
        return ok();
    });
    add("POST", QStringLiteral("/PTV1/PcStudents/resetPasswordPrepare"), Access::Anyone,
        [this, startSmsStep](Call &call) {
            if (const auto refusal = pictureCodeRefusal(call))
                return *refusal;
            if (m_data.studentByMobile(call.param("mobile")).isEmpty())
                return fail(kNotFound, QStringLiteral("no such user"));
            if (const auto refusal = smsWaitRefusal(call, call.param("mobile")))
                return *refusal;
            startSmsStep(call, call.param("mobile"), QStringLiteral("reset_pwd"));
            return ok();
        });
    add("POST", QStringLiteral("/PTV1/PcStudents/resetPasswordSubmit"), Access::Anyone,
        [this, startSmsStep, smsStepRefusal](Call &call) {
            if (const auto refusal = smsStepRefusal(call, QStringLiteral("reset_pwd")))
                return *refusal;
            if (!isMd5Digest(call.param("password")))
                return fail(kBadRequest, QStringLiteral("password must be an MD5 digest"));
            const QJsonObject student = m_data.studentByMobile(call.session->pendingMobile);
            m_data.setStudentPasswordHash(student.value(QStringLiteral("id")).toString(), call.param("password"));
            startSmsStep(call, QString(), QString());
            return ok();
        });
}

void ApiServer::addVerifyPictureRoute()
{
    m_server->route(QStringLiteral("/PTV1/Public/verify"), [this](const HttpRecordedRequest &request) {
        if (request.method != "GET")
            return HttpCannedAnswer::text("method not allowed", 405).withHeader("Allow", "GET");
        Call call {request, callerOf(request), {}, QString(), QString(), nullptr, QByteArray()};
        findSession(call);
        const QString code = m_fixedVerifyCode.isEmpty() ? VerifyPicture::newCode() : m_fixedVerifyCode;
        // The code lives in the caller's session; without one it goes out sealed in the cookie, and the server
        // keeps nothing: however many callers fetch pictures, nobody's session or step gives way to them.
        if (call.session) {
            call.session->pictureCode = code;
            storeSession(call.sessionKey);
        } else {
            call.setCookie = "PHPSESSID=" + sealPicture(code).toLatin1() + "; path=/; HttpOnly";
        }
        qInfo().noquote() << request.method << request.path << "-> picture";
        HttpCannedAnswer answer(200, VerifyPicture::draw(code));
        answer.withHeader("Content-Type", "image/png").withHeader("Cache-Control", "no-store");
        if (!call.setCookie.isEmpty())
            answer.withHeader("Set-Cookie", call.setCookie);
        return answer;
    });
}

std::optional<ApiServer::Reply> ApiServer::pictureCodeRefusal(Call &call)
{
    // Guesses are bounded where they are made: a picture takes one code, a mobile a few wrong ones a window. Only
    // a mobile as the steps take one is counted (a code sent with another opens nothing).
    const QString mobile = call.param("mobile");
    const bool counted = isPlainMobile(mobile);
    const qint64 now = nowSecs();
    if (counted) {
        if (const qint64 locked = m_wrongPictures.lockedFor(mobile, now))
            return tooManyTries(call, locked, "wrong picture codes for its mobile");
    }
    // The code is used up, right or wrong. A call without a picture to check against (none fetched, used up,
    // expired, or a cookie this run did not seal) cannot be right and guesses nothing.
    std::optional<bool> right;
    if (!call.session) {
        right = openSealedPicture(call.sessionId, call.param("verify"));
    } else if (!call.session->pictureCode.isEmpty()) {
        const QString expected = call.session->pictureCode;
        call.session->pictureCode.clear();
        right = call.param("verify").compare(expected, Qt::CaseInsensitive) == 0;
    }
    if (right.value_or(false))
        return std::nullopt;
    if (right.has_value() && counted)
        m_wrongPictures.noteWrong(mobile, now);
    return fail(kWrongPassword, QStringLiteral("wrong picture code"));
}

std::optional<ApiServer::Reply> ApiServer::smsCodeRefusal(Call &call)
{
    // The session's mobile is the one the code went to: every step's guesses at it count together.
    const QString mobile = call.session->pendingMobile;
    const qint64 now = nowSecs();
    if (const qint64 locked = m_wrongSmsCodes.lockedFor(mobile, now))
        return tooManyTries(call, locked, "wrong SMS codes for its mobile");
    if (call.param("verify") == m_data.smsCode())
        return std::nullopt;
    m_wrongSmsCodes.noteWrong(mobile, now);
    return fail(kWrongPassword, QStringLiteral("wrong code"));
}

ApiServer::Reply ApiServer::tooManyTries(Call &call, qint64 secs, const char *what)
{
    const qint64 minutes = (secs + 59) / 60;
    // One line a caller and window, however many calls it makes meanwhile.
    const qint64 now = nowSecs();
    call.quiet = true;
    if (!m_refusalLogs.lockedFor(call.caller, now)) {
        m_refusalLogs.noteWrong(call.caller, now);
        qInfo().noquote() << QStringLiteral("%1 %2 -> too many tries (%3, %4 s left); the next %5 s of such "
                                            "answers to caller %6 are not logged")
                                 .arg(QString::fromLatin1(call.request.method), call.request.path, QLatin1String(what))
                                 .arg(secs)
                                 .arg(m_limits.wrongCodeSecs)
                                 .arg(call.caller);
    }
    return fail(kWrongPassword,
        QStringLiteral("too many tries, wait %1 minute%2")
            .arg(minutes)
            .arg(minutes == 1 ? QLatin1String("") : QLatin1String("s")));
}

namespace {

// The first bytes of the HMAC of the parts, each part after a byte that says which seal it is.
QByteArray pictureSeal(const QByteArray &key, char which, const QByteArray &parts)
{
    return QMessageAuthenticationCode::hash(which + parts, key, QCryptographicHash::Sha256).left(kPictureSealBytes);
}

} // namespace

QString ApiServer::sealPicture(const QString &code) const
{
    QByteArray nonce(kPictureNonceBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), kPictureNonceBytes / 4);
    QByteArray expiry(8, Qt::Uninitialized);
    qToBigEndian<qint64>(nowSecs() + m_limits.pictureSecs, expiry.data());
    const QByteArray sealed = nonce + expiry;
    return QString::fromLatin1((sealed + pictureSeal(m_pictureKey, 'c', sealed)
        + pictureSeal(m_pictureKey, 'v', sealed + code.toLower().toUtf8()))
                                   .toHex());
}

std::optional<bool> ApiServer::openSealedPicture(const QString &cookie, const QString &code)
{
    if (cookie.size() != kPictureCookieChars)
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(cookie.toLatin1());
    if (bytes.size() != kPictureCookieChars / 2)
        return std::nullopt;
    const QByteArray sealed = bytes.left(kPictureNonceBytes + 8);
    const QByteArray nonce = bytes.left(kPictureNonceBytes);
    const qint64 expiry = qFromBigEndian<qint64>(bytes.constData() + kPictureNonceBytes);
    const qint64 now = nowSecs();
    // Compared in full whatever differs, as a password would be.
    const auto same = [](const QByteArray &a, const QByteArray &b) {
        int differs = 0;
        for (int i = 0; i < kPictureSealBytes; ++i)
            differs |= a.at(i) ^ b.at(i);
        return differs == 0;
    };
    // A cookie this run did not seal is refused before anything is remembered of it, so that forged ones cannot
    // push the used ones out of memory.
    if (expiry < now || expiry > now + m_limits.pictureSecs
        || !same(bytes.mid(sealed.size(), kPictureSealBytes), pictureSeal(m_pictureKey, 'c', sealed))
        || m_usedPictures.contains(nonce))
        return std::nullopt;
    // Used up, right or wrong: the expired ones go first, then the oldest beyond the bound.
    while (!m_usedPictureOrder.isEmpty()
        && (m_usedPictures.value(m_usedPictureOrder.head()) < now
            || m_usedPictureOrder.size() >= qMax(1, m_limits.usedPicturesKept)))
        m_usedPictures.remove(m_usedPictureOrder.dequeue());
    m_usedPictures.insert(nonce, expiry);
    m_usedPictureOrder.enqueue(nonce);
    return same(
        bytes.mid(sealed.size() + kPictureSealBytes), pictureSeal(m_pictureKey, 'v', sealed + code.toLower().toUtf8()));
}

void ApiServer::addLessonRoutes()
{
    add("GET", QStringLiteral("/PTV1/PcStudents/getBookedClass"), Access::Student, [this](Call &call) {
        const qint64 day = call.param("date").toLongLong();
        auto lessons = m_data.lessonsBetween(call.session->userId, day, day + kDay);
        // Today always lists the lessons whose door is open, also one that begins just after midnight.
        const qint64 now = nowSecs();
        if (now >= day && now < day + kDay) {
            for (const auto &l : m_data.lessonsBetween(call.session->userId, now - kDay, now + kDay)) {
                const bool listed = std::any_of(
                    lessons.cbegin(), lessons.cend(), [&l](const SampleData::Lesson &x) { return x.id == l.id; });
                if (!listed && m_data.canEnter(l, now))
                    lessons << l;
            }
        }
        const QJsonObject group {{QStringLiteral("timestamp"), day},
            {QStringLiteral("data"), m_data.bookedCourseDetails(lessons, nowSecs())}};
        return ok(QJsonArray {group});
    });
    const auto page = [this](const char *state) {
        return [this, state](Call &call) {
            const auto lessons = m_data.lessonsOf(call.session->userId, QLatin1String(state));
            return ok(m_data.classListPage(lessons, qMax(1, call.param("page").toInt()), nowSecs()));
        };
    };
    add("POST", QStringLiteral("/PTV1/PcStudents/classList"), Access::Student, page("upcoming"));
    add("POST", QStringLiteral("/PTV1/PcStudents/classHistory"), Access::Student, page("completed"));
    add("POST", QStringLiteral("/PTV1/PcStudents/getMakeUpLessons"), Access::Student, page("missed"));
    add("GET", QStringLiteral("/PTV1/PcStudents/getHomePageData"), Access::Student, [this](Call &call) {
        QList<SampleData::Lesson> lessons;
        QList<SampleData::Lesson> tests;
        for (const auto &l : m_data.lessonsOf(call.session->userId, QStringLiteral("upcoming")))
            (l.testLesson ? tests : lessons) << l;
        return ok(QJsonObject {{QStringLiteral("lessons"), m_data.bookedCourseDetails(lessons, nowSecs())},
            {QStringLiteral("test_lessons"), m_data.bookedCourseDetails(tests, nowSecs())},
            {QStringLiteral("assist_modules"), m_data.assistModules()}});
    });
    add("GET", QStringLiteral("/PTV1/PcStudents/getAppBgImgs"), Access::Student, [this](Call &call) {
        // A student without a picture of their own keeps the program's day and night backgrounds.
        return ok(m_data.appBackground(call.session->userId));
    });
    add("POST", QStringLiteral("/PTV1/PcStudents/checkUserCanBookCls"), Access::Student, [this](Call &call) {
        // A student who books lessons has no make-up tab; the data names who does.
        const bool canBook = m_data.studentById(call.session->userId).value(QStringLiteral("can_book_cls")).toBool();
        return ok(QJsonObject {{QStringLiteral("can_book_cls"), canBook},
            {QStringLiteral("current_left_cls_nums"), QStringLiteral("12")}});
    });
    add("GET", QStringLiteral("/PTV1/PcStudents/getMicroLesson"), Access::Student, [this](Call &call) {
        // Asked from any card, the upcoming ones included; a material may hold its micro lesson back
        // with a message of its own.
        const QStringList states {QStringLiteral("completed"), QStringLiteral("missed"), QStringLiteral("upcoming")};
        for (const QString &state : states) {
            for (const auto &l : m_data.lessonsOf(call.session->userId, state)) {
                if (l.materialId != call.param("mid"))
                    continue;
                const QString withheld = m_data.microLessonWithheld(l);
                if (!withheld.isEmpty())
                    return fail(kMicroLessonWithheld, withheld);
                return ok(m_data.microLesson(l));
            }
        }
        return fail(kNotFound, QStringLiteral("no micro lesson"));
    });
    add("GET", QStringLiteral("/PTV1/PcStudents/getOldVersionPreviewMaterials"), Access::Student,
        [this](Call &call) { return ok(m_data.oldPreviewMaterials(call.param("mid"))); });
    add("POST", QStringLiteral("/PTV1/PcStudents/saveLessonEvents"), Access::Student, [this](Call &call) {
        // A recorded step shows as done from then on: 100 (1 on a make-up lesson) micro class, 101 (3)
        // learning material, 102 (4) interactive preview, 104 the class recording. A held lesson answers
        // true once this step completes its learning loop.
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (!lesson || !lesson->studentIds.contains(call.session->userId))
            return ok(QJsonObject {{QStringLiteral("status"), false}});
        const bool loopDone = m_data.recordLoopStep(*lesson, call.param("type").toInt());
        const bool upcoming = lesson->state == QLatin1String("upcoming");
        return ok(QJsonObject {{QStringLiteral("status"), upcoming || loopDone}});
    });
    add("POST", QStringLiteral("/PTV1/PcStudents/saveMakeUpEvents"), Access::Student, [this](Call &call) {
        // A reported preview of a missed lesson (type 2) shows as done from then on; the loop steps are
        // recorded as saveLessonEvents records them, and true comes once the loop is complete.
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (!lesson || !lesson->studentIds.contains(call.session->userId))
            return ok(QJsonObject {{QStringLiteral("status"), true}});
        if (call.param("type") == QLatin1String("2")) {
            lesson->previewStatus = QStringLiteral("1");
            return ok(QJsonObject {{QStringLiteral("status"), true}});
        }
        return ok(QJsonObject {{QStringLiteral("status"), m_data.recordLoopStep(*lesson, call.param("type").toInt())}});
    });
    add("POST", QStringLiteral("/PTV1/PcClass/cancel"), Access::Student, [this](Call &call) {
        SampleData::Lesson *lesson = m_data.lesson(call.param("cid"));
        if (!lesson || !lesson->studentIds.contains(call.session->userId))
            return fail(kNotFound, QStringLiteral("no such lesson"));
        if (lesson->state != QLatin1String("upcoming") || nowSecs() >= lesson->beginTime - 2 * 60 * 60
            || lesson->cancelState == 2)
            return fail(kWrongPassword, QStringLiteral("too late to cancel"));
        lesson->cancelled = true;
        return ok(QJsonObject {{QStringLiteral("success"), true}});
    });
    add("POST", QStringLiteral("/PTV1/PcStudents/uploadDeviceLog"), Access::AnyUser, [](Call &call) {
        // The device-test answers carry nothing secret; a developer sees what the client reported.
        qInfo().noquote() << QStringLiteral("device test: source %1 audio %2 video %3 mic %4 result %5")
                                 .arg(call.param("source"), call.param("audio"), call.param("video"), call.param("mic"),
                                     call.param("result"));
        return ok();
    });
}

void ApiServer::addClassRoutes()
{
    add("GET", QStringLiteral("/PTV1/PcClass/classInfo"), Access::AnyUser, [this](Call &call) {
        SampleData::Lesson *lesson = m_data.lesson(call.param("cid"));
        const QString uid = call.session->userId;
        if (!lesson || (lesson->teacherId != uid && !lesson->studentIds.contains(uid)))
            return fail(kNotFound, QStringLiteral("no such class"));
        // Joining a class: the broker learns the class's topics for this member.
        grantBroker(uid, call.session->isTeacher);
        return ok(m_data.classInfo(
            *lesson, uid, call.param("client_local_ts").toDouble(), QDateTime::currentMSecsSinceEpoch()));
    });
    add("POST", QStringLiteral("/PTV1/PcClass/updateSdkSig"), Access::AnyUser, [this](Call &call) {
        // Keys of a class only for its teacher and its students, as classInfo.
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        const QString uid = call.session->userId;
        if (!lesson || (lesson->teacherId != uid && !lesson->studentIds.contains(uid)))
            return fail(kNotFound, QStringLiteral("no such class"));
        return ok(m_data.agoraInfo(*lesson, uid, nowSecs()));
    });
    add("POST", QStringLiteral("/PTV1/PcClass/checkToken"), Access::AnyUser, [this](Call &call) {
        // A web page hands the program the lesson's own launch token; any other is refused, and a
        // user outside the class learns nothing of it.
        const SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        const QString uid = call.session->userId;
        if (!lesson || (lesson->teacherId != uid && !lesson->studentIds.contains(uid)))
            return fail(kNotFound, QStringLiteral("no such class"));
        if (call.param("token").isEmpty() || call.param("token") != webLaunchToken(lesson->id))
            return fail(kWrongPassword, QStringLiteral("token refused"));
        return ok();
    });
    add("POST", QStringLiteral("/PTV1/PcClass/backupHeartbeat"), Access::Teacher, [this](Call &call) {
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (!lesson || lesson->teacherId != call.session->userId)
            return fail(kNotFound, QStringLiteral("no such class"));
        return ok(QJsonObject {{QStringLiteral("real_begin_time"), int(lesson->beginTime)}});
    });
    add("POST", QStringLiteral("/PTV1/PcClass/saveComment"), Access::Student, [this](Call &call) {
        // Only on a lesson of the student's own.
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (!lesson || !lesson->studentIds.contains(call.session->userId))
            return fail(kNotFound, QStringLiteral("no such class"));
        lesson->commented = true;
        return ok();
    });
    add("POST", QStringLiteral("/PTV1/PcClass/clickLike"), Access::AnyUser, [this](Call &call) {
        // A praised student's program reports the praise; the class information then counts it, so a
        // member entering again reads the count the class already has.
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (!lesson || !lesson->studentIds.contains(call.session->userId))
            return fail(kNotFound, QStringLiteral("no such class"));
        lesson->likes[call.session->userId] += 1;
        return ok();
    });
    add("POST", QStringLiteral("/PTV1/PcClass/saveSelfTip"), Access::Teacher, [](Call &) { return ok(); });
    add("POST", QStringLiteral("/PTV1/Awards/saveAwardRecord"), Access::Teacher, [this](Call &call) {
        // Only into a class of the teacher's own.
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (!lesson || lesson->teacherId != call.session->userId)
            return fail(kNotFound, QStringLiteral("no such class"));
        const QString awardId = call.param("award_id");
        const QStringList sids = call.param("sid").split(QLatin1Char('|'), Qt::SkipEmptyParts);
        bool isNumber = false;
        if (sids.isEmpty() || awardId.toInt(&isNumber) <= 0 || !isNumber)
            return fail(kBadRequest, QStringLiteral("no students or no award"));
        for (const QString &sid : sids) {
            if (!lesson->studentIds.contains(sid))
                return fail(kBadRequest, QStringLiteral("not a student of the class"));
        }
        const qint64 now = nowSecs();
        for (const QString &sid : sids)
            lesson->lastAwards.insert(sid, qMakePair(awardId, now));
        return ok(QJsonObject {{QStringLiteral("time"), QString::number(now)}});
    });
    add("GET", QStringLiteral("/PTV1/Supervise/hasPermissionSupervise"), Access::Anyone, [](Call &) { return ok(); });
    add("POST", QStringLiteral("/PTV1/OpenMouth/upload"), Access::AnyUser, [](Call &) { return ok(); });
    add("POST", QStringLiteral("/PTV1/Public/chatPic"), Access::AnyUser, [this](Call &call) {
        // Keeps the picture of the form control "chatPic" and serves it under the answered URL.
        const HttpRecordedPart *picture = nullptr;
        for (const HttpRecordedPart &part : call.request.parts) {
            if (part.name() == QLatin1String("chatPic") && !part.fileName().isEmpty())
                picture = &part;
        }
        if (!picture || picture->body.isEmpty())
            return fail(kBadRequest, QStringLiteral("no chatPic file"));
        if (picture->body.size() > kMaxChatPicBytes)
            return fail(kBadRequest, QStringLiteral("picture too large"));
        QString suffix = QFileInfo(picture->fileName()).suffix().toLower();
        if (!QStringList {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
                QStringLiteral("bmp")}
                 .contains(suffix))
            suffix = QStringLiteral("png");
        const QString key = QStringLiteral("chat/%1.%2").arg(newSessionId().left(12), suffix);
        m_chatPics.insert(key, picture->body);
        m_chatPicOrder.append(key);
        while (m_chatPicOrder.size() > kMaxChatPics)
            m_chatPics.remove(m_chatPicOrder.takeFirst());
        return ok(QJsonObject {{QStringLiteral("key"), key}, {QStringLiteral("url"), m_data.fileUrl(key)}});
    });
}

void ApiServer::addTeacherRoutes()
{
    add("GET", QStringLiteral("/PTV1/PcTeacher/getScheduleByDay"), Access::Teacher, [this](Call &call) {
        // The asked day and the three after it, each with its own (possibly empty) class list.
        constexpr int kScheduleDays = 4;
        const qint64 first = call.param("date").toLongLong();
        QJsonArray days;
        for (int i = 0; i < kScheduleDays; ++i) {
            const qint64 day = first + i * kDay;
            QJsonArray lessons;
            for (const auto &l : m_data.lessonsBetween(call.session->userId, day, day + kDay))
                lessons.append(m_data.teacherClassDetail(l));
            days.append(QJsonObject {{QStringLiteral("timestamp"), day}, {QStringLiteral("data"), lessons}});
        }
        return ok(days);
    });
    add("GET", QStringLiteral("/PTV1/PcTeacher/getClassInfo"), Access::Teacher, [this](Call &call) {
        SampleData::Lesson *lesson = m_data.lesson(call.param("cid"));
        if (!lesson || lesson->teacherId != call.session->userId)
            return fail(kNotFound, QStringLiteral("no such class"));
        return ok(m_data.teacherCourse(*lesson));
    });
    add("GET", QStringLiteral("/PTV1/PcTeacher/helpDeskList"), Access::Teacher, [this](Call &call) {
        // One page of the problems: "page" from 1, "page_size" rows (10 when missing).
        constexpr int kDefaultPageSize = 10;
        constexpr int kMaxPageSize = 100;
        const QJsonArray messages = m_data.helpdesk();
        bool pageOk = false;
        bool sizeOk = false;
        const int page = call.param("page").isEmpty() ? 1 : call.param("page").toInt(&pageOk);
        const int size = call.param("page_size").isEmpty() ? kDefaultPageSize : call.param("page_size").toInt(&sizeOk);
        if ((!call.param("page").isEmpty() && (!pageOk || page < 1))
            || (!call.param("page_size").isEmpty() && (!sizeOk || size < 1 || size > kMaxPageSize)))
            return fail(kBadRequest, QStringLiteral("bad page or page_size"));
        QJsonArray rows;
        const qint64 first = qint64(page - 1) * size;
        for (qint64 i = first; i < messages.size() && i < first + size; ++i)
            rows.append(messages.at(int(i)));
        return ok(QJsonObject {{QStringLiteral("total"), messages.size()}, {QStringLiteral("data"), rows}});
    });
    add("POST", QStringLiteral("/PTV1/PcTeacher/readDemandOfStu"), Access::Teacher, [](Call &) { return ok(); });
    add("POST", QStringLiteral("/PTV1/PcTeacher/wakeUpH5"), Access::Teacher, [this](Call &call) {
        // The web classroom of a class of this teacher: a page of this server.
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (!lesson || lesson->teacherId != call.session->userId)
            return fail(kNotFound, QStringLiteral("no such class"));
        return ok(QJsonObject {{QStringLiteral("url"), m_data.fileUrl(lesson->id + QStringLiteral("-h5.html"))}});
    });
}

void ApiServer::addOtherRoutes()
{
    add("GET", QStringLiteral("/PTV1/Config/getAll"), Access::Anyone,
        [this](Call &) { return ok(m_data.appConfig()); });
    const auto byKey = [this](Call &call) { return ok(m_data.configByKeys(call.param("keys"))); };
    // Read with both methods: the schedule windows post, the main window gets.
    m_server->route(QStringLiteral("/PTV1/Config/getByKey"), [this, byKey](const HttpRecordedRequest &request) {
        return dispatch(
            request, request.method == "GET" ? QByteArray("GET") : QByteArray("POST"), Access::Anyone, byKey);
    });
    add("POST", QStringLiteral("/PTV1/Time/now"), Access::Anyone, [](Call &call) {
        return ok(QJsonObject {{QStringLiteral("client_local_ts"), call.param("client_local_ts").toDouble()},
            {QStringLiteral("server_local_ts"), double(QDateTime::currentMSecsSinceEpoch())},
            {QStringLiteral("server_delay"), 0.0}});
    });
    add("GET", QStringLiteral("/PTV1/Public/webUrl"), Access::Anyone, [this](Call &call) {
        // A class's memo ("2") and material page ("3") are pages of this server.
        const QString type = call.param("type");
        SampleData::Lesson *lesson = m_data.lesson(call.param("class_id"));
        if (lesson && (type == QLatin1String("2") || type == QLatin1String("3"))) {
            const QString page
                = type == QLatin1String("2") ? QStringLiteral("-memo.html") : QStringLiteral("-material.html");
            return ok(QJsonObject {{QStringLiteral("url"), m_data.fileUrl(lesson->id + page)}});
        }
        QString url = m_data.webUrl() + QStringLiteral("?type=") + call.param("type");
        if (!call.param("class_id").isEmpty())
            url += QStringLiteral("&class_id=") + call.param("class_id");
        return ok(QJsonObject {{QStringLiteral("url"), url}});
    });
    // No newer version unless one is offered: an empty record offers nothing.
    add("GET", QStringLiteral("/PTV1/Public/pcNewUpdate"), Access::Anyone,
        [this](Call &) { return ok(m_upgradeOffer); });
    // The line probes: answers come after delays taken in turn from a repeating list, now and then a
    // failure, so the line panel shows every signal icon.
    m_server->route(QStringLiteral("/PTV1/Public/test"), [this](const HttpRecordedRequest &request) {
        static const int kDelaysMs[] = {50, 350, 700, -1, 150, 900};
        const int delayMs = kDelaysMs[m_lineTests++ % int(sizeof kDelaysMs / sizeof kDelaysMs[0])];
        HttpCannedAnswer answer = dispatch(request, "GET", Access::Anyone,
            [delayMs](Call &) { return delayMs < 0 ? fail(500, QStringLiteral("line test failed")) : ok(); });
        answer.delayMs = qMax(0, delayMs);
        return answer;
    });
    // The log service's track calls of a develop build: the service answers them with an empty body.
    for (const QString &store : {QStringLiteral("pelto-platform-log"), QStringLiteral("pelto-classroom-event")}) {
        m_server->route(QStringLiteral("/logstores/%1/track").arg(store), [](const HttpRecordedRequest &request) {
            qInfo().noquote() << request.method << request.target << "-> empty 200";
            return HttpCannedAnswer(200, QByteArray());
        });
    }
    // Key-value reports. The program reports its log-out here ("user/logout", as it reports "user/login"), with
    // the session's cookie: that session ends at once, and with it the broker's access and live connection.
    add("POST", QStringLiteral("/PTV1/Public/kv"), Access::Anyone, [this](Call &call) {
        if (!call.session || call.session->userId.isEmpty())
            return ok();
        const QString json = call.param("json_str");
        if (json.size() > kMaxKvJson)
            return ok();
        const QJsonArray events = QJsonDocument::fromJson(json.toUtf8()).array();
        const bool loggedOut = std::any_of(events.cbegin(), events.cend(), [](const QJsonValue &event) {
            return event.toObject().value(QStringLiteral("key")).toString() == QLatin1String("user/logout");
        });
        if (loggedOut) {
            qInfo().noquote() << QStringLiteral("user %1 logged out: session ended").arg(call.session->userId);
            call.session = nullptr;
            forgetSession(call.sessionKey);
        }
        return ok();
    });
    // The help pages a develop build's help buttons open: the students' and the teachers' FAQ.
    for (const QString &page : {QStringLiteral("/Web/Index/helph5"), QStringLiteral("/Web/Index/faq")}) {
        m_server->route(page, [](const HttpRecordedRequest &request) {
            if (request.method != "GET")
                return HttpCannedAnswer::text("method not allowed", 405);
            return HttpCannedAnswer::text(
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Help</title></head><body><h1>Help</h1>"
                "<p>The help pages of the local API server: questions about lessons, devices and accounts are "
                "answered here.</p></body></html>\n");
        });
    }
}
