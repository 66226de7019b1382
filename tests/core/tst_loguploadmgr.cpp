/*
 * Checks how LogUploadMgr renames, copies and deletes log files at login, when a class closes and
 * when the program closes, and how removeDirRecursively() treats links. The tests lay out real
 * files, make a manager with freshManager(), trigger it through SignalQueueMgr or by calling its
 * slots, and then compare the folder's names and contents. init() empties the log folder before
 * each run, so files must be written after it. The paths that the manager hands to its sink are
 * gathered in m_sinkPaths.
 */
#include "app/LocalCmdServer.h"
#include "app/StartOrder.h"
#include "core/LogUploadMgr.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <ctime>

namespace {

// Selects which signal of SignalQueueMgr fileNames() emits for a row.
enum class Moment
{
    Login,
    ClassClosed,
    ProgramClosed
};

// Works on its own copy and puts both sides of a comparison into the same order, so rows may list
// their names in any order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// A failed QVERIFY2 returns from this helper alone: the test is marked as failed but its next
// statement still runs.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// A missing or unreadable file gives the same empty result as an empty one, so comparisons against
// text also prove that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the process's time zone for the C library and Qt, and puts the old one back at the end.
class ScopedTimeZone
{
public:
    // The old value is read in the initialiser list, before the body overwrites the variable.
    explicit ScopedTimeZone(const QByteArray &zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read; without this call it could go on using the old
        // one after the variable has changed. The destructor needs it for the same reason.
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // Needed besides m_old, because qgetenv() gives an empty value both for an unset variable and
    // for one set to nothing, and the two must be restored differently.
    bool m_hadZone;
    QByteArray m_old;
};

} // namespace

// Lets the enum be a column type in fileNames_data().
Q_DECLARE_METATYPE(Moment)

class TestLogUploadMgr : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void fileNames_data();
    void fileNames();
    void switchNamesByZone_data();
    void switchNamesByZone();
    void programCloseRemovesOldLogFolder();
    void removeDirLeavesLinkTargets();

private:
    LogUploadMgr *freshManager();
    QString m_folder;
    // Paths in the order the sink received them, over all managers made within one test or row;
    // init() clears it.
    QStringList m_sinkPaths;
};

// logDir() is asked again after the removal because the tests need an existing folder: fileNames()
// writes into m_folder before any manager is made.
void TestLogUploadMgr::init()
{
    m_folder = logDir();
    QDir(m_folder).removeRecursively();
    m_folder = logDir();
    m_sinkPaths.clear();
}

// Replaces both singletons, so that neither a pending upload nor a current log name from an
// earlier row can satisfy a check. The pointer belongs to the singleton; callers must not delete
// it, and a later freshManager() call replaces the manager behind it.
LogUploadMgr *TestLogUploadMgr::freshManager()
{
    // Made as start-up makes them: the upload request reaches the helper channel.
    pelto::test::TestServices::reset<LocalCmdServer, LogUploadMgr>();
    LogUploadMgr *manager = LogUploadMgr::instance();
    // Twice, as a restart in the same process does: still one reaction per announcement.
    manager->init();
    manager->init();
    // On a wrong type the QCOMPARE leaves the lambda before the path is stored, so the tests that
    // count paths fail as well.
    manager->setAgoraLogFileSink([this](int sdkType, const QString &path) {
        QCOMPARE(sdkType, 1);
        m_sinkPaths << path;
    });
    return manager;
}

