// A newcomer's board catch-up (the teacher and Mia each a real program, on one broker with the plugin and the API
// server): one that did not go out goes again, as the teacher's line to the broker stalls while Mia re-enters, so
// the catch-up she sends Mia never reaches the broker, and then breaks; once the teacher's program is back on the
// broker, Mia's board is the teacher's. And nine newcomers at once on a full page (members of the lesson who sign
// in, join the class and announce themselves through plain MQTT clients) each get the page whole. A member's text
// whose font name is longer than a board keeps is kept cut between two characters, and a catch-up that carries it
// is taken by the broker.
#include "protocol/StrokeCodec.h"
#include "tests/e2e/BrokerRelay.h"
#include "tests/e2e/ClassMembers.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "whiteboard/StrokeAllowance.h"

#include <QColor>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

using namespace e2e;

const QString kLesson = QStringLiteral("50131");
const QString kPlatform = QStringLiteral("offscreen");

// Each unit of the member's board, in paint order, as "page owner colour points".
QStringList unitsOf(const QJsonObject &state)
{
    QStringList out;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(unit.value(QStringLiteral("page")).toInt())
                   .arg(unit.value(QStringLiteral("owner")).toString(), unit.value(QStringLiteral("color")).toString())
                   .arg(unit.value(QStringLiteral("points")).toInt());
    }
    return out;
}

int occurrences(const Member &member, const QString &text)
{
    QFile log(member.root() + QStringLiteral("/stderr.log"));
    return log.open(QIODevice::ReadOnly) ? int(QString::fromUtf8(log.readAll()).count(text)) : 0;
}

