// A whole class between two programs: a teacher's and a student's member process meet in one lesson of the
// local API server over a real broker, and what one does reaches the other.
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kTeacherUid = QStringLiteral("30001");
const QString kMiaUid = QStringLiteral("20001");
// Each answer of a member comes within this; its own waits end sooner.
constexpr int kAnswerMs = 25000;
// How long the test looks for a state the other side should reach. A net for a machine busy with other
// tests (the class video's download and player take seconds there), not a speed limit.
constexpr int kArrivalMs = 20000;

// One member program, spoken to line by line.
class Member
{
public:
    Member(const QString &role, const QString &user, const QString &password, const QString &root,
        const QString &engineScenario)
        : m_root(root)
    {
        QDir().mkpath(root);
        for (const char *folder : {"config", "data", "cache", "runtime"})
            QDir(root).mkpath(QLatin1String(folder));
        QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PELTO_RTC_SCENARIO"), engineScenario);
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QStringLiteral(PELTO_CLASS_DRIVER_PATH));
        m_process.setArguments({QStringLiteral("--role"), role, QStringLiteral("--user"), user,
            QStringLiteral("--password"), password, QStringLiteral("--record"), recordPath()});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(root + QStringLiteral("/stderr.log"), QIODevice::Append);
    }
    ~Member() { stop(); }

    QString recordPath() const { return m_root + QStringLiteral("/record.json"); }
    QString errorLog() const
    {
        QFile f(m_root + QStringLiteral("/stderr.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll().right(4000));
    }

    bool start(QString *error)
    {
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            *error = m_process.errorString();
            return false;
        }
        const QJsonObject first = readAnswer();
        if (!first.value(QStringLiteral("ok")).toBool()) {
            *error = QString::fromUtf8(QJsonDocument(first).toJson()) + errorLog();
            return false;
        }
        return true;
    }

    // Sends one line and returns the member's answer; an empty object when none came in time.
    QJsonObject ask(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        return readAnswer();
    }

    // What this member shows, asked again until check() holds or the time is up.
    QJsonObject awaitState(const QString &step, const std::function<bool(const QJsonObject &)> &check)
    {
        QJsonObject state;
        QDeadlineTimer deadline(kArrivalMs);
        do {
            state = ask(QStringLiteral("state ") + step).value(QStringLiteral("detail")).toObject();
            if (check(state))
                return state;
            QTest::qWait(50);
        } while (!deadline.hasExpired() && m_process.state() == QProcess::Running);
        return state;
    }

    // The step's entry of the member's own record file.
    QJsonObject recorded(const QString &step) const
    {
        QFile f(recordPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value(step).toObject();
    }

    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Asks the member to leave; whether it ended by itself with code 0 (a crash on the way out is not).
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        m_process.write("quit\n");
        if (!m_process.waitForFinished(kAnswerMs)) {
            qWarning().noquote() << m_root << "did not end after quit";
            m_process.kill();
            m_process.waitForFinished(5000);
            return false;
        }
        if (m_process.exitStatus() != QProcess::NormalExit || m_process.exitCode() != 0) {
            qWarning().noquote() << m_root << "ended with" << m_process.exitStatus() << m_process.exitCode();
            return false;
        }
        return true;
    }

private:
    QJsonObject readAnswer()
    {
        QDeadlineTimer deadline(kAnswerMs);
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                return {};
            m_process.waitForReadyRead(100);
        }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QString m_root;
    QProcess m_process;
};

QStringList strings(const QJsonValue &value)
{
    QStringList out;
    for (const QJsonValue &v : value.toArray())
        out << v.toString();
    return out;
}

// The units of one owner on one page, as "colour/points".
QStringList unitsOf(const QJsonObject &state, const QString &owner, int page)
{
    QStringList out;
    for (const QJsonValue &v : state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        if (unit.value(QStringLiteral("owner")).toString() == owner && unit.value(QStringLiteral("page")).toInt() == page)
            out << QStringLiteral("%1/%2").arg(unit.value(QStringLiteral("color")).toString()).arg(unit.value(QStringLiteral("points")).toInt());
    }
    return out;
}

int pageOf(const QJsonObject &state)
{
    return state.value(QStringLiteral("board")).toObject().value(QStringLiteral("page")).toInt();
}

