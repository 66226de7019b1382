/*
 * Builds zip packages in a temporary folder, well-formed or deliberately wrong, unpacks them
 * through UnzipFileUtility, and checks the reported result, the tree left on disk and, in many
 * cases, the log. writeZip turns a list of ZipItem records into a package and runUnzip extracts it
 * into target(), reducing the finished signal to one bool. treeOf and contentOf then read back
 * what was written. The cases share only m_dir, which init() replaces before each run. Two tests
 * go around runUnzip: one calls unzipEntry directly, the other runs the utility on a worker
 * thread.
 */
#include "net/UnzipFileUtility.h"

#include "net/UnzipEntry.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>
#include <zlib.h>
#include <zzip/lib.h>

using pelto::test::MessageCapture;

namespace {

// One entry for writeZip, which looks at isRaw first, then isLink, then isStored, so when several
// flags are set the earlier one decides. claimedSize is read only for raw entries; for the others
// minizip records the real length.
struct ZipItem
{
    QByteArray name;
    QByteArray data;
    bool isRaw = false; // data is written as the deflated bytes, under claimedSize
    qint64 claimedSize = 0;
    bool isStored = false; // written without compression
    bool isLink = false; // recorded with the Unix link mode, data being the link's target
};
using ZipItems = QList<ZipItem>;

// With no data this gives an empty file, or a folder entry when the name ends in a slash, as in
// "dist/".
ZipItem item(const char *name, const QByteArray &data = QByteArray())
{
    return ZipItem {name, data, false, 0, false};
}

// Raw deflate bytes of data: zlib's stream without its 2-byte header and 4-byte checksum.
QByteArray deflated(const QByteArray &data)
{
    // compressBound gives the worst-case length for the buffer. compress2 then overwrites size
    // with the real length, so out has to be cut to size before the checksum can be taken off its
    // end.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<int>(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
        static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    return out.left(static_cast<int>(size)).mid(2).chopped(4);
}

// Results are gathered in ok instead of returning early, so the archive handle is still closed
// after a failed entry.
bool writeZip(const QString &path, const ZipItems &items)
{
    zipFile zip = zipOpen(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipItem &it : items) {
        zip_fileinfo info {};
        if (it.isRaw) {
            // The final 1 selects raw mode: minizip stores the given bytes untouched, and the
            // matching raw close supplies the uncompressed size and checksum. That lets an entry
            // claim 5000 bytes while holding far fewer. The checksum passed here is a constant,
            // not computed from the data.
            ok &= zipOpenNewFileInZip2(zip, it.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                      Z_DEFAULT_COMPRESSION, 1)
                == ZIP_OK;
            ok &= zipWriteInFileInZip(zip, it.data.constData(), static_cast<unsigned>(it.data.size())) == ZIP_OK;
            ok &= zipCloseFileInZipRaw(zip, static_cast<uLong>(it.claimedSize), 0x12345678) == ZIP_OK;
        } else if (it.isLink) {
            // The Unix mode sits in the upper 16 bits of the external attributes: octal 0120777 is
            // 0xA1FF, giving 0xA1FF0000. The cast comes before the shift because that value does
            // not fit a signed 32-bit int.
            info.external_fa = uLong(0120777) << 16;
            // This longer call is used because it takes the "made by" field. Its high byte, 3,
            // marks the entry as made on Unix, which is what gives the mode bits above their
            // meaning. Method 0 stores the link target uncompressed.
            ok &= zipOpenNewFileInZip4(zip, it.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                      -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0)
                == ZIP_OK;
            ok &= zipWriteInFileInZip(zip, it.data.constData(), static_cast<unsigned>(it.data.size())) == ZIP_OK;
            ok &= zipCloseFileInZip(zip) == ZIP_OK;
        } else {
            ok &= zipOpenNewFileInZip(zip, it.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                      it.isStored ? 0 : Z_DEFLATED, it.isStored ? 0 : Z_DEFAULT_COMPRESSION)
                == ZIP_OK;
            // Folder entries and empty files have nothing to write; opening and closing the entry
            // is enough to record them.
            if (!it.data.isEmpty())
                ok &= zipWriteInFileInZip(zip, it.data.constData(), static_cast<unsigned>(it.data.size())) == ZIP_OK;
            ok &= zipCloseFileInZip(zip) == ZIP_OK;
        }
    }
    // zipClose stands first so that it runs even when ok is already false; it writes the central
    // directory and releases the handle.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Every file and folder under root, relative, links as themselves.
QStringList treeOf(const QString &root)
{
    QStringList result;
    // Hidden and System make dot files and dangling links show up too, so a stray leftover cannot
    // go unnoticed. Without FollowSymlinks the iterator does not descend into linked folders. A
    // root that does not exist gives an empty list, the same as an empty folder.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        result << QDir(root).relativeFilePath(it.filePath());
    }
    // The iterator's order is not specified, so sorting is what allows comparison with a fixed
    // list. Expected lists must be in sorted order as well.
    result.sort();
    return result;
}

// The marker text keeps a file that cannot be opened apart from an empty one, which the "empty
// file" row relies on.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives the same text on each call, "0,7919,15838," and so on, until it reaches at least 250000
// bytes. The changing numbers make a lost, repeated or swapped piece show up in the comparison.
QByteArray bigContent()
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < 250000; ++i)
        bytes += QByteArray::number(i * 7919) + ',';
    return bytes;
}

} // namespace

