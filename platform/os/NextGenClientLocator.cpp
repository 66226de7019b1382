/*
 * Locates the installed client and starts it. The steps are separate: installFolder gives the
 * recorded folder, programPath builds the path from it, isClientProgram checks the file, and start
 * launches it without repeating that check.
 */
#include "platform/os/NextGenClientLocator.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

const char NextGenClientLocator::kSettingsScope[] = "WinRAR SFX";
const char NextGenClientLocator::kFolderValue[] = "C%%Program Files (x86)%PELTO_ENGLISH";
const char NextGenClientLocator::kProgramTail[] = "/PELTO_ENGLISH/PELTO_ENGLISH.EXE";
const char NextGenClientLocator::kProgramName[] = "PELTO_ENGLISH.EXE";

namespace {
NextGenClientLocator::Starter &starter()
{
    // Built on first use and returned by reference, so setStarter and start share the same object.
    static NextGenClientLocator::Starter current;
    return current;
}
} // namespace

QString NextGenClientLocator::installFolder()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kSettingsScope));
    return store.value(QString::fromLatin1(kFolderValue)).toString();
}

QString NextGenClientLocator::programPath(const QString &folder)
{
    // The folder "D:\Apps" gives "D:/Apps/PELTO_ENGLISH/PELTO_ENGLISH.EXE".
    QString path = folder + QString::fromLatin1(kProgramTail);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool NextGenClientLocator::isClientProgram(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    // The link's target decides: a link with the right name to a differently named file is
    // refused. The comparison is case-sensitive.
    return QFileInfo(info.canonicalFilePath()).fileName() == QLatin1String(kProgramName);
}

bool NextGenClientLocator::start(const QString &path)
{
    const QStringList arguments {path};
    if (starter())
        return starter()(path, arguments);
    return QProcess::startDetached(path, arguments);
}

void NextGenClientLocator::setStarter(Starter next)
{
    starter() = std::move(next);
}
