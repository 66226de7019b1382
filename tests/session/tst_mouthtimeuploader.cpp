/*
 * Tests a recorder that appends one speaking level per tick to a log file, posts the files to a
 * server and deletes those the server accepts. Most tests stop the program's clock, move it with
 * advance and call tick themselves, then compare the files on disk, the captured messages and the
 * requests received. An upload starts when a tick finds the interval exceeded, or at once through
 * flush. useManualTime has to come before start, because the first interval is measured from
 * there.
 */
#include "core/Paths.h"
#include "core/Singleton.h"
#include "net/HttpMgr.h"
#include "session/MouthTimeUploader.h"
#include "session/Supervision.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <memory>

using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

const QString kUploadPath = QStringLiteral("/PTV1/OpenMouth/upload");
// The odd 123 milliseconds show where time is cut to seconds. One second later the file name
// carries 1588302001123, while the header inside the file carries 1588302001.
constexpr qint64 kStartMs = 1588302000123;
// Long enough that the real timer never fires inside a test that ticks by hand.
constexpr int kManualTicks = 3600000;

// Hidden files are listed as well, so a leftover dot file would be noticed. A missing directory
// gives an empty list.
QStringList mouseLogFiles()
{
    QStringList names = QDir(mouseLogDir()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray contentOf(const QString &name)
{
    QFile file(QDir(mouseLogDir()).filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every post through the facade logs its size at once, before anything reaches the server.
int postsIn(const MessageCapture &log)
{
    return log.messages(QtInfoMsg).filter(QStringLiteral("data size:")).size();
}

HttpCannedAnswer ok()
{
    return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":null})");
}

// The refusal lies in the errorCode of the body; the test of the failed upload looks for both 500
// and busy in the log.
HttpCannedAnswer refused()
{
    return HttpCannedAnswer::json(R"({"errorCode":500,"errorMsg":"busy","data":null})");
}

} // namespace

class TestMouthTimeUploader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaults();
    void recordsEverySecond_data();
    void recordsEverySecond();
    void supervisionRecordsNothing();
    void unsafeClassIdRecordsNothing_data();
    void unsafeClassIdRecordsNothing();
    void uploadAfterFiveMinutes();
    void failedUploadGoesAgainWithNewerFiles();
    void pendingUploadIsNotPostedTwice();
    void runningRecorderReachesTheServer();

private:
    MouthTimeUploader *uploader() const { return MouthTimeUploader::instance(); }
    // Manual ticks on the program's clock, stopped at kStartMs; uploads every five minutes.
    void useManualTime();
    // Moves the clock only. Nothing is recorded or uploaded until the test calls tick().
    void advance(qint64 ms) { TestServices::clock().advance(ms); }

    std::unique_ptr<LocalHttpServer> m_server;
    QList<HttpCannedAnswer> m_answers; // answered in order; ok() once used up
};

void TestMouthTimeUploader::initTestCase()
{
    pelto::test::trustTestCa();
}

void TestMouthTimeUploader::init()
{
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    m_answers.clear();
    // The list is read when a request arrives, so a test can still fill it after init, as long as
    // it does so before the first post.
    m_server->route(kUploadPath,
        [this](const HttpRecordedRequest &) { return m_answers.isEmpty() ? ok() : m_answers.takeFirst(); });
    TestDevConfig::pointAt(m_server->baseUrl());
    HttpMgr::instance()->init();
    // Succeeds too when the directory does not exist yet. Files left by an earlier row would upset
    // the file lists and go out with the next upload.
    QVERIFY(QDir(mouseLogDir()).removeRecursively());
}

void TestMouthTimeUploader::cleanup()
{
    // The uploader and HttpMgr are reset while the server they talk to still exists.
    TestServices::reset<MouthTimeUploader, HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    // Supervision set by one test would otherwise keep the recorder silent in the following ones.
    resetSupervisionForTesting();
    // runningRecorderReachesTheServer sets no time of its own and relies on a clock that moves.
    TestServices::clock().followSystem();
}

void TestMouthTimeUploader::useManualTime()
{
    TestServices::clock().set(kStartMs);
    uploader()->setTickInterval(kManualTicks);
}

void TestMouthTimeUploader::defaults()
{
    QCOMPARE(uploader()->tickInterval(), 1000);
    QCOMPARE(uploader()->uploadInterval(), qint64(300000));
    QVERIFY(!uploader()->isRecording());
    // Start and stop follow each other without the event loop running in between, so the
    // one-second timer has no chance to tick.
    uploader()->start(QStringLiteral("1234"), 5678);
    QVERIFY(uploader()->isRecording());
    uploader()->stop();
    QVERIFY(!uploader()->isRecording());
}

void TestMouthTimeUploader::recordsEverySecond_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("header");
    // The header holds the class id, the user id, a number that depends on the role (12 for
    // student, 13 for teacher) and the second of the first tick.
    QTest::newRow("student") << "student" << QByteArray("1234,5678,12,1588302001");
    QTest::newRow("teacher") << "teacher" << QByteArray("1234,5678,13,1588302001");
}