// Lets the list travel through QVariant, which addColumn and QFETCH need for a column of this
// type.
Q_DECLARE_METATYPE(ZipItems)

class TestUnzipFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // files from another.
    void init();
    void unpacks_data();
    void unpacks();
    void refusesEntriesLeavingTheTarget_data();
    void refusesEntriesLeavingTheTarget();
    void refusesLinkOutOfTheTarget();
    void linkEntryRefusesThePackageBeforeWriting();
    void refusesPackagesBeyondTheLimits_data();
    void refusesPackagesBeyondTheLimits();
    void entryOverTheLimitIsNotWritten();
    void failedEntryEndsTheExtraction_data();
    void failedEntryEndsTheExtraction();
    void zipThatDoesNotOpen_data();
    void zipThatDoesNotOpen();
    void finishedReachesAnotherThread();

private:
    QString zipPath() const { return m_dir->filePath(QStringLiteral("package.zip")); }
    // Two levels down, so that "../" and "a/../../" still land inside the temporary folder.
    QString target() const { return m_dir->filePath(QStringLiteral("work/h5/target")); }
    bool runUnzip(const QString &zip);

    // Destroying the QTemporaryDir deletes its folder with everything in it, so replacing the
    // pointer also cleans up after the previous run.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestUnzipFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The utility lives on the calling thread, so the signal is delivered directly and the spy is
// filled by the time unzip() returns. False stands for a reported failure and also for a signal
// count other than one, so tests expecting a refusal check the disk as well.
bool TestUnzipFile::runUnzip(const QString &zip)
{
    UnzipFileUtility utility(zip, target());
    QSignalSpy finished(&utility, &UnzipFileUtility::signal_unzipFinished);
    utility.unzip();
    if (finished.count() != 1)
        return false;
    return finished.first().at(0).toBool();
}

// An empty file column means there is no content to compare. The "nested file" row has no entry
// for "dist", so the folder has to come from the file's path, while "a..b" shows that dots within
// a name are not a step to the parent.
void TestUnzipFile::unpacks_data()
{
    QTest::addColumn<ZipItems>("items");
    QTest::addColumn<QStringList>("tree"); // under the target
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("nested file") << ZipItems {item("dist/app.js", "console.log(1);")}
                                 << QStringList {"dist", "dist/app.js"} << "dist/app.js"
                                 << QByteArray("console.log(1);");
    QTest::newRow("folder entries") << ZipItems {item("dist/"), item("dist/img/"), item("dist/img/a.png", "PNG")}
                                    << QStringList {"dist", "dist/img", "dist/img/a.png"} << "dist/img/a.png"
                                    << QByteArray("PNG");
    QTest::newRow("empty file") << ZipItems {item("empty.txt")} << QStringList {"empty.txt"} << "empty.txt"
                                << QByteArray();
    QTest::newRow("more than one chunk") << ZipItems {item("big.js", bigContent())} << QStringList {"big.js"}
                                         << "big.js" << bigContent();
    QTest::newRow("name with dots inside") << ZipItems {item("a..b/c..d.js", "x")}
                                           << QStringList {"a..b", "a..b/c..d.js"} << "a..b/c..d.js" << QByteArray("x");
    QTest::newRow("no entries") << ZipItems {} << QStringList {} << QString() << QByteArray();
    QTest::newRow("non-ASCII names") << ZipItems {item("课件/页 1.js", "p1")} << QStringList {"课件", "课件/页 1.js"}
                                     << "课件/页 1.js" << QByteArray("p1");
}

