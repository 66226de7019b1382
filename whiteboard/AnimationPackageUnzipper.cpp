/*
 * Verifies, unpacks and installs one package in a single run. unzip() compares digests first when
 * one is expected, and a mismatch ends the run with signal_packageMismatch alone. Otherwise
 * unzipIntoPlace() does the file work and its result goes out with signal_unzipFinished, so a run
 * emits one of the two signals.
 */
#include "whiteboard/AnimationPackageUnzipper.h"

#include "net/UnzipFileUtility.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtDebug>

namespace {

QString md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// cleanPath drops a trailing slash, without which fileName() would be empty when the staging name
// is built. Lower case matches what toHex() yields, and an expected value of blanks only becomes
// empty.
AnimationPackageUnzipper::AnimationPackageUnzipper(
    const QString &zipPath, const QString &targetDir, const QString &expectedMd5, QObject *parent)
    : QObject(parent)
    , m_zipPath(zipPath)
    , m_targetDir(QDir::cleanPath(targetDir))
    , m_expectedMd5(expectedMd5.trimmed().toLower())
{ }

void AnimationPackageUnzipper::unzip()
{
    if (!m_expectedMd5.isEmpty()) {
        const QString md5 = md5Of(m_zipPath);
        if (md5 != m_expectedMd5) {
            qCritical().noquote() << QStringLiteral("courseware package md5:%1 != expected md5:%2, deleting %3")
                                         .arg(md5, m_expectedMd5, m_zipPath);
            QFile::remove(m_zipPath);
            emit signal_packageMismatch();
            return;
        }
    }
    emit signal_unzipFinished(unzipIntoPlace());
}

bool AnimationPackageUnzipper::unzipIntoPlace()
{
    const QFileInfo target(m_targetDir);
    if (!QDir().mkpath(target.path()))
        return false;
    // For a target /a/b/c the staging folder is /a/b/.c.unzip- plus six random characters. As a
    // sibling it can be renamed into place without copying, and each early return below lets the
    // destructor delete it.
    QTemporaryDir staging(target.path() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".unzip-XXXXXX"));
    if (!staging.isValid()) {
        qCritical().noquote() << QStringLiteral("no temporary folder for the package beside ") + m_targetDir;
        return false;
    }
    bool success = false;
    {
        UnzipFileUtility utility(m_zipPath, staging.path());
        // The result is read right after unzip() returns; if no signal has come by then, it counts
        // as failure.
        connect(&utility, &UnzipFileUtility::signal_unzipFinished, this, [&success](bool ok) { success = ok; });
        utility.unzip();
    }
    if (!success)
        return false;
    // What stood at the target is no package (it would have been used): an empty or half folder.
    if (target.exists() && !QDir(m_targetDir).removeRecursively())
        return false;
    if (!QDir().rename(staging.path(), m_targetDir)) {
        qCritical().noquote() << QStringLiteral("could not move the package into ") + m_targetDir;
        return false;
    }
    staging.setAutoRemove(false);
    return true;
}
