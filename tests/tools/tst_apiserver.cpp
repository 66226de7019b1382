#include "login/VerifyCode.h"
#include "net/ApiHost.h"
#include "net/AppConfigData.h"
#include "net/BookedCourseDetail.h"
#include "net/ClassInfoEntity.h"
#include "net/Downloads.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/GetHomePageData.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/LogTrack.h"
#include "net/MaterialRecords.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/NetWorkReplyHolder.h"
#include "net/OldPreviewMaterials.h"
#include "net/RequestAudioInfos.h"
#include "net/StudentApis.h"
#include "net/SuccessEntity.h"
#include "net/TeacherApis.h"
#include "net/TeacherRecords.h"
#include "net/UnzipFileUtility.h"
#include "session/GlobalCurrentUser.h"
#include "session/StudentUserInfo.h"
#include "session/TeacherUserInfo.h"
#include "tests/support/ServerClock.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "upgrade/UpgradeInfoEntity.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <memory>

using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

const QString kBroker = QStringLiteral("tcp://127.0.0.1:18830");
const QString kPictureCode = QStringLiteral("4321");

// Fetches a verify picture into the session, as the login window does; its local path, empty on failure.
QString fetchPicture()
{
    QObject owner;
    NetWorkDownloadReplyHolder *holder = getVerifyCode(&owner, nullptr);
    if (!holder)
        return QString();
    QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
    QSignalSpy failed(holder, &NetWorkDownloadReplyHolder::signal_onFailure);
    (void)QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 5000);
    return succeeded.isEmpty() ? QString() : succeeded.first().at(1).toString();
}

// The end of one call: the success text, or the failure.
struct Outcome
{
    bool succeeded = false;
    QString body;
    BaseEntity failure;
};

Outcome await(EntityNetworkReplyHolder *holder)
{
    QSignalSpy succeeded(holder, &EntityNetworkReplyHolder::signal_onSuccess);
    QSignalSpy failed(holder, &EntityNetworkReplyHolder::signal_onFailure);
    (void)QTest::qWaitFor([&] { return succeeded.count() + failed.count() > 0; }, 5000);
    Outcome outcome;
    if (!succeeded.isEmpty()) {
        outcome.succeeded = true;
        outcome.body = succeeded.first().at(0).toString();
    } else if (!failed.isEmpty()) {
        outcome.failure = failed.first().at(0).value<BaseEntity>();
    }
    return outcome;
}

QJsonObject dataOf(const QString &body)
{
    return QJsonDocument::fromJson(body.toUtf8()).object().value(QStringLiteral("data")).toObject();
}

// Every string under value that is an address of the server at base.
void collectAddresses(const QJsonValue &value, const QString &base, QSet<QString> &addresses)
{
    if (value.isString() && value.toString().startsWith(base + QLatin1Char('/'))) {
        addresses.insert(value.toString());
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collectAddresses(item, base, addresses);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectAddresses(it.value(), base, addresses);
    }
}

// One call on a connection of its own from the local address from (any of 127.0.0.0/8 on Linux), as a caller
// other than the test's client; the whole answer, empty when the connection failed.
QByteArray callFrom(const QHostAddress &from, quint16 port, const QByteArray &method, const QByteArray &path,
    const QByteArray &cookie = QByteArray(), const QByteArray &form = QByteArray())
{
    QSslSocket socket;
    if (!socket.bind(from))
        return QByteArray();
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(10000))
        return QByteArray();
    QByteArray head = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!cookie.isEmpty())
        head += "Cookie: PHPSESSID=" + cookie + "\r\n";
    if (!form.isNull())
        head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + QByteArray::number(form.size())
            + "\r\n";
    socket.write(head + "\r\n" + form);
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

// The session an answer opened, from its Set-Cookie line.
QByteArray openedSession(const QByteArray &answer)
{
    static const QRegularExpression cookie(QStringLiteral("\r\nSet-Cookie: PHPSESSID=([0-9a-f]+)"));
    return cookie.match(QString::fromLatin1(answer)).captured(1).toLatin1();
}

// The "errorMsg" of an answer.
QString messageOf(const QByteArray &answer)
{
    const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("errorMsg")).toString();
}

qint64 localDayStart(qint64 secs)
{
    QDateTime day = QDateTime::fromSecsSinceEpoch(secs);
    day.setTime(QTime(0, 0));
    return day.toSecsSinceEpoch();
}

} // namespace

class TestApiServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void studentLoginScheduleAndClass();
    void scheduleHistoryPagesAndMicroLessons();
    void homePagePictures_data();
    void homePagePictures();
    void homePageContentPages();
    void homePageLessonsAndSteps();
    void oldPreviewMaterials_data();
    void oldPreviewMaterials();
    void teacherLoginScheduleAndClass();
    void teacherVersionTwoAndPages();
    void awardRecordsReachClassInfo();
    void praisesReachClassInfo();
    void configurationAnswers();
    void sampleFilesMatchTheirChecksums();
    void everyFacadePathAnswered_data();
    void everyFacadePathAnswered();
    void badArguments_data();
    void badArguments();
    void sdkKeysOnlyForTheClass_data();
    void sdkKeysOnlyForTheClass();
    void quietConnectionsClosed_data();
    void quietConnectionsClosed();
    void heldBytesCapped();
    void upgradeOffer();
    void upgradeOfferNeedsPackage();
    void pictureCodeGuardsTheSmsSteps();
    void pendingStepsOutlivePictureFloods_data();
    void pendingStepsOutlivePictureFloods();
    void stepsBoundedByCaller_data();
    void stepsBoundedByCaller();
    void smsWaitOutlivesOtherSteps_data();
    void smsWaitOutlivesOtherSteps();
    void wrongPictureCodesBoundedByMobile_data();
    void wrongPictureCodesBoundedByMobile();
    void smsCodeGuessesBoundedByMobile_data();
    void smsCodeGuessesBoundedByMobile();
    void smsWaitsOfOneMobileEndNoOtherCallers();
    void forgedCookiesForgetNoUsedPicture();
    void commentsOnlyOnOwnLessons();
    void webLaunchTokenOfTheClassMembers();
    void slowUploadStarvesNoOne();
    void chunkedBodyRefused();
    void slowRequestHeadClosed();
    void lineTestFailsOnceInSix();
    void helpdeskPagesAndChatPictures();
    void everyHandedOutAddressServed_data();
    void everyHandedOutAddressServed();
    void userBookByStudent_data();
    void userBookByStudent();

private:
    // A server of the test's own, with the extra arguments; false when it does not come up.
    bool startOwnServer(QProcess &server, const QStringList &extraArguments, quint16 &port);

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_baseUrl;
};

void TestApiServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    pelto::test::trustTestCa();
    QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
    QVERIFY(cert.open(QIODevice::WriteOnly));
    cert.write(pelto::test::serverCertificate().toPem());
    QFile key(m_dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(pelto::test::serverKey().toPem());
    cert.close();
    key.close();

    m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    m_server.setArguments({"--port", "0", "--mqtt", kBroker, "--cert", cert.fileName(), "--key", key.fileName(),
        "--verify-code", kPictureCode});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QVERIFY2(m_server.waitForStarted(5000), qPrintable(m_server.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 10000);
    const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("listening 127.0.0.1:")), qPrintable(line));
    bool ok = false;
    const int port = line.section(QLatin1Char(':'), 1).toInt(&ok);
    QVERIFY(ok && port > 0);
    m_baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(port);
}

void TestApiServer::init()
{
    TestDevConfig::pointAt(m_baseUrl);
    HttpMgr::instance()->init();
}

void TestApiServer::cleanup()
{
    TestServices::reset<HttpMgr>(); // a fresh cookie jar: every test logs in itself
    TestDevConfig::reset();
}

void TestApiServer::cleanupTestCase()
{
    m_server.kill();
    m_server.waitForFinished(5000);
}

void TestApiServer::studentLoginScheduleAndClass()
{
    StudentApis *api = StudentApis::instance();
    QObject parent;

    Outcome outcome = await(api->getClassList(&parent));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.failure.errorCode, 401);
    outcome = await(api->login(&parent, QStringLiteral("15500000001"), QStringLiteral("not her password")));
    QCOMPARE(outcome.failure.errorCode, 410);
    outcome = await(api->login(&parent, QStringLiteral("nobody"), QStringLiteral("pelto-mia-1")));
    QCOMPARE(outcome.failure.errorCode, 404);

    outcome = await(api->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1")));
    QVERIFY(outcome.succeeded);
    StudentUserInfo user;
    fromJsonStudentUserInfo(dataOf(outcome.body), user);
    QCOMPARE(user.id, QStringLiteral("20001"));
    QCOMPARE(user.nickname, QStringLiteral("Mia"));
    QCOMPARE(dataOf(outcome.body).value(QStringLiteral("mqtt_list")).toArray(), QJsonArray {kBroker});
    QVERIFY(!HttpMgr::instance()->getPhpSessionId().isEmpty());

    // Upcoming: the first lesson starts within minutes and may be entered.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    outcome = await(api->getClassList(&parent));
    QVERIFY(outcome.succeeded);
    ClassListPageResponse upcoming;
    QVERIFY(parseClassListPageResponse(outcome.body, upcoming));
    QVERIFY(upcoming.data.result.size() >= 2);
    const BookedCourseDetail soon = upcoming.data.result.first();
    QCOMPARE(soon.id, QStringLiteral("50001"));
    QVERIFY(soon.can_enter_class);
    QVERIFY(soon.begin_time.toLongLong() > now - 120 && soon.begin_time.toLongLong() <= now + 6 * 60);
    QCOMPARE(soon.teacher.tid, QStringLiteral("30001"));
    QVERIFY(!soon.materials.mid.isEmpty());

    for (auto call : {&StudentApis::getClassHistory, &StudentApis::getMakeUpLessons}) {
        outcome = await((api->*call)(&parent, 1));
        ClassListPageResponse page;
        QVERIFY(parseClassListPageResponse(outcome.body, page));
        QVERIFY(!page.data.result.isEmpty());
        QVERIFY(page.data.result.first().begin_time.toLongLong() < now);
    }

    // The day of that lesson lists it too.
    outcome = await(api->getBookedClass(&parent, localDayStart(soon.begin_time.toLongLong())));
    BookedCourseDetailsResponse day;
    QVERIFY(parseBookedCourseDetailsResponse(outcome.body, day));
    QCOMPARE(day.data.size(), 1);
    QVERIFY(std::any_of(day.data.first().data.cbegin(), day.data.first().data.cend(),
        [](const BookedCourseDetail &l) { return l.id == QLatin1String("50001"); }));

    // Its class information: the same lesson, the engine kind, the user among the students.
    outcome = await(api->getClassInfo(&parent, soon.id));
    QVERIFY(outcome.succeeded);
    ClassInfoResponse info;
    QVERIFY(parseClassInfoResponse(outcome.body, info));
    QCOMPARE(info.data.class_id, soon.id);
    QCOMPARE(info.data.begin_time, soon.begin_time);
    QCOMPARE(info.data.rtc_sdk_info.rtc_sdk_type, 1);
    QCOMPARE(info.data.teacher.tid, QStringLiteral("30001"));
    QCOMPARE(info.data.students.size(), 1);
    QCOMPARE(info.data.students.first().sid, QStringLiteral("20001"));
    // The chat's head pictures are served pictures.
    QVERIFY(info.data.students.first().pic.endsWith(QLatin1String("avatar-20001.png")));
    QVERIFY(info.data.teacher.pic.endsWith(QLatin1String("avatar-30001.png")));
    QVERIFY(info.data.teacher.pic.startsWith(QLatin1String("https://")));
    QVERIFY(!info.data.agorainfo.media_key.isEmpty());
    QVERIFY(info.data.client_local_ts > 0 && info.data.server_local_ts > 0);

    outcome = await(api->getClassInfo(&parent, QStringLiteral("50004"))); // another student's lesson
    QCOMPARE(outcome.failure.errorCode, 404);
    outcome = await(api->getStudentInfo(&parent));
    QVERIFY(outcome.succeeded);
}

void TestApiServer::homePagePictures_data()
{
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ownBackground");
    QTest::newRow("Mia: the program's own day and night") << "15500000001"
                                                          << "pelto-mia-1" << false;
    QTest::newRow("Leo: the server's day picture") << "15500000002"
                                                   << "pelto-leo-1" << true;
}