void TestUnzipFile::unpacks()
{
    QFETCH(ZipItems, items);
    QFETCH(QStringList, tree);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    // The package name too: the open handler must find the file under its own name.
    const QString zip = m_dir->filePath(QStringLiteral("课件包 %1.zip").arg(QTest::currentDataTag()));
    QVERIFY(writeZip(zip, items));

    // The target folder is not created beforehand, so this also covers unpacking into a path that
    // does not exist yet.
    QVERIFY(runUnzip(zip));
    QCOMPARE(treeOf(target()), tree);
    if (!file.isEmpty())
        QCOMPARE(contentOf(target() + '/' + file), content);
}

void TestUnzipFile::refusesEntriesLeavingTheTarget_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent") << QByteArray("../x");
    QTest::newRow("parent further in") << QByteArray("a/../../x");
    // On Unix a backslash is an ordinary file name character, yet these names are expected to be
    // refused there too.
    QTest::newRow("parent with backslashes") << QByteArray("a\\..\\..\\x");
    QTest::newRow("absolute") << QByteArray("/abs");
    QTest::newRow("absolute with backslash") << QByteArray("\\abs");
    QTest::newRow("drive letter") << QByteArray("C:\\x");
    QTest::newRow("drive letter with slash") << QByteArray("d:/x");
}

void TestUnzipFile::refusesEntriesLeavingTheTarget()
{
    QFETCH(QByteArray, name);
    // A good entry first: the whole package is refused before anything is written.
    QVERIFY(writeZip(zipPath(), {item("dist/app.js", "ok"), item(name.constData(), "evil")}));
    QVERIFY(QDir().mkpath(target()));
    MessageCapture log;

    QVERIFY(!runUnzip(zipPath()));
    // The whole temporary folder is compared, not just the target: "../x" would land at work/h5/x,
    // which a look inside the target would miss.
    QCOMPARE(treeOf(m_dir->path()), QStringList({"package.zip", "work", "work/h5", "work/h5/target"}));
    QVERIFY(log.hasMessage(
        QtCriticalMsg, QStringLiteral("zip entry outside the target, package refused:") + QString::fromUtf8(name)));
}

// The name "sub/x.js" has no parent step and is not absolute; it leaves the target only because
// "sub" on disk is a link. The refusal therefore has to depend on the existing folders as well as
// on the names.
void TestUnzipFile::refusesLinkOutOfTheTarget()
{
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QDir().mkpath(target()));
    QVERIFY(QFile::link(outside, target() + QStringLiteral("/sub")));
    QVERIFY(writeZip(zipPath(), {item("index.html", "ok"), item("sub/x.js", "evil")}));

    QVERIFY(!runUnzip(zipPath()));
    QCOMPARE(treeOf(outside), QStringList());
    // Only the link made above remains. index.html comes first in the package, so its absence
    // shows the refusal happened before writing began.
    QCOMPARE(treeOf(target()), QStringList({"sub"}));

    // A link that stays inside the target is an ordinary way in.
    QVERIFY(QFile::remove(target() + QStringLiteral("/sub")));
    QVERIFY(QDir().mkpath(target() + QStringLiteral("/real")));
    QVERIFY(QFile::link(target() + QStringLiteral("/real"), target() + QStringLiteral("/sub")));
    // The same package is accepted now that "sub" leads to a folder within the target, and its
    // file arrives there through the link.
    QVERIFY(runUnzip(zipPath()));
    QCOMPARE(contentOf(target() + QStringLiteral("/real/x.js")), QByteArray("evil"));
}

