// How this run was started (plain, web launch, restart into a class) and the class to re-enter.
#pragma once

#include "core/Singleton.h"

#include <QMutex>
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

    mutable QMutex m_mutex;
    int m_launchKind = PlainStart;
    QString m_token;
    QString m_curClassId;
    bool m_restart = false;
};
