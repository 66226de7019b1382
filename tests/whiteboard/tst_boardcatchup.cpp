// A member who enters or re-enters the class gets the teacher's board: the teacher's board sends, through the
// class's outbox to that member alone, each page it knows (the shown one first) as the page's erase and its units,
// paced by what the broker lets the teacher send (several newcomers sharing it a unit each in turn); the member's
// board, fed those messages as its dispatcher would, takes them at that pace and ends with exactly the teacher's
// units of those pages and keeps the pages the teacher does not know. The member is caught up once the broker took
// every message of it, and missed when one was not taken.
#include "protocol/ImMsg.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MemberSendAllowance.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/UndoDrawData.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/DrawRectUnit.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "whiteboard/WidgetWhiteBoardStudent.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace pelto::test;

namespace {

DrawLayer *curve(const QString &owner, int index, int points = 2, const QColor &color = Qt::red)
{
    auto *unit = new DrawCurveUnit(3, color, owner, false);
    for (int i = 0; i < points; ++i)
        unit->appendPoint(QPoint(100 + 37 * index % 9000 + i % 50, 100 + 13 * i % 9000));
    return unit;
}

DrawLayer *rect(const QString &owner, int index)
{
    auto *unit = new DrawRectUnit(3, Qt::blue, owner, false);
    unit->appendPoint(QPoint(2000 + 100 * index, 2000));
    unit->appendPoint(QPoint(4000 + 100 * index, 5000));
    return unit;
}

DrawLayer *text(const QString &owner, const QString &words)
{
    auto *unit = new TextUnit(Qt::darkGreen, owner, QString());
    unit->setText(words);
    unit->setFontSize(300);
    unit->setRect(QRect(QPoint(1000, 6000), QPoint(5000, 7000)));
    return unit;
}

// What a unit looks like on a board, whoever filed it.
QStringList looksOf(const QList<DrawLayer *> &units)
{
    QStringList out;
    for (const DrawLayer *layer : units) {
        QString look = layer->color().name();
        if (const auto *unit = dynamic_cast<const DrawUnit *>(layer)) {
            look += QStringLiteral(" kind %1:").arg(unit->type());
            for (const QPoint &p : unit->points())
                look += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
        }
        if (const auto *words = dynamic_cast<const TextUnit *>(layer)) {
            const QRect r = words->rect();
            look += QStringLiteral(" text %1 at %2,%3,%4,%5 size %6")
                        .arg(words->text())
                        .arg(r.left())
                        .arg(r.top())
                        .arg(r.right())
                        .arg(r.bottom())
                        .arg(words->fontSize());
        }
        out << look;
    }
    return out;
}

template<typename T> T payloadOf(const QJsonObject &envelope)
{
    ImMsg<T> msg;
    ImMsg<T>::fromJson(envelope, msg);
    return msg.data;
}

// The dispatcher's peer messages, handed to the test as they are published, each under a token of its own (the
// test answers them as the broker would) or refused.
class PeerCapture final : public MsgTransports
{
public:
    using Take = std::function<void(const QString &destination, const QString &text, int token)>;
    // waiting: what the transport says has not gone out yet; refused: whether it refuses every send; held: whether
    // the test answers the sends itself (else each is answered as taken in the next turn of the event loop).
    PeerCapture(Take take, const int *waiting, const bool *refused, const bool *held)
        : m_take(std::move(take))
        , m_waiting(waiting)
        , m_refused(refused)
        , m_held(held)
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &) override { return 1; }
    int mqttSendPeerMsg(const QString &destination, const QString &text) override
    {
        const int token = *m_refused ? -1 : ++m_lastToken;
        m_take(destination, text, token);
        if (token > 0 && !*m_held) {
            QMetaObject::invokeMethod(
                qApp, [token] { SendAndReceiveMsg::instance()->slot_mqtt_sendMsgSuccess(token); },
                Qt::QueuedConnection);
        }
        return token;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }
    int waitingSends() const override { return *m_waiting; }

private:
    Take m_take;
    const int *m_waiting;
    const bool *m_refused;
    const bool *m_held;
    int m_lastToken = 0;
};

} // namespace

class TestBoardCatchUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void memberEndsWithTheTeachersBoard_data();
    void memberEndsWithTheTeachersBoard();
    void paceIsWhatTheBrokerLetsThrough();
    void newcomersShareThePace_data();
    void newcomersShareThePace();
    void aFewAtATimeAwaitTheBroker();
    void caughtUpOnlyOnceTheBrokerTookIt_data();
    void caughtUpOnlyOnceTheBrokerTookIt();
    void removalsDuringTheRunDoNotStartItOver_data();
    void removalsDuringTheRunDoNotStartItOver();
    void aPageOfSeveralMembersFullSharesGoesWhole();
    void aSlowLineHoldsTheRunBack();

private:
    // A peer message the teacher's board sent: recorded, and handed to the student's board as its dispatcher
    // would hand it.
    void take(const QString &destination, const QString &text, int token);
    // The bytes of the messages sent so far, as the broker counts them.
    qint64 bytesSent() const { return m_bytes; }
    int erases() const { return int(m_sent.filter(QStringLiteral("303@")).size()); }
    int units() const { return int(m_sent.size()) - erases(); }
    // Sends the clock on until the catch-up of the member is done.
    void runOut(int stepMs = 1000);
    // The teacher's erase of page 0, then its strokes, a rectangle and a text, among them the member's own stroke.
    void drawFirstPage();

    QTemporaryDir m_tmp;
    std::unique_ptr<BoardWindow> m_teacherWindow;
    std::unique_ptr<BoardWindow> m_studentWindow;
    WidgetWhiteBoard *m_teacher = nullptr;
    WidgetWhiteBoard *m_student = nullptr;
    UserList m_teacherRoster;
    UserList m_studentRoster;
    ClassOutbox m_teacherOutbox = classOutbox(kTeacherUid);
    ClassOutbox m_studentOutbox = classOutbox(kOwnUid);
    bool m_deliver = true;
    bool m_refused = false;
    bool m_answersHeld = false;
    int m_waiting = 0;
    qint64 m_bytes = 0;
    QVector<int> m_tokens; // of every send taken, in order
    QStringList m_sent; // "<type>@<1-based page>", in order
    QStringList m_receivers;
    QStringList m_authors; // of each unit message, in order
    std::unique_ptr<MessageCapture> m_log; // of the running test
};

void TestBoardCatchUp::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
}

void TestBoardCatchUp::init()
{
    useRole(m_tmp.path(), false, kTeacherUid);
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<PeerCapture>(
        [this](const QString &to, const QString &text, int token) { take(to, text, token); }, &m_waiting, &m_refused,
        &m_answersHeld));
    m_teacherWindow = std::make_unique<BoardWindow>();
    m_studentWindow = std::make_unique<BoardWindow>();
    m_teacher = m_teacherWindow->open();
    m_student = m_studentWindow->openWith([](QWidget *parent, std::unique_ptr<MaterialDoc> doc) {
        return new WidgetWhiteBoardStudent(parent, std::move(doc));
    });
    QVERIFY(m_teacher && m_student);
    fillRoster(m_teacherRoster, kTeacherUid);
    fillRoster(m_studentRoster, kOwnUid);
    m_teacher->setUserList(&m_teacherRoster, kClassId);
    m_student->setUserList(&m_studentRoster, kClassId);
    m_teacher->setOutbox(&m_teacherOutbox);
    m_student->setOutbox(&m_studentOutbox);
    m_deliver = true;
    m_refused = false;
    m_answersHeld = false;
    m_waiting = 0;
    m_bytes = 0;
    m_tokens.clear();
    m_sent.clear();
    m_receivers.clear();
    m_authors.clear();
    m_log = std::make_unique<MessageCapture>();
}

