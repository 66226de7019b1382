/*
 * Downloads files from a local plain server and a local TLS server, then checks the order of the
 * holder's signals, its failure codes and the files left on disk. A download test gets a holder,
 * attaches a Recorder or spy and adjusts timeouts or the expected md5 before the event loop runs;
 * the holder signals nothing earlier, so this is in time. The servers live for the whole run,
 * while init() clears their answers and supplies a new folder. The inflating function is also
 * tested directly, for its size cap and for cut streams.
 */
#include "core/Paths.h"
#include "net/Downloads.h"
#include "net/GUncompress.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/GzipCompress.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkProxyFactory>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using Kind = HttpCannedAnswer::Kind;

namespace {

// Sends plain http through the given proxy (the test's http server), https directly.
class HttpOnlyProxyFactory : public QNetworkProxyFactory
{
public:
    // The port is copied once, so the server behind it has to keep listening for as long as the
    // factory is in use.
    explicit HttpOnlyProxyFactory(quint16 port)
        : m_port(port)
    { }
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        // The port of the requested URL plays no part here: an http URL that still carries the TLS
        // server's port also ends up at the plain server. httpReissue() depends on this to catch a
        // download that changes from https to http.
        if (query.url().scheme() == QLatin1String("http"))
            return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_port)};
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }

private:
    quint16 m_port;
};

// The same size gives the same bytes, so a test can rebuild the expected content instead of
// keeping it. The letters step by 7 modulo 26: a, h, o, v, then 28 % 26 = 2 gives c. As 7 and 26
// share no factor, the pattern repeats after 26 bytes, and a lost or shifted block shows up in a
// comparison.
QByteArray bodyOf(int size)
{
    QByteArray body;
    body.reserve(size);
    for (int i = 0; i < size; ++i)
        body.append(char('a' + (i * 7) % 26));
    return body;
}

// Returns an empty array for an empty file and for one that cannot be opened alike.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns bare file names, which a caller has to join with the folder again before using them as
// paths.
QStringList tempFilesIn(const QString &dir)
{
    return QDir(dir).entryList({QStringLiteral("*.qimbo7*")}, QDir::Files);
}

// Every signal of one holder, in arrival order.
struct Recorder
{
    // The lambdas capture this recorder, so it must not be copied or moved while the holder can
    // still signal. The holder is the context object, which ends the connections when it is
    // deleted.
    explicit Recorder(NetWorkDownloadReplyHolder *h)
    {
        QObject::connect(h, &NetWorkDownloadReplyHolder::signal_onStart, h, [this] { order << "start"; });
        QObject::connect(h, &NetWorkDownloadReplyHolder::signal_onFinish, h, [this] {
            order << "finish";
            // Set on finish rather than on success or failure, because finish follows both of
            // them; once it is true, the list holds the outcome as well.
            ended = true;
        });
        QObject::connect(h, &NetWorkDownloadReplyHolder::signal_onSuccess, h, [this](QString u, QString p) {
            order << "success";
            url = u;
            path = p;
        });
        QObject::connect(h, &NetWorkDownloadReplyHolder::signal_onFailure, h, [this](int code) {
            order << "failure";
            failure = code;
        });
        QObject::connect(h, &NetWorkDownloadReplyHolder::signal_abort, h, [this] { order << "abort"; });
    }
    // Gives false if no finish comes within 10 seconds. An aborted holder sends no finish, so an
    // abort test has to wait for the abort entry instead.
    bool waitEnd()
    {
        return QTest::qWaitFor([this] { return ended; }, 10000);
    }

    QStringList order;
    QString url;
    QString path;
    int failure = 0;
    bool ended = false;
};

} // namespace

class TestDownloadHolder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void transfer_data();
    void transfer();
    void finalNameOnlyWhenComplete();
    void presentFileIsNotFetched();
    void emptyFileIsFetchedAgain();
    void progressPercentIsTruncated();
    void abortSilencesTheHolder();
    void stalledTransferTimesOut();
    void httpReissue_data();
    void httpReissue();
    void resourceSubPathStaysInside_data();
    void resourceSubPathStaysInside();
    void gUncompressLimits_data();
    void gUncompressLimits();

private:
    // Plays two parts: origin for the plain URLs, and http proxy for whatever the access manager
    // sends by http.
    std::unique_ptr<LocalHttpServer> m_plain;
    std::unique_ptr<LocalHttpServer> m_tls;
    std::unique_ptr<QTemporaryDir> m_dir;
    QObject m_owner;
};

