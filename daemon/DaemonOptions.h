// The daemon's server name and intervals: fixed for users, changeable by tests.
#pragma once

#include "daemon/CLocalCmdService.h"
#include "daemon/CMonitorThread.h"

struct DaemonOptions
{
    CLocalCmdServiceOptions service;
    CMonitorThreadOptions monitor;
    int queueWaitMs = 2000;

    // The defaults, with two overrides that exist only for tests (the daemon reads no command
    // line and no settings): WARDENO_TEST_SERVER_NAME replaces the server name and
    // WARDENO_TEST_INTERVAL_DIVISOR (an integer above 1) divides every interval.
    static DaemonOptions fromEnvironment();
};
