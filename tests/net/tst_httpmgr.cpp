/*
 * Runs the HTTP manager singleton against a local server that records what arrives, and compares
 * both the recorded requests and the reply holders with what is expected. The usual path is:
 * choose a role, call the manager, run the event loop in waitForEnd, then inspect the server's
 * last request. The server is replaced for each data row, while the manager, the application
 * proxy, the link type and the stored configuration are process-wide, so a test that changes them
 * depends on cleanup or its own restore step. The last tests check the helper functions for
 * digests, local file names and API names without sending a request.
 */
#include "core/ConfigFile.h"
#include "core/Paths.h"
#include "net/ApiHost.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

using StringMap = QMap<QString, QString>;
// The macro needs the alias, because the comma in the bare map type would split it into two macro
// arguments. The metatype is what addColumn and QFETCH use to carry whole maps as test data.
Q_DECLARE_METATYPE(StringMap)

namespace {

// Runs the event loop until the holder has finished, failed or been aborted.
bool waitForEnd(NetWorkReplyHolder *holder, int timeoutMs = 5000)
{
    // The spies only see signals emitted from here on. Call this before the event loop gets a
    // chance to run after starting a request; a request that ended earlier would go unnoticed and
    // the wait would last until the timeout.
    QSignalSpy finished(holder, &NetWorkReplyHolder::signal_onFinish);
    QSignalSpy failed(holder, &NetWorkReplyHolder::signal_onFailure);
    QSignalSpy aborted(holder, &NetWorkReplyHolder::signal_onAbort);
    (void)QTest::qWaitFor([&] { return finished.count() + failed.count() + aborted.count() > 0; }, timeoutMs);
    // The result of the wait is dropped because the finish count decides. False therefore covers a
    // timeout as well as a failure or an abort that came without a finish.
    return finished.count() > 0;
}

QByteArray md5Of(const QByteArray &bytes)
{
    // Gives lower-case hex computed by Qt directly, as an independent reference for the digests
    // made by the code under test.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // QVERIFY returns from this helper only. The test is marked as failed, but the calling
    // function continues with its next line.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The write may still be buffered here. The QFile destructor closes and flushes it on return,
    // so callers can read the file straight away.
    file.write(content);
}

} // namespace

// Qt Test runs the slots in the order declared, and a slot ending in _data supplies the rows for
// the slot of the same name. init and cleanup surround every row, not just every function.
class TestHttpMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void getShapes_data();
    void getShapes();
    void postBodySortedAndEncoded();
    void postAddsSourceDespiteQuery();
    void multipartUpload();
    void uploadOfMissingFileStillSent();
    void contentTypes_data();
    void contentTypes();
    void downloadShapes_data();
    void downloadShapes();
    void downloadOfPresentFile();
    void downloadRefusesLocalAddresses_data();
    void downloadRefusesLocalAddresses();
    void rangedDownload_data();
    void rangedDownload();
    void fixedAddressLineVerifiesApiHostName();
    void sessionCookieStored();
    void sessionCookieRestoredAfterRestart_data();
    void sessionCookieRestoredAfterRestart();
    void keptSessionGivesWayToASignIn_data();
    void keptSessionGivesWayToASignIn();
    void trackGetCarriesNoCookie();
    void debugProxyOverride();
    void secretsNeverLogged();

    void md5HexOfUtf8();
    void localFileNames_data();
    void localFileNames();
    void apiNames_data();
    void apiNames();

private:
    // Null between cleanup and the next init. Addresses must be taken from it inside the running
    // test, since each row gets a new server.
    std::unique_ptr<LocalHttpServer> m_server;
    // Shared by the whole run, so files written by one test are still there for later ones. Tests
    // must not assume that it is empty.
    QTemporaryDir m_dir;
};

void TestHttpMgr::initTestCase()
{
    qRegisterMetaType<StringMap>();
    // A failure here makes Qt Test skip the test functions, so they can rely on a usable
    // directory.
    QVERIFY(m_dir.isValid());
}

void TestHttpMgr::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->isListening());
    // Answers the paths for which a test has set no reply of its own, so tests that only look at
    // the request need no preparation.
    m_server->setFallback([](const HttpRecordedRequest &) { return HttpCannedAnswer::json(R"({"errorCode":200})"); });
    HttpMgr::instance()->init();
}

void TestHttpMgr::cleanup()
{
    m_server.reset();
    TestServices::reset<HttpMgr>();
    TestDevConfig::reset();
    // Undoes the link type 4 set by the fixed address test. cleanup also runs after a failed row,
    // so the setting can't leak into the next one even if that test returns early.
    setNetLinkType(0);
}

void TestHttpMgr::cleanupTestCase()
{
    // This slot still runs while the application object exists, so the manager and its Qt network
    // objects are gone before the application is.
    Singleton<HttpMgr>::destroy();
}