void TestLogUploadMgr::fileNames_data()
{
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    const auto close = Moment::ClassClosed;
    // The name lacks the "_utc+8" or "_utc-5" ending that marks the manager's own scheme in the
    // next two rows, so it gets the prefix.
    QTest::newRow("class close: other scheme gets the prefix")
        << close << QStringList {"agora_old.log"} << QStringList {"pelto_agora_old.log"};
    QTest::newRow("class close: own scheme east of UTC kept")
        << close << QStringList {"agora_2020-05-01_1_utc+8.log"} << QStringList {"agora_2020-05-01_1_utc+8.log"};
    QTest::newRow("class close: own scheme west of UTC kept")
        << close << QStringList {"agora_2020-05-01_1_utc-5.log"} << QStringList {"agora_2020-05-01_1_utc-5.log"};
    QTest::newRow("class close: prefixed and uploaded kept")
        << close << QStringList {"pelto_agora_a.log", "agora_b.uploaded.log"}
        << QStringList {"agora_b.uploaded.log", "pelto_agora_a.log"};
    // A rename would make "agora_old.log" disappear, so finding both names afterwards shows that
    // it was not attempted over the existing file.
    QTest::newRow("class close: a taken name is not overwritten")
        << close << QStringList {"agora_old.log", "pelto_agora_old.log"}
        << QStringList {"agora_old.log", "pelto_agora_old.log"};
    // Parts are what lies between the underscores. "LiteAV_a_b.log" has three and stays,
    // "LiteAV_a_b_c.log" has four and is renamed; the uploaded one also has four, but its
    // ".uploaded" mark exempts it.
    QTest::newRow("class close: TRTC logs with four parts get the prefix")
        << close << QStringList {"LiteAV_a_b.log", "LiteAV_a_b_c.log", "LiteAV_a_b_c.uploaded.log"}
        << QStringList {"LiteAV_a_b.log", "LiteAV_a_b_c.uploaded.log", "pelto_LiteAV_a_b_c.log"};
    // "agora" must stand at the start of the name: in "notes_agora_x.log" it comes later, so the
    // file is left alone.
    QTest::newRow("class close: other files untouched")
        << close << QStringList {"pelto_1.3.7.3_x.log", "notes_agora_x.log"}
        << QStringList {"notes_agora_x.log", "pelto_1.3.7.3_x.log"};

    const auto login = Moment::Login;
    // The uploaded copy is matched to its source by name: without "pelto_" and ".uploaded" it is
    // "agora_x_utc+8.log". That log has been delivered, so it does not get the prefix which the
    // same name gets in the next row.
    QTest::newRow("login: an uploaded copy is removed, the log stays")
        << login << QStringList {"agora_x_utc+8.log", "pelto_agora_x_utc+8.uploaded.log"}
        << QStringList {"agora_x_utc+8.log"};
    // Unlike at class close, the manager's own scheme gives no exemption here, because no log of
    // this run exists yet.
    QTest::newRow("login: logs of earlier runs get the prefix")
        << login << QStringList {"agora_x_utc+8.log", "agora_y_utc-5.log", "agora_old.log"}
        << QStringList {"pelto_agora_old.log", "pelto_agora_x_utc+8.log", "pelto_agora_y_utc-5.log"};
    // The four-part LiteAV name, renamed at class close, stays as it is at login.
    QTest::newRow("login: TRTC, prefixed and uploaded untouched")
        << login << QStringList {"LiteAV_a_b_c.log", "agora_z.uploaded.log", "pelto_agora_w.log"}
        << QStringList {"LiteAV_a_b_c.log", "agora_z.uploaded.log", "pelto_agora_w.log"};

    const auto quit = Moment::ProgramClosed;
    // Deletion goes by the ".uploaded" mark, whatever the extension and even for hidden files,
    // which takes three of the seven away. The remaining four follow the rules of class close:
    // "agora_1_utc+8.log" is kept, two names get the prefix and "pelto_b.log" already has it.
    QTest::newRow("program close: uploaded files removed, the rest marked")
        << quit
        << QStringList {"pelto_a.uploaded.log", "pelto_crash_1.uploaded.dmp", ".hidden.uploaded.log", "pelto_b.log",
               "agora_old.log", "LiteAV_a_b_c.log", "agora_1_utc+8.log"}
        << QStringList {"agora_1_utc+8.log", "pelto_LiteAV_a_b_c.log", "pelto_agora_old.log", "pelto_b.log"};
}

