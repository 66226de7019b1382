/*
 * Writes printf-style trace lines to the info log, gated by a switch read once per process.
 */
#include "rtc/DetectorTrace.h"

#include "core/BuiltinSettings.h"

#include <QDebug>

#include <cstdarg>
#include <cstdio>

bool detectorTraceEnabled()
{
    static const bool enabled = isTempLog();
    return enabled;
}

void detectorTrace(const char *format, ...)
{
    if (!detectorTraceEnabled())
        return;
    char buffer[2048];
    va_list args;
    va_start(args, format);
    // Longer texts are cut at 2047 bytes.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    qInfo().noquote() << QString::fromUtf8(buffer);
}
