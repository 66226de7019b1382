// Where the next-generation client is looked for: the installer's settings value, the program path
// built from it, and which files count as the client.
#include "platform/os/NextGenClientLocator.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

class TestNextGenLocator : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void programPath_data();
    void programPath();
    void folderFromInstallerSettings();
    void isClientProgram();
};

// Qt Test calls this after each test, and after each data row. It empties the user's settings
// under this scope, so that the folder stored by one test does not reach the next one or a later
// run.
void TestNextGenLocator::cleanup()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(NextGenClientLocator::kSettingsScope))
        .clear();
}

// The expected path is the folder with its backslashes turned, followed by a fixed tail. An empty
// folder is not refused: it gives the tail alone, a path that starts at the root.
void TestNextGenLocator::programPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::newRow("no value") << ""
                              << "/PELTO_ENGLISH/PELTO_ENGLISH.EXE";
    QTest::newRow("slashes") << "/opt/next"
                             << "/opt/next/PELTO_ENGLISH/PELTO_ENGLISH.EXE";
    QTest::newRow("backslashes turned") << "C:\\Program Files (x86)\\Next"
                                        << "C:/Program Files (x86)/Next/PELTO_ENGLISH/PELTO_ENGLISH.EXE";
}

void TestNextGenLocator::programPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(NextGenClientLocator::programPath(folder), path);
}

void TestNextGenLocator::folderFromInstallerSettings()
{
    // Holds only while nothing is stored under the scope. An empty string and a null one compare
    // equal to QString().
    QCOMPARE(NextGenClientLocator::installFolder(), QString());
    {
        // The inner block ends the life of this object before installFolder() reads: its
        // destructor writes out the pending value.
        QSettings store(
            QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(NextGenClientLocator::kSettingsScope));
        store.setValue(QString::fromLatin1(NextGenClientLocator::kFolderValue), QStringLiteral("/opt/next"));
    }
    QCOMPARE(NextGenClientLocator::installFolder(), QStringLiteral("/opt/next"));
}

// Puts one thing after another at the same path and asks about each. Every step has to remove the
// one before it, or the next could not be created there.
void TestNextGenLocator::isClientProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = NextGenClientLocator::programPath(dir.path());
    QVERIFY(!NextGenClientLocator::isClientProgram(path)); // nothing there
    // mkpath() also makes the parent folder. The removal below takes away just the innermost one,
    // so the link and the file that follow have a folder to go into.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("PELTO_ENGLISH/PELTO_ENGLISH.EXE")));
    QVERIFY(!NextGenClientLocator::isClientProgram(path)); // a folder of that name
    QVERIFY(QDir(path).removeRecursively());
    const QString other = dir.filePath(QStringLiteral("other-program"));
    QFile otherFile(other);
    QVERIFY(otherFile.open(QIODevice::WriteOnly));
    otherFile.close();
    QVERIFY(QFile::link(other, path));
    QVERIFY(!NextGenClientLocator::isClientProgram(path)); // a link to another program
    // Removes the link, not its target. If it stayed, opening the path for writing would follow it
    // to other-program, and the path would still be a link.
    QVERIFY(QFile::remove(path));
    // An empty regular file is accepted, so the answer does not depend on the file's contents.
    QFile program(path);
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    QVERIFY(NextGenClientLocator::isClientProgram(path));
}

PELTO_QTEST_GUILESS_MAIN(TestNextGenLocator)
#include "tst_nextgenlocator.moc"