void TestBoardCatchUp::cleanup()
{
    TestServices::clock().followSystem();
    m_teacherWindow.reset();
    m_studentWindow.reset();
    Singleton<SendAndReceiveMsg>::destroy();
    m_log.reset();
}

void TestBoardCatchUp::take(const QString &destination, const QString &text, int token)
{
    m_bytes += text.toUtf8().size();
    if (token > 0)
        m_tokens << token;
    const QJsonObject envelope = envelopeOf(text);
    const int type = envelope.value(QLatin1String("type")).toInt();
    ImMsgInfo info;
    info.uid = envelope.value(QLatin1String("sender")).toString();
    m_receivers << destination;
    WidgetWhiteBoard *student = m_deliver && destination == kOwnUid ? m_student : nullptr;
    int page = 0;
    switch (type) {
    case SendAndReceiveMsg::MsgType_WBErasure: {
        const auto data = payloadOf<ErasureData>(envelope);
        page = data.toPage;
        if (student)
            student->slot_receiveErasureMsg(info, data);
        break;
    }
    case SendAndReceiveMsg::MsgType_WBDraw: {
        const auto data = payloadOf<DrawUnitData>(envelope);
        page = data.atPage;
        m_authors << data.author;
        if (student)
            student->slot_receiveDrawMsg(info, data);
        break;
    }
    case SendAndReceiveMsg::MsgType_WBDraw_New: {
        const auto data = payloadOf<DrawUnitEntity>(envelope);
        page = data.page;
        m_authors << data.author;
        if (student)
            student->slot_receiveNewDrawMsg(info, data);
        break;
    }
    case SendAndReceiveMsg::MsgType_WBText: {
        const auto data = payloadOf<WBTextData>(envelope);
        page = data.page;
        m_authors << data.author;
        if (student)
            student->slot_receiveWBTextMsg(info, data);
        break;
    }
    default:
        break;
    }
    m_sent << QStringLiteral("%1@%2").arg(type).arg(page);
}

void TestBoardCatchUp::runOut(int stepMs)
{
    while (m_teacher->catchUps().isRunning(kOwnUid)) {
        const int before = int(m_sent.size());
        TestServices::clock().advance(stepMs);
        QTRY_VERIFY(m_sent.size() > before || !m_teacher->catchUps().isRunning(kOwnUid));
    }
}

void TestBoardCatchUp::drawFirstPage()
{
    // Erased once: what went stays gone on the member's board too.
    m_teacher->addUnit(0, curve(kTeacherUid, 90));
    m_teacher->clearPage(0);
    m_teacher->addUnit(0, curve(kTeacherUid, 1));
    m_teacher->addUnit(0, curve(kOwnUid, 2, 3, Qt::green)); // the member's own stroke, kept by the teacher
    m_teacher->addUnit(0, rect(kTeacherUid, 3));
    m_teacher->addUnit(0, text(kTeacherUid, QStringLiteral("Hello Mia")));
}

void TestBoardCatchUp::memberEndsWithTheTeachersBoard_data()
{
    QTest::addColumn<int>("board"); // 0 nothing; 1 page 1; 2 pages 1, 2 and 3; 3 page 3 erased, nothing else
    QTest::addColumn<int>("shown"); // the teacher's shown page, 0-based
    QTest::addColumn<bool>("oldMemberInChannel"); // strokes go as 300 segments
    QTest::addColumn<QStringList>("sent");

    const QString e1 = QStringLiteral("303@1");
    const QString u1 = QStringLiteral("305@1");
    const QString t1 = QStringLiteral("304@1");
    QTest::newRow("the board holds nothing: nothing is sent") << 0 << 0 << false << QStringList {};
    QTest::newRow("only the shown page is held") << 1 << 0 << false << QStringList {e1, u1, u1, u1, t1};
    QTest::newRow("the shown page is not held") << 1 << 2 << false << QStringList {e1, u1, u1, u1, t1};
    QTest::newRow("every page held, the shown one first")
        << 2 << 1 << false
        << QStringList {QStringLiteral("303@2"), QStringLiteral("304@2"), e1, u1, u1, u1, t1, QStringLiteral("303@3"),
               QStringLiteral("305@3")};
    QTest::newRow("a page erased here holds nothing") << 3 << 0 << false << QStringList {QStringLiteral("303@3")};
    QTest::newRow("an old member in the channel: segments")
        << 2 << 0 << true
        << QStringList {e1, QStringLiteral("300@1"), QStringLiteral("300@1"), QStringLiteral("300@1"), t1,
               QStringLiteral("303@2"), QStringLiteral("304@2"), QStringLiteral("303@3"), QStringLiteral("300@3")};
}