void TestHttpMgr::getShapes_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<StringMap>("params");
    // The raw request target as the server must receive it, so the order and the percent encoding
    // of the query count too.
    QTest::addColumn<QByteArray>("target");
    // What the caller's own map must hold after the call, not just what goes over the wire.
    QTest::addColumn<StringMap>("sentParams");
    QTest::addColumn<bool>("noSourceWarning");

    const StringMap none;
    QTest::newRow("no query, no params") << "student"
                                         << "/PTV1/a" << none << QByteArray("/PTV1/a?source=12")
                                         << StringMap {{"source", "12"}} << false;
    // The parameters go out in key order, not in the order given: zeta and alpha are passed in,
    // source joins them, and the query reads alpha, source, zeta. The blank in "x y" becomes %20,
    // not a plus sign.
    QTest::newRow("params sorted, source added")
        << "student"
        << "/PTV1/a" << StringMap {{"zeta", "1"}, {"alpha", "x y"}}
        << QByteArray("/PTV1/a?alpha=x%20y&source=12&zeta=1")
        << StringMap {{"zeta", "1"}, {"alpha", "x y"}, {"source", "12"}} << false;
    QTest::newRow("teacher source") << "teacher"
                                    << "/PTV1/a" << none << QByteArray("/PTV1/a?source=13")
                                    << StringMap {{"source", "13"}} << false;
    // A source given by the caller wins: 99 stays and the student's 12 is not put in its place.
    QTest::newRow("source kept") << "student"
                                 << "/PTV1/a" << StringMap {{"source", "99"}} << QByteArray("/PTV1/a?source=99")
                                 << StringMap {{"source", "99"}} << false;
    QTest::newRow("query in URL, no params: unchanged")
        << "student"
        << "/PTV1/a?x=1&y=2" << none << QByteArray("/PTV1/a?x=1&y=2") << none << true;
    // Parameters replace the query of the URL instead of extending it, so x=1 is lost. Because the
    // URL had a query, no source is added either, and only k=v is sent.
    QTest::newRow("query in URL replaced by params, no source")
        << "student"
        << "/PTV1/a?x=1" << StringMap {{"k", "v"}} << QByteArray("/PTV1/a?k=v") << StringMap {{"k", "v"}} << true;
}

void TestHttpMgr::getShapes()
{
    QFETCH(QString, role);
    QFETCH(QString, pathAndQuery);
    QFETCH(StringMap, params);
    QFETCH(QByteArray, target);
    QFETCH(StringMap, sentParams);
    QFETCH(bool, noSourceWarning);
    // Must come before the request, because the role decides the source value: 12 for student, 13
    // for teacher.
    TestDevConfig::useBuiltin(QStringLiteral("master"), role);

    // Has to exist before the call, or a warning logged while the request is being built would be
    // missed.
    MessageCapture capture;
    const QString url = m_server->url(pathAndQuery);
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->get(url, params, 0));
    QVERIFY(holder);
    // The map is an in-out argument: get adds the source to the caller's own copy. Code that
    // reuses a map for a second request passes the added key along.
    QCOMPARE(params, sentParams);
    QCOMPARE(holder->getParams(), sentParams);
    QCOMPARE(holder->getRequestUrl(), url);
    // The type codes expected in these tests are 0 for get, 1 for post, 2 for upload and 3 for
    // both kinds of download.
    QCOMPARE(holder->getRequestType(), 0);
    QCOMPARE(holder->getTimeoutMs(), 0);
    QVERIFY(waitForEnd(holder.get()));

    QCOMPARE(m_server->requestCount(), 1);
    const HttpRecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, target);
    QVERIFY(!request.hasHeader("Content-Type"));
    QCOMPARE(capture.hasMessage(QtWarningMsg, QStringLiteral("url no source")), noSourceWarning);
}

void TestHttpMgr::postBodySortedAndEncoded()
{
    StringMap params {{"name", "a b&c=d"}, {"plus", "1+1"}, {"pct", "100%25"}, {"cn", "中文"}, {"empty", ""}};
    // post adds the source to params, so this copy keeps what was really given for the comparison
    // at the end.
    const StringMap original = params;
    std::unique_ptr<NetWorkReplyHolder> holder(
        HttpMgr::instance()->post(m_server->url("/PTV1/Login/login"), params, 10000));
    QVERIFY(holder);
    QCOMPARE(holder->getRequestType(), 1);
    QCOMPARE(holder->getTimeoutMs(), 10000);
    // No role is chosen in this test, so this also fixes 12 as the source for the default
    // configuration.
    QCOMPARE(params.value("source"), QStringLiteral("12"));
    QVERIFY(waitForEnd(holder.get()));

    const HttpRecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/PTV1/Login/login"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Each value is encoded exactly once. The percent sign in "100%25" becomes %25 and the digits
    // stay, giving 100%2525; the plus in "1+1" becomes %2B. An empty value keeps its key and
    // equals sign.
    QCOMPARE(request.body,
        QByteArray("cn=%E4%B8%AD%E6%96%87&empty=&name=a%20b%26c%3Dd&pct=100%2525&plus=1%2B1"
                   "&source=12"));
    // What the server decodes is exactly what was given: "+" is not a blank, "%25" not an escape.
    for (auto it = original.constBegin(); it != original.constEnd(); ++it)
        QCOMPARE(request.formValue(it.key()), it.value());
}

