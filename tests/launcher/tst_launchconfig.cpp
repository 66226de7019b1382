/*
 * Checks how the launcher reads config/LaunchConfig.ini, from the line reader and the list
 * splitter up to readLaunchConfig() on files in a temporary install root. One group lets pelto's
 * own code write the file and the launcher read it back, which keeps writer and reader in step;
 * the others use contents made by hand. Most tests come in pairs: the _data slot fills a table,
 * and Qt runs the slot of the same name once for each row.
 */
#include "launcher/LaunchConfig.h"
#include "tests/support/TestMain.h"
#include "upgrade/InstallRoot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using kestrane::LaunchConfig;

namespace {

using Lines = QList<QPair<int, QByteArray>>;

// Converts to Qt types so that the lists can go straight into QCOMPARE, which reports where they
// differ.
QStringList toQt(const std::vector<std::string> &list)
{
    QStringList result;
    for (const std::string &item : list)
        result << QString::fromStdString(item);
    return result;
}

// A temporary install root whose running version folder is 1.4.3.0, as pelto sees it.
class RootFixture
{
public:
    // Creates folders only. There is no deploy marker and no LaunchConfig.ini until a test adds
    // them.
    RootFixture()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("1.4.3.0"));
    }
    std::string path() const { return m_dir.path().toStdString(); }
    InstallRoot root() const { return InstallRoot::forProgramDir(m_dir.filePath(QStringLiteral("1.4.3.0"))); }
    void writeFile(const QString &relative, const QByteArray &content) const
    {
        QFile file(m_dir.filePath(relative));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Starts from a fresh LaunchConfig each time, so a field the reader does not set shows its
    // default. This is how the tests recognise a file that was refused or a key that was ignored.
    LaunchConfig read() const
    {
        LaunchConfig config;
        kestrane::readLaunchConfig(path(), config);
        return config;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestLaunchConfig : public QObject
{
    Q_OBJECT
private slots:
    void lineReader_data();
    void lineReader();
    void splitList_data();
    void splitList();
    void filesWrittenByPelto_data();
    void filesWrittenByPelto();
    void fileText_data();
    void fileText();
    void onlyRegularFilesRead_data();
    void onlyRegularFilesRead();
};

// Each pair is the status readConfigLine() must return and the text it must deliver. Status 0 is a
// line that ended with LF, 1 means the end of the file was reached, with whatever text was left,
// and -1 is a line that is too long. So "a\nb" gives 0 with "a" and then 1 with "b".
void TestLaunchConfig::lineReader_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Lines>("lines");

    const QByteArray longLine(1500, 'x');
    QTest::newRow("LF") << QByteArray("a\nb\n") << Lines({{0, "a"}, {0, "b"}, {1, ""}});
    // A CR is dropped only directly before the LF; the row with a CR inside a line expects it to
    // be kept.
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << Lines({{0, "a"}, {0, "b"}, {1, ""}});
    QTest::newRow("last line unterminated") << QByteArray("a\nb") << Lines({{0, "a"}, {1, "b"}});
    // Even an empty file yields one result, the end status with empty text, so a caller has to
    // look at the status and not only at the text.
    QTest::newRow("empty file") << QByteArray() << Lines({{1, ""}});
    QTest::newRow("empty lines") << QByteArray("\n\r\n") << Lines({{0, ""}, {0, ""}, {1, ""}});
    QTest::newRow("longer than one chunk") << longLine + "\nz" << Lines({{0, longLine}, {1, "z"}});
    QTest::newRow("CR inside a line stays") << QByteArray("a\rb\n") << Lines({{0, "a\rb"}, {1, ""}});
    // A damaged file with no line end in reach stops the reader instead of filling memory.
    QTest::newRow("over-long line") << QByteArray(int(kestrane::kMaxConfigLineBytes) + 10, 'y')
                                    << Lines({{-1, QByteArray()}});
}

void TestLaunchConfig::lineReader()
{
    QFETCH(QByteArray, content);
    QFETCH(Lines, lines);
    // tmpfile() opens in binary mode, so the CR and LF bytes arrive as written, and the file
    // disappears when it is closed.
    std::FILE *file = std::tmpfile();
    QVERIFY(file);
    std::fwrite(content.constData(), 1, std::size_t(content.size()), file);
    // Goes back to the start. The C library also requires a repositioning or a flush between
    // writing and reading on one stream.
    std::rewind(file);
    std::string line;
    for (const auto &expected : lines) {
        // The same string is passed in every time, so the reader must replace its content. If it
        // appended, the second line of "a\nb\n" would come out as "ab".
        const int status = kestrane::readConfigLine(file, line);
        QCOMPARE(status, expected.first);
        // No text is promised after -1, so only the status is compared.
        if (status >= 0)
            QCOMPARE(QByteArray::fromStdString(line), expected.second);
    }
    std::fclose(file);
}

void TestLaunchConfig::splitList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("parts");
    QTest::newRow("two") << "1.4.3.0,1.4.4.0" << QStringList({"1.4.3.0", "1.4.4.0"});
    QTest::newRow("empty part kept") << "a,,b" << QStringList({"a", "", "b"});
    QTest::newRow("leading separator") << ",a" << QStringList({"", "a"});
    // A final separator adds no empty part, whereas an empty part at the start or in the middle is
    // kept: "a," gives one part, ",a" gives two.
    QTest::newRow("nothing after a final separator") << "a," << QStringList({"a"});
    QTest::newRow("empty") << "" << QStringList();
}

