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