void TestBoardCatchUp::memberEndsWithTheTeachersBoard()
{
    QFETCH(int, board);
    QFETCH(int, shown);
    QFETCH(bool, oldMemberInChannel);
    QFETCH(QStringList, sent);

    if (oldMemberInChannel) {
        m_teacherRoster.setImProtocolVersion(kThirdUid, 2);
        m_studentRoster.setImProtocolVersion(kThirdUid, 2);
    }
    if (board == 1 || board == 2)
        drawFirstPage();
    if (board == 2) {
        m_teacher->addUnit(1, text(kThirdUid, QStringLiteral("Hi")));
        m_teacher->addUnit(2, curve(kOtherUid, 4));
    }
    if (board == 3)
        m_teacher->clearPage(2);
    if (shown != 0)
        QVERIFY(m_teacher->gotoPage(shown, m_teacher->scalePercent()));
    // What the member's board holds before: units of pages the teacher may not know.
    for (int page = 0; page < 3; ++page)
        m_student->addUnit(page, curve(kOtherUid, 91 + page));
    QVector<QStringList> studentBefore;
    for (int page = 0; page < 3; ++page)
        studentBefore << looksOf(m_student->pageUnits(page));

    m_teacher->catchUpMember(kOwnUid);
    QTRY_VERIFY(!m_teacher->catchUps().isRunning(kOwnUid));
    QCOMPARE(m_sent, sent);
    QCOMPARE(m_receivers, QVector<QString>(sent.size(), kOwnUid).toList());

    // Each caught-up unit names its author; a page the teacher knows ends on the member's board as the teacher has
    // it, any other page as the member had it.
    QStringList authors;
    for (int page = 0; page < 3; ++page) {
        if (!sent.contains(QStringLiteral("303@%1").arg(page + 1))) {
            QCOMPARE(looksOf(m_student->pageUnits(page)), studentBefore.at(page));
            continue;
        }
        QStringList expected = looksOf(m_teacher->pageUnits(page));
        // Segments carry a shape as its outline, as they do when it is drawn.
        if (oldMemberInChannel && page == 0)
            expected[2] = QStringLiteral("#0000ff kind 1: 2300,2000 4300,2000 4300,5000 2300,5000 2300,2000");
        QCOMPARE(looksOf(m_student->pageUnits(page)), expected);
    }
    // In the order the pages went (every unit here fits in one segment).
    for (const QString &message : qAsConst(sent)) {
        if (message.startsWith(QStringLiteral("303@"))) {
            for (const DrawLayer *unit : m_teacher->pageUnits(message.mid(4).toInt() - 1))
                authors << unit->ownerId();
        }
    }
    QCOMPARE(m_authors, authors);
    if (board == 1 || board == 2)
        QVERIFY(m_authors.contains(kOwnUid) && m_authors.contains(kTeacherUid));

    // One line as it starts (or finds nothing), one per page and one as it ends.
    const QStringList lines = m_log->messages().filter(QStringLiteral("<WhiteBoard> board catch-up of"));
    QCOMPARE(lines.size(), board == 0 ? 1 : erases() + 2);
}

