// A private mosquitto broker on a free loopback port for one test; never the system service.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

namespace pelto::test {

class MosquittoBroker
{
public:
    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // The mosquitto program on PATH, else in /usr/sbin; empty when there is none.
    static QString binaryPath();
    // Every broker loads our plugin, which checks who a classroom message is from; a broker that lets
    // anyone in (the default, for tests that play any member) has no ids to check against and leaves
    // the messages unchecked.
    static QString pluginPath();
    // The largest message the broker passes on by default: what the clients accept.
    static constexpr int kMessageSizeLimit = 256 * 1024;
    // What the broker keeps queued for one client (QoS 1 messages it has not taken yet): beyond it, that
    // client's further messages are dropped, so a member who never reads cannot fill the broker's memory.
    static constexpr int kMaxQueuedBytes = 16 * 1024 * 1024;
    // What the broker sends one client without its acknowledgement, whatever Receive Maximum an MQTT 5
    // client announced; beyond it messages are queued (within kMaxQueuedBytes).
    static constexpr int kMaxInflightBytes = 2 * 1024 * 1024;
    // Room beside the largest message in the broker's bound on a whole packet: its topic and headers, a
    // connect's names and will; not megabytes of MQTT 5 properties.
    static constexpr int kPacketHeadroom = 4 * 1024;
    // Set before the first start(). 0: no limit, as a deployment's broker that does not set one (the
    // clients then drop longer messages themselves). A limit bounds the whole packet too, at the limit and
    // kPacketHeadroom.
    void setMessageSizeLimit(int bytes) { m_messageSizeLimit = bytes; }

    // Set before the first start(). A TLS listener on a second port with these PEM files.
    void enableTls(const QString &certFile, const QString &keyFile);
    // Set before the first start(). A websockets listener (MQTT over websockets, path /mqtt) on another port.
    void enableWebSockets() { m_webSockets = true; }
    // Set before the first start(). Anonymous clients are refused; only these users get in, each writing
    // classroom messages as the id its name ends in ("username_student_42": 42).
    void addUser(const QString &userName, const QString &password);
    // Set before the first start(). Users, their ids and sessions and their topics come from these files,
    // as a deployment's broker takes them: anonymous clients are refused, each client id is replaced by
    // its user name, a user reaches only the topics the ACL file grants and writes classroom messages
    // only as its own id (the binding file, read by our plugin). The password file is the one a broker
    // without the plugin would read; the plugin's bindings hold the same users. Files that do not exist
    // yet are created empty (nobody gets in until they are written and reload() runs).
    void useAccessFiles(const QString &passwordFile, const QString &aclFile, const QString &bindingFile);
    // Asks the running broker to read its password and ACL files again (SIGHUP).
    bool reload();
    // The running broker's process id, 0 when it is not running.
    qint64 processId() const;

    // The first start picks the ports (retrying on a clash); later starts reuse them, so
    // clients find the broker again at the same URI. Returns once the broker accepts.
    bool start();
    // Ends the broker (its clients see their connections close); start() brings it back.
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    quint16 tlsPort() const { return m_tlsPort; }
    quint16 webSocketPort() const { return m_wsPort; }
    // "tcp://127.0.0.1:<port>"
    QString uri() const;
    // "ssl://<host>:<tls port>"
    QString tlsUri(const QString &host = QStringLiteral("127.0.0.1")) const;
    QString errorString() const { return m_error; }
    // Everything the broker wrote so far (it logs every connect with client id and user name). A test that keeps
    // its event loop from running calls it now and then, so that the broker never waits on a full pipe.
    QString log();

private:
    bool writeConfig();
    bool writeUserBindings();
    bool writeOpenAcl();
    bool launch();
    bool waitUntilAccepting();

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_log;
    int m_logMark = 0; // where the output of the current run starts
    QString m_error;
    QString m_certFile;
    QString m_keyFile;
    QList<QPair<QString, QString>> m_users;
    QString m_passwordFile; // from useAccessFiles()
    QString m_aclFile;
    QString m_bindingFile; // from useAccessFiles(), or written for addUser()
    int m_messageSizeLimit = kMessageSizeLimit;
    quint16 m_port = 0;
    quint16 m_tlsPort = 0;
    quint16 m_wsPort = 0;
    bool m_webSockets = false;
    bool m_portsChosen = false;
};

} // namespace pelto::test

// Skips the test when mosquitto is not installed; in CI (CI set) a missing broker is a failure.
#define PELTO_REQUIRE_MOSQUITTO()                                                                                      \
    do {                                                                                                               \
        if (pelto::test::MosquittoBroker::binaryPath().isEmpty()) {                                                    \
            if (qEnvironmentVariableIsSet("CI"))                                                                       \
                QFAIL("mosquitto is not installed (scripts/install-deps.sh)");                                         \
            QSKIP("mosquitto is not installed");                                                                       \
        }                                                                                                              \
    } while (false)
