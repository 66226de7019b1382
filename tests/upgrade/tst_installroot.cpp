/*
 * Checks the rules by which an upgrade finds its install root, lists and compares version folders,
 * and writes the launch settings and the deployment marker. RootFixture builds a throwaway root on
 * disk, which the functions under test receive as an InstallRoot argument; calls without that
 * argument use the test program's own folder, which does not qualify as a root. Data rows feed the
 * string rules, while the file tests read back what was written under config/. Log lines are
 * checked through MessageCapture, which has to exist before the call that logs.
 */
#include "core/Paths.h"
#include "net/HttpUtil.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "upgrade/InstallRoot.h"
#include "upgrade/UpgradeMgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using pelto::test::MessageCapture;

namespace {

// A temporary install root with config/ and the running version folder 1.4.3.0.
class RootFixture
{
public:
    // Leaves config/ without any INI file, so a test meets the missing-file case unless it writes
    // one. The config folder beside a version-named program folder is what makes this root valid,
    // as rootRule() shows.
    RootFixture()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        addVersion(QStringLiteral("1.4.3.0"), true);
    }

    QString path() const { return m_dir.path(); }
    // Takes the running version's folder, not the root itself; the root is the parent of that
    // folder.
    InstallRoot root() const { return InstallRoot::forProgramDir(m_dir.filePath(QStringLiteral("1.4.3.0"))); }

