/*
 * Connects a CLocalCmdService to a QLocalServer in the same process and checks what it makes of
 * the bytes it gets: whole, split, joined and malformed frames, a refused peer and a server that
 * goes away. Most tests write frames at the server's end, wait until the service's byte counter
 * has caught up, then read the outcome from captured log lines, the watched process name and the
 * upload queue. That name and that queue outlive a test, so init() resets both. Many checks match
 * log texts, so rewording a message in the service breaks them.
 */
#include "core/LocalCmdFrame.h"
#include "core/LocalSocketDir.h"
#include "daemon/CLocalCmdService.h"
#include "daemon/CMonitorThread.h"
#include "daemon/CUploadLogThread.h"
#include "daemon/DaemonOptions.h"
#include "daemon/OwnInstall.h"
#include "daemon/WatchedProcessName.h"
#include "platform/os/IProcessTable.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QtEndian>

#include <memory>

using pelto::test::MessageCapture;

namespace {

// The key is the one the service looks up: a map without it sets an empty name, as a row of
// reader_data() shows.
QByteArray nameFrame(const QString &name)
{
    return LocalCmdFrame::encode(LocalCmdFrame::kSetProcessName, StringMap {{QStringLiteral("quilloraName"), name}});
}

// The frame with its length field moved by delta.
QByteArray withLengthDelta(QByteArray frame, int delta)
{
    // The length is a little-endian 32-bit number in the first four bytes. Only it changes here;
    // the bytes behind it stay, so the frame now claims more or less than it holds.
    const qint32 length = qFromLittleEndian<qint32>(frame.constData());
    qToLittleEndian<qint32>(length + delta, frame.data());
    return frame;
}

// A bare 12-byte header: length at offset 0, command at offset 4, the last four bytes zero. The
// length counts what follows its own field, so 8 describes a header without payload and 4 a frame
// of 8 bytes in all, shorter than a header.
QByteArray header(qint32 length, quint32 command)
{
    QByteArray out(12, '\0');
    qToLittleEndian<qint32>(length, out.data());
    qToLittleEndian<quint32>(command, out.data() + 4);
    return out;
}

// What the handlers did, in order, read from their log lines.
QStringList handledEvents(const MessageCapture &capture)
{
    // The group may match nothing, so a command that sets an empty name still gives an event,
    // "name:", and can be told from a command that was not handled.
    static const QRegularExpression nameLine(QStringLiteral("##Set quillora process name: (.*) ##"));
    QStringList events;
    for (const QString &message : capture.messages()) {
        const QRegularExpressionMatch m = nameLine.match(message);
        if (m.hasMatch())
            events << QStringLiteral("name:") + m.captured(1);
        else if (message.contains(QLatin1String("##add upload request to queue.##")))
            events << QStringLiteral("upload");
    }
    return events;
}

// Counts messages equal to the whole text, not those that merely contain it.
int countMessages(const MessageCapture &capture, const QString &text)
{
    return capture.messages().count(text);
}

// The process id keeps test programs running side by side apart, the counter the servers within
// one run.
QString uniqueServerName()
{
    static int counter = 0;
    return QStringLiteral("wardeno-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// A process table that never holds the watched program.
class EmptyProcessTable final : public platform::IProcessTable
{
public:
    // The single entry has a name no test watches, so the monitor finds a process but never a
    // match and enters its grace period.
    QList<platform::ProcessEntry> processes() const override
    {
        platform::ProcessEntry self;
        self.pid = 1;
        self.exeName = QStringLiteral("tst_localcmdservice");
        return {self};
    }
    QList<qint64> findByName(const QString &) const override { return {}; }
    bool isRunning(qint64) const override { return false; }
    bool terminate(qint64) override { return false; }
    qint64 startDetached(const QString &, const QStringList &, const QString &) override { return 0; }
};

} // namespace

class TestLocalCmdService : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after every test function, and for a data-driven
    // one around each row.
    void init();
    void cleanup();

    void defaults();
    void reader_data();
    void reader();
    void uploadRequestQueuedWithMissingKey();
    void serverOfAnotherUserRefused();
    void reconnectsAndClearsGrace();

private:
    // Starts a server and a service connected to it; the server's end is returned.
    QLocalSocket *connectPair(CLocalCmdServiceOptions options = CLocalCmdServiceOptions());
    // Writes a chunk and waits until the service has taken it.
    bool writeChunk(QLocalSocket *peer, const QByteArray &chunk);

    std::unique_ptr<QLocalServer> m_server;
    std::unique_ptr<CLocalCmdService> m_service;
    // Total passed to writeChunk() since init(). It is compared with the service's own running
    // total, so bytes written to the peer by another way would make later waits fail.
    qint64 m_written = 0;
};

void TestLocalCmdService::init()
{
    setWatchedProcessName(QString());
    // Used here to empty the shared queue. Requests can still be added afterwards, which
    // uploadRequestQueuedWithMissingKey() relies on.
    CUploadLogThread::instance()->slot_quit_uploading();
    m_written = 0;
}

void TestLocalCmdService::cleanup()
{
    // The service goes first. Were the server closed before it, the service could take that for a
    // lost connection and begin to reconnect.
    m_service.reset();
    m_server.reset();
}

// Null means that listening failed or that one of the two waits ran out after 5 seconds. The
// returned socket is a child of m_server and is deleted with it. A server name set in the options
// is overwritten.
QLocalSocket *TestLocalCmdService::connectPair(CLocalCmdServiceOptions options)
{
    m_server = std::make_unique<QLocalServer>();
    const QString name = uniqueServerName();
    // The server has to listen before the service starts: after a failed first attempt the next
    // one comes only after reconnectMs, by default 5000, which is as long as the waits below.
    if (!m_server->listen(name))
        return nullptr;
    options.serverName = name;
    m_service = std::make_unique<CLocalCmdService>(options);
    m_service->start();
    if (!m_server->waitForNewConnection(5000))
        return nullptr;
    QLocalSocket *peer = m_server->nextPendingConnection();
    // An accepted connection on the server's side does not mean that the service has dealt with it
    // yet. This wait runs the event loop so that it can.
    if (!QTest::qWaitFor([this] { return m_service->isConnected(); }, 5000))
        return nullptr;
    return peer;
}

bool TestLocalCmdService::writeChunk(QLocalSocket *peer, const QByteArray &chunk)
{
    peer->write(chunk);
    peer->flush();
    m_written += chunk.size();
    // Waiting for the total before returning makes each chunk a separate arrival. Without it two
    // writes could reach the service in one read, and the rows with split frames would no longer
    // test a split.
    return QTest::qWaitFor([this] { return m_service->bytesReceived() == m_written; }, 5000);
}

void TestLocalCmdService::defaults()
{
    QCOMPARE(CLocalCmdServiceOptions().reconnectMs, 5000);
    QCOMPARE(CMonitorThreadOptions().pollMs, 10000);
    QCOMPARE(CMonitorThreadOptions().graceMs, 60000);
    QCOMPARE(CUploadLogThread().queueWaitMs(), 2000);
    // The path the command server of the pelto of this install root listens on (the root above the
    // helper's folder), in the user's private socket folder.
    QDir root(QCoreApplication::applicationDirPath());
    QVERIFY(root.cdUp());
    QCOMPARE(ownInstallRoot(), root.absolutePath());
    QCOMPARE(CLocalCmdService().serverName(), LocalCmdFrame::serverPath(root.absolutePath()));
    // Another root must give another name, or the helpers of two installs would share a server.
    QVERIFY(CLocalCmdService().serverName() != LocalCmdFrame::serverPath(root.absolutePath() + QStringLiteral("/x")));

    // Cleared first, so that values inherited from the shell cannot alter the plain defaults.
    qunsetenv("WARDENO_TEST_SERVER_NAME");
    qunsetenv("WARDENO_TEST_INTERVAL_DIVISOR");
    const DaemonOptions plain = DaemonOptions::fromEnvironment();
    QVERIFY(plain.service.serverName.isEmpty());
    QCOMPARE(plain.queueWaitMs, 2000);

    qputenv("WARDENO_TEST_SERVER_NAME", "elsewhere");
    qputenv("WARDENO_TEST_INTERVAL_DIVISOR", "100");
    const DaemonOptions scaled = DaemonOptions::fromEnvironment();
    // Unset before the comparisons: a failing QCOMPARE returns at once and would leave both
    // variables set for the tests that follow.
    qunsetenv("WARDENO_TEST_SERVER_NAME");
    qunsetenv("WARDENO_TEST_INTERVAL_DIVISOR");
    QCOMPARE(scaled.service.serverName, LocalSocketDir::socketPath(QStringLiteral("elsewhere")));
    // The divisor 100 applies to each interval: 5000 becomes 50, 10000 becomes 100, 60000 becomes
    // 600 and the queue wait of 2000 becomes 20.
    QCOMPARE(scaled.service.reconnectMs, 50);
    QCOMPARE(scaled.monitor.pollMs, 100);
    QCOMPARE(scaled.monitor.graceMs, 600);
    QCOMPARE(scaled.queueWaitMs, 20);
}

void TestLocalCmdService::reader_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks"); // each written and taken before the next
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("watchedName");
    QTest::addColumn<int>("warnings");

