// A class with a hostile member: Leo, a student of the lesson, signs classroom messages with the teacher's
// id, the service's id and Mia's id. The broker refuses every one of them (and logs it), so neither the
// teacher's nor Mia's program obeys; the same commands from the true teacher and service still work. A
// second login of Mia (another device) while she is in class does not cut her program off.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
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
    const auto with = [](QJsonObject o, const QJsonObject &more) {
        for (auto it = more.begin(); it != more.end(); ++it)
            o.insert(it.key(), it.value());
        return o;
    };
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

// Whether a chat row shows the phrase sent, in either of its languages.
bool chatShows(const QJsonObject &state, const QJsonObject &sent)
{
    for (const QString &text : strings(sent.value(QStringLiteral("texts")))) {
        for (const QString &row : strings(state.value(QStringLiteral("chatRows")))) {
            if (!text.isEmpty() && row.contains(text))
                return true;
        }
    }
    return false;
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

private:
    // Both members in the lesson, each seeing the other; false when they did not get there.
    bool startClass();
    // A REST login of a student (name, password digest) as another device does it; the session cookie.
    QString loginStudent(const QString &name, const QString &digest);
    QJsonArray dialogsOf(Member *member);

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
    const auto sees = [](const QString &other) {
        return [other](const QJsonObject &s) {
            return strings(s.value(QStringLiteral("presenceJoined"))).contains(other)
                && s.value(QStringLiteral("classWindowOpen")).toBool();
        };
    };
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
    const auto joinsOfMia
        = [](const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceJoined"))).count(kMiaUid); };
    const int joinsBefore = joinsOfMia(teacher->ask(QStringLiteral("state before")).value("detail").toObject());

    // Mia signs in once more, on another device (a parent's): her running class goes on.
    const QString other
        = loginStudent(QStringLiteral("15500000001"), QStringLiteral("e00246c38c03d2e2832c092e44944517"));
    QVERIFY(!other.isEmpty());
    const QJsonObject chat = student->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY(!chat.value(QStringLiteral("texts")).toArray().isEmpty());
    QVERIFY(chatShows(teacher->awaitState(QStringLiteral("chat-after-second-login"),
                          [&](const QJsonObject &s) { return chatShows(s, chat); }),
        chat));

    // The other device reaches the broker too, which takes Mia's place there for a moment (one client id
    // a user); once it leaves, her program gets back in with its own, first session.
    const int logMark = m_servers.brokerLog().size();
    {
        pelto::test::MqttTestPeer parent(QStringLiteral("client_parent"));
        QVERIFY2(parent.connectTo(m_servers.brokerUri(), QStringLiteral("username_student_") + kMiaUid, other),
            qPrintable(parent.errorString()));
        parent.disconnectFrom();
    }
    const auto back = [&](const QJsonObject &s) { return joinsOfMia(s) > joinsBefore; };
    QVERIFY(back(teacher->awaitState(QStringLiteral("mia-back"), back)));
    QVERIFY(!m_servers.brokerLog().mid(logMark).contains(QStringLiteral("refused login")));
    QVERIFY(
        student->ask(QStringLiteral("state mia-back")).value("detail").toObject().value("classWindowOpen").toBool());

    QVERIFY(student->stop());
    QVERIFY(teacher->stop());
}

PELTO_QTEST_MAIN(TestClassForgery)
#include "tst_classforgery.moc"
