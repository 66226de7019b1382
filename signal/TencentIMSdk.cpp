#include "signal/TencentIMSdk.h"

#include <QDebug>

void TencentIMSdk::init(const QString &folder)
{
    m_folder = folder;
    qInfo().noquote() << "TencentIMSdk init, folder:" << folder;
}