    const QByteArray a = nameFrame(QStringLiteral("first"));
    const QByteArray b = nameFrame(QStringLiteral("second"));
    const QByteArray upload = LocalCmdFrame::encode(
        LocalCmdFrame::kUploadLog, StringMap {{QStringLiteral("logDirPath"), QStringLiteral("/l")}});

    QTest::newRow("two frames in one write, in order")
        << QList<QByteArray> {a + upload + b} << QStringList {"name:first", "upload", "name:second"} << "second" << 0;
    QTest::newRow("one frame in two writes, handled once")
        << QList<QByteArray> {a.left(7), a.mid(7)} << QStringList {"name:first"} << "first" << 0;
    // The first piece is too short even for the length field. The second completes that frame and
    // brings 20 bytes of the next, so the reader must keep a remainder across reads.
    QTest::newRow("header split after two bytes") << QList<QByteArray> {a.left(2), a.mid(2) + b.left(20), b.mid(20)}
                                                  << QStringList {"name:first", "name:second"} << "second" << 0;
    // Length 4 is less than the 8 bytes a header needs after the length field. With such a length
    // the start of the next frame is unknown, so everything buffered goes, including the good
    // frame "first"; reading starts afresh with the next chunk.
    QTest::newRow("frame of 8 bytes dropped with what is pending")
        << QList<QByteArray> {header(4, 2).left(8) + a, b} << QStringList {"name:second"} << "second" << 1;
    // Not an error for the reader: it cannot tell a wrong length from a frame still under way, so
    // there is neither an event nor a warning.
    QTest::newRow("length one too big waits for the missing byte")
        << QList<QByteArray> {withLengthDelta(a, 1)} << QStringList {} << "" << 0;
    // The payload loses its last byte and no longer decodes, which gives an empty map and so an
    // empty name. The byte left over stays pending without a warning.
    QTest::newRow("length one too small reads an empty map")
        << QList<QByteArray> {withLengthDelta(a, -1)} << QStringList {"name:"} << "" << 0;
    QTest::newRow("huge length dropped, next frame read")
        << QList<QByteArray> {header(0x7fffffff, 2) + a, b} << QStringList {"name:second"} << "second" << 1;
    QTest::newRow("negative length dropped")
        << QList<QByteArray> {header(-1, 2), b} << QStringList {"name:second"} << "second" << 1;
    // Unlike a bad length, an unknown command leaves the frame's end known. Only this frame is
    // skipped, and both neighbours in the same write are handled.
    QTest::newRow("command 3 dropped alone")
        << QList<QByteArray> {a + LocalCmdFrame::encode(3, StringMap {{"quilloraName", "x"}}) + b}
        << QStringList {"name:first", "name:second"} << "second" << 1;
    // Length 8 is valid, so the 12 bytes are skipped as one frame and the next is read from the
    // same write.
    QTest::newRow("empty payload dropped alone")
        << QList<QByteArray> {header(8, 2) + b} << QStringList {"name:second"} << "second" << 1;
    QTest::newRow("command 2 without its key sets an empty name")
        << QList<QByteArray> {a, LocalCmdFrame::encode(LocalCmdFrame::kSetProcessName, StringMap {{"other", "x"}})}
        << QStringList {"name:first", "name:"} << "" << 0;
    // Two 0xff bytes are no readable map. This counts as an empty map, not as a bad frame: the
    // earlier name is overwritten and no warning is logged.
    QTest::newRow("unreadable map sets an empty name")
        << QList<QByteArray> {a, LocalCmdFrame::encode(LocalCmdFrame::kSetProcessName, QByteArray("\xff\xff", 2))}
        << QStringList {"name:first", "name:"} << "" << 0;
}

