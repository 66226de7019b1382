// Two class members in processes of their own see and hear each other through the private media
// server: test pattern and tone in, the pattern recognised in the decoded frames and the tone's level
// out; muting, leaving by a crash, a refused key and a media server restart. Every case runs for
// both engine kinds, each pair in a class room of its own, all at once on the one server.
#include "tests/support/MediaServer.h"
#include "tests/support/TestMain.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <map>
#include <memory>

using pelto::test::MediaServer;

namespace {

constexpr int kTeacher = 1001;
constexpr int kStudent = 2002;
constexpr int kJoinMs = 15000;

// What differs between the engine kinds: the class room each pair uses and the vendor's codes.
struct Kind
{
    int kind = 4;
    quint64 room = 0;
    int refusedKeyError = 0; // the error a member with a wrong channel key hears
    int droppedReason = 0; // the reason given for a member whose connection timed out
};

const Kind kKinds[] = {
    {4, 50001, 109, 1},
    {5, 50002, -3320, 1},
};

// One member's process and the lines it printed.
class Member
{
public:
    Member(const Kind &kind, const QString &serverUrl, const QString &key, int uid)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELTO_RTC_BACKEND"), QStringLiteral("webrtc"));
        env.insert(QStringLiteral("PELTO_MEDIA_SERVER"), serverUrl);
        env.insert(QStringLiteral("PELTO_MEDIA_SOURCE"), QStringLiteral("testpattern"));
        env.insert(QStringLiteral("PELTO_MEDIA_ICE_ADDRESS"), QLatin1String(MediaServer::kAddress));
        env.insert(QStringLiteral("PELTO_MEDIA_PLAYOUT"), QStringLiteral("0"));
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
        });
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(PELTO_LIVE_PEER_PATH),
            {QStringLiteral("--kind"), QString::number(kind.kind), QString::number(kind.room), key,
                QString::number(uid)});
    }
    ~Member()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    void send(const char *command) { m_process.write(command); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool said(const QString &line) const { return m_lines.contains(line); }
    // "frame <uid> <pattern> <latency> <count>" lines about one member.
    QList<QStringList> frames(int uid) const
    {
        QList<QStringList> out;
        for (const QString &line : m_lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 5 && parts[0] == QLatin1String("frame") && parts[1].toInt() == uid)
                out.append(parts);
        }
        return out;
    }
    bool sawPatternOf(int uid) const
    {
        for (const QStringList &frame : frames(uid)) {
            if (frame[2] == QLatin1String("1") && frame[3].toInt() >= 0)
                return true;
        }
        return false;
    }
    quint64 frameCount(int uid) const
    {
        const QList<QStringList> all = frames(uid);
        return all.isEmpty() ? 0 : all.last()[4].toULongLong();
    }
    int loudestLevelOf(int uid) const
    {
        int loudest = -1;
        for (const QString &line : m_lines) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 3 && parts[0] == QLatin1String("level") && parts[1].toInt() == uid)
                loudest = std::max(loudest, parts[2].toInt());
        }
        return loudest;
    }
    int count(const QString &prefix) const
    {
        int n = 0;
        for (const QString &line : m_lines)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // The latest of "joined", "rejoined" and "lost": whether the member is connected now.
    QString connection() const
    {
        for (auto it = m_lines.crbegin(); it != m_lines.crend(); ++it) {
            if (*it == QLatin1String("joined") || *it == QLatin1String("rejoined") || *it == QLatin1String("lost"))
                return *it;
        }
        return QString();
    }
    QString transcript() const { return m_lines.join(QLatin1Char('\n')).right(3000); }

private:
    QProcess m_process;
    QStringList m_lines;
};

QString freshKey()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

class TestLiveMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void membersSeeAndHearEachOther();
    void mutedVideoStopsTheOtherSidesFrames();
    void crashedMemberIsSeenLeaving();
    void wrongKeyIsRefused();
    void serverRestartEndsInLostAndRejoin();
    void cleanupTestCase();

private:
    // The pair of the kind of the current row.
    struct Pair
    {
        std::unique_ptr<Member> teacher;
        std::unique_ptr<Member> student;
    };
    static Kind currentKind();
    Pair &pair() { return m_pairs[currentKind().kind]; }
    bool createRooms();

    std::unique_ptr<MediaServer> m_server;
    QString m_key;
    std::map<int, Pair> m_pairs;
};

void TestLiveMedia::initTestCase_data()
{
    QTest::addColumn<int>("kind");
    for (const Kind &kind : kKinds)
        QTest::newRow(kind.kind == 4 ? "agora-kind" : "tencent-kind") << kind.kind;
}

Kind TestLiveMedia::currentKind()
{
    QFETCH_GLOBAL(int, kind);
    for (const Kind &one : kKinds) {
        if (one.kind == kind)
            return one;
    }
    return Kind();
}

bool TestLiveMedia::createRooms()
{
    for (const Kind &kind : kKinds) {
        if (!m_server->createRoom(kind.room, m_key))
            return false;
    }
    return true;
}

void TestLiveMedia::initTestCase()
{
    QString why;
    if (!MediaServer::enterPrivateNetwork(&why)) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    // Long enough that a member stalled by a loaded machine keeps its session, short enough to see a crash soon.
    m_server = std::make_unique<MediaServer>(10);
    if (!m_server->start()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(m_server->error()));
        QSKIP(qPrintable(m_server->error()));
    }
    m_key = freshKey();
    QVERIFY2(createRooms(), qPrintable(m_server->error()));
}