// The lesson's data with nine more students of the lesson, each signing in with the given password digest.
QString lessonWithNewcomers(const QString &folder, const QStringList &uids, const QString &passwordMd5)
{
    QFile builtIn(QStringLiteral(PELTO_SAMPLE_DATA_PATH));
    if (!builtIn.open(QIODevice::ReadOnly))
        return {};
    QJsonObject data = QJsonDocument::fromJson(builtIn.readAll()).object();
    QJsonArray students = data.value(QStringLiteral("students")).toArray();
    for (const QString &uid : uids) {
        students.append(QJsonObject {{QStringLiteral("id"), uid},
            {QStringLiteral("username"), QStringLiteral("156") + uid}, {QStringLiteral("password_md5"), passwordMd5},
            {QStringLiteral("nickname"), QStringLiteral("New ") + uid},
            {QStringLiteral("mobile"), QStringLiteral("156") + uid}, {QStringLiteral("age"), QStringLiteral("7")},
            {QStringLiteral("grd_level"), QStringLiteral("2")}, {QStringLiteral("gender"), QStringLiteral("1")}});
    }
    data.insert(QStringLiteral("students"), students);
    QJsonArray lessons = data.value(QStringLiteral("lessons")).toArray();
    for (int i = 0; i < lessons.size(); ++i) {
        QJsonObject lesson = lessons.at(i).toObject();
        if (lesson.value(QStringLiteral("id")).toString() != kLesson)
            continue;
        QJsonArray members = lesson.value(QStringLiteral("students")).toArray();
        for (const QString &uid : uids)
            members.append(uid);
        lesson.insert(QStringLiteral("students"), members);
        lessons.replace(i, lesson);
    }
    data.insert(QStringLiteral("lessons"), lessons);
    QFile file(folder + QStringLiteral("/sample-data.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(data).toJson()) <= 0)
        return {};
    return file.fileName();
}

// A newcomer as a plain MQTT client: she signs in over REST, joins the class (so the broker lets her read her peer
// topic), connects as her own account and reads what reaches her; then she announces herself.
class RawNewcomer
{
public:
    RawNewcomer(const QString &uid, const QString &apiBaseUrl, const QString &passwordMd5)
        : m_uid(uid)
        , m_api(apiBaseUrl)
        , m_passwordMd5(passwordMd5)
        , m_peer(QStringLiteral("client_student_") + uid)
    { }
    QString uid() const { return m_uid; }

    bool join(const QString &brokerUri)
    {
        QNetworkAccessManager manager;
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("username"), QStringLiteral("156") + m_uid);
        form.addQueryItem(QStringLiteral("password"), m_passwordMd5);
        QNetworkRequest login(QUrl(m_api + QStringLiteral("/PTV1/PcStudents/login")));
        login.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = manager.post(login, form.toString(QUrl::FullyEncoded).toUtf8());
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, kAnswerMs))
            return false;
        for (const QNetworkCookie &cookie :
            reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>()) {
            if (cookie.name() == "PHPSESSID")
                m_cookie = QString::fromLatin1(cookie.value());
        }
        reply->deleteLater();
        if (m_cookie.isEmpty())
            return false;
        QNetworkRequest info(QUrl(m_api + QStringLiteral("/PTV1/PcClass/classInfo?cid=") + kLesson));
        info.setRawHeader("Cookie", "PHPSESSID=" + m_cookie.toLatin1());
        QNetworkReply *joined = manager.get(info);
        if (!QTest::qWaitFor([joined] { return joined->isFinished(); }, kAnswerMs)
            || !joined->readAll().contains("\"errorCode\":200"))
            return false;
        joined->deleteLater();
        // The broker reads the files the class join wrote when its signal comes through: tried until then.
        if (!QTest::qWaitFor(
                [this, &brokerUri] {
                    return m_peer.connectTo(brokerUri, QStringLiteral("username_student_") + m_uid, m_cookie);
                },
                kArrivalMs))
            return false;
        return m_peer.subscribe(QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(m_uid, kLesson), 1);
    }

    bool announce()
    {
        const QJsonObject envelope {
            {QStringLiteral("data"),
                QJsonObject {{QStringLiteral("classid"), kLesson}, {QStringLiteral("supportAnimation"), 1},
                    {QStringLiteral("award_version"), 3}}},
            {QStringLiteral("sender"), m_uid}, {QStringLiteral("sequence"), 1}, {QStringLiteral("src"), 1},
            {QStringLiteral("type"), 111},
            {QStringLiteral("uuid"), QStringLiteral("7b2a9c1e-0000-4000-8000-0000000%1").arg(m_uid)},
            {QStringLiteral("version"), 3}, {QStringLiteral("video_local_play_capability"), 1}};
        return m_peer.publish(QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kLesson),
            QJsonDocument(envelope).toJson(QJsonDocument::Compact), 1);
    }

    // She leaves the class, as her program says so.
    bool leave() { return publish(112, QJsonObject {{QStringLiteral("classid"), kLesson}}); }

    // A board message of hers to the class, as her program would send it.
    bool publish(int type, const QJsonObject &data)
    {
        ++m_sequence;
        const QJsonObject envelope {{QStringLiteral("data"), data}, {QStringLiteral("sender"), m_uid},
            {QStringLiteral("sequence"), m_sequence}, {QStringLiteral("src"), 1}, {QStringLiteral("type"), type},
            {QStringLiteral("uuid"),
                QStringLiteral("7b2a9c1e-0000-4000-8%1-0000000%2").arg(m_sequence, 3, 10, QLatin1Char('0')).arg(m_uid)},
            {QStringLiteral("version"), 3}};
        return m_peer.publish(QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kLesson),
            QJsonDocument(envelope).toJson(QJsonDocument::Compact), 1);
    }

    // Page 1 as her board would hold it from what reached her: emptied by the teacher's erase of the page, then
    // each stroke (whole, or in parts that each start on the point the one before ended on) as an entry (addTo()).
    QStringList pageOne()
    {
        const QList<pelto::test::MqttTestPeer::Message> messages = m_peer.messages();
        for (; m_read < messages.size(); ++m_read) {
            const QJsonObject envelope = QJsonDocument::fromJson(messages.at(m_read).payload).object();
            const QJsonObject data = envelope.value(QStringLiteral("data")).toObject();
            const int type = envelope.value(QStringLiteral("type")).toInt();
            const QString sender = envelope.value(QStringLiteral("sender")).toString();
            const QString author = data.value(QStringLiteral("author")).toString(sender);
            if (type == 303 && data.value(QStringLiteral("toPage")).toInt() == 1) {
                m_page.clear();
                ++m_erases;
            } else if (type == 305 && data.value(QStringLiteral("page")).toInt() == 1) {
                addTo(m_page, author, colorName(data.value(QStringLiteral("color")).toDouble()),
                    int(data.value(QStringLiteral("ptArray")).toArray().size()));
            } else if (type == 300 && data.value(QStringLiteral("atPage")).toInt() == 1) {
                const QJsonObject element
                    = QJsonDocument::fromJson(data.value(QStringLiteral("objectdetail")).toString().toUtf8())
                          .object()
                          .value(QStringLiteral("element"))
                          .toObject();
                addTo(m_page, author, colorName(element.value(QStringLiteral("color")).toDouble()),
                    int(element.value(QStringLiteral("ptArray")).toArray().size()));
            }
        }
        return namesOf(m_page);
    }

    struct Entry
    {
        QString owner;
        QString color;
        int points = 0;
    };
    // A unit or a part of one: a run of one author's strokes of one colour is one entry, with the points its parts
    // hold less the ones they repeat (the test draws each stroke in another colour than the one before).
    static void addTo(QVector<Entry> &page, const QString &owner, const QString &color, int points)
    {
        if (!page.isEmpty() && page.last().owner == owner && page.last().color == color)
            page.last().points += points - 1;
        else
            page.append({owner, color, points});
    }
    static QStringList namesOf(const QVector<Entry> &page)
    {
        QStringList out;
        for (const Entry &e : page)
            out << QStringLiteral("%1 %2 %3").arg(e.owner, e.color).arg(e.points);
        return out;
    }
    static QString colorName(double packed)
    {
        const quint32 color = quint32(packed);
        return QColor(int(color & 0xff), int((color >> 8) & 0xff), int((color >> 16) & 0xff)).name();
    }
    int erases() const { return m_erases; }