void TestLocalCmdService::reader()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QStringList, events);
    QFETCH(QString, watchedName);
    QFETCH(int, warnings);

    QLocalSocket *peer = connectPair();
    QVERIFY(peer);
    // Capturing starts once the connection stands, so messages from connecting cannot disturb the
    // warning count.
    MessageCapture capture;
    for (const QByteArray &chunk : chunks)
        QVERIFY(writeChunk(peer, chunk));

    QCOMPARE(handledEvents(capture), events);
    QCOMPARE(watchedProcessName(), watchedName);
    QCOMPARE(capture.messages(QtWarningMsg).size(), warnings);
    // Bad frames cost data but never the connection.
    QVERIFY(m_service->isConnected());
    // The daemon never writes to the channel.
    QCoreApplication::processEvents();
    QCOMPARE(peer->bytesAvailable(), qint64(0));
}

void TestLocalCmdService::uploadRequestQueuedWithMissingKey()
{
    QLocalSocket *peer = connectPair();
    QVERIFY(peer);
    // One key is unknown and no entry gives a base URL: the first must be ignored, the second must
    // leave its field empty without the request being refused. The token is there for the masking
    // check below.
    const StringMap map {{"logDirPath", "/tmp/log2"}, {"curLogFileName", "pelto_main.log"},
        {"curActionLogFileName", "pelto_action.log"}, {"appVersion", "1.3.7.3"}, {"possibleId", "p-9"}, {"uId", "1001"},
        {"logSrc", "12"}, {"extra", "ignored"}, {"curDottingLogFileName", "pelto_event.log?token=abc"}};
    MessageCapture capture;
    QVERIFY(writeChunk(peer, LocalCmdFrame::encode(LocalCmdFrame::kUploadLog, map)));

    // No test here starts the shared upload thread, so the request stays in the queue to be looked
    // at.
    const QList<upload_log_param> queued = CUploadLogThread::instance()->pendingRequests();
    QCOMPARE(queued.size(), 1);
    const upload_log_param &p = queued.first();
    QCOMPARE(p.logDirPath, QStringLiteral("/tmp/log2"));
    QCOMPARE(p.curLogFileName, QStringLiteral("pelto_main.log"));
    QCOMPARE(p.curActionLogFileName, QStringLiteral("pelto_action.log"));
    QCOMPARE(p.appVersion, QStringLiteral("1.3.7.3"));
    QCOMPARE(p.possibleId, QStringLiteral("p-9"));
    QCOMPARE(p.uId, QStringLiteral("1001"));
    QCOMPARE(p.logSrc, QStringLiteral("12"));
    QVERIFY(p.baseUrl.isEmpty());

    // Every entry is logged in key order, secrets masked.
    const QStringList lines = capture.messages(QtInfoMsg);
    QVERIFY(lines.contains(QStringLiteral("\n##new upload request arrived.##")));
    QVERIFY(lines.contains(QStringLiteral("extra -> ignored")));
    QVERIFY(lines.contains(QStringLiteral("curDottingLogFileName -> pelto_event.log?token=***")));
    QVERIFY(lines.indexOf(QStringLiteral("appVersion -> 1.3.7.3")) < lines.indexOf(QStringLiteral("uId -> 1001")));
    QVERIFY(!capture.contains(QStringLiteral("abc")));
}

