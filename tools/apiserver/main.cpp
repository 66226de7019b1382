/*
 * Turns the command line into a configured ApiServer and runs it until the event loop ends. Option
 * values are checked where they are used, and the first bad one ends the program through fail(),
 * with a line on stderr and exit status 1. The order matters: the sample data and the limits are
 * completed before the server is constructed from them, earlier sessions are taken up before it
 * listens, and it listens before the broker's files are written. The remaining routes and settings
 * follow, and the port is printed last, once the setup has succeeded.
 */
#include "tools/apiserver/ApiServer.h"
#include "tools/apiserver/MediaRooms.h"
#include "tools/apiserver/SampleData.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QSslCertificate>
#include <QSslKey>

#include <cstdio>
#include <memory>
#include <utility>

namespace {

// Leaves content as it was and returns false when the file cannot be opened. An empty file counts
// as read, so rejecting empty content is up to the parser that gets it.
bool readFile(const QString &path, QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

// Returns the exit status so that main() can report and leave in one statement. It writes to
// stderr, which keeps stdout for the line with the port.
int fail(const QString &message)
{
    std::fprintf(stderr, "pelto-apiserver: %s\n", qUtf8Printable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to run before the default data path under ":/apiserver/" is opened: resources linked in
    // from a static library are not registered by themselves.
    Q_INIT_RESOURCE(apiserver);
    // The served PDFs and pictures are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set above it. A
    // value that the environment already gives is kept.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pelto-apiserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers the client's REST calls from sample data, on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port to listen on; 0 picks a free one."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption mqttOption(QStringLiteral("mqtt"),
        QStringLiteral("MQTT broker URI handed to the client at login."), QStringLiteral("uri"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
        QStringLiteral("Sample data file (JSON); the built-in one by default."), QStringLiteral("file"));
    const QCommandLineOption certOption(QStringLiteral("cert"),
        QStringLiteral("PEM certificate: speak https (the client sends every call over https)."),
        QStringLiteral("file"));
    const QCommandLineOption keyOption(
        QStringLiteral("key"), QStringLiteral("PEM RSA key of the certificate."), QStringLiteral("file"));
    const QCommandLineOption idleOption(QStringLiteral("idle-timeout-ms"),
        QStringLiteral("Close a connection idle for this long (30000)."), QStringLiteral("ms"));
    const QCommandLineOption handshakeOption(QStringLiteral("handshake-timeout-ms"),
        QStringLiteral("Close a connection not through its TLS handshake by then (10000)."), QStringLiteral("ms"));
    const QCommandLineOption headOption(QStringLiteral("head-timeout-ms"),
        QStringLiteral("Close a connection whose request head is not complete this long after its first byte (10000)."),
        QStringLiteral("ms"));
    const QCommandLineOption dataDirOption(QStringLiteral("data-dir"),
        QStringLiteral("Folder the server keeps files in: its sessions (sessions.sqlite, kept across restarts) and, "
                       "in its \"uploads\" folder, the log uploads."),
        QStringLiteral("folder"));
    const QCommandLineOption packageOption(QStringLiteral("package"),
        QStringLiteral("Version package (scripts/make-package.sh) served with byte ranges under /packages/."),
        QStringLiteral("zip"));
    const QCommandLineOption verifyCodeOption(QStringLiteral("verify-code"),
        QStringLiteral("Draw this code on every verify picture instead of a fresh one (for tests)."),
        QStringLiteral("code"));
    const QCommandLineOption engineKindOption(QStringLiteral("engine-kind"),
        QStringLiteral("Media engine kind the class information hands out: 1, 4 or 5 (the data file's by default)."),
        QStringLiteral("kind"));
    const QCommandLineOption offerUpgradeOption(QStringLiteral("offer-upgrade"),
        QStringLiteral(
            "The version check offers the --package version and a stand-in installer: prompt, auto or silent."),
        QStringLiteral("MODE"));
    const QCommandLineOption mediaServerOption(QStringLiteral("media-server"),
        QStringLiteral("The media server's HTTP API (a local one); a room with a pin made for this run is opened "
                       "there for every class. Its room-creation key comes in PELTO_MEDIA_ROOM_KEY."),
        QStringLiteral("url"));
    const QCommandLineOption throttleOption(QStringLiteral("throttle-media"),
        QStringLiteral(
            "Send audio and video files at about this many bytes a second, so download fills can be watched."),
        QStringLiteral("bytes"));
    const QCommandLineOption brokerPasswordOption(QStringLiteral("broker-passwords"),
        QStringLiteral("The broker's password file: each login writes the user with its session cookie."),
        QStringLiteral("file"));
    const QCommandLineOption brokerAclOption(QStringLiteral("broker-acl"),
        QStringLiteral("The broker's ACL file: each login and class join writes the user's topics."),
        QStringLiteral("file"));
    const QCommandLineOption brokerPidOption(QStringLiteral("broker-pid"),
        QStringLiteral("The broker's process id: sent SIGHUP after each change so it reads both files again."),
        QStringLiteral("pid"));
    const QCommandLineOption brokerServiceOption(QStringLiteral("broker-service"),
        QStringLiteral("A file of two lines, the MQTT user name and password of the service's own account (all "
                       "class and server topics); kept out of the command line, where every user could read it."),
        QStringLiteral("file"));
    const QCommandLineOption brokerBindingOption(QStringLiteral("broker-bindings"),
        QStringLiteral("The broker plugin's binding file: each user's id and live sessions (tools/brokerplugin), and "
                       "when each session was last used."),
        QStringLiteral("file"));
    const QCommandLineOption sessionIdleOption(QStringLiteral("session-idle-secs"),
        QStringLiteral("A session not used for this long ends, and the broker no longer takes its cookie (43200)."),
        QStringLiteral("seconds"));
    const QCommandLineOption noServiceIdsOption(QStringLiteral("no-service-ids"),
        QStringLiteral("The class information names no service sender id, as a deployment that configures none."));
    QCommandLineOption usedPicturesOption(QStringLiteral("used-pictures-kept"),
        QStringLiteral("Remember at most this many used picture codes (65536; for tests)."), QStringLiteral("count"));
    usedPicturesOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(usedPicturesOption);
    QCommandLineOption clockFileOption(QStringLiteral("clock-file"),
        QStringLiteral("Read the time (seconds since the epoch) from this file whenever it holds one (for tests)."),
        QStringLiteral("file"));
    clockFileOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(clockFileOption);
    parser.addOptions({brokerPasswordOption, brokerAclOption, brokerPidOption, brokerServiceOption, brokerBindingOption,
        sessionIdleOption, headOption, noServiceIdsOption});
    parser.addOptions(
        {portOption, mqttOption, dataOption, certOption, keyOption, idleOption, handshakeOption, dataDirOption,
            packageOption, verifyCodeOption, engineKindOption, offerUpgradeOption, mediaServerOption, throttleOption});
    // Ends the program itself on --help, on an unknown option or on a missing value. An option has
    // to be added before this call, or it would be refused as unknown.
    parser.process(app);

    // toUInt() refuses text and negative numbers, but accepts 70000, so the upper bound needs its
    // own check before the value is narrowed to 16 bits for listen(). 0, the default, passes.
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535)
        return fail(QStringLiteral("bad port: %1").arg(parser.value(portOption)));

    ApiServerLimits limits;
    // Each pair joins an option to the limit it sets, so the three share one check. An option that
    // is not given leaves the default of ApiServerLimits; 0, a negative number or text ends the
    // program. A value is stored before it is checked, which does no harm because a bad one
    // returns at once.
    for (const auto &[option, target] : {std::pair {&idleOption, &limits.connections.idleTimeoutMs},
             std::pair {&handshakeOption, &limits.connections.handshakeTimeoutMs},
             std::pair {&headOption, &limits.connections.headTimeoutMs}}) {
        if (!parser.isSet(*option))
            continue;
        bool ok = false;
        *target = parser.value(*option).toInt(&ok);
        if (!ok || *target <= 0)
            return fail(QStringLiteral("bad --%1: %2").arg(option->names().first(), parser.value(*option)));
    }
    if (parser.isSet(sessionIdleOption)) {
        bool ok = false;
        limits.sessionIdleSecs = parser.value(sessionIdleOption).toLongLong(&ok);
        if (!ok || limits.sessionIdleSecs <= 0)
            return fail(QStringLiteral("bad --session-idle-secs: %1").arg(parser.value(sessionIdleOption)));
    }

    if (parser.isSet(usedPicturesOption)) {
        bool ok = false;
        limits.usedPicturesKept = parser.value(usedPicturesOption).toInt(&ok);
        if (!ok || limits.usedPicturesKept <= 0)
            return fail(QStringLiteral("bad --used-pictures-kept: %1").arg(parser.value(usedPicturesOption)));
    }

    // Static, so it can be set before a server exists. The sample data below is loaded with the
    // system's time all the same.
    if (parser.isSet(clockFileOption))
        ApiServer::setClockFile(parser.value(clockFileOption));

    const QString dataPath
        = parser.isSet(dataOption) ? parser.value(dataOption) : QStringLiteral(":/apiserver/sample-data.json");
    QByteArray json;
    if (!readFile(dataPath, json))
        return fail(QStringLiteral("cannot read %1").arg(dataPath));
    // The blocks down to the server's constructor may still change this data: the engine kind, the
    // service id and the media rooms. A new option that alters it belongs among them.
    SampleData data;
    QString error;
    if (!data.load(json, QDateTime::currentSecsSinceEpoch(), &error))
        return fail(QStringLiteral("%1: %2").arg(dataPath, error));

    if (parser.isSet(engineKindOption)) {
        const QString kind = parser.value(engineKindOption);
        // Compared as text, so "01" or "4 " is refused and the toInt() below cannot fail.
        if (kind != QLatin1String("1") && kind != QLatin1String("4") && kind != QLatin1String("5"))
            return fail(QStringLiteral("bad --engine-kind: %1 (1, 4 or 5)").arg(kind));
        data.setEngineKind(kind.toInt());
    }

    if (parser.isSet(noServiceIdsOption))
        data.setServiceUidNamed(false);

    if (parser.isSet(mediaServerOption)) {
        const QUrl server(parser.value(mediaServerOption));
        // Taken from the environment because a command line can be read by other users of the
        // machine. An empty key is refused before a room is asked for.
        const QString roomKey = qEnvironmentVariable("PELTO_MEDIA_ROOM_KEY");
        if (!server.isValid() || server.scheme() != QLatin1String("http"))
            return fail(QStringLiteral("bad --media-server: %1").arg(parser.value(mediaServerOption)));
        if (roomKey.isEmpty())
            return fail(QStringLiteral("--media-server needs the room-creation key in PELTO_MEDIA_ROOM_KEY"));
        // Lives only in this block. What outlasts it are the server's address and the pins copied
        // into data, so the rooms have to be made and the pins collected here; if creating them
        // fails, the program ends before it listens.
        MediaRooms rooms(server, roomKey);
        QString roomError;
        if (!rooms.createRooms(data.lessonIds(), &roomError))
            return fail(QStringLiteral("media rooms: %1").arg(roomError));
        // Holds only lessons that got a pin: a lesson without one is left out instead of being
        // entered with an empty string.
        QHash<QString, QString> pins;
        for (const QString &id : data.lessonIds()) {
            if (!rooms.pinFor(id).isEmpty())
                pins.insert(id, rooms.pinFor(id));
        }
        data.setMediaRooms(server.toString(), pins);
    }

    QSslCertificate certificate;
    QSslKey key;
    // Differs when exactly one of the two is given. With neither, the certificate and the key stay
    // null and go to the server like that.
    if (parser.isSet(certOption) != parser.isSet(keyOption))
        return fail(QStringLiteral("--cert and --key go together"));
    if (parser.isSet(certOption)) {
        QByteArray pem;
        // The assignment inside the condition runs only after the file was read, so an unreadable
        // file and one without a PEM certificate end in the same message. The key below is handled
        // the same way and reuses pem.
        if (!readFile(parser.value(certOption), pem) || (certificate = QSslCertificate(pem, QSsl::Pem)).isNull())
            return fail(QStringLiteral("cannot read the certificate %1").arg(parser.value(certOption)));
        if (!readFile(parser.value(keyOption), pem)
            || (key = QSslKey(pem, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey)).isNull())
            return fail(QStringLiteral("cannot read the RSA key %1").arg(parser.value(keyOption)));
    }

    // Stays empty without --mqtt; otherwise it holds the one URI given.
    QStringList mqttList;
    if (parser.isSet(mqttOption))
        mqttList << parser.value(mqttOption);

    ApiServer server(data, mqttList, certificate, key, limits);
    // The sessions of an earlier run first: nothing is written for the broker before they are known.
    if (parser.isSet(dataDirOption)) {
        QString storeError;
        if (!server.keepSessionsIn(parser.value(dataDirOption), &storeError))
            return fail(QStringLiteral("sessions: %1").arg(storeError));
    }
    // Listening before the broker's files are written: a program the broker drops then (its session gone) asks
    // this server why, and its call waits for the answer instead of being refused.
    if (!server.listen(quint16(port)))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    // The password and ACL files come both or not at all, and the binding file only with them.
    // --broker-pid and --broker-service are looked at only inside the block below, so without the
    // password file they have no effect.
    if (parser.isSet(brokerPasswordOption) != parser.isSet(brokerAclOption)
        || (parser.isSet(brokerBindingOption) && !parser.isSet(brokerPasswordOption)))
        return fail(
            QStringLiteral("--broker-passwords and --broker-acl go together (and --broker-bindings with them)"));
    if (parser.isSet(brokerPasswordOption)) {
        // Stays 0 when no process id is given. A given one must be above 1: to kill(), 0 and
        // negative numbers mean groups of processes, and 1 is the system's first process.
        qint64 brokerPid = 0;
        if (parser.isSet(brokerPidOption)) {
            bool ok = false;
            brokerPid = parser.value(brokerPidOption).toLongLong(&ok);
            if (!ok || brokerPid <= 1)
                return fail(QStringLiteral("bad --broker-pid: %1").arg(parser.value(brokerPidOption)));
        }
        auto access = std::make_unique<BrokerAccess>(parser.value(brokerPasswordOption), parser.value(brokerAclOption),
            brokerPid, parser.value(brokerBindingOption));
        if (parser.isSet(brokerServiceOption)) {
            QFile file(parser.value(brokerServiceOption));
            // The size limit keeps a wrong path, such as a large log, from being read into memory.
            if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
                return fail(QStringLiteral("cannot read --broker-service %1").arg(file.fileName()));
            // A file of "name", "password" and a final line break splits into three parts, the
            // last one empty, so the check asks for at least two and ignores the rest. trimmed()
            // also drops the carriage return of Windows line ends, and with it blanks at either
            // end of a name or password.
            const QList<QByteArray> lines = file.readAll().split('\n');
            if (lines.size() < 2
                || !access->setServiceAccount(QString::fromUtf8(lines.at(0).trimmed()),
                    QString::fromUtf8(lines.at(1).trimmed()), SampleData::serviceUid()))
                return fail(QStringLiteral("bad --broker-service file: %1").arg(access->errorString()));
        }
        // Ownership passes to the server and access is null from here on, so the service account
        // has to be set before this call.
        if (!server.setBrokerAccess(std::move(access)))
            return fail(QStringLiteral("cannot write the broker's files"));
    }
    if (parser.isSet(verifyCodeOption))
        server.setFixedVerifyCode(parser.value(verifyCodeOption));
    if (parser.isSet(throttleOption)) {
        bool ok = false;
        const int rate = parser.value(throttleOption).toInt(&ok);
        if (!ok || rate <= 0)
            return fail(QStringLiteral("bad --throttle-media: %1").arg(parser.value(throttleOption)));
        server.setMediaThrottle(rate);
    }
    // The second use of the folder: the sessions in it were taken up before listening, while the
    // upload route and the web-launch tokens are added here.
    if (parser.isSet(dataDirOption)) {
        server.addLogUploadRoute(parser.value(dataDirOption));
        if (!server.writeWebLaunchTokens(parser.value(dataDirOption)))
            return fail(QStringLiteral("cannot write the web-launch tokens in %1").arg(parser.value(dataDirOption)));
    }
    // The call stands behind isSet(), so nothing is tried without the option. It comes before
    // offerUpgrade() because an offer needs the package to be known.
    if (parser.isSet(packageOption) && !server.addUpgradePackageRoute(parser.value(packageOption)))
        return fail(QStringLiteral("cannot read the package %1").arg(parser.value(packageOption)));
    if (parser.isSet(offerUpgradeOption) && !server.offerUpgrade(parser.value(offerUpgradeOption)))
        return fail(QStringLiteral("--offer-upgrade needs --package pelto-<a.b.c.d>.zip and prompt, auto or silent"));
    // One line a starter script or test reads to learn the port.
    std::printf("listening 127.0.0.1:%u\n", unsigned(server.port()));
    // stdout is buffered in blocks when it goes to a pipe or a file. Without the flush, a script
    // waiting for the port would see nothing while the event loop runs.
    std::fflush(stdout);
    // Entered only after the options have been applied; its result becomes the exit status.
    return app.exec();
}
