/*
 * Runs the preview program: it reads an optional port, lets one PreviewStandIn listen on it and
 * enters the event loop. Exit code 2 means a bad port and 1 a failed listen.
 */
#include "platform/preview/PreviewStandIn.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("peltoPreview"));
    // The program outlives its windows, as the lesson cards expect.
    app.setQuitOnLastWindowClosed(false);
    QCommandLineParser parser;
    const QCommandLineOption portOption(
        QStringLiteral("port"), QStringLiteral("Loopback port to listen on."), QStringLiteral("port"));
    parser.addOption(portOption);
    parser.addHelpOption();
    parser.process(app);
    bool ok = true;
    // Without the option ok stays true. toUShort() clears it for text that is no number or exceeds
    // 65535, so 70000 is refused.
    const quint16 port
        = parser.isSet(portOption) ? parser.value(portOption).toUShort(&ok) : PreviewStandIn::kDefaultPort;
    if (!ok) {
        qCritical("peltoPreview: bad port %s", qUtf8Printable(parser.value(portOption)));
        return 2;
    }
    PreviewStandIn standIn;
    if (!standIn.listen(port)) {
        qCritical("peltoPreview: cannot listen on 127.0.0.1:%u", unsigned(port));
        return 1;
    }
    return app.exec();
}
