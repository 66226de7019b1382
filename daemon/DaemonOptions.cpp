#include "daemon/DaemonOptions.h"

#include "core/LocalSocketDir.h"

#include <QtGlobal>

DaemonOptions DaemonOptions::fromEnvironment()
{
    DaemonOptions options;
    const QString serverName = qEnvironmentVariable("WARDENO_TEST_SERVER_NAME");
    if (!serverName.isEmpty())
        // A bare name lies in the private socket folder, as pelto's server puts it; a path is taken as it is.
        options.service.serverName
            = serverName.startsWith(QLatin1Char('/')) ? serverName : LocalSocketDir::socketPath(serverName);
    bool ok = false;
    const int divisor = qEnvironmentVariableIntValue("WARDENO_TEST_INTERVAL_DIVISOR", &ok);
    if (ok && divisor > 1) {
        auto scaled = [divisor](int ms) { return qMax(1, ms / divisor); };
        options.service.reconnectMs = scaled(options.service.reconnectMs);
        options.monitor.pollMs = scaled(options.monitor.pollMs);
        options.monitor.graceMs = scaled(options.monitor.graceMs);
        options.queueWaitMs = scaled(options.queueWaitMs);
    }
    return options;
}
