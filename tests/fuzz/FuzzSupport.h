// The process set-up every fuzz target shares: an application object, a private home, quiet logs.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace pelto::fuzz {

// Runs once per process: a QCoreApplication (a QApplication with widgets, on the platform of
// QT_QPA_PLATFORM), HOME and the settings paths in a temporary folder, and a message handler that
// drops every line (logging each rejected input would make the run disk-bound).
void initOnce(bool widgets = false);
// The temporary home of this process.
QString homeDir();
// Runs queued slots until nothing is left.
void drainEvents();

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

// Aborts with the reason, which libFuzzer reports as a crash with the input that caused it.
[[noreturn]] void fail(const char *reason);

} // namespace pelto::fuzz
