/*
 * Checks which folder LocalSocketDir picks for local sockets and when it agrees to listen there. A
 * private XDG_RUNTIME_DIR is used as it is; otherwise a folder named pelto- plus the user id is
 * made under TMPDIR, and an unsuitable entry at that name leads to an empty path and no server.
 * The folder tests steer this by swapping the environment through ScopedEnv and read the log
 * through MessageCapture, while the socket tests keep the real environment. Cases with a foreign
 * owner need root and are skipped without it.
 */
#include "core/LocalCmdFrame.h"
#include "core/LocalSocketDir.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 65534; // "nobody"

// Runs a test with other XDG_RUNTIME_DIR and TMPDIR values, and puts the old ones back.
class ScopedEnv
{
public:
    // The old values are read in the initializer list, before the body overwrites them. An empty
    // argument means that the variable is not set. The change holds for the whole process, so make
    // temporary folders before a ScopedEnv: QTemporaryDir finds its place through TMPDIR too.
    ScopedEnv(const QByteArray &runtime, const QByteArray &tmp)
        : m_runtime(qgetenv("XDG_RUNTIME_DIR"))
        , m_tmp(qgetenv("TMPDIR"))
        , m_hadTmp(qEnvironmentVariableIsSet("TMPDIR"))
    {
        set("XDG_RUNTIME_DIR", runtime);
        set("TMPDIR", tmp);
    }
    ~ScopedEnv()
    {
        set("XDG_RUNTIME_DIR", m_runtime);
        // An unset TMPDIR and an empty one both read as empty bytes, so the flag decides which of
        // the two comes back.
        if (m_hadTmp)
            qputenv("TMPDIR", m_tmp);
        else
            qunsetenv("TMPDIR");
    }

private:
    static void set(const char *name, const QByteArray &value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QByteArray m_runtime;
    QByteArray m_tmp;
    bool m_hadTmp;
};

// Uses lstat, so a symbolic link is reported as a link and not as its target. If the call fails,
// the zeroed struct is returned, which is neither a folder nor a socket.
struct stat statOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

bool isPrivateFolderOfMine(const QString &path)
{
    const struct stat st = statOf(path);
    // The mask takes in the set-id and sticky bits, so the mode has to be exactly 0700; 0755 and
    // 01700 both fail.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07777) == 0700;
}

} // namespace

class TestLocalSocketDir : public QObject
{
    Q_OBJECT
private slots:
    void runtimeFolderWhenPrivate();
    void ownFolderOtherwise_data();
    void ownFolderOtherwise();
    void unsafeOwnFolderRefused_data();
    void unsafeOwnFolderRefused();
    void foreignSocketRefused();
    void staleSocketOfMineReplaced();
    void exitingServerGivesWay();
};

void TestLocalSocketDir::runtimeFolderWhenPrivate()
{
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScopedEnv env(QFile::encodeName(runtime.path()), QByteArray());
    QCOMPARE(LocalSocketDir::path(), runtime.path());
    QCOMPARE(LocalCmdFrame::serverPath(), runtime.path() + QLatin1Char('/') + LocalCmdFrame::serverName());
}

void TestLocalSocketDir::ownFolderOtherwise_data()
{
    QTest::addColumn<QString>("runtimeMode"); // empty: XDG_RUNTIME_DIR not set
    QTest::addColumn<bool>("warned");
    QTest::newRow("no runtime folder") << QString() << false;
    QTest::newRow("runtime folder open to others") << QStringLiteral("0755") << true;
}

void TestLocalSocketDir::ownFolderOtherwise()
{
    QFETCH(QString, runtimeMode);
    QFETCH(bool, warned);
    QTemporaryDir tmp;
    QTemporaryDir runtime;
    // The mode is octal text: "0755" read in base 8 gives rwxr-xr-x, which lets others in.
    if (!runtimeMode.isEmpty())
        QCOMPARE(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(runtimeMode.toUInt(nullptr, 8))), 0);
    ScopedEnv env(
        runtimeMode.isEmpty() ? QByteArray() : QFile::encodeName(runtime.path()), QFile::encodeName(tmp.path()));

    pelto::test::MessageCapture capture;
    const QString expected = tmp.path() + QStringLiteral("/pelto-%1").arg(::getuid());
    QCOMPARE(LocalSocketDir::path(), expected);
    QVERIFY(isPrivateFolderOfMine(expected));
    // Compared with the flag, not just verified, so the row without a runtime folder also proves
    // that this warning stayed away.
    QCOMPARE(capture.contains(QStringLiteral("open to other users")), warned);
    // The second call finds the folder it made.
    QCOMPARE(LocalSocketDir::socketPath(QStringLiteral("x")), expected + QStringLiteral("/x"));
}

