// The loopback channel through which lesson cards hand a preview or a recording to the outside preview
// program: the running test and start, one connection per viewing, and the viewing's event records.
#pragma once

#include <QPointer>
#include <QString>
#include <QTcpSocket>

struct BookedCourseDetail;

class PreviewChannel
{
public:
    // Which card asks; written as the events' "source".
    enum Source : int
    {
        CompletedCard = 1,
        MissedCard = 2,
        UpcomingCard = 3
    };

    // The name the process table and the upgrade's kill know the program by.
    static QString programExeName();
    // The program in the "H5" folder beside the main program, unless a test set another.
    static QString programPath();
    static quint16 port();
    // Tests only: an empty path or a port of 0 restores the default; a path also forgets the last start.
    static void setProgramPathForTesting(const QString &path);
    static void setPortForTesting(quint16 port);

    // Starts the program detached unless a process of its name runs; does not wait for it.
    static void ensureProgramRunning();
    // A new connection to the program, connecting. It has no parent and releases itself on a connection
    // error or when its peer disconnects, so a card holds it only through a QPointer.
    static QTcpSocket *openConnection();
    // Connects to 127.0.0.1 at the program's port, read-write; the outcome arrives as the socket's signals.
    // Within a few seconds of a start, a refused connection is tried again every retryIntervalMs() for
    // up to startRetries() times: a program just started is not listening yet.
    static void connectToProgram(QTcpSocket *socket);
    static constexpr int startRetries() { return 25; }
    // One viewing of a card: starts the program when needed and opens a connection whose connected,
    // disconnected and readyRead go to the card's three slots.
    template<typename Card>
    static QTcpSocket *startViewing(
        Card *card, void (Card::*onConnected)(), void (Card::*onDisconnected)(), void (Card::*onReadyRead)())
    {
        ensureProgramRunning();
        QTcpSocket *socket = openConnection();
        QObject::connect(socket, &QTcpSocket::connected, card, onConnected);
        QObject::connect(socket, &QTcpSocket::disconnected, card, onDisconnected);
        QObject::connect(socket, &QTcpSocket::readyRead, card, onReadyRead);
        connectToProgram(socket);
        return socket;
    }
    static constexpr int retryIntervalMs() { return 200; }
    // The URL as its UTF-8 bytes in one write, nothing else.
    static void writePayload(QTcpSocket *socket, const QString &url);
    // A card's end of a viewing whose peer disconnected: the socket goes, and the card's reference with it.
    static void releaseConnection(QTcpSocket *socket, QPointer<QTcpSocket> &held);
    // Reads what is available; true when it is exactly "closed".
    static bool readClosedReply(QTcpSocket *socket);

    // Event records: 422 (old preview asked), 424 (H5 preview opened), 425 (H5 preview closed),
    // 442 (recording opened), 443 (recording closed).
    static QString previewEventBody(int eventId, const BookedCourseDetail &lesson, int source);
    static QString recordEventBody(int eventId, const BookedCourseDetail &lesson);
    static void writePreviewEvent(int eventId, const BookedCourseDetail &lesson, int source);
    static void writeRecordEvent(int eventId, const BookedCourseDetail &lesson);
};
