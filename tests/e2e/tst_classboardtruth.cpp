// The class board is one truth for every member of lesson 50131 (the teacher, Mia and Leo, each a real program on
// one broker): a teacher who leaves and comes back, or whose program is started again, finds every page as it was
// and wipes nobody's board; a student who comes back or comes late gets every page that holds units; members
// undoing and erasing while a classmate is being caught up neither wipe her board nor keep her catch-up from
// ending; caught-up units stay their authors', so each author's undo and erase act alike on every board; a page
// holding several members' full shares is caught up whole; and a member whose media join flaps is sent the
// class's state and board once, not once a join. Nothing a child draws is lost to the teacher's absence (before
// her first entry, while she is out, while her program restarts); a unit removed while a child was away stays
// removed, and her board is merged, never wiped; a member who holds the board is caught up for a few hundred
// bytes a page; two students coming back at once onto a filled page never see it emptied on the way.
#include "tests/e2e/BrokerRelay.h"
#include "tests/e2e/ClassMembers.h"
#include "tests/support/TestMain.h"
#include "whiteboard/StrokeAllowance.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using namespace e2e;

const QString kLesson = QStringLiteral("50131");
const QString kLeo = QStringLiteral("20002");
const QString kPlatform = QStringLiteral("offscreen");

const QString kRed = QStringLiteral("#e53935");
const QString kGreen = QStringLiteral("#2e7d32");
const QString kBlue = QStringLiteral("#1e88e5");
const QString kOrange = QStringLiteral("#ef6c00");
const QString kPurple = QStringLiteral("#8e24aa");
const QString kTeal = QStringLiteral("#00897b");
const QString kBrown = QStringLiteral("#6d4c41");
const QString kYellow = QStringLiteral("#fdd835");

using Board = QMap<int, QStringList>; // page (1-based) -> its units in paint order

// Every page of the member's board that holds units, each unit as "owner colour points text" (the owner only when
// asked). A long stroke may reach a board in parts, each starting on the point the one before ended on: a run of
// one author's strokes of one colour is one entry, with the points its parts hold less the ones they repeat. The
// tests draw each stroke in a colour of its own, so the entries are the strokes.
Board boardOf(const QJsonObject &state, bool withOwner = true)
{
    struct Entry
    {
        QString owner;
        QString color;
        int points = 0;
        bool stroke = false;
        QString text;
    };
    QMap<int, QVector<Entry>> pages;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        Entry entry {withOwner ? unit.value(QStringLiteral("owner")).toString() : QString(),
            unit.value(QStringLiteral("color")).toString(), unit.value(QStringLiteral("points")).toInt(),
            unit.contains(QStringLiteral("points")), unit.value(QStringLiteral("text")).toString()};
        QVector<Entry> &units = pages[unit.value(QStringLiteral("page")).toInt()];
        if (entry.stroke && !units.isEmpty() && units.last().stroke && units.last().owner == entry.owner
            && units.last().color == entry.color)
            units.last().points += entry.points - 1;
        else
            units << entry;
    }
    Board board;
    for (auto it = pages.cbegin(); it != pages.cend(); ++it) {
        for (const Entry &e : it.value())
            board[it.key()] << QStringLiteral("%1 %2 %3 %4").arg(e.owner, e.color).arg(e.points).arg(e.text).trimmed();
    }
    return board;
}

int unitsOn(const QJsonObject &state, int page)
{
    return boardOf(state, false).value(page).size();
}

// The points of every unit on a page as the board holds them (a point two parts of a stroke share counted twice).
int pagePoints(const QJsonObject &state, int page)
{
    int points = 0;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        if (v.toObject().value(QStringLiteral("page")).toInt() == page)
            points += v.toObject().value(QStringLiteral("points")).toInt();
    }
    return points;
}

// The points of an author's units on a page as the board holds them (a point two parts of a stroke share counted
// twice): at least the points the author drew there.
int pointsOf(const QJsonObject &state, int page, const QString &owner)
{
    int points = 0;
    for (const QJsonValue &v :
        state.value(QStringLiteral("board")).toObject().value(QStringLiteral("units")).toArray()) {
        const QJsonObject unit = v.toObject();
        if (unit.value(QStringLiteral("page")).toInt() == page
            && unit.value(QStringLiteral("owner")).toString() == owner)
            points += unit.value(QStringLiteral("points")).toInt();
    }
    return points;
}

// How a board compares with the one it should be, page by page: "page 1 0/3, page 2 2/2".
QString figure(const Board &got, const Board &want)
{
    QStringList out;
    QList<int> pages = want.keys();
    for (int page : got.keys()) {
        if (!pages.contains(page))
            pages << page;
    }
    std::sort(pages.begin(), pages.end());
    for (int page : pages) {
        const QStringList &units = got.value(page);
        int same = 0;
        for (int i = 0; i < units.size() && i < want.value(page).size(); ++i)
            same += units.at(i) == want.value(page).at(i) ? 1 : 0;
        out << QStringLiteral("page %1 %2/%3%4")
                   .arg(page)
                   .arg(units.size())
                   .arg(want.value(page).size())
                   .arg(same == units.size() && units.size() == want.value(page).size()
                           ? QString()
                           : QStringLiteral(" (%1 alike)").arg(same));
    }
    return out.join(QStringLiteral(", "));
}

// The entries of one of the member's received lists ("<sender> <page>") from the index on, of that sender and page
// (page 0: any).
int receivedFrom(const QJsonObject &state, const QString &list, int since, const QString &sender, int page = 0)
{
    const QStringList all = strings(state.value(list));
    int count = 0;
    for (int i = since; i < all.size(); ++i) {
        const QStringList parts = all.at(i).split(QLatin1Char(' '));
        count += parts.value(0) == sender && (page == 0 || parts.value(1).toInt() == page) ? 1 : 0;
    }
    return count;
}

int sizeOf(const QJsonObject &state, const QString &list)
{
    return state.value(list).toArray().size();
}

