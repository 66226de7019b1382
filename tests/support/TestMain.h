// Test mains: a temporary home before the application exists, resources, the warning guard and
// the program's services.
#pragma once

#include "app/StartOrder.h"
#include "core/Singleton.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempDataRoot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

#include <memory>

namespace pelto::test {
// Resources, settings paths and the warning guard; runs after the application object exists.
void initTestEnvironment();
// The test's exit code, failing the run when the warning guard saw a bug.
int finishTestRun(int qtestResult);

// Every service of the program, created as its start order creates them (without their start-up,
// which a test runs where it needs it) before the test object, and deleted after it while the
// application still exists. The program's clock is a FakeClock: the system's time until a test
// sets it through clock(). A service a test resets by hand (Singleton<T>::destroy) is made again,
// fresh, at its next use (made plainly: a service whose constructor takes what start-up hands down
// gets that only from the owner, so tests use reset<T>() for those).
class TestServices
{
public:
    TestServices();
    ~TestServices();
    TestServices(const TestServices &) = delete;
    TestServices &operator=(const TestServices &) = delete;

    // Deletes every service and makes them all again, fresh, the clock following the system again.
    static void resetAll();
    // The program's clock; put back in place if a test deleted it.
    static FakeClock &clock();
    // Deletes the given services and makes them again, fresh and as the program's owner makes
    // them, in the order given.
    template<typename... Service> static void reset() { (resetOne<Service>(), ...); }

private:
    template<typename Service> static void resetOne()
    {
        if (ServiceOwner::remake(QString::fromLatin1(singleton::readableTypeName(typeid(Service).name()))))
            return;
        Singleton<Service>::destroy();
        Singleton<Service>::create();
    }

    std::unique_ptr<ServiceOwner> m_owner;
};
} // namespace pelto::test

#define PELTO_QTEST_MAIN_IMPL(TestObject, AppType)                                                                     \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        pelto::test::TempDataRoot dataRoot;                                                                            \
        AppType app(argc, argv);                                                                                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        pelto::test::initTestEnvironment();                                                                            \
        pelto::test::TestServices services;                                                                            \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return pelto::test::finishTestRun(QTest::qExec(&tc, argc, argv));                                              \
    }

#define PELTO_QTEST_MAIN(TestObject) PELTO_QTEST_MAIN_IMPL(TestObject, QApplication)
#define PELTO_QTEST_GUILESS_MAIN(TestObject) PELTO_QTEST_MAIN_IMPL(TestObject, QCoreApplication)
