#include "tests/support/TestMain.h"

#include "app/StartOrder.h"
#include "core/Singleton.h"
#include "platform/media/MultimediaLibrary.h"
#include "tests/support/WarningGuard.h"

#include <cstdio>

// Resources of a static library are linked in only when their initialiser is referenced; the
// initialiser must be declared outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
}

namespace pelto::test {

void initTestEnvironment()
{
    initResources();
    if (TempDataRoot::current())
        TempDataRoot::current()->applySettingsPaths();
    WarningGuard::install();
    // Each test runs in a folder of its own; the plugin is built beside the programs.
    platform::setMultimediaPluginDirForTesting(QStringLiteral(PELTO_MULTIMEDIA_PLUGIN_DIR));
}

namespace {
TestServices *s_current = nullptr;

// Made ahead of the owner, which then keeps it as the program's clock.
void installFakeClock()
{
    Singleton<Clock>::destroy();
    Singleton<Clock>::create(std::make_unique<FakeClock>());
}
} // namespace

TestServices::TestServices()
{
    singleton::setOnMissing(singleton::OnMissing::CreateAgain);
    installFakeClock();
    m_owner = std::make_unique<ServiceOwner>();
    s_current = this;
}

TestServices::~TestServices()
{
    s_current = nullptr;
    m_owner.reset();
}

void TestServices::resetAll()
{
    if (!s_current)
        return;
    s_current->m_owner.reset();
    installFakeClock();
    s_current->m_owner = std::make_unique<ServiceOwner>();
}

FakeClock &TestServices::clock()
{
    auto *fake = dynamic_cast<FakeClock *>(Singleton<Clock>::existing());
    if (!fake) {
        installFakeClock();
        fake = static_cast<FakeClock *>(Singleton<Clock>::existing());
    }
    return *fake;
}

int finishTestRun(int qtestResult)
{
    if (WarningGuard::count() > 0) {
        std::fprintf(stderr, "FAIL: %d warning(s) that always mean a bug\n", WarningGuard::count());
        return qtestResult == 0 ? 1 : qtestResult;
    }
    return qtestResult;
}

} // namespace pelto::test