    // An empty deploy.s separates a deployed version from a folder that merely exists. The folder
    // comes first because writeFile() creates none.
    void addVersion(const QString &name, bool deployed) const
    {
        QDir(m_dir.path()).mkpath(name);
        if (deployed)
            writeFile(name + QStringLiteral("/deploy.s"), QByteArray());
    }
    // Replaces the whole content of an existing file; the parent folder must already be there.
    void writeFile(const QString &relative, const QByteArray &content) const
    {
        QFile file(m_dir.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray readFile(const QString &relative) const
    {
        QFile file(m_dir.filePath(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Blank lines are dropped, so the number of lines is that of section headers and keys.
    QStringList fileLines(const QString &relative) const
    {
        return QString::fromUtf8(readFile(relative)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // Removes the whole tree when the fixture goes out of scope, including files the tested
    // functions wrote.
    QTemporaryDir m_dir;
};

const QString kLaunch = QStringLiteral("config/LaunchConfig.ini");
const QString kVersions = QStringLiteral("config/VersionsConfig.ini");

} // namespace

class TestInstallRoot : public QObject
{
    Q_OBJECT
private slots:
    void newerVersion_data();
    void newerVersion();
    void validVersionName_data();
    void validVersionName();
    void launchMode_data();
    void launchMode();
    void rootRule_data();
    void rootRule();
    void versionFoldersNewestFirst();
    void launchTarget_data();
    void launchTarget();
    void deployedNeedsPlainVersionName();
    void packageDownloaded();
    void launchConfigByMode_data();
    void launchConfigByMode();
    void nothingWrittenOutsideInstallRoot();
    void deployTag();
};

void TestInstallRoot::newerVersion_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<bool>("sizeError");

    // The third part decides, 4 against 3, so the 0 against 9 in the last part no longer counts.
    QTest::newRow("last part carries over") << "1.4.4.0"
                                            << "1.4.3.9" << true << false;
    QTest::newRow("older") << "1.4.3.9"
                           << "1.4.4.0" << false << false;
    QTest::newRow("equal") << "1.4.3.0"
                           << "1.4.3.0" << false << false;
    // A four-part version beats a three-part or empty one without any complaint in the log.
    QTest::newRow("against three parts") << "1.4.3.0"
                                         << "1.4.3" << true << false;
    QTest::newRow("against empty") << "1.4.3.0"
                                   << "" << true << false;
    // A first version with two or five parts is not ranked against a four-part one: the answer is
    // false and a critical line is logged.
    QTest::newRow("two parts against four") << "1.4"
                                            << "1.4.3.0" << false << true;
    QTest::newRow("five parts against four") << "1.4.3.0.1"
                                             << "1.4.3.0" << false << true;
    // As text, 1.10 sorts before 1.9; comparing the numbers 10 and 9 gives the opposite order.
    QTest::newRow("numbers, not text") << "1.10.0.0"
                                       << "1.9.0.0" << true << false;
    QTest::newRow("numbers, not text, reversed") << "1.9.0.0"
                                                 << "1.10.0.0" << false << false;
}

void TestInstallRoot::newerVersion()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, newer);
    QFETCH(bool, sizeError);
    MessageCapture log;
    QCOMPARE(isNewerVersion(a, b), newer);
    // Checked in both directions: a row that expects no size error fails if the message appears.
    QCOMPARE(log.hasMessage(QtCriticalMsg, QStringLiteral("version parts size incorrect")), sizeError);
}

// A name counts only with four numeric parts. This keeps config/ and backup copies, which can sit
// beside the version folders, from being taken for versions. The name with a trailing dot fails
// because that dot opens a fifth, empty part.
void TestInstallRoot::validVersionName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");

    QTest::newRow("four parts") << "1.4.3.0" << true;
    QTest::newRow("leading zero") << "01.4.3.0" << true;
    QTest::newRow("three parts") << "1.4.3" << false;
    QTest::newRow("five parts") << "1.4.3.0.1" << false;
    QTest::newRow("config") << "config" << false;
    QTest::newRow("letter part") << "1.4.x.0" << false;
    QTest::newRow("empty part") << "1.4..0" << false;
    QTest::newRow("trailing dot") << "1.4.3.0." << false;
    QTest::newRow("backup copy") << "1.4.3.0.bak" << false;
    QTest::newRow("path") << "../1.4.3" << false;
    QTest::newRow("empty") << "" << false;
}

void TestInstallRoot::validVersionName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(isValidVersionName(name), valid);
}

// Only the exact strings 1 and 2 select their mode; the other rows fall back to 0. The text is not
// trimmed, so a blank before the 1 is enough to lose it.
void TestInstallRoot::launchMode_data()
{
    QTest::addColumn<QString>("versionMode");
    QTest::addColumn<int>("mode");
    QTest::newRow("1 gray") << "1" << 1;
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("3") << "3" << 0;
    QTest::newRow("blank before 1") << " 1" << 0;
}

void TestInstallRoot::launchMode()
{
    QFETCH(QString, versionMode);
    QFETCH(int, mode);
    QCOMPARE(launchModeFromVersionMode(versionMode), mode);
}

// Two conditions must hold together: the program folder is named like a version, and config/ or
// the launcher lies beside it. The bin row has both neighbours and still fails on its name.
void TestInstallRoot::rootRule_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("hasConfig");
    QTest::addColumn<bool>("hasLauncher");
    QTest::addColumn<bool>("valid");

    QTest::newRow("version folder beside config") << "1.4.3.0" << true << false << true;
    QTest::newRow("version folder beside the launcher") << "1.4.3.0" << false << true << true;
    QTest::newRow("version folder alone") << "1.4.3.0" << false << false << false;
    QTest::newRow("developer build in bin") << "bin" << true << true << false;
}

void TestInstallRoot::rootRule()
{
    QFETCH(QString, programFolder);
    QFETCH(bool, hasConfig);
    QFETCH(bool, hasLauncher);
    QFETCH(bool, valid);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(programFolder);
    if (hasConfig)
        QDir(dir.path()).mkpath(QStringLiteral("config"));
    if (hasLauncher) {
        // The name comes from launcherPath(), so it is not repeated here. Opening for writing
        // creates an empty file, which will do because only its presence matters.
        QFile launcher(dir.filePath(QFileInfo(launcherPath()).fileName()));
        QVERIFY(launcher.open(QIODevice::WriteOnly));
    }
    const InstallRoot root = InstallRoot::forProgramDir(dir.filePath(programFolder));
    QCOMPARE(root.isValid(), valid);
    // Having a parent folder is a weaker property than being valid, and it holds for the invalid
    // rows too.
    QVERIFY(root.hasParent());
    if (valid) {
        QCOMPARE(root.path(), QDir(dir.path()).absolutePath());
        QCOMPARE(root.launchConfigPath(), dir.filePath(kLaunch));
    }
}

