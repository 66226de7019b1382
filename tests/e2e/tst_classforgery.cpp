// A class with a hostile member: Leo, a student of the lesson, signs classroom messages with the teacher's
// id, the service's id and Mia's id, or with his own id followed by an escaped NUL and another id, with
// service ids configured and without. The broker refuses every one of them (and logs it), so neither the
// teacher's nor Mia's program obeys; the same commands from the true teacher and service still work. His
// retained leave is refused, so it does not greet Mia when she enters again; his many logins and a loop of
// wrong passwords leave the class alone and cost the broker only his last few sessions. A second login of
// Mia (another device) while she is in class does not cut her program off.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

// A lesson of the teacher with Mia and Leo.
const QString kLesson = QStringLiteral("50131");
const QString kLeoUid = QStringLiteral("20002");
const QString kServiceUid = QStringLiteral("800001");

QString classTopic()
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kLesson);
}

QString peerTopic(const QString &uid)
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(uid, kLesson);
}

QByteArray envelope(int type, const QString &sender, const QJsonObject &data)
{
    static int sequence = 0;
    return QJsonDocument(QJsonObject {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), ++sequence},
                             {QStringLiteral("type"), type}, {QStringLiteral("src"), sender == kTeacherUid ? 0 : 1},
                             {QStringLiteral("sender"), sender},
                             {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                             {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

QJsonObject with(QJsonObject o, const QJsonObject &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

struct Forged
{
    QString what;
    QString topic;
    int type;
    QString sender;
    QJsonObject data;
};

// Every command a member must not be able to give, each signed with an id that is not the writer's.
QList<Forged> forgedCommands()
{
    const QJsonObject cls {{QStringLiteral("classid"), kLesson}};
    return {
        {"kick-out as the service", classTopic(), 130, kServiceUid, {{QStringLiteral("class_id"), kLesson}}},
        {"kick-out as the teacher", classTopic(), 130, kTeacherUid, {{QStringLiteral("class_id"), kLesson}}},
        {"teacher's restart as the service", peerTopic(kTeacherUid), 602, kServiceUid,
            with(cls, {{"type", 3}, {"uid", kTeacherUid}, {"msg", "again"}})},
        {"Mia's restart as the service", peerTopic(kMiaUid), 602, kServiceUid,
            with(cls, {{"type", 3}, {"uid", kMiaUid}, {"msg", "again"}})},
        {"engine switch as the service", classTopic(), 682, kServiceUid,
            {{"sdk_type", 5}, {"class_id", kLesson}, {"uuid", "forged"}, {"class_begin_time", "0"}}},
        {"notice to the teacher as the service", peerTopic(kTeacherUid), 601, kServiceUid,
            with(cls, {{"uid", kTeacherUid}, {"level", 1}, {"content", "forged notice"}})},
        {"class cancelled as the service", classTopic(), 631, kServiceUid,
            {{"content_cn", "forged"}, {"content_en", "forged"}, {"class_id", kLesson}}},
        {"Mia's camera switch as the service", peerTopic(kMiaUid), 605, kServiceUid,
            with(cls,
                {{"uid", kMiaUid}, {"deviceType", 3}, {"deviceId", "x"}, {"deviceName", "x"},
                    {"alertMsg", "forged device alert"}})},
        {"award mode as the teacher", classTopic(), 410, kTeacherUid, with(cls, {{"type", 1}})},
        {"Mia's microphone off as the teacher", classTopic(), 402, kTeacherUid,
            with(cls, {{"type", 2}, {"uid", kMiaUid}, {"enabled", 0}})},
        {"an award for Mia as the teacher", classTopic(), 405, kTeacherUid,
            with(cls, {{"tid", kTeacherUid}, {"sids", QJsonArray {kMiaUid}}, {"awardid", 4}})},
        {"a video for Mia as the teacher", classTopic(), 501, kTeacherUid,
            with(cls, {{"type", 5}, {"mid", "701"}, {"videoid", "1"}, {"video", "x.mp4"}, {"name", "forged"}})},
        {"the teacher's page cleared as the teacher", classTopic(), 303, kTeacherUid,
            with(cls, {{"mtlid", "701"}, {"toPage", 1}})},
        {"Mia's leave as Mia", classTopic(), 112, kMiaUid, cls},
    };
}

QStringList unitsOf(const QJsonObject &state, const QString &owner)
{
    QStringList out;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        if (v.toObject().value(QStringLiteral("owner")).toString() == owner)
            out << v.toObject().value(QStringLiteral("color")).toString();
    }
    return out;
}

} // namespace

class TestClassForgery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void forgingMemberRefused();
    void secondLoginKeepsTheClass();
    void retainedLeaveRefused();
    void manySessionsLeaveTheClassAlone();
    // Last: its second row restarts the servers without service ids.
    void escapedNulRefused_data();
    void escapedNulRefused();

private:
    // Both members in the lesson, each seeing the other; false when they did not get there.
    bool startClass();
    // A REST login of a student (name, password digest) as another device does it; the session cookie.
    QString loginStudent(const QString &name, const QString &digest);
    QJsonArray dialogsOf(Member *member);
    // Leo's session cookie, once the broker takes it; empty on failure.
    QString loginLeo();
    // The service's own account reading the class topic and both members' peer topics: what got through.
    std::unique_ptr<pelto::test::MqttTestPeer> serviceWitness();

    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
    ClassServers m_servers;
};

void TestClassForgery::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    pelto::test::trustTestCa();
    const QString failed = m_servers.start(kLesson);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestClassForgery::cleanupTestCase()
{
    m_servers.stop();
}

void TestClassForgery::cleanup()
{
    showLogsOfFailedStep({m_teacher.get(), m_student.get()});
    m_student.reset();
    m_teacher.reset();
}

bool TestClassForgery::startClass()
{
    m_teacher = m_servers.startMember(QStringLiteral("teacher"), QStringLiteral("offscreen"));
    m_student = m_servers.startMember(QStringLiteral("student"), QStringLiteral("offscreen"));
    if (!m_teacher || !m_student)
        return false;
    const auto sees
        = [](const QString &other) { return [other](const QJsonObject &s) { return inClassWith(s, other); }; };
    return sees(kMiaUid)(m_teacher->awaitState(QStringLiteral("joined"), sees(kMiaUid)))
        && sees(kTeacherUid)(m_student->awaitState(QStringLiteral("joined"), sees(kTeacherUid)));
}

QString TestClassForgery::loginStudent(const QString &name, const QString &digest)
{
    const QSettings dev(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"), QSettings::IniFormat);
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("username"), name);
    form.addQueryItem(QStringLiteral("password"), digest);
    QNetworkRequest request(QUrl(dev.value(QStringLiteral("api_server")).toString() + "/PTV1/PcStudents/login"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!finished.wait(kAnswerMs))
        return {};
    reply->deleteLater();
    for (const QNetworkCookie &cookie :
        reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>()) {
        if (cookie.name() == "PHPSESSID")
            return QString::fromLatin1(cookie.value());
    }
    return {};
}

QJsonArray TestClassForgery::dialogsOf(Member *member)
{
    return member->ask(QStringLiteral("dialogs")).value(QStringLiteral("detail")).toObject().value("dialogs").toArray();
}

void TestClassForgery::forgingMemberRefused()
{
    QVERIFY(startClass());
    Member *teacher = m_teacher.get();
    Member *student = m_student.get();

    // Something on the board that a forged page clear would take away.
    teacher->ask(QStringLiteral("stroke #e53935 0"));
    QVERIFY(!unitsOf(student->awaitState(QStringLiteral("stroke"),
                         [](const QJsonObject &s) { return !unitsOf(s, kTeacherUid).isEmpty(); }),
        kTeacherUid)
                 .isEmpty());
    const QJsonArray teacherDialogs = dialogsOf(teacher);
    const QJsonArray studentDialogs = dialogsOf(student);

    // ---- Leo, a student of the lesson, logs in and writes as the others ----
    const QString leoCookie
        = loginStudent(QStringLiteral("15500000002"), QStringLiteral("c187ce50a3c7f95706ee25f39dd6de43"));
    QVERIFY(!leoCookie.isEmpty());
    pelto::test::MqttTestPeer leo(QStringLiteral("client_student_") + kLeoUid);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return leo.connectTo(
                         m_servers.brokerUri(), QStringLiteral("username_student_") + kLeoUid, leoCookie);
                 },
                 kArrivalMs),
        qPrintable(leo.errorString()));
    const int logMark = m_servers.brokerLog().size();
    const QList<Forged> forged = forgedCommands();
    for (const Forged &f : forged)
        QVERIFY2(leo.publish(f.topic, envelope(f.type, f.sender, f.data), 1), qPrintable(f.what));
    // Then a presence of his own: once both see it, everything before it was handled or never came.
    QVERIFY(leo.publish(classTopic(), envelope(111, kLeoUid, {{QStringLiteral("classid"), kLesson}}), 1));
    const auto seesLeo
        = [](const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceJoined"))).contains(kLeoUid); };
    QVERIFY(seesLeo(teacher->awaitState(QStringLiteral("leo-joined"), seesLeo)));
    QVERIFY(seesLeo(student->awaitState(QStringLiteral("leo-joined"), seesLeo)));

    // Nobody obeyed: a restart would have ended a program after its 5 s delay, so the look comes after it.
    QTest::qWait(6000);
    for (Member *member : {teacher, student}) {
        const QJsonObject s
            = member->ask(QStringLiteral("state after-forgery")).value(QStringLiteral("detail")).toObject();
        QVERIFY2(s.value(QStringLiteral("classWindowOpen")).toBool(), "a forged kick-out or cancel closed the class");
        QCOMPARE(s.value(QStringLiteral("engineKind")).toInt(), 1);
        QCOMPARE(unitsOf(s, kTeacherUid).size(), 1);
        QVERIFY(!strings(s.value(QStringLiteral("presenceLeft"))).contains(kMiaUid));
    }
    const QJsonObject mia = student->recorded(QStringLiteral("after-forgery"));
    QVERIFY(!mia.value(QStringLiteral("micMutedByTeacher")).toBool());
    QVERIFY(mia.value(QStringLiteral("mode")).toInt() != 1);
    QVERIFY(mia.value(QStringLiteral("lastAwardId")).toString().isEmpty());
    QVERIFY(!mia.value(QStringLiteral("video")).toObject().value(QStringLiteral("playerOpen")).toBool());
    QCOMPARE(dialogsOf(teacher), teacherDialogs);
    QCOMPARE(dialogsOf(student), studentDialogs);

    // The broker refused each one and said so, naming the writer and the id it is bound to.
    const QString refusal
        = QStringLiteral("pelto: refused a message of username_student_%1 (user username_student_%1, id %1)")
              .arg(kLeoUid);
    QTRY_COMPARE_WITH_TIMEOUT(m_servers.brokerLog().mid(logMark).count(refusal), forged.size(), kArrivalMs);
    leo.disconnectFrom();

    // ---- the same commands from the true teacher and service still work ----
    teacher->ask(QStringLiteral("mode award"));
    QCOMPARE(student
                 ->awaitState(QStringLiteral("award-mode"),
                     [](const QJsonObject &s) { return s.value(QStringLiteral("mode")).toInt() == 1; })
                 .value(QStringLiteral("mode"))
                 .toInt(),
        1);
    pelto::test::MqttTestPeer service(QStringLiteral("e2e-service"));
    QVERIFY2(service.connectTo(m_servers.brokerUri(), m_servers.serviceUser(), m_servers.servicePassword()),
        qPrintable(service.errorString()));
    QVERIFY(service.publish(classTopic(),
        envelope(682, kServiceUid,
            {{"sdk_type", 5}, {"class_id", kLesson}, {"uuid", "true-switch"}, {"class_begin_time", "0"}}),
        1));
    const auto onKind5 = [](const QJsonObject &s) { return s.value(QStringLiteral("engineKind")).toInt() == 5; };
    QCOMPARE(teacher->awaitState(QStringLiteral("engine-5"), onKind5).value(QStringLiteral("engineKind")).toInt(), 5);
    QCOMPARE(student->awaitState(QStringLiteral("engine-5"), onKind5).value(QStringLiteral("engineKind")).toInt(), 5);
    QVERIFY(service.publish(classTopic(), envelope(130, kServiceUid, {{"class_id", kLesson}}), 1));
    const auto closed = [](const QJsonObject &s) { return !s.value(QStringLiteral("classWindowOpen")).toBool(true); };
    QVERIFY(closed(student->awaitState(QStringLiteral("kicked"), closed)));
    // The service writes as its own id only.
    const int serviceMark = m_servers.brokerLog().size();
    QVERIFY(service.publish(classTopic(), envelope(410, kTeacherUid, {{"type", 0}, {"classid", kLesson}}), 1));
    QTRY_VERIFY_WITH_TIMEOUT(
        m_servers.brokerLog()
            .mid(serviceMark)
            .contains(QStringLiteral("(user %1, id %2)").arg(m_servers.serviceUser(), kServiceUid)),
        kArrivalMs);
    service.disconnectFrom();
}

