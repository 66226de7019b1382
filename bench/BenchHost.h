// What every benchmark program sets up before it measures: the offscreen platform unless the caller
// chose one, a temporary home that nothing of the real one leaks into, the application with the
// client's resources, the harness options, and logs that go nowhere.
#pragma once

#include "bench/BenchHarness.h"
#include "tests/support/TempDataRoot.h"

#include <QApplication>

namespace bench {

class Host
{
public:
    Host(int &argc, char **argv);

    QString homePath() const { return m_home.path(); }
    const Options &options() const { return m_options; }

private:
    // Set before the home and the application exist.
    struct Platform
    {
        Platform();
    } m_platform;
    pelto::test::TempDataRoot m_home;
    QApplication m_app;
    Options m_options;
};

} // namespace bench
