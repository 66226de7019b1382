#include "signal/AgoraIMRtmMgr.h"

#include <QDebug>

void AgoraIMRtmMgr::init(const QString &logFilePath)
{
    m_logFilePath = logFilePath;
    qInfo().noquote() << "AgoraIMRtmMgr init, log file:" << logFilePath;
}

QString AgoraIMRtmMgr::sdkVersion() const
{
    return QStringLiteral("unavailable");
}
