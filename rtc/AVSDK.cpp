#include "rtc/AVSDK.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
QString s_logDirJson;
} // namespace

namespace AVSDK {

void init(const QString &logDirJson)
{
    qRegisterMetaType<PELTO_DEVICE_TYPE>("PELTO_DEVICE_TYPE");
    QMutexLocker lock(&s_mutex);
    s_logDirJson = logDirJson;
}

QString logDirJson()
{
    QMutexLocker lock(&s_mutex);
    return s_logDirJson;
}

} // namespace AVSDK
