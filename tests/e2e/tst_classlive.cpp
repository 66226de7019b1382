// The class on live media: a teacher's and a student's program through a private media server (the live
// engine), where the engine itself learns of a member that ended only after the server's session time-out.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/MediaServer.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;
using pelto::test::MediaServer;

// A member that ended without leaving the room stays in it this long: far longer than the test runs, so a tile
// that shows her gone was told so by the class's presence, never by the media server's time-out.
constexpr int kSessionTimeoutSeconds = 3600;

} // namespace

class TestClassLive : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void leaverShownGone();

private:
    std::unique_ptr<MediaServer> m_media;
    ClassServers m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
};

void TestClassLive::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QString why;
    if (!MediaServer::enterPrivateNetwork(&why)) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(why));
        QSKIP(qPrintable(why));
    }
    m_media = std::make_unique<MediaServer>(kSessionTimeoutSeconds);
    if (!m_media->start()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL(qPrintable(m_media->error()));
        QSKIP(qPrintable(m_media->error()));
    }
    // The members' engines run on the live back-end with the test pattern and tone, playing out nothing.
    qputenv("PELTO_RTC_BACKEND", "webrtc");
    qputenv("PELTO_MEDIA_SOURCE", "testpattern");
    qputenv("PELTO_MEDIA_ICE_ADDRESS", MediaServer::kAddress);
    qputenv("PELTO_MEDIA_PLAYOUT", "0");
    const QString failed = m_servers.start(kClassId, m_media->url(), m_media->roomKey());
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestClassLive::cleanupTestCase()
{
    m_servers.stop();
    m_media.reset();
}

void TestClassLive::cleanup()
{
    showLogsOfFailedStep({m_teacher.get(), m_student.get()});
    m_student.reset();
    m_teacher.reset();
}

void TestClassLive::leaverShownGone()
{
    const auto tileOf
        = [](const QJsonObject &s) { return s.value(QStringLiteral("tiles")).toObject().value(kMiaUid).toObject(); };
    const auto live = [&](const QJsonObject &s) {
        const QJsonObject tile = tileOf(s);
        return tile.value(QStringLiteral("joined")).toBool() && !tile.value(QStringLiteral("videoMuted")).toBool(true);
    };
    const auto gone = [&](const QJsonObject &s) {
        const QJsonObject tile = tileOf(s);
        return !tile.value(QStringLiteral("joined")).toBool(true) && tile.value(QStringLiteral("videoMuted")).toBool()
            && tile.value(QStringLiteral("alert")).toString().startsWith(QStringLiteral("Mia"));
    };
    m_teacher = m_servers.startMember(QStringLiteral("teacher"), QStringLiteral("offscreen"));
    QVERIFY(m_teacher);
    m_student = m_servers.startMember(QStringLiteral("student"), QStringLiteral("offscreen"));
    QVERIFY(m_student);
    // The student's picture reaches the teacher's tile through the media server.
    QVERIFY2(live(m_teacher->awaitState(QStringLiteral("live-tile"), live)),
        qPrintable(QJsonDocument(tileOf(m_teacher->recorded(QStringLiteral("live-tile")))).toJson()));

    // Both in the class channel, where the leave is told.
    const auto present = [](const QString &other) {
        return [other](
                   const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceJoined"))).contains(other); };
    };
    QVERIFY(present(kMiaUid)(m_teacher->awaitState(QStringLiteral("present"), present(kMiaUid))));
    QVERIFY(present(kTeacherUid)(m_student->awaitState(QStringLiteral("present"), present(kTeacherUid))));

    // Ended by SIGTERM: the media server keeps the student's session, the class's presence says at once that it
    // left, and the tile shows it gone.
    QVERIFY(m_student->terminate());
    QVERIFY2(gone(m_teacher->awaitState(QStringLiteral("gone-tile"), gone)),
        qPrintable(QJsonDocument(tileOf(m_teacher->recorded(QStringLiteral("gone-tile")))).toJson()));
    QVERIFY(m_teacher->stop());
}

PELTO_QTEST_MAIN(TestClassLive)
#include "tst_classlive.moc"