void TestApiServer::homePagePictures()
{
    QFETCH(QString, mobile);
    QFETCH(QString, password);
    QFETCH(bool, ownBackground);
    QObject parent;
    const Outcome login = await(StudentApis::instance()->login(&parent, mobile, password));
    QVERIFY(login.succeeded);
    QStringList pictures {dataOf(login.body).value(QStringLiteral("avatar")).toString()};
    const QJsonObject background = dataOf(await(StudentApis::instance()->getAppBgImgs(&parent)).body);
    QCOMPARE(background.value(QStringLiteral("is_day")).toInt(), 1);
    QCOMPARE(background.value(QStringLiteral("pc")).toString().isEmpty(), !ownBackground);
    if (ownBackground)
        pictures << background.value(QStringLiteral("pc")).toString();
    for (const QString &url : qAsConst(pictures)) {
        QVERIFY2(url.startsWith(m_baseUrl + QStringLiteral("/materials/")), qPrintable(url));
        NetWorkDownloadReplyHolder *holder = downloadToDir(&parent, url, m_dir.path());
        QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        QVERIFY2(succeeded.wait(10000), qPrintable(url));
        // A drawn face or background, as a real service sends, not a card printing the file's name.
        const QImage served(succeeded.first().at(1).toString());
        const QImage drawn(QStringLiteral(PELTO_SAMPLE_PICTURES_DIR "/") + QUrl(url).fileName());
        QVERIFY2(!drawn.isNull(), qPrintable(url));
        QCOMPARE(served, drawn);
    }
}

