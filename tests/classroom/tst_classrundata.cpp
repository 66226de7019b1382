/*
 * Checks a store that keeps two numbers per class and user, the total leave and the last leave, as
 * one line "total,last" in a file of its own. The tests place raw bytes where the store will look,
 * open a ClassRunData on them, and compare its values, its log lines and the bytes left on disk.
 * Bad content has to read as 0, while an unusable folder, file or id has to leave the store
 * working in memory. All tests share one folder below the data root, so cleanup() has to clear it
 * before the next row starts.
 */
#include "classroom/ClassRunData.h"
#include "core/Paths.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>

using pelto::test::MessageCapture;

namespace {

QString runDataFolder()
{
    return joinPath(dataRootDir(), QStringLiteral("rundata"));
}

// Class 5 and user 7 give "5-7". This has to stay the name ClassRunData builds for itself, or the
// prepared content would never be read.
QString runDataFile(const QString &classId, const QString &uid)
{
    return joinPath(runDataFolder(), classId + QLatin1Char('-') + uid);
}

void writeFile(const QString &path, const QByteArray &content)
{
    // cleanup() removes the folder, so it has to be made again before a file can be placed in it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, which reads as no
    // bytes. A folder at the path gives the marker too, and unusableStore() relies on that.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file below the data root, relative to it.
QStringList filesUnderDataRoot()
{
    QStringList found;
    // Hidden files count as well: the ids ".." and ".." would make the name "..-..", which a plain
    // listing leaves out on Unix.
    QDirIterator it(dataRootDir(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(dataRootDir()).relativeFilePath(it.next());
    // QDirIterator promises no order, and callers compare whole lists.
    found.sort();
    return found;
}

uint total(const ClassRunData &data)
{
    return data.value(ClassRunData::totalLeaveKey()).toUInt();
}

uint last(const ClassRunData &data)
{
    return data.value(ClassRunData::lastLeaveKey()).toUInt();
}

} // namespace

class TestClassRunData : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void read_data();
    void read();
    void unusableStore_data();
    void unusableStore();
    void saveReplacesTheWholeLine();
    void closeWritesAndReopenReadsBack();
    void keysAreExact();
    void filesPerClassAndUser();
    void idsStayInsideTheFolder_data();
    void idsStayInsideTheFolder();
};

// Runs after each row. The first call clears a real folder; the second is for the row of
// unusableStore() that puts a plain file under the folder's name.
void TestClassRunData::cleanup()
{
    QDir(runDataFolder()).removeRecursively();
    QFile::remove(runDataFolder());
}

void TestClassRunData::read_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>": no file before the store opens
    QTest::addColumn<uint>("total");
    QTest::addColumn<uint>("last");
    QTest::addColumn<bool>("contentError");
    QTest::newRow("both values") << QByteArray("120,1") << 120u << 1u << false;
    // Without a comma the line is refused as a whole, so even the readable 120 is dropped and the
    // content error is logged. In the next row both parts are there, and a bad one costs only
    // itself.
    QTest::newRow("one value") << QByteArray("120") << 0u << 0u << true;
    QTest::newRow("total not a number") << QByteArray("abc,5") << 0u << 5u << false;
    QTest::newRow("a third part") << QByteArray("7,8,9") << 7u << 8u << false;
    QTest::newRow("largest values") << QByteArray("4294967295,4294967295") << 4294967295u << 4294967295u << false;
    // 4294967296 is one more than 32 bits hold, and -1 is below the range. Both become 0 instead
    // of wrapping round, and with two parts present this is no content error.
    QTest::newRow("beyond 32 bits") << QByteArray("4294967296,-1") << 0u << 0u << false;
    QTest::newRow("a line end") << QByteArray("35,0\n") << 35u << 0u << false;
    QTest::newRow("empty parts") << QByteArray(",") << 0u << 0u << false;
    QTest::newRow("empty file") << QByteArray() << 0u << 0u << true;
    QTest::newRow("new file") << QByteArray("<none>") << 0u << 0u << true;
    QTest::newRow("binary garbage") << QByteArray(4096, '\xff') << 0u << 0u << true;
}

void TestClassRunData::read()
{
    QFETCH(QByteArray, content);
    QFETCH(uint, total);
    QFETCH(uint, last);
    QFETCH(bool, contentError);
    if (content != "<none>")
        writeFile(runDataFile(QStringLiteral("5"), QStringLiteral("7")), content);
    MessageCapture capture;
    ClassRunData data(QStringLiteral("5"), QStringLiteral("7"));
    // The fetched columns hide the helpers of the same name, hence the leading "::".
    QCOMPARE(::total(data), total);
    QCOMPARE(::last(data), last);
    // Malformed content is only an info message; the critical level, checked to be empty below, is
    // for a store that cannot be used.
    QCOMPARE(capture.hasMessage(QtInfoMsg, QStringLiteral("file content error")), contentError);
    QVERIFY(QFile::exists(runDataFile(QStringLiteral("5"), QStringLiteral("7"))));
    QVERIFY(capture.messages(QtCriticalMsg).isEmpty());
}

void TestClassRunData::unusableStore_data()
{
    QTest::addColumn<bool>("folderIsAFile"); // else the file's name is taken by a folder
    QTest::addColumn<QString>("line");
    QTest::newRow("folder cannot be made") << true << "create dir error:";
    QTest::newRow("file cannot be opened") << false << "open config data, cid:";
}

void TestClassRunData::unusableStore()
{
    QFETCH(bool, folderIsAFile);
    QFETCH(QString, line);
    if (folderIsAFile)
        writeFile(runDataFolder(), "not a folder");
    else
        QVERIFY(QDir().mkpath(runDataFile(QStringLiteral("5"), QStringLiteral("7"))));
    MessageCapture capture;
    ClassRunData data(QStringLiteral("5"), QStringLiteral("7"));
    QCOMPARE(total(data), 0u);
    QCOMPARE(last(data), 0u);
    // startsWith on the joined text requires the expected failure to be the first critical
    // message.
    QVERIFY2(capture.messages(QtCriticalMsg).join('\n').startsWith(line), qPrintable(capture.text()));

    // The class runs on: values live in memory, and writing only logs.
    data.setValue(ClassRunData::totalLeaveKey(), 30);
    QCOMPARE(total(data), 30u);
    capture.clear();
    data.save();
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("file not open")));
    data.close();
    QCOMPARE(readFile(runDataFolder()), folderIsAFile ? QByteArray("not a folder") : QByteArray("<missing>"));
}

