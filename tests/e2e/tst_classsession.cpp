// A whole class between two programs: a teacher's and a student's member process meet in one lesson of the
// local API server over a real broker, and what one does reaches the other.
#include "tests/e2e/ClassMembers.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

// The units of one owner on one page, as "colour/points".
QStringList unitsOf(const QJsonObject &state, const QString &owner, int page)
{
    // The list keeps the order of the board's units, so comparing it with an expected list checks
    // order and number as well as content. A unit of colour #2e7d32 with 12 points becomes
    // "#2e7d32/12".
    QStringList out;
    // A state without a board or units gives an empty array here and so an empty list: a wait for
    // particular units then simply goes on.
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        if (unit.value(QStringLiteral("owner")).toString() == owner
            && unit.value(QStringLiteral("page")).toInt() == page)
            out << QStringLiteral("%1/%2")
                       .arg(unit.value(QStringLiteral("color")).toString())
                       .arg(unit.value(QStringLiteral("points")).toInt());
    }
    return out;
}

// Matches a part of a row, so a row may hold more than the text sent. An empty text is contained
// in every row, which is why chatShowsPhrase() drops empty ones before it calls this.
bool chatShows(const QJsonObject &state, const QString &text)
{
    for (const QString &row : strings(state.value(QStringLiteral("chatRows")))) {
        if (row.contains(text))
            return true;
    }
    return false;
}

// Whether a chat row shows the phrase sent, in either of its languages.
bool chatShowsPhrase(const QJsonObject &state, const QJsonObject &sent)
{
    // The answer to a "chat" command lists the phrase's wordings under "texts"; one of them in
    // some row is enough.
    for (const QString &text : strings(sent.value(QStringLiteral("texts")))) {
        if (!text.isEmpty() && chatShows(state, text))
            return true;
    }
    return false;
}

} // namespace

// QtTest runs the test slots in the order declared here, both against the servers that
// initTestCase() started once. What the class keeps, such as the praise count, therefore carries
// over from wholeClass() to tilesFollowLeaveAndReentry(), while the member programs are started
// anew in each.
class TestClassSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest calls this after each test function, also when a failed check returned from it early,
    // so no member program of one test reaches the next.
    void cleanup();
    void wholeClass();
    void tilesFollowLeaveAndReentry();

private:
    // Both are null between tests. A test that replaces one in mid-run ends the old Member's life
    // with the assignment, so raw pointers taken from it must be renewed.
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
    std::unique_ptr<Member> startMember(const QString &role);

    ClassServers m_servers;
};

// start() gives back the reason of a failure, or an empty string on success. A failed check here
// keeps QtTest from running the test functions at all.
void TestClassSession::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    const QString failed = m_servers.start();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

// cleanup() has already reset the members of the last test, so the servers go down after the
// programs that used them.
void TestClassSession::cleanupTestCase()
{
    m_servers.stop();
}

void TestClassSession::cleanup()
{
    // The logs come before the resets because the pointers handed over are gone with the members.
    // Either may be null, when the test returned before that member had started.
    showLogsOfFailedStep({m_teacher.get(), m_student.get()});
    m_student.reset();
    m_teacher.reset();
}

// Uses the offscreen platform, so the members need no display. The result is null when the program
// did not start; each caller checks it before use.
std::unique_ptr<Member> TestClassSession::startMember(const QString &role)
{
    return m_servers.startMember(role, QStringLiteral("offscreen"));
}