void TestInstallRoot::versionFoldersNewestFirst()
{
    RootFixture fixture;
    fixture.addVersion(QStringLiteral("1.10.0.0"), false);
    fixture.addVersion(QStringLiteral("1.4.3.0.bak"), true);
    fixture.addVersion(QStringLiteral("1.9.0.0"), true);
    fixture.writeFile(QStringLiteral("2.0.0.0"), QByteArray()); // a file, not a folder
    QCOMPARE(listVersionFolders(fixture.root()),
        QStringList({QStringLiteral("1.10.0.0"), QStringLiteral("1.9.0.0"), QStringLiteral("1.4.3.0")}));

    // The running build's own tree is no install root: nothing beside it is a version.
    MessageCapture log;
    QVERIFY(listVersionFolders().isEmpty());
    QVERIFY(log.contains(QStringLiteral("not run from an install root")));
}

void TestInstallRoot::launchTarget_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("target");
    QTest::newRow("version") << QByteArray("[General]\ntarget=1.4.4.0\n") << "1.4.4.0";
    QTest::newRow("empty") << QByteArray("[General]\ntarget=\nblackList=1.4.4.0\n") << "";
    // The target names a version folder, so a value that is not a version name reads as no target,
    // just like an empty or missing one.
    QTest::newRow("path") << QByteArray("[General]\ntarget=../x\n") << "";
    QTest::newRow("no file") << QByteArray() << "";
}

void TestInstallRoot::launchTarget()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, target);
    RootFixture fixture;
    // Empty content stands for a missing file, since the fixture creates no LaunchConfig.ini of
    // its own.
    if (!content.isEmpty())
        fixture.writeFile(kLaunch, content);
    QCOMPARE(readLaunchTarget(fixture.root()), target);
}

void TestInstallRoot::deployedNeedsPlainVersionName()
{
    RootFixture fixture;
    fixture.addVersion(QStringLiteral("1.4.4.0"), true);
    fixture.addVersion(QStringLiteral("1.5.0.0"), false);
    fixture.addVersion(QStringLiteral("x"), true);
    QVERIFY(isVersionDeployed(QStringLiteral("1.4.4.0"), fixture.root()));
    QVERIFY(!isVersionDeployed(QStringLiteral("1.5.0.0"), fixture.root()));
    QVERIFY(!isVersionDeployed(QStringLiteral("9.9.9.9"), fixture.root()));
    // A version from the server never steers the path out of the root.
    QVERIFY(!isVersionDeployed(QStringLiteral("x"), fixture.root()));
    // For a root folder named abc this is ../abc/x, which leads back to the x folder and its
    // marker. A bare look at the file system would find it, so the refusal has to come from the
    // name.
    QVERIFY(!isVersionDeployed(
        QStringLiteral("../") + QFileInfo(fixture.path()).fileName() + QStringLiteral("/x"), fixture.root()));

    MessageCapture log;
    // The top of the file system has no parent that could be the install root; this is logged as
    // critical and answered with false.
    QVERIFY(!isVersionDeployed(QStringLiteral("1.4.4.0"), InstallRoot::forProgramDir(QStringLiteral("/"))));
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("get root dir error")));
}

