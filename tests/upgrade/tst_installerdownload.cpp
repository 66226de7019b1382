/*
 * Drives InstallerDownloadMgr against a local https server and checks the Range requests it sends,
 * the files it leaves and how it reports the end. A run starts with a one-byte probe that yields
 * the total size; data requests then fill a .download file, which takes the final name only after
 * its length and MD5 fit. The tests share m_server and m_package, and init() restores both, with
 * an empty download folder, before each row. The usual order is serve(), a partial file on disk,
 * freshManager(), setTask(), start() and then runToEnd(), which turns the event loop.
 */
#include "core/Paths.h"
#include "net/HttpMgr.h"
#include "net/HttpUtil.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/HttpRangedFile.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "upgrade/InstallerDownloadMgr.h"

#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

const QString kPath = QStringLiteral("/packages/1.5.0.0.zip");
const QString kVersion = QStringLiteral("1.5.0.0");

// Byte i is (i * 31 + 7) % 251, so the body starts 7, 38, 69 and repeats only after 251 bytes. A
// piece appended at a wrong offset, such as the start of the body at 250, therefore shows in a
// comparison. A size of 0 gives an empty array.
QByteArray packageOf(int size)
{
    QByteArray body;
    for (int i = 0; i < size; ++i)
        body.append(char((i * 31 + 7) % 251));
    return body;
}

// toHex() gives 32 lower-case digits; the upper-case row of expectedMd5_data() relies on that to
// be a different string.
QString md5Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// A file that cannot be opened reads as empty, so a comparison with a non-empty package fails when
// the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folder first, because init() removes the download folder and QFile creates no
// folders. The file is closed on return, so its full size is visible before a manager starts.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Resets the service before asking for the instance, so that partial files on disk are all a test
// carries over, as after a program restart. Callers take the returned pointer anew, as
// stopAndResume() does.
InstallerDownloadMgr *freshManager()
{
    TestServices::reset<InstallerDownloadMgr>();
    return InstallerDownloadMgr::instance();
}

} // namespace

// Resumable, verified download of an upgrade package over https from a local server.
class TestInstallerDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void contentRangeParsing_data();
    void contentRangeParsing();
    void resumesFromTemporaryFile();
    void completeTemporaryFile_data();
    void completeTemporaryFile();
    void expectedMd5_data();
    void expectedMd5();
    void misbehavingServer_data();
    void misbehavingServer();
    void shortReplyAsksForTheRest();
    void stopAndResume();
    void plainHttpRefused();
    void newTaskReplacesFailedOne();

private:
    QString url() const { return m_server->url(kPath); }
    QString finalPath() const { return localFilePathForUrl(url(), installerDownloadDir()); }
    // Partial data lives beside the final file under this suffix; its size is the offset at which
    // a download resumes.
    QString tempPath() const { return finalPath() + QStringLiteral(".download"); }
    void serve(RangeMode dataMode);
    // Runs until the manager reports an end; returns the failure code or 0 on success.
    int runToEnd(InstallerDownloadMgr *mgr);

    std::unique_ptr<LocalHttpServer> m_server;
    // The route reads this member when a request arrives, so a test that swaps the package must do
    // it before the manager starts.
    QByteArray m_package;
};

// A failed check here makes Qt Test skip the test functions, so none of them runs against a server
// that does not listen.
void TestInstallerDownload::initTestCase()
{
    pelto::test::trustTestCa();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
}

// Qt Test calls this before each data row, not just once per function. The package is rebuilt
// because stopAndResume() swaps in a larger one, and the folder is removed so that one row's files
// are not resumed or found by the next.
void TestInstallerDownload::init()
{
    m_package = packageOf(500);
    serve(RangeMode::Honour);
    m_server->clearRequests();
    QDir(installerDownloadDir()).removeRecursively();
}

void TestInstallerDownload::cleanup()
{
    TestServices::reset<InstallerDownloadMgr>();
}

void TestInstallerDownload::serve(RangeMode dataMode)
{
    // The size probe (bytes=0-0) is always answered properly; the data requests as the test wants.
    m_server->route(kPath, [this, dataMode](const HttpRecordedRequest &request) {
        // The match is exact, so packages here need more than one byte: the data request for a
        // one-byte package would also be bytes=0-0 and count as a probe.
        const bool probe = request.header("Range") == "bytes=0-0";
        return rangedFileAnswer(request, m_package, probe ? RangeMode::Honour : dataMode);
    });
}

