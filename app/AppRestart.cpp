#include "app/AppRestart.h"

#include "core/LogMask.h"

#include <QDebug>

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
    m_launchKind.set(RestartIntoClass);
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
    m_token.set(token);
    setCurClassId(classId);
    m_launchKind.set(WebLaunch);
}

void AppRestart::setAppRestart(bool value)
{
    qInfo().noquote() << QStringLiteral("setAppRestart, value:%1").arg(value ? 1 : 0);
    m_restart.set(value);
}

void AppRestart::keptSessionSignInFailed()
{
    if (m_launchKind.get() == WebLaunch && m_restart.get()) {
        qInfo("the web launch waits for a sign-in");
        return;
    }
    setAppRestart(false);
}

void AppRestart::setCurClassId(const QString &classId)
{
    qInfo().noquote() << QStringLiteral("setCurClassId, classId:%1").arg(maskSecrets(classId));
    m_curClassId.set(classId);
}

bool AppRestart::isAppRestart() const
{
    return m_restart.get();
}

int AppRestart::launchKind() const
{
    return m_launchKind.get();
}

QString AppRestart::token() const
{
    return m_token.get();
}

QString AppRestart::curClassId() const
{
    return m_curClassId.get();
}
