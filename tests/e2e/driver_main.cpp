// The class member program of the end-to-end test: pelto-class-driver --role teacher|student
// --user NAME --password TEXT --record FILE. Its data root is the HOME and XDG folders it is started with.
#include "platform/os/QuitSignalNotifier.h"
#include "tests/e2e/ClassDriver.h"
#include "whiteboard/AnimationWebEnginePage.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

static void initResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);
}

namespace {

QtMessageHandler s_previousHandler = nullptr;

void keepLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    ClassDriver::noteLogLine(message);
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

} // namespace

int main(int argc, char *argv[])
{
    // The H5 courseware's web engine shares its GL contexts, as in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    initResources();
    s_previousHandler = qInstallMessageHandler(&keepLogLine);

    QCommandLineParser parser;
    const QCommandLineOption role(QStringLiteral("role"), QStringLiteral("teacher or student"), QStringLiteral("role"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("sign-in name"), QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("password"), QStringLiteral("text"));
    const QCommandLineOption record(QStringLiteral("record"), QStringLiteral("record file"), QStringLiteral("file"));
    parser.addOptions({role, user, password, record});
    parser.process(app);

    // Classes on H5 courseware show it in a web page, as the program does; other classes run without
    // a web engine (it needs a display).
    if (qEnvironmentVariableIsSet("PELTO_DRIVER_WEB_COURSEWARE"))
        AnimationWebEnginePage::install();

    DriverOptions options;
    options.role = parser.value(role);
    options.userName = parser.value(user);
    options.password = parser.value(password);
    options.recordPath = parser.value(record);
    if (options.role != QLatin1String("teacher") && options.role != QLatin1String("student")) {
        std::fprintf(stderr, "pelto-class-driver: --role teacher|student\n");
        return 2;
    }

    // SIGTERM ends a member as it ends the program: through the event loop and the shut-down.
    platform::QuitSignalNotifier quitSignals;
    QObject::connect(
        &quitSignals, &platform::QuitSignalNotifier::quitRequested, &app, [] { QCoreApplication::exit(0); });

    int code = 0;
    {
        ClassDriver driver(options);
        QString error;
        if (!driver.start(&error)) {
            std::fprintf(stdout, "{\"command\":\"start\",\"ok\":false,\"detail\":\"%s\"}\n", qPrintable(error));
            std::fflush(stdout);
            return 1;
        }
        std::fprintf(stdout, "{\"command\":\"start\",\"ok\":true}\n");
        std::fflush(stdout);
        code = app.exec();
    }
    return code;
}