QJsonObject detailOf(Member *member, const QString &line)
{
    return member->ask(line).value(QStringLiteral("detail")).toObject();
}

// A short pen line on the member's shown page, drawn with the mouse; whether it went on the board.
bool draw(Member *member, const QString &color, int row)
{
    return detailOf(member, QStringLiteral("pen %1 %2").arg(color).arg(row)).value(QStringLiteral("added")).toInt()
        == 1;
}

// A pen gesture of many points. A member who has just drawn a lot is held back until its allowance has refilled,
// as a person drawing that fast is; the gesture is drawn again until it goes on the board.
bool drawLong(Member *member, const QString &color, int points)
{
    QDeadlineTimer deadline(kArrivalMs);
    do {
        // Its own points on the board: units of others arriving meanwhile do not count.
        if (detailOf(member, QStringLiteral("longpen %1 %2").arg(color).arg(points))
                .value(QStringLiteral("points"))
                .toInt()
            >= points)
            return true;
        QTest::qWait(250);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace

class TestClassBoardTruth : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void teacherBackHasEveryPage_data();
    void teacherBackHasEveryPage();
    void studentBackGetsEveryPage_data();
    void studentBackGetsEveryPage();
    void removalsDuringCatchUp();
    void authorsKeepTheirUnits();
    void mediaJoinFlapPaced();
    void fullPageCaughtUpWhole();
    void childsLineKeptWhileTeacherAway_data();
    void childsLineKeptWhileTeacherAway();
    void removalWhileAwayStaysRemoved();
    void holderCaughtUpCheaply();
    void twoBackAtOnceNeverBlank();

private:
    // The servers and the members named ("mia", "leo") besides the teacher, each in the class and seeing the others,
    // on page 1 of the lesson; false when they did not get there.
    // With miaThroughRelay, Mia's program reaches the broker through m_relay, whose line the test may break.
    bool startClass(const QStringList &students, bool miaThroughRelay = false);
    std::unique_ptr<Member> startStudent(const QString &name);
    bool awaitReady(Member *member, const QStringList &others);
    Member *member(const QString &name) const;
    // The member's state once its board is the one given (or the time is up).
    QJsonObject awaitBoard(Member *member, const QString &step, const Board &board, bool withOwner = true);
    bool leaveAndEnter(Member *member);

    std::unique_ptr<ClassServers> m_servers;
    std::unique_ptr<Member> m_teacher;
    std::unique_ptr<Member> m_mia;
    std::unique_ptr<Member> m_leo;
    std::unique_ptr<RelayThread> m_relay;
};

void TestClassBoardTruth::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
}

void TestClassBoardTruth::init()
{
    m_servers = std::make_unique<ClassServers>();
}

void TestClassBoardTruth::cleanup()
{
    showLogsOfFailedStep({m_teacher.get(), m_mia.get(), m_leo.get()});
    m_leo.reset();
    m_mia.reset();
    m_teacher.reset();
    m_relay.reset();
    m_servers.reset();
}

Member *TestClassBoardTruth::member(const QString &name) const
{
    if (name == QLatin1String("teacher"))
        return m_teacher.get();
    return name == QLatin1String("mia") ? m_mia.get() : m_leo.get();
}

std::unique_ptr<Member> TestClassBoardTruth::startStudent(const QString &name)
{
    if (name == QLatin1String("leo"))
        return m_servers->startMember(QStringLiteral("student"), kPlatform, QStringLiteral("leo"),
            QStringLiteral("15500000002"), QStringLiteral("pelto-leo-1"));
    return m_servers->startMember(QStringLiteral("student"), kPlatform, QStringLiteral("mia"));
}

bool TestClassBoardTruth::awaitReady(Member *member, const QStringList &others)
{
    const auto ready = [others](const QJsonObject &s) {
        for (const QString &uid : others) {
            if (!strings(s.value(QStringLiteral("presenceJoined"))).contains(uid))
                return false;
        }
        return s.value(QStringLiteral("classWindowOpen")).toBool()
            && s.value(QStringLiteral("board")).toObject().value(QStringLiteral("pageCount")).toInt() > 1;
    };
    return ready(member->awaitState(QStringLiteral("ready"), ready));
}

bool TestClassBoardTruth::startClass(const QStringList &students, bool miaThroughRelay)
{
    if (students.contains(QStringLiteral("leo")))
        m_servers->addChannelMember(kLeo, QStringLiteral("Leo"));
    const QString failed = m_servers->start(kLesson);
    if (!failed.isEmpty()) {
        qWarning().noquote() << failed;
        return false;
    }
    m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
    if (!m_teacher)
        return false;
    QStringList uids;
    for (const QString &name : students) {
        const bool relayed = miaThroughRelay && name == QLatin1String("mia");
        if (relayed) {
            m_relay = std::make_unique<RelayThread>();
            if (!m_relay->start(m_servers->broker()->tlsPort()))
                return false;
            pointMembersAt(QStringLiteral("ssl://127.0.0.1:%1").arg(m_relay->port()));
        }
        std::unique_ptr<Member> &slot = name == QLatin1String("leo") ? m_leo : m_mia;
        slot = startStudent(name);
        if (relayed)
            pointMembersAt(m_servers->broker()->tlsUri());
        if (!slot)
            return false;
        uids << (name == QLatin1String("leo") ? kLeo : kMiaUid);
    }
    if (!awaitReady(m_teacher.get(), uids))
        return false;
    for (const QString &name : students) {
        QStringList others {kTeacherUid};
        for (const QString &uid : uids) {
            if (uid != (name == QLatin1String("leo") ? kLeo : kMiaUid))
                others << uid;
        }
        if (!awaitReady(member(name), others))
            return false;
    }
    return true;
}

QJsonObject TestClassBoardTruth::awaitBoard(Member *member, const QString &step, const Board &board, bool withOwner)
{
    return member->awaitState(step, [&](const QJsonObject &s) { return boardOf(s, withOwner) == board; });
}

