/*
 * Checks folder copying on real files inside a temporary folder that is new for each case.
 * makeSource builds a small player tree, the copy runs through startCopyThread or the static
 * copyDir, and treeOf and contentOf read the result back from disk. startCopyThread must leave the
 * target equal to the source, while copyDir with its flag off keeps files that already exist.
 */
#include "net/CopyDirUtility.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

using pelto::test::MessageCapture;

namespace {

// Parent folders are made first, because opening a QFile for writing does not create them. The
// result is true only if every byte was accepted.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The marker keeps a file that cannot be opened apart from one that is empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList treeOf(const QString &root)
{
    QStringList result;
    // Hidden is needed to list .config, and System to list links whose target is gone. Links to
    // folders are listed but not entered, since FollowSymlinks is not set.
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        result << QDir(root).relativeFilePath(it.filePath());
    }
    // The iterator promises no order, so the paths are sorted to compare with fixed lists.
    result.sort();
    return result;
}

} // namespace

class TestCopyDir : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void replacesTheTargetWithTheSource();
    void createsAMissingTarget();
    void overwriteReplacesReadOnlyFile();
    void missingSource();

private:
    QString path(const QString &relative) const { return m_dir->filePath(relative); }
    void makeSource();

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each case. Replacing the pointer destroys the previous temporary folder together
// with its contents.
void TestCopyDir::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Covers a hidden file, a nested file and an empty folder, each of which is easy for a copy to
// miss.
void TestCopyDir::makeSource()
{
    QVERIFY(writeFile(path("player/index.html"), "<html>new</html>"));
    QVERIFY(writeFile(path("player/.config"), "hidden source"));
    QVERIFY(writeFile(path("player/js/app.js"), "app()"));
    QVERIFY(QDir().mkpath(path("player/empty")));
}

void TestCopyDir::replacesTheTargetWithTheSource()
{
    makeSource();
    // A stale player: a hidden file, an old page, and links to things that must survive the clearing.
    QVERIFY(writeFile(path("data/player/.stale"), "old"));
    QVERIFY(writeFile(path("data/player/index.html"), "<html>old</html>"));
    QVERIFY(writeFile(path("data/player/old/deep/a.js"), "old"));
    QVERIFY(writeFile(path("elsewhere/keep.txt"), "keep"));
    // A clearing step that followed this link would delete elsewhere/keep.txt, which is checked at
    // the end.
    QVERIFY(QFile::link(path("elsewhere"), path("data/player/linkToFolder")));
    QVERIFY(QFile::link(path("elsewhere/keep.txt"), path("data/player/old/linkToFile")));
    // For a link to nothing, QFile::exists reports false, so clearing must not depend on that
    // check.
    QVERIFY(QFile::link(path("nowhere"), path("data/player/dangling")));

    CopyDirUtility copier(path("player"), path("data/player"));
    copier.startCopyThread();

    // Read at once, without waiting: the copy has to be finished when startCopyThread returns.
    QCOMPARE(treeOf(path("data/player")), QStringList({".config", "empty", "index.html", "js", "js/app.js"}));
    QCOMPARE(contentOf(path("data/player/index.html")), QByteArray("<html>new</html>"));
    QCOMPARE(contentOf(path("data/player/.config")), QByteArray("hidden source"));
    QCOMPARE(treeOf(path("elsewhere")), QStringList({"keep.txt"}));
    QCOMPARE(contentOf(path("elsewhere/keep.txt")), QByteArray("keep"));
}

void TestCopyDir::createsAMissingTarget()
{
    makeSource();
    // None of data, a or b exists yet, so the missing parents must be created too.
    CopyDirUtility copier(path("player"), path("data/a/b/player"));
    copier.startCopyThread();
    QCOMPARE(treeOf(path("data/a/b/player")), QStringList({".config", "empty", "index.html", "js", "js/app.js"}));
}

void TestCopyDir::overwriteReplacesReadOnlyFile()
{
    makeSource();
    QVERIFY(writeFile(path("target/index.html"), "<html>old</html>"));
    // The old page can only be read, so overwriting has to cope with a target that does not allow
    // writing.
    QVERIFY(QFile::setPermissions(path("target/index.html"), QFileDevice::ReadOwner));

    QVERIFY(CopyDirUtility::copyDir(path("player"), path("target"), true));
    QCOMPARE(contentOf(path("target/index.html")), QByteArray("<html>new</html>"));
    QCOMPARE(contentOf(path("target/js/app.js")), QByteArray("app()"));

    // Without the flag an existing file is left as it is.
    QVERIFY(writeFile(path("player/js/app.js"), "app2()"));
    // The source now says app2(), so an unwanted overwrite would be visible. Skipping an existing
    // file still counts as success.
    QVERIFY(CopyDirUtility::copyDir(path("player"), path("target"), false));
    QCOMPARE(contentOf(path("target/js/app.js")), QByteArray("app()"));
}

void TestCopyDir::missingSource()
{
    MessageCapture log;
    QVERIFY(!CopyDirUtility::copyDir(path("none"), path("target"), true));
    QVERIFY(log.hasMessage(
        QtCriticalMsg, QStringLiteral("Original resource dist directory is not exist: ") + path("none")));
    // A missing source must be noticed before anything is created at the target.
    QVERIFY(!QFileInfo::exists(path("target")));
}

PELTO_QTEST_GUILESS_MAIN(TestCopyDir)
#include "tst_copydir.moc"