private:
    QString m_uid;
    QString m_api;
    QString m_passwordMd5;
    QString m_cookie;
    pelto::test::MqttTestPeer m_peer;
    int m_read = 0;
    int m_sequence = 1;
    QVector<Entry> m_page;
    int m_erases = 0;
};

} // namespace

class TestClassCatchUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { PELTO_REQUIRE_MOSQUITTO(); }
    void cleanup()
    {
        showLogsOfFailedStep({m_teacher.get(), m_mia.get()});
        m_mia.reset();
        m_teacher.reset();
        m_relay.reset();
        m_servers.reset();
    }

    void catchUpCutByTheTeachersLinkLoss();
    void nineNewcomersOnAFullPage();
    void cutFontNameCaughtUp();

private:
    std::unique_ptr<ClassServers> m_servers;
    std::unique_ptr<RelayThread> m_relay;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_mia;
};

void TestClassCatchUp::catchUpCutByTheTeachersLinkLoss()
{
    m_servers = std::make_unique<ClassServers>();
    const QString failed = m_servers->start(kLesson);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    // The teacher reaches the broker through the relay; once her line breaks she connects again straight to it, as
    // Mia does from the start.
    m_relay = std::make_unique<RelayThread>();
    QVERIFY(m_relay->start(m_servers->broker()->tlsPort()));
    pointMembersAt(QStringLiteral("ssl://127.0.0.1:%1").arg(m_relay->port()));
    m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
    QVERIFY(m_teacher);
    const auto inClass = [](const QJsonObject &s) {
        return s.value(QStringLiteral("classWindowOpen")).toBool()
            && s.value(QStringLiteral("board")).toObject().value(QStringLiteral("pageCount")).toInt() > 1;
    };
    QVERIFY(inClass(m_teacher->awaitState(QStringLiteral("ready"), inClass)));
    pointMembersAt(m_servers->broker()->tlsUri());

    // Two lines on page 1; Mia comes and gets them.
    for (const auto &[color, row] : {qMakePair(QStringLiteral("#e53935"), 0), qMakePair(QStringLiteral("#1e88e5"), 1)})
        QCOMPARE(m_teacher->ask(QStringLiteral("pen %1 %2").arg(color).arg(row))
                     .value(QStringLiteral("detail"))
                     .toObject()
                     .value(QStringLiteral("added"))
                     .toInt(),
            1);
    const QStringList board = unitsOf(m_teacher->state(QStringLiteral("drawn")));
    QCOMPARE(board.size(), 2);
    m_mia = m_servers->startMember(QStringLiteral("student"), kPlatform);
    QVERIFY(m_mia);
    const auto holdsTheBoard = [&board](const QJsonObject &s) { return unitsOf(s) == board; };
    QCOMPARE(unitsOf(m_mia->awaitState(QStringLiteral("caught-up"), holdsTheBoard)), board);

    // The catch-ups of her entry are over (her presence messages folded into a second one a moment later).
    const auto quiet = [](const QJsonObject &s) {
        return !s.value(QStringLiteral("board")).toObject().value(QStringLiteral("catchingUp")).toBool(true);
    };
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet"), quiet)));

    // Mia's program goes and is started again, so she comes back with an empty board (one that only left the class
    // keeps what it held). As she comes back the teacher's line to the broker stalls: the teacher hears her and sends
    // her the board, which never reaches the broker; then the line breaks.
    m_mia->kill();
    // The line a catch-up starts with (its later lines, the broker's answers among them, may come after any step).
    const QString catchUpLine = QStringLiteral("board catch-up of %1: 1 pages").arg(kMiaUid);
    const int catchUpsBefore = occurrences(*m_teacher, catchUpLine);
    m_relay->holdFromClients(true);
    m_mia = m_servers->startMember(QStringLiteral("student"), kPlatform);
    QVERIFY(m_mia);
    QTRY_VERIFY_WITH_TIMEOUT(occurrences(*m_teacher, catchUpLine) > catchUpsBefore, kArrivalMs);
    QVERIFY(unitsOf(m_mia->state(QStringLiteral("held"))).isEmpty());
    m_relay->cutAll();

    // Her program back on the broker, the catch-up goes again and Mia's board is the teacher's.
    const QJsonObject mia = m_mia->awaitState(QStringLiteral("after-link"), holdsTheBoard);
    QVERIFY2(unitsOf(mia) == board,
        qPrintable(QStringLiteral("Mia's board: [%1]; the teacher's: [%2]")
                       .arg(unitsOf(mia).join(QStringLiteral("; ")), board.join(QStringLiteral("; ")))));
    QVERIFY(m_teacher->logged(QStringLiteral("board catch-up of %1 missed").arg(kMiaUid)));
}