// The test CA is trusted before the TLS server is used, otherwise the handshake would fail and the
// https tests would see that error instead of the server's answer.
void TestDownloadHolder::initTestCase()
{
    pelto::test::trustTestCa();
    m_plain = std::make_unique<LocalHttpServer>();
    m_tls = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    // The access manager takes ownership of the factory. The factory holds the port of m_plain,
    // which is why the servers are created once here and not per test.
    HttpMgr::instance()->networkAccessManager()->setProxyFactory(new HttpOnlyProxyFactory(m_plain->port()));
}

void TestDownloadHolder::init()
{
    // Replacing the pointer removes the previous folder with its content. A file left by an
    // earlier row would count as present, and the next download of the same URL would make no
    // request.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_plain->clearAnswers();
    m_plain->clearRequests();
    m_tls->clearAnswers();
    m_tls->clearRequests();
}

void TestDownloadHolder::cleanup()
{
    qDeleteAll(m_owner.children());
}

void TestDownloadHolder::transfer_data()
{
    QTest::addColumn<HttpCannedAnswer>("answer");
    // Positive codes are QNetworkReply::NetworkError values, such as 203 for a 404 answer and 2
    // for a closed connection. The negative ones come from the holder's own checks after the
    // transfer.
    QTest::addColumn<int>("failure"); // 0: success
    QTest::addColumn<QByteArray>("stored");

    const QByteArray body = bodyOf(5000);
    const QByteArray packed = gzipCompress(body);
    // Just sets the header and leaves the content alone, so a row can announce gzip and send
    // something else.
    auto gzip = [&](const QByteArray &content, const QByteArray &encoding) {
        return HttpCannedAnswer::file(content).withHeader("Content-Encoding", encoding);
    };

    QTest::newRow("complete") << HttpCannedAnswer::file(body) << 0 << body;
    // The server announces the full length but closes before sending it all, and the short body is
    // reported as -998 instead of being stored.
    QTest::newRow("closed early") << HttpCannedAnswer::file(body, Kind::Truncate) << -998 << QByteArray();
    // Without a Content-Length there is no size to compare with, so the end of the chunks has to
    // be enough for success.
    QTest::newRow("chunked, no Content-Length") << HttpCannedAnswer::file(body, Kind::Chunked) << 0 << body;
    QTest::newRow("empty body announced as empty") << HttpCannedAnswer::file(QByteArray()) << 0 << QByteArray();
    QTest::newRow("gzip inflated") << gzip(packed, "gzip") << 0 << body;
    // The encoding name is matched without regard to case. The next row shows the limit: a list of
    // encodings is not undone, and the packed bytes are stored as they came.
    QTest::newRow("GZIP inflated") << gzip(packed, "GZIP") << 0 << body;
    QTest::newRow("gzip, br stored as sent") << gzip(packed, "gzip, br") << 0 << packed;
    QTest::newRow("gzip under 5 bytes") << gzip(packed.left(4), "gzip") << -999 << QByteArray();
    // A gzip stream ends with an 8-byte trailer, so cutting 12 bytes also takes the last 4 bytes
    // of compressed data.
    QTest::newRow("gzip truncated") << gzip(packed.left(packed.size() - 12), "gzip") << -999 << QByteArray();
    QTest::newRow("gzip of garbage") << gzip(bodyOf(64), "gzip") << -999 << QByteArray();
    QTest::newRow("not found") << HttpCannedAnswer::text("no", 404) << 203 << QByteArray();
    QTest::newRow("connection dropped") << HttpCannedAnswer::drop() << 2 << QByteArray();
}

void TestDownloadHolder::transfer()
{
    QFETCH(HttpCannedAnswer, answer);
    QFETCH(int, failure);
    QFETCH(QByteArray, stored);
    m_plain->reply(QStringLiteral("/files/a.mp3"), answer);
    const QString url = m_plain->url(QStringLiteral("/files/a.mp3"));
    const QString finalPath = localFilePathForUrl(url, m_dir->path());

    // The holder belongs to m_owner. Connecting on the next line is early enough for the start
    // signal.
    NetWorkDownloadReplyHolder *holder = downloadToDir(&m_owner, url, m_dir->path());
    Recorder record(holder);
    QVERIFY(record.waitEnd());

    if (failure == 0) {
        QCOMPARE(record.order, QStringList({"start", "success", "finish"}));
        QCOMPARE(record.url, url);
        QCOMPARE(record.path, finalPath);
        QCOMPARE(readAll(finalPath), stored);
    } else {
        QCOMPARE(record.order, QStringList({"start", "failure", "finish"}));
        QCOMPARE(record.failure, failure);
        QVERIFY(!QFile::exists(finalPath));
    }
    // Holds for both branches: the temporary file is either renamed to the final name or removed.
    QCOMPARE(tempFilesIn(m_dir->path()), QStringList());
    // Qt itself retries a connection dropped before the answer.
    QVERIFY(!m_plain->requests(QStringLiteral("/files/a.mp3")).isEmpty());
}

