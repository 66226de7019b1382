/*
 * Drives the deployer, the zip reader and the folder helpers against real files in temporary
 * directories. Tests build a package with minizip, run it through the deployer or the reader, then
 * check the task report, the log and what is left on disk. The install root sits one level inside
 * the temporary directory, so an entry that climbs out of its version folder lands where a test
 * can look for it. An empty deploy.s in a version folder marks a finished deployment, and many
 * checks turn on it. The last test goes through the shared manager and its thread instead of
 * calling a deployer directly.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "upgrade/InstallRoot.h"
#include "upgrade/InstallerDeployMgr.h"
#include "upgrade/InstallerDeployer.h"
#include "upgrade/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <minizip/zip.h>
#include <sys/stat.h>

using pelto::test::MessageCapture;

namespace {

// Zip "version made by" field: the high byte is the host system, where 3 means Unix. It tells a
// reader that the upper half of the external attributes holds st_mode bits.
constexpr int kUnixMadeBy = (3 << 8) | 20;

struct ZipItem
{
    // Written to the archive exactly as given, so a test can use names such as "../x". A trailing
    // slash makes a folder entry.
    QByteArray name;
    QByteArray data;
    quint32 mode = 0; // st_mode bits; 0: no Unix attributes
};

// Writes the items in list order, which lets a test put a valid entry ahead of a bad one.
bool writeZip(const QString &path, const QList<ZipItem> &items)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    for (const ZipItem &item : items) {
        zip_fileinfo info {};
        // Unix modes live in the upper 16 bits: S_IFREG | 0644 is 0x81A4 and becomes 0x81A40000.
        info.external_fa = uLong(item.mode) << 16;
        const int method = item.name.endsWith('/') ? 0 : Z_DEFLATED;
        // The negative window size asks for raw deflate without a zlib header, which is the form
        // zip entries use. The made-by value is Unix only if the item has a mode; otherwise it
        // stays 0 and the attributes carry no st_mode.
        if (zipOpenNewFileInZip4(zip, item.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0,
                item.mode ? kUnixMadeBy : 0, 0)
            != ZIP_OK)
            return false;
        zipWriteInFileInZip(zip, item.data.constData(), unsigned(item.data.size()));
        zipCloseFileInZip(zip);
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

// A stored zip of one entry whose data is patched after writing.
bool writeStoredZip(const QString &path, const QByteArray &name, const QByteArray &data)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    zip_fileinfo info {};
    // Method 0 stores the data uncompressed, so damagedEntries() can find the payload in the file
    // with a plain byte search.
    if (!zip || zipOpenNewFileInZip(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0) != ZIP_OK)
        return false;
    zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
    zipCloseFileInZip(zip);
    return zipClose(zip, nullptr) == ZIP_OK;
}

// A missing or unreadable file gives the same empty result as an empty one, so comparing with
// non-empty content also proves that the file exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces existing content. A failed QVERIFY marks the test as
// failed but returns only from this helper; the calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// <outer>/root is an install root with config/ and the running version's folder.
class RootFixture
{
public:
    // The config folder is what makes the parent of the version folder recognisable as an install
    // root; compare developerBuildTouchesNothing(), which leaves it out. The running version
    // starts out deployed.
    explicit RootFixture(const QString &running = QStringLiteral("1.0.0.0"))
        : m_running(running)
    {
        QDir(rootPath()).mkpath(QStringLiteral("config"));
        addVersion(running, true);
    }
    QString outer() const { return m_dir.path(); }
    QString rootPath() const { return m_dir.filePath(QStringLiteral("root")); }
    QString folder(const QString &version) const { return rootPath() + QLatin1Char('/') + version; }
    InstallRoot root() const { return InstallRoot::forProgramDir(folder(m_running)); }
    // Builds a new deployer on each call and destroys the previous one, so a pointer from an
    // earlier call must not be kept. The fixture owns the result.
    InstallerDeployer *deployer()
    {
        m_deployer = std::make_unique<InstallerDeployer>(root(), m_running);
        return m_deployer.get();
    }
    // Without the marker the folder looks like an interrupted deployment, even though it holds a
    // program file.
    void addVersion(const QString &name, bool deployed) const
    {
        writeFile(folder(name) + QStringLiteral("/pelto"), "program");
        if (deployed)
            writeFile(folder(name) + QStringLiteral("/deploy.s"), QByteArray());
    }
    // Uses one fixed path beside the root, so a second call replaces the first package. Returns a
    // null string if the zip could not be written.
    QString package(const QList<ZipItem> &items) const
    {
        const QString path = m_dir.filePath(QStringLiteral("package.zip"));
        QFile::remove(path);
        return writeZip(path, items) ? path : QString();
    }
    void setConfig(const QString &file, const QString &key, const QString &value) const
    {
        // The value reaches the disk when this object is destroyed at the end of the function,
        // before any deployer reads the file. QSettings quotes a string with commas, so a version
        // list reads back as one string and not as a list.
        QSettings settings(rootPath() + QStringLiteral("/config/") + file, QSettings::IniFormat);
        settings.setValue(key, value);
    }
    QStringList versionFolders() const { return listVersionFolders(root()); }

private:
    // Declared before the deployer so that it is destroyed after it; the directory still exists
    // while the deployer is being torn down.
    QTemporaryDir m_dir;
    QString m_running;
    std::unique_ptr<InstallerDeployer> m_deployer;
};

// Runs one task and returns its reports.
QList<QList<QVariant>> runTask(InstallerDeployer *deployer, const QString &version, const QString &package, bool gray)
{
    // The spy must be connected before deploy() runs. No event loop is run here, so the report has
    // to be emitted before deploy() returns.
    QSignalSpy reports(deployer, &InstallerDeployer::signal_taskFinish);
    deployer->deploy(version, package, gray);
    return reports;
}

} // namespace

// Unpacking packages into version folders and removing surplus versions.
class TestInstallerDeploy : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the
    // test of the same name.
    void deploysTree();
    void executableMode();
    void packageOverLimits_data();
    void packageOverLimits();
    void escapingEntries_data();
    void escapingEntries();
    void damagedEntries_data();
    void damagedEntries();
    void alreadyDeployedUntouched();
    void leftoverFolderRefilled();
    void cleanUp_data();
    void cleanUp();
    void deleteDirTreeCases();
    void developerBuildTouchesNothing();
    void managerReportsOncePerTask();
};

void TestInstallerDeploy::deploysTree()
{
    RootFixture fixture;
    // "language/" has an entry of its own, but the folders above index.html do not, so unpacking
    // has to create missing parents itself.
    const QString package = fixture.package({{"language/", ""}, {"pelto", "binary"},
        {"language/languagesdoc.xml", "<doc/>"}, {"resources/h5/app/index.html", "<html/>"}});
    const auto reports = runTask(fixture.deployer(), QStringLiteral("1.5.0.0"), package, true);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first(), (QList<QVariant> {QStringLiteral("1.5.0.0"), true}));
    const QString folder = fixture.folder(QStringLiteral("1.5.0.0"));
    QCOMPARE(readAll(folder + QStringLiteral("/pelto")), QByteArray("binary"));
    QCOMPARE(readAll(folder + QStringLiteral("/language/languagesdoc.xml")), QByteArray("<doc/>"));
    QCOMPARE(readAll(folder + QStringLiteral("/resources/h5/app/index.html")), QByteArray("<html/>"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/deploy.s")));
    // The fixture starts with no gray versions, so the list holds just the version deployed with
    // gray set to true.
    QCOMPARE(readGrayVersions(fixture.root()), QStringLiteral("1.5.0.0"));
}

void TestInstallerDeploy::executableMode()
{
    RootFixture fixture;
    // Programs and data get the modes of an installed program, whatever the package says.
    const QString package
        = fixture.package({{"pelto", "binary", S_IFREG | 04755}, {"readme.txt", "text", S_IFREG | 0644},
            {"helper", "script", S_IFREG | 0777}, {"data.bin", "data", S_IFREG | 0666},
            {"private.txt", "text", S_IFREG | 0600}, {"odd", "text", S_IFREG | 0701}});
    QCOMPARE(runTask(fixture.deployer(), QStringLiteral("1.5.0.0"), package, false).first().at(1).toBool(), true);
    const QString folder = fixture.folder(QStringLiteral("1.5.0.0"));
    // An execute bit in the package leads to 0755, even the partial 0701; without one the file
    // gets 0644, even from 0600 or 0666.
    const QList<QPair<QString, mode_t>> expected {{QStringLiteral("pelto"), 0755}, {QStringLiteral("readme.txt"), 0644},
        {QStringLiteral("helper"), 0755}, {QStringLiteral("data.bin"), 0644}, {QStringLiteral("private.txt"), 0644},
        {QStringLiteral("odd"), 0755}};
    for (const auto &[name, mode] : expected) {
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode); // never set-uid, never writable by others
    }
}

void TestInstallerDeploy::packageOverLimits_data()
{
    QTest::addColumn<qint64>("maxUnpacked");
    QTest::addColumn<qint64>("reserve");
    QTest::addColumn<QString>("logged");
    // Three entries of 600 KB of zeros: a package of a few KB.
    QTest::newRow("over the unpacked limit") << qint64(1024 * 1024) << qint64(0) << "bytes unpacked, refused";
    // The unpacked limit of 2^40 bytes is far above the 1.8 MB in the package, so this row gets
    // past it and fails on the reserve: no disk has 2^62 bytes to spare.
    QTest::newRow("not enough free space") << (qint64(1) << 40) << (qint64(1) << 62) << "not enough free space";
}

void TestInstallerDeploy::packageOverLimits()
{
    QFETCH(qint64, maxUnpacked);
    QFETCH(qint64, reserve);
    QFETCH(QString, logged);
    RootFixture fixture;
    const QByteArray zeros(600 * 1024, '\0');
    const QString package = fixture.package({{"a", zeros}, {"b", zeros}, {"c", zeros}});
    // Guards the test's premise: the archive itself is small, so a refusal can only come from the
    // unpacked size or the reserve.
    QVERIFY(QFileInfo(package).size() < 100 * 1024);
    const QString folder = fixture.folder(QStringLiteral("1.5.0.0"));
    // The reader is used here without a deployer, so the test creates the target folder itself.
    QVERIFY(QDir().mkpath(folder));

    MessageCapture capture;
    ZipReader reader(ZipReader::Limits {maxUnpacked, reserve});
    QVERIFY(reader.open(package));
    // Opening succeeds and the refusal comes here. The first entry, 614,400 bytes, would fit under
    // the 1,048,576 limit, so a reader that only counted while writing would leave "a" behind and
    // fail the empty folder check below.
    QVERIFY(!reader.extractAll(folder));
    QVERIFY(capture.contains(logged));
    // Refused before anything was written.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
}

void TestInstallerDeploy::escapingEntries_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<quint32>("mode");
    QTest::newRow("parent") << QByteArray("../x") << quint32(0);
    QTest::newRow("absolute") << QByteArray("/abs-x") << quint32(0);
    // The first ".." cancels "a" and the second leaves the version folder, so this would land in
    // root/x just like "../x".
    QTest::newRow("nested parent") << QByteArray("a/../../x") << quint32(0);
    QTest::newRow("backslash parent") << QByteArray("..\\x") << quint32(0);
    // Stays inside the folder, and on Unix a backslash is an ordinary character in a name, yet the
    // entry must still be refused.
    QTest::newRow("backslash inside") << QByteArray("a\\x") << quint32(0);
    QTest::newRow("drive letter") << QByteArray("C:x") << quint32(0);
    // The name is harmless; the mode makes it a symbolic link, whose data is the path it points
    // to.
    QTest::newRow("link") << QByteArray("x") << quint32(S_IFLNK | 0777);
}

void TestInstallerDeploy::escapingEntries()
{
    QFETCH(QByteArray, name);
    QFETCH(quint32, mode);
    RootFixture fixture;
    // The valid entry comes first, so the final check also proves that nothing of it remains once
    // the second is refused. The outer path serves as the target in the link row and as plain
    // content in the others.
    const QString package = fixture.package({{"pelto", "binary"}, {name, fixture.outer().toUtf8(), mode}});
    MessageCapture capture;
    const auto reports = runTask(fixture.deployer(), QStringLiteral("1.5.0.0"), package, false);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().at(1).toBool(), false);
    QVERIFY(capture.contains(QString::fromUtf8(name)));
    QVERIFY(!QFile::exists(package));
    const QString folder = fixture.folder(QStringLiteral("1.5.0.0"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/deploy.s")));
    QVERIFY(!QFileInfo::exists(fixture.rootPath() + QStringLiteral("/x")));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/abs-x")));
    // Also holds if the folder does not exist, since listing a missing folder gives an empty list.
    // QDir::System makes broken links show up.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
}

void TestInstallerDeploy::damagedEntries_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("flipped byte") << 0;
    QTest::newRow("truncated entry") << 1;
}

void TestInstallerDeploy::damagedEntries()
{
    QFETCH(int, damage);
    RootFixture fixture;
    const QString package = fixture.outer() + QStringLiteral("/damaged.zip");
    const QByteArray data(3000, 'p');
    QVERIFY(writeStoredZip(package, "pelto", data));
    QByteArray bytes = readAll(package);
    if (damage == 0) {
        // The sizes stay right and only the content differs, so the entry's CRC-32 is what gives
        // the damage away.
        bytes[bytes.indexOf(data) + 1000] = 'q';
    } else {
        // Sizes in the local and central records claim more than the file holds.
        const auto patch = [&bytes](int at) {
            // The sizes are little-endian, so these bytes read as 0x9C40, or 40,000, against 3000
            // bytes of real data. The two upper bytes are already zero because 3000 fits in two.
            bytes[at] = char(0x40);
            bytes[at + 1] = char(0x9c);
        };
        const int local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
        // Compressed and uncompressed size sit at offsets 18 and 22 of the local header, and at 20
        // and 24 of the central record. All four are changed so that the records still agree with
        // each other and only the missing data is wrong.
        patch(local + 18);
        patch(local + 22);
        const int central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
        patch(central + 20);
        patch(central + 24);
    }
    writeFile(package, bytes);
    const auto reports = runTask(fixture.deployer(), QStringLiteral("1.5.0.0"), package, false);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().at(1).toBool(), false);
    QVERIFY(!QFile::exists(package));
    QVERIFY(!QFileInfo::exists(fixture.folder(QStringLiteral("1.5.0.0")) + QStringLiteral("/deploy.s")));
}

void TestInstallerDeploy::alreadyDeployedUntouched()
{
    RootFixture fixture;
    fixture.addVersion(QStringLiteral("1.5.0.0"), true);
    const QString package = fixture.package({{"pelto", "new"}});
    const auto reports = runTask(fixture.deployer(), QStringLiteral("1.5.0.0"), package, false);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().at(1).toBool(), true);
    // addVersion() wrote "program" and the package holds "new", so the old content proves that
    // unpacking was skipped although the task reports success.
    QCOMPARE(readAll(fixture.folder(QStringLiteral("1.5.0.0")) + QStringLiteral("/pelto")), QByteArray("program"));
    // A skipped task leaves its package in place, whereas the failed tasks above delete theirs.
    QVERIFY(QFile::exists(package));
}

void TestInstallerDeploy::leftoverFolderRefilled()
{
    RootFixture fixture;
    fixture.addVersion(QStringLiteral("1.5.0.0"), false);
    // This file is not in the package, so it disappears only if the folder is cleared before
    // unpacking and not merely written over.
    writeFile(fixture.folder(QStringLiteral("1.5.0.0")) + QStringLiteral("/stale.txt"), "old");
    const QString package = fixture.package({{"pelto", "new"}});
    QVERIFY(runTask(fixture.deployer(), QStringLiteral("1.5.0.0"), package, false).first().at(1).toBool());
    const QString folder = fixture.folder(QStringLiteral("1.5.0.0"));
    QCOMPARE(readAll(folder + QStringLiteral("/pelto")), QByteArray("new"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/stale.txt")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/deploy.s")));
}

void TestInstallerDeploy::cleanUp_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QString>("gray");
    // Other: 1.5.0.0, 1.4.9.0, 1.4.8.0; gray: 1.6.0.0, 1.5.5.0, 1.5.1.0; 1.7.0.0 lacks its marker.
    QTest::newRow("surplus removed") << "1.0.0.0"
                                     << "" << QStringList {"1.7.0.0", "1.5.1.0", "1.4.8.0"} << "1.6.0.0,1.5.5.0";
    QTest::newRow("target kept") << "1.0.0.0"
                                 << "1.4.8.0" << QStringList {"1.7.0.0", "1.5.1.0"} << "1.6.0.0,1.5.5.0";
    QTest::newRow("running gray kept") << "1.5.1.0"
                                       << "" << QStringList {"1.7.0.0", "1.4.8.0", "1.0.0.0"}
                                       << "1.6.0.0,1.5.5.0,1.5.1.0";
    QTest::newRow("running undeployed kept")
        << "1.7.0.0"
        << "" << QStringList {"1.5.1.0", "1.4.8.0", "1.0.0.0"} << "1.6.0.0,1.5.5.0";
}

void TestInstallerDeploy::cleanUp()
{
    QFETCH(QString, running);
    QFETCH(QString, target);
    QFETCH(QStringList, removed);
    QFETCH(QString, gray);
    RootFixture fixture(QStringLiteral("1.0.0.0"));
    const QStringList all {"1.6.0.0", "1.5.5.0", "1.5.1.0", "1.5.0.0", "1.4.9.0", "1.4.8.0"};
    for (const QString &v : all)
        fixture.addVersion(v, true);
    fixture.addVersion(QStringLiteral("1.7.0.0"), false);
    fixture.setConfig(QStringLiteral("VersionsConfig.ini"), QStringLiteral("grayVersions"),
        QStringLiteral("1.6.0.0,1.5.5.0,1.5.1.0"));
    fixture.setConfig(QStringLiteral("LaunchConfig.ini"), QStringLiteral("target"), target);
    // A read-only file in a surplus folder goes too.
    const QString readOnly = fixture.folder(QStringLiteral("1.4.8.0")) + QStringLiteral("/locked.dll");
    writeFile(readOnly, "x");
    // Done after writing, since the file could not be opened for writing once it is read-only.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner);

    InstallerDeployer deployer(InstallRoot::forProgramDir(fixture.folder(running)), running);
    deployer.cleanOldVersions();
    QStringList expected = QStringList(all) << QStringLiteral("1.7.0.0") << QStringLiteral("1.0.0.0");
    for (const QString &v : removed)
        expected.removeAll(v);
    QStringList present = fixture.versionFolders();
    // Only the set of folders matters, so both lists are sorted the same way before comparing.
    std::sort(present.begin(), present.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(present, expected);
    // Removed versions must leave the stored gray list as well, with the rest kept in order.
    QCOMPARE(readGrayVersions(fixture.root()), gray);
}

void TestInstallerDeploy::deleteDirTreeCases()
{
    QTemporaryDir dir;
    // A link to an outside folder is removed itself; the folder it points to and its modes stay.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    QFile::setPermissions(outside + QStringLiteral("/keep.txt"), QFileDevice::ReadOwner);
    const QString tree = dir.filePath(QStringLiteral("tree"));
    // A hidden file has to be found too, or the folder would not be empty and could not be
    // removed.
    writeFile(tree + QStringLiteral("/sub/.hidden"), "h");
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/sub/link")));
    QVERIFY(QFile::link(outside + QStringLiteral("/keep.txt"), tree + QStringLiteral("/filelink")));
    // An existence check follows links and reports this one as missing, so deletion has to
    // recognise the link itself.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("missing")), tree + QStringLiteral("/broken")));
    QVERIFY(deleteDirTree(tree));
    QVERIFY(!QFileInfo::exists(tree));
    QCOMPARE(readAll(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    // The file was made read-only above. Had deletion changed permissions through one of the
    // links, the owner's write bit would be set here.
    QCOMPARE(QFileInfo(outside + QStringLiteral("/keep.txt")).permissions() & QFileDevice::WriteOwner,
        QFileDevice::Permissions());

    // A folder that is itself a link: only the link goes.
    const QString folderLink = dir.filePath(QStringLiteral("folderlink"));
    QVERIFY(QFile::link(outside, folderLink));
    QVERIFY(deleteDirTree(folderLink));
    QVERIFY(QFileInfo::exists(outside + QStringLiteral("/keep.txt")));
    // A path that does not exist counts as deleted.
    QVERIFY(deleteDirTree(dir.filePath(QStringLiteral("never-there"))));
}

void TestInstallerDeploy::developerBuildTouchesNothing()
{
    // A program folder whose parent has neither config/ nor the launcher is no install root.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("bin"));
    // These lie beside the program folder, where an install root keeps its versions, and have no
    // marker, so a deployer that took this directory for a root would have folders to remove.
    for (const QString &v :
        {QStringLiteral("1.4.8.0"), QStringLiteral("1.4.7.0"), QStringLiteral("1.4.6.0"), QStringLiteral("1.4.5.0")})
        writeFile(dir.filePath(v + QStringLiteral("/file")), "x");
    QDir().mkpath(program);
    InstallerDeployer deployer(InstallRoot::forProgramDir(program), QStringLiteral("1.0.0.0"));
    const QString package = dir.filePath(QStringLiteral("p.zip"));
    QVERIFY(writeZip(package, {{"pelto", "binary"}}));
    MessageCapture capture;
    const auto reports = runTask(&deployer, QStringLiteral("1.5.0.0"), package, false);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().at(1).toBool(), false);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("get root dir error")));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("1.*")}, QDir::Dirs).size(), 4);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("1.5.0.0"))));
}

void TestInstallerDeploy::managerReportsOncePerTask()
{
    // Two tasks in a row on the deploy thread: one report each, in order, none for an invalid task.
    InstallerDeployMgr *mgr = InstallerDeployMgr::instance();
    mgr->init();
    QSignalSpy reports(mgr, &InstallerDeployMgr::signal_taskFinish);
    // The packages do not exist, so the tasks need no fixture; a valid task must report even then,
    // and the test checks only the versions reported.
    mgr->deploy(QStringLiteral("1.5.0.0"), QStringLiteral("/nonexistent/a.zip"), false);
    mgr->deploy(QString(), QStringLiteral("/nonexistent/b.zip"), false);
    mgr->deploy(QStringLiteral("1.6.0.0"), QStringLiteral("/nonexistent/c.zip"), false);
    // Runs the event loop while waiting, up to 10 seconds, so that reports from the deploy thread
    // can be delivered to this one.
    QVERIFY(QTest::qWaitFor([&] { return reports.size() >= 2; }, 10000));
    mgr->stop();
    // Delivers anything still queued after the stop, so that a surplus report would be counted by
    // the exact comparison below.
    QCoreApplication::processEvents();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0).at(0).toString(), QStringLiteral("1.5.0.0"));
    QCOMPARE(reports.at(1).at(0).toString(), QStringLiteral("1.6.0.0"));
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file rather
// than a header.
PELTO_QTEST_GUILESS_MAIN(TestInstallerDeploy)
#include "tst_installerdeploy.moc"
