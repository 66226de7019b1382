/*
 * Runs upload jobs of CUploadLogWorker, alone or through the queue of CUploadLogThread, against an
 * HTTP server inside the test process. A test fills a fresh temporary log folder, runs a job until
 * its finished signal, then looks at the requests the server recorded, the entries of the posted
 * zip and the file names left in the folder. A log that went up is renamed to carry "uploaded";
 * one that did not keeps its name and goes with the next job. Results pass from job to job through
 * process-wide values, which init() resets so that tests stay independent.
 */
#include "daemon/CUploadLogThread.h"
#include "daemon/CUploadLogWorker.h"
#include "daemon/ZipFiles.h"
#include "tests/daemon/ZipReader.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Canned answers and recorded requests are both looked up by this path, so param() must build its
// URL from it too.
const QString kPath = QStringLiteral("/PTV1/Public/pcLogUpload");

// Its certificate is accepted only because initTestCase() adds the test CA; the "unknown CA" row
// uses a certificate from another one.
std::unique_ptr<LocalHttpServer> tlsServer()
{
    return std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
}

} // namespace

class TestUploadLogWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void zipName_data();
    void zipName();
    void zipEntriesReadBack();
    void collect_data();
    void collect();
    void secondJobRemovesFirstZip();
    void multipartBody();
    void outcome_data();
    void outcome();
    void existingUploadedNameRemovesSource();
    void unreadableFileStays();
    void agoraLogMarkedAtNextJob_data();
    void agoraLogMarkedAtNextJob();
    void noLogFolderRunsNothing();
    void queueRunsJobsInOrder();
    void quitDuringJob();
    void onlyCurrentLogsStillCleans();
    void onlyOwnRegularFilesPacked_data();
    void onlyOwnRegularFilesPacked();
    void folderOverTheUploadLimit_data();
    void folderOverTheUploadLimit();

private:
    upload_log_param param(const QString &logDir = QString()) const;
    void write(const QString &name, const QByteArray &content = "line\n", const QString &dir = QString());
    QStringList files(const QString &dir = QString()) const;
    // Runs one job; false when it did not end with exactly one finished signal.
    bool runJob(const upload_log_param &p, CUploadLogWorkerOptions options = CUploadLogWorkerOptions());
    // A negative index means the last request.
    QStringList postedEntries(int request = -1) const;

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_logDir;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestUploadLogWorker::initTestCase()
{
    // Must come before the first job, or every post to tlsServer() would fail in the handshake.
    pelto::test::trustTestCa();
}

void TestUploadLogWorker::init()
{
    // Replacing the object deletes the previous test's folder with all its files.
    m_root = std::make_unique<QTemporaryDir>();
    m_logDir = m_root->path() + QStringLiteral("/log2");
    QVERIFY(QDir().mkpath(m_logDir));
    m_server = tlsServer();
    m_server->reply(kPath, "{\"errorCode\":200}");
    // Both functions return references to process-wide state that a job leaves for the next one.
    // Left over from an earlier test, it could change which files the first job here marks.
    uploadedFilePaths().clear();
    lastUploadStatus() = 0;
}

upload_log_param TestUploadLogWorker::param(const QString &logDir) const
{
    upload_log_param p;
    p.logDirPath = logDir.isEmpty() ? m_logDir : logDir;
    // These three names are the logs still being written. A job leaves them alone, so tests that
    // want something posted use other names.
    p.curLogFileName = QStringLiteral("pelto_main.log");
    p.curActionLogFileName = QStringLiteral("pelto_action.log");
    p.curDottingLogFileName = QStringLiteral("pelto_event.log");
    p.appVersion = QStringLiteral("1.3.7.3");
    p.possibleId = QStringLiteral("p-9");
    p.uId = QStringLiteral("1001");
    p.baseUrl = m_server->url(kPath);
    p.logSrc = QStringLiteral("12");
    return p;
}

void TestUploadLogWorker::write(const QString &name, const QByteArray &content, const QString &dir)
{
    // An existing file is overwritten. A failed check in this helper marks the test as failed but
    // returns only from the helper.
    QFile file((dir.isEmpty() ? m_logDir : dir) + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), qint64(content.size()));
}

