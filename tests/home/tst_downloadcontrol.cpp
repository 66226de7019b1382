/*
 * Checks DownloadClassResourceUtil, which keeps a download button, its panel and its progress
 * popup in step with the state of one set of files. Each test builds fresh ScheduleWidgets with
 * two such controls, calls refreshDownloadStatus() with a set id and a file list, and then reads
 * the widgets. The controls take their reports from the DownloadResourceMgr singleton, so some
 * tests emit its progress signal by hand while runForever() keeps a set current. The tests share
 * one local HTTP server, and cleanup() aborts the queue so that no set reaches the next test.
 */
#include "home/DownloadClassResourceUtil.h"
#include "home/WidgetAllClassDownloadResource.h"
#include "home/WidgetDownloadResChange.h"
#include "home/WidgetSingleClassDownloadResource.h"
#include "net/DownloadResourceMgr.h"
#include "net/HttpUtil.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// The schedule window's widgets for both controls, wired as the window wires them.
struct ScheduleWidgets
{
    ScheduleWidgets()
        : single(&window)
        , all(&window)
    {
        panel = new QWidget(&window);
        panel->setObjectName(QStringLiteral("widget_6"));
        classButton = new QPushButton(panel);
        classButton->setObjectName(QStringLiteral("btnClassDownload"));
        singleBar = new WidgetSingleClassDownloadResource(&window);
        allButton = new QPushButton(&window);
        allButton->setObjectName(QStringLiteral("btnClassDownloadAll"));
        allBar = new WidgetAllClassDownloadResource(&window);
        activity = new WidgetDownloadResChange(&window);
        statusLabel = new QLabel(&window);
        statusLabel->setObjectName(QStringLiteral("label_red"));

        single.init(panel, classButton, false);
        single.setPercentLabel(singleBar);
        // The all-classes control has no panel, so null is passed for it; the moving box and the
        // status label are given to this control alone.
        all.init(nullptr, allButton, true);
        all.setProgressWidget(allBar);
        all.setDownloadButton(activity);
        all.setStatusLabel(statusLabel);
    }

    // Declared before single and all because the constructor hands them its address, and so
    // destroyed after them: both controls are gone before the window deletes the child widgets
    // they point to.
    QWidget window;
    QWidget *panel;
    QPushButton *classButton;
    WidgetSingleClassDownloadResource *singleBar;
    QPushButton *allButton;
    WidgetAllClassDownloadResource *allBar;
    WidgetDownloadResChange *activity;
    QLabel *statusLabel;
    DownloadClassResourceUtil single;
    DownloadClassResourceUtil all;
};

} // namespace

class TestDownloadControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void finishedSetShowsComplete_data();
    void finishedSetShowsComplete();
    void partlyPresentIdleShowsDownload();
    void otherSetsProgressLeavesTheWidgets();
    void barShownUpTo99HiddenAbove();
    void fractionalPercent_data();
    void fractionalPercent();
    void oneClassSuccessResetsBothControls();

