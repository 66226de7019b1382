/*
 * Reaches the separate preview program over a loopback TCP connection: it starts the program when
 * no process of its name runs, opens a socket, sends a URL and reads the reply. The order matters,
 * as ensureProgramRunning stamps the start time from which connectToProgram decides on retries,
 * and openConnection attaches the release handlers before any connecting begins. The start time
 * and the test overrides sit in one process-wide state. The event functions stand apart and only
 * turn a lesson into log records.
 */
#include "home/PreviewChannel.h"

#include "core/DottingLog.h"
#include "core/EventRecord.h"
#include "core/ProcessUtil.h"
#include "net/BookedCourseDetail.h"
#include "platform/os/ExecutableName.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

constexpr quint16 kDefaultPort = 6969;
// The retry count travels on the socket as a dynamic property, so each connection uses up its own.
constexpr char kRetriesLeft[] = "peltoRetriesLeft";
// How long after a start a refused connection still means "not listening yet".
constexpr qint64 kStartGraceMs = 10000;

// The channel's process-wide state: the last start of the program, and what tests put in place of the
// program and the port (empty and 0: the defaults).
struct ChannelState
{
    // Invalid until this process starts the program, so a program found already running gets no
    // retries.
    QElapsedTimer sinceStart;
    QString programPath;
    quint16 port = 0;
};

ChannelState &state()
{
    static ChannelState channel;
    return channel;
}

void connectSocket(QTcpSocket *socket)
{
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), PreviewChannel::port(), QIODevice::ReadWrite);
}

// The event names of the preview and recorded-lesson windows' enter and leave records.
QString eventName(int eventId)
{
    // An id outside this table gives an empty name.
    static const QHash<int, QString> names {{422, QStringLiteral("video_preview_class_enter")},
        {424, QStringLiteral("h5_preview_class_enter")}, {425, QStringLiteral("h5_preview_class_leave")},
        {442, QStringLiteral("look_record_video_enter")}, {443, QStringLiteral("look_record_video_leave")}};
    return names.value(eventId);
}

} // namespace

QString PreviewChannel::programExeName()
{
    return QStringLiteral("peltoPreview.exe");
}

QString PreviewChannel::programPath()
{
    if (!state().programPath.isEmpty())
        return state().programPath;
    return QDir::fromNativeSeparators(QCoreApplication::applicationDirPath() + QStringLiteral("/H5/")
        + platform::executableName(QStringLiteral("peltoPreview")));
}

quint16 PreviewChannel::port()
{
    return state().port != 0 ? state().port : kDefaultPort;
}

void PreviewChannel::setProgramPathForTesting(const QString &path)
{
    state().programPath = path;
    // Another program: no start of the last one counts.
    state().sinceStart.invalidate();
}

void PreviewChannel::setPortForTesting(quint16 port)
{
    state().port = port;
}

void PreviewChannel::ensureProgramRunning()
{
    ProcessUtil util;
    if (!util.isProcessRunning(programExeName())) {
        util.startDetached(programPath());
        // The grace period counts from the launch, not from the first attempt to connect.
        state().sinceStart.start();
    }
}

QTcpSocket *PreviewChannel::openConnection()
{
    auto *socket = new QTcpSocket;
    // Released on its own, also after the card that opened it is gone.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError error) {
        // An unset property reads as 0, so a socket that did not go through connectToProgram is
        // released on its first error.
        const int retriesLeft = socket->property(kRetriesLeft).toInt();
        if (error == QAbstractSocket::ConnectionRefusedError && retriesLeft > 0) {
            socket->setProperty(kRetriesLeft, retriesLeft - 1);
            // With the socket as the timer's context, a retry still waiting is dropped when the
            // socket is deleted, and the lambda never meets a dead pointer.
            QTimer::singleShot(retryIntervalMs(), socket, [socket] { connectSocket(socket); });
            return;
        }
        // Deletion waits for the event loop because this runs inside the socket's own signal. An
        // error followed by disconnected asks twice, which deleteLater allows.
        socket->deleteLater();
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    return socket;
}

void PreviewChannel::connectToProgram(QTcpSocket *socket)
{
    // Judged once per viewing: 3000 ms after a start gives 25 retries, about 5 seconds of waiting
    // at 200 ms each, while 10000 ms or more gives none.
    const bool justStarted = state().sinceStart.isValid() && state().sinceStart.elapsed() < kStartGraceMs;
    // Must be set before connecting, since the error handler reads it.
    socket->setProperty(kRetriesLeft, justStarted ? startRetries() : 0);
    connectSocket(socket);
}

void PreviewChannel::writePayload(QTcpSocket *socket, const QString &url)
{
    if (socket)
        socket->write(url.toUtf8());
}

void PreviewChannel::releaseConnection(QTcpSocket *socket, QPointer<QTcpSocket> &held)
{
    if (!socket)
        return;
    socket->disconnectFromHost();
    socket->deleteLater();
    // A card that already holds a newer connection keeps it.
    if (held == socket)
        held = nullptr;
}

bool PreviewChannel::readClosedReply(QTcpSocket *socket)
{
    if (!socket)
        return false;
    // Reading empties the buffer, so a later call sees only newer bytes. The match is exact, so
    // "Closed" gives false.
    return QString::fromUtf8(socket->readAll()) == QLatin1String("closed");
}

QString PreviewChannel::previewEventBody(int eventId, const BookedCourseDetail &lesson, int source)
{
    EventRecord record(eventId, eventName(eventId));
    record.id(QStringLiteral("room"), lesson.id);
    record.id(QStringLiteral("mid"), lesson.materials.mid);
    record.text(QStringLiteral("source"), QString::number(source));
    return record.body();
}

QString PreviewChannel::recordEventBody(int eventId, const BookedCourseDetail &lesson)
{
    return EventRecord(eventId, eventName(eventId)).text(QStringLiteral("room"), lesson.id).body();
}

void PreviewChannel::writePreviewEvent(int eventId, const BookedCourseDetail &lesson, int source)
{
    DottingLog::instance()->write(previewEventBody(eventId, lesson, source));
}

void PreviewChannel::writeRecordEvent(int eventId, const BookedCourseDetail &lesson)
{
    DottingLog::instance()->write(recordEventBody(eventId, lesson));
}