void TestBoardCatchUp::paceIsWhatTheBrokerLetsThrough()
{
    // 500 strokes of 500 points of the teacher and two members, 250 000 points (about 2.6 MB on the wire): more
    // than the catch-up sends at once, and twenty-five times what a member's hand may send at once.
    const QStringList authors {kTeacherUid, kOtherUid, kThirdUid};
    constexpr int kCount = 500;
    constexpr int kPoints = 500;
    for (int i = 0; i < kCount; ++i)
        m_teacher->addUnit(0, curve(authors.at(i % 3), i, kPoints));
    TestServices::clock().stop();

    m_teacher->catchUpMember(kOwnUid);
    // At once (as fast as the broker answers, the clock standing still) the burst the broker lets through after a
    // quiet spell, not the hand's reserve of points; the erase before everything.
    QCOMPARE(m_sent.value(0), QStringLiteral("303@1"));
    QTRY_VERIFY(m_bytes > BoardCatchUp::kBurstBytes * 9 / 10);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    const qint64 unitBytes = m_bytes / qMax(1, int(m_sent.size()));
    QVERIFY2(m_bytes <= BoardCatchUp::kBurstBytes, qPrintable(QStringLiteral("%1 bytes at once").arg(m_bytes)));
    QVERIFY(units() * kPoints > 10 * StrokeAllowance::kReservePoints);
    QVERIFY(m_teacher->catchUps().isRunning(kOwnUid));

    // Each second adds what the broker lets through in a second, less what is kept for the rest of the class: the
    // broker's allowance is never passed, and the catch-up keeps up with it.
    for (int second = 1; second <= 3; ++second) {
        TestServices::clock().advance(1000);
        const qint64 allowed = BoardCatchUp::kBurstBytes + second * BoardCatchUp::kBytesPerSecond;
        QTRY_VERIFY(m_bytes > allowed * 95 / 100 - unitBytes);
        QTest::qWait(3 * BoardCatchUp::kPaceMs);
        QVERIFY2(m_bytes <= allowed && m_bytes > allowed * 95 / 100 - unitBytes,
            qPrintable(QStringLiteral("%1 bytes after %2 s, %3 allowed").arg(m_bytes).arg(second).arg(allowed)));
        QVERIFY(allowed <= MemberSendAllowance::kBurstBytes + second * MemberSendAllowance::kBytesPerSecond);
    }

    // The member's board takes the class teacher's catch-up at that pace, every unit of it.
    runOut();
    QCOMPARE(units(), kCount);
    QCOMPARE(erases(), 1);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));
}

void TestBoardCatchUp::newcomersShareThePace_data()
{
    QTest::addColumn<int>("newcomers");
    QTest::addColumn<int>("strokes"); // of 500 points, about 5 KB on the wire each
    QTest::newRow("two") << 2 << 400;
    QTest::newRow("nine") << 9 << 200;
}