QStringList TestUploadLogWorker::files(const QString &dir) const
{
    // QDir::System is needed for a FIFO to be listed at all. The name order lets callers compare
    // whole lists.
    return QDir(dir.isEmpty() ? m_logDir : dir).entryList(QDir::Files | QDir::System, QDir::Name);
}

bool TestUploadLogWorker::runJob(const upload_log_param &p, CUploadLogWorkerOptions options)
{
    CUploadLogWorker worker(options);
    // The spy is attached before start(), since a job with nothing to do may finish inside that
    // call. For the same reason the check below looks for a signal already received before it
    // waits.
    QSignalSpy finished(&worker, &CUploadLogWorker::signal_upload_finished);
    worker.start(p);
    if (finished.isEmpty() && !finished.wait(10000))
        return false;
    // Gives a second finished signal the chance to arrive, so that the count can expose it.
    QCoreApplication::processEvents();
    return finished.size() == 1;
}

QStringList TestUploadLogWorker::postedEntries(int request) const
{
    const QList<HttpRecordedRequest> requests = m_server->requests(kPath);
    // Failures come back as marker texts instead of an empty list, so a failed comparison shows at
    // which stage things went wrong.
    if (requests.isEmpty())
        return {QStringLiteral("<no request>")};
    const HttpRecordedRequest r = request < 0 ? requests.last() : requests.at(request);
    if (r.parts.isEmpty())
        return {QStringLiteral("<no parts>")};
    bool ok = false;
    QStringList names = zipEntryNames(readZipBytes(r.parts.first().body, &ok));
    if (!ok)
        return {QStringLiteral("<bad zip>")};
    // Sorted, so that expectations do not depend on the order in which files were packed.
    names.sort();
    return names;
}

void TestUploadLogWorker::zipName_data()
{
    QTest::addColumn<QString>("appVersion");
    QTest::addColumn<QString>("possibleId");
    QTest::addColumn<QString>("name");
    // The test runs with TZ=CST-8 (UTC+8); 1700000000 is 2023-11-14 22:13:20 UTC.
    QTest::newRow("real values kept") << "1.3.7.3"
                                      << "p-9"
                                      << "di_1.3.7.3_p-9_1700000000_2023-11-15-06-13-20.zip";
    // Slash, space and backslash each become an underscore while dots stay: "1.0/../x" gives
    // "1.0_.._x". Without a separator the name remains a single path component inside the log
    // folder.
    QTest::newRow("path characters replaced") << "1.0/../x"
                                              << "a b\\c"
                                              << "di_1.0_.._x_a_b_c_1700000000_2023-11-15-06-13-20.zip";
}

void TestUploadLogWorker::zipName()
{
    QFETCH(QString, appVersion);
    QFETCH(QString, possibleId);
    QFETCH(QString, name);
    // Some log is needed, because a job with nothing to pack writes no zip.
    write(QStringLiteral("pelto_old.log"));
    upload_log_param p = param();
    p.appVersion = appVersion;
    p.possibleId = possibleId;
    CUploadLogWorkerOptions options;
    // A fixed clock makes both time fields of the name predictable.
    options.clock = [] { return QDateTime::fromSecsSinceEpoch(1700000000); };
    QVERIFY(runJob(p, options));
    QVERIFY2(files().contains(name), qPrintable(files().join(',')));
    QCOMPARE(m_server->lastRequest().parts.first().fileName(), name);
}

