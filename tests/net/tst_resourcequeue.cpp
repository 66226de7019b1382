/*
 * Drives the DownloadResourceMgr singleton against a local HTTP server and checks the signals it
 * sends for a set of files: progress, success, failure and abort. QueueRecorder writes the signals
 * down as strings, so a test can wait for one entry and then compare order and number; it has to
 * exist before the set is started, or early signals are lost. putOnDisk() stores a file where
 * entry() makes the manager look, which spares the transfer. The manager and the server live on
 * from test to test, so init() resets their state and cleanup() aborts what is still running.
 */
#include "net/DownloadResourceMgr.h"
#include "net/HttpUtil.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using pelto::test::ActionEventLogFiles;

namespace {

// QVERIFY returns from the function it stands in, so a failed open marks the running test as
// failed but ends just this helper. The content is on disk on return, because QFile closes the
// file in its destructor.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Every signal of the queue, in arrival order, as "name:id[:value]".
struct QueueRecorder
{
    // The lambdas hold this and are connected without a context object: Qt runs them directly at
    // the emit, and nothing but the handles kept in conns can undo them. Numbers appear as arg()
    // prints them, so 25.0 becomes "progress:set:25".
    QueueRecorder()
    {
        auto *mgr = DownloadResourceMgr::instance();
        conns << QObject::connect(mgr, &DownloadResourceMgr::signal_onSuccess,
            [this](QString id) { order << QStringLiteral("success:") + id; });
        conns << QObject::connect(mgr, &DownloadResourceMgr::signal_onFailure,
            [this](QString id, int code) { order << QStringLiteral("failure:%1:%2").arg(id).arg(code); });
        conns << QObject::connect(mgr, &DownloadResourceMgr::signal_downloadProgress,
            [this](QString id, double p) { order << QStringLiteral("progress:%1:%2").arg(id).arg(p); });
        conns << QObject::connect(
            mgr, &DownloadResourceMgr::signal_abort, [this](QString id) { order << QStringLiteral("abort:") + id; });
    }
    // The manager outlives the recorder. A connection left in place would write into a destroyed
    // list at the next signal.
    ~QueueRecorder()
    {
        for (const auto &c : conns)
            QObject::disconnect(c);
    }
    // Runs the event loop for at most 10 seconds. The whole string must match, and an entry
    // recorded earlier counts too, so a test that waits for the same text twice has to clear order
    // in between.
    bool waitFor(const QString &entry)
    {
        return QTest::qWaitFor([&] { return order.contains(entry); }, 10000);
    }

    QStringList order;
    QList<QMetaObject::Connection> conns;
};

} // namespace

class TestResourceQueue : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void progressAcrossTheSet();
    void presentSetSucceedsWithoutTransfer_data();
    void presentSetSucceedsWithoutTransfer();
    void newSetAbortsTheOldOneFirst();
    void completedSetReplacedAtOnceIsNotAnnounced();
    void failedVideoIsRetried();
    void abortDuringTheWaitFetchesNothing();
    void emptyFileStillCompletesTheSet();
    void abortWithoutTransferIsSilent();
    void unfetchableAddressFailsOnce_data();
    void unfetchableAddressFailsOnce();

private:
    QString url(const QString &name) const { return m_server->url(QStringLiteral("/files/") + name); }
    ResourceFile entry(const QString &name) const { return {url(name), m_dir->path()}; }
    // Builds the path from the same url() and folder as entry(), so both must be given the same
    // name for the file to count as present.
    void putOnDisk(const QString &name, const QByteArray &content = "x")
    {
        writeFile(localFilePathForUrl(url(name), m_dir->path()), content);
    }

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestResourceQueue::initTestCase()
{
    m_server = std::make_unique<LocalHttpServer>();
}

void TestResourceQueue::init()
{
    // The new folder is made before the assignment destroys the old one and removes its files, so
    // a file left by one test is not found by the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_server->clearAnswers();
    m_server->clearRequests();
    // Some tests set 20 ms, 100 ms or an hour on the shared manager; the next test must not
    // inherit that.
    DownloadResourceMgr::instance()->setRetryIntervalMs(DownloadResourceMgr::kRetryIntervalMs);
}

// QTest calls this after a failed test too. A hanging transfer or an armed retry would otherwise
// run on into the next test. The test's recorder is already gone, so this abort is not recorded.
void TestResourceQueue::cleanup()
{
    DownloadResourceMgr::instance()->abortDownload();
}

