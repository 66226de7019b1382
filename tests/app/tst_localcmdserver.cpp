/*
 * Tests the server that sends commands to the helper daemon over a local socket and keeps that
 * helper running. Each test builds options with a unique socket name and a fake process table,
 * starts a server, and plays the helper with one or more TestClient sockets in the same process.
 * Frames are compared with bytes assembled by hand here, so encoder and decoder cannot agree on a
 * shared mistake. Server and client both need the test thread's event loop, which the QTRY macros
 * run while they wait. The fake table is shared with the server's own thread and therefore locks
 * every access.
 */
#include "app/LocalCmdServer.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/LocalSocketDir.h"
#include "core/LogMgr.h"
#include "core/Paths.h"
#include "net/ApiHost.h"
#include "platform/os/ExecutableName.h"
#include "platform/os/IProcessTable.h"
#include "session/AppContext.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A process table whose helper comes and goes as the test says; called from two threads. A helper of
// another install root (same file name, another folder) runs all the time.
class FakeProcessTable final : public platform::IProcessTable
{
public:
    // Both ids are made up; the table compares them but never passes them to the system.
    static constexpr qint64 kHelperPid = 4242;
    static constexpr qint64 kOtherRootHelperPid = 4343;
    static QString helperPath() { return QStringLiteral("/nonexistent/Wardeno"); }

    void setHelperRunning(bool running)
    {
        QMutexLocker lock(&m_mutex);
        m_running = running;
    }
    // The two flags are separate: works is what terminate() reports, exits is whether the helper
    // then disappears. Works without exits models a process that accepts the request but keeps
    // running.
    void setTerminateWorks(bool works, bool exits = true)
    {
        QMutexLocker lock(&m_mutex);
        m_terminateWorks = works;
        m_exitsOnTerminate = exits;
    }
    QStringList started() const
    {
        QMutexLocker lock(&m_mutex);
        return m_started;
    }
    int lookups() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lookups;
    }
    // Recorded so that a test can tell which thread made each lookup.
    QList<QThread *> lookupThreads() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lookupThreads;
    }
    QList<qint64> terminated() const
    {
        QMutexLocker lock(&m_mutex);
        return m_terminated;
    }

    // Builds a fresh list on each call and counts the call. The entry of the other root comes
    // first, so code that took the first matching name would pick the wrong helper.
    QList<platform::ProcessEntry> processes() const override
    {
        QMutexLocker lock(&m_mutex);
        ++m_lookups;
        m_lookupThreads << QThread::currentThread();
        QList<platform::ProcessEntry> entries;
        entries << platform::ProcessEntry {kOtherRootHelperPid, platform::executableName(QStringLiteral("Wardeno")),
            QStringLiteral("/other-root/1.3.7.2/") + platform::executableName(QStringLiteral("Wardeno"))};
        if (m_running)
            entries << platform::ProcessEntry {kHelperPid, QStringLiteral("Wardeno"), helperPath()};
        return entries;
    }
    // Ignores the name and gives the other root's id in either state, so a match by name alone is
    // never enough to call this install's helper running.
    QList<qint64> findByName(const QString &) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_running ? QList<qint64> {kOtherRootHelperPid, kHelperPid} : QList<qint64> {kOtherRootHelperPid};
    }
    bool isRunning(qint64 pid) const override
    {
        QMutexLocker lock(&m_mutex);
        return pid == kOtherRootHelperPid || (pid == kHelperPid && m_running);
    }
    // The attempt is recorded before it can be refused, so a test also sees requests for a process
    // that must not be touched.
    bool terminate(qint64 pid) override
    {
        QMutexLocker lock(&m_mutex);
        m_terminated << pid;
        if (pid != kHelperPid || !m_terminateWorks)
            return false;
        // With exits false the helper stays in the table although the call reports success.
        m_running = !m_exitsOnTerminate;
        return true;
    }
    // Only notes the program: the helper does not appear in the table until the test says so, and
    // a server that keeps checking therefore starts it again and again.
    qint64 startDetached(const QString &program, const QStringList &, const QString &) override
    {
        QMutexLocker lock(&m_mutex);
        m_started << program;
        return 0;
    }

