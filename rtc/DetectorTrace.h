// Trace lines of the media watchers: formatted and written only while the built-in "temp_log"
// switch is on, so that a report every few hundred milliseconds costs nothing otherwise.
#pragma once

bool detectorTraceEnabled();
void detectorTrace(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