bool TestClassBoardTruth::leaveAndEnter(Member *member)
{
    if (!detailOf(member, QStringLiteral("leave")).value(QStringLiteral("left")).toBool())
        return false;
    return detailOf(member, QStringLiteral("reenter")).value(QStringLiteral("entered")).toBool();
}

void TestClassBoardTruth::teacherBackHasEveryPage_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("she leaves and enters again") << false;
    QTest::newRow("her program is started again") << true;
}

namespace {

// The units a teacher's program has kept in its board file, over every board, material and page: the journal's units
// added and not taken away since.
int keptUnits(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QHash<double, QString> live; // id -> its page
    while (!file.atEnd()) {
        const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
        const QString op = record.value(QLatin1String("op")).toString();
        const QString page = record.value(QLatin1String("board")).toString() + QLatin1Char('/')
            + record.value(QLatin1String("material")).toString() + QLatin1Char('/')
            + QString::number(record.value(QLatin1String("page")).toInt());
        if (op == QLatin1String("add")) {
            live.insert(record.value(QLatin1String("id")).toDouble(), page);
        } else if (op == QLatin1String("remove")) {
            for (const QJsonValue &id : record.value(QLatin1String("ids")).toArray())
                live.remove(id.toDouble());
        } else if (op == QLatin1String("clear")) {
            for (auto it = live.begin(); it != live.end();)
                it = it.value() == page ? live.erase(it) : std::next(it);
        }
    }
    return int(live.size());
}

} // namespace

void TestClassBoardTruth::teacherBackHasEveryPage()
{
    QFETCH(bool, restart);
    QVERIFY(startClass({QStringLiteral("mia")}));

    // Page 1: two lines of the teacher's and one of Mia's; page 2: a line and a text of the teacher's.
    QVERIFY(draw(m_teacher.get(), kRed, 0));
    QVERIFY(draw(m_teacher.get(), kPurple, 1));
    m_mia->awaitState(QStringLiteral("teacher-drew"), [](const QJsonObject &s) { return unitsOn(s, 1) == 2; });
    QVERIFY(draw(m_mia.get(), kGreen, 2));
    m_teacher->awaitState(QStringLiteral("mia-drew"), [](const QJsonObject &s) { return unitsOn(s, 1) == 3; });
    QCOMPARE(detailOf(m_teacher.get(), QStringLiteral("page 2")).value(QStringLiteral("page")).toInt(), 2);
    QVERIFY(draw(m_teacher.get(), kBlue, 0));
    QVERIFY(
        detailOf(m_teacher.get(), QStringLiteral("text %1 Page two").arg(kBlue)).value(QStringLiteral("added")).toInt()
        == 1);
    const Board board = boardOf(m_teacher->state(QStringLiteral("drawn")));
    QCOMPARE(board.value(1).size(), 3);
    QCOMPARE(board.value(2).size(), 2);
    QCOMPARE(boardOf(awaitBoard(m_mia.get(), QStringLiteral("mia-drawn"), board)), board);

    if (restart) {
        // Ended as a crash ends it once her program has kept the board (it writes a moment after a change), and
        // started again into the running lesson.
        const QString kept = m_teacher->root() + QStringLiteral("/data/pelto-class-driver/boards/50131-30001.json");
        QTRY_VERIFY_WITH_TIMEOUT(keptUnits(kept) == 5, 30000);
        m_teacher->kill();
        m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
        QVERIFY(m_teacher);
    } else {
        QVERIFY(leaveAndEnter(m_teacher.get()));
    }
    QVERIFY(awaitReady(m_teacher.get(), {kMiaUid}));

    // Her board as it stood, and Mia's untouched: every page with every unit, each its author's.
    const Board teacherBack = boardOf(awaitBoard(m_teacher.get(), QStringLiteral("teacher-back"), board));
    const Board miaAfter = boardOf(awaitBoard(m_mia.get(), QStringLiteral("mia-after-teacher-back"), board));
    QVERIFY2(teacherBack == board && miaAfter == board,
        qPrintable(QStringLiteral("teacher's board: %1; Mia's board: %2")
                       .arg(figure(teacherBack, board), figure(miaAfter, board))));

    // And she gives it on: Mia, back in the class, gets it whole from her.
    QVERIFY(leaveAndEnter(m_mia.get()));
    const Board miaBack = boardOf(awaitBoard(m_mia.get(), QStringLiteral("mia-back"), board));
    QVERIFY2(miaBack == board, qPrintable(QStringLiteral("Mia's board: ") + figure(miaBack, board)));
}

void TestClassBoardTruth::studentBackGetsEveryPage_data()
{
    QTest::addColumn<bool>("late");
    QTest::addColumn<int>("shownPage");
    QTest::newRow("she re-enters, page 2 shown") << false << 2;
    QTest::newRow("she re-enters, back on page 1") << false << 1;
    QTest::newRow("she comes late") << true << 2;
}

void TestClassBoardTruth::studentBackGetsEveryPage()
{
    QFETCH(bool, late);
    QFETCH(int, shownPage);
    QVERIFY(startClass(late ? QStringList() : QStringList {QStringLiteral("mia")}));

    // Two lines on page 1, one on page 2, then the page the class shows.
    QVERIFY(draw(m_teacher.get(), kRed, 0));
    QVERIFY(draw(m_teacher.get(), kPurple, 1));
    QCOMPARE(detailOf(m_teacher.get(), QStringLiteral("page 2")).value(QStringLiteral("page")).toInt(), 2);
    QVERIFY(draw(m_teacher.get(), kBlue, 2));
    QCOMPARE(detailOf(m_teacher.get(), QStringLiteral("page %1").arg(shownPage)).value(QStringLiteral("page")).toInt(),
        shownPage);

    if (late) {
        m_mia = startStudent(QStringLiteral("mia"));
        QVERIFY(m_mia);
    } else {
        QCOMPARE(boardOf(awaitBoard(
                     m_mia.get(), QStringLiteral("mia-drawn"), boardOf(m_teacher->state(QStringLiteral("drawn"))))),
            boardOf(m_teacher->state(QStringLiteral("drawn"))));
        QVERIFY(detailOf(m_mia.get(), QStringLiteral("leave")).value(QStringLiteral("left")).toBool());
        // While she is away the shown page gets one more line.
        QVERIFY(draw(m_teacher.get(), kGreen, 3));
        QVERIFY(detailOf(m_mia.get(), QStringLiteral("reenter")).value(QStringLiteral("entered")).toBool());
    }
    const Board board = boardOf(m_teacher->state(QStringLiteral("board")));
    QCOMPARE(board.value(1).size(), shownPage == 1 && !late ? 3 : 2);
    QCOMPARE(board.value(2).size(), shownPage == 2 && !late ? 2 : 1);

    const QJsonObject mia = awaitBoard(m_mia.get(), QStringLiteral("mia-back"), board);
    QVERIFY2(boardOf(mia) == board, qPrintable(QStringLiteral("Mia's board: ") + figure(boardOf(mia), board)));
    QCOMPARE(pageOf(mia), shownPage);
}

