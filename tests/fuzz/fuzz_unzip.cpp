// A downloaded courseware archive unpacked into its folder. Whatever the archive holds, nothing may
// appear anywhere but inside the target folder.
#include "net/UnzipFileUtility.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

struct Layout
{
    QString root; // holds only the chain down to the archive and the target
    QString nest; // root/a/b/c: deep enough that "../../.." still lands under root
    QString zipPath;
    QString target;
};

const Layout &layout()
{
    static const Layout l = [] {
        Layout made;
        made.root = pelto::fuzz::homeDir() + QStringLiteral("/unzip");
        made.nest = made.root + QStringLiteral("/a/b/c");
        made.zipPath = made.nest + QStringLiteral("/package.zip");
        made.target = made.nest + QStringLiteral("/out");
        QDir().mkpath(made.nest);
        return made;
    }();
    return l;
}

// Everything under root but the nest's own chain, the archive and the target's contents.
bool wroteOutside(const Layout &l)
{
    const QStringList allowed {
        l.root + QStringLiteral("/a"), l.root + QStringLiteral("/a/b"), l.nest, l.zipPath, l.target};
    QDirIterator it(
        l.root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!allowed.contains(path) && !path.startsWith(l.target + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pelto::fuzz::initOnce();
    const Layout &l = layout();
    {
        QFile zip(l.zipPath);
        if (!zip.open(QIODevice::WriteOnly | QIODevice::Truncate))
            pelto::fuzz::fail("cannot write the archive");
        zip.write(pelto::fuzz::bytesOf(data, size));
    }
    QDir().mkpath(l.target);
    {
        UnzipFileUtility unzip(l.zipPath, l.target);
        unzip.unzip();
    }
    if (wroteOutside(l))
        pelto::fuzz::fail("the archive wrote outside its target folder");
    QDir(l.target).removeRecursively();
    return 0;
}