// The spies miss whatever was emitted before this call, so it suits only ends reported later from
// the event loop; plainHttpRefused() needs its own spy for that reason. A failure wins if both
// signals came. With neither in 10 seconds the result is -999, distinct from the manager's -1.
int TestInstallerDownload::runToEnd(InstallerDownloadMgr *mgr)
{
    QSignalSpy done(mgr, &InstallerDownloadMgr::signal_newVersionDownloaded);
    QSignalSpy failed(mgr, &InstallerDownloadMgr::signal_onDownloadFalied);
    if (!QTest::qWaitFor([&] { return done.size() + failed.size() > 0; }, 10000))
        return -999;
    return failed.isEmpty() ? 0 : failed.first().first().toInt();
}

// Malformed values give 0 for both numbers, so a zero total stands for an unknown size as well as
// an unreadable header. The quint64 casts are needed because Qt Test wants the type of a cell to
// match its column.
void TestInstallerDownload::contentRangeParsing_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<quint64>("start");
    QTest::addColumn<quint64>("total");
    QTest::newRow("plain") << "bytes 100-499/500" << quint64(100) << quint64(500);
    QTest::newRow("extra blanks") << "  bytes   0-0/42 " << quint64(0) << quint64(42);
    QTest::newRow("unknown total") << "bytes 0-0/*" << quint64(0) << quint64(0);
    QTest::newRow("no dash") << "bytes 100/500" << quint64(0) << quint64(0);
    QTest::newRow("two slashes") << "bytes 0-1/2/3" << quint64(0) << quint64(0);
    QTest::newRow("negative") << "bytes -1-4/5" << quint64(0) << quint64(0);
    QTest::newRow("empty") << "" << quint64(0) << quint64(0);
}

void TestInstallerDownload::contentRangeParsing()
{
    QFETCH(QString, value);
    const ContentRange range = parseContentRange(value);
    QTEST(range.start, "start");
    QTEST(range.total, "total");
}

void TestInstallerDownload::resumesFromTemporaryFile()
{
    writeFile(tempPath(), m_package.left(100));
    InstallerDownloadMgr *mgr = freshManager();
    QVERIFY(mgr->setTask(url(), kVersion, md5Of(m_package)));
    // Attached before start() so that the first reported value is not missed.
    QSignalSpy percent(mgr, &InstallerDownloadMgr::signal_onDownloadProcessPercent);
    QVERIFY(mgr->start());
    QVERIFY(mgr->start()); // already working: no second probe
    QCOMPARE(runToEnd(mgr), 0);

    const auto requests = m_server->requests(kPath);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).header("Range"), QByteArray("bytes=0-0"));
    QCOMPARE(requests.at(1).header("Range"), QByteArray("bytes=100-499"));
    // With a compressed body, byte offsets in the reply would no longer match offsets in the file.
    QCOMPARE(requests.at(1).header("Accept-Encoding"), QByteArray("identity"));
    QVERIFY(!percent.isEmpty());
    // Progress counts the bytes already on disk: 100 of 500 is 20 percent before new data arrives.
    QVERIFY(percent.first().first().toInt() >= 20);
    QCOMPARE(percent.last().first().toInt(), 100);
    // The probe's byte was not written: the file is exactly the package.
    QCOMPARE(readAll(finalPath()), m_package);
    QVERIFY(!QFile::exists(tempPath()));
    QVERIFY(!mgr->hasTask());
    QVERIFY(!mgr->isDownloading());
}

void TestInstallerDownload::completeTemporaryFile_data()
{
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("line");
    QTest::newRow("as long as the package") << 0 << true << "download all";
    QTest::newRow("longer than the package") << 20 << false << "download maybe error";
}

// The probe announces 500 bytes. With 0 extra the file has that length and goes straight to the
// MD5 check and the final name; with 20 extra it has 520 and is deleted as a failure.
void TestInstallerDownload::completeTemporaryFile()
{
    QFETCH(int, extraBytes);
    QFETCH(bool, succeeds);
    QFETCH(QString, line);
    const QByteArray onDisk = m_package + packageOf(extraBytes);
    writeFile(tempPath(), onDisk);
    MessageCapture capture;
    InstallerDownloadMgr *mgr = freshManager();
    // Even with the MD5 of what is on disk, a file longer than announced is not the package.
    QVERIFY(mgr->setTask(url(), kVersion, md5Of(onDisk)));
    QVERIFY(mgr->start());
    QCOMPARE(runToEnd(mgr) == 0, succeeds);
    QVERIFY(capture.contains(line));
    QCOMPARE(m_server->requests(kPath).size(), 1); // the probe only
    QCOMPARE(QFile::exists(finalPath()), succeeds);
    QVERIFY(!QFile::exists(tempPath()));
}