void TestHttpMgr::postAddsSourceDespiteQuery()
{
    // Unlike get, post leaves the query in the URL alone and puts the parameters in the body. A
    // query therefore doesn't stop the source from being added: a given 7 is kept, and an empty
    // map yields source=12.
    StringMap params {{"source", "7"}};
    std::unique_ptr<NetWorkReplyHolder> kept(HttpMgr::instance()->post(m_server->url("/PTV1/a?x=1"), params, 0));
    QVERIFY(waitForEnd(kept.get()));
    QCOMPARE(m_server->lastRequest().target, QByteArray("/PTV1/a?x=1"));
    QCOMPARE(m_server->lastRequest().body, QByteArray("source=7"));

    StringMap empty;
    std::unique_ptr<NetWorkReplyHolder> added(HttpMgr::instance()->post(m_server->url("/PTV1/a?x=1"), empty, 0));
    QVERIFY(waitForEnd(added.get()));
    QCOMPARE(m_server->lastRequest().body, QByteArray("source=12"));
}

void TestHttpMgr::multipartUpload()
{
    const QString path = m_dir.filePath(QStringLiteral("photo.JPG"));
    // The bytes are not valid UTF-8 and contain a line break followed by dashes, much like a
    // multipart delimiter. Treating the file as text or splitting it at such a line would make the
    // body comparison fail.
    const QByteArray content = QByteArray("\xff\xd8\xff\xe0 not really a picture \r\n--boundary?\r\n", 40);
    writeFile(path, content);

    StringMap params {{"b", "2"}, {"a", "中"}};
    std::unique_ptr<NetWorkReplyHolder> holder(
        HttpMgr::instance()->upload(m_server->url("/PTV1/Upload/img"), QStringLiteral("file"), path, params));
    QVERIFY(holder);
    QCOMPARE(holder->getRequestType(), 2);
    // upload is called without a timeout, and the holder reports that as -1, which differs from
    // the 0 that get and post pass through.
    QCOMPARE(holder->getTimeoutMs(), -1);
    QCOMPARE(holder->getFileControlName(), QStringLiteral("file"));
    QCOMPARE(holder->getFilePath(), path);
    QCOMPARE(holder->getParams(), (StringMap {{"a", "中"}, {"b", "2"}, {"source", "12"}}));
    QVERIFY(waitForEnd(holder.get()));

    const HttpRecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QVERIFY2(request.header("Content-Type").startsWith("multipart/form-data; boundary="),
        request.header("Content-Type").constData());
    // One file part plus the fields a, b and source, the last one added by the manager.
    QCOMPARE(request.parts.size(), 4);
    const HttpRecordedPart file = request.parts.at(0);
    // The comparison is byte for byte: the file part has no blanks after the semicolons, while the
    // field parts below have one. The name sent is the bare file name without its directory.
    QCOMPARE(file.header("Content-Disposition"), QByteArray(R"(form-data;name="file";filename="photo.JPG")"));
    QCOMPARE(file.contentType(), QByteArray("image/jpeg"));
    QCOMPARE(file.body, content);
    const QStringList names {"a", "b", "source"};
    const QByteArrayList values {"中", "2", "12"};
    for (int i = 0; i < names.size(); ++i) {
        // Part 0 is the file, so field i sits at i + 1. The fields follow in key order although b
        // was given first.
        const HttpRecordedPart part = request.parts.at(i + 1);
        QCOMPARE(
            part.header("Content-Disposition"), QStringLiteral("form-data; name=\"%1\"").arg(names.at(i)).toUtf8());
        QCOMPARE(part.body, values.at(i));
    }
}

void TestHttpMgr::uploadOfMissingFileStillSent()
{
    MessageCapture capture;
    StringMap params;
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->upload(
        m_server->url("/PTV1/Upload/img"), QStringLiteral("file"), m_dir.filePath("missing.png"), params));
    QVERIFY(holder);
    // Checked before the event loop runs, so the message has to come from the upload call itself
    // and not from a later network step.
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("open file failed")));
    QVERIFY(waitForEnd(holder.get()));
    // Qt gives up on the unreadable body and sends the request without one.
    QCOMPARE(m_server->requestCount(), 1);
    QCOMPARE(m_server->lastRequest().method, QByteArray("POST"));
}

void TestHttpMgr::contentTypes_data()
{
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("contentType");
    // The one critical message expected, or empty if there must be none.
    QTest::addColumn<QString>("critical");
    QTest::newRow("JPG upper case") << "/x/photo.JPG"
                                    << "image/jpeg"
                                    << "";
    QTest::newRow("jpeg") << "a.jpeg"
                          << "image/jpeg"
                          << "";
    QTest::newRow("png") << "a.png"
                         << "image/png"
                         << "";
    QTest::newRow("gif") << "a.gif"
                         << "image/gif"
                         << "";
    QTest::newRow("zip") << "logs.zip"
                         << "application/zip"
                         << "";
    QTest::newRow("txt") << "a.Txt"
                         << "text/plain"
                         << "";
    QTest::newRow("no suffix") << "/x/notes"
                               << "application/octet-stream"
                               << "no suffix";
    // Only the last suffix counts: a.tar.gz is looked up as gz, which is unknown, so the general
    // binary type is used and the message names gz.
    QTest::newRow("unknown suffix") << "a.tar.gz"
                                    << "application/octet-stream"
                                    << "can't find content type with suffix:gz";
}