void TestUploadLogWorker::zipEntriesReadBack()
{
    QByteArray big(50000, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run. Random bytes hardly compress, so the
    // compressed data stays about as large as the input, in contrast to the repeated text below.
    QRandomGenerator generator(7);
    for (char &c : big)
        c = char(generator.bounded(256));
    write(QStringLiteral("pelto_big.log"), big);
    write(QStringLiteral("pelto_empty.log"), QByteArray());
    write(QStringLiteral("pelto_text.log"), QByteArray("a line\nanother line\n").repeated(100));
    const QStringList paths {m_logDir + "/pelto_big.log", m_logDir + "/pelto_empty.log",
        m_logDir + "/pelto_missing.log", m_logDir + "/pelto_text.log"};
    const QString zipPath = m_root->path() + QStringLiteral("/out.zip");
    QStringList complete;
    QVERIFY(AddFileToZip(paths, zipPath, &complete));
    // The missing file is in the zip as an empty entry but not in this list. The list is what
    // tells a caller which files were read whole.
    QCOMPARE(complete, (QStringList {paths[0], paths[1], paths[3]}));

    bool ok = false;
    const QList<ZipEntry> entries = readZip(zipPath, &ok);
    QVERIFY(ok);
    QCOMPARE(zipEntryNames(entries),
        (QStringList {"pelto_big.log", "pelto_empty.log", "pelto_missing.log", "pelto_text.log"}));
    for (const ZipEntry &entry : entries) {
        // Method 8 is deflate in the zip format; the empty entries use it as well.
        QCOMPARE(entry.method, 8);
        QFile original(m_logDir + QLatin1Char('/') + entry.name);
        QCOMPARE(entry.content, original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray());
    }
    // Nothing to pack and a target that cannot be created both give false.
    QVERIFY(!AddFileToZip({}, zipPath));
    QVERIFY(!AddFileToZip(paths, m_root->path() + QStringLiteral("/no/such/folder/out.zip")));
}

void TestUploadLogWorker::collect_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("posted"); // sorted; empty: no request

    // The prefix must stand at the very start, so "xpelto_c.log" is left out.
    QTest::newRow("only the brand prefix")
        << QStringList {"pelto_a.log", "agora_b.log", "other.log", "xpelto_c.log"} << QStringList {"pelto_a.log"};
    // The word counts anywhere in the name, even without dots around it: "pelto_uploadedtoo" is
    // skipped too.
    QTest::newRow("uploaded in any case skipped") << QStringList {"pelto_a.UPLOADED.log", "pelto_b.Uploaded.txt",
        "pelto_c.log", "pelto_uploadedtoo"} << QStringList {"pelto_c.log"};
    QTest::newRow("current logs skipped ignoring case") << QStringList {"PELTO_MAIN.LOG", "pelto_Action.log",
        "pelto_event.LOG", "pelto_old.log"} << QStringList {"pelto_old.log"};
    QTest::newRow("only current logs: no request")
        << QStringList {"pelto_main.log", "pelto_action.log", "pelto_event.log"} << QStringList {};
    QTest::newRow("no brand logs: no request") << QStringList {"agora_a.log"} << QStringList {};
}

void TestUploadLogWorker::collect()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, posted);
    for (const QString &name : present)
        write(name);
    QVERIFY(runJob(param()));
    if (posted.isEmpty()) {
        QCOMPARE(m_server->requestCount(), 0);
        // A job that finds nothing must not leave an empty zip behind either.
        QVERIFY(QDir(m_logDir).entryList({"di_*.zip"}, QDir::Files).isEmpty());
        QCOMPARE(files(), [&] {
            QStringList s = present;
            s.sort();
            return s;
        }());
        return;
    }
    QCOMPARE(postedEntries(), posted);
    // What was posted carries the new name; everything else is untouched.
    for (const QString &name : present) {
        const bool sent = posted.contains(name);
        QCOMPARE(QFile::exists(m_logDir + QLatin1Char('/') + name), !sent);
        if (sent)
            QVERIFY(QFile::exists(m_logDir + QLatin1Char('/') + uploadedFileName(name)));
    }
}

void TestUploadLogWorker::secondJobRemovesFirstZip()
{
    // The failure keeps pelto_a.log under its name, so the second job has something to pack.
    m_server->reply(kPath, "fail", 500);
    write(QStringLiteral("pelto_a.log"));
    CUploadLogWorkerOptions first;
    first.clock = [] { return QDateTime::fromSecsSinceEpoch(1700000000); };
    QVERIFY(runJob(param(), first));
    const QStringList zipsBefore = QDir(m_logDir).entryList({"di_*.zip"}, QDir::Files);
    QCOMPARE(zipsBefore.size(), 1);
    // Capitals on purpose: QDir's name filters ignore case by default, so if the job left this
    // file, the count after it would be two.
    write(QStringLiteral("DI_stale.ZIP"));

    CUploadLogWorkerOptions second;
    // A hundred seconds later gives the new zip a different name, which tells it from the first.
    second.clock = [] { return QDateTime::fromSecsSinceEpoch(1700000100); };
    QVERIFY(runJob(param(), second));
    const QStringList zipsAfter = QDir(m_logDir).entryList({"di_*.zip"}, QDir::Files);
    QCOMPARE(zipsAfter.size(), 1);
    QVERIFY(zipsAfter.first().contains(QLatin1String("1700000100")));
}

