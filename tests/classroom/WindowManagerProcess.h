// A window manager (openbox) on the test's own display, so that windows are framed and stacked as on a desktop.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

namespace pelto::test {

// Starts openbox; false when it is not installed or does not start. The test's data root points the XDG
// search folders into its temporary home, where openbox finds no theme and quits at once: it gets the
// system's folders back.
inline bool startWindowManager(QProcess &process)
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty())
        return false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_DATA_DIRS"));
    env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(openbox, QStringList());
    return process.waitForStarted(10000);
}

inline void stopWindowManager(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished(10000);
}

} // namespace pelto::test
