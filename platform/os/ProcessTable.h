// The program-wide process table; tests may put a fake in its place.
#pragma once

#include "platform/os/IProcessTable.h"

namespace platform {

IProcessTable &processTable();
// Replaces the table used by processTable(); nullptr restores the real one. Not thread-safe:
// call before the threads that use it start.
void setProcessTable(IProcessTable *table);

} // namespace platform
