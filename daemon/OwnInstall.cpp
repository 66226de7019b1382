#include "daemon/OwnInstall.h"

#include <QCoreApplication>
#include <QDir>

QString ownProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString ownInstallRoot()
{
    // As the main program names its root: the parent of its program folder.
    QDir dir(ownProgramFolder());
    dir.cdUp();
    return dir.absolutePath();
}