void TestClassBoardTruth::removalsDuringCatchUp()
{
    QVERIFY(startClass({QStringLiteral("mia"), QStringLiteral("leo")}));

    // A page whose catch-up outlasts the teacher's reserve: two long strokes of the teacher's, two short ones, and
    // four of Leo's, each on every board before the next is drawn. Together the long strokes stay within what a
    // member may draw at once, so no board drops a part of them.
    const QStringList everyone {QStringLiteral("teacher"), QStringLiteral("mia"), QStringLiteral("leo")};
    const auto onEveryBoard = [&](const QString &step) {
        const Board board = boardOf(m_teacher->state(step));
        for (const QString &name : everyone) {
            if (boardOf(awaitBoard(member(name), step, board)) != board)
                return false;
        }
        return true;
    };
    QVERIFY(drawLong(m_teacher.get(), kRed, 5000));
    QVERIFY(onEveryBoard(QStringLiteral("red-drawn")));
    QVERIFY(drawLong(m_teacher.get(), kPurple, 4500));
    QVERIFY(onEveryBoard(QStringLiteral("purple-drawn")));
    QVERIFY(draw(m_teacher.get(), kBlue, 0));
    QVERIFY(draw(m_teacher.get(), kTeal, 1));
    const Board teachers = boardOf(m_teacher->state(QStringLiteral("teacher-drew")));
    QCOMPARE(teachers.value(1).size(), 4);
    QCOMPARE(boardOf(awaitBoard(m_leo.get(), QStringLiteral("teacher-drew"), teachers)), teachers);
    QCOMPARE(boardOf(awaitBoard(m_mia.get(), QStringLiteral("teacher-drew"), teachers)), teachers);
    const QStringList leosColors {kOrange, kBrown, kGreen, kYellow};
    for (int row = 0; row < leosColors.size(); ++row)
        QVERIFY(draw(m_leo.get(), leosColors.at(row), row));
    const Board drawn = boardOf(m_leo->state(QStringLiteral("drawn")));
    QCOMPARE(drawn.value(1).size(), 8);
    QCOMPARE(boardOf(awaitBoard(m_teacher.get(), QStringLiteral("drawn"), drawn)), drawn);
    QCOMPARE(boardOf(awaitBoard(m_mia.get(), QStringLiteral("drawn"), drawn)), drawn);

    // The catch-ups of the class's start are over: what the teacher logs from here on is Mia's.
    const auto quiet = [](const QJsonObject &s) {
        return !s.value(QStringLiteral("board")).toObject().value(QStringLiteral("catchingUp")).toBool(true);
    };
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet"), quiet)));

    // Mia leaves and enters again; once her catch-up is under way Leo and the teacher take units back, one after
    // another, and Leo erases his.
    QVERIFY(detailOf(m_mia.get(), QStringLiteral("leave")).value(QStringLiteral("left")).toBool());
    const int erasesBefore = sizeOf(m_mia->state(QStringLiteral("left")), QStringLiteral("erasesReceived"));
    const qint64 teacherLog = m_teacher->logSize();
    QVERIFY(detailOf(m_mia.get(), QStringLiteral("reenter")).value(QStringLiteral("entered")).toBool());
    const auto underWay = [](const QJsonObject &s) { return unitsOn(s, 1) > 0; };
    QVERIFY(underWay(m_mia->awaitState(QStringLiteral("catch-up-begun"), underWay)));
    const QStringList removals {QStringLiteral("leo undo"), QStringLiteral("teacher undo"), QStringLiteral("leo undo"),
        QStringLiteral("teacher undo"), QStringLiteral("leo erase"), QStringLiteral("teacher undo")};
    int midway = 0;
    Board unowned;
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it) {
        for (const QString &unit : it.value())
            unowned[it.key()] << unit.section(QLatin1Char(' '), 1);
    }
    for (const QString &removal : removals) {
        Member *who = member(removal.section(QLatin1Char(' '), 0, 0));
        const QString tool
            = removal.endsWith(QLatin1String("undo")) ? QStringLiteral("undo") : QStringLiteral("click btnErase");
        QVERIFY2(who->ask(tool).value(QStringLiteral("ok")).toBool(), qPrintable(removal));
        // Her board between two removals: still being caught up, as a rule.
        midway += boardOf(m_mia->state(QStringLiteral("flood")), false) != unowned ? 1 : 0;
    }

    // The teacher's page now: her first long stroke and nothing of Leo's. Mia's board ends the same, and was never
    // erased by the catch-up more than once.
    const auto leftOver = [](const QJsonObject &s) { return unitsOn(s, 1) == 1; };
    const QJsonObject teacher = m_teacher->awaitState(QStringLiteral("after-removals"), leftOver);
    const Board board = boardOf(teacher, false);
    QCOMPARE(board.value(1).size(), 1);
    const QJsonObject mia = awaitBoard(m_mia.get(), QStringLiteral("after-removals"), board, false);
    const int erases = receivedFrom(mia, QStringLiteral("erasesReceived"), erasesBefore, kTeacherUid, 1);
    qInfo().noquote() << QStringLiteral("removals while Mia was caught up: %1; the teacher's erases of page 1 Mia got: "
                                        "%2; the teacher logged %3 bytes meanwhile")
                             .arg(midway)
                             .arg(erases)
                             .arg(m_teacher->logSize() - teacherLog);
    QVERIFY2(erases <= 1, qPrintable(QStringLiteral("%1 erases of page 1 from the teacher").arg(erases)));
    QVERIFY2(
        boardOf(mia, false) == board, qPrintable(QStringLiteral("Mia's board: ") + figure(boardOf(mia, false), board)));
    QCOMPARE(boardOf(awaitBoard(m_leo.get(), QStringLiteral("after-removals"), board, false), false), board);
    // The catch-up is logged a line a step, and the message path the class does not use says nothing. (About
    // 260 KB on a quiet machine, more where a loaded one makes the steps wait and say so; a line a point would be
    // about a megabyte.)
    QVERIFY(!m_teacher->logged(QStringLiteral("Send message but not login.")));
    QVERIFY2(m_teacher->logSize() - teacherLog < 512 * 1024,
        qPrintable(QStringLiteral("%1 bytes logged").arg(m_teacher->logSize() - teacherLog)));
}

