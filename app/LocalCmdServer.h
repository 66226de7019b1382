// Keeps the helper daemon running beside the program and feeds it commands over a local socket.
#pragma once

#include "core/LocalCmdFrame.h"
#include "core/Singleton.h"

#include <QList>
#include <QString>
#include <QThread>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace platform {
class IProcessTable;
}

// Collaborators and timings; the defaults are what the program runs with.
struct LocalCmdServerOptions
{
    QString serverName; // a name in the private socket folder; empty: defaultServerPath()
    QString helperPath; // empty: the helper of the role in the program folder; only this file counts as it
    platform::IProcessTable *processTable = nullptr; // null: the program's process table
    int checkAfterStartMs = 10000; // next helper check after a start attempt
    int checkWhenRunningMs = 30000; // next helper check while it runs
    int uploadRetryMs = 2000; // next try of a pending upload command
    // Decides whether a connecting peer may receive commands; null: same user only.
    std::function<bool(QLocalSocket *)> peerCheck;
};

// The object, its server, the helper's socket and the timers belong to the GUI thread; the thread
// itself runs only the first helper check and then an idle event loop. One helper is held at a
// time; frames go one way, from here to the helper.
class LocalCmdServer : public QThread
{
    Q_OBJECT

public:
    static LocalCmdServer *instance() { return Singleton<LocalCmdServer>::instance(); }

    explicit LocalCmdServer(LocalCmdServerOptions options = LocalCmdServerOptions());
    ~LocalCmdServer() override;

    // Listens and starts the thread, which makes the first helper check. Runs once per object.
    void start();
    // Sends command 1 as soon as a helper is connected; requests made meanwhile collapse into one.
    void requestLogUpload();
    // Ends the helper of this install before an upgrade restart, waiting up to ms for it to go.
    bool killHelperProcess(int ms);
    // Whether the helper file of this install runs; a helper of another install root does not count.
    bool isHelperRunning() const;

    // The helper's executable: "Wardeno" for students, "pelto_teacherHelper" for teachers.
    static QString helperExecutableName();
    static QString defaultHelperPath();
    // The socket of this install root, which its helper connects to.
    static QString defaultServerPath();
    // The nine keys of command 1, with their current values.
    static StringMap uploadLogParams();

    // The socket's full path (empty when the user has no private socket folder).
    QString serverName() const { return m_serverName; }
    QString helperPath() const { return m_helperPath; }
    bool isListening() const;
    bool hasConnectedClient() const;
    bool isUploadPending() const { return m_uploadPending; }
    // The delay of the helper check now armed, or -1 when none is.
    int nextHelperCheckMs() const;

public slots:
    void slot_newConnection();
    void slot_clientDisConnected();
    void slot_checkHelperProcessExist();
    void slot_checkUploadLogEvent();

protected:
    void run() override;

private:
    // Running processes of the helper file of this install.
    QList<qint64> helperPids() const;
    int sendProcessNameCommand();
    int sendUploadLogCommand();
    int writeFrame(quint32 command, const QByteArray &payload);
    // Reopens the logs so that the names sent are the ones in use.
    void reopenLogsForUpload();
    // Lets the held connection go; a replaced one is aborted, one the helper ended is closed.
    void dropClient(bool abort = true);
    // The helper sends nothing we act on: whatever arrives is read and dropped, so that a peer
    // that keeps writing cannot make the client's memory grow.
    void discardIncoming();
    void armHelperCheck(int delayMs);
    platform::IProcessTable &processTable() const;

    QLocalServer *m_server = nullptr;
    QLocalSocket *m_client = nullptr;
    bool m_uploadPending = false;
    qint64 m_discardedBytes = 0;

    LocalCmdServerOptions m_options;
    QString m_serverName;
    QString m_helperPath;
    QTimer *m_helperTimer = nullptr;
    QTimer *m_uploadTimer = nullptr;
};