void TestInstallerDownload::expectedMd5_data()
{
    QTest::addColumn<QString>("md5");
    QTest::addColumn<bool>("succeeds");
    // Qt Test runs the data function before init(), so m_package is still empty when this test is
    // run alone. The fallback builds the same 500 bytes that init() will set.
    const QString good = md5Of(m_package.isEmpty() ? packageOf(500) : m_package);
    QTest::newRow("lower case") << good << true;
    QTest::newRow("upper case") << good.toUpper() << true;
    QTest::newRow("mismatch") << md5Of("other") << false;
    // From here on the values are not 32 hex digits. setTask() and start() still accept them, and
    // the failure comes only at the end.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("31 digits") << good.left(31) << false;
    QTest::newRow("not hex") << QString(good.left(31) + QLatin1Char('g')) << false;
}

// A failed MD5 check is final: the temporary file and the task both go, unlike in
// misbehavingServer(), where both stay.
void TestInstallerDownload::expectedMd5()
{
    QFETCH(QString, md5);
    QFETCH(bool, succeeds);
    MessageCapture capture;
    InstallerDownloadMgr *mgr = freshManager();
    QVERIFY(mgr->setTask(url(), kVersion, md5));
    QSignalSpy percent(mgr, &InstallerDownloadMgr::signal_onDownloadProcessPercent);
    // The final name must never carry an unverified file, not even while it is being hashed.
    bool finalSeenEarly = false;
    connect(mgr, &InstallerDownloadMgr::signal_onDownloadProcessPercent, this,
        [&] { finalSeenEarly = finalSeenEarly || QFile::exists(finalPath()); });
    QVERIFY(mgr->start());
    const int code = runToEnd(mgr);
    QCOMPARE(code == 0, succeeds);
    QVERIFY(!finalSeenEarly);
    QCOMPARE(QFile::exists(finalPath()), succeeds);
    QVERIFY(!QFile::exists(tempPath()));
    QVERIFY(!mgr->hasTask());
    if (!succeeds)
        QCOMPARE(code, -1);
    // This is the failing row with a well-formed MD5, so the log line must name both sums, the
    // computed one first.
    if (QTest::currentDataTag() == QLatin1String("mismatch"))
        QVERIFY(capture.contains(QStringLiteral("wrong file md5:%1, server md5:%2").arg(md5Of(m_package), md5)));
}

void TestInstallerDownload::misbehavingServer_data()
{
    // The mode travels as int and is cast back in the test, which spares registering the enum as a
    // meta type.
    QTest::addColumn<int>("mode");
    QTest::newRow("ignores Range") << int(RangeMode::IgnoreRange);
    QTest::newRow("another start") << int(RangeMode::OtherStart);
}

// The file holds bytes 0 to 99, so only an answer that starts at 100 may be appended. The manager
// reports -1 but keeps the task and the 100 bytes, which leaves an intact prefix to resume from.
void TestInstallerDownload::misbehavingServer()
{
    QFETCH(int, mode);
    serve(RangeMode(mode));
    writeFile(tempPath(), m_package.left(100));
    InstallerDownloadMgr *mgr = freshManager();
    QVERIFY(mgr->setTask(url(), kVersion, md5Of(m_package)));
    QVERIFY(mgr->start());
    QCOMPARE(runToEnd(mgr), -1);
    // Nothing of the wrong answer was appended.
    QCOMPARE(readAll(tempPath()), m_package.left(100));
    QVERIFY(!QFile::exists(finalPath()));
    QVERIFY(mgr->hasTask());
    QVERIFY(!mgr->isDownloading());
}

// One data request is not enough here: the first asks for 0-499, and after 250 bytes the next asks
// for 250-499. More than three requests, the probe included, means that the second reply was cut
// as well and the manager went on asking.
void TestInstallerDownload::shortReplyAsksForTheRest()
{
    serve(RangeMode::Short);
    InstallerDownloadMgr *mgr = freshManager();
    QVERIFY(mgr->setTask(url(), kVersion, md5Of(m_package)));
    QVERIFY(mgr->start());
    QCOMPARE(runToEnd(mgr), 0);
    const auto requests = m_server->requests(kPath);
    QVERIFY(requests.size() > 3);
    QCOMPARE(requests.at(1).header("Range"), QByteArray("bytes=0-499"));
    QCOMPARE(requests.at(2).header("Range"), QByteArray("bytes=250-499"));
    QCOMPARE(readAll(finalPath()), m_package);
}

