// Uses a service the way the program does, with or without creating it first; the test reads how
// the process ends.
#include "core/Singleton.h"

#include <QCoreApplication>

#include <cstring>

namespace {
class ProbeService
{
    PELTO_SINGLETON(ProbeService)

public:
    int answer() const { return 7; }

private:
    ProbeService() = default;
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    singleton::setOnMissing(singleton::OnMissing::Abort);
    if (argc > 1 && std::strcmp(argv[1], "create") == 0)
        Singleton<ProbeService>::create();
    return ProbeService::instance()->answer() == 7 ? 0 : 1;
}