void TestClassCatchUp::nineNewcomersOnAFullPage()
{
    pelto::test::trustTestCa();
    QStringList uids;
    for (int i = 1; i <= 9; ++i)
        uids << QString::number(21000 + i);
    const QString passwordMd5
        = QString::fromLatin1(QCryptographicHash::hash("pelto-newcomer", QCryptographicHash::Md5).toHex());
    // A tenth comes with them and leaves a moment later.
    const QString leaverUid = QStringLiteral("21010");
    QTemporaryDir data;
    const QString dataFile = lessonWithNewcomers(data.path(), uids + QStringList {leaverUid}, passwordMd5);
    QVERIFY(!dataFile.isEmpty());
    m_servers = std::make_unique<ClassServers>();
    m_servers->setServerArguments({QStringLiteral("--data"), dataFile});
    const QString failed = m_servers->start(kLesson);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
    QVERIFY(m_teacher);
    m_mia = m_servers->startMember(QStringLiteral("student"), kPlatform);
    QVERIFY(m_mia);
    const auto inClassWithMia = [](const QJsonObject &s) {
        return s.value(QStringLiteral("classWindowOpen")).toBool()
            && s.value(QStringLiteral("board")).toObject().value(QStringLiteral("pageCount")).toInt() > 1
            && strings(s.value(QStringLiteral("presenceJoined"))).contains(kMiaUid);
    };
    QVERIFY(inClassWithMia(m_teacher->awaitState(QStringLiteral("ready"), inClassWithMia)));

    // The teacher and Mia take turns filling page 1, each within what a board takes from one member, until it holds
    // more than a member's share: as fast as their allowances let them draw.
    const auto pagePoints = [](const QJsonObject &s) {
        int points = 0;
        for (const QJsonValue &v : s.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray())
            points += v.toObject().value(QStringLiteral("page")).toInt() == 1
                ? v.toObject().value(QStringLiteral("points")).toInt()
                : 0;
        return points;
    };
    constexpr int kFull = StrokeAllowance::kPagePoints + StrokeAllowance::kPagePoints / 50;
    const QStringList colors {QStringLiteral("#e53935"), QStringLiteral("#2e7d32")};
    for (int i = 0; i < 40 && pagePoints(m_teacher->state(QStringLiteral("filling"))) < kFull; ++i) {
        Member *who = i % 2 == 0 ? m_teacher.get() : m_mia.get();
        QDeadlineTimer deadline(kArrivalMs);
        while (who->ask(QStringLiteral("longpen %1 5000").arg(colors.at(i % 2)))
                   .value(QStringLiteral("detail"))
                   .toObject()
                   .value(QStringLiteral("points"))
                   .toInt()
            < 5000) {
            QVERIFY2(!deadline.hasExpired(), qPrintable(QStringLiteral("stroke %1").arg(i)));
            QTest::qWait(250);
        }
    }
    const auto full = [&pagePoints](const QJsonObject &s) { return pagePoints(s) >= kFull; };
    const QJsonObject teacher = m_teacher->awaitState(QStringLiteral("full"), full);
    QVERIFY(full(teacher));
    QVector<RawNewcomer::Entry> entries;
    for (const QJsonValue &v :
        teacher.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        if (unit.value(QStringLiteral("page")).toInt() == 1)
            RawNewcomer::addTo(entries, unit.value(QStringLiteral("owner")).toString(),
                unit.value(QStringLiteral("color")).toString(), unit.value(QStringLiteral("points")).toInt());
    }
    const QStringList page = RawNewcomer::namesOf(entries);
    QVERIFY(page.size() > 10);

    // Nine newcomers at once: each announces herself, and each gets the page whole.
    std::vector<std::unique_ptr<RawNewcomer>> newcomers;
    for (const QString &uid : qAsConst(uids)) {
        newcomers.push_back(std::make_unique<RawNewcomer>(uid, m_servers->apiBaseUrl(), passwordMd5));
        QVERIFY2(newcomers.back()->join(m_servers->brokerUri()), qPrintable(uid));
    }
    RawNewcomer leaver(leaverUid, m_servers->apiBaseUrl(), passwordMd5);
    QVERIFY(leaver.join(m_servers->brokerUri()));
    QElapsedTimer clock;
    clock.start();
    for (const auto &newcomer : newcomers)
        QVERIFY(newcomer->announce());
    QVERIFY(leaver.announce());
    // Her catch-up is under way when she leaves: it ends, and she is sent nothing more of the page.
    QVERIFY(QTest::qWaitFor([&leaver] { return !leaver.pageOne().isEmpty(); }, kArrivalMs));
    QVERIFY(leaver.leave());
    QTRY_VERIFY_WITH_TIMEOUT(
        m_teacher->logged(QStringLiteral("board catch-up of %1 ended: the member left").arg(leaverUid)), kArrivalMs);
    QStringList doneAfter;
    for (const auto &newcomer : newcomers) {
        // Waited on for as long as units keep coming.
        int before = -1;
        while (newcomer->pageOne() != page && int(newcomer->pageOne().size()) > before) {
            before = int(newcomer->pageOne().size());
            if (QTest::qWaitFor([&] { return newcomer->pageOne() == page; }, kArrivalMs))
                break;
        }
        QVERIFY2(newcomer->pageOne() == page,
            qPrintable(QStringLiteral("%1: %2 of %3 strokes (%4 erases): [%5] against [%6]")
                           .arg(newcomer->uid())
                           .arg(newcomer->pageOne().size())
                           .arg(page.size())
                           .arg(newcomer->erases())
                           .arg(newcomer->pageOne().join(QStringLiteral("; ")), page.join(QStringLiteral("; ")))));
        doneAfter << QString::number(double(clock.elapsed()) / 1000, 'f', 1);
    }
    QVERIFY2(leaver.pageOne().size() < page.size(),
        qPrintable(QStringLiteral("the newcomer who left got %1 of %2 strokes")
                       .arg(leaver.pageOne().size())
                       .arg(page.size())));
    qInfo().noquote() << QStringLiteral("nine newcomers on a page of %1 points (%2 units): each whole by %3 s")
                             .arg(pagePoints(teacher))
                             .arg(page.size())
                             .arg(doneAfter.join(QStringLiteral(", ")));
}