// The entry's own name stays inside the target; it is the link mode that gets the package refused.
void TestUnzipFile::linkEntryRefusesThePackageBeforeWriting()
{
    ZipItem link = item("images/up", "/etc");
    link.isLink = true;
    QVERIFY(writeZip(zipPath(), {item("index.html", "ok"), link}));
    QVERIFY(!runUnzip(zipPath()));
    // The entry before the link is not written either.
    QCOMPARE(treeOf(target()), QStringList());
}

void TestUnzipFile::refusesPackagesBeyondTheLimits_data()
{
    QTest::addColumn<ZipItems>("items");
    QTest::addColumn<QString>("line");
    // The sizes are what the central directory claims; the data behind them is a few bytes.
    QTest::newRow("entry over the size limit")
        << ZipItems {item("first.js", "kept"), ZipItem {"huge.bin", deflated("x"), true, kMaxZipEntrySize + 1, false}}
        << "zip entry too large, package refused:huge.bin, size:1073741825";
    // 0x80000000 is 2147483648, which becomes -2147483648 in a signed 32-bit int. A check for
    // sizes above the limit alone would let that negative number through.
    QTest::newRow("size that reads as negative")
        << ZipItems {ZipItem {"huge.bin", deflated("x"), true, 0x80000000LL, false}}
        << "zip entry too large, package refused:huge.bin, size:-2147483648";
    ZipItems many;
    // The inclusive bound gives one entry too many: with the limit of 20000 the names run from f0
    // to f20000, which is 20001 entries.
    for (int i = 0; i <= kMaxZipEntries; ++i)
        many << ZipItem {"f" + QByteArray::number(i), QByteArray(), false, 0, true};
    QTest::newRow("one entry more than the limit") << many << "zip has more than 20000 entries, package refused";
}

void TestUnzipFile::refusesPackagesBeyondTheLimits()
{
    QFETCH(ZipItems, items);
    QFETCH(QString, line);
    QVERIFY(writeZip(zipPath(), items));
    QVERIFY(QDir().mkpath(target()));
    MessageCapture log;

    QVERIFY(!runUnzip(zipPath()));
    QCOMPARE(treeOf(target()), QStringList());
    QVERIFY2(log.hasMessage(QtCriticalMsg, line), qPrintable(log.text()));
}

// The package deployment extracts entry by entry, without the package check first.
void TestUnzipFile::entryOverTheLimitIsNotWritten()
{
    QVERIFY(writeZip(zipPath(), {ZipItem {"huge.bin", deflated("x"), true, kMaxZipEntrySize + 1, false}}));
    QVERIFY(QDir().mkpath(target()));
    ZZIP_DIR *dir = zzip_opendir(QFile::encodeName(zipPath()).constData());
    QVERIFY(dir);
    ZZIP_DIRENT *entry = zzip_readdir(dir);
    QVERIFY(entry);
    MessageCapture log;

    // The size check inside unzipEntry has to hold by itself here, and its message lacks the
    // "package refused" part.
    const bool written = unzipEntry(dir, entry, target());
    // Closed before the checks that follow, because a failing QVERIFY or QCOMPARE returns from the
    // function at once.
    zzip_closedir(dir);
    QVERIFY(!written);
    QCOMPARE(treeOf(target()), QStringList());
    QVERIFY2(log.hasMessage(QtCriticalMsg, QStringLiteral("zip entry too large:huge.bin, size:1073741825")),
        qPrintable(log.text()));
}

void TestUnzipFile::failedEntryEndsTheExtraction_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("claimedSize");
    QTest::addColumn<QString>("line");
    // Read as a deflate block header, 0xff has the block type bits 11, which the format reserves,
    // so decoding fails at the start. The next row decodes properly but yields 5 bytes where 5000
    // are claimed.
    QTest::newRow("bytes that do not decode") << QByteArray(16, '\xff') << 5000 << "read zip file error:broken.js";
    QTest::newRow("fewer bytes than its size")
        << deflated("hello") << 5000 << "zip entry size error:broken.js, size:5000, written:5";
}