void TestMouthTimeUploader::recordsEverySecond()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, header);
    // init has already set the address without naming a role; it is set again here because the
    // role comes from the data row.
    TestDevConfig::pointAt(m_server->baseUrl(), role);
    useManualTime();
    MessageCapture log;
    uploader()->start(QStringLiteral("1234"), 5678);
    // start() creates no file. The first tick does, which is why the name below carries the time
    // of that tick.
    QVERIFY(mouseLogFiles().isEmpty());

    advance(1000);
    uploader()->setLevel(37);
    uploader()->tick();
    const QString name = QStringLiteral("1234-5678-%1.log").arg(kStartMs + 1000);
    QCOMPARE(mouseLogFiles(), QStringList {name});
    QCOMPARE(contentOf(name), header + ",37");

    advance(1000);
    uploader()->tick(); // no report in this second
    advance(1000);
    uploader()->setLevel(52);
    uploader()->setLevel(9); // the last report of the second counts
    uploader()->tick();
    // The silent second is written as 0, so a level is used up by its tick and does not carry
    // over. In the third second 9 replaces 52 before the tick writes it.
    QCOMPARE(contentOf(name), header + ",37,0,9");
    // Owner-only, like the logs, whatever the umask says.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(QDir(mouseLogDir()).filePath(name)).permissions() & others, QFileDevice::Permissions());
    QCOMPARE(QFileInfo(mouseLogDir()).permissions() & others, QFileDevice::Permissions());

    uploader()->stop();
    const QString path = QDir(mouseLogDir()).absoluteFilePath(name);
    // The complete list of info messages is compared, so one extra message from the recorder or
    // the network would fail here.
    QCOMPARE(
        log.messages(QtInfoMsg), QStringList({"cid1234, uid:5678", "open file:" + path, "stop", "close file:" + path}));
    // Stopping closes the file but does not post it; that is left to a due tick or to flush.
    QCOMPARE(postsIn(log), 0);
}

void TestMouthTimeUploader::supervisionRecordsNothing()
{
    // Has to come before start(), which is where recording is refused.
    analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=tk&classId=1234"));
    useManualTime();
    MessageCapture log;

    uploader()->start(QStringLiteral("1234"), 5678);
    QVERIFY(!uploader()->isRecording());
    // The ticks fall at 200000, 400000 and 600000 ms. The interval of 300000 is first exceeded at
    // 400000, and only 200000 more have passed at the last tick, so the loop makes one upload
    // check.
    for (int i = 0; i < 3; ++i) {
        advance(200000);
        uploader()->tick();
    }
    uploader()->flush();

    QVERIFY(mouseLogFiles().isEmpty());
    QVERIFY(log.hasMessage(QtInfoMsg, QStringLiteral("super user not uploader")));
    // count() matches whole entries, so the longer message ending in uploader is not included.
    QCOMPARE(log.messages(QtInfoMsg).count(QStringLiteral("super user not upload")), 2); // one check, one flush
    QCOMPARE(postsIn(log), 0);
}

// The class id becomes part of a file name, so ids that are empty or could lead to another
// directory have to be refused.
void TestMouthTimeUploader::unsafeClassIdRecordsNothing_data()
{
    QTest::addColumn<QString>("classId");
    QTest::newRow("empty") << QString();
    QTest::newRow("parent") << QStringLiteral("../../evil");
    QTest::newRow("slash") << QStringLiteral("12/34");
    QTest::newRow("backslash") << QStringLiteral("12\\34");
    QTest::newRow("dots") << QStringLiteral("..");
}

