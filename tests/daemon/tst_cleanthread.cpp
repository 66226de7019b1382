/*
 * Runs the log cleaner on a temporary folder tree and checks what is left on disk. Files are
 * created now and the cleaner's idea of today is moved forward, so their age in days equals the
 * shift given to clean(). init() makes a new root for each test and data row, with the log folder
 * in it but not the tencentLogs folder beside it, which tests create when they need it.
 */
#include "daemon/CCleanThread.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

class TestCleanThread : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void age_data();
    void age();
    void tencentRunFolders();
    void noTencentFolderStillCleansLogs();
    void linkInRemovedFolderKeepsTarget();
    void relativeLogFolderCleansNothing();

private:
    void touch(const QString &path, const QByteArray &content = "x");
    // Runs a cleaner on the log folder with today moved by the given days.
    void clean(int daysAhead, const QString &logDir = QString());

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_logDir;
    QString m_tencent;
};

void TestCleanThread::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    m_logDir = m_root->path() + QStringLiteral("/log2");
    m_tencent = m_root->path() + QStringLiteral("/tencentLogs");
    QVERIFY(QDir().mkpath(m_logDir));
}

void TestCleanThread::touch(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An empty logDir stands for the test's own log folder. The wait lets the cleaner finish before
// the checks look at the disk and before it goes out of scope.
void TestCleanThread::clean(int daysAhead, const QString &logDir)
{
    CCleanThread cleaner;
    cleaner.setToday(QDate::currentDate().addDays(daysAhead));
    cleaner.start(logDir.isEmpty() ? m_logDir : logDir);
    QVERIFY(cleaner.wait(10000));
}

// Only names marked as uploaded, in either case, are removed, and only when older than 7 days: day
// 7 keeps the file, day 8 removes it. Other files stay even after a year.
void TestCleanThread::age_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("daysAhead");
    QTest::addColumn<bool>("removed");

    QTest::newRow("uploaded, 8 days") << "pelto_a.uploaded.log" << 8 << true;
    QTest::newRow("uploaded, 7 days") << "pelto_a.uploaded.log" << 7 << false;
    QTest::newRow("uploaded in capitals, 8 days") << "pelto_a.UPLOADED.log" << 8 << true;
    QTest::newRow("agora uploaded, 8 days") << "agora_x_utc+8.uploaded.log" << 8 << true;
    QTest::newRow("never uploaded, a year") << "pelto_a.log" << 365 << false;
    QTest::newRow("zip, a year") << "di_1_2_3_4.zip" << 365 << false;
}

void TestCleanThread::age()
{
    QFETCH(QString, name);
    QFETCH(int, daysAhead);
    QFETCH(bool, removed);
    touch(m_logDir + QLatin1Char('/') + name);
    clean(daysAhead);
    QCOMPARE(QFile::exists(m_logDir + QLatin1Char('/') + name), !removed);
}

void TestCleanThread::tencentRunFolders()
{
    const QString run = m_tencent + QStringLiteral("/run1");
    // Read-only, hidden and deeply nested files must not keep a run folder from being removed.
    QVERIFY(QDir().mkpath(run + QStringLiteral("/nested/deeper")));
    touch(run + QStringLiteral("/readonly.log"));
    QVERIFY(QFile::setPermissions(run + QStringLiteral("/readonly.log"), QFile::ReadOwner));
    touch(run + QStringLiteral("/.hidden.log"));
    touch(run + QStringLiteral("/nested/deeper/a.log"));
    QVERIFY(QFile::setPermissions(run + QStringLiteral("/nested/deeper/a.log"), QFile::ReadOwner));
    touch(m_tencent + QStringLiteral("/direct.log"));

    clean(7);
    QVERIFY(QFile::exists(run + QStringLiteral("/nested/deeper/a.log")));

    clean(8);
    QVERIFY(!QFileInfo::exists(run));
    // Only folders inside tencentLogs are removed; a file lying directly in it stays, and so does
    // tencentLogs itself.
    QVERIFY(QFile::exists(m_tencent + QStringLiteral("/direct.log")));
    QVERIFY(QFileInfo(m_tencent).isDir());
}

void TestCleanThread::noTencentFolderStillCleansLogs()
{
    touch(m_logDir + QStringLiteral("/pelto_a.uploaded.log"));
    clean(8);
    QVERIFY(!QFile::exists(m_logDir + QStringLiteral("/pelto_a.uploaded.log")));
}

// Removal must delete links themselves and never follow them, or files outside the folder would be
// lost.
void TestCleanThread::linkInRemovedFolderKeepsTarget()
{
    const QString target = m_root->path() + QStringLiteral("/keep");
    QVERIFY(QDir().mkpath(target));
    touch(target + QStringLiteral("/precious.txt"));
    QVERIFY(QFile::setPermissions(target + QStringLiteral("/precious.txt"), QFile::ReadOwner | QFile::ReadUser));
    const QString run = m_tencent + QStringLiteral("/run1");
    QVERIFY(QDir().mkpath(run));
    QVERIFY(QFile::link(target, run + QStringLiteral("/dirlink")));
    QVERIFY(QFile::link(target + QStringLiteral("/precious.txt"), run + QStringLiteral("/filelink")));

    QVERIFY(removeDirRecursively(run));
    QVERIFY(!QFileInfo::exists(run));
    QVERIFY(QFile::exists(target + QStringLiteral("/precious.txt")));
    // The target must still be read-only: a change of permissions made through the link would show
    // here.
    QCOMPARE(QFile::permissions(target + QStringLiteral("/precious.txt")) & (QFile::WriteOwner | QFile::ReadOwner),
        QFile::Permissions(QFile::ReadOwner));

    // A run folder that is itself a link goes as a link.
    QVERIFY(QFile::link(target, m_tencent + QStringLiteral("/linkedrun")));
    clean(8);
    // isSymLink() looks at the link itself, whereas exists() would answer for its target.
    QVERIFY(!QFileInfo(m_tencent + QStringLiteral("/linkedrun")).isSymLink());
    QVERIFY(QFile::exists(target + QStringLiteral("/precious.txt")));
    // A folder that is already gone counts as removed.
    QVERIFY(removeDirRecursively(m_root->path() + QStringLiteral("/missing")));
}

void TestCleanThread::relativeLogFolderCleansNothing()
{
    // Run in the temporary root, where a relative "log2" would resolve.
    touch(m_logDir + QStringLiteral("/pelto_a.uploaded.log"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_root->path()));
    // From this directory "log2" names the real log folder with a file old enough to go, so the
    // file survives only if the cleaner turns down relative paths.
    clean(8, QStringLiteral("log2"));
    // The current directory belongs to the whole process and must not stay in a root that the next
    // init() deletes.
    QDir::setCurrent(previous);
    QVERIFY(QFile::exists(m_logDir + QStringLiteral("/pelto_a.uploaded.log")));
}

PELTO_QTEST_GUILESS_MAIN(TestCleanThread)
#include "tst_cleanthread.moc"
