#include "tests/support/TestMain.h"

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