private:
    mutable QMutex m_mutex;
    bool m_running = false;
    bool m_terminateWorks = true;
    bool m_exitsOnTerminate = true;
    QStringList m_started;
    QList<qint64> m_terminated;
    // Mutable because the lookups are const in the interface, yet have to be counted.
    mutable int m_lookups = 0;
    mutable QList<QThread *> m_lookupThreads;
};

// Low byte first, as in the frame header: a length of 54 (0x36) becomes 36 00 00 00.
QByteArray le32(quint32 v)
{
    QByteArray out;
    out.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24));
    return out;
}

// High byte first, the order QDataStream uses by default, needed for the counts and string lengths
// inside the payload.
QByteArray be32(quint32 v)
{
    QByteArray out;
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    return out;
}

// A stream string by hand: byte length, then UTF-16 big-endian; null is 0xFFFFFFFF.
QByteArray streamString(const QString &s)
{
    // Null and empty differ on the wire: null is the marker alone, empty is a length of 0.
    if (s.isNull())
        return be32(0xFFFFFFFFu);
    // The length counts bytes, not characters: "pelto" has 5 UTF-16 units and is announced as 10.
    QByteArray out = be32(quint32(s.size() * 2));
    for (const QChar c : s)
        out.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    return out;
}

// What the helper should see for command 2 from a program called "pelto".
const QByteArray kProcessNameFrame = QByteArray::fromHex("36000000020000000000000000000001"
                                                         "00000018007100750069006c006c006f00720061004e0061006d0065"
                                                         "0000000a00700065006c0074006f");

// Splits the bytes a client received into whole frames.
QList<QByteArray> splitFrames(QByteArray data)
{
    // Takes its own copy of the data, so the caller's buffer keeps everything. An incomplete frame
    // at the end is left out until more bytes have arrived.
    QList<QByteArray> frames;
    while (data.size() >= 4) {
        // The length does not count its own 4 bytes: the process name frame announces 54 and is 58
        // bytes long, hence the + 4 in each step.
        const qint64 length = LocalCmdFrame::peekLength(data);
        if (length < 0 || data.size() < length + 4)
            break;
        frames << data.left(int(length + 4));
        data.remove(0, int(length + 4));
    }
    return frames;
}

quint32 commandOf(const QByteArray &frame)
{
    // Stays 0 unless decode sets it, so a frame that cannot be read does not pass for command 1 or
    // 2.
    quint32 command = 0;
    LocalCmdFrame::decode(frame, &command, nullptr);
    return command;
}

// A stand-in for the helper daemon: connects and collects what the server sends.
class TestClient
{
public:
    // Only begins to connect; waitConnected() has to succeed before a test relies on the
    // connection.
    explicit TestClient(const QString &serverName) { m_socket.connectToServer(serverName); }
    bool waitConnected() { return m_socket.waitForConnected(3000); }
    QLocalSocket &socket() { return m_socket; }
    // Everything received so far, as whole frames.
    QList<QByteArray> frames()
    {
        // Received bytes are added up and never consumed, so each call returns all frames since
        // the connection and an index keeps its meaning: 0 is the process name, later ones are
        // commands.
        m_data += m_socket.readAll();
        return splitFrames(m_data);
    }
    QByteArray bytes()
    {
        m_data += m_socket.readAll();
        return m_data;
    }

private:
    QLocalSocket m_socket;
    QByteArray m_data;
};

// Part of each socket name, so that servers of successive tests do not meet on one path.
int s_serverCounter = 0;

// Resident memory of this process.
qint64 residentBytes()
{
    // The second field of statm is the resident size in pages, so it is multiplied by the page
    // size. If the file cannot be opened the result is -1, which the caller checks for.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

} // namespace

class TestLocalCmdServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void processNameOnEveryConnection();
    void uploadCommandBytes();
    void uploadReopensLogs_data();
    void uploadReopensLogs();
    void uploadRequestsWaitForHelper();
    void uploadRetryEvery2000ms();
    void refusedPeerKeepsFirstHelper();
    void helperCheckIntervals();
    void firstCheckOnServerThreadThenRecurring();
    void killHelperProcess_data();
    void killHelperProcess();
    void helperIsTheRolesProgram();
    void staleSocketFileIsReplaced();
    void socketInPrivateFolder();
    void helperStreamingDataIsDropped();