void TestApiServer::homePageContentPages()
{
    QObject parent;
    QVERIFY(await(StudentApis::instance()->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1")))
                .succeeded);
    const Outcome answer = await(StudentApis::instance()->getHomePageData(&parent));
    QVERIFY(answer.succeeded);
    GetHomePageData home;
    fromJsonGetHomePageData(QJsonDocument::fromJson(answer.body.toUtf8()).object(), home);
    const AssistModules &m = home.assist_modules;
    // Every content page and a lesson preview are this server's own pages; each leads to a page in a new tab.
    QStringList pages {m.phonics, m.live, m.stories, m.songs, m.rear};
    QVERIFY(!home.lessons.isEmpty());
    pages << home.lessons.first().preview_url;
    for (const QString &url : qAsConst(pages)) {
        QVERIFY2(url.startsWith(m_baseUrl + QStringLiteral("/materials/")), qPrintable(url));
        NetWorkDownloadReplyHolder *holder = downloadToDir(&parent, url, m_dir.path());
        QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        QVERIFY2(succeeded.wait(10000), qPrintable(url));
        QFile page(succeeded.first().at(1).toString());
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY2(page.readAll().contains("href=\"newtab-target.html\" target=\"_blank\""), qPrintable(url));
    }
    for (const char *name : {"newtab-target.html", "media-check.html"}) {
        NetWorkDownloadReplyHolder *holder
            = downloadToDir(&parent, m_baseUrl + QStringLiteral("/materials/") + QLatin1String(name), m_dir.path());
        QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        QVERIFY2(succeeded.wait(10000), name);
    }
    // The help buttons of a develop build open this server's help pages, the students' and the teachers'.
    QCOMPARE(getHelpUrl(), m_baseUrl + QStringLiteral("/Web/Index/helph5"));
    for (const char *path : {"/Web/Index/helph5", "/Web/Index/faq"}) {
        NetWorkDownloadReplyHolder *holder = downloadToDir(&parent, m_baseUrl + QLatin1String(path), m_dir.path());
        QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        QVERIFY2(succeeded.wait(10000), path);
        QFile page(succeeded.first().at(1).toString());
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY2(page.readAll().contains("<h1>Help</h1>"), path);
    }
}

void TestApiServer::homePageLessonsAndSteps()
{
    QObject parent;
    StudentApis *api = StudentApis::instance();
    const auto homePage = [&] {
        GetHomePageData home;
        const Outcome answer = await(api->getHomePageData(&parent));
        if (answer.succeeded)
            fromJsonGetHomePageData(QJsonDocument::fromJson(answer.body.toUtf8()).object(), home);
        return home;
    };
    const auto find = [](const QVector<BookedCourseDetail> &list, const QString &id) {
        for (const BookedCourseDetail &l : list) {
            if (l.id == id)
                return l;
        }
        return BookedCourseDetail();
    };
    QVERIFY(await(api->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1"))).succeeded);
    GetHomePageData mia = homePage();
    QCOMPARE(mia.test_lessons.size(), 1);
    QCOMPARE(mia.test_lessons.first().id, QStringLiteral("50199"));
    // A trial lesson with its learning material already studied, and one too close to cancel.
    const BookedCourseDetail trial = find(mia.lessons, QStringLiteral("50180"));
    QCOMPARE(trial.free_try, QStringLiteral("2"));
    QCOMPARE(trial.can_cancel_class, 1);
    QVERIFY(trial.has_old_preview_sys && trial.has_micro_lesson && !trial.preview_url.isEmpty());
    QVERIFY(trial.lesson_state.old_preview_status && !trial.lesson_state.h5_preview_status);
    QVERIFY(trial.materials.cover.startsWith(m_baseUrl));
    const BookedCourseDetail closed = find(mia.lessons, QStringLiteral("50181"));
    QCOMPARE(closed.can_cancel_class, 2);
    QVERIFY(closed.lesson_state.h5_preview_status && closed.lesson_state.micro_lesson_status);
    QCOMPARE(await(api->cancelClass(&parent, QStringLiteral("50181"))).failure.errorMsg,
        QStringLiteral("too late to cancel"));

    // A recorded step shows as done from then on.
    QVERIFY(await(api->saveLessonEvents(&parent, 102, QStringLiteral("50180"))).succeeded);
    QVERIFY(find(homePage().lessons, QStringLiteral("50180")).lesson_state.h5_preview_status);

    // The home card's lesson has the learning material, and its micro lesson answers though it is upcoming.
    const BookedCourseDetail next = find(mia.lessons, QStringLiteral("50001"));
    QVERIFY(next.has_old_preview_sys && next.has_micro_lesson);
    QVERIFY(await(api->getMicroLesson(&parent, next.materials.mid, QStringLiteral("12"), "1")).succeeded);
    OldPreviewMaterials materials;
    QVERIFY(parseOldPreviewMaterialsResponse(
        await(api->getOldVersionPreviewMaterials(&parent, next.materials.mid.toInt())).body, materials));
    QCOMPARE(materials.mid, next.materials.mid);

    QVERIFY(await(api->login(&parent, QStringLiteral("15500000002"), QStringLiteral("pelto-leo-1"))).succeeded);
    const GetHomePageData leo = homePage();
    QVERIFY(leo.test_lessons.isEmpty());
    QCOMPARE(find(leo.lessons, QStringLiteral("50182")).free_try, QStringLiteral("100"));
    // Leo's completed 50300 is held back with a message to show, 50301 has no video.
    const Outcome withheld = await(api->getMicroLesson(&parent, QStringLiteral("703"), QStringLiteral("12"), "1"));
    QCOMPARE(withheld.failure.errorCode, 410);
    QCOMPARE(withheld.failure.errorMsg, QStringLiteral("本节微课堂暂未开放"));
    const Outcome empty = await(api->getMicroLesson(&parent, QStringLiteral("702"), QStringLiteral("12"), "1"));
    QVERIFY(empty.succeeded);
    MicroClassInfoEntity info;
    parseMicroClassInfoResponse(QJsonDocument::fromJson(empty.body.toUtf8()).object(), info);
    QVERIFY(info.video_list.isEmpty());
}

void TestApiServer::oldPreviewMaterials_data()
{
    QTest::addColumn<int>("mid");
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("sentences");
    QTest::addColumn<int>("tips");
    QTest::addColumn<bool>("teaching");
    QTest::addColumn<bool>("classPdf");
    QTest::addColumn<int>("voices");
    QTest::addColumn<int>("videos");
    // Every tab, the class material alone, the overview alone, and a material the server does not know.
    QTest::newRow("all tabs") << 701 << 5 << 2 << 3 << true << true << 3 << 3;
    QTest::newRow("class pdf only") << 702 << 0 << 0 << 0 << false << true << 0 << 0;
    QTest::newRow("overview only") << 703 << 3 << 1 << 1 << false << false << 0 << 0;
    QTest::newRow("unknown") << 799 << 0 << 0 << 0 << false << false << 0 << 0;
}

void TestApiServer::oldPreviewMaterials()
{
    QFETCH(int, mid);
    QFETCH(int, words);
    QFETCH(int, sentences);
    QFETCH(int, tips);
    QFETCH(bool, teaching);
    QFETCH(bool, classPdf);
    QFETCH(int, voices);
    QFETCH(int, videos);
    StudentApis *api = StudentApis::instance();
    QObject parent;
    QVERIFY(await(api->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1"))).succeeded);
    const Outcome answer = await(api->getOldVersionPreviewMaterials(&parent, mid));
    QVERIFY(answer.succeeded);
    OldPreviewMaterials m;
    QVERIFY(parseOldPreviewMaterialsResponse(answer.body, m));
    QCOMPARE(m.mid, QString::number(mid));
    QCOMPARE(m.vocabulary.size(), words);
    QCOMPARE(m.sentence.size(), sentences);
    QCOMPARE(m.tips.size(), tips);
    QCOMPARE(!m.prev_mdl.isEmpty() && !m.prev_bdl.isEmpty(), teaching);
    QCOMPARE(!m.mainurl.isEmpty() && !m.backurl.isEmpty(), classPdf);
    QCOMPARE(m.voices.size(), voices);
    QCOMPARE(m.videos.size(), videos);
    if (mid == 701) {
        // The overview's rows pair the words, the last one alone; one word is long enough to break.
        QVERIFY(
            std::any_of(m.vocabulary.cbegin(), m.vocabulary.cend(), [](const QString &w) { return w.size() > 22; }));
        QVERIFY(std::none_of(m.tips.cbegin(), m.tips.cend(), [](const QString &t) { return t.isEmpty(); }));
        QVERIFY(m.prev_mdl != m.mainurl);
    }

    // Every file the window opens is served: the PDFs are PDFs, the covers pictures, the voices non-empty.
    const auto fetch = [&](const QString &url) {
        NetWorkDownloadReplyHolder *holder = downloadToDir(&parent, url, m_dir.path());
        QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        if (!succeeded.wait(10000))
            return QByteArray();
        QFile file(succeeded.first().at(1).toString());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QStringList urls {m.prev_mdl, m.prev_bdl, m.mainurl, m.backurl};
    urls.removeAll(QString());
    urls.removeDuplicates();
    for (const QString &url : qAsConst(urls)) {
        QVERIFY2(url.startsWith(m_baseUrl + QStringLiteral("/materials/")), qPrintable(url));
        QVERIFY2(fetch(url).startsWith("%PDF"), qPrintable(url));
    }
    for (const OldPreviewVideo &video : qAsConst(m.videos)) {
        QVERIFY2(video.video.startsWith(m_baseUrl + QStringLiteral("/materials/")), qPrintable(video.video));
        QVERIFY2(!QImage::fromData(fetch(video.pic)).isNull(), qPrintable(video.pic));
    }
    for (const QString &voice : qAsConst(m.voices))
        QVERIFY2(!fetch(voice).isEmpty(), qPrintable(voice));
}

void TestApiServer::teacherLoginScheduleAndClass()
{
    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("teacher"));
    QObject parent;
    Outcome outcome
        = await(TeacherApis::instance()->login(&parent, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1")));
    QVERIFY(outcome.succeeded);
    TeacherUserInfo user;
    fromJsonTeacherUserInfo(dataOf(outcome.body), user);
    QCOMPARE(user.id, QStringLiteral("30001"));

    outcome = await(StudentApis::instance()->getClassInfo(&parent, QStringLiteral("50001")));
    ClassInfoResponse info;
    QVERIFY(parseClassInfoResponse(outcome.body, info));
    const qint64 begin = info.data.begin_time.toLongLong();
    // The lesson that starts soon: Mia's family left a demand the teacher has not read, and the page tips.
    QCOMPARE(info.data.students.size(), 1);
    QVERIFY(info.data.students.first().demand_is_new);
    QVERIFY(info.data.students.first().demand_id != 0);
    QVERIFY(!info.data.students.first().proposals.isEmpty());
    QVERIFY(!info.data.material.tch_tips.isEmpty());
    QVERIFY(!info.data.material.self_tips.isEmpty());

    outcome = await(StudentApis::instance()->getScheduleByDay(&parent, uint(localDayStart(begin))));
    TeacherCourseListResponse schedule;
    QVERIFY(parseTeacherCourseListResponse(outcome.body, schedule));
    // The asked day and the three after it, each under its own day key.
    QCOMPARE(schedule.data.size(), 4);
    for (int i = 0; i < schedule.data.size(); ++i)
        QCOMPARE(qint64(schedule.data.at(i).timestamp), localDayStart(begin) + i * 24 * 3600);
    QVERIFY(std::any_of(schedule.data.first().data.cbegin(), schedule.data.first().data.cend(),
        [](const TeacherClassDetail &l) { return l.class_id == QLatin1String("50001") && l.use_tool == 2; }));

    outcome = await(StudentApis::instance()->getTeacherClassInfo(&parent, 50001));
    CourseDetailsListResponse details;
    QVERIFY(parseCourseDetailsListResponse(outcome.body, details));
    QCOMPARE(details.data.begin_time, int(begin));
    QCOMPARE(details.data.student.size(), 1);
    QCOMPARE(details.data.use_tool, 2);
    QCOMPARE(details.data.version, 1);
    QCOMPARE(details.data.student.first().gender, QStringLiteral("2"));
    QVERIFY(details.data.student.first().avatar.endsWith(QLatin1String("avatar-20001.png")));

    outcome = await(TeacherApis::instance()->backupHeartbeat(&parent, 50001, 1500));
    ClassDurationEntity duration;
    QVERIFY(parseClassDurationResponse(outcome.body, duration));
    QCOMPARE(duration.real_begin_time, int(begin));
}

void TestApiServer::teacherVersionTwoAndPages()
{
    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("teacher"));
    QObject parent;
    QVERIFY(await(TeacherApis::instance()->login(&parent, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1")))
                .succeeded);
    // The two version-2 classes, one per platform.
    for (const auto &[id, platform] : {std::pair {50020, 1}, std::pair {50021, 2}}) {
        CourseDetailsListResponse details;
        QVERIFY(parseCourseDetailsListResponse(
            await(StudentApis::instance()->getTeacherClassInfo(&parent, id)).body, details));
        QCOMPARE(details.data.version, 2);
        QCOMPARE(details.data.platform, platform);
        QVERIFY(!details.data.resource.isEmpty());
    }
    // Web classroom, memo and material page are pages of the server itself, each its own.
    QStringList pages;
    // Asked one at a time, so each answer finds its waiter.
    const QList<std::function<EntityNetworkReplyHolder *()>> asks {
        [&] { return TeacherApis::instance()->wakeUpH5(&parent, 50021); },
        [&] {
            return StudentApis::instance()->getWebUrlForClass(&parent, QStringLiteral("50021"), QStringLiteral("2"));
        },
        [&] {
            return StudentApis::instance()->getWebUrlForClass(&parent, QStringLiteral("50021"), QStringLiteral("3"));
        }};
    for (const auto &ask : asks) {
        WebUrlEntity page;
        QVERIFY(parseWebUrlResponse(await(ask()).body, page));
        QVERIFY2(page.url.startsWith(m_baseUrl + QStringLiteral("/materials/50021-")), qPrintable(page.url));
        NetWorkDownloadReplyHolder *holder = downloadToDir(&parent, page.url, m_dir.path());
        QSignalSpy fetched(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        QVERIFY2(fetched.wait(10000), qPrintable(page.url));
        QFile file(fetched.first().at(1).toString());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("<!DOCTYPE html>"));
        pages.append(page.url);
    }
    QCOMPARE(QSet<QString>(pages.begin(), pages.end()).size(), 3);
    // Another teacher's class, or none, has no web classroom.
    QCOMPARE(await(TeacherApis::instance()->wakeUpH5(&parent, 99999)).failure.errorCode, 404);

    HelpdeskMsgPage helpdesk;
    QJsonDocument list
        = QJsonDocument::fromJson(await(StudentApis::instance()->getHelpDeskList(&parent, 1, 1)).body.toUtf8());
    parseHelpdeskMsgListResponse(list.object(), helpdesk);
    QVERIFY(!helpdesk.data.isEmpty());
    bool timeRead = false;
    QVERIFY(helpdesk.data.first().finish_time.toUInt(&timeRead) > 0 && timeRead);
}

void TestApiServer::awardRecordsReachClassInfo()
{
    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("teacher"));
    QObject parent;
    QVERIFY(await(TeacherApis::instance()->login(&parent, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1")))
                .succeeded);
    StudentApis *s = StudentApis::instance();
    // Refused: a student of another class, no such class, an award that is no number, no students.
    const QList<std::array<const char *, 3>> refused {{"20003", "12", "50003"}, {"20001", "12", "59999"},
        {"20001", "abc", "50003"}, {"", "12", "50003"},
        {"20001", "12", "59001"}}; // the last: Mia's class with another teacher
    for (const auto &call : refused) {
        const Outcome outcome = await(s->saveAwardRecord(
            &parent, QLatin1String(call[0]), QStringLiteral("30001"), QLatin1String(call[1]), QLatin1String(call[2])));
        QVERIFY2(!outcome.succeeded && outcome.failure.errorCode > 0, call[0]);
    }
    const Outcome saved
        = await(s->saveAwardRecord(&parent, "20001|20002", QStringLiteral("30001"), "12", QStringLiteral("50003")));
    QVERIFY(saved.succeeded);
    QVERIFY(!dataOf(saved.body).value(QStringLiteral("time")).toString().isEmpty());

    ClassInfoResponse info;
    QVERIFY(parseClassInfoResponse(await(s->getClassInfo(&parent, QStringLiteral("50003"))).body, info));
    QCOMPARE(info.data.students.size(), 2);
    for (const ClassUserInfo &student : info.data.students) {
        QCOMPARE(student.lastAwardsInfo.award_id, QStringLiteral("12"));
        QCOMPARE(student.lastAwardsInfo.sid, student.sid);
    }
}

void TestApiServer::praisesReachClassInfo()
{
    // Mia's program reports two praises in lesson 50001; the class information counts them for her alone,
    // for whoever asks next (the teacher entering again).
    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("student"));
    QObject parent;
    StudentApis *s = StudentApis::instance();
    QVERIFY(await(s->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1"))).succeeded);
    const auto likesOf = [&](const QString &classId) {
        QMap<QString, QString> out;
        ClassInfoResponse info;
        if (parseClassInfoResponse(await(s->getClassInfo(&parent, classId)).body, info)) {
            for (const ClassUserInfo &student : info.data.students)
                out.insert(student.sid, student.like_num);
        }
        return out;
    };
    const QMap<QString, QString> before = likesOf(QStringLiteral("50001"));
    QVERIFY(before.contains(QStringLiteral("20001")));
    for (int i = 0; i < 2; ++i)
        QVERIFY(await(s->postEncourage(&parent, QStringLiteral("50001"), QStringLiteral("30001"))).succeeded);
    // No such class: nothing is counted.
    QCOMPARE(await(s->postEncourage(&parent, QStringLiteral("59999"), QStringLiteral("30001"))).failure.errorCode, 404);
    QMap<QString, QString> expected = before;
    expected[QStringLiteral("20001")] = QString::number(before.value(QStringLiteral("20001")).toInt() + 2);
    QCOMPARE(likesOf(QStringLiteral("50001")), expected);

    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("teacher"));
    QVERIFY(await(TeacherApis::instance()->login(&parent, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1")))
                .succeeded);
    QCOMPARE(likesOf(QStringLiteral("50001")), expected);
}

void TestApiServer::configurationAnswers()
{
    QObject parent;
    Outcome outcome = await(StudentApis::instance()->getAppConfig(&parent));
    AppConfigResponse config;
    QVERIFY(parseAppConfigResponse(outcome.body, config));
    QCOMPARE(config.data.frozen_detect, QStringLiteral("1"));

    outcome = await(TeacherApis::instance()->getHeartbeatInterval(&parent));
    HeartbeatIntervalEntity heartbeat;
    QVERIFY(parseHeartbeatIntervalResponse(outcome.body, heartbeat));
    QCOMPARE(heartbeat.heartbeat_interval, 30);

    outcome = await(StudentApis::instance()->getClassMsgForStudent(&parent));
    ClassMsgListResponse messages;
    QVERIFY(parseClassMsgForStudentResponse(outcome.body, messages));
    // Several pairs for the in-class chat, one of them with a quote.
    QVERIFY(messages.data.size() >= 3);
    QVERIFY(std::any_of(messages.data.cbegin(), messages.data.cend(),
        [](const ClassMsgEntity &m) { return m.content_en.contains(QLatin1Char('"')); }));

    outcome = await(StudentApis::instance()->getServerTime(&parent));
    ServerTimeEntity time;
    parseServerTimeResponse(QJsonDocument::fromJson(outcome.body.toUtf8()).object(), time);
    QVERIFY(time.server_local_ts >= time.client_local_ts - 60000);
}

void TestApiServer::scheduleHistoryPagesAndMicroLessons()
{
    StudentApis *api = StudentApis::instance();
    QObject parent;
    QVERIFY(await(api->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1"))).succeeded);

    // Mia's generated history: 70 completed lessons in pages of 20, latest first, no lesson twice.
    QStringList seen;
    QList<BookedCourseDetail> loopLessons;
    qint64 previousBegin = std::numeric_limits<qint64>::max();
    for (int page = 1; page <= 5; ++page) {
        ClassListPageResponse answer;
        QVERIFY(parseClassListPageResponse(await(api->getClassHistory(&parent, page)).body, answer));
        QCOMPARE(answer.data.page, page);
        QCOMPARE(answer.data.total, 70);
        QCOMPARE(answer.data.total_page, 4);
        QCOMPARE(answer.data.result.size(), page < 4 ? 20 : page == 4 ? 10 : 0);
        for (const BookedCourseDetail &lesson : answer.data.result) {
            QVERIFY(!seen.contains(lesson.id));
            seen << lesson.id;
            QVERIFY(lesson.begin_time.toLongLong() <= previousBegin);
            previousBegin = lesson.begin_time.toLongLong();
            if (lesson.id.startsWith(QLatin1String("600")))
                loopLessons << lesson;
            // A card that praises a finished loop shows none of its steps as open.
            if (lesson.lesson_final_state) {
                const LessonStatus &state = lesson.lesson_state;
                QVERIFY2(!lesson.has_old_preview_sys || state.old_preview_status, qPrintable(lesson.id));
                QVERIFY2(lesson.preview_url.isEmpty() || state.h5_preview_status, qPrintable(lesson.id));
                QVERIFY2(!lesson.has_micro_lesson || state.micro_lesson_status, qPrintable(lesson.id));
                QVERIFY2(lesson.has_play_back_video != QLatin1String("1") || state.watch_lesson_rec_video_status,
                    qPrintable(lesson.id));
                QVERIFY2(lesson.cmc.isEmpty() || state.cmc_status, qPrintable(lesson.id));
                QVERIFY2(lesson.homework_status != QLatin1String("unFinish")
                        && lesson.homework_status != QLatin1String("notSend"),
                    qPrintable(lesson.id));
            }
        }
    }
    QVERIFY(seen.contains(QStringLiteral("59001")) && seen.contains(QStringLiteral("59040")));
    ClassListPageResponse missed;
    QVERIFY(parseClassListPageResponse(await(api->getMakeUpLessons(&parent, 1)).body, missed));
    QCOMPARE(missed.data.total, 10);
    QCOMPARE(missed.data.result.size(), 10);
    // A missed lesson without a chosen time.
    const auto noTime = std::find_if(missed.data.result.cbegin(), missed.data.result.cend(),
        [](const BookedCourseDetail &l) { return l.id == QLatin1String("50240"); });
    QVERIFY(noTime != missed.data.result.cend());
    QCOMPARE(noTime->begin_time, QStringLiteral("0"));

    // The learning loops show every state, with the server's own pages to open.
    QCOMPARE(loopLessons.size(), 25);
    QSet<QString> recordings;
    QSet<QString> homework;
    int withTest = 0;
    int loopsDone = 0;
    for (const BookedCourseDetail &l : qAsConst(loopLessons)) {
        recordings << l.has_play_back_video;
        homework << l.homework_status;
        withTest += l.cmc.isEmpty() ? 0 : 1;
        loopsDone += l.lesson_final_state ? 1 : 0;
        QVERIFY(l.cmc.isEmpty() || l.cmc.endsWith(l.id + QStringLiteral("-cmc.html")));
        QVERIFY(l.play_back_url.endsWith(l.id + QStringLiteral("-replay.html")));
        QVERIFY(l.homework_url.endsWith(QStringLiteral(".html")));
    }
    QCOMPARE(recordings, (QSet<QString> {QStringLiteral("0"), QStringLiteral("1")}));
    QCOMPARE(
        homework, (QSet<QString> {QStringLiteral("notSend"), QStringLiteral("unFinish"), QStringLiteral("finished")}));
    QVERIFY(withTest > 0 && withTest < loopLessons.size());
    QVERIFY(loopsDone > 0 && loopsDone < loopLessons.size());

    // Recording a loop's open steps: only the last one answers that the loop is done.
    const auto open = std::find_if(loopLessons.cbegin(), loopLessons.cend(), [](const BookedCourseDetail &l) {
        return !l.lesson_final_state && l.has_play_back_video == QLatin1String("1")
            && !l.lesson_state.watch_lesson_rec_video_status;
    });
    QVERIFY(open != loopLessons.cend());
    QList<int> steps;
    if (open->has_old_preview_sys && !open->lesson_state.old_preview_status)
        steps << 101;
    if (!open->preview_url.isEmpty() && !open->lesson_state.h5_preview_status)
        steps << 102;
    if (open->has_micro_lesson && !open->lesson_state.micro_lesson_status)
        steps << 100;
    steps << 104;
    for (int i = 0; i < steps.size(); ++i) {
        const Outcome saved = await(api->saveLessonEvents(&parent, steps.at(i), open->id));
        QVERIFY(saved.succeeded);
        StatusEntity status;
        QVERIFY(parseStatusResponse(saved.body, status));
        QCOMPARE(status.status, i == steps.size() - 1);
    }

    // A lesson whose material has a video has a micro lesson, whose poster the server serves.
    const auto withMicro = std::find_if(missed.data.result.cbegin(), missed.data.result.cend(),
        [](const BookedCourseDetail &l) { return l.id == QLatin1String("59101"); });
    QVERIFY(withMicro != missed.data.result.cend());
    QVERIFY(withMicro->has_micro_lesson);
    const Outcome micro = await(api->getMicroLesson(&parent, withMicro->materials.mid, QStringLiteral("12"), "1"));
    QVERIFY(micro.succeeded);
    MicroClassInfoEntity info;
    parseMicroClassInfoResponse(QJsonDocument::fromJson(micro.body.toUtf8()).object(), info);
    QVERIFY(!info.title.isEmpty());
    // One entry per video of the lesson's material (three in the sample).
    QCOMPARE(info.video_list.size(), 3);
    for (const auto &video : info.video_list)
        QVERIFY(video.poster.startsWith(m_baseUrl + QStringLiteral("/materials/")));
    NetWorkDownloadReplyHolder *poster = downloadToDir(&parent, info.video_list.first().poster, m_dir.path());
    QSignalSpy fetched(poster, &NetWorkDownloadReplyHolder::signal_onSuccess);
    QVERIFY(fetched.wait(10000));
    QVERIFY(!QImage(fetched.first().at(1).toString()).isNull());
}

void TestApiServer::sampleFilesMatchTheirChecksums()
{
    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("teacher"));
    QObject parent;
    QVERIFY(await(TeacherApis::instance()->login(&parent, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1")))
                .succeeded);
    const Outcome outcome = await(StudentApis::instance()->getClassInfo(&parent, QStringLiteral("50001")));
    ClassInfoResponse info;
    QVERIFY(parseClassInfoResponse(outcome.body, info));
    const ClassMaterial &material = info.data.material;

    // (address, checksum of the data) of every file that carries one.
    QList<QPair<QString, QString>> files {{material.tch_mainurl, material.tch_md5}, {material.mainurl, material.md5}};
    // The class runs on its PDF: no H5 package is named until the courseware view can show one.
    QVERIFY(material.animation_course.main_url.isEmpty());
    // The lesson that starts soon names the server's own after-class test page.
    QVERIFY2(info.data.cmc.startsWith(m_baseUrl + QStringLiteral("/")), qPrintable(info.data.cmc));
    QVERIFY(info.data.cmc.endsWith(QStringLiteral("/after-class-test.html")));
    // The audio list's samples: one voice with its checksum, one six times as long as the others and,
    // last, one whose length the server does not answer (a failed length ends the lookups).
    for (const VoiceMaterial &voice : material.voices) {
        if (!voice.voice_md5.isEmpty())
            files.append({voice.voice, voice.voice_md5});
    }
    QCOMPARE(files.size(), 3);
    QCOMPARE(material.voices.size(), 3);
    QSignalSpy lengths(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onCurAudioSuccess);
    QSignalSpy noLength(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onFailure);
    RequestAudioInfos::instance()->request(&parent, material.voices.toList());
    QVERIFY(noLength.wait(10000));
    QCOMPARE(lengths.count(), 2);
    QCOMPARE(lengths.at(0).at(1).toInt(), 20000);
    QCOMPARE(lengths.at(1).at(1).toInt(), 120000);
    for (const auto &file : files) {
        QVERIFY2(file.first.startsWith(m_baseUrl + QStringLiteral("/materials/")), qPrintable(file.first));
        QCOMPARE(file.second.size(), 32);
        NetWorkDownloadReplyHolder *holder = downloadToDir(&parent, file.first, m_dir.path());
        holder->setExpectedMd5(file.second);
        QSignalSpy succeeded(holder, &NetWorkDownloadReplyHolder::signal_onSuccess);
        QVERIFY2(succeeded.wait(10000), qPrintable(file.first));
    }

    // The H5 lesson: its package matches file_md5 and unzips to a lesson.json with pages and their pictures.
    const Outcome h5 = await(StudentApis::instance()->getClassInfo(&parent, QStringLiteral("50090")));
    ClassInfoResponse h5Info;
    QVERIFY(parseClassInfoResponse(h5.body, h5Info));
    const AnimationCourse &course = h5Info.data.material.animation_course;
    QVERIFY(course.main_url.startsWith(m_baseUrl + QStringLiteral("/materials/")));
    QCOMPARE(course.file_md5.size(), 32);
    NetWorkDownloadReplyHolder *package = downloadToDir(&parent, course.main_url, m_dir.path());
    package->setExpectedMd5(course.file_md5);
    QSignalSpy packaged(package, &NetWorkDownloadReplyHolder::signal_onSuccess);
    QVERIFY(packaged.wait(10000));
    const QString lessonDir = m_dir.filePath(QStringLiteral("h5"));
    UnzipFileUtility unzip(packaged.first().at(1).toString(), lessonDir);
    QSignalSpy unzipped(&unzip, &UnzipFileUtility::signal_unzipFinished);
    unzip.unzip();
    QCOMPARE(unzipped.first().first().toBool(), true);
    QFile lessonFile(lessonDir + QStringLiteral("/lesson.json"));
    QVERIFY(lessonFile.open(QIODevice::ReadOnly));
    const QJsonArray items = QJsonDocument::fromJson(lessonFile.readAll())
                                 .object()
                                 .value(QLatin1String("pages"))[QLatin1String("items")]
                                 .toArray();
    QVERIFY(items.size() >= 3);
    for (const QJsonValue &item : items)
        QVERIFY(QImage(lessonDir + QLatin1Char('/') + item[QLatin1String("image")].toString()).width() > 0);
    QVERIFY(QFileInfo(lessonDir + QStringLiteral("/audio/clip.mp3")).size() > 0);

    QSignalSpy measured(RequestAudioInfos::instance(), &RequestAudioInfos::signal_onSuccess);
    RequestAudioInfos::instance()->request(&parent, {material.voices.first()});
    QVERIFY(measured.wait(5000));
    // The served audio is the build's 20 s tone.
    QCOMPARE(measured.first().first().value<DurationMap>().value(material.voices.first().voice), 20000);
}

void TestApiServer::everyFacadePathAnswered_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("student") << "student";
    QTest::newRow("teacher") << "teacher";
}

void TestApiServer::everyFacadePathAnswered()
{
    // Every call reaches a route with its method: a missing path or a wrong method would end in a
    // transport failure (a negative code); the server's own refusals are positive codes.
    QFETCH(QString, role);
    const bool isTeacher = role == QLatin1String("teacher");
    TestDevConfig::pointAt(m_baseUrl, role);
    StudentApis *s = StudentApis::instance();
    TeacherApis *t = TeacherApis::instance();
    QObject parent;
    const Outcome login
        = await(isTeacher ? t->login(&parent, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1"))
                          : s->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1")));
    QVERIFY(login.succeeded);
    const QString picture = m_dir.filePath(QStringLiteral("chat.png"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("png");
    file.close();

    const QList<std::function<EntityNetworkReplyHolder *()>> calls {
        [&] { return s->loginBySms(&parent, QStringLiteral("246810")); },
        [&] { return s->sendVerificationCode4Login(&parent, QStringLiteral("15500000001"), QStringLiteral("x")); },
        [&] { return s->getStudentInfo(&parent); },
        [&] { return s->registerCheck(&parent, QStringLiteral("15500000009"), QStringLiteral("246810"), "2017", ""); },
        [&] { return s->registerSubmit(&parent, QStringLiteral("0123"), QStringLiteral("246810")); },
        [&] { return s->sentIdentifyCode(&parent, QStringLiteral("15500000009"), QStringLiteral("reg")); },
        [&] { return s->resetPasswordCheck(&parent, QStringLiteral("15500000002"), QStringLiteral("246810")); },
        [&] { return s->getBookedClass(&parent, 0); },
        [&] { return s->getClassList(&parent); },
        [&] { return s->getClassHistory(&parent, 1); },
        [&] { return s->getMakeUpLessons(&parent, 1); },
        [&] { return s->getHomePageData(&parent); },
        [&] { return s->getAppBgImgs(&parent); },
        [&] { return s->checkUserCanBookCls(&parent); },
        [&] { return s->getMicroLesson(&parent, QStringLiteral("701"), QStringLiteral("12"), QStringLiteral("1")); },
        [&] { return s->getOldVersionPreviewMaterials(&parent, 701); },
        [&] { return s->saveLessonEvents(&parent, 101, QStringLiteral("50001")); },
        [&] { return s->saveMakeUpEvents(&parent, 2, QStringLiteral("50007")); },
        [&] { return s->cancelClass(&parent, QStringLiteral("50003")); },
        [&] { return s->getClassMsgForStudent(&parent); },
        [&] { return s->getLateCountDown(&parent); },
        [&] { return s->getServerTime(&parent); },
        [&] { return s->getWebUrl(&parent); },
        [&] { return s->hasPermissionSupervise(QStringLiteral("tk"), QStringLiteral("50001"), &parent); },
        [&] { return s->getAppConfig(&parent); },
        [&] { return s->getAppConfig2(&parent); },
        [&] { return s->checkWebLauncherToken(&parent, QStringLiteral("tk"), QStringLiteral("50001")); },
        [&] { return s->checkUpgrade(&parent); },
        [&] { return s->getClassInfo(&parent, QStringLiteral("50001")); },
        [&] {
            return s->uploadDeviceLog(&parent, DeviceTestReport {"12", "10", "1", 1, 1, 1, 1});
        },
        [&] { return s->getScheduleByDay(&parent, 0); },
        [&] { return s->getTeacherClassInfo(&parent, 50001); },
        [&] { return s->getWebUrlForClass(&parent, QStringLiteral("50001"), QStringLiteral("2")); },
        [&] { return s->getHelpDeskList(&parent, 1, 20); },
        [&] { return s->readDemandOfStu(&parent, QStringLiteral("20001"), 0, QStringLiteral("50001")); },
        [&] { return s->postEncourage(&parent, QStringLiteral("50001"), QStringLiteral("30001")); },
        [&] { return s->saveAwardRecord(&parent, "20001", "30001", "1", QStringLiteral("50001")); },
        [&] { return s->saveComment(&parent, QStringLiteral("50005"), 5, QStringLiteral("fun")); },
        [&] { return s->saveSelfTip(&parent, QStringLiteral("701"), 1, QStringLiteral("tip"), 1); },
        [&] { return s->updateSdkSig(&parent, GlobalCurrentUser::uid(), QStringLiteral("50001")); },
        [&] { return s->uploadChatPic(&parent, picture); },
        [&] { return s->uploadOpenMouth(&parent, "{}"); },
        [&] {
            return s->logEvent(&parent, {{"t", "k", "v"}});
        },
        [&] { return s->resetPasswordSubmit(&parent, QStringLiteral("0123"), QStringLiteral("246810")); },
        [&] { return t->getClassMsgForTeacher(&parent); },
        [&] { return t->getHeartbeatInterval(&parent); },
        [&] { return t->getServerTime(&parent); },
        [&] { return t->wakeUpH5(&parent, 50001); },
        [&] { return t->backupHeartbeat(&parent, 50001, 1500); },
        [&] { return s->testNetLink(&parent, 2, 3000); },
        [&] { return s->trackLogEvent(&parent, 0, 2, GlobalCurrentUser::uid(), QStringLiteral("{}")); },
    };
    for (int i = 0; i < calls.size(); ++i) {
        EntityNetworkReplyHolder *holder = calls.at(i)();
        const QString url = holder->replyHolder()->getRequestUrl();
        const Outcome outcome = await(holder);
        QVERIFY2(outcome.succeeded || outcome.failure.errorCode > 0,
            qPrintable(QStringLiteral("%1: %2").arg(url).arg(outcome.failure.errorCode)));
    }
}

void TestApiServer::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("port not a number") << QStringList {"--port", "http"};
    QTest::newRow("data file missing") << QStringList {"--data", "/nonexistent/sample.json"};
    QTest::newRow("certificate without key") << QStringList {"--cert", "/nonexistent/cert.pem"};
    QTest::newRow("idle time-out not a number") << QStringList {"--idle-timeout-ms", "soon"};
    QTest::newRow("handshake time-out zero") << QStringList {"--handshake-timeout-ms", "0"};
    QTest::newRow("engine kind without an engine") << QStringList {"--engine-kind", "2"};
    QTest::newRow("engine kind not a number") << QStringList {"--engine-kind", "tencent"};
}

void TestApiServer::badArguments()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(QStringLiteral(PELTO_APISERVER_PATH), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().startsWith("pelto-apiserver: "));
}

void TestApiServer::sdkKeysOnlyForTheClass_data()
{
    // Students log in by SMS: an earlier test may have reset a password.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("user"); // a student's mobile, the teacher's name
    QTest::addColumn<int>("errorCode"); // 200: the keys come
    QTest::newRow("student of the class") << "student"
                                          << "15500000001" << 200;
    QTest::newRow("student outside the class") << "student"
                                               << "15500000002" << 404;
    QTest::newRow("teacher of the class") << "teacher"
                                          << "olsen" << 200;
}

void TestApiServer::sdkKeysOnlyForTheClass()
{
    QFETCH(QString, role);
    QFETCH(QString, user);
    QFETCH(int, errorCode);
    TestDevConfig::pointAt(m_baseUrl, role);
    StudentApis *s = StudentApis::instance();
    QObject parent;
    Outcome login;
    if (role == QLatin1String("teacher")) {
        login = await(TeacherApis::instance()->login(&parent, user, QStringLiteral("pelto-olsen-1")));
    } else {
        QVERIFY(!fetchPicture().isEmpty());
        QVERIFY(await(s->sendVerificationCode4Login(&parent, user, kPictureCode)).succeeded);
        login = await(s->loginBySms(&parent, QStringLiteral("246810")));
    }
    QVERIFY(login.succeeded);
    const QString uid = dataOf(login.body).value(QStringLiteral("id")).toString();
    QVERIFY(!uid.isEmpty());
    const Outcome keys = await(s->updateSdkSig(&parent, uid, QStringLiteral("50001")));
    if (errorCode == 200) {
        QVERIFY(keys.succeeded);
        QVERIFY(!dataOf(keys.body).isEmpty());
    } else {
        QVERIFY(!keys.succeeded);
        QCOMPARE(keys.failure.errorCode, errorCode);
    }
}

void TestApiServer::quietConnectionsClosed_data()
{
    QTest::addColumn<bool>("handshake");
    QTest::newRow("idle after the handshake") << true;
    QTest::newRow("no handshake") << false;
}

void TestApiServer::quietConnectionsClosed()
{
    QFETCH(bool, handshake);
    // A server of its own with short limits; the shared one keeps the client's connections.
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--idle-timeout-ms", "300", "--handshake-timeout-ms", "300"}, port));

    QSslSocket socket;
    QSignalSpy closed(&socket, &QAbstractSocket::disconnected);
    if (handshake) {
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        QVERIFY2(socket.waitForEncrypted(5000), qPrintable(socket.errorString()));
    } else {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port); // plain TCP: never says hello
        QVERIFY(socket.waitForConnected(5000));
    }
    QVERIFY(closed.wait(10000));
    server.kill();
    server.waitForFinished(5000);
}

void TestApiServer::heldBytesCapped()
{
    // One request larger than everything the server holds at once (32 MB): closed unanswered,
    // where a server without the cap would take it whole and answer.
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {}, port));
    QSslSocket socket;
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QVERIFY2(socket.waitForEncrypted(5000), qPrintable(socket.errorString()));
    constexpr qint64 kBody = 40LL * 1024 * 1024;
    socket.write("POST /PTV1/Public/kv HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(kBody)
        + "\r\n\r\n");
    const QByteArray chunk(256 * 1024, 'x');
    qint64 sent = 0;
    QDeadlineTimer guard(60000);
    while (sent < kBody && socket.state() == QAbstractSocket::ConnectedState && !guard.hasExpired()) {
        if (socket.bytesToWrite() < chunk.size()) {
            socket.write(chunk);
            sent += chunk.size();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (socket.state() == QAbstractSocket::ConnectedState)
        QVERIFY(socket.waitForDisconnected(60000)); // only a guard: a sanitizer build under load is slow
    QVERIFY2(!socket.readAll().startsWith("HTTP/1.1"), "answered a request over the cap");
    server.kill();
    server.waitForFinished(5000);
}

void TestApiServer::upgradeOffer()
{
    QObject parent;
    const Outcome none = await(StudentApis::instance()->checkUpgrade(&parent));
    QVERIFY(none.succeeded);
    QVERIFY(dataOf(none.body).isEmpty());

    const QByteArray zip("stand-in package bytes");
    QFile file(m_dir.filePath(QStringLiteral("pelto-9.1.0.0.zip")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(zip);
    file.close();
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--package", file.fileName(), "--offer-upgrade", "auto"}, port));
    TestDevConfig::pointAt(QStringLiteral("https://127.0.0.1:%1").arg(port));

    const Outcome offered = await(StudentApis::instance()->checkUpgrade(&parent));
    QVERIFY(offered.succeeded);
    UpgradeInfoEntity info;
    QCOMPARE(parseUpgradeAnswer(offered.body, info), UpgradeAnswer::Read);
    QCOMPARE(info.latestVersion, QStringLiteral("9.1.0.0"));
    QCOMPARE(info.zipMd5, QString::fromLatin1(QCryptographicHash::hash(zip, QCryptographicHash::Md5).toHex()));
    QCOMPARE(info.zipUrl, QStringLiteral("https://127.0.0.1:%1/packages/pelto-9.1.0.0.zip").arg(port));
    QCOMPARE(info.autoInstall2, QStringLiteral("1"));
    QCOMPARE(info.silentMode2, QStringLiteral("0"));

    // The installer it offers is what its MD5 says.
    NetWorkDownloadReplyHolder *download = downloadInstaller(&parent, info.downloadMainUrl);
    QSignalSpy done(download, &NetWorkDownloadReplyHolder::signal_onSuccess);
    QVERIFY(done.wait(10000));
    QCOMPARE(getFileMd5(done.first().at(1).toString()), info.fileMd5);
    server.kill();
    server.waitForFinished(5000);
}

void TestApiServer::upgradeOfferNeedsPackage()
{
    QFile package(m_dir.filePath(QStringLiteral("pelto-9.2.0.0.zip")));
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write("bytes");
    package.close();
    // No package, a package without a version in its name, an unknown mode: the server refuses to start.
    for (const QStringList &arguments : {QStringList {"--offer-upgrade", "auto"},
             QStringList {"--package", m_dir.filePath(QStringLiteral("cert.pem")), "--offer-upgrade", "auto"},
             QStringList {"--package", package.fileName(), "--offer-upgrade", "later"}}) {
        QProcess server;
        server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
        server.setArguments(QStringList {"--port", "0"} + arguments);
        server.start();
        QVERIFY(server.waitForFinished(10000));
        QVERIFY2(server.exitCode() != 0, qPrintable(arguments.join(QLatin1Char(' '))));
    }
}

bool TestApiServer::startOwnServer(QProcess &server, const QStringList &extraArguments, quint16 &port)
{
    server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    server.setArguments(QStringList {"--port", "0", "--cert", m_dir.filePath(QStringLiteral("cert.pem")), "--key",
                            m_dir.filePath(QStringLiteral("key.pem"))}
        + extraArguments);
    server.start();
    if (!server.waitForStarted(5000))
        return false;
    if (!QTest::qWaitFor([&] { return server.canReadLine() || server.state() != QProcess::Running; }, 10000))
        return false;
    port = quint16(QString::fromUtf8(server.readLine()).trimmed().section(QLatin1Char(':'), 1).toUInt());
    return port > 0;
}

void TestApiServer::pictureCodeGuardsTheSmsSteps()
{
    StudentApis *s = StudentApis::instance();
    QObject parent;
    const QString mobile = QStringLiteral("15500000001");

    // No picture fetched in this session yet, then a wrong code: refused, and the code is used up.
    QCOMPARE(await(s->sendVerificationCode4Login(&parent, mobile, kPictureCode)).failure.errorCode, 410);
    const QString picture = fetchPicture();
    QVERIFY(!picture.isEmpty());
    QImage image(picture);
    QCOMPARE(image.size(), QSize(100, 40));
    QCOMPARE(await(s->sendVerificationCode4Login(&parent, mobile, QStringLiteral("0000"))).failure.errorCode, 410);
    QCOMPARE(await(s->sendVerificationCode4Login(&parent, mobile, kPictureCode)).failure.errorCode, 410);

    // The drawn code opens the SMS step, and the data file's SMS code signs in.
    QVERIFY(!fetchPicture().isEmpty());
    QVERIFY(await(s->sendVerificationCode4Login(&parent, mobile, kPictureCode)).succeeded);
    QVERIFY(await(s->loginBySms(&parent, QStringLiteral("246810"))).succeeded);

    // Registration and reset checks take the picture code too; their submits the SMS code.
    QVERIFY(!fetchPicture().isEmpty());
    QCOMPARE(await(s->registerCheck(&parent, QStringLiteral("15500000009"), QStringLiteral("246810"), "2017", ""))
                 .failure.errorCode,
        410);
    QVERIFY(!fetchPicture().isEmpty());
    QVERIFY(await(s->registerCheck(&parent, QStringLiteral("15500000009"), kPictureCode, "2017", "")).succeeded);
    const QString smsCode = QStringLiteral("246810");
    // A registration's code signs nobody in: the mobile has no student yet.
    QCOMPARE(await(s->loginBySms(&parent, smsCode)).failure.errorCode, 400);
    const QString newDigest = md5Hex(QStringLiteral("kiwi-99"));
    // The submit needs the SMS code asked for the checked mobile and the check's own action.
    QCOMPARE(await(s->registerSubmit(&parent, newDigest, smsCode)).failure.errorCode, 400);
    QCOMPARE(await(s->sentIdentifyCode(&parent, QStringLiteral("15500000008"), "reg")).failure.errorCode, 400);
    QCOMPARE(await(s->sentIdentifyCode(&parent, QStringLiteral("15500000009"), "reset_pwd")).failure.errorCode, 400);
    QVERIFY(await(s->sentIdentifyCode(&parent, QStringLiteral("15500000009"), "reg")).succeeded);
    QCOMPARE(await(s->resetPasswordSubmit(&parent, newDigest, smsCode)).failure.errorCode, 400);
    QCOMPARE(await(s->registerSubmit(&parent, newDigest, QStringLiteral("000000"))).failure.errorCode, 410);
    QCOMPARE(await(s->registerSubmit(&parent, QStringLiteral("kiwi-99"), smsCode)).failure.errorCode, 400);
    QVERIFY(await(s->registerSubmit(&parent, newDigest, smsCode)).succeeded);
    // The step is used up, and the new student signs in with the mobile and the password.
    QCOMPARE(await(s->registerSubmit(&parent, newDigest, smsCode)).failure.errorCode, 400);
    QVERIFY(await(s->login(&parent, QStringLiteral("15500000009"), QStringLiteral("kiwi-99"))).succeeded);

    QVERIFY(!fetchPicture().isEmpty());
    QVERIFY(await(s->resetPasswordCheck(&parent, QStringLiteral("15500000002"), kPictureCode)).succeeded);
    // A reset's code is for the reset alone.
    QCOMPARE(await(s->loginBySms(&parent, smsCode)).failure.errorCode, 400);
    QCOMPARE(await(s->sentIdentifyCode(&parent, QStringLiteral("15500000002"), "reg")).failure.errorCode, 400);
    QVERIFY(await(s->sentIdentifyCode(&parent, QStringLiteral("15500000002"), "reset_pwd")).succeeded);
    QVERIFY(await(s->resetPasswordSubmit(&parent, md5Hex(QStringLiteral("plum-77")), smsCode)).succeeded);
    QVERIFY(await(s->login(&parent, QStringLiteral("15500000002"), QStringLiteral("plum-77"))).succeeded);
}

void TestApiServer::pendingStepsOutlivePictureFloods_data()
{
    QTest::addColumn<int>("callers"); // the flooding addresses: 127.0.1.x, or Mia's own 127.0.0.1 (0)
    QTest::addColumn<int>("calls");
    QTest::newRow("one picture from each of 256 addresses") << 256 << 256;
    QTest::newRow("16 pictures from her own address (a shared NAT)") << 0 << 16;
    QTest::newRow("300 pictures from one address") << 1 << 300;
}

void TestApiServer::pendingStepsOutlivePictureFloods()
{
    QFETCH(int, callers);
    QFETCH(int, calls);
    // A server of its own, so that no other test's sessions count.
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--verify-code", kPictureCode}, port));
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    TestDevConfig::pointAt(QStringLiteral("https://127.0.0.1:%1").arg(port));

    // Mia at the SMS login: her picture fetched, its code not sent yet. Leo, at another address, has sent his
    // picture's code and waits for the SMS.
    StudentApis *s = StudentApis::instance();
    QObject parent;
    QVERIFY(!fetchPicture().isEmpty());
    const QHostAddress leo(QStringLiteral("127.0.0.5"));
    const QByteArray leoPicture = openedSession(callFrom(leo, port, "GET", "/PTV1/Public/verify"));
    const QByteArray leoStep = "mobile=15500000002&verify=" + kPictureCode.toLatin1();
    const QByteArray leoAnswer
        = callFrom(leo, port, "POST", "/PTV1/Sms/sendVerificationCode4Login", leoPicture, leoStep);
    QVERIFY(leoAnswer.contains("\"errorCode\":200"));
    const QByteArray leoSession = openedSession(leoAnswer);
    QVERIFY(!leoSession.isEmpty());

    // Pictures fetched without a cookie by callers who hold nothing else.
    QList<QByteArray> flood;
    for (int i = 0; i < calls; ++i) {
        const QHostAddress from(
            callers == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.1.%1").arg(i % callers % 256));
        flood << openedSession(callFrom(from, port, "GET", "/PTV1/Public/verify"));
        QVERIFY2(!flood.last().isEmpty(), qPrintable(QStringLiteral("call %1 from %2").arg(i).arg(from.toString())));
    }

    // Both steps are still there: Mia's code opens her SMS step and she signs in; Leo signs in with his SMS code.
    QVERIFY(await(s->sendVerificationCode4Login(&parent, QStringLiteral("15500000001"), kPictureCode)).succeeded);
    QVERIFY(await(s->loginBySms(&parent, QStringLiteral("246810"))).succeeded);
    QVERIFY(callFrom(leo, port, "POST", "/PTV1/PcStudents/loginBySms", leoSession, "verify=246810")
                .contains("\"errorCode\":200"));
    // Each flood picture's code is good once, its first as its last; a cookie changed by its holder is not.
    const QHostAddress other(QStringLiteral("127.0.0.9"));
    const QByteArray step = "mobile=15500000002&verify=" + kPictureCode.toLatin1();
    const QByteArray sms = "/PTV1/Sms/sendVerificationCode4Login";
    QByteArray forged = flood.at(1);
    forged[forged.size() - 1] = forged.endsWith('0') ? '1' : '0';
    QVERIFY(callFrom(other, port, "POST", sms, forged, step).contains("\"errorCode\":410"));
    for (const QByteArray &picture : {flood.first(), flood.last()}) {
        QVERIFY(callFrom(other, port, "POST", sms, picture, step).contains("\"errorCode\":200"));
        QVERIFY(callFrom(other, port, "POST", sms, picture, step).contains("\"errorCode\":410"));
    }
    // A wrong code uses the picture up too.
    QVERIFY(callFrom(other, port, "POST", sms, flood.at(1), "mobile=15500000002&verify=0000")
                .contains("\"errorCode\":410"));
    QVERIFY(callFrom(other, port, "POST", sms, flood.at(1), step).contains("\"errorCode\":410"));
}

void TestApiServer::stepsBoundedByCaller_data()
{
    QTest::addColumn<int>("callers"); // the addresses that open steps, from 127.0.0.2 on
    // Far more than one caller keeps: it ends only its own.
    QTest::newRow("one caller") << 1;
    // More callers than a mobile keeps waiting: the first ones' waits give way to their own only.
    QTest::newRow("thirty callers") << 30;
}

void TestApiServer::stepsBoundedByCaller()
{
    QFETCH(int, callers);
    // A server of its own, so that no other test's sessions count.
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--verify-code", kPictureCode}, port));
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    TestDevConfig::pointAt(QStringLiteral("https://127.0.0.1:%1").arg(port));

    // Mia has sent her picture's code and waits for the SMS.
    StudentApis *s = StudentApis::instance();
    QObject parent;
    QVERIFY(!fetchPicture().isEmpty());
    QVERIFY(await(s->sendVerificationCode4Login(&parent, QStringLiteral("15500000001"), kPictureCode)).succeeded);

    // 300 SMS steps opened with right picture codes, each a session without a user. Those of callers beyond the
    // few a mobile keeps waiting are refused: no caller's wait ends for another's.
    const QByteArray step = "mobile=15500000002&verify=" + kPictureCode.toLatin1();
    QList<QByteArray> opened;
    QHostAddress lastCaller;
    for (int i = 0; i < 300; ++i) {
        const QHostAddress from(QStringLiteral("127.0.0.%1").arg(2 + i % callers));
        const QByteArray picture = openedSession(callFrom(from, port, "GET", "/PTV1/Public/verify"));
        const QByteArray answer = callFrom(from, port, "POST", "/PTV1/Sms/sendVerificationCode4Login", picture, step);
        const QString where = QStringLiteral("step %1 from %2").arg(i).arg(from.toString());
        if (i % callers >= 4) {
            QVERIFY2(messageOf(answer).startsWith(QLatin1String("too many tries")), qPrintable(where));
            continue;
        }
        opened << openedSession(answer);
        lastCaller = from;
        QVERIFY2(!opened.last().isEmpty(), qPrintable(where));
    }

    // Her step is still there and she signs in; of the flood's steps the newest is kept, the first is gone.
    QVERIFY(await(s->loginBySms(&parent, QStringLiteral("246810"))).succeeded);
    QVERIFY(callFrom(lastCaller, port, "POST", "/PTV1/PcStudents/loginBySms", opened.last(), "verify=246810")
                .contains("\"errorCode\":200"));
    QVERIFY(callFrom(QHostAddress(QStringLiteral("127.0.0.2")), port, "POST", "/PTV1/PcStudents/loginBySms",
        opened.first(), "verify=246810")
                .contains("\"errorCode\":400"));
}

void TestApiServer::smsWaitOutlivesOtherSteps_data()
{
    QTest::addColumn<int>("callers"); // the addresses of the other steps: 127.0.1.x, or Mia's own 127.0.0.1 (0)
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("kind"); // "login" (Leo's SMS login), "reg" (a registration) or "mia" (her own)
    QTest::newRow("256 SMS logins of another student, one from each address") << 256 << 256 << "login";
    QTest::newRow("16 SMS logins of another student from her own address") << 0 << 16 << "login";
    QTest::newRow("256 registrations, one from each address") << 256 << 256 << "reg";
    QTest::newRow("16 registrations from her own address") << 0 << 16 << "reg";
    QTest::newRow("30 SMS logins of hers from another address") << 1 << 30 << "mia";
    QTest::newRow("SMS logins of hers from four other addresses") << 4 << 4 << "mia";
}

void TestApiServer::smsWaitOutlivesOtherSteps()
{
    QFETCH(int, callers);
    QFETCH(int, steps);
    QFETCH(QString, kind);
    // A server of its own, so that no other test's sessions count.
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--verify-code", kPictureCode}, port));
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    TestDevConfig::pointAt(QStringLiteral("https://127.0.0.1:%1").arg(port));

    // Mia has sent her picture's code and waits for the SMS.
    StudentApis *s = StudentApis::instance();
    QObject parent;
    QVERIFY(!fetchPicture().isEmpty());
    QVERIFY(await(s->sendVerificationCode4Login(&parent, QStringLiteral("15500000001"), kPictureCode)).succeeded);

    // Other steps, each opened with a right picture code.
    const QByteArray verify = "&verify=" + kPictureCode.toLatin1();
    for (int i = 0; i < steps; ++i) {
        const QHostAddress from(
            callers == 0 ? QStringLiteral("127.0.0.1") : QStringLiteral("127.0.1.%1").arg(i % callers % 256));
        const QByteArray picture = openedSession(callFrom(from, port, "GET", "/PTV1/Public/verify"));
        QByteArray answer;
        if (kind == QLatin1String("reg"))
            answer = callFrom(from, port, "POST", "/PTV1/PcStudents/regCheck", picture,
                "mobile=1770000" + QByteArray::number(1000 + i) + "&birthday=2017&tjm=" + verify);
        else
            answer = callFrom(from, port, "POST", "/PTV1/Sms/sendVerificationCode4Login", picture,
                (kind == QLatin1String("mia") ? "mobile=15500000001" : "mobile=15500000002") + verify);
        // A mobile keeps a few callers' waits: beyond them other callers are told to wait, none of those ends.
        const bool beyond
            = kind != QLatin1String("reg") && callers > 1 && i % callers >= 3 + int(kind == QLatin1String("login"));
        QVERIFY2(beyond ? messageOf(answer).startsWith(QLatin1String("too many tries"))
                        : answer.contains("\"errorCode\":200"),
            qPrintable(QStringLiteral("step %1 from %2").arg(i).arg(from.toString())));
    }

    // Her step is still there, and her SMS code signs her in.
    QVERIFY(await(s->loginBySms(&parent, QStringLiteral("246810"))).succeeded);
}

void TestApiServer::wrongPictureCodesBoundedByMobile_data()
{
    QTest::addColumn<int>("guessers"); // the addresses the blind guesses come from, 127.0.3.x
    QTest::newRow("from one address") << 1;
    QTest::newRow("each from an address of its own") << 10;
}

void TestApiServer::wrongPictureCodesBoundedByMobile()
{
    QFETCH(int, guessers);
    // A server of its own, so that no other test's guesses count; its clock is the test's.
    const QString clock = m_dir.filePath(QStringLiteral("picture-clock-%1").arg(guessers));
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    QVERIFY(pelto::test::setServerClock(clock, start));
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--verify-code", kPictureCode, "--clock-file", clock}, port));
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    const QByteArray right = "&verify=" + kPictureCode.toLatin1();
    const QByteArray mia = "mobile=15500000001";
    const QByteArray leo = "mobile=15500000002";
    // One step with a fresh picture, as the login window sends it.
    const auto step = [&](const QHostAddress &from, const QByteArray &path, const QByteArray &form) {
        const QByteArray picture = openedSession(callFrom(from, port, "GET", "/PTV1/Public/verify"));
        return picture.isEmpty() ? QByteArray() : callFrom(from, port, "POST", path, picture, form);
    };
    const QByteArray sms = "/PTV1/Sms/sendVerificationCode4Login";
    const QHostAddress guesser(QStringLiteral("127.0.3.1"));

    // Blind guesses at Mia's mobile, a fresh picture for each: the first ten are answered as wrong...
    for (int i = 0; i < 10; ++i) {
        const QHostAddress from(QStringLiteral("127.0.3.%1").arg(1 + i % guessers));
        const QByteArray answer = step(from, sms, mia + "&verify=" + QByteArray::number(1000 + i));
        QVERIFY2(answer.contains("\"errorCode\":410"), answer.constData());
        QCOMPARE(messageOf(answer), QStringLiteral("wrong picture code"));
    }
    // ... then her mobile takes no code for ten minutes, the right one neither, from wherever it comes, and the
    // answer says so: the steps of the reset take the same count.
    for (const QHostAddress &from : {guesser, QHostAddress(QStringLiteral("127.0.3.200"))}) {
        for (const QByteArray &path : {sms, QByteArray("/PTV1/PcStudents/resetPasswordPrepare")}) {
            const QByteArray answer = step(from, path, mia + right);
            QVERIFY2(answer.contains("\"errorCode\":410"), answer.constData());
            QCOMPARE(messageOf(answer), QStringLiteral("too many tries, wait 10 minutes"));
        }
    }
    // Another caller behind the guesser's own address, and others, are not held back on another mobile; nor is a
    // registration of a new one.
    QVERIFY(step(guesser, sms, leo + right).contains("\"errorCode\":200"));
    QVERIFY(step(QHostAddress(QStringLiteral("127.0.3.201")), sms, leo + right).contains("\"errorCode\":200"));
    QVERIFY(step(guesser, "/PTV1/PcStudents/regCheck", "mobile=17700009999&birthday=2017&tjm=" + right)
                .contains("\"errorCode\":200"));

    // Nine minutes on, one is left; once the ten have passed, her right code opens her step again.
    QVERIFY(pelto::test::setServerClock(clock, start + 9 * 60));
    QCOMPARE(messageOf(step(guesser, sms, mia + right)), QStringLiteral("too many tries, wait 1 minute"));
    QVERIFY(pelto::test::setServerClock(clock, start + 10 * 60));
    QVERIFY(step(guesser, sms, mia + right).contains("\"errorCode\":200"));
}

void TestApiServer::smsCodeGuessesBoundedByMobile_data()
{
    QTest::addColumn<QString>("kind"); // the step whose SMS code is guessed
    QTest::newRow("SMS login") << "login";
    QTest::newRow("password reset") << "reset";
    QTest::newRow("registration") << "reg";
}

void TestApiServer::smsCodeGuessesBoundedByMobile()
{
    QFETCH(QString, kind);
    // A server of its own, so that no other test's guesses count; its clock is the test's. Its log is read.
    const QString clock = m_dir.filePath(QStringLiteral("sms-clock-") + kind);
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    QVERIFY(pelto::test::setServerClock(clock, start));
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--verify-code", kPictureCode, "--clock-file", clock}, port));
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    const QByteArray digest = md5Hex(QStringLiteral("fig-12")).toLatin1();
    // The step for the mobile (opened with a right picture code, its SMS code asked for) and the submit of a code.
    const auto open = [&](const QHostAddress &from, const QByteArray &mobile) {
        const QByteArray picture = openedSession(callFrom(from, port, "GET", "/PTV1/Public/verify"));
        const QByteArray verify = "&verify=" + kPictureCode.toLatin1();
        QByteArray answer;
        if (kind == QLatin1String("login"))
            answer = callFrom(
                from, port, "POST", "/PTV1/Sms/sendVerificationCode4Login", picture, "mobile=" + mobile + verify);
        else if (kind == QLatin1String("reset"))
            answer = callFrom(
                from, port, "POST", "/PTV1/PcStudents/resetPasswordPrepare", picture, "mobile=" + mobile + verify);
        else
            answer = callFrom(from, port, "POST", "/PTV1/PcStudents/regCheck", picture,
                "mobile=" + mobile + "&birthday=2017&tjm=" + verify);
        const QByteArray session = openedSession(answer);
        if (kind != QLatin1String("login") && !session.isEmpty()
            && !callFrom(from, port, "POST", "/PTV1/PcStudents/resend", session,
                "mobile=" + mobile + (kind == QLatin1String("reset") ? "&action=reset_pwd" : "&action=reg"))
                    .contains("\"errorCode\":200"))
            return QByteArray();
        return session;
    };
    const auto submit = [&](const QHostAddress &from, const QByteArray &session, const QByteArray &code) {
        if (kind == QLatin1String("login"))
            return callFrom(from, port, "POST", "/PTV1/PcStudents/loginBySms", session, "verify=" + code);
        return callFrom(from, port, "POST",
            kind == QLatin1String("reset") ? "/PTV1/PcStudents/resetPasswordSubmit" : "/PTV1/PcStudents/regSubmit",
            session, "password=" + digest + "&verify=" + code);
    };
    const bool reg = kind == QLatin1String("reg");
    const QByteArray target = reg ? "17700001111" : "15500000001";
    const QByteArray other = reg ? "17700002222" : "15500000002";
    const QHostAddress guesser(QStringLiteral("127.0.5.1"));
    const QHostAddress owner(QStringLiteral("127.0.5.2"));

    // A guesser's step for the mobile, and the mobile's owner's own, from another address.
    const QByteArray guessed = open(guesser, target);
    const QByteArray own = open(owner, target);
    QVERIFY(!guessed.isEmpty() && !own.isEmpty());
    // Ten wrong SMS codes are answered as wrong...
    for (int i = 0; i < 10; ++i)
        QCOMPARE(messageOf(submit(guesser, guessed, QByteArray::number(100000 + i))), QStringLiteral("wrong code"));
    // ... then the mobile takes no SMS code for ten minutes, in any step, the right one neither.
    for (const auto &[from, session] : {std::pair {guesser, guessed}, std::pair {owner, own}}) {
        const QByteArray answer = submit(from, session, "246810");
        QVERIFY2(answer.contains("\"errorCode\":410"), answer.constData());
        QCOMPARE(messageOf(answer), QStringLiteral("too many tries, wait 10 minutes"));
    }
    // Many refused calls, from two callers, write one line each (and no line a call).
    for (int i = 0; i < 20; ++i)
        QVERIFY(submit(i % 2 ? guesser : owner, i % 2 ? guessed : own, "246810").contains("\"errorCode\":410"));
    // Another mobile's step, from the guesser's own address, is not held back.
    QVERIFY(submit(guesser, open(guesser, other), "246810").contains("\"errorCode\":200"));
    // (The server writes each line before its answer: once the last call's line is read, all the others are.)
    const QByteArray last = kind == QLatin1String("login") ? "loginBySms -> errorCode 200"
        : kind == QLatin1String("reset")                   ? "resetPasswordSubmit -> errorCode 200"
                                                           : "regSubmit -> errorCode 200";
    QByteArray log;
    QVERIFY(QTest::qWaitFor(
        [&] {
            log += server.readAllStandardError();
            return log.contains(last);
        },
        10000));
    QCOMPARE(log.count("too many tries"), 2);
    QCOMPARE(log.count("-> errorCode 410"), 10);

    // Once the ten minutes have passed, a new step for the mobile takes the right code.
    QVERIFY(pelto::test::setServerClock(clock, start + 10 * 60));
    QVERIFY(submit(owner, open(owner, target), "246810").contains("\"errorCode\":200"));
}

void TestApiServer::smsWaitsOfOneMobileEndNoOtherCallers()
{
    // A server of its own, so that no other test's steps count; its clock is the test's.
    const QString clock = m_dir.filePath(QStringLiteral("wait-clock"));
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    QVERIFY(pelto::test::setServerClock(clock, start));
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--verify-code", kPictureCode, "--clock-file", clock}, port));
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    const auto step = [&](const QHostAddress &from) {
        const QByteArray picture = openedSession(callFrom(from, port, "GET", "/PTV1/Public/verify"));
        return callFrom(from, port, "POST", "/PTV1/Sms/sendVerificationCode4Login", picture,
            "mobile=15500000001&verify=" + kPictureCode.toLatin1());
    };
    const auto signIn = [&](const QHostAddress &from, const QByteArray &session) {
        return callFrom(from, port, "POST", "/PTV1/PcStudents/loginBySms", session, "verify=246810");
    };

    // Mia waits for her SMS code; pictures solved for her mobile from three other addresses open steps beside
    // hers, and a fourth address is told to wait: no step of another caller ends for it.
    const QHostAddress mia(QStringLiteral("127.0.6.1"));
    const QByteArray miaWait = openedSession(step(mia));
    QVERIFY(!miaWait.isEmpty());
    QList<QByteArray> others;
    for (int i = 2; i <= 4; ++i) {
        others << openedSession(step(QHostAddress(QStringLiteral("127.0.6.%1").arg(i))));
        QVERIFY(!others.last().isEmpty());
    }
    const QHostAddress late(QStringLiteral("127.0.6.5"));
    QCOMPARE(messageOf(step(late)), QStringLiteral("too many tries, wait 10 minutes"));
    QVERIFY(pelto::test::setServerClock(clock, start + 4 * 60));
    QCOMPARE(messageOf(step(late)), QStringLiteral("too many tries, wait 6 minutes"));
    QVERIFY(signIn(mia, miaWait).contains("\"errorCode\":200"));

    // A wait lasts as long as the code it waits for: ten minutes after their steps the others have ended, and
    // the late caller is let in.
    QVERIFY(pelto::test::setServerClock(clock, start + 10 * 60));
    QVERIFY(signIn(QHostAddress(QStringLiteral("127.0.6.2")), others.first()).contains("\"errorCode\":400"));
    const QByteArray lateWait = openedSession(step(late));
    QVERIFY(!lateWait.isEmpty());
    QVERIFY(signIn(late, lateWait).contains("\"errorCode\":200"));
}

void TestApiServer::forgedCookiesForgetNoUsedPicture()
{
    // A server that remembers only eight used pictures, so that a few cookies more than that would push one out.
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--verify-code", kPictureCode, "--used-pictures-kept", "8"}, port));
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    const QByteArray sms = "/PTV1/Sms/sendVerificationCode4Login";
    const QByteArray right = "mobile=15500000002&verify=" + kPictureCode.toLatin1();
    const QHostAddress holder(QStringLiteral("127.0.4.1"));
    const QByteArray used = openedSession(callFrom(holder, port, "GET", "/PTV1/Public/verify"));
    QCOMPARE(used.size(), 64);
    QVERIFY(callFrom(holder, port, "POST", sms, used, right).contains("\"errorCode\":200"));

    // Twenty cookies of pictures the server never drew (its own, with another nonce), from addresses of their own.
    for (int i = 0; i < 20; ++i) {
        QByteArray forged = used;
        forged.replace(0, 8, QByteArray::number(0x10000000 + i, 16));
        const QHostAddress from(QStringLiteral("127.0.4.%1").arg(10 + i));
        QVERIFY(callFrom(from, port, "POST", sms, forged, right).contains("\"errorCode\":410"));
    }
    // The used picture is still known as used.
    QVERIFY(callFrom(holder, port, "POST", sms, used, right).contains("\"errorCode\":410"));
}

void TestApiServer::lineTestFailsOnceInSix()
{
    // The line panel of a develop run shows every icon and a retried line: one answer in six fails.
    QObject parent;
    QList<int> failures;
    for (int i = 0; i < 6; ++i) {
        const Outcome outcome = await(StudentApis::instance()->testNetLink(&parent, i % 5, 3000));
        if (!outcome.succeeded)
            failures.append(outcome.failure.errorCode);
    }
    QCOMPARE(failures, QList<int> {500});
}

void TestApiServer::helpdeskPagesAndChatPictures()
{
    TestDevConfig::pointAt(m_baseUrl, QStringLiteral("teacher"));
    QObject parent;
    QVERIFY(await(TeacherApis::instance()->login(&parent, QStringLiteral("olsen"), QStringLiteral("pelto-olsen-1")))
                .succeeded);

    // 25 problems, ten to a page; the last page holds the rest.
    QStringList ids;
    int unfinished = 0;
    for (int page = 1; page <= 3; ++page) {
        const Outcome outcome = await(StudentApis::instance()->getHelpDeskList(&parent, page, 10));
        QVERIFY(outcome.succeeded);
        HelpdeskMsgPage answer;
        parseHelpdeskMsgListResponse(QJsonDocument::fromJson(outcome.body.toUtf8()).object(), answer);
        QCOMPARE(answer.total, 25);
        QCOMPARE(answer.data.size(), page < 3 ? 10 : 5);
        for (const HelpdeskMsg &problem : answer.data) {
            ids << problem.id;
            unfinished += problem.finish_time == QLatin1String("0") ? 1 : 0;
        }
    }
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 25);
    QCOMPARE(unfinished, 1);
    QVERIFY(!await(StudentApis::instance()->getHelpDeskList(&parent, 0, 10)).succeeded);

    // An uploaded picture is served back under the answered address.
    const QString path = m_dir.filePath(QStringLiteral("chat.png"));
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    QVERIFY(picture.save(path));
    const Outcome uploaded = await(StudentApis::instance()->uploadChatPic(&parent, path));
    QVERIFY(uploaded.succeeded);
    const QString url = dataOf(uploaded.body).value(QStringLiteral("url")).toString();
    QVERIFY2(url.startsWith(m_baseUrl + QStringLiteral("/")), qPrintable(url));
    NetWorkDownloadReplyHolder *download = downloadImage(&parent, url);
    QSignalSpy downloaded(download, &NetWorkDownloadReplyHolder::signal_onSuccess);
    QVERIFY(downloaded.wait(5000));
    QFile original(path);
    QFile copy(downloaded.first().at(1).toString());
    QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), original.readAll());
}

void TestApiServer::everyHandedOutAddressServed_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("Mia") << "student"
                         << "15500000001"
                         << "pelto-mia-1";
    QTest::newRow("Leo") << "student"
                         << "15500000002"
                         << "pelto-leo-1";
    QTest::newRow("teacher") << "teacher"
                             << "olsen"
                             << "pelto-olsen-1";
}

void TestApiServer::everyHandedOutAddressServed()
{
    // Every address of this server in the answers a client reads is served: a page, picture or file
    // the sample data names but the server lacks would open a "not found" window.
    QFETCH(QString, role);
    QFETCH(QString, user);
    QFETCH(QString, password);
    const bool isTeacher = role == QLatin1String("teacher");
    // A server of its own: earlier tests change passwords and recorded steps.
    QProcess server;
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {}, port));
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(port);
    TestDevConfig::pointAt(base, role);
    StudentApis *s = StudentApis::instance();
    TeacherApis *t = TeacherApis::instance();
    QObject parent;
    QSet<QString> addresses;
    QSet<QString> lessonIds;
    const auto read = [&](EntityNetworkReplyHolder *holder) {
        const QString url = holder->replyHolder()->getRequestUrl();
        const Outcome outcome = await(holder);
        if (!outcome.succeeded)
            qWarning().noquote() << url << "failed with" << outcome.failure.errorCode;
        const QJsonValue data = QJsonDocument::fromJson(outcome.body.toUtf8()).object().value(QStringLiteral("data"));
        collectAddresses(data, base, addresses);
        return data;
    };
    const auto readPages = [&](const std::function<EntityNetworkReplyHolder *(int)> &call) {
        int pages = 1;
        for (int page = 1; page <= pages; ++page) {
            const QJsonObject data = read(call(page)).toObject();
            pages = qMin(data.value(QStringLiteral("total_page")).toInt(), 50);
            for (const QJsonValue &lesson : data.value(QStringLiteral("result")).toArray())
                lessonIds.insert(lesson[QLatin1String("id")].toString());
        }
    };

    QVERIFY(!read(isTeacher ? t->login(&parent, user, password) : s->login(&parent, user, password)).isUndefined());
    if (isTeacher) {
        const QJsonValue days
            = read(s->getScheduleByDay(&parent, uint(localDayStart(QDateTime::currentSecsSinceEpoch()))));
        for (const QJsonValue &day : days.toArray()) {
            for (const QJsonValue &lesson : day[QLatin1String("data")].toArray())
                lessonIds.insert(lesson[QLatin1String("class_id")].toString());
        }
        QVERIFY(!lessonIds.isEmpty());
        for (const QString &id : qAsConst(lessonIds)) {
            read(s->getTeacherClassInfo(&parent, id.toInt()));
            read(s->getClassInfo(&parent, id));
            read(t->wakeUpH5(&parent, id.toInt()));
            for (const char *type : {"2", "3"})
                read(s->getWebUrlForClass(&parent, id, QLatin1String(type)));
        }
        read(s->getHelpDeskList(&parent, 1, 20));
    } else {
        read(s->getStudentInfo(&parent));
        read(s->getHomePageData(&parent));
        read(s->getAppBgImgs(&parent));
        read(s->getWebUrl(&parent));
        read(s->getAppConfig(&parent));
        read(s->getAppConfig2(&parent));
        readPages([&](int) { return s->getClassList(&parent); });
        readPages([&](int page) { return s->getClassHistory(&parent, page); });
        readPages([&](int page) { return s->getMakeUpLessons(&parent, page); });
        QVERIFY(!lessonIds.isEmpty());
        for (const int mid : {701, 702, 703}) {
            read(s->getOldVersionPreviewMaterials(&parent, mid));
            read(s->getMicroLesson(&parent, QString::number(mid), QStringLiteral("12"), QStringLiteral("1")));
        }
    }
    QVERIFY(addresses.size() > 10);

    QNetworkAccessManager manager;
    QStringList missing;
    int pending = 0;
    for (const QString &address : qAsConst(addresses)) {
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(address)));
        ++pending;
        // The status is all this needs: media files are not read to their end.
        connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, &manager, [&, reply, address] {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200)
                missing << QStringLiteral("%1 (%2)").arg(address).arg(status);
            --pending;
            reply->deleteLater();
        });
    }
    QVERIFY(QTest::qWaitFor([&] { return pending == 0; }, 30000));
    missing.sort();
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void TestApiServer::userBookByStudent_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("canBook");
    // Mia has no user book, so her course page shows the make-up tab; Leo books his own lessons.
    QTest::newRow("Mia") << "15500000001"
                         << "pelto-mia-1" << false;
    QTest::newRow("Leo") << "15500000002"
                         << "pelto-leo-1" << true;
}

void TestApiServer::userBookByStudent()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, canBook);
    QProcess server;
    const auto stop = qScopeGuard([&server] {
        server.kill();
        server.waitForFinished(5000);
    });
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {}, port));
    TestDevConfig::pointAt(QStringLiteral("https://127.0.0.1:%1").arg(port));
    QObject parent;
    QVERIFY(await(StudentApis::instance()->login(&parent, user, password)).succeeded);
    const Outcome outcome = await(StudentApis::instance()->checkUserCanBookCls(&parent));
    QVERIFY(outcome.succeeded);
    const QJsonValue flag = dataOf(outcome.body).value(QStringLiteral("can_book_cls"));
    QVERIFY(flag.isBool());
    QCOMPARE(flag.toBool(), canBook);
}

void TestApiServer::commentsOnlyOnOwnLessons()
{
    QObject parent;
    StudentApis *s = StudentApis::instance();
    // Mia (20001) is no student of 50004, Leo's lesson.
    QVERIFY(await(s->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1"))).succeeded);
    const Outcome foreign = await(s->saveComment(&parent, QStringLiteral("50004"), 5, QStringLiteral("great")));
    QVERIFY(!foreign.succeeded);
    QCOMPARE(foreign.failure.errorCode, 404);
    QVERIFY(await(s->saveComment(&parent, QStringLiteral("50003"), 5, QStringLiteral("great"))).succeeded);
}

void TestApiServer::webLaunchTokenOfTheClassMembers()
{
    // A server of its own: the tokens of its run are in its data folder.
    QProcess server;
    quint16 port = 0;
    const QString dataDir = m_dir.filePath(QStringLiteral("token-server"));
    QVERIFY(startOwnServer(server, {"--data-dir", dataDir}, port));
    TestDevConfig::pointAt(QStringLiteral("https://127.0.0.1:%1").arg(port));
    QFile file(dataDir + QStringLiteral("/web-launch-tokens"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QHash<QString, QString> tokens;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            tokens.insert(QString::fromUtf8(parts.at(0)), QString::fromUtf8(parts.at(1)));
    }
    const QString token = tokens.value(QStringLiteral("50001"));
    QVERIFY(token.size() >= 32);
    QVERIFY(token != tokens.value(QStringLiteral("50002")));
    QVERIFY(!token.contains(QLatin1String("50001")));

    QObject parent;
    StudentApis *s = StudentApis::instance();
    // Leo is no member of 50001: even its right token is refused, as if there were no such class.
    QVERIFY(await(s->login(&parent, QStringLiteral("15500000002"), QStringLiteral("pelto-leo-1"))).succeeded);
    QCOMPARE(await(s->checkWebLauncherToken(&parent, token, QStringLiteral("50001"))).failure.errorCode, 404);
    QVERIFY(await(s->login(&parent, QStringLiteral("15500000001"), QStringLiteral("pelto-mia-1"))).succeeded);
    QCOMPARE(await(s->checkWebLauncherToken(&parent, QStringLiteral("web-launch-50001"), QStringLiteral("50001")))
                 .failure.errorCode,
        410);
    QCOMPARE(await(s->checkWebLauncherToken(&parent, tokens.value(QStringLiteral("50002")), QStringLiteral("50001")))
                 .failure.errorCode,
        410);
    QVERIFY(await(s->checkWebLauncherToken(&parent, token, QStringLiteral("50001"))).succeeded);
    server.kill();
    server.waitForFinished(5000);
}

void TestApiServer::slowUploadStarvesNoOne()
{
    // One connection pushes an unfinished body of 31 MB; a request on another connection is still
    // answered (one connection holds at most 20 MB of the 64 MB all may hold).
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {}, port));
    QSslSocket hog;
    hog.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QVERIFY2(hog.waitForEncrypted(5000), qPrintable(hog.errorString()));
    hog.write("POST /PTV1/Public/kv HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 60000000\r\n\r\n");
    const QByteArray chunk(256 * 1024, 'x');
    qint64 sent = 0;
    QDeadlineTimer guard(60000);
    while (sent < 31LL * 1024 * 1024 && hog.state() == QAbstractSocket::ConnectedState && !guard.hasExpired()) {
        if (hog.bytesToWrite() < chunk.size()) {
            hog.write(chunk);
            sent += chunk.size();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QSslSocket other;
    other.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QVERIFY2(other.waitForEncrypted(5000), qPrintable(other.errorString()));
    other.write("GET /PTV1/Config/getAll HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QVERIFY(QTest::qWaitFor(
        [&] { return other.bytesAvailable() > 0 || other.state() != QAbstractSocket::ConnectedState; }, 30000));
    QVERIFY(other.readAll().startsWith("HTTP/1.1 200"));
    server.kill();
    server.waitForFinished(5000);
}

void TestApiServer::chunkedBodyRefused()
{
    // Taken as an empty body, the chunks would be read as the next request.
    QSslSocket socket;
    const QUrl base(m_baseUrl);
    socket.connectToHostEncrypted(base.host(), quint16(base.port()));
    QVERIFY2(socket.waitForEncrypted(5000), qPrintable(socket.errorString()));
    socket.write("POST /PTV1/Public/kv HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "9\r\nkey=value\r\n0\r\n\r\n");
    QVERIFY(QTest::qWaitFor(
        [&] { return socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState; }, 10000));
    const QByteArray answer = socket.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.1 400"), answer.left(40).constData());
}

void TestApiServer::slowRequestHeadClosed()
{
    // A head sent a line at a time keeps the connection from being idle, but not for longer than the head limit.
    QProcess server;
    quint16 port = 0;
    QVERIFY(startOwnServer(server, {"--idle-timeout-ms", "60000", "--head-timeout-ms", "300"}, port));
    QSslSocket socket;
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QVERIFY2(socket.waitForEncrypted(5000), qPrintable(socket.errorString()));
    QSignalSpy closed(&socket, &QAbstractSocket::disconnected);
    socket.write("GET /PTV1/Config/getAll HTTP/1.1\r\n");
    for (int i = 0; i < 200 && closed.isEmpty(); ++i) {
        socket.write("X-Slow: 1\r\n");
        closed.wait(100);
    }
    QCOMPARE(closed.size(), 1);
    QVERIFY(!socket.readAll().startsWith("HTTP/1.1"));
    server.kill();
    server.waitForFinished(5000);
}

PELTO_QTEST_GUILESS_MAIN(TestApiServer)
#include "tst_apiserver.moc"