void TestBoardCatchUp::newcomersShareThePace()
{
    QFETCH(int, newcomers);
    QFETCH(int, strokes);
    // Together far more than what goes at once.
    const QStringList authors {kTeacherUid, kOtherUid, kThirdUid};
    for (int i = 0; i < strokes; ++i)
        m_teacher->addUnit(0, curve(authors.at(i % 3), i, 500));
    QStringList members {kOwnUid};
    for (int i = 1; i < newcomers; ++i)
        members << QString::number(20100 + i);
    TestServices::clock().stop();
    for (const QString &uid : qAsConst(members))
        m_teacher->catchUpMember(uid);

    // The first took what went at once; from then on a unit of each in turn: every second each member still
    // being caught up gets as many messages as the others, give or take one, so none waits for the others to end.
    const auto countsOf = [&] {
        QHash<QString, int> counts;
        for (const QString &uid : qAsConst(members))
            counts.insert(uid, int(m_receivers.count(uid)));
        return counts;
    };
    const auto running = [&] {
        return std::any_of(members.cbegin(), members.cend(),
            [this](const QString &uid) { return m_teacher->catchUps().isRunning(uid); });
    };
    int seconds = 0;
    int shared = 0; // seconds in which at least two members went on together
    while (running()) {
        QStringList going;
        for (const QString &uid : qAsConst(members)) {
            if (m_teacher->catchUps().isRunning(uid))
                going << uid;
        }
        const QHash<QString, int> before = countsOf();
        const int sentBefore = int(m_sent.size());
        TestServices::clock().advance(1000);
        ++seconds;
        QTRY_VERIFY(m_sent.size() > sentBefore || !running());
        QTest::qWait(2 * BoardCatchUp::kPaceMs);
        QVector<int> steps;
        for (const QString &uid : qAsConst(going)) {
            if (m_teacher->catchUps().isRunning(uid))
                steps << countsOf().value(uid) - before.value(uid);
        }
        if (steps.size() < 2)
            continue;
        ++shared;
        const int least = *std::min_element(steps.cbegin(), steps.cend());
        const int most = *std::max_element(steps.cbegin(), steps.cend());
        QVERIFY2(least >= 1 && most - least <= 1,
            qPrintable(QStringLiteral("after %1 s the members still going got %2 to %3 messages in the second")
                           .arg(seconds)
                           .arg(least)
                           .arg(most)));
    }
    QVERIFY(shared > 0);
    const auto spread = [&] {
        const QHash<QString, int> counts = countsOf();
        return *std::max_element(counts.cbegin(), counts.cend()) - *std::min_element(counts.cbegin(), counts.cend());
    };
    QCOMPARE(spread(), 0);
    QCOMPARE(units(), newcomers * strokes);
    QCOMPARE(erases(), newcomers);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));
    // All of them within what the broker lets through in that time.
    QVERIFY(m_bytes <= BoardCatchUp::kBurstBytes + seconds * BoardCatchUp::kBytesPerSecond);
}

void TestBoardCatchUp::aFewAtATimeAwaitTheBroker()
{
    // Within the allowance, but what is on its way to the broker may come after a classmate's removal published
    // meanwhile: only a few messages of a member's catch-up wait for the broker's answer at a time.
    for (int i = 0; i < 3 * BoardCatchUp::kMaxUnanswered; ++i)
        m_teacher->addUnit(0, curve(kTeacherUid, i, 10));
    m_answersHeld = true;
    m_teacher->catchUpMember(kOwnUid);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QCOMPARE(int(m_sent.size()), BoardCatchUp::kMaxUnanswered);
    // Each answer lets one more go.
    SendAndReceiveMsg *dispatcher = SendAndReceiveMsg::instance();
    for (int i = 0; i < 5; ++i)
        dispatcher->slot_mqtt_sendMsgSuccess(m_tokens.at(i));
    QTRY_COMPARE(int(m_sent.size()), BoardCatchUp::kMaxUnanswered + 5);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QCOMPARE(int(m_sent.size()), BoardCatchUp::kMaxUnanswered + 5);
}

void TestBoardCatchUp::caughtUpOnlyOnceTheBrokerTookIt_data()
{
    QTest::addColumn<QString>("how"); // what becomes of the catch-up's sends
    QTest::addColumn<bool>("caughtUp");
    QTest::newRow("all taken") << "taken" << true;
    QTest::newRow("the link is lost before the answers") << "link lost" << false;
    QTest::newRow("the broker refuses one") << "refused" << false;
    QTest::newRow("the send queue refuses them") << "queue full" << false;
}