void TestHttpMgr::contentTypes()
{
    QFETCH(QString, filePath);
    QFETCH(QString, contentType);
    QFETCH(QString, critical);
    MessageCapture capture;
    QCOMPARE(HttpMgr::instance()->guessFileContentType(filePath), contentType);
    // Compares the complete list, so an extra critical message fails the row as surely as a
    // missing one.
    QCOMPARE(capture.messages(QtCriticalMsg), critical.isEmpty() ? QStringList() : QStringList {critical});
}

void TestHttpMgr::downloadShapes_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("pathAndQuery");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("acceptEncoding");
    // A download drops the query of the URL and sends only the source. This differs from get,
    // which leaves such a URL unchanged when there are no parameters.
    QTest::newRow("query replaced by source")
        << "student"
        << "/files/a.png?x=1&y=2" << QByteArray("/files/a.png?source=12") << QByteArray("identity");
    QTest::newRow("teacher") << "teacher"
                             << "/files/a.zip" << QByteArray("/files/a.zip?source=13") << QByteArray("identity");
    // A path that ends in verify, in any letter case, asks for gzip; the other rows ask for
    // identity. The next row shows that the word alone is not enough, since verify.png still gets
    // identity.
    QTest::newRow("verify code, any case")
        << "student"
        << "/PTV1/public/VERIFY" << QByteArray("/PTV1/public/VERIFY?source=12") << QByteArray("gzip");
    QTest::newRow("verify picture file") << "student"
                                         << "/img/verify.png" << QByteArray("/img/verify.png?source=12")
                                         << QByteArray("identity");
}

void TestHttpMgr::downloadShapes()
{
    QFETCH(QString, role);
    QFETCH(QString, pathAndQuery);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, acceptEncoding);
    TestDevConfig::useBuiltin(QStringLiteral("master"), role);
    m_server->setFallback([](const HttpRecordedRequest &) { return HttpCannedAnswer(200, "bytes"); });

    const QString url = m_server->url(pathAndQuery);
    std::unique_ptr<NetWorkReplyHolder> holder(HttpMgr::instance()->download(url, m_dir.path()));
    QVERIFY(holder);
    // A null reply would mean that the file was taken as already present and nothing was sent.
    QVERIFY(holder->reply());
    QCOMPARE(holder->getRequestType(), 3);
    QCOMPARE(holder->getDownloadPath(), m_dir.path());
    QCOMPARE(holder->getRequestUrl(), url);
    QCOMPARE(holder->getParams(), (StringMap {{"source", role == "student" ? "12" : "13"}}));
    // Both spies must be attached before waitForEnd runs the event loop, because the data and
    // success signals are emitted during that wait.
    QSignalSpy chunks(holder.get(), &NetWorkReplyHolder::signal_readyRead);
    QSignalSpy success(holder.get(), &NetWorkReplyHolder::signal_onSuccess);
    QVERIFY(waitForEnd(holder.get()));
    QCOMPARE(m_server->lastRequest().target, target);
    QCOMPARE(m_server->lastRequest().header("Accept-Encoding"), acceptEncoding);
    // A download's bytes go to the download holder, not into the answer text.
    QByteArray received;
    // The body may arrive in several pieces, and how it is split is not fixed, so the pieces are
    // joined before comparing.
    for (const auto &args : chunks)
        received += args.at(0).toByteArray();
    QCOMPARE(received, QByteArray("bytes"));
    QCOMPARE(success.count(), 1);
    QCOMPARE(success.at(0).at(0).toString(), QString());
}

void TestHttpMgr::downloadOfPresentFile()
{
    const QString url = m_server->url("/files/present.png");
    // Built with the helper that gives a URL its local name. The manager has to look for the file
    // under the same name, or it would not find the one written here.
    const QString path = localFilePathForUrl(url, m_dir.path());

    writeFile(path, "x");
    std::unique_ptr<NetWorkReplyHolder> present(HttpMgr::instance()->download(url, m_dir.path()));
    QVERIFY(present);
    // The holder exists but has no network reply, so callers must check reply() before using it.
    QVERIFY(!present->reply());
    QCOMPARE(present->getDownloadPath(), m_dir.path());
    QSignalSpy started(present.get(), &NetWorkReplyHolder::signal_onStart);
    // The start signal comes only after download has returned, which gives the caller time to
    // connect to the holder. If it were emitted inside the call, this spy would miss it and the
    // wait would fail.
    QVERIFY(started.wait(2000));
    QCOMPARE(m_server->requestCount(), 0);

    // An empty file counts as absent and is fetched again.
    writeFile(path, QByteArray());
    MessageCapture capture;
    std::unique_ptr<NetWorkReplyHolder> empty(HttpMgr::instance()->download(url, m_dir.path()));
    QVERIFY(empty->reply());
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("filePath:%1, file size is 0").arg(path)));
    QVERIFY(m_server->waitForRequests(1));
}

