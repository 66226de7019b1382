// Two devices of one account in one class: Mia's program on a second computer (its own data root and home, its own
// sign-in) enters the lesson her first program is in. The newer device takes the class: the first is told that the
// account signed in on another device, its class window closes and it does not connect again, so the broker stops
// replacing one connection of hers by the other; the teacher sees one Mia all along and never sees her leave.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

// The broker's lines for a connection that a newer one with the same client id replaces: its own, or the one it
// writes when the plugin ends that connection for a newer one of another device (a DISCONNECT "administrative
// action", the older program's news that the account went on elsewhere).
const QString kReplacedLine = QStringLiteral("already connected, closing old connection");
const QString kEndedLine = QStringLiteral("been disconnected by administrative action");
// The plugin's line for a login of a session whose connection a newer one replaced.
const QString kKeptOutLine
    = QStringLiteral("pelto: refused login of username_student_%1: a newer connection of the user").arg(kMiaUid);
// Several times the class window's 2 s between reconnects: a program that still fought for the broker would
// connect again within it.
constexpr int kSettledMs = 8000;

int replacementsIn(const QString &brokerLog)
{
    return brokerLog.count(kReplacedLine) + brokerLog.count(kEndedLine);
}

int leavesOf(const QJsonObject &state, const QString &uid)
{
    return strings(state.value(QStringLiteral("presenceLeft"))).count(uid);
}

bool tileJoined(const QJsonObject &state, const QString &uid)
{
    return state.value(QStringLiteral("tiles"))
        .toObject()
        .value(uid)
        .toObject()
        .value(QStringLiteral("joined"))
        .toBool();
}

} // namespace

class TestTwoDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void newerDeviceTakesTheClass();

private:
    ClassServers m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_first;
    std::unique_ptr<Member> m_second;
};

void TestTwoDevices::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    pelto::test::trustTestCa();
    const QString failed = m_servers.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestTwoDevices::cleanupTestCase()
{
    m_servers.stop();
}

void TestTwoDevices::cleanup()
{
    showLogsOfFailedStep({m_teacher.get(), m_first.get(), m_second.get()});
    if (QTest::currentTestFailed())
        qWarning().noquote() << m_servers.brokerLog().right(6000);
    m_second.reset();
    m_first.reset();
    m_teacher.reset();
}

void TestTwoDevices::newerDeviceTakesTheClass()
{
    m_teacher = m_servers.startMember(QStringLiteral("teacher"), QStringLiteral("offscreen"));
    m_first = m_servers.startMember(QStringLiteral("student"), QStringLiteral("offscreen"));
    QVERIFY(m_teacher && m_first);
    Member *teacher = m_teacher.get();
    Member *first = m_first.get();
    const auto seesMia = [](const QJsonObject &s) { return inClassWith(s, kMiaUid); };
    const auto seesTeacher = [](const QJsonObject &s) { return inClassWith(s, kTeacherUid); };
    QVERIFY(seesMia(teacher->awaitState(QStringLiteral("mia-first-device"), seesMia)));
    QVERIFY(seesTeacher(first->awaitState(QStringLiteral("first-device-in"), seesTeacher)));
    const int leavesBefore = leavesOf(teacher->state(QStringLiteral("before-second-device")), kMiaUid);
    const int replacedBefore = replacementsIn(m_servers.brokerLog());

    // Mia starts the program on her second computer, which signs in anew and enters the same lesson.
    m_second = m_servers.startMember(QStringLiteral("student"), QStringLiteral("offscreen"), QStringLiteral("second"));
    QVERIFY(m_second);
    Member *second = m_second.get();
    QVERIFY(seesTeacher(second->awaitState(QStringLiteral("second-device-in"), seesTeacher)));

    // The first device is told (the account logged in on another device) and leaves the class; the program itself
    // stays, signed in.
    const auto closed = [](const QJsonObject &s) { return !s.value(QStringLiteral("classWindowOpen")).toBool(true); };
    QVERIFY(closed(first->awaitState(QStringLiteral("first-device-replaced"), closed)));
    // The main window's answer to being replaced (the program's message boxes are answered unseen here).
    QTRY_VERIFY_WITH_TIMEOUT(first->logged(QStringLiteral("slot_onKicked")), kArrivalMs);
    // On the broker's word, which ended that connection: a refused connect is never taken for it.
    QVERIFY(
        first->logged(QStringLiteral("newMqtt: the account connected on another device, no reconnect: the broker")));

    // Settled: for several reconnect intervals nothing replaces the second device's connection, the first one's
    // session is not tried again, and the teacher sees Mia present, never leaving.
    const QString logAtRest = m_servers.brokerLog();
    const int replaced = replacementsIn(logAtRest);
    const int keptOut = logAtRest.count(kKeptOutLine);
    QDeadlineTimer settled(kSettledMs);
    while (!settled.hasExpired()) {
        const QJsonObject s = teacher->state(QStringLiteral("settled"));
        QCOMPARE(leavesOf(s, kMiaUid), leavesBefore);
        QVERIFY(tileJoined(s, kMiaUid));
        QTest::qWait(100);
    }
    QCOMPARE(replacementsIn(m_servers.brokerLog()), replaced);
    QCOMPARE(m_servers.brokerLog().count(kKeptOutLine), keptOut);
    // One replacement in all: the second device's connection taking the first one's place.
    QCOMPARE(replaced - replacedBefore, 1);
    QVERIFY(keptOut <= 1);
    QVERIFY(closed(first->state(QStringLiteral("first-device-at-rest"))));

    // The class goes on with the second device.
    const QJsonObject chat = second->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!chat.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(teacher->awaitState(QStringLiteral("chat-from-second-device"),
                          [&](const QJsonObject &s) { return chatShows(s, chat); }),
        chat));
    const QJsonObject atEnd = teacher->state(QStringLiteral("end"));
    QCOMPARE(leavesOf(atEnd, kMiaUid), leavesBefore);
    QVERIFY(tileJoined(atEnd, kMiaUid));
    QVERIFY(second->state(QStringLiteral("end")).value(QStringLiteral("classWindowOpen")).toBool());

    QVERIFY(first->stop());
    QVERIFY(second->stop());
    QVERIFY(teacher->stop());
}

PELTO_QTEST_MAIN(TestTwoDevices)
#include "tst_twodevices.moc"