void TestClassRunData::saveReplacesTheWholeLine()
{
    const QString path = runDataFile(QStringLiteral("5"), QStringLiteral("7"));
    writeFile(path, "123,456");
    ClassRunData data(QStringLiteral("5"), QStringLiteral("7"));
    QCOMPARE(total(data), 123u);
    data.setValue(ClassRunData::totalLeaveKey(), 9);
    data.setValue(ClassRunData::lastLeaveKey(), QStringLiteral("5"));
    data.save();
    // The old line is longer than the new one: written over it without truncation, "9,5" would
    // leave "9,5,456", which still parses and so would go unnoticed on the next read.
    QCOMPARE(readFile(path), QByteArray("9,5"));
    // A new, empty file gets its first line.
    ClassRunData fresh(QStringLiteral("6"), QStringLiteral("7"));
    fresh.setValue(ClassRunData::lastLeaveKey(), 1700000000u);
    fresh.save();
    // Only the last leave was set, so the total is written as 0 and the line keeps its two parts.
    QCOMPARE(readFile(runDataFile(QStringLiteral("6"), QStringLiteral("7"))), QByteArray("0,1700000000"));
}

void TestClassRunData::closeWritesAndReopenReadsBack()
{
    {
        ClassRunData data(QStringLiteral("5"), QStringLiteral("7"));
        data.setValue(ClassRunData::totalLeaveKey(), 500);
        data.setValue(ClassRunData::lastLeaveKey(), qint64(1700000123));
        data.close();
        // Closed: a second close writes nothing more and nothing fails.
        data.setValue(ClassRunData::totalLeaveKey(), 1);
        data.close();
    }
    // Still 500: the value set after the first close reached the file neither through the second
    // close nor through the destructor at the end of the block.
    QCOMPARE(readFile(runDataFile(QStringLiteral("5"), QStringLiteral("7"))), QByteArray("500,1700000123"));
    // Owner-only, like the logs, whatever the umask says.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFileInfo(runDataFile(QStringLiteral("5"), QStringLiteral("7"))).permissions() & others,
        QFileDevice::Permissions());
    QCOMPARE(QFileInfo(runDataFolder()).permissions() & others, QFileDevice::Permissions());
    ClassRunData again(QStringLiteral("5"), QStringLiteral("7"));
    QCOMPARE(total(again), 500u);
    QCOMPARE(last(again), 1700000123u);
}