void TestClassBoardTruth::authorsKeepTheirUnits()
{
    QVERIFY(startClass({QStringLiteral("mia"), QStringLiteral("leo")}));

    // Page 1 in this order: the teacher's red line, Mia's green and teal ones, Leo's orange one, the teacher's blue
    // one.
    const QList<QPair<QString, QString>> strokes {{QStringLiteral("teacher"), kRed}, {QStringLiteral("mia"), kGreen},
        {QStringLiteral("mia"), kTeal}, {QStringLiteral("leo"), kOrange}, {QStringLiteral("teacher"), kBlue}};
    for (int i = 0; i < strokes.size(); ++i) {
        // Each once the one before is on every board, so that every board holds them in one order.
        for (const QString &name : {QStringLiteral("teacher"), QStringLiteral("mia"), QStringLiteral("leo")}) {
            const auto drawn = [i](const QJsonObject &s) { return unitsOn(s, 1) == i; };
            QVERIFY(drawn(member(name)->awaitState(QStringLiteral("drawing"), drawn)));
        }
        QVERIFY(draw(member(strokes.at(i).first), strokes.at(i).second, i % 4));
    }
    Board board = boardOf(
        m_teacher->awaitState(QStringLiteral("drawn"), [](const QJsonObject &s) { return unitsOn(s, 1) == 5; }));
    QCOMPARE(board.value(1).size(), 5);

    // Leo leaves and enters again: every unit he gets back is its author's, his own too.
    QVERIFY(leaveAndEnter(m_leo.get()));
    const Board leoBack = boardOf(awaitBoard(m_leo.get(), QStringLiteral("leo-back"), board));
    QVERIFY2(leoBack == board,
        qPrintable(QStringLiteral("Leo's board: %1 [%2]; the teacher's: [%3]")
                       .arg(figure(leoBack, board), leoBack.value(1).join(QStringLiteral("; ")),
                           board.value(1).join(QStringLiteral("; ")))));

    // Each author takes units back; every board does the same.
    const QStringList steps {QStringLiteral("mia undo"), QStringLiteral("leo undo"), QStringLiteral("teacher undo"),
        QStringLiteral("mia erase")};
    const QList<int> left {4, 3, 2, 1};
    for (int i = 0; i < steps.size(); ++i) {
        Member *who = member(steps.at(i).section(QLatin1Char(' '), 0, 0));
        QVERIFY2(who->ask(steps.at(i).endsWith(QLatin1String("undo")) ? QStringLiteral("undo")
                                                                      : QStringLiteral("click btnErase"))
                     .value(QStringLiteral("ok"))
                     .toBool(),
            qPrintable(steps.at(i)));
        const int units = left.at(i);
        board = boardOf(
            m_teacher->awaitState(steps.at(i), [units](const QJsonObject &s) { return unitsOn(s, 1) == units; }));
        QVERIFY2(board.value(1).size() == units, qPrintable(steps.at(i)));
        for (const QString &name : {QStringLiteral("mia"), QStringLiteral("leo")}) {
            const Board shown = boardOf(awaitBoard(member(name), steps.at(i), board));
            QVERIFY2(shown == board,
                qPrintable(QStringLiteral("after %1, %2's board: %3").arg(steps.at(i), name, figure(shown, board))));
        }
    }
    // What is left is the teacher's first line.
    QCOMPARE(board.value(1), QStringList {boardOf(m_teacher->state(QStringLiteral("end"))).value(1).value(0)});
    QVERIFY(board.value(1).value(0).startsWith(kTeacherUid + QLatin1Char(' ') + kRed));
}