void TestLaunchConfig::splitList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, parts);
    QCOMPARE(toQt(kestrane::splitList(text.toStdString(), ',')), parts);
}

// pelto writes the files through its own settings code; the launcher must read the same values.
void TestLaunchConfig::filesWrittenByPelto_data()
{
    // The rows fix what each mode leaves in the file. Mode 0 black-lists the gray versions and
    // leaves the target empty, mode 1 sets the target without a black list, and mode 2 does both.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("grayVersions");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("blackList");

    QTest::newRow("normal, two gray versions")
        << 0 << QStringList({"1.4.3.5", "1.4.4.0"}) << "" << QStringList({"1.4.3.5", "1.4.4.0"});
    QTest::newRow("normal, one gray version") << 0 << QStringList({"1.4.4.0"}) << "" << QStringList({"1.4.4.0"});
    QTest::newRow("normal, no gray version") << 0 << QStringList() << "" << QStringList();
    QTest::newRow("gray") << 1 << QStringList({"1.4.4.0"}) << "1.4.4.0" << QStringList();
    QTest::newRow("mode 2") << 2 << QStringList({"1.4.3.5", "1.4.4.0"}) << "1.4.4.0"
                            << QStringList({"1.4.3.5", "1.4.4.0"});
}

void TestLaunchConfig::filesWrittenByPelto()
{
    QFETCH(int, mode);
    QFETCH(QStringList, grayVersions);
    QFETCH(QString, target);
    QFETCH(QStringList, blackList);

    RootFixture fixture;
    const InstallRoot root = fixture.root();
    for (const QString &version : grayVersions) {
        QDir().mkpath(root.versionDir(version));
        // The true flag marks the version as gray.
        QVERIFY(writeDeployTag(version, root.versionDir(version), true, root));
    }
    QDir().mkpath(root.versionDir(QStringLiteral("1.4.4.0")));
    writeDeployTag(QStringLiteral("1.4.4.0"), root.versionDir(QStringLiteral("1.4.4.0")), false, root);
    writeLaunchConfig(QStringLiteral("1.4.4.0"), mode, root);

    const LaunchConfig config = fixture.read();
    QCOMPARE(QString::fromStdString(config.target), target);
    QCOMPARE(toQt(config.blackList), blackList);
}