void TestHttpMgr::downloadRefusesLocalAddresses_data()
{
    // Download addresses come from servers and peers; the network manager itself would read these.
    QTest::addColumn<QString>("url");
    QTest::newRow("file address") << "file:///etc/passwd";
    QTest::newRow("file address with a host") << "file://localhost/etc/hostname";
    QTest::newRow("resource") << "qrc:/qss/main.qss";
    QTest::newRow("data address") << "data:text/plain,aGk=";
    QTest::newRow("plain path") << "/etc/passwd";
    // The scheme is right but the host is empty, so checking the scheme alone would let it
    // through. The ftp row is the reverse: it has a host but the wrong scheme.
    QTest::newRow("http without a host") << "http:/etc/passwd";
    QTest::newRow("ftp") << "ftp://127.0.0.1/a.png";
}

void TestHttpMgr::downloadRefusesLocalAddresses()
{
    QFETCH(QString, url);
    // Earlier tests leave files in the shared directory, so the listing is compared with its
    // earlier state and not with an empty one.
    const QStringList before = QDir(m_dir.path()).entryList(QDir::Files);
    MessageCapture capture;
    QVERIFY(!HttpMgr::instance()->download(url, m_dir.path()));
    // The range 0 to 9 is valid, so a null result here can only come from the address. Each of the
    // two calls must log its own warning, which makes 2 below.
    QVERIFY(!HttpMgr::instance()->downloadWithContinue(url, 0, 9, QString(), m_dir.path()));
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("download refused, not a web address")).size(), 2);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), before);
}

void TestHttpMgr::rangedDownload_data()
{
    QTest::addColumn<quint64>("from");
    QTest::addColumn<quint64>("to");
    QTest::addColumn<QString>("ifRange");
    QTest::addColumn<QByteArray>("range");
    QTest::newRow("range with If-Range") << quint64(1024) << quint64(4095) << "Wed, 21 Oct 2015 07:28:00 GMT"
                                         << QByteArray("bytes=1024-4095");
    // Both ends of an HTTP range are inclusive, so 5 to 5 is one byte and 1024 to 4095 is 3072
    // bytes. Equal ends are therefore valid.
    QTest::newRow("one byte, no If-Range") << quint64(5) << quint64(5) << "" << QByteArray("bytes=5-5");
    // The empty range header marks the row in which the call must return null and send nothing.
    QTest::newRow("to before from") << quint64(6) << quint64(5) << "" << QByteArray();
}

void TestHttpMgr::rangedDownload()
{
    QFETCH(quint64, from);
    QFETCH(quint64, to);
    QFETCH(QString, ifRange);
    QFETCH(QByteArray, range);
    MessageCapture capture;
    const QString url = m_server->url("/installer/setup.exe?sign=abc");
    std::unique_ptr<NetWorkReplyHolder> holder(
        HttpMgr::instance()->downloadWithContinue(url, from, to, ifRange, m_dir.path()));
    if (range.isEmpty()) {
        QVERIFY(!holder);
        QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("range error")));
        return;
    }
    QVERIFY(holder);
    QCOMPARE(holder->getRequestType(), 3);
    QCOMPARE(holder->getParams(), StringMap());
    QCOMPARE(holder->getDownloadPath(), m_dir.path());
    QVERIFY(waitForEnd(holder.get()));
    const HttpRecordedRequest request = m_server->lastRequest();
    // Unlike a plain download, the URL goes out untouched: sign=abc stays and no source is added.
    // The empty parameter map of the holder agrees with that.
    QCOMPARE(request.target, QByteArray("/installer/setup.exe?sign=abc"));
    QCOMPARE(request.header("Range"), range);
    QCOMPARE(request.hasHeader("If-Range"), !ifRange.isEmpty());
    QCOMPARE(request.header("If-Range"), ifRange.toUtf8());
    QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
}

void TestHttpMgr::fixedAddressLineVerifiesApiHostName()
{
    // The requests are only looked at, never meant to go out: the local server stands in as the
    // proxy, so neither the fixed address nor a name server is ever reached.
    const QNetworkProxy original = QNetworkProxy::applicationProxy();
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server->port()));
    // QVERIFY and QCOMPARE return from the function on failure, so the restore has to be tied to
    // the scope. The proxy applies to the whole application and would otherwise affect later
    // tests.
    auto restoreProxy = qScopeGuard([&] { QNetworkProxy::setApplicationProxy(original); });
    TestDevConfig::useBuiltin(QStringLiteral("master"), QStringLiteral("student"));
    // Must be set before getUrl is called, since the link type decides which host ends up in the
    // URL.
    setNetLinkType(4);
    StringMap params;
    std::unique_ptr<NetWorkReplyHolder> fixed(
        HttpMgr::instance()->post(::getUrl("/PTV1/Login/login", true), params, 0));
    QVERIFY(fixed && fixed->reply());
    QCOMPARE(fixed->reply()->request().url().host(), QStringLiteral("203.0.113.12"));
    // The URL holds an IP address, but the certificate has to be checked against the API host
    // name, so that name is set on the request separately.
    QCOMPARE(fixed->reply()->request().peerVerifyName(), mainApiHostName());

    setNetLinkType(0);
    std::unique_ptr<NetWorkReplyHolder> main(HttpMgr::instance()->get(::getUrl("/PTV1/a", true), params, 0));
    QVERIFY(main && main->reply());
    // With a normal host name the field stays empty, and Qt then checks the certificate against
    // the host of the URL.
    QCOMPARE(main->reply()->request().peerVerifyName(), QString());
    fixed->abort();
    main->abort();
}