// Four files give a quarter each: a is on disk (25), b is transferred (25 to 50), c stalls, and d
// is not reached.
void TestResourceQueue::progressAcrossTheSet()
{
    // The first missing file stalls half-way, so its share can be seen before it ends.
    QByteArray body(400000, 'v');
    m_server->reply(QStringLiteral("/files/b.mp3"), HttpCannedAnswer::file(body));
    m_server->reply(QStringLiteral("/files/c.mp3"), HttpCannedAnswer::file(body, HttpCannedAnswer::Kind::Stall));
    putOnDisk(QStringLiteral("a.mp3"));
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(
        QStringLiteral("set"), {entry("a.mp3"), entry("b.mp3"), entry("c.mp3"), entry("d.mp3")});
    QVERIFY(record.waitFor(QStringLiteral("progress:set:50")));
    // The second request is the one for c. Without this wait the progress handed over below could
    // still be counted for b.
    QVERIFY(m_server->waitForRequests(2));
    // Qt reports the transfer's progress at most every 100 ms; c's half is handed over as its holder would.
    DownloadResourceMgr::instance()->slot_downloadProgress(50.0, 200000, 400000);
    // The sum is 62.5, so the expected 62 shows that the manager sends whole numbers with the
    // fraction cut off. No event loop may run between the call and this check, or Qt's own
    // progress could add an entry.
    QCOMPARE(record.order.last(), QStringLiteral("progress:set:62")); // 50 + 50 / 4
    QCOMPARE(record.order.first(), QStringLiteral("progress:set:25"));
    // While b ran: 25 + its percent / 4, ending at 50 (25 + 100 / 4), then 50 again from the disk.
    const int at50 = record.order.indexOf(QStringLiteral("progress:set:50"));
    for (int i = 1; i < at50; ++i) {
        const double shown = record.order.at(i).section(QLatin1Char(':'), 2).toDouble();
        QVERIFY2(shown >= 25 && shown <= 50, qPrintable(record.order.at(i)));
    }
    QCOMPARE(record.order.count(QStringLiteral("progress:set:50")), 2);
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("set"));
}

void TestResourceQueue::presentSetSucceedsWithoutTransfer_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("all on disk") << QStringList {"a.mp3", "b.mp4"};
    QTest::newRow("empty list") << QStringList {};
}

void TestResourceQueue::presentSetSucceedsWithoutTransfer()
{
    QFETCH(QStringList, files);
    ResourceFileList list;
    for (const QString &name : files) {
        putOnDisk(name);
        list << entry(name);
    }
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("today"), list);
    // The success has to come later from the event loop, not from inside downloadResources();
    // completedSetReplacedAtOnceIsNotAnnounced() builds on that gap.
    QVERIFY(record.waitFor(QStringLiteral("success:today")));
    QCOMPARE(record.order, QStringList({"progress:today:100", "success:today"}));
    for (const QString &name : files)
        QCOMPARE(m_server->requests(QStringLiteral("/files/") + name).size(), 0);
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QString());
}

void TestResourceQueue::newSetAbortsTheOldOneFirst()
{
    m_server->reply(QStringLiteral("/files/slow.mp3"), HttpCannedAnswer::hang());
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("old"), {entry("slow.mp3")});
    // The old set needs a transfer under way before it is replaced: abortWithoutTransferIsSilent()
    // expects no abort signal for a set that has none.
    QVERIFY(m_server->waitForRequests(1));
    putOnDisk(QStringLiteral("n.mp3"));
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("new"), {entry("n.mp3")});
    QVERIFY(record.waitFor(QStringLiteral("success:new")));
    QCOMPARE(record.order, QStringList({"progress:old:0", "abort:old", "progress:new:100", "success:new"}));
}

void TestResourceQueue::completedSetReplacedAtOnceIsNotAnnounced()
{
    putOnDisk(QStringLiteral("done.mp3"));
    m_server->reply(QStringLiteral("/files/next.mp3"), HttpCannedAnswer::hang());
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("first"), {entry("done.mp3")});
    // No event loop runs between the two calls, so the success of "first" is still pending when
    // "second" takes over. It must be dropped, since that set is no longer the current one.
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("second"), {entry("next.mp3")});
    QVERIFY(m_server->waitForRequests(m_server->requestCount() + 1));
    QVERIFY(!record.order.contains(QStringLiteral("success:first")));
    QVERIFY(!record.order.contains(QStringLiteral("success:second")));
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("second"));
}

void TestResourceQueue::failedVideoIsRetried()
{
    ActionEventLogFiles logs;
    m_server->reply(QStringLiteral("/files/v.mp4"), HttpCannedAnswer::text("missing", 404));
    DownloadResourceMgr::instance()->setRetryIntervalMs(100);
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("cls"), {entry("v.mp4")});
    // 203 is QNetworkReply::ContentNotFoundError, Qt's code for a 404.
    QVERIFY(record.waitFor(QStringLiteral("failure:cls:203")));
    QVERIFY(m_server->waitForRequests(2));
    const QString started = QStringLiteral(
        R"("event_id":214,"event_name":"resource_download","attribute":{"type":3,"state":1,"file_url":"%1"})")
                                .arg(url(QStringLiteral("v.mp4")));
    const QString failed = QString(started).replace(QStringLiteral("\"state\":1"), QStringLiteral("\"state\":3"));
    // The server goes on answering 404, so later retries can add more events while the log is
    // read. The first three are enough: started, failed, started again.
    auto resourceEvents = [&logs] { return logs.eventBodies().filter(QStringLiteral("\"event_id\":214,")).mid(0, 3); };
    QTRY_COMPARE_WITH_TIMEOUT(resourceEvents(), QStringList({started, failed, started}), 5000);
    // A failure with a retry to come keeps the set current, whereas after a success the id is
    // empty.
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QStringLiteral("cls"));
}

