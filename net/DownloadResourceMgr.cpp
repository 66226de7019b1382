#include "net/DownloadResourceMgr.h"

#include <QDebug>

void DownloadResourceMgr::init()
{
    qInfo() << "resourcedownload:init";
}
