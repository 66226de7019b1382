// Hosts the main program's command server under the name given as the only argument, asks for one
// log upload and runs until its standard input closes. Prints "listening <socket path>" once it listens.
#include "app/LocalCmdServer.h"
#include "platform/os/IProcessTable.h"
#include "tests/support/TestMain.h"

#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

// Reports the helper as running, so the server never starts one: the test runs the helper itself.
class HelperRunningTable final : public platform::IProcessTable
{
public:
    QList<platform::ProcessEntry> processes() const override { return {}; }
    QList<qint64> findByName(const QString &) const override { return {1}; }
    bool isRunning(qint64) const override { return true; }
    bool terminate(qint64) override { return false; }
    qint64 startDetached(const QString &, const QStringList &, const QString &) override { return 0; }
};

} // namespace

int main(int argc, char *argv[])
{
    pelto::test::TempDataRoot dataRoot;
    QCoreApplication app(argc, argv);
    pelto::test::initTestEnvironment();
    if (argc < 2)
        return 2;

    HelperRunningTable table;
    LocalCmdServerOptions options;
    options.serverName = QString::fromLocal8Bit(argv[1]);
    options.processTable = &table;
    options.uploadRetryMs = 20;
    LocalCmdServer server(options);
    server.start();
    if (!server.isListening())
        return 3;
    server.requestLogUpload();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&app, &input] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            app.quit();
        }
    });
    // The socket lies in this process's private folder: the test hands its path to the helper.
    std::printf("listening %s\n", qUtf8Printable(server.serverName()));
    std::fflush(stdout);
    return app.exec();
}