void TestResourceQueue::abortDuringTheWaitFetchesNothing()
{
    m_server->reply(QStringLiteral("/files/v.mp4"), HttpCannedAnswer::text("missing", 404));
    m_server->reply(QStringLiteral("/files/marker.mp3"), HttpCannedAnswer::file("m"));
    // Never due while the test runs: a short wait could run out (and fetch again) before the abort on a busy
    // machine, while the event loop still works through the failure.
    DownloadResourceMgr::instance()->setRetryIntervalMs(60 * 60 * 1000);
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("cls"), {entry("v.mp4")});
    QVERIFY(record.waitFor(QStringLiteral("failure:cls:203")));
    QVERIFY(DownloadResourceMgr::instance()->isRetryArmed());
    DownloadResourceMgr::instance()->abortDownload();
    // The entry is there without any waiting, so the signal is sent inside abortDownload(). No
    // transfer runs at this point: an armed retry is enough to make the abort audible.
    QCOMPARE(record.order.last(), QStringLiteral("abort:cls"));
    QVERIFY(!DownloadResourceMgr::instance()->isRetryArmed());
    // A new set after a failure also stops the old set's retry.
    record.order.clear();
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("cls"), {entry("v.mp4")});
    QVERIFY(record.waitFor(QStringLiteral("failure:cls:203")));
    putOnDisk(QStringLiteral("other.mp3"));
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("other"), {entry("other.mp3")});
    QVERIFY(!DownloadResourceMgr::instance()->isRetryArmed());
    QVERIFY(record.waitFor(QStringLiteral("success:other")));
    // One request for each of the two starts of "cls"; a third would be a retry that got through.
    QCOMPARE(m_server->requests(QStringLiteral("/files/v.mp4")).size(), 2);
    QVERIFY(!record.order.contains(QStringLiteral("success:")));
}

void TestResourceQueue::emptyFileStillCompletesTheSet()
{
    m_server->reply(QStringLiteral("/files/zero.mp3"), HttpCannedAnswer::file(QByteArray()));
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("z"), {entry("zero.mp3")});
    QVERIFY(record.waitFor(QStringLiteral("success:z")));
    // One request shows that a stored file of zero bytes counts as fetched and is not asked for
    // again.
    QCOMPARE(m_server->requests(QStringLiteral("/files/zero.mp3")).size(), 1);
    QCOMPARE(record.order.count(QStringLiteral("success:z")), 1);
}

void TestResourceQueue::abortWithoutTransferIsSilent()
{
    QueueRecorder record;
    DownloadResourceMgr::instance()->abortDownload();
    putOnDisk(QStringLiteral("done.mp3"));
    DownloadResourceMgr::instance()->downloadResources(QStringLiteral("d"), {entry("done.mp3")});
    QVERIFY(record.waitFor(QStringLiteral("success:d")));
    DownloadResourceMgr::instance()->abortDownload();
    QCOMPARE(record.order, QStringList({"progress:d:100", "success:d"}));
}

void TestResourceQueue::unfetchableAddressFailsOnce_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
    QTest::newRow("relative") << QStringLiteral("files/v.mp4");
    QTest::newRow("no host") << QStringLiteral("https:///v.mp4");
    QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/v.mp4");
}

void TestResourceQueue::unfetchableAddressFailsOnce()
{
    // A lesson video without its own sound file hands over an empty address: it fails once and the
    // rest of the set is fetched, with no retry left armed.
    QFETCH(QString, address);
    m_server->reply(QStringLiteral("/files/after.mp3"), HttpCannedAnswer::file("a"));
    // A retry armed by mistake would come after 20 ms and could add a second failure entry.
    DownloadResourceMgr::instance()->setRetryIntervalMs(20);
    QueueRecorder record;
    DownloadResourceMgr::instance()->downloadResources(
        QStringLiteral("today"), {ResourceFile(address, m_dir->path()), entry("after.mp3")});
    // The set succeeds although one of its addresses failed, unlike a 404, which keeps the set
    // open for a retry.
    QVERIFY(record.waitFor(QStringLiteral("success:today")));
    const QString failed = QStringLiteral("failure:today:%1").arg(DownloadResourceMgr::kInvalidUrlError);
    QCOMPARE(record.order.count(failed), 1);
    QCOMPARE(record.order.filter(QStringLiteral("failure:")).size(), 1);
    QCOMPARE(m_server->requests(QStringLiteral("/files/after.mp3")).size(), 1);
    QVERIFY(!DownloadResourceMgr::instance()->isRetryArmed());
    QVERIFY(QFile::exists(localFilePathForUrl(url(QStringLiteral("after.mp3")), m_dir->path())));
}

PELTO_QTEST_GUILESS_MAIN(TestResourceQueue)
#include "tst_resourcequeue.moc"