void TestLocalCmdService::serverOfAnotherUserRefused()
{
    CLocalCmdServiceOptions options;
    // A minute keeps a second attempt out of the test, so one warning and one pending interval are
    // what must be seen.
    options.reconnectMs = 60000;
    options.peerCheck = [](QLocalSocket *) { return false; };
    m_server = std::make_unique<QLocalServer>();
    const QString name = uniqueServerName();
    QVERIFY(m_server->listen(name));
    options.serverName = name;
    MessageCapture capture;
    m_service = std::make_unique<CLocalCmdService>(options);
    m_service->start();
    QVERIFY(m_server->waitForNewConnection(5000));
    QLocalSocket *peer = m_server->nextPendingConnection();

    QTRY_VERIFY_WITH_TIMEOUT(capture.messages(QtWarningMsg).size() == 1, 5000);
    QVERIFY(capture.messages(QtWarningMsg).first().contains(QLatin1String("another user")));
    QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QLocalSocket::UnconnectedState, 5000);
    QVERIFY(!m_service->isConnected());
    // A refused server is treated like an unreachable one: the normal reconnect interval runs,
    // with no immediate retry.
    QCOMPARE(m_service->pendingReconnectMs(), 60000);
    QCOMPARE(countMessages(capture, QStringLiteral("Connect to server successfully.")), 0);

    // Frames from that server are not taken.
    peer->write(nameFrame(QStringLiteral("intruder")));
    peer->flush();
    QCoreApplication::processEvents();
    QCOMPARE(m_service->bytesReceived(), qint64(0));
    QVERIFY(watchedProcessName().isEmpty());
}