// Only presence is tested: an empty file already counts as downloaded. The URL is not fetched here
// but mapped to a local path, and another file name in it leads to another path.
void TestInstallRoot::packageDownloaded()
{
    const QString url = QStringLiteral("https://example.invalid/pkg/1.4.4.0.zip");
    // Clears what an earlier run may have left, since the test does not remove its file at the
    // end.
    QFile::remove(localFilePathForUrl(url, installerDownloadDir()));
    QVERIFY(!isPackageDownloaded(url));
    QFile file(localFilePathForUrl(url, installerDownloadDir()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(isPackageDownloaded(url));
    QVERIFY(!isPackageDownloaded(QStringLiteral("https://example.invalid/pkg/1.4.5.0.zip")));
}

// Mode 0 empties the target and puts the gray versions on the black list; mode 1 sets the target
// and empties the black list; mode 2 sets the target and fills the black list. For a version that
// is not deployed, modes 1 and 2 end with target 1.4.3.0.
void TestInstallRoot::launchConfigByMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("deployed");
    QTest::addColumn<QByteArray>("grayFile");
    QTest::addColumn<QStringList>("lines"); // expected key lines; empty: the file stays as it was

    const QByteArray oneGray("[General]\ngrayVersions=1.4.4.0\n");
    const QByteArray twoGray("[General]\ngrayVersions=\"1.4.2.0,1.4.4.0\"\n");
    // Written without quotes, the value reads back as a list.
    const QByteArray twoGrayBare("[General]\ngrayVersions=1.4.2.0,1.4.4.0\n");

    QTest::newRow("0, one gray version written bare")
        << 0 << true << oneGray << QStringList({"target=", "blackList=1.4.4.0"});
    QTest::newRow("0, two gray versions written quoted")
        << 0 << false << twoGray << QStringList({"target=", "blackList=\"1.4.2.0,1.4.4.0\""});
    // The list read from the bare form has to be joined again, so the result is the same single
    // quoted value as in the row before.
    QTest::newRow("0, unquoted gray list")
        << 0 << false << twoGrayBare << QStringList({"target=", "blackList=\"1.4.2.0,1.4.4.0\""});
    QTest::newRow("0, no gray file") << 0 << true << QByteArray() << QStringList({"target=", "blackList="});
    QTest::newRow("1, deployed") << 1 << true << twoGray << QStringList({"target=1.4.4.0", "blackList="});
    QTest::newRow("1, not deployed") << 1 << false << twoGray << QStringList({"target=1.4.3.0", "blackList="});
    QTest::newRow("2, deployed") << 2 << true << twoGray
                                 << QStringList({"target=1.4.4.0", "blackList=\"1.4.2.0,1.4.4.0\""});
    QTest::newRow("2, not deployed") << 2 << false << oneGray << QStringList({"target=1.4.3.0", "blackList=1.4.4.0"});
    QTest::newRow("3 leaves the file") << 3 << true << twoGray << QStringList();
    QTest::newRow("-1 leaves the file") << -1 << true << twoGray << QStringList();
}

void TestInstallRoot::launchConfigByMode()
{
    QFETCH(int, mode);
    QFETCH(bool, deployed);
    QFETCH(QByteArray, grayFile);
    QFETCH(QStringList, lines);

    RootFixture fixture;
    const QByteArray before("[General]\ntarget=1.4.3.0\nblackList=1.3.0.0\n");
    fixture.writeFile(kLaunch, before);
    if (!grayFile.isEmpty())
        fixture.writeFile(kVersions, grayFile);
    // The folder exists in either case and only the marker differs, so a folder alone must not be
    // enough to become the target.
    fixture.addVersion(QStringLiteral("1.4.4.0"), deployed);

    writeLaunchConfig(QStringLiteral("1.4.4.0"), mode, fixture.root());

    if (lines.isEmpty()) {
        QCOMPARE(fixture.readFile(kLaunch), before);
        return;
    }
    const QStringList written = fixture.fileLines(kLaunch);
    QCOMPARE(written.value(0), QStringLiteral("[General]"));
    // One header and two keys: no further key may be added. The order of the keys is left open,
    // which is why the loop below uses contains().
    QCOMPARE(written.size(), 3);
    for (const QString &line : lines)
        QVERIFY2(written.contains(line), qPrintable(written.join(QLatin1Char('|'))));
    QCOMPARE(fixture.readFile(kVersions), grayFile); // only read
}

void TestInstallRoot::nothingWrittenOutsideInstallRoot()
{
    // The test program runs from its build folder, which is no version folder.
    const QString launchFile = launchConfigPath();
    // Has to hold beforehand, otherwise the same check after the call would prove nothing.
    QVERIFY(!QFileInfo::exists(launchFile));
    MessageCapture log;
    UpgradeMgr::instance()->updateLaunchConfig(QStringLiteral("1.4.4.0"), 0);
    QVERIFY(!QFileInfo::exists(launchFile));
    // Not even an empty config folder may appear, since config/ beside a program folder is one of
    // the signs of an install root.
    QVERIFY(!QFileInfo::exists(QFileInfo(launchFile).absolutePath()));
    QVERIFY(log.contains(QStringLiteral("not run from an install root, launch config untouched")));
    QVERIFY(!isVersionDeployed(QStringLiteral("1.4.3.0")));
}

// The return value tells whether the marker was newly created; recording a gray version is a
// separate effect that happens even when the result is false. Steps build on each other, because
// the list in VersionsConfig.ini carries over from one call to the next.
void TestInstallRoot::deployTag()
{
    RootFixture fixture;
    const QString folder = fixture.path() + QStringLiteral("/1.4.4.0");
    fixture.addVersion(QStringLiteral("1.4.4.0"), false);

    MessageCapture log;
    QVERIFY(writeDeployTag(QStringLiteral("1.4.4.0"), folder, true, fixture.root()));
    QVERIFY(QFileInfo(folder + QStringLiteral("/deploy.s")).isFile());
    QCOMPARE(QFileInfo(folder + QStringLiteral("/deploy.s")).size(), 0);
    QVERIFY(fixture.fileLines(kVersions).contains(QStringLiteral("grayVersions=1.4.4.0")));

    // A second deployment of the same version finds the marker, and still records the gray version.
    QVERIFY(!writeDeployTag(QStringLiteral("1.4.4.0"), folder, true, fixture.root()));
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("tag file exists")));
    // Entries are appended without removing duplicates, so the version now stands there twice. The
    // comma makes the stored value quoted, while the log line shows it bare.
    QVERIFY(fixture.fileLines(kVersions).contains(QStringLiteral("grayVersions=\"1.4.4.0,1.4.4.0\"")));
    QVERIFY(log.hasMessage(QtInfoMsg, QStringLiteral("upgrade grayVersions: 1.4.4.0,1.4.4.0")));

    // Not gray: the list is left alone.
    fixture.addVersion(QStringLiteral("1.4.5.0"), false);
    // The marker is still created for a version that is not gray, hence the true result.
    QVERIFY(
        writeDeployTag(QStringLiteral("1.4.5.0"), fixture.path() + QStringLiteral("/1.4.5.0"), false, fixture.root()));
    QVERIFY(fixture.fileLines(kVersions).contains(QStringLiteral("grayVersions=\"1.4.4.0,1.4.4.0\"")));

    // A folder that cannot take the marker.
    QVERIFY(
        !writeDeployTag(QStringLiteral("1.4.6.0"), fixture.path() + QStringLiteral("/missing"), false, fixture.root()));
    // The folder was never made, so the marker cannot be created in it. The message differs from
    // the one for an existing marker, which tells the two false results apart.
    QVERIFY(log.hasMessage(QtCriticalMsg, QStringLiteral("create tag file error")));
}

PELTO_QTEST_GUILESS_MAIN(TestInstallRoot)
#include "tst_installroot.moc"