void TestDownloadHolder::finalNameOnlyWhenComplete()
{
    // Half the file arrives, then nothing more: it is written, but never under the final name.
    m_plain->reply(QStringLiteral("/big.mp4"), HttpCannedAnswer::file(bodyOf(200000), Kind::Stall));
    const QString url = m_plain->url(QStringLiteral("/big.mp4"));
    const QString finalPath = localFilePathForUrl(url, m_dir->path());

    NetWorkDownloadReplyHolder *holder = downloadToDir(&m_owner, url, m_dir->path());
    Recorder record(holder);
    // Half of 200000 bytes is 100000. Asking for that exact size in a single temporary file shows
    // that all received data has reached the disk, not just that a file was created.
    auto halfWritten = [&] {
        const QStringList temps = tempFilesIn(m_dir->path());
        return temps.size() == 1 && QFileInfo(QDir(m_dir->path()).filePath(temps.first())).size() == 100000;
    };
    QTRY_VERIFY_WITH_TIMEOUT(halfWritten(), 5000);
    QVERIFY(!QFile::exists(finalPath));
    // Lowered only after the half file was seen. With 50 ms from the start, a slow run could time
    // out before the data is written and the check above would fail.
    holder->setIdleTimeoutMs(50);
    QVERIFY(record.waitEnd());
    QCOMPARE(record.failure, int(QNetworkReply::TimeoutError));
    QVERIFY(!QFile::exists(finalPath));
    QCOMPARE(tempFilesIn(m_dir->path()), QStringList());
}