void TestLogUploadMgr::fileNames()
{
    QFETCH(Moment, moment);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    // Each file holds its own first name, which later tells where a renamed file came from. They
    // are written before the manager exists, so to it they are left from an earlier run.
    for (const QString &name : before)
        writeFile(joinPath(m_folder, name), name.toUtf8());
    freshManager();

    // Emitting the signals instead of calling the slots also tests the connections made in init().
    // The folder is inspected straight afterwards without an event loop, so the reactions must
    // have finished when the signal returns.
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    switch (moment) {
    case Moment::Login:
        hub->signalOnLoginOk();
        break;
    case Moment::ClassClosed:
        hub->signalClassroomClose();
        break;
    case Moment::ProgramClosed:
        hub->signalMainAppClosed();
        break;
    }

    const QDir folder(m_folder);
    // Hidden files have to be asked for, otherwise a surviving ".hidden.uploaded.log" would go
    // unnoticed.
    QCOMPARE(sorted(folder.entryList(QDir::Files | QDir::Hidden)), sorted(after));
    // Renamed, never rewritten: every file still holds what it held under its first name.
    for (const QString &name : after) {
        const QByteArray content = readFile(folder.filePath(name));
        // Either the name is unchanged or the prefix was added: "pelto_agora_old.log" may hold
        // "agora_old.log", since "pelto_" plus that content gives the name.
        QVERIFY2(content == name.toUtf8() || "pelto_" + content == name.toUtf8(), qPrintable(name));
    }
    // The helper is not connected: the request waits in the command server.
    QVERIFY(LocalCmdServer::instance()->isUploadPending());
    // Closing a class or the program announces a new log path once, login none. If the second
    // init() had connected the slots again, there would be two.
    QCOMPARE(m_sinkPaths.size(), moment == Moment::Login ? 0 : 1);
}

void TestLogUploadMgr::switchNamesByZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("suffix");

    // POSIX zone texts: no time-zone database needed. "XST-8" is eight hours ahead of UTC.
    QTest::newRow("UTC+8") << QByteArray("XST-8") << QStringLiteral("utc+8");
    QTest::newRow("UTC-5") << QByteArray("XST5") << QStringLiteral("utc-5");
    // The offset is cut to whole hours, so 5:30 ahead of UTC becomes "utc+5".
    QTest::newRow("UTC+5:30 counts whole hours") << QByteArray("XST-5:30") << QStringLiteral("utc+5");
    QTest::newRow("UTC") << QByteArray("XST0") << QStringLiteral("utc+0");
}

void TestLogUploadMgr::switchNamesByZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, suffix);
    // Set before the manager is made, so every name it builds sees this zone; the destructor
    // restores the old one even if a check returns early.
    ScopedTimeZone scopedZone(zone);
    LogUploadMgr *manager = freshManager();

    // Captures the date and the milliseconds since the epoch. The suffix is escaped because an
    // unescaped plus would be read as a repetition and "utc+8" would not match itself.
    const QRegularExpression pattern(
        QStringLiteral("^agora_(\\d{4}-\\d\\d-\\d\\d)_(\\d+)_%1\\.log$").arg(QRegularExpression::escape(suffix)));
    manager->slot_classroom_closed();
    const QString first = manager->currentAgoraLogFile();
    const QRegularExpressionMatch match = pattern.match(first);
    QVERIFY2(match.hasMatch(), qPrintable(first));
    // The number and the date in the name must describe the same instant in local time, so near
    // midnight the date follows the zone under test and not UTC.
    const QDateTime named = QDateTime::fromMSecsSinceEpoch(match.captured(2).toLongLong());
    QCOMPARE(match.captured(1), named.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(m_sinkPaths, QStringList {joinPath(m_folder, first)});
    // The engine writes its log.
    writeFile(joinPath(m_folder, first), "first class");

    const qint64 firstMs = match.captured(2).toLongLong();
    // The millisecond number is what tells two names of one day apart. Without this wait both
    // closings could fall into the same millisecond and get the same name.
    QTRY_VERIFY(QDateTime::currentMSecsSinceEpoch() > firstMs);
    manager->slot_classroom_closed();
    const QString second = manager->currentAgoraLogFile();
    QVERIFY2(pattern.match(second).hasMatch(), qPrintable(second));
    QVERIFY(second != first);
    QCOMPARE(m_sinkPaths.last(), joinPath(m_folder, second));
    writeFile(joinPath(m_folder, second), "second class");

    // The finished log is offered as a copy; the live one keeps its name through every step.
    QCOMPARE(readFile(joinPath(m_folder, QStringLiteral("pelto_") + first)), QByteArray("first class"));
    QCOMPARE(readFile(joinPath(m_folder, first)), QByteArray("first class"));
    // Called directly to press on the live log: a login would put the prefix on a name of this
    // scheme left by an earlier run, so being the current file is what protects it.
    manager->markAgoraLogs();
    manager->markOldAgoraLogs();
    QCOMPARE(readFile(joinPath(m_folder, second)), QByteArray("second class"));
    QVERIFY(!QFileInfo::exists(joinPath(m_folder, QStringLiteral("pelto_") + second)));
}