void TestHttpMgr::sessionCookieStored()
{
    // Two cookies are set in one answer, so the manager has to pick the session cookie by name and
    // not simply take the first.
    m_server->reply("/PTV1/Login/login",
        HttpCannedAnswer::json(R"({"errorCode":200})")
            .withHeader("Set-Cookie", "other=1; path=/")
            .withHeader("Set-Cookie", "PHPSESSID=sess-abc123; path=/"));
    StringMap params;
    MessageCapture capture;
    std::unique_ptr<NetWorkReplyHolder> login(HttpMgr::instance()->post(m_server->url("/PTV1/Login/login"), params, 0));
    QVERIFY(waitForEnd(login.get()));
    QCOMPARE(HttpMgr::instance()->getPhpSessionId(), QStringLiteral("sess-abc123"));

    // Every later request of the manager carries the cookie; a lower-case name from the server
    // also counts, and the last one wins.
    m_server->reply("/PTV1/b",
        HttpCannedAnswer::json(R"({"errorCode":200})").withHeader("Set-Cookie", "phpsessid=sess-def456; path=/"));
    std::unique_ptr<NetWorkReplyHolder> next(HttpMgr::instance()->get(m_server->url("/PTV1/b"), params, 0));
    QVERIFY(waitForEnd(next.get()));
    // This request left before its own answer arrived, so it carries the first session id. The new
    // id from the answer shows up only in getPhpSessionId on the next line.
    QCOMPARE(m_server->lastRequest().cookie("PHPSESSID"), QByteArray("sess-abc123"));
    QCOMPARE(HttpMgr::instance()->getPhpSessionId(), QStringLiteral("sess-def456"));

    // Shows that the cookie was logged at all. Without it the two checks below would also pass if
    // nothing had been written.
    QVERIFY(capture.contains(QStringLiteral("phpsessionid:name:PHPSESSID, value:")));
    QVERIFY2(!capture.contains(QStringLiteral("sess-abc123")), qPrintable(capture.text()));
    QVERIFY2(!capture.contains(QStringLiteral("sess-def456")), qPrintable(capture.text()));
}

void TestHttpMgr::sessionCookieRestoredAfterRestart_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("isAppRestart");
    QTest::addColumn<bool>("restored");
    // A kept session comes back only when both conditions hold: the student role and a restart.
    // The other two rows each break one of them.
    QTest::newRow("student after restart") << "student" << true << true;
    QTest::newRow("student, plain start") << "student" << false << false;
    QTest::newRow("teacher after restart") << "teacher" << true << false;
}

void TestHttpMgr::sessionCookieRestoredAfterRestart()
{
    QFETCH(QString, role);
    QFETCH(bool, isAppRestart);
    QFETCH(bool, restored);
    ConfigFile::setValue(ConfigKeys::kPhpSessId, QStringLiteral("kept-7f3a"), ConfigKeys::kGroupSessId);
    // Points getUrl at the local server. It comes before the restore because the restored cookie
    // is tied to that host, as the domain in the log line shows.
    TestDevConfig::pointAt(m_server->baseUrl(), role);
    // Dropping the singleton imitates a new process: the next instance() call starts without the
    // cookies of the old one, so a session can only come from the configuration.
    Singleton<HttpMgr>::destroy();

    MessageCapture capture;
    HttpMgr::instance()->restoreSessionAfterRestart(isAppRestart);
    StringMap params;
    std::unique_ptr<NetWorkReplyHolder> first(HttpMgr::instance()->get(::getUrl("/PTV1/a", false), params, 0));
    QVERIFY(waitForEnd(first.get()));
    QCOMPARE(m_server->lastRequest().cookie("PHPSESSID"), restored ? QByteArray("kept-7f3a") : QByteArray());
    QCOMPARE(HttpMgr::instance()->getPhpSessionId(), restored ? QStringLiteral("kept-7f3a") : QString());
    // The log gives only the length of the value: "kept-7f3a" has 9 characters.
    QCOMPARE(capture.contains(QStringLiteral("PHPSESSID ,value= <set, 9 chars> ,domain= 127.0.0.1 ,ret= 1")), restored);
    QVERIFY2(!capture.contains(QStringLiteral("kept-7f3a")), qPrintable(capture.text()));
}

