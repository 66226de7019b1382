// How this run was started (plain, web launch, restart into a class) and the class to re-enter.
#pragma once

#include "core/Guarded.h"
#include "core/Singleton.h"

#include <QObject>
#include <QString>

class AppRestart : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(AppRestart)
public:
    enum LaunchKind
    {
        PlainStart = 0,
        WebLaunch = 1,
        RestartIntoClass = 3
    };

    void setRestartArgument(const QString &argument);
    void parseWebLaunch(const QString &argument);
    void setAppRestart(bool value);
    // The sign-in on the kept session failed: a restart into a class ends; a web launch waits for the
    // user's own sign-in and still enters its class after it (its token is checked then).
    void keptSessionSignInFailed();
    void setCurClassId(const QString &classId);

    bool isAppRestart() const;
    int launchKind() const;
    QString token() const;
    QString curClassId() const;

private:
    AppRestart() = default;

    // Set and read from any thread.
    Guarded<int> m_launchKind {PlainStart};
    Guarded<QString> m_token;
    Guarded<QString> m_curClassId;
    Guarded<bool> m_restart;
};