// Covers the folder "log" under the data root, which is apart from the current log folder and is
// to vanish as a whole. Nested folders, a hidden file and a read-only file must not stop its
// removal.
void TestLogUploadMgr::programCloseRemovesOldLogFolder()
{
    const QString oldFolder = joinPath(dataRootDir(), QStringLiteral("log"));
    QVERIFY(QDir().mkpath(oldFolder + QStringLiteral("/nested/deeper")));
    writeFile(oldFolder + QStringLiteral("/a.log"), "a");
    writeFile(oldFolder + QStringLiteral("/.hidden"), "h");
    writeFile(oldFolder + QStringLiteral("/nested/deeper/b.log"), "b");
    QVERIFY(QFile::setPermissions(oldFolder + QStringLiteral("/nested/deeper/b.log"), QFileDevice::ReadOwner));

    freshManager()->slot_mainApp_closed();
    QVERIFY(!QFileInfo::exists(oldFolder));
    QVERIFY(QFileInfo(m_folder).isDir());

    // The old folder as a link to a folder elsewhere: only the link goes.
    QTemporaryDir outside;
    writeFile(outside.filePath(QStringLiteral("keep.log")), "keep");
    // Works because the first half has removed the folder: QFile::link() fails if something
    // already has that name.
    QVERIFY(QFile::link(outside.path(), oldFolder));
    freshManager()->slot_mainApp_closed();
    // isSymLink() looks at the link itself; exists() follows it and would also say false for a
    // link left behind after its target was deleted.
    QVERIFY(!QFileInfo(oldFolder).isSymLink());
    QCOMPARE(readFile(outside.filePath(QStringLiteral("keep.log"))), QByteArray("keep"));
}

// Builds a tree with links to a folder, to a read-only file and to nothing, and checks that
// removing it takes the links but leaves everything they point to.
void TestLogUploadMgr::removeDirLeavesLinkTargets()
{
    QTemporaryDir outside;
    const QString outsideFile = outside.filePath(QStringLiteral("target.txt"));
    writeFile(outsideFile, "target");
    // Clearing write protection before deleting would follow the link and change this file; the
    // permission check further down would reveal that.
    QVERIFY(QFile::setPermissions(outsideFile, QFileDevice::ReadOwner));
    QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("folder/inner"))));
    writeFile(outside.filePath(QStringLiteral("folder/inner/deep.txt")), "deep");

    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/sub")));
    writeFile(tree + QStringLiteral("/sub/file.txt"), "x");
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("folder")), tree + QStringLiteral("/sub/folderLink")));
    QVERIFY(QFile::link(outsideFile, tree + QStringLiteral("/fileLink")));
    // A link without a target counts as missing for QFileInfo::exists(). If the removal skipped it
    // for that reason, the folder would not be empty and could not be removed.
    QVERIFY(QFile::link(work.filePath(QStringLiteral("missing")), tree + QStringLiteral("/dangling")));

    QVERIFY(logupload::removeDirRecursively(tree));
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(readFile(outside.filePath(QStringLiteral("folder/inner/deep.txt"))), QByteArray("deep"));
    QCOMPARE(readFile(outsideFile), QByteArray("target"));
    // Masking with WriteOwner leaves an empty set, so the write permission has not been added to
    // the target.
    QCOMPARE(QFileInfo(outsideFile).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());

    // A link given as the folder itself is removed as a link.
    const QString link = work.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("folder")), link));
    QVERIFY(logupload::removeDirRecursively(link));
    QVERIFY(!QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(outside.filePath(QStringLiteral("folder/inner/deep.txt"))));

    // A folder that is not there counts as success, so callers need no check beforehand.
    QVERIFY(logupload::removeDirRecursively(work.filePath(QStringLiteral("never-there"))));
}

PELTO_QTEST_GUILESS_MAIN(TestLogUploadMgr)
#include "tst_loguploadmgr.moc"