void TestMouthTimeUploader::unsafeClassIdRecordsNothing()
{
    QFETCH(QString, classId);
    useManualTime();
    // A recording of an earlier class must not go on under the refused id.
    uploader()->start(QStringLiteral("1234"), 5678);
    MessageCapture log;

    uploader()->start(classId, 5678);
    QVERIFY(!uploader()->isRecording());
    advance(1000);
    uploader()->tick();

    QVERIFY(log.hasMessage(QtWarningMsg, QStringLiteral("unsafe class id, speaking time not recorded:") + classId));
    // Searches everything below the home directory, not just the log directory, since an id with
    // path parts could put the file elsewhere. The pattern matches the user id part of the name,
    // so it would also find a file of the earlier class 1234.
    QStringList written;
    QDirIterator it(QDir::homePath(), {"*5678-*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    QCOMPARE(written, QStringList());
}

void TestMouthTimeUploader::uploadAfterFiveMinutes()
{
    useManualTime();
    MessageCapture log;
    uploader()->start(QStringLiteral("1234"), 5678);
    advance(1000);
    uploader()->setLevel(37);
    uploader()->tick();
    const QStringList first = mouseLogFiles();

    advance(299000); // exactly 300000 ms after the start: not yet
    uploader()->tick();
    QCOMPARE(postsIn(log), 0);
    const QByteArray recorded = contentOf(first.at(0));

    // At 300001 ms the upload goes out, whereas at exactly 300000 it did not: the interval must be
    // exceeded, not just reached.
    advance(1);
    uploader()->tick();
    QCOMPARE(postsIn(log), 1);
    QVERIFY(m_server->waitForRequests(1));
    QCOMPARE(m_server->lastRequest().path, kUploadPath);
    // The tick that triggers the upload first records its own second. The post therefore holds the
    // content read before it plus one more 0.
    QCOMPARE(m_server->lastRequest().formValue(QStringLiteral("data")).toUtf8(), recorded + ",0");
    // The file disappears only when the server's answer has come in, hence the waiting comparison.
    QTRY_COMPARE(mouseLogFiles(), QStringList());

    advance(1000);
    uploader()->tick();
    // The next tick opens a new file named after its own time, here 1588302301124.
    QCOMPARE(mouseLogFiles(), QStringList {QStringLiteral("1234-5678-%1.log").arg(TestServices::clock().nowMs())});
}

void TestMouthTimeUploader::failedUploadGoesAgainWithNewerFiles()
{
    useManualTime();
    MessageCapture log;
    // Only the first post is refused; once the list is used up, the route answers ok().
    m_answers = {refused()};
    uploader()->start(QStringLiteral("1234"), 5678);
    advance(1000);
    uploader()->tick();
    const QStringList first = mouseLogFiles();
    advance(300000);
    uploader()->tick();
    QVERIFY(m_server->waitForRequests(1));
    QTRY_VERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("update failure, errorCode:500, errorMsg:busy")));
    // A refused file stays on disk, which is what makes the second attempt possible.
    QCOMPARE(mouseLogFiles(), first);

    advance(1000);
    uploader()->tick();
    // The failed upload closed the first file for good, so this tick starts a second one and does
    // not append to it.
    QCOMPARE(mouseLogFiles().size(), 2);
    // Read before the flush, because accepted files are deleted.
    QStringList expected;
    for (const QString &name : mouseLogFiles())
        expected << QString::fromUtf8(contentOf(name));
    uploader()->flush();
    // Three requests in all: the refused one, then the old and the new file.
    QVERIFY(m_server->waitForRequests(3));
    QStringList sent;
    for (const HttpRecordedRequest &request : m_server->requests().mid(1))
        sent << request.formValue(QStringLiteral("data"));
    // The two posts may arrive in either order, so both lists are sorted before they are compared.
    sent.sort();
    expected.sort();
    QCOMPARE(sent, expected);
    QTRY_COMPARE(mouseLogFiles(), QStringList());
}

void TestMouthTimeUploader::pendingUploadIsNotPostedTwice()
{
    useManualTime();
    MessageCapture log;
    // The first post never gets an answer, so its file remains in the state of being uploaded;
    // later posts get ok().
    m_answers = {HttpCannedAnswer::hang()};
    uploader()->start(QStringLiteral("1234"), 5678);
    advance(1000);
    uploader()->tick();
    uploader()->flush();
    QVERIFY(m_server->waitForRequests(1));

    advance(1000);
    uploader()->tick(); // a newer file
    uploader()->flush(); // the class-end flush while the first upload waits
    // One post from each flush. The second flush sends the newer file alone and passes over the
    // one still waiting.
    QCOMPARE(postsIn(log), 2);
    QVERIFY(m_server->waitForRequests(2));
    QTRY_COMPARE(mouseLogFiles().size(), 1); // the newer one went through
    uploader()->flush();
    // The file that is left still has its upload pending, so a further flush posts nothing.
    QCOMPARE(postsIn(log), 2);

    // Once the waiting upload has its answer, its file is no longer held back.
    m_server->closeConnections();
    // Two endings are accepted after the connection closes: the upload is reported as failed, or
    // its file is already gone. The flush below clears up the first case and has nothing to do in
    // the second.
    QTRY_VERIFY(log.contains(QStringLiteral("update failure, ")) || mouseLogFiles().isEmpty());
    uploader()->flush();
    QTRY_COMPARE(mouseLogFiles(), QStringList());
}

void TestMouthTimeUploader::runningRecorderReachesTheServer()
{
    // The one test that runs on the real timer and the moving clock. A tick each millisecond and
    // an upload after 20 ms bring a post without any call to tick() or flush().
    uploader()->setTickInterval(1);
    uploader()->setUploadInterval(20);
    uploader()->start(QStringLiteral("1234"), 5678);
    uploader()->setLevel(41);

    QVERIFY(m_server->waitForRequests(1));
    const QString data = m_server->requests().first().formValue(QStringLiteral("data"));
    // Only the start of the header is compared, because the time after it depends on when the test
    // runs.
    QVERIFY2(data.startsWith(QStringLiteral("1234,5678,12,")), qPrintable(data));
    uploader()->stop();
}

PELTO_QTEST_GUILESS_MAIN(TestMouthTimeUploader)
#include "tst_mouthtimeuploader.moc"
