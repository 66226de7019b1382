#include "tests/fuzz/FuzzSupport.h"

#include "tests/support/TempDataRoot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>
#include <cstdlib>

// The pictures of the widgets; a static library's resources are linked in only when their
// initialiser, declared outside any namespace, is referenced.
static void initWidgetResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace pelto::fuzz {

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
    // qFatal still aborts after this returns, so a fatal path is still reported.
}

pelto::test::TempDataRoot *s_root = nullptr;

void removeRoot()
{
    delete s_root;
    s_root = nullptr;
}

} // namespace

void initOnce(bool widgets)
{
    if (QCoreApplication::instance())
        return;
    // Made before the application object, as the test mains do, so nothing caches the real home.
    s_root = new pelto::test::TempDataRoot;
    std::atexit(&removeRoot);
    static int argc = 1;
    static char name[] = "pelto_fuzz";
    static char *argv[] = {name, nullptr};
    if (widgets) {
        initWidgetResources();
        new QApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
    s_root->applySettingsPaths();
    if (!qEnvironmentVariableIsSet("PELTO_FUZZ_VERBOSE"))
        qInstallMessageHandler(&dropMessage);
}

QString homeDir()
{
    return s_root ? s_root->path() : QString();
}

void drainEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void fail(const char *reason)
{
    std::fprintf(stderr, "fuzz invariant broken: %s\n", reason);
    std::abort();
}

} // namespace pelto::fuzz