bool chatShows(const QJsonObject &state, const QString &text)
{
    for (const QString &row : strings(state.value(QStringLiteral("chatRows")))) {
        if (row.contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestClassSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void wholeClass();

private:
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_student;
    std::unique_ptr<Member> startMember(const QString &role);

    QTemporaryDir m_dir;
    std::unique_ptr<pelto::test::MosquittoBroker> m_broker;
    QProcess m_server;
};

void TestClassSession::initTestCase()
{
    QVERIFY(m_dir.isValid());
    PELTO_REQUIRE_MOSQUITTO();
    m_broker = std::make_unique<pelto::test::MosquittoBroker>();
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));

    QFile cert(m_dir.filePath(QStringLiteral("cert.pem")));
    QVERIFY(cert.open(QIODevice::WriteOnly));
    cert.write(pelto::test::serverCertificate().toPem());
    cert.close();
    QFile key(m_dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write(pelto::test::serverKey().toPem());
    key.close();
    m_server.setProgram(QStringLiteral(PELTO_APISERVER_PATH));
    m_server.setArguments({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--mqtt"), m_broker->uri(),
        QStringLiteral("--cert"), cert.fileName(), QStringLiteral("--key"), key.fileName(),
        QStringLiteral("--data-dir"), m_dir.filePath(QStringLiteral("server"))});
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start();
    QVERIFY2(m_server.waitForStarted(5000), qPrintable(m_server.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.canReadLine() || m_server.state() != QProcess::Running, 10000);
    const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
    QVERIFY2(line.startsWith(QLatin1String("listening 127.0.0.1:")), qPrintable(line));
    const QString baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(line.section(QLatin1Char(':'), 1).toInt());

    // The stand-in engine carries no member from one program to another: each member's engine has the
    // lesson's other member join its channel right after its own join (the own uid is left out).
    QFile scenario(m_dir.filePath(QStringLiteral("engine-scenario.json")));
    QVERIFY(scenario.open(QIODevice::WriteOnly));
    const QJsonArray members {QJsonObject {{QStringLiteral("uid"), kTeacherUid}, {QStringLiteral("name"), QStringLiteral("Ms Olsen")}},
        QJsonObject {{QStringLiteral("uid"), kMiaUid}, {QStringLiteral("name"), QStringLiteral("Mia")}}};
    scenario.write(QJsonDocument(QJsonObject {{QStringLiteral("channels"), QJsonObject {{kClassId, members}}}}).toJson());
    scenario.close();

    // Both members are develop builds pointed at these servers and told to enter the lesson at once.
    QFile::remove(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"));
    QSettings dev(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"), QSettings::IniFormat);
    dev.setValue(QStringLiteral("api_server"), baseUrl);
    dev.setValue(QStringLiteral("mqtt"), m_broker->uri());
    dev.setValue(QStringLiteral("open_class"), kClassId);
    dev.sync();
    QCOMPARE(dev.status(), QSettings::NoError);
}

void TestClassSession::cleanupTestCase()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    m_broker.reset();
    QFile::remove(QStringLiteral(PELTO_CLASS_DRIVER_DIR "/dev_config.ini"));
}

void TestClassSession::cleanup()
{
    // A failed step shows what the members logged last.
    if (QTest::currentTestFailed()) {
        for (const auto *member : {m_teacher.get(), m_student.get()}) {
            if (member)
                qWarning().noquote() << member->errorLog();
        }
    }
    m_student.reset();
    m_teacher.reset();
}

std::unique_ptr<Member> TestClassSession::startMember(const QString &role)
{
    const bool teacher = role == QLatin1String("teacher");
    auto member = std::make_unique<Member>(role, teacher ? QStringLiteral("olsen") : QStringLiteral("15500000001"),
        teacher ? QStringLiteral("pelto-olsen-1") : QStringLiteral("pelto-mia-1"), m_dir.filePath(role),
        m_dir.filePath(QStringLiteral("engine-scenario.json")));
    QString error;
    if (!member->start(&error)) {
        qWarning().noquote() << role << "did not enter the class:" << error;
        return nullptr;
    }
    return member;
}

void TestClassSession::wholeClass()
{
    m_teacher = startMember(QStringLiteral("teacher"));
    QVERIFY(m_teacher);
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    Member *teacher = m_teacher.get();
    Member *student = m_student.get();

    // ---- joined: both sides agree on the class, its teacher and its members ----
    const auto joined = [](const QString &other) {
        return [other](const QJsonObject &s) {
            return strings(s.value(QStringLiteral("presenceJoined"))).contains(other)
                && !s.value(QStringLiteral("join")).toObject().value(QStringLiteral("dispatcher")).toString().isEmpty();
        };
    };
    const QJsonObject tJoin = teacher->awaitState(QStringLiteral("joined"), joined(kMiaUid));
    const QJsonObject sJoin = student->awaitState(QStringLiteral("joined"), joined(kTeacherUid));
    const QString expectedDispatcher = QStringLiteral("command senders of class %1: teacher %2, 2 members").arg(kClassId, kTeacherUid);
    for (const QJsonObject &state : {tJoin, sJoin}) {
        const QJsonObject join = state.value(QStringLiteral("join")).toObject();
        QCOMPARE(join.value(QStringLiteral("classId")).toString(), kClassId);
        QCOMPARE(join.value(QStringLiteral("boardClassId")).toString(), kClassId);
        QCOMPARE(join.value(QStringLiteral("rosterTeacher")).toString(), kTeacherUid);
        QCOMPARE(join.value(QStringLiteral("teacherUid")).toString(), kTeacherUid);
        QCOMPARE(strings(join.value(QStringLiteral("rosterMembers"))), (QStringList {kMiaUid, kTeacherUid}));
        QCOMPARE(join.value(QStringLiteral("dispatcher")).toString(), expectedDispatcher);
        QVERIFY(join.value(QStringLiteral("mqttChannel")).toString().contains(kClassId));
        QVERIFY(state.value(QStringLiteral("classWindowOpen")).toBool());
        QCOMPARE(pageOf(state), 1);
    }
    QCOMPARE(tJoin.value(QStringLiteral("join")).toObject().value(QStringLiteral("ownUid")).toString(), kTeacherUid);
    QCOMPARE(sJoin.value(QStringLiteral("join")).toObject().value(QStringLiteral("ownUid")).toString(), kMiaUid);

    // ---- the student acts: draws once allowed, writes, reports its devices ----
    QVERIFY(teacher->ask(QStringLiteral("draw %1 off").arg(kMiaUid)).value(QStringLiteral("ok")).toBool());
    QVERIFY(!student->awaitState(QStringLiteral("drawing-off"), [](const QJsonObject &s) {
        return !s.value(QStringLiteral("drawingAllowed")).toBool(true);
    }).value(QStringLiteral("drawingAllowed")).toBool(true));
    teacher->ask(QStringLiteral("draw %1 on").arg(kMiaUid));
    QVERIFY(student->awaitState(QStringLiteral("drawing-on"), [](const QJsonObject &s) {
        return s.value(QStringLiteral("drawingAllowed")).toBool();
    }).value(QStringLiteral("drawingAllowed")).toBool());
    const QJsonObject own = student->ask(QStringLiteral("stroke #2e7d32 4")).value(QStringLiteral("detail")).toObject();
    const QString ownUnit = QStringLiteral("#2e7d32/%1").arg(own.value(QStringLiteral("points")).toInt());
    QCOMPARE(teacher->awaitState(QStringLiteral("student-stroke"), [&](const QJsonObject &s) {
        return unitsOf(s, kMiaUid, 1) == QStringList {ownUnit};
    }).isEmpty(), false);
    QCOMPARE(unitsOf(teacher->recorded(QStringLiteral("student-stroke")), kMiaUid, 1), QStringList {ownUnit});

    student->ask(QStringLiteral("chat %1 Finished the page").arg(kTeacherUid));
    QVERIFY(chatShows(teacher->awaitState(QStringLiteral("student-chat"),
                          [](const QJsonObject &s) { return chatShows(s, QStringLiteral("Finished the page")); }),
        QStringLiteral("Finished the page")));

    // ---- a forged kick-out: signed with an id the service is not known by, both members stay ----
    QCOMPARE(student->ask(QStringLiteral("forgekick 99999"))
                 .value(QStringLiteral("detail"))
                 .toObject()
                 .value(QStringLiteral("classId"))
                 .toString(),
        kClassId);
    // Lines from one sender arrive in order: once the chat line after it shows, the kick-out was handled.
    student->ask(QStringLiteral("chat %1 Still here").arg(kTeacherUid));
    QVERIFY(teacher
                ->awaitState(QStringLiteral("after-forged-kick"),
                    [](const QJsonObject &s) { return chatShows(s, QStringLiteral("Still here")); })
                .value(QStringLiteral("classWindowOpen"))
                .toBool());
    QVERIFY(student->ask(QStringLiteral("state forged-kick-student"))
                .value(QStringLiteral("detail"))
                .toObject()
                .value(QStringLiteral("classWindowOpen"))
                .toBool());

    teacher->ask(QStringLiteral("devices %1").arg(kMiaUid));
    QCOMPARE(strings(teacher->awaitState(QStringLiteral("devices"), [](const QJsonObject &s) {
        return !s.value(QStringLiteral("deviceReportsFrom")).toArray().isEmpty();
    }).value(QStringLiteral("deviceReportsFrom"))), QStringList {kMiaUid});

    // ---- the teacher acts: three strokes, page 2, a chat line, the student's microphone ----
    QStringList strokes;
    const QStringList colours {QStringLiteral("#e53935"), QStringLiteral("#1e88e5"), QStringLiteral("#fb8c00")};
    for (int i = 0; i < colours.size(); ++i) {
        const QJsonObject sent = teacher->ask(QStringLiteral("stroke %1 %2").arg(colours[i]).arg(i)).value(QStringLiteral("detail")).toObject();
        QCOMPARE(sent.value(QStringLiteral("page")).toInt(), 1);
        strokes << QStringLiteral("%1/%2").arg(colours[i]).arg(sent.value(QStringLiteral("points")).toInt());
    }
    student->awaitState(QStringLiteral("strokes"), [&](const QJsonObject &s) { return unitsOf(s, kTeacherUid, 1) == strokes; });
    QCOMPARE(unitsOf(student->recorded(QStringLiteral("strokes")), kTeacherUid, 1), strokes);
    QCOMPARE(unitsOf(student->recorded(QStringLiteral("strokes")), kMiaUid, 1), QStringList {ownUnit});

    const QJsonObject turned = teacher->ask(QStringLiteral("nextpage")).value(QStringLiteral("detail")).toObject();
    QCOMPARE(turned.value(QStringLiteral("page")).toInt(), 2);
    student->awaitState(QStringLiteral("page"), [](const QJsonObject &s) { return pageOf(s) == 2; });
    QCOMPARE(pageOf(student->recorded(QStringLiteral("page"))), 2);

    teacher->ask(QStringLiteral("chat %1 Well done Mia").arg(kMiaUid));
    student->awaitState(QStringLiteral("chat"), [](const QJsonObject &s) { return chatShows(s, QStringLiteral("Well done Mia")); });
    QVERIFY(chatShows(student->recorded(QStringLiteral("chat")), QStringLiteral("Well done Mia")));

    // The class video: the teacher plays "At the zoo", the student's program opens it and answers ready.
    const QJsonObject video = teacher->ask(QStringLiteral("video 0")).value(QStringLiteral("detail")).toObject();
    QVERIFY2(video.value(QStringLiteral("name")).toString().contains(QStringLiteral("At the zoo")), qPrintable(video.value(QStringLiteral("name")).toString()));
    QVERIFY(video.value(QStringLiteral("playerOpen")).toBool());
    const auto videoOf = [](const QJsonObject &s) { return s.value(QStringLiteral("video")).toObject(); };
    student->awaitState(QStringLiteral("video"), [&](const QJsonObject &s) { return videoOf(s).value(QStringLiteral("playerOpen")).toBool(); });
    QVERIFY(videoOf(student->recorded(QStringLiteral("video"))).value(QStringLiteral("playerOpen")).toBool());
    QCOMPARE(videoOf(student->recorded(QStringLiteral("video"))).value(QStringLiteral("name")).toString(), QStringLiteral("At the zoo"));
    QCOMPARE(strings(videoOf(teacher->awaitState(QStringLiteral("video-ready"), [&](const QJsonObject &s) {
        return !videoOf(s).value(QStringLiteral("readyMembers")).toArray().isEmpty();
    })).value(QStringLiteral("readyMembers"))), QStringList {kMiaUid});
    teacher->ask(QStringLiteral("videoclose"));
    student->awaitState(QStringLiteral("video-closed"), [&](const QJsonObject &s) { return !videoOf(s).value(QStringLiteral("playerOpen")).toBool(true); });
    QVERIFY(!videoOf(student->recorded(QStringLiteral("video-closed"))).value(QStringLiteral("playerOpen")).toBool(true));

    // The teacher selects Mia's tile: her window shows her in the big video until the teacher puts it back.
    QCOMPARE(teacher->ask(QStringLiteral("select %1 on").arg(kMiaUid)).value(QStringLiteral("detail")).toObject()
                 .value(QStringLiteral("bigVideoUid")).toString(), kMiaUid);
    const auto bigVideoOf = [](const QJsonObject &s) { return s.value(QStringLiteral("bigVideoUid")).toString(); };
    student->awaitState(QStringLiteral("selected"), [&](const QJsonObject &s) { return bigVideoOf(s) == kMiaUid; });
    QCOMPARE(bigVideoOf(student->recorded(QStringLiteral("selected"))), kMiaUid);
    teacher->ask(QStringLiteral("select %1 off").arg(kMiaUid));
    student->awaitState(QStringLiteral("deselected"), [&](const QJsonObject &s) { return bigVideoOf(s).isEmpty(); });
    QVERIFY(bigVideoOf(student->recorded(QStringLiteral("deselected"))).isEmpty());

    // A praise from the tile counts on both sides.
    QCOMPARE(teacher->ask(QStringLiteral("praise %1").arg(kMiaUid)).value(QStringLiteral("detail")).toObject()
                 .value(QStringLiteral("praiseCount")).toInt(), 1);
    const auto praisedOf = [](const QJsonObject &s) {
        return s.value(QStringLiteral("praiseCounts")).toObject().value(kMiaUid).toInt();
    };
    student->awaitState(QStringLiteral("praised"), [&](const QJsonObject &s) { return praisedOf(s) == 1; });
    QCOMPARE(praisedOf(student->recorded(QStringLiteral("praised"))), 1);

    // The award mode: the student's window follows the teacher's switch and shows the flower given.
    QCOMPARE(teacher->ask(QStringLiteral("mode award")).value(QStringLiteral("detail")).toObject().value(QStringLiteral("mode")).toInt(), 1);
    student->awaitState(QStringLiteral("award-mode"), [](const QJsonObject &s) { return s.value(QStringLiteral("mode")).toInt() == 1; });
    QCOMPARE(student->recorded(QStringLiteral("award-mode")).value(QStringLiteral("mode")).toInt(), 1);
    const QJsonObject flower = teacher->ask(QStringLiteral("flower")).value(QStringLiteral("detail")).toObject();
    QVERIFY2(flower.value(QStringLiteral("given")).toBool(), qPrintable(flower.value(QStringLiteral("error")).toString()));
    student->awaitState(QStringLiteral("award"), [](const QJsonObject &s) { return !s.value(QStringLiteral("lastAwardId")).toString().isEmpty(); });
    QVERIFY(!student->recorded(QStringLiteral("award")).value(QStringLiteral("lastAwardId")).toString().isEmpty());
    teacher->ask(QStringLiteral("mode class"));
    student->awaitState(QStringLiteral("class-mode"), [](const QJsonObject &s) { return s.value(QStringLiteral("mode")).toInt(-1) == 0; });
    QCOMPARE(student->recorded(QStringLiteral("class-mode")).value(QStringLiteral("mode")).toInt(-1), 0);

    teacher->ask(QStringLiteral("mic %1 off").arg(kMiaUid));
    student->awaitState(QStringLiteral("mic"), [](const QJsonObject &s) { return s.value(QStringLiteral("micMutedByTeacher")).toBool(); });
    QVERIFY(student->recorded(QStringLiteral("mic")).value(QStringLiteral("micMutedByTeacher")).toBool());

    // ---- presence: the student's program dies, the broker tells the class; a new start catches up ----
    student->kill();
    QVERIFY(strings(teacher->awaitState(QStringLiteral("student-gone"), [](const QJsonObject &s) {
        return strings(s.value(QStringLiteral("presenceLeft"))).contains(kMiaUid);
    }).value(QStringLiteral("presenceLeft"))).contains(kMiaUid));
    m_student = startMember(QStringLiteral("student"));
    QVERIFY(m_student);
    student = m_student.get();
    student->awaitState(QStringLiteral("rejoined"), [](const QJsonObject &s) { return pageOf(s) == 2; });
    QCOMPARE(pageOf(student->recorded(QStringLiteral("rejoined"))), 2);

    // ---- the teacher ends the class ----
    teacher->ask(QStringLiteral("end"));
    QVERIFY(!teacher->awaitState(QStringLiteral("ended"), [](const QJsonObject &s) {
        return !s.value(QStringLiteral("classWindowOpen")).toBool();
    }).value(QStringLiteral("classWindowOpen")).toBool());
    // The student's side sees the teacher leave the class channel; its window stays until the student leaves.
    const QJsonObject after = student->awaitState(QStringLiteral("teacher-ended"), [](const QJsonObject &s) {
        return strings(s.value(QStringLiteral("presenceLeft"))).contains(kTeacherUid);
    });
    QVERIFY(strings(after.value(QStringLiteral("presenceLeft"))).contains(kTeacherUid));

    QVERIFY(student->stop());
    QVERIFY(teacher->stop());
}

PELTO_QTEST_MAIN(TestClassSession)
#include "tst_classsession.moc"