void TestUploadLogWorker::multipartBody()
{
    write(QStringLiteral("pelto_a.log"));
    CUploadLogWorkerOptions options;
    options.clock = [] { return QDateTime::fromSecsSinceEpoch(1700000000); };
    QVERIFY(runJob(param(), options));
    QCOMPARE(m_server->requestCount(), 1);
    const HttpRecordedRequest r = m_server->lastRequest();
    QCOMPARE(r.method, QByteArray("POST"));
    QVERIFY(r.isTls);
    QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    // One part for the zip and three for the fields. Their order matters here as well:
    // queueRunsJobsInOrder() reads the user id from the last part.
    QCOMPARE(r.parts.size(), 4);
    QCOMPARE(r.parts[0].header("Content-Disposition"),
        QByteArray("form-data;name=\"appLog\";filename=\"di_1.3.7.3_p-9_1700000000_2023-11-15-06-13-20.zip\""));
    QCOMPARE(r.parts[0].contentType(), QByteArray("application/zip"));
    // The time field is the job's clock in seconds, the same number as in the zip name.
    const QList<QPair<QByteArray, QByteArray>> fields {{"source", "12"}, {"time", "1700000000"}, {"user_id", "1001"}};
    for (int i = 0; i < fields.size(); ++i) {
        // Part 0 is the zip, so field i is in part i + 1.
        QCOMPARE(r.parts[i + 1].header("Content-Disposition"), "form-data; name=\"" + fields[i].first + "\"");
        QCOMPARE(r.parts[i + 1].body, fields[i].second);
    }
}

void TestUploadLogWorker::outcome_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<bool>("reached"); // the server saw the post

    QTest::newRow("200") << "ok" << true << true;
    QTest::newRow("500") << "500" << false << true;
    QTest::newRow("connection closed unanswered") << "drop" << false << true;
    // In the three rows with "reached" false no request arrives: nothing listens, the certificate
    // is rejected during the handshake, or the address is not https.
    QTest::newRow("no server") << "closed-port" << false << false;
    QTest::newRow("unknown CA") << "unknown-ca" << false << false;
    QTest::newRow("stall past the time-out") << "hang" << false << true;
    QTest::newRow("plain http refused") << "http" << false << false;
}

void TestUploadLogWorker::outcome()
{
    QFETCH(QString, kind);
    QFETCH(bool, renamed);
    QFETCH(bool, reached);
    write(QStringLiteral("pelto_a.log"));
    upload_log_param p = param();
    CUploadLogWorkerOptions options;
    std::unique_ptr<LocalHttpServer> other;
    if (kind == QLatin1String("500")) {
        m_server->reply(kPath, "fail", 500);
    } else if (kind == QLatin1String("drop")) {
        m_server->reply(kPath, HttpCannedAnswer::drop());
    } else if (kind == QLatin1String("hang")) {
        m_server->reply(kPath, HttpCannedAnswer::hang());
        // Long enough for the request to arrive before it runs out, even in a sanitizer build under load.
        options.transferTimeoutMs = 2000;
    } else if (kind == QLatin1String("closed-port")) {
        // Listening for a moment yields a free port number. The probe closes at the end of this
        // block, so nothing answers there when the job runs.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        p.baseUrl = QStringLiteral("https://127.0.0.1:%1%2").arg(probe.serverPort()).arg(kPath);
    } else if (kind == QLatin1String("unknown-ca")) {
        other = std::make_unique<LocalHttpServer>(
            pelto::test::unknownCaServerCertificate(), pelto::test::unknownCaServerKey());
        // The server would answer with success, so only the rejected certificate can keep the file
        // from being renamed.
        other->reply(kPath, "{}");
        p.baseUrl = other->url(kPath);
    } else if (kind == QLatin1String("http")) {
        other = std::make_unique<LocalHttpServer>();
        other->reply(kPath, "{}");
        p.baseUrl = other->url(kPath);
    }
    QVERIFY(runJob(p, options));
    // Whichever server the job was pointed at counts; the other one's total stays zero.
    QCOMPARE(m_server->requestCount() + (other ? other->requestCount() : 0) > 0, reached);
    QCOMPARE(QFile::exists(m_logDir + "/pelto_a.log"), !renamed);
    QCOMPARE(QFile::exists(m_logDir + "/pelto_a.uploaded.log"), renamed);
    if (renamed)
        return;

    // Kept files go with the next job, together with newer ones.
    write(QStringLiteral("pelto_b.log"));
    // Forgets the failed post, so the entries checked below come from the second job alone.
    m_server->clearRequests();
    // An answer with status 200 is enough for success: this body carries no errorCode, and the
    // files are still renamed.
    m_server->reply(kPath, "{}");
    QVERIFY(runJob(param()));
    QCOMPARE(postedEntries(), (QStringList {"pelto_a.log", "pelto_b.log"}));
    QCOMPARE(
        files().filter(QStringLiteral(".uploaded.")), (QStringList {"pelto_a.uploaded.log", "pelto_b.uploaded.log"}));
}