void TestLaunchConfig::fileText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("blackList");

    QByteArray longList;
    QStringList longEntries;
    for (int i = 0; i < 60; ++i) {
        longEntries << QStringLiteral("1.4.%1.0").arg(100 + i);
    }
    longList = "[General]\r\nblackList=\"" + longEntries.join(QLatin1Char(',')).toLatin1() + "\"\r\ntarget=\r\n";
    // Guards the premise of the row below: with a shorter list it would pass without testing a
    // line beyond 512 bytes.
    QVERIFY(longList.size() > 512);

    QTest::newRow("CR LF file") << QByteArray("[General]\r\nblackList=\"1.4.3.0,1.4.4.0\"\r\ntarget=\r\n") << ""
                                << QStringList({"1.4.3.0", "1.4.4.0"});
    QTest::newRow("CR LF, unterminated last line")
        << QByteArray("[General]\r\ntarget=1.4.4.0\r\nblackList=1.4.3.0") << "1.4.4.0" << QStringList({"1.4.3.0"});
    QTest::newRow("black list longer than 512 bytes") << longList << "" << longEntries;
    // Blanks and quotes go wherever they stand, even inside a number: " 1.4. 4.0" is read as
    // 1.4.4.0.
    QTest::newRow("blanks and quotes anywhere")
        << QByteArray("[General]\ntarget=\" 1.4. 4.0\"\nblackList= \"1.4.3.0 \", \"1.4.2.0\"\n") << "1.4.4.0"
        << QStringList({"1.4.3.0", "1.4.2.0"});
    QTest::newRow("blanks before the key") << QByteArray("  target=1.4.4.0\n") << "1.4.4.0" << QStringList();
    // A key has to start the line, apart from leading blanks. A plain search for "target" would
    // also hit oldtarget.
    QTest::newRow("key inside another key")
        << QByteArray("[General]\noldtarget=1.4.4.0\nmyblackList=1.4.3.0\n") << "" << QStringList();
    // The target becomes part of a folder path, so anything but a four-part version name is
    // dropped; ../x would otherwise lead out of the install root.
    QTest::newRow("target is a path") << QByteArray("[General]\ntarget=../x\n") << "" << QStringList();
    QTest::newRow("target is no version") << QByteArray("[General]\ntarget=1.4.4\n") << "" << QStringList();
    // The entry "a" survives, so black-list entries are not checked for being versions, unlike the
    // target. The section line is not needed either.
    QTest::newRow("first occurrence wins")
        << QByteArray("target=1.4.4.0\ntarget=1.4.5.0\nblackList=a\nblackList=b\n") << "1.4.4.0" << QStringList({"a"});
    QTest::newRow("no equals sign") << QByteArray("target 1.4.4.0\nblackList\n") << "" << QStringList();
}

void TestLaunchConfig::fileText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, target);
    QFETCH(QStringList, blackList);
    RootFixture fixture;
    fixture.writeFile(QStringLiteral("config/LaunchConfig.ini"), content);
    const LaunchConfig config = fixture.read();
    QCOMPARE(QString::fromStdString(config.target), target);
    QCOMPARE(toQt(config.blackList), blackList);
}

void TestLaunchConfig::onlyRegularFilesRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO (read, it would wait for a writer forever)") << "fifo";
    QTest::newRow("a link to a config elsewhere") << "link";
    QTest::newRow("a folder") << "folder";
}

void TestLaunchConfig::onlyRegularFilesRead()
{
    QFETCH(QString, kind);
    RootFixture fixture;
    const QString path = QString::fromStdString(fixture.path()) + QStringLiteral("/config/LaunchConfig.ini");
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("LaunchConfig.ini"));
    QFile other(outside);
    QVERIFY(other.open(QIODevice::WriteOnly));
    // A valid setting, so that following the link would show up as a target of 1.4.4.0.
    other.write("target=1.4.4.0\n");
    // Closing writes the buffered text to disk. Left open, the file could still be empty when it
    // is read, and the link row would pass even if the link were followed.
    other.close();
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(outside, path));
    else
        QVERIFY(QDir().mkpath(path));

    const LaunchConfig config = fixture.read();
    // Both fields must be as empty as if there were no file.
    QVERIFY(config.target.empty());
    QVERIFY(config.blackList.empty());
}

PELTO_QTEST_GUILESS_MAIN(TestLaunchConfig)
#include "tst_launchconfig.moc"