void TestLiveMedia::membersSeeAndHearEachOther()
{
    const Kind kind = currentKind();
    auto &teacher = pair().teacher;
    auto &student = pair().student;
    teacher = std::make_unique<Member>(kind, m_server->url(), m_key, kTeacher);
    student = std::make_unique<Member>(kind, m_server->url(), m_key, kStudent);
    QTRY_VERIFY2_WITH_TIMEOUT(teacher->said(QStringLiteral("joined")), qPrintable(teacher->transcript()), kJoinMs);
    QTRY_VERIFY2_WITH_TIMEOUT(student->said(QStringLiteral("joined")), qPrintable(student->transcript()), kJoinMs);
    QTRY_VERIFY_WITH_TIMEOUT(teacher->said(QStringLiteral("user-joined %1").arg(kStudent)), kJoinMs);
    QTRY_VERIFY_WITH_TIMEOUT(student->said(QStringLiteral("user-joined %1").arg(kTeacher)), kJoinMs);

    // Each recognises the other's pattern (the sender's colours and a readable time stamp) in
    // what it decoded, and hears the other's tone above silence.
    QTRY_VERIFY2_WITH_TIMEOUT(teacher->sawPatternOf(kStudent), qPrintable(teacher->transcript()), kJoinMs);
    QTRY_VERIFY2_WITH_TIMEOUT(student->sawPatternOf(kTeacher), qPrintable(student->transcript()), kJoinMs);
    QTRY_VERIFY_WITH_TIMEOUT(teacher->loudestLevelOf(kStudent) > 64, kJoinMs);
    QTRY_VERIFY_WITH_TIMEOUT(student->loudestLevelOf(kTeacher) > 64, kJoinMs);
    // Nobody is shown a picture as someone else's.
    QVERIFY(teacher->frames(kTeacher).isEmpty());
    QVERIFY(student->frames(kStudent).isEmpty());
}

void TestLiveMedia::mutedVideoStopsTheOtherSidesFrames()
{
    auto &teacher = pair().teacher;
    auto &student = pair().student;
    QVERIFY(teacher && student);
    teacher->send("video off\n");
    QTRY_VERIFY(teacher->said(QStringLiteral("ok")));
    // The student's level reports (five a second) are the clock: frames in flight may still land
    // during the first of them, none after.
    const int reportsBefore = student->count(QStringLiteral("level"));
    QTRY_VERIFY_WITH_TIMEOUT(student->count(QStringLiteral("level")) >= reportsBefore + 5, kJoinMs);
    const quint64 settled = student->frameCount(kTeacher);
    const int reportsSettled = student->count(QStringLiteral("level"));
    QTRY_VERIFY_WITH_TIMEOUT(student->count(QStringLiteral("level")) >= reportsSettled + 10, kJoinMs);
    QCOMPARE(student->frameCount(kTeacher), settled);
    // The other direction keeps flowing.
    const quint64 teacherSaw = teacher->frameCount(kStudent);
    QTRY_VERIFY_WITH_TIMEOUT(teacher->frameCount(kStudent) > teacherSaw, kJoinMs);

    teacher->send("video on\n");
    QTRY_VERIFY_WITH_TIMEOUT(student->frameCount(kTeacher) > settled, kJoinMs);
}

void TestLiveMedia::crashedMemberIsSeenLeaving()
{
    const Kind kind = currentKind();
    auto &teacher = pair().teacher;
    auto &student = pair().student;
    QVERIFY(teacher && student);
    student->kill();
    // The media server drops a member whose session went silent after its time-out (10 s here).
    QTRY_VERIFY2_WITH_TIMEOUT(teacher->said(QStringLiteral("user-offline %1 %2").arg(kStudent).arg(kind.droppedReason)),
        qPrintable(teacher->transcript()), 30000);
    student.reset();
}

void TestLiveMedia::wrongKeyIsRefused()
{
    const Kind kind = currentKind();
    auto &teacher = pair().teacher;
    Member stranger(kind, m_server->url(), freshKey(), 3003);
    QTRY_VERIFY2_WITH_TIMEOUT(stranger.said(QStringLiteral("error %1").arg(kind.refusedKeyError)),
        qPrintable(stranger.transcript()), kJoinMs);
    QVERIFY(!stranger.said(QStringLiteral("joined")));
    QVERIFY(!teacher->said(QStringLiteral("user-joined 3003")));
}

void TestLiveMedia::serverRestartEndsInLostAndRejoin()
{
    const Kind kind = currentKind();
    auto &teacher = pair().teacher;
    auto &student = pair().student;
    QVERIFY(teacher);
    // Each row restarts the server once more: count this restart's lines only, from a connected
    // member (one whose session a loaded machine let time out is rejoining first).
    QTRY_VERIFY2_WITH_TIMEOUT(
        teacher->connection() != QLatin1String("lost"), qPrintable(teacher->transcript()), kJoinMs);
    const int lostBefore = teacher->count(QStringLiteral("lost"));
    const int rejoinedBefore = teacher->count(QStringLiteral("rejoined"));
    m_server->stop();
    QTRY_VERIFY2_WITH_TIMEOUT(
        teacher->count(QStringLiteral("lost")) > lostBefore, qPrintable(teacher->transcript()), kJoinMs);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QVERIFY2(createRooms(), qPrintable(m_server->error()));
    QTRY_VERIFY2_WITH_TIMEOUT(
        teacher->count(QStringLiteral("rejoined")) > rejoinedBefore, qPrintable(teacher->transcript()), kJoinMs);
    // And the media flows again to a member who joins afterwards.
    student = std::make_unique<Member>(kind, m_server->url(), m_key, kStudent);
    QTRY_VERIFY2_WITH_TIMEOUT(student->sawPatternOf(kTeacher), qPrintable(student->transcript()), kJoinMs);
}

void TestLiveMedia::cleanupTestCase()
{
    m_pairs.clear();
    m_server.reset();
}

PELTO_QTEST_GUILESS_MAIN(TestLiveMedia)
#include "tst_livemedia.moc"
