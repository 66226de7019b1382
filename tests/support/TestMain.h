// Test mains: a temporary home before the application exists, resources, the warning guard.
#pragma once

#include "tests/support/TempDataRoot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QtTest>

namespace pelto::test {
// Resources, settings paths and the warning guard; runs after the application object exists.
void initTestEnvironment();
// The test's exit code, failing the run when the warning guard saw a bug.
int finishTestRun(int qtestResult);
} // namespace pelto::test

#define PELTO_QTEST_MAIN_IMPL(TestObject, AppType)                                                                     \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        pelto::test::TempDataRoot dataRoot;                                                                            \
        AppType app(argc, argv);                                                                                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        pelto::test::initTestEnvironment();                                                                            \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return pelto::test::finishTestRun(QTest::qExec(&tc, argc, argv));                                              \
    }

#define PELTO_QTEST_MAIN(TestObject) PELTO_QTEST_MAIN_IMPL(TestObject, QApplication)
#define PELTO_QTEST_GUILESS_MAIN(TestObject) PELTO_QTEST_MAIN_IMPL(TestObject, QCoreApplication)
