// Crash dumps: records a crash in the log folder and reports it in the action and event logs.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QString>

#include <optional>

namespace platform::crash {
struct CrashInfo;
}

class MiniDumpMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(MiniDumpMgr)

public:
    // Installs the crash handler with the dump path worked out now (the handler may not allocate),
    // then reports the crash records that an earlier run left behind. The path is worked out again
    // after each login, which may bring a new possible id.
    void init() override;

    // Writes a dump into the log folder and notes it in the action and event logs. A freeze passes
    // no crash. Returns the path, empty when the file could not be created. Not for signal
    // handlers: the crash handler writes its record itself and the next start reports it.
    static QString writeDump(const platform::crash::CrashInfo *crash, bool frozen);

    // pelto_<crash|frozen>_<version>_<possible id>_<seconds>_<local time>_<pid>_<tid>.dmp
    static QString dumpFileName(bool frozen, qint64 secsSinceEpoch, qint64 pid, qint64 tid);

    // The "error" of the crash event: the access-violation code the service knows for SIGSEGV and
    // SIGBUS, the signal number otherwise.
    static qint64 crashErrorCode(int signal);

    // Writes "app_crash" and event 202 for every crash record in the log folder that has not been
    // reported yet, then marks it. Returns how many were reported.
    static int reportLeftCrashRecords();

private:
    MiniDumpMgr() = default;

    QMetaObject::Connection m_loginConnection;

    static void noteDump(const QString &fileName, bool frozen, std::optional<qint64> error);
};