void TestUnzipFile::failedEntryEndsTheExtraction()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, claimedSize);
    QFETCH(QString, line);
    const ZipItem broken {"broken.js", raw, true, claimedSize};
    // The broken entry sits between two good ones to show both sides of the failure: first.js is
    // already written, and never.js must not be reached.
    QVERIFY(writeZip(zipPath(), {item("first.js", "kept"), broken, item("never.js", "late")}));
    MessageCapture log;

    QVERIFY(!runUnzip(zipPath()));
    // What was written before stays; the broken entry leaves no truncated file behind.
    QCOMPARE(treeOf(target()), QStringList({"first.js"}));
    QCOMPARE(contentOf(target() + QStringLiteral("/first.js")), QByteArray("kept"));
    QVERIFY2(log.contains(line), qPrintable(log.text()));
}

// The data function runs before init() creates the folder for a row, so the paths carry a <tmp>
// marker that the test replaces later.
void TestUnzipFile::zipThatDoesNotOpen_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty path") << QString() << QStringList {"zip not open"};
    QTest::newRow("missing file") << QStringLiteral(
        "<tmp>/none.zip") << QStringList {"open zip <tmp>/none.zip", "openfile error:<tmp>/none.zip", "zip not open"};
    QTest::newRow("not a zip") << QStringLiteral(
        "<tmp>/text.zip") << QStringList {"open zip <tmp>/text.zip", "openfile error:<tmp>/text.zip", "zip not open"};
}

void TestUnzipFile::zipThatDoesNotOpen()
{
    QFETCH(QString, zip);
    QFETCH(QStringList, lines);
    zip.replace(QStringLiteral("<tmp>"), m_dir->path());
    lines.replaceInStrings(QStringLiteral("<tmp>"), m_dir->path());
    // Written for each row, though only "not a zip" opens it. Closing it flushes the bytes before
    // the utility reads the file.
    QFile text(m_dir->filePath(QStringLiteral("text.zip")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(100, 'x'));
    text.close();
    MessageCapture log;

    QVERIFY(!runUnzip(zip));
    // Compares the full list of messages in order, so an extra line fails the test too. An empty
    // path is expected to log no attempt to open.
    QCOMPARE(log.messages(), lines);
    QVERIFY(!QFileInfo::exists(target()));
}

void TestUnzipFile::finishedReachesAnotherThread()
{
    QVERIFY(writeZip(zipPath(), {item("dist/app.js", "x")}));
    QThread thread;
    thread.setObjectName(QStringLiteral("UnzipThread"));
    auto *utility = new UnzipFileUtility(zipPath(), target());
    // The object has no parent, which moveToThread requires. From here on its slots run on the
    // worker when triggered by the connections below.
    utility->moveToThread(&thread);
    connect(&thread, &QThread::started, utility, &UnzipFileUtility::unzip);
    connect(&thread, &QThread::finished, utility, &QObject::deleteLater);
    QPointer<UnzipFileUtility> watch(utility);
    QObject receiver;
    QThread *receivedOn = nullptr;
    QVariantList results;
    // With receiver as context the lambda runs on the test's thread, as a queued call from the
    // worker. The captured locals are thus touched by one thread only and need no lock.
    connect(utility, &UnzipFileUtility::signal_unzipFinished, &receiver, [&](bool success) {
        receivedOn = QThread::currentThread();
        results << success;
    });
    thread.start();

    // The queued call is delivered only while this thread processes events, which QTRY_COMPARE
    // does as it waits.
    QTRY_COMPARE(results, QVariantList({true}));
    QCOMPARE(receivedOn, QThread::currentThread());
    thread.quit();
    // A QThread must not be destroyed while still running, so the test waits for it to end before
    // the local goes out of scope.
    QVERIFY(thread.wait(5000));
    // The worker handles the deleteLater posted on finished as it shuts down; the QPointer turning
    // null proves the utility was deleted.
    QTRY_VERIFY(watch.isNull());
    QCOMPARE(contentOf(target() + QStringLiteral("/dist/app.js")), QByteArray("x"));
}

// The test class is declared in a .cpp file, so its moc code has to be included here, after the
// class definition.
PELTO_QTEST_GUILESS_MAIN(TestUnzipFile)
#include "tst_unzipfile.moc"