void TestClassForgery::secondLoginKeepsTheClass()
{
    QVERIFY(startClass());
    Member *teacher = m_teacher.get();
    Member *student = m_student.get();
    const int joinsBefore = joinsOf(teacher->state(QStringLiteral("before")), kMiaUid);

    // Mia signs in once more, on another device (a parent's): her running class goes on.
    const QString other
        = loginStudent(QStringLiteral("15500000001"), QStringLiteral("e00246c38c03d2e2832c092e44944517"));
    QVERIFY(!other.isEmpty());
    const QJsonObject chat = student->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!chat.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(teacher->awaitState(QStringLiteral("chat-after-second-login"),
                          [&](const QJsonObject &s) { return chatShows(s, chat); }),
        chat));

    // The other device reaches the broker too and takes Mia's place there (one connection a user, the newest
    // wins): the broker tells her program so, which closes its class and stays out, instead of taking the
    // broker back. Her own session is refused once at most, and only as kept out for the newer connection: the
    // API server still knows it, and the broker keeping it out is what shows another device holds the account.
    const int logMark = m_servers.brokerLog().size();
    {
        pelto::test::MqttTestPeer parent(QStringLiteral("client_parent"));
        QVERIFY2(parent.connectTo(m_servers.brokerUri(), QStringLiteral("username_student_") + kMiaUid, other),
            qPrintable(parent.errorString()));
        const auto closed
            = [](const QJsonObject &s) { return !s.value(QStringLiteral("classWindowOpen")).toBool(true); };
        QVERIFY(closed(student->awaitState(QStringLiteral("mia-replaced"), closed)));
        QTRY_VERIFY_WITH_TIMEOUT(student->logged(QStringLiteral("slot_onKicked")), kArrivalMs);
        parent.disconnectFrom();
    }
    const QString afterMark = m_servers.brokerLog().mid(logMark);
    const int keptOut = afterMark.count(
        QStringLiteral("refused login of username_student_%1: a newer connection of the user replaced").arg(kMiaUid));
    QVERIFY(keptOut <= 1);
    QCOMPARE(afterMark.count(QStringLiteral("refused login")), keptOut);
    QCOMPARE(joinsOf(teacher->state(QStringLiteral("after")), kMiaUid), joinsBefore);

    QVERIFY(student->stop());
    QVERIFY(teacher->stop());
}