private:
    ResourceFile entry(const QString &name) const
    {
        return {m_server->url(QStringLiteral("/files/") + name), m_dir->path()};
    }
    void putOnDisk(const QString &name)
    {
        // The path is derived from the entry's URL by localFilePathForUrl() rather than assumed;
        // the tests only need the file to exist, so one byte will do.
        QFile file(localFilePathForUrl(entry(name).first, m_dir->path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    // Starts a set whose file never arrives, so it stays the queue's current set.
    void runForever(const QString &id)
    {
        // The answer has to be in place before the request goes out. For class-1 the path is
        // /files/hang-class-1.mp4, the name the tests pass again when they refresh a control for
        // that set.
        m_server->reply(QStringLiteral("/files/hang-") + id + QStringLiteral(".mp4"), HttpCannedAnswer::hang());
        DownloadResourceMgr::instance()->downloadResources(id, {entry(QStringLiteral("hang-") + id + ".mp4")});
        // Waits for the queue to take the set up, since callers rely on its id being current on
        // return.
        QTRY_COMPARE(DownloadResourceMgr::instance()->currentResourceId(), id);
    }

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDownloadControl::initTestCase()
{
    m_server = std::make_unique<LocalHttpServer>();
}

void TestDownloadControl::init()
{
    // Replacing the pointer deletes the previous directory with its files, so a file put on disk
    // by one row cannot count as downloaded in the next.
    m_dir = std::make_unique<QTemporaryDir>();
    m_server->clearRequests();
}

void TestDownloadControl::cleanup()
{
    // The manager is one instance for the whole process; a hanging set left in it could still be
    // current in the next test, and finishedSetShowsComplete() expects no current id.
    DownloadResourceMgr::instance()->abortDownload();
}

void TestDownloadControl::finishedSetShowsComplete_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("all on disk") << QStringList {"a.mp3", "b.mp4"};
    // No files means none is missing, so an empty set counts as complete.
    QTest::newRow("empty list") << QStringList {};
}

void TestDownloadControl::finishedSetShowsComplete()
{
    QFETCH(QStringList, files);
    ResourceFileList list;
    for (const QString &name : files) {
        putOnDisk(name);
        list << entry(name);
    }
    ScheduleWidgets w;
    // Both are shown first so that finding them hidden proves the refresh hid them. isHidden() is
    // read because the window itself is never shown, which would make isVisible() false in either
    // case.
    w.panel->show();
    w.singleBar->show();
    w.single.refreshDownloadStatus(QStringLiteral("class-1"), list);
    QCOMPARE(w.classButton->text(), QStringLiteral("Complete"));
    QVERIFY(w.panel->isHidden());
    QVERIFY(w.singleBar->isHidden());
    QCOMPARE(DownloadResourceMgr::instance()->currentResourceId(), QString());
    for (const QString &name : files)
        QCOMPARE(m_server->requests(QStringLiteral("/files/") + name).size(), 0);
}

void TestDownloadControl::partlyPresentIdleShowsDownload()
{
    putOnDisk(QStringLiteral("a.mp3"));
    ScheduleWidgets w;
    w.panel->hide();
    w.singleBar->show();
    // One of the two files is missing and no set is running, so the button offers the download and
    // the panel comes back.
    w.single.refreshDownloadStatus(QStringLiteral("class-1"), {entry("a.mp3"), entry("b.mp3")});
    QCOMPARE(w.classButton->text(), QStringLiteral("Download"));
    QVERIFY(!w.panel->isHidden());
    QVERIFY(w.singleBar->isHidden());
    QCOMPARE(w.singleBar->progress(), 0); // the percentage waits for the download to run
}

void TestDownloadControl::otherSetsProgressLeavesTheWidgets()
{
    ScheduleWidgets w;
    w.single.refreshDownloadStatus(QStringLiteral("class-1"), {entry("a.mp3")});
    w.all.refreshDownloadStatus(QStringLiteral("all"), {entry("b.mp3")});
    runForever(QStringLiteral("class-2"));
    const bool panelHidden = w.panel->isHidden();
    // The queue runs class-2 while the controls hold class-1 and all, so neither may act on this
    // report.
    emit DownloadResourceMgr::instance()->signal_downloadProgress(QStringLiteral("class-2"), 40);
    // The own id with another set running: the queue-id test refuses too.
    w.single.setDownloadLabelPercent(40);
    QCOMPARE(w.singleBar->progress(), 0);
    QVERIFY(w.singleBar->isHidden());
    QCOMPARE(w.panel->isHidden(), panelHidden);
    QCOMPARE(w.allBar->progress(), 0);
    QCOMPARE(w.activity->barHeight(), 0); // the box never moved
}

void TestDownloadControl::barShownUpTo99HiddenAbove()
{
    ScheduleWidgets w;
    runForever(QStringLiteral("class-1"));
    w.single.refreshDownloadStatus(QStringLiteral("class-1"), {entry("hang-class-1.mp4")});
    // Given the same id as the single control, so that one emitted report drives both.
    w.all.refreshDownloadStatus(QStringLiteral("class-1"), {entry("hang-class-1.mp4")});
    emit DownloadResourceMgr::instance()->signal_downloadProgress(QStringLiteral("class-1"), 99);
    QVERIFY(!w.singleBar->isHidden());
    QVERIFY(!w.panel->isHidden());
    QCOMPARE(w.singleBar->progress(), 99);
    QVERIFY(!w.allBar->isHidden());
    QCOMPARE(w.allBar->progress(), 99);
    QVERIFY(!w.activity->isStopped());
    emit DownloadResourceMgr::instance()->signal_downloadProgress(QStringLiteral("class-1"), 100);
    QVERIFY(w.singleBar->isHidden());
    QVERIFY(w.panel->isHidden());
    QVERIFY(w.allBar->isHidden());
}

void TestDownloadControl::fractionalPercent_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("bar");
    // The limit is tested on the fraction, before truncation: 99.7 would become 99 and be shown,
    // but it is above 99, so the bar is hidden and keeps its 0.
    QTest::newRow("99.7 is done") << 99.7 << false << 0;
    QTest::newRow("99.0 shows 99") << 99.0 << true << 99;
    QTest::newRow("12.9 truncated") << 12.9 << true << 12;
}

void TestDownloadControl::fractionalPercent()
{
    QFETCH(double, percent);
    QFETCH(bool, shown);
    QFETCH(int, bar);
    ScheduleWidgets w;
    runForever(QStringLiteral("class-1"));
    w.single.refreshDownloadStatus(QStringLiteral("class-1"), {entry("hang-class-1.mp4")});
    w.all.refreshDownloadStatus(QStringLiteral("class-1"), {entry("hang-class-1.mp4")});
    emit DownloadResourceMgr::instance()->signal_downloadProgress(QStringLiteral("class-1"), percent);
    QCOMPARE(!w.singleBar->isHidden(), shown);
    QCOMPARE(!w.allBar->isHidden(), shown);
    QCOMPARE(w.singleBar->progress(), bar);
    QCOMPARE(w.allBar->progress(), bar);
    // The painted box moves once per shown report only.
    QCOMPARE(w.activity->barHeight(), shown ? 2 : 0);
}

void TestDownloadControl::oneClassSuccessResetsBothControls()
{
    m_server->reply(QStringLiteral("/files/c.mp3"), HttpCannedAnswer::file("c"));
    ScheduleWidgets w;
    w.statusLabel->show();
    // d.mp3 is neither on disk nor answered for, so this set cannot be complete. Its control must
    // reset all the same when class-1 succeeds.
    w.all.refreshDownloadStatus(QStringLiteral("all"), {entry("c.mp3"), entry("d.mp3")});
    w.single.refreshDownloadStatus(QStringLiteral("class-1"), {entry("c.mp3")});
    // One step sets the box moving, so that isStopped() further down shows the effect of the
    // success.
    w.activity->advance();
    QSignalSpy singleOk(&w.single, &DownloadClassResourceUtil::signal_downloadResOk);
    QSignalSpy allOk(&w.all, &DownloadClassResourceUtil::signal_downloadResOk);

    w.single.start();
    QTRY_VERIFY_WITH_TIMEOUT(singleOk.count() == 1 && allOk.count() == 1, 5000); // each control raises it
    QVERIFY(w.statusLabel->isHidden());
    QVERIFY(w.activity->isStopped());
    QVERIFY(w.allButton->styleSheet().contains(QLatin1String("icon_dow.png")));
    // The own set's refresh follows from the event loop: everything on disk now.
    QTRY_COMPARE(w.classButton->text(), QStringLiteral("Complete"));
    QVERIFY(w.panel->isHidden());
}

PELTO_QTEST_MAIN(TestDownloadControl)
#include "tst_downloadcontrol.moc"