// One long lesson whose steps build on each other, so their order matters: the page turned in the
// middle is the one a restarted student must find at the end. ask() sends a command and gives the
// answer, whose "detail" holds the result; awaitState() waits for a state that meets a condition
// and files it under the step's name, where recorded() finds it. The condition is checked once
// more after most waits, since the wait alone fails no test.
void TestClassSession::wholeClass()
{
    m_teacher = startMember(QStringLiteral("teacher"));
    QVERIFY(m_teacher);
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    // These point into the unique_ptrs and own nothing. After m_student is given a new program,
    // student must be read from it again, as the restarts below do.
    Member *teacher = m_teacher.get();
    Member *student = m_student.get();

    // ---- joined: both sides agree on the class, its teacher and its members ----
    const auto joined = [](const QString &other) {
        // The uid is captured by value: the inner lambda outlives the call that made it, so a
        // reference to the parameter could dangle.
        return [other](const QJsonObject &s) {
            // The other's presence (over MQTT) and its join of the engine channel, which names the teacher,
            // arrive in either order.
            const QJsonObject join = s.value(QStringLiteral("join")).toObject();
            // All three must hold in one state. A join object that is not there yet fails on its
            // empty dispatcher, and a teacherUid of "0" counts as a teacher not yet named.
            return strings(s.value(QStringLiteral("presenceJoined"))).contains(other)
                && !join.value(QStringLiteral("dispatcher")).toString().isEmpty()
                && join.value(QStringLiteral("teacherUid")).toString() != QLatin1String("0");
        };
    };
    // Each side waits for the other's uid, never for its own; the checks in the loop then ask the
    // same answers of both states.
    const QJsonObject tJoin = teacher->awaitState(QStringLiteral("joined"), joined(kMiaUid));
    const QJsonObject sJoin = student->awaitState(QStringLiteral("joined"), joined(kTeacherUid));
    // Compared as a whole text below, so a wrong teacher, a wrong class or a member too many in
    // the dispatcher's line each fail the test.
    const QString expectedDispatcher
        = QStringLiteral("command senders of class %1: teacher %2, 2 members").arg(kClassId, kTeacherUid);
    for (const QJsonObject &state : {tJoin, sJoin}) {
        const QJsonObject join = state.value(QStringLiteral("join")).toObject();
        QCOMPARE(join.value(QStringLiteral("classId")).toString(), kClassId);
        QCOMPARE(join.value(QStringLiteral("boardClassId")).toString(), kClassId);
        QCOMPARE(join.value(QStringLiteral("rosterTeacher")).toString(), kTeacherUid);
        QCOMPARE(join.value(QStringLiteral("teacherUid")).toString(), kTeacherUid);
        // The order counts: Mia first, then the teacher. The parentheses keep the macro from
        // taking the comma inside the braces as one between its own arguments.
        QCOMPARE(strings(join.value(QStringLiteral("rosterMembers"))), (QStringList {kMiaUid, kTeacherUid}));
        QCOMPARE(join.value(QStringLiteral("dispatcher")).toString(), expectedDispatcher);
        QVERIFY(join.value(QStringLiteral("mqttChannel")).toString().contains(kClassId));
        QVERIFY(state.value(QStringLiteral("classWindowOpen")).toBool());
        // Page 1 is the starting point that the later page turn and the two restarts are measured
        // against.
        QCOMPARE(pageOf(state), 1);
    }
    QCOMPARE(tJoin.value(QStringLiteral("join")).toObject().value(QStringLiteral("ownUid")).toString(), kTeacherUid);
    QCOMPARE(sJoin.value(QStringLiteral("join")).toObject().value(QStringLiteral("ownUid")).toString(), kMiaUid);

    // ---- the student acts: draws once allowed, writes, reports its devices ----
    QVERIFY(teacher->ask(QStringLiteral("draw %1 off").arg(kMiaUid)).value(QStringLiteral("ok")).toBool());
    // The default of true makes a state without the field count as still allowed, so only an
    // explicit false ends the wait and passes the check.
    QVERIFY(!student
                 ->awaitState(QStringLiteral("drawing-off"),
                     [](const QJsonObject &s) { return !s.value(QStringLiteral("drawingAllowed")).toBool(true); })
                 .value(QStringLiteral("drawingAllowed"))
                 .toBool(true));
    teacher->ask(QStringLiteral("draw %1 on").arg(kMiaUid));
    // Here the default is false, the other way round: a missing field cannot pass for the
    // permission given back. The stroke below needs this to have arrived.
    QVERIFY(student
                ->awaitState(QStringLiteral("drawing-on"),
                    [](const QJsonObject &s) { return s.value(QStringLiteral("drawingAllowed")).toBool(); })
                .value(QStringLiteral("drawingAllowed"))
                .toBool());
    const QJsonObject own = student->ask(QStringLiteral("stroke #2e7d32 4")).value(QStringLiteral("detail")).toObject();
    // The number of points is taken from the student's own answer, so the test need not know how a
    // stroke is sampled. An answer of 12 points makes the expected unit "#2e7d32/12".
    const QString ownUnit = QStringLiteral("#2e7d32/%1").arg(own.value(QStringLiteral("points")).toInt());
    QCOMPARE(teacher
                 ->awaitState(QStringLiteral("student-stroke"),
                     [&](const QJsonObject &s) { return unitsOf(s, kMiaUid, 1) == QStringList {ownUnit}; })
                 .isEmpty(),
        false);
    // The whole list must match, so a stroke that arrived twice fails just as a missing one does.
    QCOMPARE(unitsOf(teacher->recorded(QStringLiteral("student-stroke")), kMiaUid, 1), QStringList {ownUnit});

    // A phrase of the student's chat panel reaches the teacher's chat rows.
    const QJsonObject studentChat = student->ask(QStringLiteral("chat 0")).value(QStringLiteral("detail")).toObject();
    // Stops here with the full answer printed if the panel sent nothing, rather than after a wait
    // for a row that cannot come.
    QVERIFY2(!studentChat.value(QStringLiteral("text")).toString().isEmpty(),
        QJsonDocument(studentChat).toJson().constData());
    QVERIFY(chatShowsPhrase(teacher->awaitState(QStringLiteral("student-chat"),
                                [&](const QJsonObject &s) { return chatShowsPhrase(s, studentChat); }),
        studentChat));

    // ---- a forged kick-out: signed with an id the service is not known by, both members stay ----
    QCOMPARE(student->ask(QStringLiteral("forgekick 99999"))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("classId"))
                 .toString(),
        kClassId);
    // Lines from one sender arrive in order: once the chat line after it shows, the kick-out was handled.
    student->ask(QStringLiteral("chat %1 Still here").arg(kTeacherUid));
    // The window flag is read from the very state that shows the chat line, that is, from after
    // the kick-out was handled and not from some moment before it.
    QVERIFY(teacher
                ->awaitState(QStringLiteral("after-forged-kick"),
                    [](const QJsonObject &s) { return chatShows(s, QStringLiteral("Still here")); })
                .value(QStringLiteral("classWindowOpen"))
                .toBool());
    // Asks for the state as it is now, without a condition to wait for: the window must simply
    // still be open.
    QVERIFY(student->ask(QStringLiteral("state forged-kick-student"))
                .value(QStringLiteral("detail"))
                .toObject()
                .value(QStringLiteral("classWindowOpen"))
                .toBool());

    teacher->ask(QStringLiteral("devices %1").arg(kMiaUid));
    // The wait ends with the first report from anybody; the comparison then demands that Mia is
    // the only one in the list and stands in it once.
    QCOMPARE(strings(teacher
                         ->awaitState(QStringLiteral("devices"),
                             [](const QJsonObject &s) {
                                 return !s.value(QStringLiteral("deviceReportsFrom")).toArray().isEmpty();
                             })
                         .value(QStringLiteral("deviceReportsFrom"))),
        QStringList {kMiaUid});

    // ---- the teacher acts: three strokes, page 2, a chat line, the student's microphone ----
    QStringList strokes;
    // Three different colours let the comparison tell the strokes apart, so a changed order shows
    // even when their numbers of points are equal.
    const QStringList colours {QStringLiteral("#e53935"), QStringLiteral("#1e88e5"), QStringLiteral("#fb8c00")};
    for (int i = 0; i < colours.size(); ++i) {
        const QJsonObject sent = teacher->ask(QStringLiteral("stroke %1 %2").arg(colours[i]).arg(i))
                                     .value(QStringLiteral("detail"))
                                     .toObject();
        QCOMPARE(sent.value(QStringLiteral("page")).toInt(), 1);
        // Builds the expected list in the order of sending, each entry with the number of points
        // the teacher's program reports for that stroke.
        strokes << QStringLiteral("%1/%2").arg(colours[i]).arg(sent.value(QStringLiteral("points")).toInt());
    }
    // Met only when all three strokes are there in the order sent; one or two of them keep the
    // wait going.
    student->awaitState(
        QStringLiteral("strokes"), [&](const QJsonObject &s) { return unitsOf(s, kTeacherUid, 1) == strokes; });
    QCOMPARE(unitsOf(student->recorded(QStringLiteral("strokes")), kTeacherUid, 1), strokes);
    // Mia's own stroke must have survived the teacher's: still one unit, still in her name.
    QCOMPARE(unitsOf(student->recorded(QStringLiteral("strokes")), kMiaUid, 1), QStringList {ownUnit});

    const QJsonObject turned = teacher->ask(QStringLiteral("nextpage")).value(QStringLiteral("detail")).toObject();
    // From page 1 the tool must reach exactly 2. The class stays on this page until the end, and
    // both restarts of the student rely on it.
    QCOMPARE(turned.value(QStringLiteral("page")).toInt(), 2);
    student->awaitState(QStringLiteral("page"), [](const QJsonObject &s) { return pageOf(s) == 2; });
    QCOMPARE(pageOf(student->recorded(QStringLiteral("page"))), 2);

    // A text box on the new page: written with the text tool, it stands on the student's page too.
    const QJsonObject written
        = teacher->ask(QStringLiteral("text #1e88e5 Hello Mia")).value(QStringLiteral("detail")).toObject();
    QCOMPARE(written.value(QStringLiteral("added")).toInt(), 1);
    // Gives the first text of the teacher's on page 2, or an empty string while there is none.
    // Asking for the "text" key skips units without one. Both returns must be of type QString,
    // because the lambda's return type is deduced from them.
    const auto textOf = [](const QJsonObject &s) {
        for (const QJsonValue &v :
            s.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
            const QJsonObject unit = v.toObject();
            if (unit.value(QStringLiteral("owner")).toString() == kTeacherUid
                && unit.value(QStringLiteral("page")).toInt() == 2 && unit.contains(QStringLiteral("text")))
                return unit.value(QStringLiteral("text")).toString();
        }
        return QString();
    };
    student->awaitState(QStringLiteral("text"), [&](const QJsonObject &s) { return !textOf(s).isEmpty(); });
    // The wait only asks for some text; the exact words are checked here, so a garbled text fails
    // with both versions shown.
    QCOMPARE(textOf(student->recorded(QStringLiteral("text"))), QStringLiteral("Hello Mia"));

    const QJsonObject teacherChat = teacher->ask(QStringLiteral("chat 1")).value(QStringLiteral("detail")).toObject();
    QVERIFY2(!teacherChat.value(QStringLiteral("text")).toString().isEmpty(),
        QJsonDocument(teacherChat).toJson().constData());
    student->awaitState(QStringLiteral("chat"), [&](const QJsonObject &s) { return chatShowsPhrase(s, teacherChat); });
    QVERIFY(chatShowsPhrase(student->recorded(QStringLiteral("chat")), teacherChat));

    // The class video: the teacher plays "At the zoo", the student's program opens it and answers ready.
    const QJsonObject video = teacher->ask(QStringLiteral("video 0")).value(QStringLiteral("detail")).toObject();
    // The teacher's side need only contain the title, while the student's name for the video is
    // compared in full further down.
    QVERIFY2(video.value(QStringLiteral("name")).toString().contains(QStringLiteral("At the zoo")),
        qPrintable(video.value(QStringLiteral("name")).toString()));
    QVERIFY(video.value(QStringLiteral("playerOpen")).toBool());
    // A state without a "video" object gives an empty one, so what a missing field means is
    // settled by the default each reader passes to toBool().
    const auto videoOf = [](const QJsonObject &s) { return s.value(QStringLiteral("video")).toObject(); };
    student->awaitState(QStringLiteral("video"),
        [&](const QJsonObject &s) { return videoOf(s).value(QStringLiteral("playerOpen")).toBool(); });
    QVERIFY(videoOf(student->recorded(QStringLiteral("video"))).value(QStringLiteral("playerOpen")).toBool());
    QCOMPARE(videoOf(student->recorded(QStringLiteral("video"))).value(QStringLiteral("name")).toString(),
        QStringLiteral("At the zoo"));
    // The wait ends with the first ready member; the list must then be Mia alone, so the teacher's
    // own player must not be counted in it.
    QCOMPARE(strings(videoOf(
                 teacher->awaitState(QStringLiteral("video-ready"),
                     [&](const QJsonObject &s) {
                         return !videoOf(s).value(QStringLiteral("readyMembers")).toArray().isEmpty();
                     })).value(QStringLiteral("readyMembers"))),
        QStringList {kMiaUid});
    teacher->ask(QStringLiteral("videoclose"));
    // With the default of true a state that lacks the field does not pass for a closed player.
    student->awaitState(QStringLiteral("video-closed"),
        [&](const QJsonObject &s) { return !videoOf(s).value(QStringLiteral("playerOpen")).toBool(true); });
    QVERIFY(
        !videoOf(student->recorded(QStringLiteral("video-closed"))).value(QStringLiteral("playerOpen")).toBool(true));

    // The teacher selects Mia's tile: her window shows her in the big video until the teacher puts it back.
    QCOMPARE(teacher->ask(QStringLiteral("select %1 on").arg(kMiaUid))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("bigVideoUid"))
                 .toString(),
        kMiaUid);
    // An empty string means nobody is in the big video, and a missing field reads the same. That
    // is why the selection must be seen on the student's side before the test waits for it to be
    // empty: otherwise that wait could end at once.
    const auto bigVideoOf = [](const QJsonObject &s) { return s.value(QStringLiteral("bigVideoUid")).toString(); };
    student->awaitState(QStringLiteral("selected"), [&](const QJsonObject &s) { return bigVideoOf(s) == kMiaUid; });
    QCOMPARE(bigVideoOf(student->recorded(QStringLiteral("selected"))), kMiaUid);
    teacher->ask(QStringLiteral("select %1 off").arg(kMiaUid));
    student->awaitState(QStringLiteral("deselected"), [&](const QJsonObject &s) { return bigVideoOf(s).isEmpty(); });
    QVERIFY(bigVideoOf(student->recorded(QStringLiteral("deselected"))).isEmpty());

    // A praise from the tile counts on both sides.
    QCOMPARE(teacher->ask(QStringLiteral("praise %1").arg(kMiaUid))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("praiseCount"))
                 .toInt(),
        1);
    // A member without an entry counts as 0. The exact 1 expected below holds because nobody in
    // this class has been praised before this step.
    const auto praisedOf = [](const QJsonObject &s) {
        return s.value(QStringLiteral("praiseCounts")).toObject().value(kMiaUid).toInt();
    };
    student->awaitState(QStringLiteral("praised"), [&](const QJsonObject &s) { return praisedOf(s) == 1; });
    QCOMPARE(praisedOf(student->recorded(QStringLiteral("praised"))), 1);

    // The award mode: the student's window follows the teacher's switch and shows the flower given.
    QCOMPARE(teacher->ask(QStringLiteral("mode award"))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("mode"))
                 .toInt(),
        1);
    // Mode 1 is the award mode and 0 the class mode. The student must have followed before the
    // flower is given.
    student->awaitState(QStringLiteral("award-mode"),
        [](const QJsonObject &s) { return s.value(QStringLiteral("mode")).toInt() == 1; });
    QCOMPARE(student->recorded(QStringLiteral("award-mode")).value(QStringLiteral("mode")).toInt(), 1);
    const QJsonObject flower = teacher->ask(QStringLiteral("flower")).value(QStringLiteral("detail")).toObject();
    QVERIFY2(
        flower.value(QStringLiteral("given")).toBool(), qPrintable(flower.value(QStringLiteral("error")).toString()));
    // The id is not known beforehand, so the test asks only that one has arrived.
    student->awaitState(QStringLiteral("award"),
        [](const QJsonObject &s) { return !s.value(QStringLiteral("lastAwardId")).toString().isEmpty(); });
    QVERIFY(!student->recorded(QStringLiteral("award")).value(QStringLiteral("lastAwardId")).toString().isEmpty());
    teacher->ask(QStringLiteral("mode class"));
    // The default of -1 matters: with the usual 0 a state without the field would read as class
    // mode.
    student->awaitState(QStringLiteral("class-mode"),
        [](const QJsonObject &s) { return s.value(QStringLiteral("mode")).toInt(-1) == 0; });
    QCOMPARE(student->recorded(QStringLiteral("class-mode")).value(QStringLiteral("mode")).toInt(-1), 0);

    // ---- the teacher reports a problem through the helpdesk form: one 610 on the service topic, then thanks ----
    pelto::test::MqttTestPeer service(QStringLiteral("e2e-service"));
    QVERIFY2(service.connectTo(m_servers.brokerUri(), m_servers.serviceUser(), m_servers.servicePassword()),
        qPrintable(service.errorString()));
    // Subscribed before the report is made, since a broker does not hand ordinary messages to
    // somebody who subscribes after them.
    QVERIFY(service.subscribe(QStringLiteral("tp/pelto/signal/server")));
    const QJsonObject reported = teacher->ask(QStringLiteral("helpdesk %1 Mia cannot hear me").arg(kMiaUid))
                                     .value(QStringLiteral("detail"))
                                     .toObject();
    QVERIFY2(reported.value(QStringLiteral("thanked")).toBool(), QJsonDocument(reported).toJson().constData());
    QCOMPARE(reported.value(QStringLiteral("thanksTitle")).toString(), QStringLiteral("Help Desk"));
    QVERIFY(reported.value(QStringLiteral("thanksOverClass")).toBool());
    // Reads the messages received so far anew on every call and keeps those of type 610. A payload
    // that is not a JSON object parses to an empty one, whose type reads as 0, and so is passed
    // over.
    const auto reportsOf = [&service] {
        QList<QJsonObject> found;
        for (const pelto::test::MqttTestPeer::Message &m :
            service.messagesOn(QStringLiteral("tp/pelto/signal/server"))) {
            const QJsonObject envelope = QJsonDocument::fromJson(m.payload).object();
            if (envelope.value(QStringLiteral("type")).toInt() == 610)
                found << envelope;
        }
        return found;
    };
    // The macro keeps evaluating the condition while events are processed, so the report has time
    // to arrive; the checks below then read the list again.
    QTRY_VERIFY_WITH_TIMEOUT(!reportsOf().isEmpty(), kArrivalMs);
    QCOMPARE(reportsOf().size(), 1);
    QCOMPARE(reportsOf().first().value(QStringLiteral("sender")).toString(), kTeacherUid);
    const QJsonObject report = reportsOf().first().value(QStringLiteral("data")).toObject();
    QCOMPARE(report.value(QStringLiteral("classid")).toString(), kClassId);
    QCOMPARE(report.value(QStringLiteral("description")).toString(), QStringLiteral("Mia cannot hear me"));
    QCOMPARE(report.value(QStringLiteral("issueTags")).toArray(), (QJsonArray {1}));
    // The form's only user must be the uid given with the command, so the report names Mia as the
    // one concerned and the teacher as its sender.
    const QJsonArray users = report.value(QStringLiteral("users")).toArray();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.first().toObject().value(QStringLiteral("uid")).toString(), kMiaUid);

    // ---- the service moves the class to the other engine kind and back (682); every member moves and
    // answers the service on its own topic (683) ----
    QCOMPARE(teacher->awaitState(QStringLiteral("engine-before"), [](const QJsonObject &) { return true; })
                 .value(QStringLiteral("engineKind"))
                 .toInt(),
        1);
    // The # takes in every topic below this one. Each member answers on the topic that ends in its
    // own uid, so one subscription catches both.
    QVERIFY(service.subscribe(QStringLiteral("tp/pelto/signal/server/rtc/change/#")));
    // The command goes out on the class's own channel, where both members listen, and not once to
    // each.
    const QString channel
        = tJoin.value(QStringLiteral("join")).toObject().value(QStringLiteral("mqttChannel")).toString();
    int sequence = 0;
    // The class is on kind 1, as just checked, so 5 is a real change and 1 a real way back. In the
    // other order the first wait would be met before anything had happened.
    for (const int kind : {5, 1}) {
        service.clear();
        // This uuid names the command inside its data and comes back in the answers; the envelope
        // below gets another of its own.
        const QString commandUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The sequence goes up with each command, 1 for the first and 2 for the second. The sender
        // is an id the members obey, unlike the 99999 of the forged kick-out.
        const QJsonObject command {
            {QStringLiteral("data"),
                QJsonObject {{QStringLiteral("sdk_type"), kind}, {QStringLiteral("class_id"), kClassId},
                    {QStringLiteral("uuid"), commandUuid}, {QStringLiteral("class_begin_time"), QStringLiteral("0")}}},
            {QStringLiteral("sender"), QStringLiteral("800001")}, {QStringLiteral("sequence"), ++sequence},
            {QStringLiteral("src"), 0}, {QStringLiteral("type"), 682},
            {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("version"), 3}};
        QVERIFY(service.publish(channel, QJsonDocument(command).toJson(QJsonDocument::Compact)));
        // The step is named after the kind, "engine-5" and then "engine-1", so the states recorded
        // in the two rounds stay apart.
        const QString step = QStringLiteral("engine-%1").arg(kind);
        const auto onKind
            = [kind](const QJsonObject &s) { return s.value(QStringLiteral("engineKind")).toInt() == kind; };
        for (Member *member : {teacher, student}) {
            member->awaitState(step, onKind);
            QCOMPARE(member->recorded(step).value(QStringLiteral("engineKind")).toInt(), kind);
        }
        // One answer from each member: this command's uuid, the new kind, success.
        const auto answered = [&](const QString &uid) {
            for (const pelto::test::MqttTestPeer::Message &m :
                service.messagesOn(QStringLiteral("tp/pelto/signal/server/rtc/change/") + uid)) {
                const QJsonObject reply = QJsonDocument::fromJson(m.payload).object();
                const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
                // All four must hold in the same message. The result defaults to -1, because a
                // reply without one would otherwise read as 0, which is success.
                if (reply.value(QStringLiteral("type")).toInt() == 683
                    && data.value(QStringLiteral("uuid")).toString() == commandUuid
                    && data.value(QStringLiteral("sdk_type")).toInt() == kind
                    && data.value(QStringLiteral("result")).toInt(-1) == 0)
                    return true;
            }
            return false;
        };
        // Both answers are needed, in either order: the messages are searched afresh at each try,
        // so one that came early is still found.
        QTRY_VERIFY_WITH_TIMEOUT(answered(kTeacherUid) && answered(kMiaUid), kArrivalMs);
    }
    service.disconnectFrom();

    teacher->ask(QStringLiteral("mic %1 off").arg(kMiaUid));
    // The student's own state must say that the teacher muted it, so the test does not take the
    // teacher's side of the command for proof.
    student->awaitState(QStringLiteral("mic"),
        [](const QJsonObject &s) { return s.value(QStringLiteral("micMutedByTeacher")).toBool(); });
    QVERIFY(student->recorded(QStringLiteral("mic")).value(QStringLiteral("micMutedByTeacher")).toBool());

    // ---- presence: the student's program dies, the broker tells the class; a new start catches up ----
    student->kill();
    QVERIFY(strings(
        teacher
            ->awaitState(QStringLiteral("student-gone"),
                [](const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceLeft"))).contains(kMiaUid); })
            .value(QStringLiteral("presenceLeft")))
                .contains(kMiaUid));
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    // The assignment above has destroyed the old Member, so the old pointer must not be used any
    // more.
    student = m_student.get();
    // A new program has turned no page itself. The class began on page 1, so page 2 on its board
    // shows that it has caught up.
    student->awaitState(QStringLiteral("rejoined"), [](const QJsonObject &s) { return pageOf(s) == 2; });
    QCOMPARE(pageOf(student->recorded(QStringLiteral("rejoined"))), 2);

    // ---- the student's program is asked to end (SIGTERM): it leaves the class on its way out ----
    const auto leftCount
        = [](const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceLeft"))).count(kMiaUid); };
    const int leftBefore
        = leftCount(teacher->ask(QStringLiteral("state before-terminate")).value(QStringLiteral("detail")).toObject());
    QVERIFY(student->terminate());
    // Exactly one more: with one entry left by the kill, the wait wants 2. A leave told twice, by
    // the program and again by the broker, would fail.
    QCOMPARE(leftCount(teacher->awaitState(QStringLiteral("student-terminated"),
                 [&](const QJsonObject &s) { return leftCount(s) > leftBefore; })),
        leftBefore + 1);
    // The student is needed once more, because the last step checks what a member still in class
    // sees when the teacher ends it.
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    student = m_student.get();
    student->awaitState(QStringLiteral("rejoined-again"), [](const QJsonObject &s) { return pageOf(s) == 2; });

    // ---- the teacher ends the class ----
    teacher->ask(QStringLiteral("end"));
    QVERIFY(!teacher
                 ->awaitState(QStringLiteral("ended"),
                     [](const QJsonObject &s) { return !s.value(QStringLiteral("classWindowOpen")).toBool(); })
                 .value(QStringLiteral("classWindowOpen"))
                 .toBool());
    // The student's side sees the teacher leave the class channel; its window stays until the student leaves.
    const QJsonObject after = student->awaitState(QStringLiteral("teacher-ended"),
        [](const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceLeft"))).contains(kTeacherUid); });
    QVERIFY(strings(after.value(QStringLiteral("presenceLeft"))).contains(kTeacherUid));

    QVERIFY(student->stop());
    QVERIFY(teacher->stop());
}

// Follows one tile through the ways a member can go and come back: a teacher's restart, a SIGTERM
// and a kill. Each change is waited for from the opposite state, live before gone and gone before
// live, so no wait can be met by what was there already.
void TestClassSession::tilesFollowLeaveAndReentry()
{
    // What the teacher's window shows of Mia's tile: joined, its picture shown, the alert, the praise count.
    const auto tileOf
        = [](const QJsonObject &s) { return s.value(QStringLiteral("tiles")).toObject().value(kMiaUid).toObject(); };
    // Needs all three in one state. The alert has to be empty, so after a return the notice of the
    // last leave must have been cleared too.
    const auto live = [&](const QJsonObject &s) {
        const QJsonObject tile = tileOf(s);
        return tile.value(QStringLiteral("joined")).toBool() && !tile.value(QStringLiteral("videoMuted")).toBool(true)
            && tile.value(QStringLiteral("alert")).toString().isEmpty();
    };
    // Not simply the opposite of live: the defaults make a tile that is missing altogether satisfy
    // neither. For an empty tile "joined" reads as true here, so this is false, and live reads it
    // as false and is false as well.
    const auto gone = [&](const QJsonObject &s) {
        const QJsonObject tile = tileOf(s);
        return !tile.value(QStringLiteral("joined")).toBool(true) && tile.value(QStringLiteral("videoMuted")).toBool()
            && tile.value(QStringLiteral("alert")).toString().startsWith(QStringLiteral("Mia"));
    };
    m_teacher = startMember(QStringLiteral("teacher"));
    QVERIFY(m_teacher);
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    QVERIFY(live(m_teacher->awaitState(QStringLiteral("tile-live"), live)));
    // Both in the class channel before the praises go out.
    const auto present = [](const QString &other) {
        return [other](
                   const QJsonObject &s) { return strings(s.value(QStringLiteral("presenceJoined"))).contains(other); };
    };
    // present() builds the condition for one uid; the second pair of brackets applies it to the
    // state the wait gave back.
    QVERIFY(present(kMiaUid)(m_teacher->awaitState(QStringLiteral("tile-present"), present(kMiaUid))));
    QVERIFY(present(kTeacherUid)(m_student->awaitState(QStringLiteral("present"), present(kTeacherUid))));

    // Two praises: the student's program reports them, and the class keeps the count.
    const int before
        = tileOf(m_teacher->ask(QStringLiteral("state tile-before-praise")).value(QStringLiteral("detail")).toObject())
              .value(QStringLiteral("praise"))
              .toString()
              .mid(1)
              .toInt();
    // The count before is read from the tile's label without its first character: "x1" gives 1,
    // and an empty label gives 0. Starting from it keeps the test right whether or not this class
    // has been praised before.
    for (int i = 0; i < 2; ++i)
        m_teacher->ask(QStringLiteral("praise %1").arg(kMiaUid));
    // With 1 before, the label must become "x3".
    const QString praised = QStringLiteral("x%1").arg(before + 2);
    const auto praisedShown
        = [&](const QJsonObject &s) { return tileOf(s).value(QStringLiteral("praise")).toString() == praised; };
    QVERIFY(praisedShown(m_teacher->awaitState(QStringLiteral("tile-praised"), praisedShown)));
    // The student's program holds the count as a number, not as a label, so it is compared with
    // the same total directly.
    const auto praisedTwice = [&](const QJsonObject &s) {
        return s.value(QStringLiteral("praiseCounts")).toObject().value(kMiaUid).toInt() == before + 2;
    };
    QVERIFY(praisedTwice(m_student->awaitState(QStringLiteral("praised-twice"), praisedTwice)));

    // The teacher enters again and reads the count the class already has; its window then shows Mia's tile.
    QVERIFY(m_teacher->stop());
    // The new program has given no praise itself, so the label it shows can only come from the
    // count kept for the class.
    m_teacher = startMember(QStringLiteral("teacher"));
    QVERIFY(m_teacher);
    QVERIFY(praisedShown(m_teacher->awaitState(QStringLiteral("tile-praise-reentered"), praisedShown)));
    QVERIFY(live(m_teacher->awaitState(QStringLiteral("tile-live-reentered"), live)));

    // Ended by SIGTERM, the student leaves on its way out: its tile shows it gone, whatever the engine says.
    QVERIFY(m_student->terminate());
    // On failure the message prints the tile as last recorded, which shows which of the three
    // conditions was not met.
    QVERIFY2(gone(m_teacher->awaitState(QStringLiteral("tile-gone"), gone)),
        qPrintable(QJsonDocument(tileOf(m_teacher->recorded(QStringLiteral("tile-gone")))).toJson()));
    // Back again: the tile is live once more.
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    // Mia's new program must clear the alert as well as bring back the picture, or the next wait
    // for gone would start from a tile that still looks left.
    QVERIFY(live(m_teacher->awaitState(QStringLiteral("tile-back"), live)));
    // Killed, the broker's will says the same.
    m_student->kill();
    // The same condition as after the SIGTERM: the teacher's tile must not depend on how the
    // program ended.
    QVERIFY(gone(m_teacher->awaitState(QStringLiteral("tile-gone-killed"), gone)));
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    QVERIFY(live(m_teacher->awaitState(QStringLiteral("tile-back-again"), live)));

    // The student goes first, while the teacher is still in class, and both ends are checked;
    // cleanup() then only releases the objects.
    QVERIFY(m_student->stop());
    QVERIFY(m_teacher->stop());
}

PELTO_QTEST_MAIN(TestClassSession)
#include "tst_classsession.moc"