void TestUploadLogWorker::existingUploadedNameRemovesSource()
{
    // The target name is already taken. The source is then deleted and the earlier file stays as
    // it was, so the sent log cannot go up again.
    write(QStringLiteral("pelto_a.log"), "new");
    write(QStringLiteral("pelto_a.uploaded.log"), "earlier");
    write(QStringLiteral("pelto_nodot"));
    QVERIFY(runJob(param()));
    QVERIFY(!QFile::exists(m_logDir + "/pelto_a.log"));
    QFile kept(m_logDir + "/pelto_a.uploaded.log");
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier"));
    // The marker goes between base name and suffix: "pelto_a.log" becomes "pelto_a.uploaded.log".
    // Without a suffix the second dot remains at the end.
    QVERIFY(QFile::exists(m_logDir + "/pelto_nodot.uploaded."));
}

void TestUploadLogWorker::unreadableFileStays()
{
    // A file that opens but cannot be read, whoever runs the test.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), m_logDir + "/pelto_mem.log"));
    QVERIFY(runJob(param()));
    QCOMPARE(m_server->requestCount(), 0); // no whole entry: nothing posted
    QVERIFY(QDir(m_logDir).entryList({"di_*.zip"}, QDir::Files).isEmpty());

    write(QStringLiteral("pelto_ok.log"));
    // One file that cannot be packed does not hold up the others, and it is not recorded as
    // uploaded.
    QVERIFY(runJob(param()));
    QCOMPARE(m_server->requestCount(), 1);
    QVERIFY(QFileInfo(m_logDir + "/pelto_mem.log").isSymLink());
    QVERIFY(QFile::exists(m_logDir + "/pelto_ok.uploaded.log"));
    QVERIFY(!uploadedFilePaths().contains(m_logDir + "/pelto_mem.log"));
}

void TestUploadLogWorker::agoraLogMarkedAtNextJob_data()
{
    QTest::addColumn<int>("firstStatus");
    QTest::addColumn<bool>("marked");
    QTest::newRow("copy went up") << 200 << true;
    QTest::newRow("copy failed") << 500 << false;
}

void TestUploadLogWorker::agoraLogMarkedAtNextJob()
{
    QFETCH(int, firstStatus);
    QFETCH(bool, marked);
    const QString agora = QStringLiteral("agora_sdk_utc+8.log");
    write(agora);
    // The copy with the brand prefix is what gets posted; the original is never sent itself.
    // Whether the copy went up in the first job decides if the second job marks the original.
    write(QStringLiteral("pelto_") + agora);
    write(QStringLiteral("agora_plain.log")); // no "utc+": never marked
    m_server->reply(kPath, "x", firstStatus);
    QVERIFY(runJob(param()));
    // Even after a successful post the original keeps its name until the next job.
    QVERIFY(QFile::exists(m_logDir + '/' + agora));

    m_server->reply(kPath, "{}");
    // Gives the second job something to post in both rows, as in the first row the copy is already
    // renamed.
    write(QStringLiteral("pelto_next.log"));
    QVERIFY(runJob(param()));
    QCOMPARE(QFile::exists(m_logDir + "/agora_sdk_utc+8.uploaded.log"), marked);
    QCOMPARE(QFile::exists(m_logDir + '/' + agora), !marked);
    QVERIFY(QFile::exists(m_logDir + "/agora_plain.log"));
}