void TestBoardCatchUp::caughtUpOnlyOnceTheBrokerTookIt()
{
    QFETCH(QString, how);
    QFETCH(bool, caughtUp);
    drawFirstPage();
    m_teacher->addUnit(1, curve(kTeacherUid, 7));
    QSignalSpy caught(&m_teacher->catchUps(), &BoardCatchUp::memberCaughtUp);
    QSignalSpy missed(&m_teacher->catchUps(), &BoardCatchUp::memberMissed);
    m_refused = how == QLatin1String("queue full");
    m_answersHeld = true;
    m_teacher->catchUpMember(kOwnUid);
    QTRY_VERIFY(!m_teacher->catchUps().isRunning(kOwnUid) || missed.count() > 0);
    // Every message went, none answered yet: she is not caught up.
    QCOMPARE(caught.count(), 0);
    SendAndReceiveMsg *dispatcher = SendAndReceiveMsg::instance();
    const QVector<int> tokens = m_tokens;
    if (how == QLatin1String("taken")) {
        QVERIFY(m_teacher->catchUps().awaitsAnswers(kOwnUid));
        for (int i = 0; i < tokens.size(); ++i) {
            QCOMPARE(caught.count(), 0);
            dispatcher->slot_mqtt_sendMsgSuccess(tokens.at(i));
        }
    } else if (how == QLatin1String("link lost")) {
        // A connection lost answers every publish in flight or waiting as not sent.
        for (const int token : tokens)
            dispatcher->slot_mqtt_sendMsgFailure(token, -3, QStringLiteral("disconnected"));
    } else if (how == QLatin1String("refused")) {
        for (int i = 0; i < tokens.size(); ++i) {
            if (i == 2)
                dispatcher->slot_mqtt_sendMsgFailure(tokens.at(i), 0x87, QStringLiteral("Not authorized"));
            else
                dispatcher->slot_mqtt_sendMsgSuccess(tokens.at(i));
        }
    }
    QTRY_COMPARE(caught.count() + missed.count(), 1);
    QCOMPARE(caught.count(), caughtUp ? 1 : 0);
    QCOMPARE(missed.count(), caughtUp ? 0 : 1);
    QCOMPARE((caughtUp ? caught : missed).first().value(0).toString(), kOwnUid);
    QVERIFY(!m_teacher->catchUps().isRunning(kOwnUid));
    QVERIFY(!m_teacher->catchUps().awaitsAnswers(kOwnUid));
    // Late answers of a run that is over change nothing.
    for (const int token : tokens)
        dispatcher->slot_mqtt_sendMsgSuccess(token);
    QCOMPARE(caught.count() + missed.count(), 1);
}

void TestBoardCatchUp::aSlowLineHoldsTheRunBack()
{
    // The line has not carried what went before: whatever the allowance admits, the units wait for it.
    drawFirstPage();
    TestServices::clock().stop();
    m_waiting = BoardCatchUp::kMaxWaitingSends + 1;
    m_teacher->catchUpMember(kOwnUid);
    QCOMPARE(m_sent, QStringList {QStringLiteral("303@1")});
    TestServices::clock().advance(1000);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QCOMPARE(m_sent, QStringList {QStringLiteral("303@1")});
    QVERIFY(m_teacher->catchUps().isRunning(kOwnUid));

    // Once it has, the page follows in order, and the member's board ends as the teacher's.
    m_waiting = BoardCatchUp::kMaxWaitingSends;
    QTRY_VERIFY(!m_teacher->catchUps().isRunning(kOwnUid));
    QCOMPARE(erases(), 1);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));
}

void TestBoardCatchUp::removalsDuringTheRunDoNotStartItOver_data()
{
    // Who takes what away while the member is being caught up on page 1, as the class (the member included)
    // is told live: "undo" takes back a stroke, "erase" a member's units, "turn" turns the teacher's page.
    QTest::addColumn<QString>("remover");
    QTest::addColumn<QStringList>("actions");

    QTest::newRow("the teacher takes back her last stroke, not sent yet")
        << kTeacherUid << QStringList {QStringLiteral("undo")};
    QTest::newRow("a member takes back a stroke a second")
        << kOtherUid << QStringList(QVector<QString>(12, QStringLiteral("undo")).toList());
    QTest::newRow("a member erases its units") << kOtherUid << QStringList {QStringLiteral("erase")};
    QTest::newRow("a member takes back strokes, then erases its units")
        << kOtherUid << QStringList {QStringLiteral("undo"), QStringLiteral("undo"), QStringLiteral("erase")};
    QTest::newRow("the teacher turns the page") << kTeacherUid << QStringList {QStringLiteral("turn")};
}

