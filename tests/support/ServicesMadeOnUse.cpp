// Compiled into every program built on the test support (tests, benchmarks): they have no start
// order of their own, so a service they use is made at its first use.
#include "core/Singleton.h"

namespace {
const bool s_madeOnUse = (singleton::setOnMissing(singleton::OnMissing::CreateAgain), true);
} // namespace
