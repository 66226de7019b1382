/*
 * Derives the event category from role and version.
 */
#include "core/LogEventMgr.h"

#include "core/BuiltinSettings.h"

QString LogEventMgr::eventCategory()
{
    // Any role but student gives "teacher".
    return QStringLiteral("win/%1/%2/event")
        .arg(isStudentRole() ? QStringLiteral("student") : QStringLiteral("teacher"), appVersion());
}
