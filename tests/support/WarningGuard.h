// Fails the test run on Qt warnings that always mean a bug (a misspelt signal, a cross-thread child).
#pragma once

namespace pelto::test {

class WarningGuard
{
public:
    static void install();
    // Number of such warnings seen since install().
    static int count();
};

} // namespace pelto::test