void TestClassBoardTruth::mediaJoinFlapPaced()
{
    QVERIFY(startClass({QStringLiteral("mia")}));
    QVERIFY(draw(m_teacher.get(), kRed, 0));
    QVERIFY(draw(m_teacher.get(), kPurple, 1));
    const Board board = boardOf(m_teacher->state(QStringLiteral("drawn")));
    const QJsonObject before = awaitBoard(m_mia.get(), QStringLiteral("drawn"), board);
    QCOMPARE(boardOf(before), board);
    const int erasesBefore = sizeOf(before, QStringLiteral("erasesReceived"));
    const int turnsBefore = sizeOf(before, QStringLiteral("pageTurnsReceived"));
    const int joinsBefore
        = strings(m_teacher->state(QStringLiteral("before-flaps")).value(QStringLiteral("mediaJoined"))).count(kMiaUid);
    const qint64 teacherLog = m_teacher->logSize();

    // Mia's media link flaps: the teacher's channel has her leave and join twenty times in a row.
    constexpr int kFlaps = 20;
    QCOMPARE(detailOf(m_teacher.get(), QStringLiteral("mediaflap %1 %2").arg(kMiaUid).arg(kFlaps))
                 .value(QStringLiteral("times"))
                 .toInt(),
        kFlaps);
    const auto heard = [joinsBefore](const QJsonObject &s) {
        return strings(s.value(QStringLiteral("mediaJoined"))).count(kMiaUid) >= joinsBefore + kFlaps;
    };
    QVERIFY(heard(m_teacher->awaitState(QStringLiteral("flapped"), heard)));
    // Then a page turn of the class: Mia has what came before it once she shows page 2.
    QCOMPARE(detailOf(m_teacher.get(), QStringLiteral("page 2")).value(QStringLiteral("page")).toInt(), 2);
    const QJsonObject mia
        = m_mia->awaitState(QStringLiteral("turned"), [](const QJsonObject &s) { return pageOf(s) == 2; });
    QCOMPARE(pageOf(mia), 2);

    const int erases = receivedFrom(mia, QStringLiteral("erasesReceived"), erasesBefore, kTeacherUid, 1);
    const int states = receivedFrom(mia, QStringLiteral("pageTurnsReceived"), turnsBefore, kTeacherUid, 1);
    qInfo().noquote() << QStringLiteral("%1 media joins of Mia: %2 catch-ups of page 1 and %3 class states sent to "
                                        "her; the teacher logged %4 bytes")
                             .arg(kFlaps)
                             .arg(erases)
                             .arg(states)
                             .arg(m_teacher->logSize() - teacherLog);
    // Folded as presence is: one run at once and at most one for the joins that came meanwhile.
    QVERIFY2(erases <= 2, qPrintable(QStringLiteral("%1 catch-ups for %2 joins").arg(erases).arg(kFlaps)));
    QVERIFY2(states <= 2, qPrintable(QStringLiteral("%1 class states for %2 joins").arg(states).arg(kFlaps)));
    QCOMPARE(boardOf(mia).value(1), board.value(1));
    QVERIFY(!m_teacher->logged(QStringLiteral("Send message but not login.")));
}

void TestClassBoardTruth::fullPageCaughtUpWhole()
{
    QVERIFY(startClass({QStringLiteral("mia")}));

    // The teacher and Mia take turns filling page 1, each within what a board takes from one member, until the
    // teacher's board holds more than one member's share: as fast as their allowances let them draw.
    constexpr int kStroke = 5000;
    constexpr int kFull = StrokeAllowance::kPagePoints + StrokeAllowance::kPagePoints / 20;
    QJsonObject teacher = m_teacher->state(QStringLiteral("filling"));
    for (int i = 0; i < 30 && pointsOf(teacher, 1, kTeacherUid) + pointsOf(teacher, 1, kMiaUid) < kFull; ++i) {
        QVERIFY2(drawLong(i % 2 == 0 ? m_teacher.get() : m_mia.get(), i % 2 == 0 ? kRed : kGreen, kStroke),
            qPrintable(QStringLiteral("stroke %1").arg(i)));
        teacher = m_teacher->state(QStringLiteral("filling"));
    }
    const auto full
        = [](const QJsonObject &s) { return pointsOf(s, 1, kTeacherUid) + pointsOf(s, 1, kMiaUid) >= kFull; };
    teacher = m_teacher->awaitState(QStringLiteral("full"), full);
    QVERIFY(full(teacher));
    QVERIFY(pointsOf(teacher, 1, kTeacherUid) < StrokeAllowance::kPagePoints
        && pointsOf(teacher, 1, kMiaUid) < StrokeAllowance::kPagePoints);
    const Board board = boardOf(teacher, false);

    // Mia's program is started again, so she comes back with an empty board (one that only left the class keeps what
    // it held): the page reaches her whole, as slowly as the allowance lets it, and is erased for it once.
    m_mia->kill();
    m_mia = startStudent(QStringLiteral("mia"));
    QVERIFY(m_mia);
    const int erasesBefore = 0;
    QJsonObject mia;
    int points = -1;
    do {
        // Waited on for as long as points keep coming.
        points = pagePoints(mia, 1);
        mia = awaitBoard(m_mia.get(), QStringLiteral("full-back"), board, false);
    } while (boardOf(mia, false) != board && pagePoints(mia, 1) > points);
    QVERIFY2(boardOf(mia, false) == board,
        qPrintable(QStringLiteral("Mia's board: %1; %2 of the page's %3 points")
                       .arg(figure(boardOf(mia, false), board))
                       .arg(pagePoints(mia, 1))
                       .arg(pagePoints(teacher, 1))));
    QCOMPARE(receivedFrom(mia, QStringLiteral("erasesReceived"), erasesBefore, kTeacherUid, 1), 1);
}

void TestClassBoardTruth::childsLineKeptWhileTeacherAway_data()
{
    QTest::addColumn<QString>("when");
    QTest::newRow("before the teacher first enters") << QStringLiteral("before");
    QTest::newRow("while the teacher is out of the class") << QStringLiteral("away");
    QTest::newRow("while the teacher's program is started again") << QStringLiteral("restart");
}