private:
    LocalCmdServerOptions options();
    std::unique_ptr<LocalCmdServer> startedServer(LocalCmdServerOptions opts);

    // Made by init() and deleted by cleanup(). Servers only borrow it; they are locals of the test
    // functions and so are gone before cleanup() runs.
    FakeProcessTable *m_table = nullptr;
    QString m_savedAppName;
};

void TestLocalCmdServer::initTestCase()
{
    // The program's application name is its executable name.
    m_savedAppName = QCoreApplication::applicationName();
    // Has to be set before a server greets a client, since the expected process name frame spells
    // out this name.
    QCoreApplication::setApplicationName(QStringLiteral("pelto"));
}

void TestLocalCmdServer::cleanupTestCase()
{
    QCoreApplication::setApplicationName(m_savedAppName);
}

void TestLocalCmdServer::init()
{
    m_table = new FakeProcessTable;
    // Present by default, so tests about the socket are not mixed with attempts to start a helper.
    m_table->setHelperRunning(true);
}

void TestLocalCmdServer::cleanup()
{
    delete m_table;
    m_table = nullptr;
}

LocalCmdServerOptions TestLocalCmdServer::options()
{
    LocalCmdServerOptions opts;
    // The process id keeps parallel runs apart, the counter the servers within one run.
    opts.serverName = QStringLiteral("pelto-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++s_serverCounter);
    opts.helperPath = FakeProcessTable::helperPath();
    opts.processTable = m_table;
    return opts;
}

std::unique_ptr<LocalCmdServer> TestLocalCmdServer::startedServer(LocalCmdServerOptions opts)
{
    auto server = std::make_unique<LocalCmdServer>(std::move(opts));
    // The tests check isListening() straight after this, so the socket must be open by the time
    // start() returns.
    server->start();
    return server;
}

void TestLocalCmdServer::processNameOnEveryConnection()
{
    auto server = startedServer(options());
    QVERIFY(server->isListening());

    TestClient first(server->serverName());
    QVERIFY(first.waitConnected());
    // Waits for the full size first, then compares as hex, so a mismatch shows readable bytes.
    QTRY_COMPARE(first.bytes().size(), kProcessNameFrame.size());
    QCOMPARE(first.bytes().toHex(), kProcessNameFrame.toHex());

    // A second helper replaces the first, which is cut off, and gets command 2 again.
    TestClient second(server->serverName());
    QVERIFY(second.waitConnected());
    QTRY_COMPARE(second.bytes().size(), kProcessNameFrame.size());
    QCOMPARE(second.bytes().toHex(), kProcessNameFrame.toHex());
    // The wait runs the event loop, which the first client needs to notice that it was closed.
    QTRY_COMPARE(first.socket().state(), QLocalSocket::UnconnectedState);
    QVERIFY(server->hasConnectedClient());

    // The one held now receives the commands.
    server->requestLogUpload();
    QTRY_COMPARE(second.frames().size(), 2);
    QCOMPARE(commandOf(second.frames().at(1)), quint32(LocalCmdFrame::kUploadLog));
}

void TestLocalCmdServer::uploadCommandBytes()
{
    auto server = startedServer(options());
    TestClient client(server->serverName());
    QVERIFY(client.waitConnected());
    QTRY_COMPARE(client.frames().size(), 1);

    // Set before the request, because the logs reopened for the upload take the id into their file
    // names.
    ConfigFile::setPossibleId(QStringLiteral("10086"));
    server->requestLogUpload();
    QTRY_COMPARE(client.frames().size(), 2);
    const QByteArray frame = client.frames().at(1);

    // The nine keys, greatest first; no user has logged in, so the user id is a null string.
    const StringMap sent = LocalCmdServer::uploadLogParams();
    // Descending order by character code, so an upper case letter decides among names with a
    // common start: logSrc before logDirPath, and curLog, curDotting, curAction.
    const QStringList wireOrder {QStringLiteral("uId"), QStringLiteral("possibleId"), QStringLiteral("logSrc"),
        QStringLiteral("logDirPath"), QStringLiteral("curLogFileName"), QStringLiteral("curDottingLogFileName"),
        QStringLiteral("curActionLogFileName"), QStringLiteral("baseUrl"), QStringLiteral("appVersion")};
    QCOMPARE(sent.size(), 9);
    QByteArray payload = be32(9);
    for (const QString &key : wireOrder) {
        QVERIFY2(sent.contains(key), qPrintable(key));
        // Each entry is the key followed by its value, both as stream strings, after the count of
        // 9.
        payload += streamString(key) + streamString(sent.value(key));
    }
    // The length covers the command and the zero word, 4 bytes each, plus the payload, which is
    // where the 8 comes from. These header words are little-endian, the payload big-endian.
    const QByteArray expected = le32(quint32(8 + payload.size())) + le32(1) + le32(0) + payload;
    QCOMPARE(frame.toHex(), expected.toHex());

    // Null, not just empty, because the two are encoded differently.
    QVERIFY(sent.value(QStringLiteral("uId")).isNull());
    QCOMPARE(sent.value(QStringLiteral("appVersion")), appVersion());
    QCOMPARE(sent.value(QStringLiteral("logDirPath")), logDir());
    QCOMPARE(sent.value(QStringLiteral("possibleId")), QStringLiteral("10086"));
    QCOMPARE(sent.value(QStringLiteral("logSrc")), isStudentRole() ? QStringLiteral("12") : QStringLiteral("13"));
    // The names of the logs as reopened for the upload, which carry the possible id.
    QCOMPARE(sent.value(QStringLiteral("curLogFileName")), LogMgr::instance()->mainLogFileName());
    QCOMPARE(sent.value(QStringLiteral("curActionLogFileName")), LogMgr::instance()->actionLogFileName());
    QCOMPARE(sent.value(QStringLiteral("curDottingLogFileName")), LogMgr::instance()->eventLogFileName());
    QVERIFY(sent.value(QStringLiteral("curDottingLogFileName")).contains(QLatin1String("_10086_")));
    QCOMPARE(sent.value(QStringLiteral("baseUrl")),
        getApiBaseUrl().replace(QLatin1String("http://"), QLatin1String("https://"))
            + QStringLiteral("/PTV1/Public/pcLogUpload"));
    // Checked apart from the comparison above, which would also hold for a base address that had
    // neither scheme.
    QVERIFY(sent.value(QStringLiteral("baseUrl")).startsWith(QLatin1String("https://")));
}

void TestLocalCmdServer::uploadReopensLogs_data()
{
    QTest::addColumn<bool>("inClass");
    QTest::newRow("in class keeps the server clock") << true;
    QTest::newRow("outside a class the new files start at 0") << false;
}

void TestLocalCmdServer::uploadReopensLogs()
{
    QFETCH(bool, inClass);
    auto server = startedServer(options());
    TestClient client(server->serverName());
    QVERIFY(client.waitConnected());
    QTRY_COMPARE(client.frames().size(), 1);

    // Opened beforehand, so that the upload reopens files already in use.
    LogMgr::instance()->openLogFiles();
    AppContext::instance()->setInClass(inClass);
    // The two offsets differ in value and sign, so mixing up the logs would show.
    ActionLog::instance()->setTimeOffset(-1234);
    DottingLog::instance()->setTimeOffset(5678);
    server->requestLogUpload();
    QTRY_COMPARE(client.frames().size(), 2);
    QCOMPARE(ActionLog::instance()->timeOffset(), inClass ? -1234 : 0);
    QCOMPARE(DottingLog::instance()->timeOffset(), inClass ? 5678 : 0);
    // The context is shared by the whole program, so the class state must not leak into the next
    // row or test.
    AppContext::instance()->resetClassState();
}

void TestLocalCmdServer::uploadRequestsWaitForHelper()
{
    LocalCmdServerOptions opts = options();
    // A short retry keeps the wait for the pending upload brief; the default is covered by the
    // next test.
    opts.uploadRetryMs = 20;
    auto server = startedServer(opts);

    // Three requests without a helper must merge into one pending upload, not queue up as three.
    server->requestLogUpload();
    server->requestLogUpload();
    server->requestLogUpload();
    QVERIFY(server->isUploadPending());

    TestClient client(server->serverName());
    QVERIFY(client.waitConnected());
    QTRY_VERIFY(!server->isUploadPending());
    // Exactly two frames: the greeting, then one upload for all three requests.
    QTRY_COMPARE(client.frames().size(), 2);
    QCOMPARE(commandOf(client.frames().at(0)), quint32(LocalCmdFrame::kSetProcessName));
    QCOMPARE(commandOf(client.frames().at(1)), quint32(LocalCmdFrame::kUploadLog));

    // Nothing else was left waiting: the next request goes out at once, alone.
    server->requestLogUpload();
    QVERIFY(!server->isUploadPending());
    QTRY_COMPARE(client.frames().size(), 3);
    // The sum of one greeting and two upload frames leaves no room for a stray or partial frame.
    // It relies on both uploads having the same size.
    QCOMPARE(client.bytes().size(), client.frames().at(0).size() + 2 * client.frames().at(1).size());
}

void TestLocalCmdServer::uploadRetryEvery2000ms()
{
    auto server = startedServer(options());
    server->requestLogUpload();
    TestClient client(server->serverName());
    QVERIFY(client.waitConnected());
    QTRY_COMPARE(client.frames().size(), 1);
    // The new connection alone does not send the waiting upload; it goes out on the next retry.
    // The limit of 2500 below is one period of 2000 plus some slack.
    QVERIFY(server->isUploadPending());
    // Within one retry period of the connection.
    QTRY_COMPARE_WITH_TIMEOUT(client.frames().size(), 2, 2500);
    QCOMPARE(commandOf(client.frames().at(1)), quint32(LocalCmdFrame::kUploadLog));
}

void TestLocalCmdServer::refusedPeerKeepsFirstHelper()
{
    int calls = 0;
    LocalCmdServerOptions opts = options();
    // Accepts the first peer and refuses the rest. The counter is captured by reference and
    // declared before the server, so it outlives it.
    opts.peerCheck = [&calls](QLocalSocket *) { return ++calls == 1; };
    auto server = startedServer(opts);

    TestClient first(server->serverName());
    QVERIFY(first.waitConnected());
    QTRY_COMPARE(first.frames().size(), 1);

    TestClient intruder(server->serverName());
    // The result is ignored, because the connection may be made and closed again before the client
    // looks; what counts is that it ends up unconnected.
    intruder.waitConnected();
    QTRY_COMPARE(intruder.socket().state(), QLocalSocket::UnconnectedState);
    // One check for each connection, with no second look at the helper already accepted.
    QCOMPARE(calls, 2);
    QVERIFY(intruder.bytes().isEmpty());

    server->requestLogUpload();
    QTRY_COMPARE(first.frames().size(), 2);
    // A refused peer must not displace the held helper, unlike an accepted one, which replaces it.
    QCOMPARE(first.socket().state(), QLocalSocket::ConnectedState);
    QVERIFY(intruder.bytes().isEmpty());
}

void TestLocalCmdServer::helperCheckIntervals()
{
    // Never started, so no check is planned, which reads as -1; the checks are called by hand
    // below.
    LocalCmdServer server(options());
    QCOMPARE(server.nextHelperCheckMs(), -1);

    // The helper of another install root runs all along; it is not this install's helper.
    m_table->setHelperRunning(false);
    QVERIFY(!server.isHelperRunning());
    server.slot_checkHelperProcessExist();
    QCOMPARE(m_table->started(), QStringList {FakeProcessTable::helperPath()});
    // After starting the helper the next look comes in 10 seconds, against 30 once it is found
    // running, so a failed start is noticed sooner.
    QCOMPARE(server.nextHelperCheckMs(), 10000);

    m_table->setHelperRunning(true);
    QVERIFY(server.isHelperRunning());
    server.slot_checkHelperProcessExist();
    // The count stays at 1: a running helper is not started a second time.
    QCOMPARE(m_table->started().size(), 1);
    QCOMPARE(server.nextHelperCheckMs(), 30000);
}

void TestLocalCmdServer::firstCheckOnServerThreadThenRecurring()
{
    LocalCmdServerOptions opts = options();
    // The two waits differ, so nextHelperCheckMs() shows which branch the last check took.
    opts.checkAfterStartMs = 10;
    opts.checkWhenRunningMs = 20;
    // Must precede the start, as the first check may run at once on the server's thread.
    m_table->setHelperRunning(false);
    auto server = startedServer(opts);

    // Absent: started again after every short wait.
    QTRY_VERIFY(m_table->started().size() >= 3);
    // The server is itself a QThread and does the first lookup in its own run; the later ones
    // happen on the thread that owns it, here the test's.
    QCOMPARE(m_table->lookupThreads().first(), static_cast<QThread *>(server.get()));
    QCOMPARE(m_table->lookupThreads().last(), QThread::currentThread());

    // Present: no more starts, but the checks go on.
    m_table->setHelperRunning(true);
    // Waiting for the longer interval proves that a check has seen the helper, so no further start
    // can slip in after the counts are taken.
    QTRY_COMPARE(server->nextHelperCheckMs(), 20);
    const int starts = m_table->started().size();
    const int lookups = m_table->lookups();
    QTRY_VERIFY(m_table->lookups() >= lookups + 3);
    QCOMPARE(m_table->started().size(), starts);
}

void TestLocalCmdServer::killHelperProcess_data()
{
    // The first three columns set up the fake table, the last is the result expected from
    // killHelperProcess().
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("terminateWorks");
    QTest::addColumn<bool>("exits");
    QTest::addColumn<bool>("killed");

    QTest::newRow("running") << true << true << true << true;
    QTest::newRow("absent") << false << true << true << false;
    QTest::newRow("cannot terminate") << true << false << true << false;
    // The request is accepted but the process stays, so the result must follow the actual end, not
    // the accepted request.
    QTest::newRow("does not end in time") << true << true << false << false;
}

void TestLocalCmdServer::killHelperProcess()
{
    QFETCH(bool, running);
    QFETCH(bool, terminateWorks);
    QFETCH(bool, exits);
    m_table->setHelperRunning(running);
    m_table->setTerminateWorks(terminateWorks, exits);
    LocalCmdServer server(options());
    QTEST(server.killHelperProcess(50), "killed");
    // The helper is gone only if it was there, could be terminated and really exited; in the
    // "cannot terminate" row it still runs.
    QCOMPARE(server.isHelperRunning(), running && !(terminateWorks && exits));
    // Another install root's helper is never ended.
    QVERIFY(!m_table->terminated().contains(FakeProcessTable::kOtherRootHelperPid));
}

void TestLocalCmdServer::helperIsTheRolesProgram()
{
    const QString name = isStudentRole() ? QStringLiteral("Wardeno") : QStringLiteral("pelto_teacherHelper");
    // Goes through executableName() so that the test holds wherever that function adapts the file
    // name to the platform.
    QCOMPARE(LocalCmdServer::helperExecutableName(), platform::executableName(name));
    QCOMPARE(LocalCmdServer::defaultHelperPath(), QDir(applicationDir()).filePath(platform::executableName(name)));
    LocalCmdServerOptions opts = options();
    // An empty path means the default one, beside the program itself.
    opts.helperPath.clear();
    QCOMPARE(LocalCmdServer(opts).helperPath(), LocalCmdServer::defaultHelperPath());
}

void TestLocalCmdServer::staleSocketFileIsReplaced()
{
    LocalCmdServerOptions opts = options();
    const QString stale = LocalSocketDir::socketPath(opts.serverName);
    {
        // A plain file, left empty, stands where the socket has to go. Binding a Unix socket fails
        // on a path that exists, so the server can listen only after removing it.
        QFile f(stale);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto server = startedServer(opts);
    QVERIFY(server->isListening());
    TestClient client(server->serverName());
    QVERIFY(client.waitConnected());
    // The socket now lies at the path of the old file, so these are the socket's own permissions.
    QTRY_COMPARE(client.frames().size(), 1);
    // Only the owner may open the socket.
    const QFile::Permissions perms = QFileInfo(stale).permissions();
    QVERIFY(!(perms & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup)));
}

void TestLocalCmdServer::socketInPrivateFolder()
{
    LocalCmdServerOptions opts = options();
    opts.serverName.clear(); // the program's own name
    auto server = startedServer(opts);
    QVERIFY(server->isListening());
    // One socket per install root: the name follows the root this program lies in.
    QCOMPARE(server->serverName(), LocalCmdFrame::serverPath(installRootDir()));
    QCOMPARE(LocalCmdServer::defaultServerPath(), server->serverName());
    // The same root with a suffix must give another name, so two installs on one machine never
    // share a socket.
    QVERIFY(server->serverName() != LocalCmdFrame::serverPath(installRootDir() + QStringLiteral("-other")));
    struct stat folder = {};
    // lstat does not follow links, so a symbolic link to a folder would fail the next check.
    QCOMPARE(::lstat(QFile::encodeName(QFileInfo(server->serverName()).path()).constData(), &folder), 0);
    QVERIFY(S_ISDIR(folder.st_mode));
    QCOMPARE(folder.st_uid, ::getuid());
    // The mask 07777 also takes in the set-id and sticky bits, so the mode must be exactly 0700.
    QCOMPARE(folder.st_mode & 07777, mode_t(0700));
}

void TestLocalCmdServer::helperStreamingDataIsDropped()
{
    auto server = startedServer(options());
    // Begins before the client connects, so it also holds whatever is logged about the connection.
    pelto::test::MessageCapture capture;
    TestClient flood(server->serverName());
    QVERIFY(flood.waitConnected());
    // The greeting is awaited first, so the cost of setting up the connection is not counted as
    // growth.
    QTRY_COMPARE(flood.frames().size(), 1);

    // 100 MB from the helper's side, paced by what the socket has taken; the server must drop it.
    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    const QByteArray chunk(1024 * 1024, 'x');
    constexpr qint64 kTotal = 100LL * 1024 * 1024;
    qint64 sent = 0;
    QDeadlineTimer guard(60000);
    while (sent < kTotal || flood.socket().bytesToWrite() > 0) {
        // Client and server share this process, so the client's own queue would count as growth. A
        // new chunk is added only below 1 MiB queued, which keeps the queue under 2 MiB.
        if (sent < kTotal && flood.socket().bytesToWrite() < chunk.size()) {
            QCOMPARE(flood.socket().write(chunk), qint64(chunk.size()));
            sent += chunk.size();
        }
        // Lets the client write and the server read; without it neither would advance and the
        // guard would expire.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QVERIFY2(!guard.hasExpired(), qPrintable(QStringLiteral("%1 bytes sent").arg(sent)));
        // The server must drop the data, not the helper.
        QCOMPARE(flood.socket().state(), QLocalSocket::ConnectedState);
    }
    QCoreApplication::processEvents();
    // Had the server kept the input, this would be near 100 MiB; the limit of 8 MiB leaves room
    // for socket buffers and the allocator.
    const qint64 growth = residentBytes() - before;
#ifndef PELTO_SANITIZED_BUILD
    // AddressSanitizer holds freed blocks in quarantine, so the resident size says nothing there.
    QVERIFY2(growth < 8 * 1024 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
#else
    Q_UNUSED(growth)
#endif
    QCOMPARE(capture.messages().filter(QStringLiteral("read and dropped")).size(), 1);

    // A new helper is still served, and the change is logged.
    TestClient next(server->serverName());
    QVERIFY(next.waitConnected());
    QTRY_COMPARE(next.frames().size(), 1);
    QCOMPARE(next.frames().first().toHex(), kProcessNameFrame.toHex());
    QVERIFY(capture.contains(QStringLiteral("a new helper connection replaces the held one")));
    // The flooding client is cut off only now, because a new helper has taken its place.
    QTRY_COMPARE(flood.socket().state(), QLocalSocket::UnconnectedState);
}

PELTO_QTEST_GUILESS_MAIN(TestLocalCmdServer)
#include "tst_localcmdserver.moc"