void TestUploadLogWorker::noLogFolderRunsNothing()
{
    write(QStringLiteral("pelto_a.log"));
    upload_log_param p = param();
    for (const QString &dir : {QString(), QStringLiteral("log2")}) {
        // Set after param(), which would replace an empty folder by m_logDir. Neither an empty nor
        // a relative path may run anything, yet runJob() still expects the finished signal.
        p.logDirPath = dir;
        QVERIFY(runJob(p));
    }
    QCOMPARE(m_server->requestCount(), 0);
}

void TestUploadLogWorker::queueRunsJobsInOrder()
{
    CUploadLogThread thread;
    thread.setQueueWaitMs(5);
    QVERIFY(thread.isIdle());
    for (const QString &id : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        // Each job has its own folder; with a shared one the first job would take all the logs and
        // leave the others nothing to post.
        const QString dir = m_root->path() + QStringLiteral("/log-") + id;
        QVERIFY(QDir().mkpath(dir));
        write(QStringLiteral("pelto_a.log"), id.toUtf8(), dir);
        upload_log_param p = param(dir);
        p.uId = id;
        thread.enqueue(p);
    }
    thread.start();
    QVERIFY(m_server->waitForRequests(3, 10000));
    QStringList order;
    // The last part holds the user id, which here is the job's number.
    for (const HttpRecordedRequest &r : m_server->requests(kPath))
        order << QString::fromUtf8(r.parts.last().body);
    QCOMPARE(order, (QStringList {"1", "2", "3"}));
    // The third request reaches the server before its job is over, so idleness has to be waited
    // for.
    QTRY_VERIFY_WITH_TIMEOUT(thread.isIdle() && thread.pendingRequests().isEmpty(), 5000);
    // The thread lives on this stack frame and must have ended before it is destroyed.
    thread.slot_quit_uploading();
    QVERIFY(thread.wait(5000));
}

void TestUploadLogWorker::quitDuringJob()
{
    m_server->reply(kPath, HttpCannedAnswer::hang());
    write(QStringLiteral("pelto_a.log"));
    CUploadLogThread thread;
    thread.setQueueWaitMs(5);
    CUploadLogWorkerOptions options;
    options.transferTimeoutMs = 2000;
    thread.setWorkerOptions(options);
    QSignalSpy cleaned(&thread, &CUploadLogThread::cleanStarted);
    thread.enqueue(param());
    // Still waiting when the thread is told to quit. It must be dropped, which the empty queue and
    // the single request below show.
    thread.enqueue(param());
    thread.start();
    QVERIFY(m_server->waitForRequests(1, 10000));
    QVERIFY(!thread.isIdle());

    thread.slot_quit_uploading();
    // The thread ends without waiting for the job, whose post is still hanging at this point.
    QVERIFY(thread.wait(5000));
    QVERIFY(thread.pendingRequests().isEmpty());
    // The job still ends when its post times out, and only releases a permit nobody takes.
    QVERIFY(cleaned.wait(10000));
    QCOMPARE(m_server->requestCount(), 1);
    QVERIFY(QFile::exists(m_logDir + "/pelto_a.log"));
}

void TestUploadLogWorker::onlyCurrentLogsStillCleans()
{
    write(QStringLiteral("pelto_main.log"));
    write(QStringLiteral("pelto_action.log"));
    // Already uploaded, so not posted again, but subject to cleaning.
    write(QStringLiteral("pelto_early.uploaded.log"));
    CUploadLogThread thread;
    thread.setQueueWaitMs(5);
    // Seen from eight days ahead, the file just written is old enough to be removed. The two
    // current logs have the same age and must stay.
    thread.setCleanToday(QDate::currentDate().addDays(8));
    QSignalSpy cleaned(&thread, &CUploadLogThread::cleanStarted);
    thread.enqueue(param());
    thread.start();
    QVERIFY(cleaned.wait(10000));
    // The signal tells only that cleaning has begun, so the removal is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(m_logDir + "/pelto_early.uploaded.log"), 5000);
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(files(), (QStringList {"pelto_action.log", "pelto_main.log"}));
    thread.slot_quit_uploading();
    QVERIFY(thread.wait(5000));
}