void TestClassRunData::keysAreExact()
{
    ClassRunData data(QStringLiteral("5"), QStringLiteral("7"));
    data.setValue(ClassRunData::totalLeaveKey(), 40);
    data.setValue(QStringLiteral("Total-Leave"), 99);
    data.setValue(QStringLiteral("other"), 99);
    QCOMPARE(total(data), 40u);
    // An unknown key is not stored, so value() returns the caller's default, or an invalid
    // QVariant if none is given.
    QCOMPARE(data.value(QStringLiteral("Total-Leave"), 17), QVariant(17));
    QCOMPARE(data.value(QStringLiteral("other")), QVariant());
    // A value that is no number, or no count of seconds, stores 0.
    data.setValue(ClassRunData::lastLeaveKey(), QStringLiteral("soon"));
    QCOMPARE(last(data), 0u);
    // Must not wrap round to 4294967293, which would read as a huge leave.
    data.setValue(ClassRunData::lastLeaveKey(), qint64(-3));
    QCOMPARE(last(data), 0u);
}

void TestClassRunData::filesPerClassAndUser()
{
    // The second pair shares the class with the first and the third shares the user, so a file
    // name built from one id alone would mix up the numbers 1, 2 and 3.
    const QList<QPair<QString, QString>> stores {{"5", "7"}, {"5", "8"}, {"6", "7"}};
    uint n = 1;
    for (const auto &ids : stores) {
        ClassRunData data(ids.first, ids.second);
        data.setValue(ClassRunData::totalLeaveKey(), n++);
        data.close();
    }
    n = 1;
    for (const auto &ids : stores) {
        ClassRunData data(ids.first, ids.second);
        QCOMPARE(total(data), n++);
    }
    // The filter passes over whatever else lies under the data root; within the folder the list
    // must match exactly.
    QCOMPARE(filesUnderDataRoot().filter(QStringLiteral("rundata/")),
        QStringList({"rundata/5-7", "rundata/5-8", "rundata/6-7"}));
}

void TestClassRunData::idsStayInsideTheFolder_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("uid");
    // Joined unchecked, this would be "rundata/../5-7", a file beside the folder instead of in it.
    QTest::newRow("parent folder in the class") << "../5"
                                                << "7";
    QTest::newRow("a slash in the user") << "5"
                                         << "a/b";
    QTest::newRow("only dots") << ".."
                               << "..";
    QTest::newRow("absolute path") << "/tmp/x"
                                   << "7";
    QTest::newRow("backslash") << "5"
                               << "..\\7";
    QTest::newRow("empty user") << "5"
                                << "";
    // QChar::isDigit() accepts digits of other scripts, so a check built on it would let this id
    // through.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\xd9\xa5") << "7";
}

void TestClassRunData::idsStayInsideTheFolder()
{
    QFETCH(QString, classId);
    QFETCH(QString, uid);
    // Taken before the store opens, so that a file left anywhere under the data root shows up as a
    // difference.
    const QStringList before = filesUnderDataRoot();
    MessageCapture capture;
    ClassRunData data(classId, uid);
    data.setValue(ClassRunData::totalLeaveKey(), 3);
    data.save();
    data.close();
    QCOMPARE(filesUnderDataRoot(), before);
    // Looks at the exact place the unchecked ids would lead to, with ".." resolved first, since
    // the listing above covers only the data root.
    QVERIFY(!QFile::exists(QDir::cleanPath(joinPath(runDataFolder(), classId + QLatin1Char('-') + uid))));
    // The constructor logs one and save() the other, so close() has to stay quiet on a store
    // without a file.
    QCOMPARE(capture.messages(QtCriticalMsg).size(), 2); // the refusal and the save without a file
    QCOMPARE(capture.messages(QtCriticalMsg).at(1), QStringLiteral("file not open"));
}

PELTO_QTEST_GUILESS_MAIN(TestClassRunData)
#include "tst_classrundata.moc"