void TestHttpMgr::keptSessionGivesWayToASignIn_data()
{
    QTest::addColumn<QString>("kept"); // the session id the run before kept; empty: none
    QTest::newRow("nothing kept") << QString();
    QTest::newRow("a kept session the server no longer knows") << QStringLiteral("stale-0001");
}

void TestHttpMgr::keptSessionGivesWayToASignIn()
{
    // A web launch restores the kept session; the user then signs in on the login window. From then on the
    // requests carry the new session alone, and the session id the messaging sign-in reads is the new one.
    QFETCH(QString, kept);
    ConfigFile::setValue(ConfigKeys::kPhpSessId, kept, ConfigKeys::kGroupSessId);
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    Singleton<HttpMgr>::destroy();
    // The cookie jar replaces a cookie only if name, domain and path all match. The restored
    // cookie must agree with the server's in all three, or the old and the new session would both
    // be sent.
    HttpMgr::instance()->restoreSessionAfterRestart(true);
    m_server->reply("/PTV1/PcStudents/login",
        HttpCannedAnswer::json(R"({"errorCode":200})")
            .withHeader("Set-Cookie", "PHPSESSID=fresh-9b2c; path=/; HttpOnly"));
    StringMap params;
    std::unique_ptr<NetWorkReplyHolder> login(
        HttpMgr::instance()->post(::getUrl("/PTV1/PcStudents/login", false), params, 0));
    QVERIFY(waitForEnd(login.get()));
    std::unique_ptr<NetWorkReplyHolder> next(HttpMgr::instance()->get(::getUrl("/PTV1/a", false), params, 0));
    QVERIFY(waitForEnd(next.get()));
    // Compares the whole header and not one cookie looked up by name, so a stale-0001 sent along
    // with the new value would be noticed.
    QCOMPARE(m_server->lastRequest().header("Cookie"), QByteArray("PHPSESSID=fresh-9b2c"));
    QCOMPARE(HttpMgr::instance()->getPhpSessionId(), QStringLiteral("fresh-9b2c"));
}

void TestHttpMgr::trackGetCarriesNoCookie()
{
    // The sign-in puts a session cookie into the manager first; without it, a missing Cookie
    // header on the tracking requests would prove nothing.
    m_server->reply("/PTV1/Login/login",
        HttpCannedAnswer::json(R"({"errorCode":200})").withHeader("Set-Cookie", "PHPSESSID=sess-1; path=/"));
    StringMap params;
    std::unique_ptr<NetWorkReplyHolder> login(HttpMgr::instance()->post(m_server->url("/PTV1/Login/login"), params, 0));
    QVERIFY(waitForEnd(login.get()));

    const QString track = m_server->url("/logstores/pelto-platform-log/track?APIVersion=0.6.0&src=12&data=%7B%7D");
    HttpMgr::instance()->sendTrackGet(track);
    HttpMgr::instance()->sendTrackGet(track);
    // sendTrackGet is used without a holder to wait on, so the test waits on the server instead:
    // one sign-in plus two tracking requests make 3.
    QVERIFY(m_server->waitForRequests(3));
    for (const HttpRecordedRequest &request : m_server->requests("/logstores/pelto-platform-log/track")) {
        // The URL must arrive as given: %7B%7D stays encoded and no source is added.
        QCOMPARE(request.target, QByteArray("/logstores/pelto-platform-log/track?APIVersion=0.6.0&src=12&data=%7B%7D"));
        QVERIFY(!request.hasHeader("Cookie"));
    }
    // Two identical requests must both arrive. The count also guards the loop above, which would
    // pass without checking anything on an empty list.
    QCOMPARE(m_server->requests("/logstores/pelto-platform-log/track").size(), 2);
}