void TestClassCatchUp::cutFontNameCaughtUp()
{
    // A member of the lesson besides Mia, as a plain MQTT client: her text's font name is longer than a board keeps.
    pelto::test::trustTestCa();
    const QString author = QStringLiteral("21001");
    const QString passwordMd5
        = QString::fromLatin1(QCryptographicHash::hash("pelto-newcomer", QCryptographicHash::Md5).toHex());
    QTemporaryDir data;
    const QString dataFile = lessonWithNewcomers(data.path(), {author}, passwordMd5);
    QVERIFY(!dataFile.isEmpty());
    m_servers = std::make_unique<ClassServers>();
    m_servers->setServerArguments({QStringLiteral("--data"), dataFile});
    const QString failed = m_servers->start(kLesson);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
    QVERIFY(m_teacher);
    m_mia = m_servers->startMember(QStringLiteral("student"), kPlatform);
    QVERIFY(m_mia);
    const auto inClassWith = [](const QString &uid) {
        return [uid](const QJsonObject &s) {
            return s.value(QStringLiteral("classWindowOpen")).toBool()
                && s.value(QStringLiteral("board")).toObject().value(QStringLiteral("pageCount")).toInt() > 1
                && strings(s.value(QStringLiteral("presenceJoined"))).contains(uid);
        };
    };
    QVERIFY(inClassWith(kMiaUid)(m_teacher->awaitState(QStringLiteral("ready"), inClassWith(kMiaUid))));
    QVERIFY(inClassWith(kTeacherUid)(m_mia->awaitState(QStringLiteral("ready"), inClassWith(kTeacherUid))));
    RawNewcomer writer(author, m_servers->apiBaseUrl(), passwordMd5);
    QVERIFY(writer.join(m_servers->brokerUri()));
    QVERIFY(writer.announce());

    // Her text on page 1: a font name of 63 letters and an emoji, 65 UTF-16 units; a board keeps 64 of them.
    const QString fontName = QString(63, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80");
    QCOMPARE(fontName.size(), 65);
    const QJsonObject text {{QStringLiteral("classid"), kLesson}, {QStringLiteral("page"), 1},
        {QStringLiteral("color"), double(0x3be5)},
        {QStringLiteral("rect"),
            QJsonArray {StrokeCodec::packPoint(QPoint(100, 100)), StrokeCodec::packPoint(QPoint(420, 160))}},
        {QStringLiteral("fontName"), fontName}, {QStringLiteral("fontSize"), 20},
        {QStringLiteral("text"), QStringLiteral("Hello")}, {QStringLiteral("unit"), QStringLiteral("1")}};
    QVERIFY(writer.publish(304, text));
    // Each board holds it with the font name cut before the emoji, not inside it.
    const auto holdsTheText = [&author](const QJsonObject &s) {
        for (const QJsonValue &v :
            s.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
            const QJsonObject unit = v.toObject();
            if (unit.value(QStringLiteral("owner")).toString() == author
                && unit.value(QStringLiteral("text")).toString() == QLatin1String("Hello"))
                return unit.value(QStringLiteral("font")).toString() == QString(63, QLatin1Char('a'));
        }
        return false;
    };
    QVERIFY(holdsTheText(m_teacher->awaitState(QStringLiteral("written"), holdsTheText)));
    QVERIFY(holdsTheText(m_mia->awaitState(QStringLiteral("written"), holdsTheText)));
    const auto quiet = [](const QJsonObject &s) {
        return !s.value(QStringLiteral("board")).toObject().value(QStringLiteral("catchingUp")).toBool(true);
    };
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet"), quiet)));

    // Mia's program ends, and she comes back on another computer whose board holds nothing: the teacher's catch-up
    // brings the text to it, and the broker takes every publish of it.
    QVERIFY(m_mia->stop());
    m_mia = m_servers->startMember(QStringLiteral("student"), kPlatform, QStringLiteral("mia-elsewhere"));
    QVERIFY(m_mia);
    QVERIFY(inClassWith(kTeacherUid)(m_mia->awaitState(QStringLiteral("back"), inClassWith(kTeacherUid))));
    const QJsonObject mia = m_mia->awaitState(QStringLiteral("caught-up"), holdsTheText);
    QVERIFY2(holdsTheText(mia),
        qPrintable(QStringLiteral("Mia's board: ")
            + QString::fromUtf8(
                QJsonDocument(mia.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray())
                    .toJson(QJsonDocument::Compact))));
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet-again"), quiet)));
    QStringList refused;
    for (const QString &line : m_servers->brokerLog().split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("refused a message")) && line.contains(kTeacherUid))
            refused << line;
    }
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
}

PELTO_QTEST_MAIN(TestClassCatchUp)
#include "tst_classcatchup.moc"