void TestDownloadHolder::presentFileIsNotFetched()
{
    const QString url = m_plain->url(QStringLiteral("/files/present.png"));
    const QString finalPath = localFilePathForUrl(url, m_dir->path());
    QFile file(finalPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Four bytes are enough to count as present; neither the content nor the size is compared with
    // the server's.
    file.write("kept");
    file.close();

    NetWorkDownloadReplyHolder *holder = downloadToDir(&m_owner, url, m_dir->path());
    Recorder record(holder);
    QVERIFY(record.order.isEmpty()); // nothing before the event loop runs
    QVERIFY(record.waitEnd());
    QCOMPARE(record.order, QStringList({"start", "success", "finish"}));
    QCOMPARE(record.path, finalPath);
    QCOMPARE(readAll(finalPath), QByteArray("kept"));
    QCOMPARE(m_plain->requests(QStringLiteral("/files/present.png")).size(), 0);
}

void TestDownloadHolder::emptyFileIsFetchedAgain()
{
    m_plain->reply(QStringLiteral("/files/empty.png"), HttpCannedAnswer::file("fresh"));
    const QString url = m_plain->url(QStringLiteral("/files/empty.png"));
    const QString finalPath = localFilePathForUrl(url, m_dir->path());
    QFile file(finalPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opening for writing and closing leaves a file of zero bytes under the final name. It must
    // not pass as a finished download, and the new one has to replace it.
    file.close();

    Recorder record(downloadToDir(&m_owner, url, m_dir->path()));
    QVERIFY(record.waitEnd());
    QCOMPARE(record.order, QStringList({"start", "success", "finish"}));
    QCOMPARE(readAll(finalPath), QByteArray("fresh"));
    QCOMPARE(m_plain->requests(QStringLiteral("/files/empty.png")).size(), 1);
}

void TestDownloadHolder::progressPercentIsTruncated()
{
    NetWorkDownloadReplyHolder *holder = downloadToDir(&m_owner, m_plain->url(QStringLiteral("/p")), m_dir->path());
    // Aborted before the event loop has run, so the request has not got anywhere. The spy is
    // attached afterwards and sees just what the direct slot call causes.
    holder->abort(false);
    QSignalSpy progress(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress);
    // An aborted holder reports no progress; a fresh one reports the whole percent only.
    holder->slot_downloadProgress(333, 1000);
    QCOMPARE(progress.count(), 0);

    // The server never answers, so no length is announced. As the event loop does not run during
    // the slot calls below, progress from the network cannot mix with them.
    m_plain->reply(QStringLiteral("/q"), HttpCannedAnswer::hang());
    NetWorkDownloadReplyHolder *live = downloadToDir(&m_owner, m_plain->url(QStringLiteral("/q")), m_dir->path());
    QSignalSpy liveProgress(live, &NetWorkDownloadReplyHolder::signal_downloadProgress);
    // 333 of 1000 is 33.3 and gives 33; 999 of 1000 is 99.9 and gives 99, so 100 is not shown
    // early. Zero bytes received give no signal, which leaves two signals from four calls.
    live->slot_downloadProgress(333, 1000);
    live->slot_downloadProgress(999, 1000);
    live->slot_downloadProgress(0, 1000);
    live->slot_downloadProgress(10, 0); // no total and none announced: nothing
    QCOMPARE(liveProgress.count(), 2);
    QCOMPARE(liveProgress.at(0).at(0).toDouble(), 33.0);
    QCOMPARE(liveProgress.at(1).at(0).toDouble(), 99.0);
}

void TestDownloadHolder::abortSilencesTheHolder()
{
    m_plain->reply(QStringLiteral("/files/b.mp3"), HttpCannedAnswer::file(bodyOf(400000)));
    const QString url = m_plain->url(QStringLiteral("/files/b.mp3"));
    NetWorkDownloadReplyHolder *holder = downloadToDir(&m_owner, url, m_dir->path());
    Recorder record(holder);
    // Aborts from inside the holder's own progress signal, so the holder has to cope with abort()
    // while it is still handling received data.
    connect(holder, &NetWorkDownloadReplyHolder::signal_downloadProgress, holder, [holder] { holder->abort(false); });
    QVERIFY(QTest::qWaitFor([&] { return record.order.contains("abort"); }, 5000));
    // Whatever the transfer still reports afterwards (its end, an error) does not surface.
    holder->slot_finished();
    holder->slot_error(-5);
    holder->slot_downloadProgress(10, 100);
    QCOMPARE(record.order, QStringList({"start", "abort"}));
    QCOMPARE(tempFilesIn(m_dir->path()), QStringList());
    QVERIFY(!QFile::exists(localFilePathForUrl(url, m_dir->path())));
}

void TestDownloadHolder::stalledTransferTimesOut()
{
    // The server keeps the connection open after half the body. That is why the result is a
    // timeout here and not the -998 of a connection closed early.
    m_plain->reply(QStringLiteral("/files/slow.mp4"), HttpCannedAnswer::file(bodyOf(4000), Kind::Stall));
    const QString url = m_plain->url(QStringLiteral("/files/slow.mp4"));
    NetWorkDownloadReplyHolder *holder = downloadToDir(&m_owner, url, m_dir->path());
    holder->setIdleTimeoutMs(200);
    Recorder record(holder);
    QVERIFY(record.waitEnd());
    QCOMPARE(record.order, QStringList({"start", "failure", "finish"}));
    QCOMPARE(record.failure, int(QNetworkReply::TimeoutError));
    QCOMPARE(tempFilesIn(m_dir->path()), QStringList());
}

void TestDownloadHolder::httpReissue_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expectedMd5");
    QTest::addColumn<int>("httpRequests");
    QTest::addColumn<int>("failure"); // 0: success over http

    // Has to be the digest of the same 700 bytes that httpReissue() lets the plain server send.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bodyOf(700), QCryptographicHash::Md5).toHex());
    // Without a digest the http answer could not be checked, so the 404 from https is reported as
    // it is.
    QTest::newRow("no expected md5: no http") << "a.mp3" << QString() << 0 << 203;
    QTest::newRow("expected md5: one http request") << "a.mp3" << md5 << 1 << 0;
    QTest::newRow("md5 differs: -998, nothing kept") << "a.mp3" << QString(32, QLatin1Char('0')) << 1 << -998;
    // Here the digest is right, and the file type alone rules out http.
    QTest::newRow("pdf never over http") << "a.pdf" << md5 << 0 << 203;
    QTest::newRow("zip never over http") << "a.zip" << md5 << 0 << 203;
}

void TestDownloadHolder::httpReissue()
{
    QFETCH(QString, file);
    QFETCH(QString, expectedMd5);
    QFETCH(int, httpRequests);
    QFETCH(int, failure);
    const QString path = QStringLiteral("/files/") + file;
    m_tls->reply(path, HttpCannedAnswer::text("gone", 404));
    m_plain->reply(path, HttpCannedAnswer::file(bodyOf(700)));
    // The address is on the TLS server, which answers 404. The http attempt reaches m_plain
    // through the proxy factory.
    const QString url = m_tls->url(path);
    const QString finalPath = localFilePathForUrl(url, m_dir->path());

    NetWorkDownloadReplyHolder *holder = downloadToDir(&m_owner, url, m_dir->path());
    holder->setExpectedMd5(expectedMd5);
    Recorder record(holder);
    QVERIFY(record.waitEnd());

    QCOMPARE(m_tls->requests(path).size(), 1);
    QCOMPARE(m_plain->requests(path).size(), httpRequests);
    if (failure == 0) {
        // The failed https attempt shows as an abort and a second start, not as a failure, so
        // listeners have to expect start twice for one download.
        QCOMPARE(record.order, QStringList({"start", "abort", "start", "success", "finish"}));
        QVERIFY(record.url.startsWith(QLatin1String("http://")));
        QCOMPARE(record.path, finalPath); // named after the URL asked for
        QCOMPARE(readAll(finalPath), bodyOf(700));
    } else {
        // The order is not compared, because this branch serves rows with an http attempt and rows
        // without one.
        QCOMPARE(record.failure, failure);
        QVERIFY(!QFile::exists(finalPath));
    }
    QCOMPARE(tempFilesIn(m_dir->path()), QStringList());
}

void TestDownloadHolder::resourceSubPathStaysInside_data()
{
    QTest::addColumn<QString>("subPath");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("plain sub-folder") << "lesson/701" << true;
    QTest::newRow("absolute path inside") << joinPath(downloadResourceDir(), QStringLiteral("video")) << true;
    // Two steps up leave the resource folder, so the path has to be judged after its dots are
    // resolved.
    QTest::newRow("parent escape") << "../../escape" << false;
    QTest::newRow("absolute path outside") << m_dir->path() << false;
}

void TestDownloadHolder::resourceSubPathStaysInside()
{
    QFETCH(QString, subPath);
    QFETCH(bool, allowed);
    m_plain->reply(QStringLiteral("/r.mp3"), HttpCannedAnswer::file("r"));
    Recorder record(downloadResource(&m_owner, m_plain->url(QStringLiteral("/r.mp3")), subPath));
    QVERIFY(record.waitEnd());
    if (allowed) {
        QCOMPARE(record.order, QStringList({"start", "success", "finish"}));
        // The added slash keeps a neighbouring folder whose name merely begins the same from
        // passing.
        QVERIFY(record.path.startsWith(downloadResourceDir() + QLatin1Char('/')));
    } else {
        QCOMPARE(record.order, QStringList({"start", "failure", "finish"}));
        // A refused folder ends the download before any request is sent, yet the caller still gets
        // start, failure and finish.
        QCOMPARE(m_plain->requests(QStringLiteral("/r.mp3")).size(), 0);
    }
}

// The cap is inclusive: 3000 bytes fit a cap of 3000, while a cap of 2999 gives nothing at all
// rather than the first 2999 bytes.
void TestDownloadHolder::gUncompressLimits_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray body = bodyOf(3000);
    const QByteArray packed = gzipCompress(body);
    QTest::newRow("whole stream") << packed << qint64(3000) << body;
    QTest::newRow("past the cap") << packed << qint64(2999) << QByteArray();
    // Removes just the 8-byte trailer. The compressed data is complete, but without the end of the
    // stream the result is still refused.
    QTest::newRow("no end of stream") << packed.left(packed.size() - 8) << qint64(3000) << QByteArray();
    QTest::newRow("four bytes") << packed.left(4) << qint64(3000) << QByteArray();
}

void TestDownloadHolder::gUncompressLimits()
{
    QFETCH(QByteArray, input);
    QFETCH(qint64, cap);
    QFETCH(QByteArray, expected);
    // Failure is an empty array with no separate error, so callers have to treat an empty result
    // as a failed unpacking.
    QCOMPARE(gUncompress(input, cap), expected);
}

PELTO_QTEST_GUILESS_MAIN(TestDownloadHolder)
#include "tst_downloadholder.moc"