void TestHttpMgr::debugProxyOverride()
{
    const QNetworkProxy original = QNetworkProxy::applicationProxy();
    {
        // The inner block matters: QSettings writes the file at the latest when it is destroyed,
        // and that has to happen before init reads it.
        QSettings ini(applicationDir() + QStringLiteral("/debugConfig.ini"), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("NetworkProxy"));
        ini.setValue(QStringLiteral("proxyType"), int(QNetworkProxy::HttpProxy));
        ini.setValue(QStringLiteral("hostName"), QStringLiteral("127.0.0.1"));
        ini.setValue(QStringLiteral("port"), m_server->port());
    }
    MessageCapture capture;
    // The manager was already initialised before the file was written, so it has to run again to
    // pick up the proxy.
    HttpMgr::instance()->init();
    QVERIFY(capture.hasMessage(QtInfoMsg,
        QStringLiteral("<DebugConfig> Set network proxy, proxyType:3, "
                       "hostName:127.0.0.1, port:%1")
            .arg(m_server->port())));
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(proxy.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(proxy.port(), m_server->port());

    // The request for a host that does not resolve reaches the proxy with its absolute URL.
    StringMap params;
    std::unique_ptr<NetWorkReplyHolder> holder(
        HttpMgr::instance()->get(QStringLiteral("http://unresolvable.invalid/PTV1/a"), params, 0));
    // The outcome is stored and checked only after the proxy has been put back, because a failing
    // QVERIFY here would return before the restore.
    const bool ended = waitForEnd(holder.get());
    QNetworkProxy::setApplicationProxy(original);
    QVERIFY(ended);
    QCOMPARE(m_server->lastRequest().target, QByteArray("http://unresolvable.invalid/PTV1/a?source=12"));
}

void TestHttpMgr::secretsNeverLogged()
{
    MessageCapture capture;
    // The password and the token must stay out of the log, while the user name is harmless and
    // serves as proof that the parameters are logged.
    StringMap params {{"password", "e14fcd72fc01736928c70c08a0328de5"}, {"token", "tok-98765"}, {"user", "anna"}};
    std::unique_ptr<NetWorkReplyHolder> post(HttpMgr::instance()->post(m_server->url("/PTV1/Login/login"), params, 0));
    QVERIFY(waitForEnd(post.get()));
    // get puts the same values into the URL, so a log line that prints the address has to mask
    // them just as one that prints the parameters.
    std::unique_ptr<NetWorkReplyHolder> get(HttpMgr::instance()->get(m_server->url("/PTV1/Login/login"), params, 0));
    QVERIFY(waitForEnd(get.get()));
    // Masking may touch only the log; the server must still receive the real value.
    QCOMPARE(m_server->lastRequest().queryValue("password"), QStringLiteral("e14fcd72fc01736928c70c08a0328de5"));
    const QString logged = capture.text();
    QVERIFY(logged.contains(QStringLiteral("anna")));
    QVERIFY2(!logged.contains(QStringLiteral("e14fcd72fc01736928c70c08a0328de5")), qPrintable(logged));
    QVERIFY2(!logged.contains(QStringLiteral("tok-98765")), qPrintable(logged));
}

void TestHttpMgr::md5HexOfUtf8()
{
    QCOMPARE(md5Hex(QStringLiteral("123456")), QStringLiteral("e14fcd72fc01736928c70c08a0328de5"));
    // The digest is taken over the UTF-8 bytes, six for these two characters. A null string, as
    // below, gives the digest of zero bytes.
    QCOMPARE(md5Hex(QStringLiteral("密码")), QString::fromLatin1(md5Of(QStringLiteral("密码").toUtf8())));
    QCOMPARE(md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

void TestHttpMgr::localFileNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("suffix of the path, query ignored") << "http://h.example/a/b.png?x=1.zip"
                                                       << ".png";
    QTest::newRow("no suffix") << "http://h.example/a/b"
                               << "";
    QTest::newRow("last suffix") << "https://h.example/a/b.tar.gz"
                                 << ".gz";
    QTest::newRow("encoded file name") << "https://h.example/a/my%20file.mp3"
                                       << ".mp3";
    // The path is just a slash, so there is no file name to take a suffix from, and the x.png in
    // the query must not be used.
    QTest::newRow("query only") << "https://h.example/?f=x.png"
                                << "";
}

void TestHttpMgr::localFileNames()
{
    QFETCH(QString, url);
    QFETCH(QString, suffix);
    // The digest covers the full URL, query included, followed by a fixed ending. Two URLs that
    // differ only in their query thus get different files, even though the suffix comes from the
    // path alone.
    const QString expected = QString::fromLatin1(md5Of((url + "_pelto").toUtf8())) + suffix;
    QCOMPARE(localFileNameForUrl(url), expected);
    QCOMPARE(localFilePathForUrl(url, m_dir.path()), m_dir.path() + "/" + expected);
    // The http and https forms of one URL are different files.
    QVERIFY(localFileNameForUrl(switchUrlScheme(url)) != expected);
    // No test writes a file for these addresses, so the shared directory must not count them as
    // downloaded.
    QVERIFY(!isFileAlreadyDownloaded(url, m_dir.path()));
}

void TestHttpMgr::apiNames_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    // The name is made from the last two path segments joined by an underscore, so
    // PcClass/classInfo becomes PcClass_classInfo. Host and earlier segments play no part.
    QTest::newRow("class info") << "https://api.pelto.example/PTV1/PcClass/classInfo"
                                << "PcClass_classInfo";
    QTest::newRow("sms") << "http://h/PTV1/Sms/send"
                         << "Sms_send";
    // The segment after the final slash is empty but still counts as the last one, which leaves
    // the underscore at the end.
    QTest::newRow("trailing slash") << "http://h/PTV1/Sms/"
                                    << "Sms_";
    QTest::newRow("one slash") << "a/b"
                               << "a_b";
    // Without a slash there is nothing to join, and the text is returned as it is.
    QTest::newRow("no slash") << "classInfo"
                              << "classInfo";
}

void TestHttpMgr::apiNames()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(apiNameFromUrl(url), name);
    QCOMPARE(apiFailureEventName(url), name + "_failure");
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it for the slots to be found.
PELTO_QTEST_GUILESS_MAIN(TestHttpMgr)
#include "tst_httpmgr.moc"
