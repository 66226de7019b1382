/*
 * Hands out one shared process table, built on first use unless an override, which is not owned
 * here, is set.
 */
#include "platform/os/ProcessTable.h"

#include "platform/os/LinuxProcessTable.h"

namespace platform {

namespace {
IProcessTable *s_override = nullptr;
}

IProcessTable &processTable()
{
    if (s_override)
        return *s_override;
    static LinuxProcessTable table;
    return table;
}

void setProcessTable(IProcessTable *table)
{
    s_override = table;
}

} // namespace platform