void TestClassBoardTruth::childsLineKeptWhileTeacherAway()
{
    QFETCH(QString, when);
    if (when == QLatin1String("before")) {
        const QString failed = m_servers->start(kLesson);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        m_mia = startStudent(QStringLiteral("mia"));
        QVERIFY(m_mia);
        const auto open = [](const QJsonObject &s) {
            return s.value(QStringLiteral("classWindowOpen")).toBool()
                && s.value(QStringLiteral("board")).toObject().value(QStringLiteral("pageCount")).toInt() > 1;
        };
        QVERIFY(open(m_mia->awaitState(QStringLiteral("mia-alone"), open)));
        QVERIFY(draw(m_mia.get(), kGreen, 2));
        m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
        QVERIFY(m_teacher);
    } else {
        QVERIFY(startClass({QStringLiteral("mia")}));
        QVERIFY(draw(m_teacher.get(), kRed, 0));
        const Board red = boardOf(m_teacher->state(QStringLiteral("red")));
        QCOMPARE(boardOf(awaitBoard(m_mia.get(), QStringLiteral("red"), red)), red);
        if (when == QLatin1String("away")) {
            QVERIFY(detailOf(m_teacher.get(), QStringLiteral("leave")).value(QStringLiteral("left")).toBool());
        } else {
            const QString kept = m_teacher->root() + QStringLiteral("/data/pelto-class-driver/boards/50131-30001.json");
            QTRY_VERIFY_WITH_TIMEOUT(keptUnits(kept) == 1, 30000);
            m_teacher->kill();
        }
        // Mia draws while the teacher is not there to hear it.
        QVERIFY(draw(m_mia.get(), kGreen, 2));
        if (when == QLatin1String("away")) {
            QVERIFY(detailOf(m_teacher.get(), QStringLiteral("reenter")).value(QStringLiteral("entered")).toBool());
        } else {
            m_teacher = m_servers->startMember(QStringLiteral("teacher"), kPlatform);
            QVERIFY(m_teacher);
        }
    }
    QVERIFY(awaitReady(m_teacher.get(), {kMiaUid}));

    // Mia's line is on both boards, hers and the teacher's, each unit once and its author's.
    const Board want = boardOf(m_mia->state(QStringLiteral("mia-drew")));
    QCOMPARE(want.value(1).size(), when == QLatin1String("before") ? 1 : 2);
    QVERIFY(want.value(1).last().startsWith(kMiaUid + QLatin1Char(' ') + kGreen));
    const Board teacher = boardOf(awaitBoard(m_teacher.get(), QStringLiteral("teacher-back"), want));
    const Board mia = boardOf(awaitBoard(m_mia.get(), QStringLiteral("mia-after"), want));
    QVERIFY2(teacher == want && mia == want,
        qPrintable(
            QStringLiteral("teacher's board: %1; Mia's board: %2").arg(figure(teacher, want), figure(mia, want))));
}

void TestClassBoardTruth::removalWhileAwayStaysRemoved()
{
    QVERIFY(startClass({QStringLiteral("mia")}, true));
    QVERIFY(draw(m_teacher.get(), kRed, 0));
    QVERIFY(draw(m_teacher.get(), kPurple, 1));
    const Board drawn = boardOf(m_teacher->state(QStringLiteral("drawn")));
    QCOMPARE(boardOf(awaitBoard(m_mia.get(), QStringLiteral("drawn"), drawn)), drawn);
    const auto quiet = [](const QJsonObject &s) {
        return !s.value(QStringLiteral("board")).toObject().value(QStringLiteral("catchingUp")).toBool(true);
    };
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet"), quiet)));
    const QJsonObject before = m_mia->state(QStringLiteral("before-drop"));
    const int wipesBefore = sizeOf(before, QStringLiteral("wipesReceived"));
    const int erasesBefore = sizeOf(before, QStringLiteral("erasesReceived"));

    // Mia's line breaks, and what her program sends on stays in the relay: she stays in the class with both lines on
    // her board and hears nothing while the teacher takes her purple line back.
    m_relay->holdFromClients(true);
    m_relay->cutAll();
    QVERIFY(m_teacher->ask(QStringLiteral("undo")).value(QStringLiteral("ok")).toBool());
    const Board board = boardOf(
        m_teacher->awaitState(QStringLiteral("undone"), [](const QJsonObject &s) { return unitsOn(s, 1) == 1; }));
    QCOMPARE(board.value(1).size(), 1);
    const QJsonObject away = m_mia->state(QStringLiteral("away"));
    QVERIFY2(
        boardOf(away) == drawn, qPrintable(QStringLiteral("Mia's board while away: ") + figure(boardOf(away), drawn)));
    QVERIFY(away.value(QStringLiteral("classWindowOpen")).toBool());
    m_relay->holdFromClients(false);

    // Back on the broker she is caught up: the line stays gone from her board, which was merged with the teacher's
    // and never wiped on the way. Only the class's memory of the removal takes the line she still held.
    const auto caughtUp = [erasesBefore](const QJsonObject &s) {
        return receivedFrom(s, QStringLiteral("erasesReceived"), erasesBefore, kTeacherUid, 1) > 0;
    };
    QVERIFY(caughtUp(m_mia->awaitState(QStringLiteral("caught-up"), caughtUp)));
    const QJsonObject mia = awaitBoard(m_mia.get(), QStringLiteral("mia-back"), board);
    QVERIFY2(boardOf(mia) == board, qPrintable(QStringLiteral("Mia's board: ") + figure(boardOf(mia), board)));
    QCOMPARE(receivedFrom(mia, QStringLiteral("wipesReceived"), wipesBefore, kTeacherUid), 0);
    QCOMPARE(boardOf(m_teacher->state(QStringLiteral("end"))), board);
}

