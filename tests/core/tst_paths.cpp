/*
 * Checks the functions that hand out the program's folders and files, split between an install
 * root one level above the executable's folder and a data root in the test's temporary home.
 * Folder getters go through one table-driven test that deletes the folder first, so the getter
 * itself must create it. File getters are checked the other way: they return a path and leave the
 * file absent. The launcher test swaps the built-in settings file to change the role and resets it
 * at its end.
 */
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void roots();
    void folders_data();
    void folders();
    void filesAreNotCreated();
    void concatenationsAreNotNormalised();
    void launcherByRole();
};

void TestPaths::roots()
{
    // The expected path is canonical: ".." is folded and symbolic links are resolved, so a plain
    // string join would not match.
    QCOMPARE(installRootDir(), QFileInfo(applicationDir() + QStringLiteral("/..")).canonicalFilePath());
    // The data root sits in the test's temporary home, named after the executable.
    QVERIFY(dataRootDir().startsWith(pelto::test::TempDataRoot::current()->path()));
    QVERIFY(dataRootDir().endsWith(QCoreApplication::applicationName()));
    // The ".." step is folded, /a/b/../c.txt becoming /a/c.txt, while an absolute second part
    // replaces the first altogether.
    QCOMPARE(joinPath(QStringLiteral("/a/b"), QStringLiteral("../c.txt")), QStringLiteral("/a/c.txt"));
    QCOMPARE(joinPath(QStringLiteral("/a/b"), QStringLiteral("/abs")), QStringLiteral("/abs"));
}

using Getter = QString (*)();
// addColumn and QFETCH carry the function pointer as a meta-type, which needs this declaration.
Q_DECLARE_METATYPE(Getter)

void TestPaths::folders_data()
{
    QTest::addColumn<Getter>("getter");
    QTest::addColumn<QString>("relative");

    QTest::newRow("log2") << Getter(&logDir) << QStringLiteral("log2");
    QTest::newRow("cutImage") << Getter(&cutImageDir) << QStringLiteral("cutImage");
    QTest::newRow("resource") << Getter(&downloadResourceDir) << QStringLiteral("download/resource");
    QTest::newRow("image") << Getter(&imageDownloadDir) << QStringLiteral("download/image");
    QTest::newRow("installer") << Getter(&installerDownloadDir) << QStringLiteral("download/installer");
    QTest::newRow("MouseLog") << Getter(&mouseLogDir) << QStringLiteral("MouseLog");
    QTest::newRow("tencentLogs") << Getter(&tencentLogsDir) << QStringLiteral("tencentLogs");
    QTest::newRow("course") << Getter(&courseResourceDir) << QStringLiteral("download/resource");
    QTest::newRow("animation") << Getter(&animationDir) << QStringLiteral("download/resource/animation");
    QTest::newRow("animation class") << Getter(&animationClassDir)
                                     << QStringLiteral("download/resource/animation/class");
}

void TestPaths::folders()
{
    QFETCH(Getter, getter);
    QFETCH(QString, relative);
    const QString expected = dataRootDir() + QLatin1Char('/') + relative;
    // Rows share folders ("course" names the same one as "resource"), so what an earlier row left
    // must go before this getter can be seen to create it.
    QDir(expected).removeRecursively();
    QVERIFY(!QFileInfo::exists(expected));

    const QString first = getter();
    QCOMPARE(first, expected);
    QVERIFY(QFileInfo(first).isDir());
    // A file left inside shows the second call made nothing new.
    QFile marker(first + QStringLiteral("/marker"));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    QCOMPARE(getter(), first);
    QVERIFY(marker.exists());
}

void TestPaths::filesAreNotCreated()
{
    // The getter makes the parent folder but not the file.
    QCOMPARE(recordingFilePath(), dataRootDir() + QStringLiteral("/recording/recording.wav"));
    QVERIFY(QFileInfo(dataRootDir() + QStringLiteral("/recording")).isDir());
    QVERIFY(!QFileInfo::exists(recordingFilePath()));

    QCOMPARE(versionsConfigPath(), installRootDir() + QStringLiteral("/config/VersionsConfig.ini"));
    QCOMPARE(launchConfigPath(), installRootDir() + QStringLiteral("/config/LaunchConfig.ini"));
    QCOMPARE(animationIndexHtmlPath(), downloadResourceDir() + QStringLiteral("/animation/dist/index.html"));
    QVERIFY(!QFileInfo::exists(installRootDir() + QStringLiteral("/config/LaunchConfig.ini")));
    QVERIFY(!QFileInfo::exists(downloadResourceDir() + QStringLiteral("/animation/dist")));

    QCOMPARE(resourcesDir(), applicationDir() + QStringLiteral("/resources"));
    QVERIFY(QFileInfo(resourcesDir()).isDir());
    QCOMPARE(resourceDirFor(QStringLiteral("ignored")), downloadResourceDir());
}

void TestPaths::concatenationsAreNotNormalised()
{
    QCOMPARE(languagesDocPath(), applicationDir() + QStringLiteral("/language/languagesdoc.xml"));
    QCOMPARE(resourceConfigIniPath(), dataRootDir() + QStringLiteral("/resourceConfig.ini"));
}

void TestPaths::launcherByRole()
{
    QTemporaryDir tmp;
    const QString teacherIni = tmp.filePath(QStringLiteral("teacher.ini"));
    QFile f(teacherIni);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[EnvConfig]\nrole=teacher\n");
    f.close();

    // An absent file gives the default role, student, and so the first launcher; the teacher file
    // then selects the other.
    setBuiltinSettingsFileForTesting(tmp.filePath(QStringLiteral("absent.ini")));
    QCOMPARE(launcherPath(), installRootDir() + QStringLiteral("/Kestrane"));
    setBuiltinSettingsFileForTesting(teacherIni);
    QCOMPARE(launcherPath(), installRootDir() + QStringLiteral("/Tolvarin"));
    // The override outlives this function and the class has no cleanup slot, so it is reset by
    // hand.
    setBuiltinSettingsFileForTesting(QString());
}

PELTO_QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
