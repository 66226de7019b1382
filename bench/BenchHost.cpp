#include "bench/BenchHost.h"

static void initClientResources()
{
    // Outside any namespace, as the resource initialiser's name is.
    Q_INIT_RESOURCE(resources);
}

namespace bench {

Host::Platform::Platform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

Host::Host(int &argc, char **argv)
    : m_app(argc, argv)
{
    initClientResources();
    m_home.applySettingsPaths();
    m_options = parseOptions(argc, argv);
    quietLogs();
}

} // namespace bench