void TestBoardCatchUp::removalsDuringTheRunDoNotStartItOver()
{
    QFETCH(QString, remover);
    QFETCH(QStringList, actions);

    // The teacher's and another member's strokes in turn, 196 000 points (about 2 MB on the wire): more than the
    // catch-up sends at once, so the run takes seconds.
    for (int i = 0; i < 400; ++i)
        m_teacher->addUnit(0, curve(i % 2 ? kOtherUid : kTeacherUid, i, 490));
    m_teacher->addUnit(1, curve(kOtherUid, 500, 100));
    TestServices::clock().stop();
    m_teacher->catchUpMember(kOwnUid);
    QVERIFY(m_teacher->catchUps().isRunning(kOwnUid));

    ImMsgInfo info;
    info.uid = remover;
    for (const QString &action : qAsConst(actions)) {
        if (action == QLatin1String("undo")) {
            m_teacher->removeLastStroke(remover, 0);
            m_student->slot_receiveUndoDrawMsg(info, UndoDrawData {kClassId, 1});
        } else if (action == QLatin1String("erase")) {
            m_teacher->clearUserUnits(remover, 0);
            m_student->slot_receiveErasureMsg(info, ErasureData {kClassId, QString(), 1, {}});
        } else if (action == QLatin1String("turn")) {
            QVERIFY(m_teacher->gotoPage(1, m_teacher->scalePercent()));
        }
        const int before = int(m_sent.size());
        TestServices::clock().advance(1000);
        QTRY_VERIFY(m_sent.size() > before || !m_teacher->catchUps().isRunning(kOwnUid));
    }
    runOut();

    // One erase per page, and the member's board ends with the teacher's units (a stroke the member took back
    // in place of another goes again, after the others it got).
    QCOMPARE(m_sent.filter(QStringLiteral("303@")), (QStringList {QStringLiteral("303@1"), QStringLiteral("303@2")}));
    QStringList student = looksOf(m_student->pageUnits(0));
    QStringList teacher = looksOf(m_teacher->pageUnits(0));
    student.sort();
    teacher.sort();
    QCOMPARE(student, teacher);
    QCOMPARE(looksOf(m_student->pageUnits(1)), looksOf(m_teacher->pageUnits(1)));

    // Asked again (the member came back once more), the whole board goes again and nothing doubles.
    m_teacher->catchUpMember(kOwnUid);
    runOut(5000);
    QCOMPARE(erases(), 4);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));
}

void TestBoardCatchUp::aPageOfSeveralMembersFullSharesGoesWhole()
{
    // Three members each hold as many points on the page as a member's board takes from one member: the page
    // holds three times what one sender's share is, and all of it goes, each unit in its author's name.
    const QStringList authors {kTeacherUid, kOtherUid, kThirdUid};
    const int points = StrokeCodec::kMaxStrokePoints;
    const int perAuthor = StrokeAllowance::kPagePoints / points;
    QStringList expected;
    for (int i = 0; i < perAuthor; ++i) {
        for (const QString &author : authors) {
            m_teacher->addUnit(0, curve(author, int(expected.size()), points));
            expected << author;
        }
    }
    // The member's board is the receiving side's to test: here what the teacher sends counts.
    m_deliver = false;
    TestServices::clock().stop();
    m_teacher->catchUpMember(kOwnUid);
    runOut(5000);
    QCOMPARE(units(), int(expected.size()));
    QCOMPARE(m_authors, expected);
}

PELTO_QTEST_MAIN(TestBoardCatchUp)
#include "tst_boardcatchup.moc"