void TestInstallerDownload::stopAndResume()
{
    m_package = packageOf(200000);
    serve(RangeMode::Stall);
    InstallerDownloadMgr *mgr = freshManager();
    QVERIFY(mgr->setTask(url(), kVersion, md5Of(m_package)));
    QSignalSpy percent(mgr, &InstallerDownloadMgr::signal_onDownloadProcessPercent);
    QVERIFY(mgr->start());
    QVERIFY(QTest::qWaitFor([&] { return !percent.isEmpty() && mgr->downloadPercent() >= 50; }, 10000));
    mgr->stopDownload();
    QVERIFY(!mgr->isDownloading());
    QVERIFY(mgr->hasTask());
    // Read straight after stopDownload(), so the received bytes must be in the file without
    // another turn of the event loop. If 120000 were kept, the next data request would be
    // bytes=120000-199999.
    const qint64 kept = QFileInfo(tempPath()).size();
    QVERIFY(kept > 0 && kept < m_package.size());

    // A new instance (a restart of the program) resumes from the file's size.
    serve(RangeMode::Honour);
    m_server->clearRequests();
    mgr = freshManager();
    QVERIFY(mgr->setTask(url(), kVersion, md5Of(m_package)));
    QVERIFY(mgr->start());
    QCOMPARE(runToEnd(mgr), 0);
    QCOMPARE(m_server->requests(kPath).at(1).header("Range"),
        QByteArray("bytes=") + QByteArray::number(kept) + '-' + QByteArray::number(m_package.size() - 1));
    QCOMPARE(readAll(finalPath()), m_package);
}

// The plain server has a working route, so the refusal cannot come from a missing package.
// setTask() takes the URL, and start() emits the failure before it returns; hence the spy exists
// first and no event loop is run.
void TestInstallerDownload::plainHttpRefused()
{
    LocalHttpServer plain;
    plain.route(kPath, [this](const HttpRecordedRequest &request) { return rangedFileAnswer(request, m_package); });
    InstallerDownloadMgr *mgr = freshManager();
    QSignalSpy failed(mgr, &InstallerDownloadMgr::signal_onDownloadFalied);
    QVERIFY(mgr->setTask(plain.url(kPath), kVersion, md5Of(m_package)));
    QVERIFY(!mgr->start());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toInt(), -1);
    QCOMPARE(plain.requestCount(), 0);
    QVERIFY(!mgr->isDownloading());
}

void TestInstallerDownload::newTaskReplacesFailedOne()
{
    // A dead URL fails; a task for another URL replaces it, and its partial file goes.
    const QString deadUrl = m_server->url(QStringLiteral("/packages/gone.zip"));
    const QString deadTemp = localFilePathForUrl(deadUrl, installerDownloadDir()) + QStringLiteral(".download");
    writeFile(deadTemp, "partial");
    InstallerDownloadMgr *mgr = freshManager();
    QVERIFY(mgr->setTask(deadUrl, QStringLiteral("1.4.9.0"), md5Of(m_package)));
    QVERIFY(mgr->start());
    QVERIFY(runToEnd(mgr) != 0);
    QVERIFY(mgr->hasTask());

    // Same URL and version: kept, and resumed.
    QVERIFY(mgr->setTask(deadUrl, QStringLiteral("1.4.9.0"), md5Of(m_package)));
    QVERIFY(QFile::exists(deadTemp));

    QVERIFY(mgr->setTask(url(), kVersion, md5Of(m_package)));
    QVERIFY(!QFile::exists(deadTemp));
    QVERIFY(mgr->start());
    QCOMPARE(runToEnd(mgr), 0);
    QCOMPARE(readAll(finalPath()), m_package);

    // While a download runs, no task replaces it.
    QVERIFY(mgr->setTask(deadUrl, QStringLiteral("1.4.9.0"), md5Of(m_package)));
    // No event loop runs between this call and the next setTask(), so the download cannot have
    // ended yet.
    QVERIFY(mgr->start());
    QVERIFY(!mgr->setTask(url(), kVersion, md5Of(m_package)));
    mgr->stopDownload();
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
PELTO_QTEST_GUILESS_MAIN(TestInstallerDownload)
#include "tst_installerdownload.moc"