void TestLocalSocketDir::unsafeOwnFolderRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");
    QTest::newRow("folder of another user") << "foreign"
                                            << "belongs to user 65534; refused";
    QTest::newRow("link to a folder") << "link"
                                      << "is not a folder; refused";
    QTest::newRow("plain file") << "file"
                                << "is not a folder; refused";
}

void TestLocalSocketDir::unsafeOwnFolderRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    QTemporaryDir tmp;
    QTemporaryDir elsewhere;
    ScopedEnv env(QByteArray(), QFile::encodeName(tmp.path()));
    const QString own = tmp.path() + QStringLiteral("/pelto-%1").arg(::getuid());
    const QByteArray native = QFile::encodeName(own);
    if (kind == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(own));
        QVERIFY(QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (::chown(native.constData(), kOtherUser, kOtherUser) != 0)
            QSKIP("giving a folder to another user needs root");
    } else if (kind == QLatin1String("link")) {
        // The target is a real folder of this user, so a check that followed the link would accept
        // it.
        QVERIFY(QFile::link(elsewhere.path(), own));
    } else {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    pelto::test::MessageCapture capture;
    // An empty path means refusal. listen() is then given what socketPath() makes of it and must
    // return false instead of starting somewhere else.
    QCOMPARE(LocalSocketDir::path(), QString());
    QVERIFY2(capture.contains(logged), qPrintable(capture.text()));

    // No server listens then, and it says so.
    QLocalServer server;
    QVERIFY(!LocalSocketDir::listen(&server, LocalSocketDir::socketPath(QStringLiteral("s")), "test server"));
    QVERIFY(capture.contains(QStringLiteral("test server: no private folder for its socket")));
    QVERIFY(!server.isListening());
}

void TestLocalSocketDir::foreignSocketRefused()
{
    // The process id in the name keeps test runs side by side from meeting on one socket.
    const QString path
        = LocalSocketDir::socketPath(QStringLiteral("foreign-%1").arg(QCoreApplication::applicationPid()));
    QVERIFY(!path.isEmpty());
    // A socket that another user put there first (the folder was open once, or root did it).
    QLocalServer planted;
    QVERIFY(planted.listen(path));
    if (::chown(QFile::encodeName(path).constData(), kOtherUser, kOtherUser) != 0)
        QSKIP("giving a socket to another user needs root");

    pelto::test::MessageCapture capture;
    QLocalServer server;
    // Listening must fail although root could remove the file. A replacement would belong to this
    // user, so the owner checked at the end shows that the planted socket is still there.
    QVERIFY(!LocalSocketDir::listen(&server, path, "test server"));
    QVERIFY2(capture.contains(QStringLiteral("is a socket of user 65534; refused")), qPrintable(capture.text()));
    QVERIFY(capture.contains(QStringLiteral("test server: not listening on ")));
    // The foreign file is left alone.
    QCOMPARE(statOf(path).st_uid, kOtherUser);
}

// Binding to a path that exists fails, so listen() has to clear the leftover first; a plain file
// is enough to stand in for it.
void TestLocalSocketDir::staleSocketOfMineReplaced()
{
    const QString path = LocalSocketDir::socketPath(QStringLiteral("stale-%1").arg(QCoreApplication::applicationPid()));
    {
        QFile file(path); // what a program that died may leave
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QLocalServer server;
    QVERIFY(LocalSocketDir::listen(&server, path, "test server"));
    QVERIFY(S_ISSOCK(statOf(path).st_mode));
    QCOMPARE(statOf(path).st_mode & 077, mode_t(0));
    QLocalSocket client;
    client.connectToServer(path);
    QVERIFY(client.waitForConnected(2000));
    // The client can be connected before the server has accepted it, so the server needs a wait of
    // its own before there is a pending connection whose peer can be checked.
    QVERIFY(server.waitForNewConnection(2000));
    QVERIFY(LocalSocketDir::isPeerOfSameUser(server.nextPendingConnection()->socketDescriptor()));
}

void TestLocalSocketDir::exitingServerGivesWay()
{
    // An instance still shutting down holds the name; the new one takes it over.
    const QString path = LocalSocketDir::socketPath(QStringLiteral("live-%1").arg(QCoreApplication::applicationPid()));
    QLocalServer exiting;
    QVERIFY(LocalSocketDir::listen(&exiting, path, "exiting"));
    QLocalServer newcomer;
    // The first server is still open, yet the path now leads to the socket of the second. The
    // client therefore reaches newcomer, and exiting has no connection waiting.
    QVERIFY(LocalSocketDir::listen(&newcomer, path, "newcomer"));
    QLocalSocket client;
    client.connectToServer(path);
    QVERIFY(client.waitForConnected(2000));
    QVERIFY(newcomer.waitForNewConnection(2000));
    QVERIFY(!exiting.hasPendingConnections());
}

PELTO_QTEST_GUILESS_MAIN(TestLocalSocketDir)
#include "tst_localsocketdir.moc"