void TestUploadLogWorker::onlyOwnRegularFilesPacked_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to a file elsewhere") << "link";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("another user's file") << "foreign";
}

void TestUploadLogWorker::onlyOwnRegularFilesPacked()
{
    QFETCH(QString, kind);
    const QString secret = m_root->path() + QStringLiteral("/secret.txt");
    write(QStringLiteral("secret.txt"), "SECRET\n", m_root->path());
    write(QStringLiteral("pelto_a.log"));
    // The name fits a log to be sent, so only the kind or the owner of the file can keep it out.
    const QString planted = m_logDir + QStringLiteral("/pelto_planted.log");
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(secret, planted));
    } else if (kind == QLatin1String("fifo")) {
        // Opening a FIFO for reading normally blocks until a writer comes, and here none does. A
        // job that opened it that way would hang instead of finishing.
        QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
    } else {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        write(QStringLiteral("pelto_planted.log"), "SECRET\n");
        QCOMPARE(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    }
    QVERIFY(runJob(param()));
    // The planted file is passed over without failing the job, and the ordinary log still goes up.
    QCOMPARE(postedEntries(), QStringList {"pelto_a.log"});
    // Left where it was, under its own name.
    QVERIFY(QFileInfo(planted).isSymLink() || QFileInfo::exists(planted));
    QVERIFY(!files().contains(QStringLiteral("pelto_planted.uploaded.log")));
}

void TestUploadLogWorker::folderOverTheUploadLimit_data()
{
    QTest::addColumn<int>("daysLater"); // the job runs this many days after the files were written
    QTest::addColumn<bool>("oldestRemoved");
    QTest::newRow("today: the oldest waits") << 0 << false;
    QTest::newRow("a week later: the oldest is kept") << 7 << false;
    QTest::newRow("eight days later: the oldest is removed") << 8 << true;
}

void TestUploadLogWorker::folderOverTheUploadLimit()
{
    QFETCH(int, daysLater);
    QFETCH(bool, oldestRemoved);
    // Three logs that do not compress, 1500 bytes each: two fit in 4000 bytes, three do not.
    const QStringList names {"pelto_1.log", "pelto_2.log", "pelto_3.log"};
    const QDateTime written = QDateTime::currentDateTime();
    for (int i = 0; i < names.size(); ++i) {
        QByteArray noise(1500, Qt::Uninitialized);
        // The generator fills 32-bit words: 1500 bytes are 375 of them, with no remainder.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        write(names.at(i), noise);
        QFile file(m_logDir + QLatin1Char('/') + names.at(i));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Sets the files 600, 540 and 480 seconds back, so pelto_1.log is clearly the oldest
        // whatever the speed of writing.
        QVERIFY(file.setFileTime(written.addSecs(-600 + 60 * i), QFileDevice::FileModificationTime));
    }
    CUploadLogWorkerOptions options;
    options.maxUploadBytes = 4000;
    // Moves the job's idea of today while the files keep their real times.
    options.clock = [written, daysLater] { return written.addDays(daysLater); };

    QVERIFY(runJob(param(), options));
    QCOMPARE(m_server->requestCount(), 1);
    QVERIFY(m_server->requests(kPath).first().parts.first().body.size() <= options.maxUploadBytes);
    // The newest logs take the space first. Two make about 3000 bytes plus the zip's own records,
    // a third would pass 4500, so the oldest is left out.
    QCOMPARE(postedEntries(), (QStringList {"pelto_2.log", "pelto_3.log"}));
    // A log left out for size waits until it is too old. With 7 days added it is 7 days and 10
    // minutes old and stays; with 8 it is deleted unsent.
    QCOMPARE(QFile::exists(m_logDir + QStringLiteral("/pelto_1.log")), !oldestRemoved);
    if (oldestRemoved)
        return;

    // The next job sends what waited.
    m_server->clearRequests();
    QVERIFY(runJob(param(), options));
    QCOMPARE(postedEntries(), QStringList {"pelto_1.log"});
    // Two were renamed by the first job and one by the second.
    QCOMPARE(files().filter(QStringLiteral(".uploaded.")).size(), 3);
}

PELTO_QTEST_GUILESS_MAIN(TestUploadLogWorker)
#include "tst_uploadlogworker.moc"
