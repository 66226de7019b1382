// Hosts the main program's command server, asks for one log upload and runs until its standard input
// closes. Prints "listening <socket path>" once it listens.
//   cmdhost NAME       under that name, with the helper reported as running: the test runs the helper itself.
//   cmdhost --install  as the program of the install root it lies in: that root's socket, and the helper
//                      beside it started and checked as the program does; prints "helper connected" once
//                      a helper has connected.
#include "app/LocalCmdServer.h"
#include "platform/os/IProcessTable.h"
#include "tests/support/TestMain.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

// Reports the helper as running, so the server never starts one.
class HelperRunningTable final : public platform::IProcessTable
{
public:
    explicit HelperRunningTable(QString helperPath)
        : m_helperPath(std::move(helperPath))
    { }
    QList<platform::ProcessEntry> processes() const override
    {
        return {platform::ProcessEntry {1, QStringLiteral("Wardeno"), m_helperPath}};
    }
    QList<qint64> findByName(const QString &) const override { return {1}; }
    bool isRunning(qint64) const override { return true; }
    bool terminate(qint64) override { return false; }
    qint64 startDetached(const QString &, const QStringList &, const QString &) override { return 0; }

private:
    QString m_helperPath;
};

} // namespace

int main(int argc, char *argv[])
{
    pelto::test::TempDataRoot dataRoot;
    QCoreApplication app(argc, argv);
    pelto::test::initTestEnvironment();
    if (argc < 2)
        return 2;
    const bool asInstalled = std::strcmp(argv[1], "--install") == 0;

    const QString helperPath = QStringLiteral("/nonexistent/Wardeno");
    HelperRunningTable table(helperPath);
    LocalCmdServerOptions options;
    if (!asInstalled) {
        options.serverName = QString::fromLocal8Bit(argv[1]);
        options.helperPath = helperPath;
        options.processTable = &table;
    }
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
    QTimer connectedWatch;
    QObject::connect(&connectedWatch, &QTimer::timeout, &app, [&server, &connectedWatch] {
        if (server.hasConnectedClient()) {
            std::printf("helper connected\n");
            std::fflush(stdout);
            connectedWatch.stop();
        }
    });
    if (asInstalled)
        connectedWatch.start(20);
    // The socket lies in this process's private folder: the test hands its path to the helper.
    std::printf("listening %s\n", qUtf8Printable(server.serverName()));
    std::fflush(stdout);
    const int code = app.exec();
    // Quit the server's thread before the server goes.
    server.quit();
    server.wait();
    return code;
}