void TestClassBoardTruth::holderCaughtUpCheaply()
{
    QVERIFY(startClass({QStringLiteral("mia")}));
    // A long line on each of two pages, on both boards.
    QVERIFY(drawLong(m_teacher.get(), kRed, 400));
    QCOMPARE(detailOf(m_teacher.get(), QStringLiteral("page 2")).value(QStringLiteral("page")).toInt(), 2);
    QVERIFY(drawLong(m_teacher.get(), kBlue, 400));
    const Board board = boardOf(m_teacher->state(QStringLiteral("drawn")));
    QCOMPARE(board.size(), 2);
    const QJsonObject before = awaitBoard(m_mia.get(), QStringLiteral("drawn"), board);
    QCOMPARE(boardOf(before), board);
    const auto quiet = [](const QJsonObject &s) {
        return !s.value(QStringLiteral("board")).toObject().value(QStringLiteral("catchingUp")).toBool(true);
    };
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet"), quiet)));
    const QJsonObject mia = m_mia->state(QStringLiteral("before-rejoin"));
    const double bytesBefore = mia.value(QStringLiteral("boardBytesReceived")).toObject().value(kTeacherUid).toDouble();
    const int erasesBefore = sizeOf(mia, QStringLiteral("erasesReceived"));

    // Mia's media rejoins: the teacher catches her up, and she holds the board already.
    QCOMPARE(
        detailOf(m_teacher.get(), QStringLiteral("mediaflap %1 1").arg(kMiaUid)).value(QStringLiteral("times")).toInt(),
        1);
    const auto caughtUp = [erasesBefore](const QJsonObject &s) {
        return receivedFrom(s, QStringLiteral("erasesReceived"), erasesBefore, kTeacherUid, 2) > 0;
    };
    QVERIFY(caughtUp(m_mia->awaitState(QStringLiteral("caught-up"), caughtUp)));
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet-again"), quiet)));
    const QJsonObject after = awaitBoard(m_mia.get(), QStringLiteral("after-rejoin"), board);
    QCOMPARE(boardOf(after), board);
    const double bytes
        = after.value(QStringLiteral("boardBytesReceived")).toObject().value(kTeacherUid).toDouble() - bytesBefore;
    qInfo().noquote()
        << QStringLiteral("a rejoin of a member who holds 2 pages: %1 bytes of board messages").arg(bytes);
    QVERIFY2(
        bytes < 1024 * board.size(), qPrintable(QStringLiteral("%1 bytes for %2 pages").arg(bytes).arg(board.size())));
    QCOMPARE(receivedFrom(after, QStringLiteral("wipesReceived"), 0, kTeacherUid), 0);
}

void TestClassBoardTruth::twoBackAtOnceNeverBlank()
{
    QVERIFY(startClass({QStringLiteral("mia"), QStringLiteral("leo")}));

    // Page 1 filled by all three: two long strokes of the teacher's and a line of each student's, on every board.
    const QStringList everyone {QStringLiteral("teacher"), QStringLiteral("mia"), QStringLiteral("leo")};
    const auto onEveryBoard = [&](const QString &step) {
        const Board board = boardOf(m_teacher->state(step));
        for (const QString &name : everyone) {
            if (boardOf(awaitBoard(member(name), step, board)) != board)
                return false;
        }
        return true;
    };
    QVERIFY(drawLong(m_teacher.get(), kRed, 5000));
    QVERIFY(onEveryBoard(QStringLiteral("red-drawn")));
    QVERIFY(drawLong(m_teacher.get(), kPurple, 4500));
    QVERIFY(onEveryBoard(QStringLiteral("purple-drawn")));
    // Each once the one before is on every board, so that every board holds them in one order.
    QVERIFY(draw(m_mia.get(), kGreen, 2));
    const auto three = [](const QJsonObject &s) { return unitsOn(s, 1) == 3; };
    for (const QString &name : everyone)
        QVERIFY(three(member(name)->awaitState(QStringLiteral("green-drawn"), three)));
    QVERIFY(draw(m_leo.get(), kOrange, 3));
    const Board board = boardOf(
        m_teacher->awaitState(QStringLiteral("drawn"), [](const QJsonObject &s) { return unitsOn(s, 1) == 4; }));
    QCOMPARE(board.value(1).size(), 4);
    for (const QString &name : everyone)
        QCOMPARE(boardOf(awaitBoard(member(name), QStringLiteral("drawn"), board)), board);
    const auto quiet = [](const QJsonObject &s) {
        return !s.value(QStringLiteral("board")).toObject().value(QStringLiteral("catchingUp")).toBool(true);
    };
    QVERIFY(quiet(m_teacher->awaitState(QStringLiteral("quiet"), quiet)));

    // Both leave, then both come back at once.
    const QStringList students {QStringLiteral("mia"), QStringLiteral("leo")};
    QMap<QString, int> wipesBefore;
    for (const QString &name : students) {
        QVERIFY(detailOf(member(name), QStringLiteral("leave")).value(QStringLiteral("left")).toBool());
        wipesBefore[name] = sizeOf(member(name)->state(QStringLiteral("left")), QStringLiteral("wipesReceived"));
    }
    for (const QString &name : students)
        QVERIFY(detailOf(member(name), QStringLiteral("reenter")).value(QStringLiteral("entered")).toBool());

    // Both watched together until each holds the page whole (for as long as units keep coming): what is on her page
    // stays there (its units and points never fewer than she was shown before), and no page erase reaching her
    // wipes it.
    struct Watch
    {
        QJsonObject shown;
        int units = 0;
        int points = 0;
        QString dropped;
    };
    QMap<QString, Watch> watches;
    QDeadlineTimer deadline(kArrivalMs);
    for (;;) {
        bool whole = true;
        for (const QString &name : students) {
            Watch &watch = watches[name];
            watch.shown = member(name)->state(QStringLiteral("coming-back"));
            const int units = unitsOn(watch.shown, 1);
            const int points = pagePoints(watch.shown, 1);
            if ((units < watch.units || points < watch.points) && watch.dropped.isEmpty())
                watch.dropped = QStringLiteral("%1 units of %2 points to %3 of %4")
                                    .arg(watch.units)
                                    .arg(watch.points)
                                    .arg(units)
                                    .arg(points);
            if (units > watch.units || points > watch.points)
                deadline.setRemainingTime(kArrivalMs);
            watch.units = qMax(watch.units, units);
            watch.points = qMax(watch.points, points);
            whole = whole && boardOf(watch.shown) == board;
        }
        if (whole || deadline.hasExpired())
            break;
        QTest::qWait(50);
    }
    for (const QString &name : students) {
        const Watch &watch = watches.value(name);
        QVERIFY2(boardOf(watch.shown) == board,
            qPrintable(QStringLiteral("%1's board: %2").arg(name, figure(boardOf(watch.shown), board))));
        QVERIFY2(
            watch.dropped.isEmpty(), qPrintable(QStringLiteral("%1's page 1 went from %2").arg(name, watch.dropped)));
        QCOMPARE(receivedFrom(watch.shown, QStringLiteral("wipesReceived"), wipesBefore.value(name), kTeacherUid), 0);
    }
}

PELTO_QTEST_MAIN(TestClassBoardTruth)
#include "tst_classboardtruth.moc"
