#include "app/AppRestart.h"

#include "core/LogMask.h"

#include <QDebug>
#include <QMutexLocker>

namespace {
const QString kRestartPrefix = QStringLiteral("AppRestart:");
const QString kWebLauncher = QStringLiteral("webLauncher/");
} // namespace

void AppRestart::setRestartArgument(const QString &argument)
{
    const QString classId = argument.mid(kRestartPrefix.size());
    // An argument that also carries a web launch holds its token after the class id.
    qInfo().noquote() << QStringLiteral("<AppRestart> class:%1").arg(maskSecrets(classId));
    setCurClassId(classId);
    QMutexLocker lock(&m_mutex);
    m_launchKind = RestartIntoClass;
}

void AppRestart::parseWebLaunch(const QString &argument)
{
    if (!argument.contains(kWebLauncher))
        return;
    // Positions as the web page builds the argument; a missing marker gives a token or class id
    // that the server later refuses, never a crash.
    const int tokenStart = argument.indexOf(QLatin1String("token=")) + 6;
    const int tokenEnd = argument.indexOf(QLatin1String("&classId="));
    const int classIdStart = argument.indexOf(QLatin1String("classId=")) + 8;
    const QString token = argument.mid(tokenStart, tokenEnd - tokenStart);
    const QString classId = argument.mid(classIdStart);
    // The token is a credential: log only that it is there.
    qInfo().noquote() << QStringLiteral("token:%1, classId:%2")
                             .arg(token.isEmpty() ? QStringLiteral("<empty>") : QStringLiteral("<set>"), classId);
    {
        QMutexLocker lock(&m_mutex);
        m_token = token;
    }
    setCurClassId(classId);
    QMutexLocker lock(&m_mutex);
    m_launchKind = WebLaunch;
}

void AppRestart::setAppRestart(bool value)
{
    qInfo().noquote() << QStringLiteral("setAppRestart, value:%1").arg(value ? 1 : 0);
    QMutexLocker lock(&m_mutex);
    m_restart = value;
}

void AppRestart::setCurClassId(const QString &classId)
{
    qInfo().noquote() << QStringLiteral("setCurClassId, classId:%1").arg(maskSecrets(classId));
    QMutexLocker lock(&m_mutex);
    m_curClassId = classId;
}

bool AppRestart::isAppRestart() const
{
    QMutexLocker lock(&m_mutex);
    return m_restart;
}

int AppRestart::launchKind() const
{
    QMutexLocker lock(&m_mutex);
    return m_launchKind;
}

QString AppRestart::token() const
{
    QMutexLocker lock(&m_mutex);
    return m_token;
}

QString AppRestart::curClassId() const
{
    QMutexLocker lock(&m_mutex);
    return m_curClassId;
}