QString TestClassForgery::loginLeo()
{
    const QString cookie
        = loginStudent(QStringLiteral("15500000002"), QStringLiteral("c187ce50a3c7f95706ee25f39dd6de43"));
    if (cookie.isEmpty())
        return {};
    // The broker reads the login's files when their signal comes through.
    const bool taken = QTest::qWaitFor(
        [&] {
            pelto::test::MqttTestPeer probe(QStringLiteral("client_probe"));
            const bool in
                = probe.connectTo(m_servers.brokerUri(), QStringLiteral("username_student_") + kLeoUid, cookie);
            probe.disconnectFrom();
            return in;
        },
        kArrivalMs);
    return taken ? cookie : QString();
}

std::unique_ptr<pelto::test::MqttTestPeer> TestClassForgery::serviceWitness()
{
    auto witness = std::make_unique<pelto::test::MqttTestPeer>(QStringLiteral("e2e-witness"));
    if (!witness->connectTo(m_servers.brokerUri(), m_servers.serviceUser(), m_servers.servicePassword()))
        return nullptr;
    for (const QString &topic : {classTopic(), peerTopic(kTeacherUid), peerTopic(kMiaUid)}) {
        if (!witness->subscribe(topic, 1))
            return nullptr;
    }
    return witness;
}

void TestClassForgery::retainedLeaveRefused()
{
    const QString publisher = QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub"));
    if (publisher.isEmpty())
        QSKIP("mosquitto_pub is not installed");
    QVERIFY(startClass());
    const QString leoCookie = loginLeo();
    QVERIFY(!leoCookie.isEmpty());
    const int logMark = m_servers.brokerLog().size();

    // Leo says he left, as himself but retained, on the class topic and on Mia's peer topic: kept, it would
    // show him gone to everyone who subscribes later, at every re-entry.
    const QByteArray leave = envelope(112, kLeoUid, {{QStringLiteral("classid"), kLesson}});
    for (const QString &topic : {classTopic(), peerTopic(kMiaUid)}) {
        QProcess leo;
        leo.start(publisher,
            {QStringLiteral("-p"), QString::number(m_servers.brokerPort()), QStringLiteral("-u"),
                QStringLiteral("username_student_") + kLeoUid, QStringLiteral("-P"), leoCookie, QStringLiteral("-q"),
                QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("-t"), topic, QStringLiteral("-m"),
                QString::fromUtf8(leave)});
        QVERIFY(leo.waitForFinished(kAnswerMs));
    }
    const QRegularExpression refusal(
        QStringLiteral("\\(user username_student_%1, id %1\\) on tp/pelto/signal/[^\\n]*: retained").arg(kLeoUid));
    QTRY_COMPARE_WITH_TIMEOUT(m_servers.brokerLog().mid(logMark).count(refusal), 2, kArrivalMs);

    // Mia enters again; then Leo announces himself, and once she sees him, nothing said he left.
    m_student.reset();
    m_student = m_servers.startMember(QStringLiteral("student"), QStringLiteral("offscreen"));
    QVERIFY(m_student);
    const auto seesTeacher = [](const QJsonObject &s) { return inClassWith(s, kTeacherUid); };
    QVERIFY(seesTeacher(m_student->awaitState(QStringLiteral("again"), seesTeacher)));
    const auto witness = serviceWitness();
    QVERIFY(witness);
    pelto::test::MqttTestPeer leo(QStringLiteral("client_leo"));
    QVERIFY(leo.connectTo(m_servers.brokerUri(), QStringLiteral("username_student_") + kLeoUid, leoCookie));
    const QByteArray join = envelope(111, kLeoUid, {{QStringLiteral("classid"), kLesson}});
    QVERIFY(leo.publish(classTopic(), join, 1));
    const auto seesLeo
        = [](const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceJoined"))).contains(kLeoUid); };
    const QJsonObject mia = m_student->awaitState(QStringLiteral("leo-joined"), seesLeo);
    QVERIFY(seesLeo(mia));
    QVERIFY(!strings(mia.value(QStringLiteral("presenceLeft"))).contains(kLeoUid));
    // The witness subscribed after the leaves too, and got only the join.
    QTRY_VERIFY_WITH_TIMEOUT(!witness->messages().isEmpty(), kArrivalMs);
    for (const pelto::test::MqttTestPeer::Message &m : witness->messages())
        QVERIFY(!m.retained && m.payload != leave);
    leo.disconnectFrom();
}

void TestClassForgery::manySessionsLeaveTheClassAlone()
{
    const QString publisher = QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub"));
    if (publisher.isEmpty())
        QSKIP("mosquitto_pub is not installed");
    QVERIFY(startClass());
    Member *teacher = m_teacher.get();
    Member *student = m_student.get();

    // Leo on his first device, then many more logins of his (every program start logs in anew): the server
    // keeps his five sessions used last, and his first device's connection goes when its session ends.
    const QString first = loginLeo();
    QVERIFY(!first.isEmpty());
    pelto::test::MqttTestPeer firstDevice(QStringLiteral("client_leo_first"));
    QVERIFY(firstDevice.connectTo(m_servers.brokerUri(), QStringLiteral("username_student_") + kLeoUid, first));
    const int logMark = m_servers.brokerLog().size();
    for (int i = 0; i < 15; ++i)
        QVERIFY(
            !loginStudent(QStringLiteral("15500000002"), QStringLiteral("c187ce50a3c7f95706ee25f39dd6de43")).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(firstDevice.connectionLost(), kArrivalMs);
    QVERIFY(m_servers.brokerLog().mid(logMark).contains(
        QStringLiteral("pelto: dropped the connection of username_student_") + kLeoUid));
    QFile bindings(m_servers.bindingsPath());
    QVERIFY(bindings.open(QIODevice::ReadOnly));
    QByteArray line;
    for (const QByteArray &l : bindings.readAll().split('\n')) {
        if (l.startsWith("username_student_" + kLeoUid.toUtf8() + ' '))
            line = l;
    }
    QCOMPARE(line.count(" $7$"), 5);

    // And he tries passwords in a loop while the class goes on: Mia's chat reaches the teacher as ever.
    QProcess guesses;
    guesses.setProgram(QStringLiteral("/bin/sh"));
    guesses.setArguments({QStringLiteral("-c"),
        QStringLiteral("for i in $(seq 1 200); do \"$0\" -p %1 -u username_student_%2 -P guess$i -t x -m x; done")
            .arg(m_servers.brokerPort())
            .arg(kLeoUid),
        publisher});
    guesses.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer elapsed;
    elapsed.start();
    const int guessMark = m_servers.brokerLog().size();
    guesses.start();
    QVERIFY(guesses.waitForStarted(5000));
    const QJsonObject chat = student->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!chat.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(teacher->awaitState(QStringLiteral("chat-while-guessing"),
                          [&](const QJsonObject &s) { return chatShows(s, chat); }),
        chat));
    QVERIFY(QTest::qWaitFor([&] { return guesses.state() == QProcess::NotRunning; }, 120000));
    // The broker said so in a bounded number of lines: a burst, then a few a second.
    const int logged = m_servers.brokerLog().mid(guessMark).count(
        QStringLiteral("pelto: refused login of username_student_%1: no live session matches").arg(kLeoUid));
    QVERIFY2(logged > 0 && logged <= 60 + 5 * int(elapsed.elapsed() / 1000 + 1), qPrintable(QString::number(logged)));
    for (Member *member : {teacher, student})
        QVERIFY(member->ask(QStringLiteral("state after-guesses"))
                    .value("detail")
                    .toObject()
                    .value("classWindowOpen")
                    .toBool());
}

void TestClassForgery::escapedNulRefused_data()
{
    QTest::addColumn<bool>("serviceIds");
    QTest::newRow("service ids configured") << true;
    QTest::newRow("no service ids configured") << false;
}

void TestClassForgery::escapedNulRefused()
{
    QFETCH(bool, serviceIds);
    if (!serviceIds) {
        // As a deployment that names no service id: a service command from a sender outside the class counts.
        m_servers.stop();
        m_servers.setServerArguments({QStringLiteral("--no-service-ids")});
        const QString failed = m_servers.start(kLesson);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }
    QVERIFY(startClass());
    Member *teacher = m_teacher.get();
    Member *student = m_student.get();
    const QJsonArray teacherDialogs = dialogsOf(teacher);
    const QJsonArray studentDialogs = dialogsOf(student);
    const auto witness = serviceWitness();
    QVERIFY(witness);
    const QString leoCookie = loginLeo();
    QVERIFY(!leoCookie.isEmpty());
    pelto::test::MqttTestPeer leo(QStringLiteral("client_student_") + kLeoUid);
    QVERIFY(leo.connectTo(m_servers.brokerUri(), QStringLiteral("username_student_") + kLeoUid, leoCookie));

    // His own id, an escaped NUL, and maybe another id after it: a reader ending at the NUL reads him, the
    // clients read a sender outside the class.
    const QString nul(QChar(0));
    const QJsonObject cls {{QStringLiteral("classid"), kLesson}};
    const QList<Forged> forged {
        {"kick-out", classTopic(), 130, kLeoUid + nul, {{QStringLiteral("class_id"), kLesson}}},
        {"kick-out with the service's id", classTopic(), 130, kLeoUid + nul + kServiceUid,
            {{QStringLiteral("class_id"), kLesson}}},
        {"teacher's restart", peerTopic(kTeacherUid), 602, kLeoUid + nul + kServiceUid,
            with(cls, {{"type", 3}, {"uid", kTeacherUid}, {"msg", "again"}})},
        {"Mia's restart", peerTopic(kMiaUid), 602, kLeoUid + nul, with(cls, {{"type", 3}, {"uid", kMiaUid}})},
        {"engine switch", classTopic(), 682, kLeoUid + nul,
            {{"sdk_type", 5}, {"class_id", kLesson}, {"uuid", "nul"}, {"class_begin_time", "0"}}},
        {"notice to the teacher", peerTopic(kTeacherUid), 601, kLeoUid + nul,
            with(cls, {{"uid", kTeacherUid}, {"level", 1}, {"content", "forged notice"}})},
        {"class cancelled", classTopic(), 631, kLeoUid + nul,
            {{"content_cn", "forged"}, {"content_en", "forged"}, {"class_id", kLesson}}},
        {"Mia's camera switch", peerTopic(kMiaUid), 605, kLeoUid + nul + kServiceUid,
            with(
                cls, {{"uid", kMiaUid}, {"deviceType", 3}, {"deviceId", "x"}, {"deviceName", "x"}, {"alertMsg", "x"}})},
        {"Mia's microphone off with the teacher's id", classTopic(), 402, kLeoUid + nul + kTeacherUid,
            with(cls, {{"type", 2}, {"uid", kMiaUid}, {"enabled", 0}})},
    };
    const int logMark = m_servers.brokerLog().size();
    for (const Forged &f : forged) {
        const QByteArray text = envelope(f.type, f.sender, f.data);
        QVERIFY2(text.contains("\\u0000"), text.constData());
        QVERIFY2(leo.publish(f.topic, text, 1), qPrintable(f.what));
    }
    const QByteArray join = envelope(111, kLeoUid, {{QStringLiteral("classid"), kLesson}});
    QVERIFY(leo.publish(classTopic(), join, 1));
    const auto seesLeo
        = [](const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceJoined"))).contains(kLeoUid); };
    QVERIFY(seesLeo(teacher->awaitState(QStringLiteral("leo-joined"), seesLeo)));
    QVERIFY(seesLeo(student->awaitState(QStringLiteral("leo-joined"), seesLeo)));

    // None of them reached anybody: the witness, reading everything, got his join and none of them.
    QTRY_VERIFY_WITH_TIMEOUT(!witness->messagesOn(classTopic()).isEmpty(), kArrivalMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const pelto::test::MqttTestPeer::Message &m : witness->messages()) {
                if (m.payload == join)
                    return true;
            }
            return false;
        }(),
        kArrivalMs);
    for (const pelto::test::MqttTestPeer::Message &m : witness->messages())
        QVERIFY2(!m.payload.contains("\\u0000"), m.payload.constData());
    for (Member *member : {teacher, student}) {
        const QJsonObject s = member->ask(QStringLiteral("state after-nul")).value(QStringLiteral("detail")).toObject();
        QVERIFY(s.value(QStringLiteral("classWindowOpen")).toBool());
        QCOMPARE(s.value(QStringLiteral("engineKind")).toInt(), 1);
    }
    QVERIFY(!student->recorded(QStringLiteral("after-nul")).value(QStringLiteral("micMutedByTeacher")).toBool());
    QCOMPARE(dialogsOf(teacher), teacherDialogs);
    QCOMPARE(dialogsOf(student), studentDialogs);
    // The broker refused each one and said why.
    const QString refusal = QStringLiteral("pelto: refused a message of username_student_%1 (user username_student_%1, "
                                           "id %1) on tp/pelto/signal/")
                                .arg(kLeoUid);
    QTRY_COMPARE_WITH_TIMEOUT(m_servers.brokerLog().mid(logMark).count(QRegularExpression(
                                  QRegularExpression::escape(refusal) + QStringLiteral("[^\\n]*: a NUL character"))),
        forged.size(), kArrivalMs);
    leo.disconnectFrom();
}

PELTO_QTEST_MAIN(TestClassForgery)
#include "tst_classforgery.moc"
