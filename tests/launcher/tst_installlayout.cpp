/*
 * Installs the finished build into a temporary prefix with CMake and checks the resulting tree:
 * the top-level programs, the config folder, and a folder named after the application version that
 * holds pelto with its plugins, language list and deploy marker. The last checks hand the same
 * tree to the install-root code, so the layout on disk and the code that reads it have to agree.
 */
#include "core/BuiltinSettings.h"
#include "tests/support/TestMain.h"
#include "upgrade/InstallRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// The install step lays out a root the way a user's machine has it.
class TestInstallLayout : public QObject
{
    Q_OBJECT
private slots:
    void layout();
};

void TestInstallLayout::layout()
{
    QTemporaryDir root;
    const QString version = QStringLiteral(PELTO_APP_VERSION);

    QProcess install;
    // cmake --install copies what is already built and compiles nothing, so BUILD_DIR must hold a
    // complete build.
    install.start(QStringLiteral(CMAKE_BINARY),
        {QStringLiteral("--install"), QStringLiteral(BUILD_DIR), QStringLiteral("--prefix"), root.path()});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

    const auto isProgram = [&root](const QString &relative) {
        // Names are relative to the prefix. A folder can carry the execute bit too, hence the
        // isFile() check.
        const QFileInfo info(root.filePath(relative));
        return info.isFile() && info.isExecutable();
    };
    QVERIFY(isProgram(QStringLiteral("Kestrane")));
    // The program must be absent, not merely optional, when isStudentRole() is true.
    QCOMPARE(isProgram(QStringLiteral("Tolvarin")), !isStudentRole());
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("config"))).isDir());
    QVERIFY(isProgram(version + QStringLiteral("/pelto")));
    QVERIFY(isProgram(version + QStringLiteral("/Wardeno")));
    // The plugins pelto loads on demand sit beside it, where it looks for them.
    for (const char *plugin :
        {"libpelto_webengine.so", "libpelto_livemedia.so", "libpelto_pdf.so", "libpelto_multimedia.so"})
        QVERIFY2(QFileInfo(root.filePath(version + QLatin1Char('/') + QLatin1String(plugin))).isFile(), plugin);
    QVERIFY(QFileInfo(root.filePath(version + QStringLiteral("/language/languagesdoc.xml"))).isFile());
    QVERIFY(QFileInfo(root.filePath(version + QStringLiteral("/deploy.s"))).isFile());

    // pelto started from there finds its install root.
    const InstallRoot installRoot = InstallRoot::forProgramDir(root.filePath(version));
    QVERIFY(installRoot.isValid());
    QVERIFY(isVersionDeployed(version, installRoot));
    // An exact list: config must not show up as a version.
    QCOMPARE(listVersionFolders(installRoot), QStringList {version});
}

PELTO_QTEST_GUILESS_MAIN(TestInstallLayout)
#include "tst_installlayout.moc"