void TestLocalCmdService::reconnectsAndClearsGrace()
{
    const QString name = uniqueServerName();
    EmptyProcessTable table;
    CMonitorThreadOptions monitorOptions;
    monitorOptions.pollMs = 1;
    // Ten minutes cannot run out during the test, so when the grace ends below, the connection has
    // ended it.
    monitorOptions.graceMs = 600000;
    monitorOptions.processTable = &table;
    monitorOptions.uploaderIdle = [] { return true; };
    CMonitorThread monitor(monitorOptions);
    monitor.start();
    QTRY_VERIFY_WITH_TIMEOUT(monitor.isInGrace(), 5000);

    CLocalCmdServiceOptions options;
    options.serverName = name;
    options.reconnectMs = 20;
    MessageCapture capture;
    m_service = std::make_unique<CLocalCmdService>(options);
    m_service->addObserver(&monitor);
    m_service->start();

    // No server: an attempt every reconnect interval.
    const QString connecting = QStringLiteral("Connecting to server...");
    // At least three, as attempts go on while the test is polling; an exact number could be
    // overshot.
    QTRY_VERIFY_WITH_TIMEOUT(countMessages(capture, connecting) >= 3, 5000);
    // Polled, because the interval is pending only between two attempts.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->pendingReconnectMs(), 20, 5000);
    QVERIFY(monitor.isInGrace());

    m_server = std::make_unique<QLocalServer>();
    QVERIFY(m_server->listen(name));
    const QString connected = QStringLiteral("Connect to server successfully.");
    QTRY_COMPARE_WITH_TIMEOUT(countMessages(capture, connected), 1, 5000);
    QVERIFY(!monitor.isInGrace());

    // The server goes and comes back under the same name.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->hasPendingConnections(), 5000);
    QLocalSocket *peer = m_server->nextPendingConnection();
    // Both ends have to go: deleting the socket drops the connection, and resetting the server
    // makes the new attempts fail until another one listens.
    delete peer;
    m_server.reset();
    // Stays at one although several attempts fail afterwards: only the loss of a standing
    // connection logs this line.
    QTRY_COMPARE_WITH_TIMEOUT(countMessages(capture, QStringLiteral("Server disconnected, do reconnect.")), 1, 5000);
    const int attemptsBefore = countMessages(capture, connecting);
    QTRY_VERIFY_WITH_TIMEOUT(countMessages(capture, connecting) >= attemptsBefore + 2, 5000);

    m_server = std::make_unique<QLocalServer>();
    QVERIFY(m_server->listen(name));
    // Two in all, since the capture still holds the line from the first connection.
    QTRY_COMPARE_WITH_TIMEOUT(countMessages(capture, connected), 2, 5000);
    QVERIFY(m_service->isConnected());

    // The monitor thread uses the table on this stack frame, so it must have ended before the
    // function returns.
    monitor.stop();
    QVERIFY(monitor.wait(5000));
}

PELTO_QTEST_GUILESS_MAIN(TestLocalCmdService)
#include "tst_localcmdservice.moc"
