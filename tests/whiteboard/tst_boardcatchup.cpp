// A member who enters or re-enters the class gets the teacher's board: the teacher's board sends, through the
// class's outbox to that member alone, each page it knows (the shown one first), paced within what a member's board
// takes from the teacher. A member whose board merges answers the teacher's greeting and each page's manifest: it
// gets only the units it lacks, keeps its own that the teacher lacks (and sends them to the class), and drops what
// the class removed. An older board (the new keys taken out of what it gets) gets each page as its erase and its
// units, and ends with exactly the teacher's units of those pages; either keeps the pages the teacher does not
// know. The pace is what the broker lets the teacher send (several newcomers sharing it a unit each in turn), and a
// member is caught up once the broker took every message of it, missed when one was not taken.
#include "protocol/ImMsg.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MemberSendAllowance.h"
#include "protocol/MessageTypes.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/UndoDrawData.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/BoardMessages.h"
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

// Units named as in the tables: the author's letter (T the teacher, M the member, O another member) and the serial,
// 0 for a unit without an id.
QString authorOf(QChar letter)
{
    return letter == QLatin1Char('T') ? kTeacherUid : (letter == QLatin1Char('M') ? kOwnUid : kOtherUid);
}

DrawLayer *named(const QString &name)
{
    const quint64 serial = name.mid(1).toULongLong();
    DrawLayer *unit = curve(authorOf(name.at(0)), int(serial % 97) + (name.at(0) == QLatin1Char('T') ? 0 : 200), 3);
    unit->setUnitId(UnitId {serial, -1});
    return unit;
}

// A unit of the author under that serial, as named() makes them.
DrawLayer *withId(const QString &author, quint64 serial, int points = 3)
{
    DrawLayer *unit = curve(author, int(serial % 97) + (author == kTeacherUid ? 0 : 200), points);
    unit->setUnitId(UnitId {serial, -1});
    return unit;
}

QStringList namesOf(const QList<DrawLayer *> &units)
{
    QStringList out;
    for (const DrawLayer *unit : units) {
        const QString &owner = unit->ownerId();
        const QChar letter
            = owner == kTeacherUid ? QLatin1Char('T') : (owner == kOwnUid ? QLatin1Char('M') : QLatin1Char('O'));
        out << letter + QString::number(unit->unitId().serial);
    }
    out.sort();
    return out;
}

template<typename T> T payloadOf(const QJsonObject &envelope)
{
    ImMsg<T> msg;
    ImMsg<T>::fromJson(envelope, msg);
    return msg.data;
}

// The dispatcher's peer messages, handed to the test as they are published, each under a token of its own (the
// test may answer them as the broker would) or refused.
class PeerCapture final : public MsgTransports
{
public:
    using Take = std::function<void(const QString &destination, const QString &text)>;
    // waiting: what the transport says has not gone out yet; refused: whether it refuses every peer send; held:
    // whether the test answers the peer sends itself (else each is answered as taken in the next turn of the event
    // loop); tokens: those of the peer sends, in order; joined: whether the class's topics are joined.
    PeerCapture(
        Take take, const int *waiting, const bool *refused, const bool *held, QVector<int> *tokens, const bool *joined)
        : m_take(std::move(take))
        , m_waiting(waiting)
        , m_refused(refused)
        , m_held(held)
        , m_tokens(tokens)
        , m_joined(joined)
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &text) override
    {
        m_take(QString(), text);
        return 1;
    }
    int mqttSendPeerMsg(const QString &destination, const QString &text) override
    {
        const int token = *m_refused ? -1 : ++m_lastToken;
        m_take(destination, text);
        if (token < 0)
            return token;
        *m_tokens << token;
        if (!*m_held) {
            QMetaObject::invokeMethod(
                qApp, [token] { SendAndReceiveMsg::instance()->slot_mqtt_sendMsgSuccess(token); },
                Qt::QueuedConnection);
        }
        return token;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }
    int waitingSends() const override { return *m_waiting; }
    bool classJoined() const override { return *m_joined; }

private:
    Take m_take;
    const int *m_waiting;
    const bool *m_refused;
    const bool *m_held;
    QVector<int> *m_tokens;
    const bool *m_joined;
    int m_lastToken = 1000;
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
    void aRunWaitsForTheClassTopics();
    void mergeKeepsWhatTheTeacherLacks_data();
    void mergeKeepsWhatTheTeacherLacks();
    void removalsById_data();
    void removalsById();
    void manifestsRemoveOnlyWhatTheSenderMay_data();
    void manifestsRemoveOnlyWhatTheSenderMay();
    void aRemovalOvertakingItsUnitsKeepsThemAway_data();
    void aRemovalOvertakingItsUnitsKeepsThemAway();
    void aPageOfAnySizeIsMerged_data();
    void aPageOfAnySizeIsMerged();
    void aFloodOfRemovalsLeavesAHoldersPageWhole();
    void theTeachersEraseKeepsAwayOnlyWhatItNames_data();
    void theTeachersEraseKeepsAwayOnlyWhatItNames();
    void everyMessageWaitsForTheAllowance();
    void aLeaveEndsTheCatchUp();
    void ownUnitsSentAgainAreAllKept_data();
    void ownUnitsSentAgainAreAllKept();

private:
    // A peer message the teacher's board sent: recorded, and handed to the student's board as its dispatcher
    // would hand it.
    void take(const QString &destination, const QString &text);
    // Erases of pages (a greeting names page 0), and units, the member got.
    int erases() const
    {
        return int(m_sent.filter(QStringLiteral("303@")).size() - m_sent.count(QStringLiteral("303@0")));
    }
    int units() const { return int(m_sent.size() - m_sent.filter(QStringLiteral("303@")).size()); }
    // Let the teacher's greeting go unanswered: the run goes on as to an older board.
    void greetingUnanswered();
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
    // The member's board is an older one: what it gets has the keys such a board does not read taken out.
    bool m_oldMember = false;
    int m_waiting = 0;
    bool m_refused = false;
    bool m_answersHeld = false;
    bool m_joined = true;
    // The units the teacher sends the member are on their way: they reach her board once released.
    bool m_unitsOnTheirWay = false;
    QVector<std::function<void()>> m_onTheirWay;
    QVector<int> m_tokens; // of every peer send taken, in order
    QStringList m_sent; // to the member: "<type>@<1-based page>", in order
    QStringList m_receivers;
    QStringList m_answers; // the member's to the teacher: "<type>@<1-based page>"
    QStringList m_toClass; // the member's to the class
    int m_bareErases = 0; // 303s of pages to the member carrying no manifest
    qint64 m_bytesToMember = 0;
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
    SendAndReceiveMsg::instance()->setTransportsForTesting(
        std::make_unique<PeerCapture>([this](const QString &to, const QString &text) { take(to, text); }, &m_waiting,
            &m_refused, &m_answersHeld, &m_tokens, &m_joined));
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
    m_oldMember = false;
    m_waiting = 0;
    m_refused = false;
    m_answersHeld = false;
    m_joined = true;
    m_unitsOnTheirWay = false;
    m_onTheirWay.clear();
    m_tokens.clear();
    m_sent.clear();
    m_receivers.clear();
    m_answers.clear();
    m_toClass.clear();
    m_bareErases = 0;
    m_bytesToMember = 0;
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

void TestBoardCatchUp::take(const QString &destination, const QString &text)
{
    QJsonObject envelope = envelopeOf(text);
    const int type = envelope.value(QLatin1String("type")).toInt();
    ImMsgInfo info;
    info.uid = envelope.value(QLatin1String("sender")).toString();
    // The member's answers reach the teacher's board, its units sent again the teacher's board (the class); what
    // goes to other newcomers is counted as the member's is, and reaches no board.
    const bool otherNewcomer = !destination.isEmpty() && destination != kOwnUid && destination != kTeacherUid;
    if (destination != kOwnUid && !otherNewcomer) {
        const bool answer = destination == kTeacherUid;
        (answer ? m_answers : m_toClass) << QStringLiteral("%1@%2").arg(type).arg(
            envelope.value(QLatin1String("data"))
                .toObject()
                .value(QLatin1String(type == 303 ? "toPage" : "page"))
                .toInt());
        if (type == MessageType::WBErasure)
            m_teacher->board().takeErasure(info, payloadOf<ErasureData>(envelope));
        else if (type == MessageType::WBDraw_New)
            m_teacher->board().takeNewDrawMsg(info, payloadOf<DrawUnitEntity>(envelope));
        else if (type == MessageType::WBText)
            m_teacher->board().takeTextMsg(info, payloadOf<WBTextData>(envelope));
        return;
    }
    m_receivers << destination;
    m_bytesToMember += text.toUtf8().size();
    if (type == MessageType::WBErasure && payloadOf<ErasureData>(envelope).manifest.isEmpty())
        ++m_bareErases;
    if (m_oldMember) {
        QJsonObject data = envelope.value(QLatin1String("data")).toObject();
        for (const char *key : {"manifest", "removed", "unit", "units"})
            data.remove(QLatin1String(key));
        envelope.insert(QLatin1String("data"), data);
    }
    WidgetWhiteBoard *student = m_deliver && !otherNewcomer ? m_student : nullptr;
    int page = 0;
    std::function<void()> deliver;
    switch (type) {
    case MessageType::WBErasure: {
        const auto data = payloadOf<ErasureData>(envelope);
        page = data.toPage;
        deliver = [student, info, data] { student->board().takeErasure(info, data); };
        break;
    }
    case MessageType::WBDraw: {
        const auto data = payloadOf<DrawUnitData>(envelope);
        page = data.atPage;
        m_authors << data.author;
        deliver = [student, info, data] { student->board().takeDrawMsg(info, data); };
        break;
    }
    case MessageType::WBDraw_New: {
        const auto data = payloadOf<DrawUnitEntity>(envelope);
        page = data.page;
        m_authors << data.author;
        deliver = [student, info, data] { student->board().takeNewDrawMsg(info, data); };
        break;
    }
    case MessageType::WBText: {
        const auto data = payloadOf<WBTextData>(envelope);
        page = data.page;
        m_authors << data.author;
        deliver = [student, info, data] { student->board().takeTextMsg(info, data); };
        break;
    }
    default:
        break;
    }
    if (student && deliver) {
        // A unit on its way reaches her board once released; the erases and manifests go before it.
        if (m_unitsOnTheirWay && type != MessageType::WBErasure)
            m_onTheirWay << deliver;
        else
            deliver();
    }
    m_sent << QStringLiteral("%1@%2").arg(type).arg(page);
}

void TestBoardCatchUp::greetingUnanswered()
{
    TestServices::clock().advance(BoardCatchUp::kAnswerMs);
    QTRY_VERIFY(m_sent.size() > 1 || !m_teacher->board().catchUps().isRunning(kOwnUid));
}

void TestBoardCatchUp::runOut(int stepMs)
{
    while (m_teacher->board().catchUps().isRunning(kOwnUid)) {
        const int before = int(m_sent.size());
        TestServices::clock().advance(stepMs);
        QTRY_VERIFY(m_sent.size() > before || !m_teacher->board().catchUps().isRunning(kOwnUid));
    }
}

void TestBoardCatchUp::drawFirstPage()
{
    // Erased once: what went stays gone on the member's board too.
    m_teacher->board().addUnit(0, curve(kTeacherUid, 90));
    m_teacher->board().clearPage(0);
    m_teacher->board().addUnit(0, curve(kTeacherUid, 1));
    m_teacher->board().addUnit(0, curve(kOwnUid, 2, 3, Qt::green)); // the member's own stroke, kept by the teacher
    m_teacher->board().addUnit(0, rect(kTeacherUid, 3));
    m_teacher->board().addUnit(0, text(kTeacherUid, QStringLiteral("Hello Mia")));
}

void TestBoardCatchUp::memberEndsWithTheTeachersBoard_data()
{
    QTest::addColumn<int>("board"); // 0 nothing; 1 page 1; 2 pages 1, 2 and 3; 3 page 3 erased, nothing else
    QTest::addColumn<int>("shown"); // the teacher's shown page, 0-based
    QTest::addColumn<bool>("oldMemberInChannel"); // strokes go as 300 segments
    QTest::addColumn<QStringList>("sent");

    // Every run opens with the greeting, which an older board does not answer.
    const QString g = QStringLiteral("303@0");
    const QString e1 = QStringLiteral("303@1");
    const QString u1 = QStringLiteral("305@1");
    const QString t1 = QStringLiteral("304@1");
    QTest::newRow("the board holds nothing: only the greeting is sent") << 0 << 0 << false << QStringList {g};
    QTest::newRow("only the shown page is held") << 1 << 0 << false << QStringList {g, e1, u1, u1, u1, t1};
    QTest::newRow("the shown page is not held") << 1 << 2 << false << QStringList {g, e1, u1, u1, u1, t1};
    QTest::newRow("every page held, the shown one first")
        << 2 << 1 << false
        << QStringList {g, QStringLiteral("303@2"), QStringLiteral("304@2"), e1, u1, u1, u1, t1,
               QStringLiteral("303@3"), QStringLiteral("305@3")};
    QTest::newRow("a page erased here holds nothing") << 3 << 0 << false << QStringList {g, QStringLiteral("303@3")};
    QTest::newRow("an old member in the channel: segments")
        << 2 << 0 << true
        << QStringList {g, e1, QStringLiteral("300@1"), QStringLiteral("300@1"), QStringLiteral("300@1"), t1,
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
        m_teacher->board().addUnit(1, text(kThirdUid, QStringLiteral("Hi")));
        m_teacher->board().addUnit(2, curve(kOtherUid, 4));
    }
    if (board == 3)
        m_teacher->board().clearPage(2);
    if (shown != 0)
        QVERIFY(m_teacher->gotoPage(shown, m_teacher->scalePercent()));
    // What the member's board holds before: units of pages the teacher may not know.
    for (int page = 0; page < 3; ++page)
        m_student->board().addUnit(page, curve(kOtherUid, 91 + page));
    QVector<QStringList> studentBefore;
    for (int page = 0; page < 3; ++page)
        studentBefore << looksOf(m_student->board().pageUnits(page));

    m_oldMember = true;
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    greetingUnanswered();
    runOut();
    QCOMPARE(m_sent, sent);
    QVERIFY(m_answers.isEmpty());
    QCOMPARE(m_receivers, QVector<QString>(sent.size(), kOwnUid).toList());

    // Each caught-up unit names its author; a page the teacher knows ends on the member's board as the teacher has
    // it, any other page as the member had it.
    QStringList authors;
    for (int page = 0; page < 3; ++page) {
        if (!sent.contains(QStringLiteral("303@%1").arg(page + 1))) {
            QCOMPARE(looksOf(m_student->board().pageUnits(page)), studentBefore.at(page));
            continue;
        }
        QStringList expected = looksOf(m_teacher->board().pageUnits(page));
        // Segments carry a shape as its outline, as they do when it is drawn.
        if (oldMemberInChannel && page == 0)
            expected[2] = QStringLiteral("#0000ff kind 1: 2300,2000 4300,2000 4300,5000 2300,5000 2300,2000");
        QCOMPARE(looksOf(m_student->board().pageUnits(page)), expected);
    }
    // In the order the pages went (every unit here fits in one segment).
    for (const QString &message : qAsConst(sent)) {
        if (message.startsWith(QStringLiteral("303@"))) {
            for (const DrawLayer *unit : m_teacher->board().pageUnits(message.mid(4).toInt() - 1))
                authors << unit->ownerId();
        }
    }
    QCOMPARE(m_authors, authors);
    if (board == 1 || board == 2)
        QVERIFY(m_authors.contains(kOwnUid) && m_authors.contains(kTeacherUid));

    // One line as it starts, one as its greeting goes unanswered, one per page and one as it ends.
    const QStringList lines = m_log->messages().filter(QStringLiteral("<WhiteBoard> board catch-up of"));
    // (and one more once the broker took all of it).
    QCOMPARE(lines.size() - lines.filter(QStringLiteral("the broker took all of it")).size(), erases() + 3);
}

void TestBoardCatchUp::paceIsWhatTheBrokerLetsThrough()
{
    // 500 strokes of 500 points of the teacher and two members, 250 000 points (about 2.6 MB on the wire): more
    // than the catch-up sends at once, and twenty-five times what a member's hand may send at once.
    const QStringList authors {kTeacherUid, kOtherUid, kThirdUid};
    constexpr int kCount = 500;
    constexpr int kPoints = 500;
    for (int i = 0; i < kCount; ++i)
        m_teacher->board().addUnit(0, curve(authors.at(i % 3), i, kPoints));
    TestServices::clock().stop();

    m_teacher->board().catchUpMember(kOwnUid);
    // At once (as fast as the member and the broker answer, the clock standing still) the burst the broker lets
    // through after a quiet spell, not the hand's reserve of points; the greeting and the manifest before everything.
    QTRY_VERIFY(m_bytesToMember > BoardCatchUp::kBurstBytes * 9 / 10);
    QCOMPARE(m_sent.mid(0, 2), (QStringList {QStringLiteral("303@0"), QStringLiteral("303@1")}));
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    const qint64 unitBytes = m_bytesToMember / qMax(1, int(m_sent.size()));
    QVERIFY2(m_bytesToMember <= BoardCatchUp::kBurstBytes,
        qPrintable(QStringLiteral("%1 bytes at once").arg(m_bytesToMember)));
    QVERIFY(units() * kPoints > 10 * StrokeAllowance::kReservePoints);
    QVERIFY(m_teacher->board().catchUps().isRunning(kOwnUid));

    // Each second adds what the broker lets through in a second, less what is kept for the rest of the class: the
    // broker's allowance is never passed, and the catch-up keeps up with it.
    for (int second = 1; second <= 3; ++second) {
        TestServices::clock().advance(1000);
        const qint64 allowed = BoardCatchUp::kBurstBytes + second * BoardCatchUp::kBytesPerSecond;
        QTRY_VERIFY(m_bytesToMember > allowed * 95 / 100 - unitBytes);
        QTest::qWait(3 * BoardCatchUp::kPaceMs);
        QVERIFY2(m_bytesToMember <= allowed && m_bytesToMember > allowed * 95 / 100 - unitBytes,
            qPrintable(
                QStringLiteral("%1 bytes after %2 s, %3 allowed").arg(m_bytesToMember).arg(second).arg(allowed)));
    }
    static_assert(BoardCatchUp::kBurstBytes <= MemberSendAllowance::kBurstBytes
            && BoardCatchUp::kBytesPerSecond <= MemberSendAllowance::kBytesPerSecond,
        "the catch-up's pace stays within what the broker lets a member send");

    // The member's board takes the class teacher's catch-up at that pace, every unit of it.
    runOut();
    QCOMPARE(units(), kCount);
    QCOMPARE(erases(), 1);
    QCOMPARE(looksOf(m_student->board().pageUnits(0)), looksOf(m_teacher->board().pageUnits(0)));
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
        m_teacher->board().addUnit(0, curve(authors.at(i % 3), i, 500));
    QStringList members {kOwnUid};
    for (int i = 1; i < newcomers; ++i)
        members << QString::number(20100 + i);
    TestServices::clock().stop();
    // Older boards, all of them: none answers the greeting, and all go on together once it is unanswered.
    m_oldMember = true;
    for (const QString &uid : qAsConst(members))
        m_teacher->board().catchUpMember(uid);
    greetingUnanswered();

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
            [this](const QString &uid) { return m_teacher->board().catchUps().isRunning(uid); });
    };
    int seconds = 0;
    int shared = 0; // seconds in which at least two members went on together
    while (running()) {
        QStringList going;
        for (const QString &uid : qAsConst(members)) {
            if (m_teacher->board().catchUps().isRunning(uid))
                going << uid;
        }
        const QHash<QString, int> before = countsOf();
        const int sentBefore = int(m_sent.size());
        TestServices::clock().advance(1000);
        ++seconds;
        QTRY_VERIFY(m_sent.size() > sentBefore || !running());
        // Every member still going has had its turn in this second (the pace's timer is real, the machine may be
        // slow); then a little longer, for any turn beyond its share.
        QTRY_VERIFY([&] {
            for (const QString &uid : qAsConst(going)) {
                if (m_teacher->board().catchUps().isRunning(uid) && countsOf().value(uid) - before.value(uid) < 1)
                    return false;
            }
            return true;
        }());
        QTest::qWait(2 * BoardCatchUp::kPaceMs);
        QVector<int> steps;
        for (const QString &uid : qAsConst(going)) {
            if (m_teacher->board().catchUps().isRunning(uid))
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
    QCOMPARE(looksOf(m_student->board().pageUnits(0)), looksOf(m_teacher->board().pageUnits(0)));
    // All of them within what the broker lets through in that time.
    QVERIFY(m_bytesToMember <= BoardCatchUp::kBurstBytes + seconds * BoardCatchUp::kBytesPerSecond);
}

void TestBoardCatchUp::aFewAtATimeAwaitTheBroker()
{
    // Within the allowance, but what is on its way to the broker may come after a classmate's removal published
    // meanwhile: only a few messages of a member's catch-up wait for the broker's answer at a time.
    for (int i = 0; i < 3 * BoardCatchUp::kMaxUnanswered; ++i)
        m_teacher->board().addUnit(0, curve(kTeacherUid, i, 10));
    m_answersHeld = true;
    m_oldMember = true;
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    greetingUnanswered();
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
    m_teacher->board().addUnit(1, curve(kTeacherUid, 7));
    QSignalSpy caught(&m_teacher->board().catchUps(), &BoardCatchUp::memberCaughtUp);
    QSignalSpy missed(&m_teacher->board().catchUps(), &BoardCatchUp::memberMissed);
    m_refused = how == QLatin1String("queue full");
    m_answersHeld = true;
    m_oldMember = true;
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    greetingUnanswered();
    QTRY_VERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid) || missed.count() > 0);
    // Every message went, none answered yet: she is not caught up.
    QCOMPARE(caught.count(), 0);
    SendAndReceiveMsg *dispatcher = SendAndReceiveMsg::instance();
    const QVector<int> tokens = m_tokens;
    if (how == QLatin1String("taken")) {
        QVERIFY(m_teacher->board().catchUps().awaitsAnswers(kOwnUid));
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
    QVERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid));
    QVERIFY(!m_teacher->board().catchUps().awaitsAnswers(kOwnUid));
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
    m_teacher->board().catchUpMember(kOwnUid);
    const QStringList told {QStringLiteral("303@0"), QStringLiteral("303@1")};
    QTRY_COMPARE(m_sent, told);
    TestServices::clock().advance(1000);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QCOMPARE(m_sent, told);
    QVERIFY(m_teacher->board().catchUps().isRunning(kOwnUid));

    // Once it has, the page follows in order, and the member's board ends as the teacher's.
    m_waiting = BoardCatchUp::kMaxWaitingSends;
    QTRY_VERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid));
    QCOMPARE(erases(), 1);
    QCOMPARE(looksOf(m_student->board().pageUnits(0)), looksOf(m_teacher->board().pageUnits(0)));
}

void TestBoardCatchUp::aRunWaitsForTheClassTopics()
{
    // The class's topics are not joined (the link went, or the class is being entered again): nothing goes. Once
    // the class says they are joined, the run goes on, and the member's board ends as the teacher's.
    drawFirstPage();
    m_joined = false;
    m_teacher->board().catchUpMember(kOwnUid);
    QVERIFY(m_teacher->board().catchUps().isRunning(kOwnUid));
    QCOMPARE(m_sent, QStringList());

    m_joined = true;
    emit SendAndReceiveMsg::instance()->signal_classTopicsJoined();
    QTRY_VERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid));
    QCOMPARE(m_sent.first(), QStringLiteral("303@0"));
    QCOMPARE(looksOf(m_student->board().pageUnits(0)), looksOf(m_teacher->board().pageUnits(0)));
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

    // The teacher's and another member's strokes in turn, 40 000 points: the run takes many seconds.
    for (int i = 0; i < 400; ++i)
        m_teacher->board().addUnit(0, curve(i % 2 ? kOtherUid : kTeacherUid, i, 100));
    m_teacher->board().addUnit(1, curve(kOtherUid, 500, 100));
    // An older board takes back a member's last stroke, whichever it holds.
    m_oldMember = true;
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    greetingUnanswered();
    QVERIFY(m_teacher->board().catchUps().isRunning(kOwnUid));

    ImMsgInfo info;
    info.uid = remover;
    for (const QString &action : qAsConst(actions)) {
        if (action == QLatin1String("undo")) {
            m_teacher->board().removeLastStroke(remover, 0);
            m_student->board().takeUndo(info, UndoDrawData {kClassId, 1});
        } else if (action == QLatin1String("erase")) {
            m_teacher->board().clearUserUnits(remover, 0);
            m_student->board().takeErasure(info, ErasureData {kClassId, QString(), 1, {}});
        } else if (action == QLatin1String("turn")) {
            QVERIFY(m_teacher->gotoPage(1, m_teacher->scalePercent()));
        }
        // What left the teacher's board is no longer to be sent.
        QVERIFY(m_teacher->board().catchUps().pending(kOwnUid)
            <= m_teacher->board().pageUnits(0).size() + m_teacher->board().pageUnits(1).size());
        const int before = int(m_sent.size());
        TestServices::clock().advance(1000);
        QTRY_VERIFY(m_sent.size() > before || !m_teacher->board().catchUps().isRunning(kOwnUid));
    }
    runOut();

    // One erase per page, and the member's board ends with the teacher's units (a stroke the member took back
    // in place of another goes again, after the others it got).
    QCOMPARE(m_sent.filter(QStringLiteral("303@")),
        (QStringList {QStringLiteral("303@0"), QStringLiteral("303@1"), QStringLiteral("303@2")}));
    QStringList student = looksOf(m_student->board().pageUnits(0));
    QStringList teacher = looksOf(m_teacher->board().pageUnits(0));
    student.sort();
    teacher.sort();
    QCOMPARE(student, teacher);
    QCOMPARE(looksOf(m_student->board().pageUnits(1)), looksOf(m_teacher->board().pageUnits(1)));

    // Asked again (the member came back once more), the whole board goes again and nothing doubles.
    m_teacher->board().catchUpMember(kOwnUid);
    greetingUnanswered();
    runOut(5000);
    QCOMPARE(erases(), 4);
    QCOMPARE(looksOf(m_student->board().pageUnits(0)), looksOf(m_teacher->board().pageUnits(0)));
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
            m_teacher->board().addUnit(0, curve(author, int(expected.size()), points));
            expected << author;
        }
    }
    // The member's board is the receiving side's to test: here what the teacher sends counts.
    m_deliver = false;
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    runOut(5000);
    QCOMPARE(units(), int(expected.size()));
    QCOMPARE(m_authors, expected);
}

void TestBoardCatchUp::mergeKeepsWhatTheTeacherLacks_data()
{
    // Page 1 of each board (units, then those it removed there), and how both end; the units the teacher sends.
    QTest::addColumn<QStringList>("teacher");
    QTest::addColumn<QStringList>("teacherRemoved");
    QTest::addColumn<QStringList>("member");
    QTest::addColumn<QStringList>("memberRemoved");
    QTest::addColumn<QStringList>("teacherAfter");
    QTest::addColumn<QStringList>("memberAfter");
    QTest::addColumn<int>("unitsSent");
    // The teacher's program was started again: her page's removals come back from her kept board, not from units
    // her board held and took away.
    QTest::addColumn<bool>("teacherRestarted");
    using L = QStringList;

    QTest::newRow("the member holds the board: only the manifest goes")
        << L {"T1", "T2", "M3", "O4"} << L {} << L {"T1", "T2", "M3", "O4"} << L {} << L {"M3", "O4", "T1", "T2"}
        << L {"M3", "O4", "T1", "T2"} << 0 << false;
    QTest::newRow("the member lacks what was drawn while she was away: only that goes")
        << L {"T1", "T2", "O4", "T5"} << L {} << L {"T1", "T2"} << L {} << L {"O4", "T1", "T2", "T5"}
        << L {"O4", "T1", "T2", "T5"} << 2 << false;
    QTest::newRow("the member drew while the teacher was away: kept, and sent to the class")
        << L {"T1"} << L {} << L {"T1", "M3", "M4"} << L {} << L {"M3", "M4", "T1"} << L {"M3", "M4", "T1"} << 0
        << false;
    QTest::newRow("the teacher erased while the member was away: it stays erased")
        << L {"T1"} << L {"T2", "O4"} << L {"T1", "T2", "O4", "M3"} << L {} << L {"M3", "T1"} << L {"M3", "T1"} << 0
        << false;
    QTest::newRow("the member took back her own while the teacher was away: gone on both")
        << L {"T1", "M3", "M4"} << L {} << L {"T1", "M4"} << L {"M3"} << L {"M4", "T1"} << L {"M4", "T1"} << 0 << false;
    QTest::newRow("units without an id go as an erase would have them")
        << L {"T0", "T1"} << L {} << L {"O0", "T1"} << L {} << L {"T0", "T1"} << L {"T0", "T1"} << 1 << false;
    QTest::newRow("every unit of the page went before the teacher's restart: they go from the member's board too")
        << L {} << L {"T2", "O4"} << L {"T2", "O4", "M3"} << L {} << L {"M3"} << L {"M3"} << 0 << true;
}

void TestBoardCatchUp::mergeKeepsWhatTheTeacherLacks()
{
    QFETCH(QStringList, teacher);
    QFETCH(QStringList, teacherRemoved);
    QFETCH(QStringList, member);
    QFETCH(QStringList, memberRemoved);
    QFETCH(QStringList, teacherAfter);
    QFETCH(QStringList, memberAfter);
    QFETCH(int, unitsSent);
    QFETCH(bool, teacherRestarted);

    const auto fill = [](WidgetWhiteBoard *board, const QStringList &units, const QStringList &removed, bool kept) {
        for (const QString &name : kept ? units : units + removed)
            board->board().addUnit(0, named(name));
        for (const QString &name : removed) {
            SerialRanges serial;
            serial.add(name.mid(1).toULongLong());
            if (kept)
                board->board().rememberRemoved(0, AuthorRanges {{authorOf(name.at(0)), serial}});
            else
                board->board().removeIds(authorOf(name.at(0)), 0, serial);
        }
    };
    fill(m_teacher, teacher, teacherRemoved, teacherRestarted);
    fill(m_student, member, memberRemoved, false);
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    runOut();

    // Its own units the teacher lacked go to the class once each.
    int ownLacked = 0;
    for (const QString &name : member)
        ownLacked += name.startsWith(QLatin1Char('M')) && !teacher.contains(name) ? 1 : 0;
    QTRY_COMPARE(m_toClass.size(), ownLacked);
    QCOMPARE(namesOf(m_student->board().pageUnits(0)), memberAfter);
    QCOMPARE(namesOf(m_teacher->board().pageUnits(0)), teacherAfter);
    QCOMPARE(units(), unitsSent);
    // Nothing was erased; the member answered the greeting and the page.
    QCOMPARE(m_sent.filter(QStringLiteral("303@")), (QStringList {QStringLiteral("303@0"), QStringLiteral("303@1")}));
    QCOMPARE(m_answers, (QStringList {QStringLiteral("303@0"), QStringLiteral("303@1")}));
    if (unitsSent == 0)
        QVERIFY2(m_bytesToMember < 1024, qPrintable(QStringLiteral("%1 bytes").arg(m_bytesToMember)));
}

void TestBoardCatchUp::removalsById_data()
{
    // The member's page holds M1, O2, O3 and O4 (O's last stroke); O sends a removal naming units, or none.
    QTest::addColumn<QString>("removal"); // "undo" or "erase"
    QTest::addColumn<QString>("names"); // the serials the removal names, "" for none (an older member)
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("arriving"); // units arriving afterwards, as O's live units
    QTest::addColumn<QStringList>("end");
    using L = QStringList;

    QTest::newRow("an undo naming a stroke that is not the last takes that one")
        << "undo"
        << "2" << L {"M1", "O3", "O4"} << L {} << L {"M1", "O3", "O4"};
    QTest::newRow("an undo naming what the board lacks takes nothing, and it never comes")
        << "undo"
        << "7" << L {"M1", "O2", "O3", "O4"} << L {"O7"} << L {"M1", "O2", "O3", "O4"};
    QTest::newRow("an older member's undo takes the last stroke")
        << "undo"
        << "" << L {"M1", "O2", "O3"} << L {} << L {"M1", "O2", "O3"};
    QTest::newRow("a member's undo names only her own units")
        << "undo"
        << "1" << L {"M1", "O2", "O3", "O4"} << L {} << L {"M1", "O2", "O3", "O4"};
    QTest::newRow("an erase naming a unit the board lacks: that one never comes, a later one does")
        << "erase"
        << "2-4,8" << L {"M1"} << L {"O8", "O9"} << L {"M1", "O9"};
    QTest::newRow("a unit sent again is not filed twice")
        << "none"
        << "" << L {"M1", "O2", "O3", "O4"} << L {"O3", "O4", "O5", "O5"} << L {"M1", "O2", "O3", "O4", "O5"};
}

void TestBoardCatchUp::removalsById()
{
    QFETCH(QString, removal);
    QFETCH(QString, names);
    QFETCH(QStringList, after);
    QFETCH(QStringList, arriving);
    QFETCH(QStringList, end);

    for (const QString &name : {QStringLiteral("M1"), QStringLiteral("O2"), QStringLiteral("O3"), QStringLiteral("O4")})
        m_student->board().addUnit(0, named(name));
    // Whoever mirrors the board (the teacher's kept board) is told each unit that went, by its serial.
    QVector<quint64> told;
    connect(&m_student->board(), &BoardModel::signal_unitsRemoved, this,
        [&told](const QString &, int, const QVector<quint64> &serials) { told += serials; });
    ImMsgInfo info;
    info.uid = kOtherUid;
    SerialRanges serials;
    for (const QString &range : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = range.split(QLatin1Char('-'));
        serials.add(ends.first().toULongLong(), ends.last().toULongLong());
    }
    if (removal == QLatin1String("undo")) {
        UndoDrawData undo {kClassId, 1};
        undo.units = serials.toText();
        m_student->board().takeUndo(info, undo);
    } else if (removal == QLatin1String("erase")) {
        ErasureData erase {kClassId, QString(), 1, {}};
        erase.removed = serials.isEmpty() ? QString() : kOtherUid + QLatin1Char(':') + serials.toText();
        m_student->board().takeErasure(info, erase);
    }
    QCOMPARE(namesOf(m_student->board().pageUnits(0)), after);
    QCOMPARE(told.size(), 4 - after.size());
    // As a member's live unit reaches a board, in the form the program sends it.
    for (const QString &name : arriving) {
        std::unique_ptr<DrawLayer> unit(named(name));
        DrawUnitEntity entity
            = BoardMessages::makeEntity(*static_cast<DrawUnit *>(unit.get()), m_student->board().boardPage(0), false);
        entity.classid = kClassId;
        m_student->board().takeNewDrawMsg(info, entity);
    }
    QCOMPARE(namesOf(m_student->board().pageUnits(0)), end);
}

void TestBoardCatchUp::manifestsRemoveOnlyWhatTheSenderMay_data()
{
    // Both boards hold T1, M2 and O3; a 303 carrying a manifest comes from the sender to the board.
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("to"); // "teacher" or "member"
    QTest::addColumn<int>("toPage");
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QStringList>("after");
    using L = QStringList;
    const QString all = QStringLiteral("page held= removed=9001:1;1001:2;1002:3");
    QTest::newRow("a member's manifest to another member erases nothing")
        << kOtherUid << "member" << 1 << all << L {"M2", "O3", "T1"};
    QTest::newRow("a member's answer removes only her own units on the teacher's board")
        << kOwnUid << "teacher" << 1 << QStringLiteral("answer lacks= removed=9001:1;1001:2;1002:3") << L {"O3", "T1"};
    QTest::newRow("a member's greeting to the teacher changes nothing")
        << kOwnUid << "teacher" << 0 << QStringLiteral("greet 1") << L {"M2", "O3", "T1"};
    QTest::newRow("a manifest that does not read erases nothing")
        << kTeacherUid << "member" << 1 << QStringLiteral("page held=9001:x removed=") << L {"M2", "O3", "T1"};
    QTest::newRow("the teacher's manifest removes what the class removed")
        << kTeacherUid << "member" << 1 << all << L {};
}

void TestBoardCatchUp::manifestsRemoveOnlyWhatTheSenderMay()
{
    QFETCH(QString, sender);
    QFETCH(QString, to);
    QFETCH(int, toPage);
    QFETCH(QString, manifest);
    QFETCH(QStringList, after);

    WidgetWhiteBoard *board = to == QLatin1String("teacher") ? m_teacher : m_student;
    for (const QString &name : {QStringLiteral("T1"), QStringLiteral("M2"), QStringLiteral("O3")})
        board->board().addUnit(0, named(name));
    ImMsgInfo info;
    info.uid = sender;
    ErasureData data {kClassId, QString(), toPage, {}};
    data.manifest = manifest;
    board->board().takeErasure(info, data);
    QCOMPARE(namesOf(board->board().pageUnits(0)), after);
    // Nobody is sent anything but the teacher's answer, and only by a member her teacher asked.
    QVERIFY(m_sent.isEmpty() && m_toClass.isEmpty());
}

void TestBoardCatchUp::aRemovalOvertakingItsUnitsKeepsThemAway_data()
{
    // The teacher's page 1 holds T1, O2 and O3; the member's board merges and holds nothing. A removal reaches the
    // member's board before units it names that the teacher's board sent her before it took the removal.
    QTest::addColumn<QString>("remover"); // the removal's sender: "T" or "O"
    QTest::addColumn<QString>("removal"); // "undo" or "erase"
    QTest::addColumn<bool>("beforeManifest"); // it reaches her before the page's manifest, else while units are on
                                              // their way
    QTest::addColumn<QStringList>("after");
    using L = QStringList;
    QTest::newRow("a classmate's undo, units on their way") << "O"
                                                            << "undo" << false << L {"O2", "T1"};
    QTest::newRow("a classmate's erase, units on their way") << "O"
                                                             << "erase" << false << L {"T1"};
    QTest::newRow("the teacher's undo, units on their way") << "T"
                                                            << "undo" << false << L {"O2", "O3"};
    QTest::newRow("a classmate's undo, before the page's manifest") << "O"
                                                                    << "undo" << true << L {"O2", "T1"};
    QTest::newRow("a classmate's erase, before the page's manifest") << "O"
                                                                     << "erase" << true << L {"T1"};
}

void TestBoardCatchUp::aRemovalOvertakingItsUnitsKeepsThemAway()
{
    QFETCH(QString, remover);
    QFETCH(QString, removal);
    QFETCH(bool, beforeManifest);
    QFETCH(QStringList, after);

    for (const QString &name : {QStringLiteral("T1"), QStringLiteral("O2"), QStringLiteral("O3")})
        m_teacher->board().addUnit(0, named(name));
    ImMsgInfo info;
    info.uid = authorOf(remover.at(0));
    // The removal as its sender sends it to the class (the teacher's own undo: as her board took it).
    UndoDrawData undo {kClassId, 1};
    ErasureData erase {kClassId, QString(), 1, {}};
    if (remover == QLatin1String("O"))
        undo.units = QStringLiteral("3");
    erase.removed = kOtherUid + QStringLiteral(":2+1");
    const auto teacherTakes = [&] {
        if (remover == QLatin1String("T")) {
            m_teacher->board().removeLastStroke(kTeacherUid, 0);
            undo.units = m_teacher->board().lastRemovedSerials(kTeacherUid);
        } else if (removal == QLatin1String("undo")) {
            m_teacher->board().takeUndo(info, undo);
        } else {
            m_teacher->board().takeErasure(info, erase);
        }
    };
    const auto memberTakes = [&] {
        if (removal == QLatin1String("undo"))
            m_student->board().takeUndo(info, undo);
        else
            m_student->board().takeErasure(info, erase);
    };

    m_unitsOnTheirWay = true;
    TestServices::clock().stop();
    if (beforeManifest) {
        // Her board hears it first; the teacher's board still holds the units when it tells her the page.
        memberTakes();
        m_teacher->board().catchUpMember(kOwnUid);
        QTRY_VERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid));
        teacherTakes();
    } else {
        m_teacher->board().catchUpMember(kOwnUid);
        QTRY_VERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid));
        QCOMPARE(m_onTheirWay.size(), 3);
        teacherTakes();
        memberTakes();
    }
    // The units on their way arrive.
    for (const auto &deliver : std::exchange(m_onTheirWay, {}))
        deliver();
    QCOMPARE(namesOf(m_teacher->board().pageUnits(0)), after);
    QCOMPARE(namesOf(m_student->board().pageUnits(0)), after);
}

void TestBoardCatchUp::aPageOfAnySizeIsMerged_data()
{
    QTest::addColumn<int>("memberHolds"); // of the teacher's units: 0 none, 1 every other one, 2 all
    QTest::addColumn<int>("unitsSent");
    QTest::newRow("the member holds the page") << 2 << 0;
    QTest::newRow("the member holds half of it") << 1 << 4500;
    QTest::newRow("the member holds none of it") << 0 << 9000;
}

void TestBoardCatchUp::aPageOfAnySizeIsMerged()
{
    QFETCH(int, memberHolds);
    QFETCH(int, unitsSent);
    // 9,000 units drawn a second or so apart, each serial a range of its own: the page's manifest is far longer than
    // one message carries.
    constexpr int kUnits = 9000;
    constexpr quint64 kFirst = 1734489600123004;
    for (int i = 0; i < kUnits; ++i) {
        const quint64 serial = kFirst + quint64(i) * 1234567;
        m_teacher->board().addUnit(0, withId(kTeacherUid, serial));
        if (memberHolds == 2 || (memberHolds == 1 && i % 2 == 0))
            m_student->board().addUnit(0, withId(kTeacherUid, serial));
    }
    // And one unit only the member holds, drawn while the teacher was away.
    m_student->board().addUnit(0, withId(kOwnUid, kFirst + 7));
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    runOut();

    // Both end with every unit: the member's own one went to the class, she got only what she lacked.
    QTRY_COMPARE(m_toClass.size(), 1);
    QCOMPARE(int(m_teacher->board().pageUnits(0).size()), kUnits + 1);
    QCOMPARE(namesOf(m_student->board().pageUnits(0)), namesOf(m_teacher->board().pageUnits(0)));
    QCOMPARE(units(), unitsSent);
    // Her page was never erased: the manifest went in parts, each answered.
    QCOMPARE(m_bareErases, 0);
    const int parts = int(m_sent.count(QStringLiteral("303@1")));
    QVERIFY2(parts >= 2, qPrintable(QString::number(parts)));
    QCOMPARE(int(m_answers.count(QStringLiteral("303@1"))), parts);
}

void TestBoardCatchUp::aFloodOfRemovalsLeavesAHoldersPageWhole()
{
    // Both boards hold the page: the teacher's strokes and a classmate's.
    for (int i = 1; i <= 30; ++i) {
        for (WidgetWhiteBoard *board : {m_teacher, m_student})
            board->board().addUnit(0, named(QLatin1Char(i % 3 ? 'T' : 'O') + QString::number(i)));
    }
    // The classmate's undo naming 5,000 ranges of serials no board ever held, about 90 KB: every board remembers
    // them as the class's removals on the page.
    SerialRanges invented;
    for (quint64 i = 0; i < 5000; ++i) {
        const quint64 first = 1000000000000ULL + i * 800000000000ULL;
        invented.add(first, first + 250);
    }
    UndoDrawData undo {kClassId, 1};
    undo.units = invented.toText();
    QVERIFY(undo.units.size() > 80 * 1024);
    ImMsgInfo info;
    info.uid = kOtherUid;
    m_teacher->board().takeUndo(info, undo);
    m_student->board().takeUndo(info, undo);
    const QStringList page = namesOf(m_teacher->board().pageUnits(0));
    QCOMPARE(page.size(), 30);
    QCOMPARE(namesOf(m_student->board().pageUnits(0)), page);

    // Her link drops and she comes back, twice: her page stays whole, nothing of it is sent, nothing erased.
    TestServices::clock().stop();
    for (int entry = 0; entry < 2; ++entry) {
        m_teacher->board().catchUpMember(kOwnUid);
        runOut();
        QCOMPARE(namesOf(m_student->board().pageUnits(0)), page);
        QCOMPARE(namesOf(m_teacher->board().pageUnits(0)), page);
    }
    QCOMPARE(units(), 0);
    QCOMPARE(m_bareErases, 0);
}

void TestBoardCatchUp::theTeachersEraseKeepsAwayOnlyWhatItNames_data()
{
    // Both boards hold T1, T2 and O3; the member's board gets an erase of the page from the teacher.
    QTest::addColumn<QString>("named"); // what the erase names (its `removed`)
    QTest::addColumn<bool>("teacherErased"); // the teacher's own board was erased too
    QTest::addColumn<QStringList>("after"); // the member's page once the teacher caught her up
    using L = QStringList;
    QTest::newRow("an erase naming nothing, the teacher still holding the units (an older catch-up's)")
        << "" << false << L {"O3", "T1", "T2"};
    QTest::newRow("the teacher's erase, naming what it took") << "*" << true << L {"T4"};
}

void TestBoardCatchUp::theTeachersEraseKeepsAwayOnlyWhatItNames()
{
    QFETCH(QString, named);
    QFETCH(bool, teacherErased);
    QFETCH(QStringList, after);
    for (const QString &name : {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("O3")}) {
        m_teacher->board().addUnit(0, ::named(name));
        m_student->board().addUnit(0, ::named(name));
    }
    ErasureData erase {kClassId, QString(), 1, {}};
    if (teacherErased) {
        m_teacher->board().clearPage(0);
        erase.removed = m_teacher->board().lastRemovedText();
        QVERIFY(!erase.removed.isEmpty());
        m_teacher->board().addUnit(0, ::named(QStringLiteral("T4")));
    }
    ImMsgInfo info;
    info.uid = kTeacherUid;
    m_student->board().takeErasure(info, erase);
    QVERIFY(m_student->board().pageUnits(0).isEmpty());

    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    runOut();
    QCOMPARE(namesOf(m_student->board().pageUnits(0)), after);
    QCOMPARE(namesOf(m_teacher->board().pageUnits(0)), after);
    // What the erase named stays away when it comes again.
    if (teacherErased) {
        for (const QString &name : {QStringLiteral("T1"), QStringLiteral("O3")}) {
            std::unique_ptr<DrawLayer> unit(::named(name));
            DrawUnitEntity entity = BoardMessages::makeEntity(
                *static_cast<DrawUnit *>(unit.get()), m_student->board().boardPage(0), false);
            entity.classid = kClassId;
            entity.author = unit->ownerId();
            m_student->board().takeNewDrawMsg(info, entity);
        }
        QCOMPARE(namesOf(m_student->board().pageUnits(0)), after);
    }
}

void TestBoardCatchUp::everyMessageWaitsForTheAllowance()
{
    // 40 pages the member holds as the teacher does, each with 4,000 units whose serials lie apart (each a range of
    // its own in the manifest, which still fits one message): nothing but the manifests goes, about 1.9 MB of them,
    // more than may go at once.
    constexpr int kPages = 40;
    constexpr int kUnitsAPage = 4000;
    for (int page = 0; page < kPages; ++page) {
        for (int unit = 0; unit < kUnitsAPage; ++unit) {
            const quint64 serial = 1734489600123004ULL + quint64(page * kUnitsAPage + unit) * 15000000007ULL;
            m_teacher->board().addUnit(page, withId(kTeacherUid, serial));
            m_student->board().addUnit(page, withId(kTeacherUid, serial));
        }
    }
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    QTRY_VERIFY2(m_bytesToMember > BoardCatchUp::kBurstBytes * 3 / 4,
        qPrintable(QStringLiteral("%1 bytes of %2, %3 sent")
                       .arg(m_bytesToMember)
                       .arg(BoardCatchUp::kBurstBytes)
                       .arg(m_sent.size())));
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QVERIFY2(m_bytesToMember <= BoardCatchUp::kBurstBytes,
        qPrintable(QStringLiteral("%1 bytes at once").arg(m_bytesToMember)));
    QVERIFY2(m_teacher->board().catchUps().isRunning(kOwnUid),
        qPrintable(QStringLiteral("%1 bytes, %2 sent").arg(m_bytesToMember).arg(m_sent.size())));

    // The rest as the allowance refills: every page told, none erased, nothing else sent.
    runOut();
    QCOMPARE(int(m_sent.filter(QStringLiteral("303@")).size()), kPages + 1);
    QCOMPARE(units(), 0);
    QCOMPARE(m_bareErases, 0);
}

void TestBoardCatchUp::aLeaveEndsTheCatchUp()
{
    for (int i = 0; i < 400; ++i)
        m_teacher->board().addUnit(0, withId(kTeacherUid, 1000 + quint64(i), 500));
    QSignalSpy caught(&m_teacher->board().catchUps(), &BoardCatchUp::memberCaughtUp);
    QSignalSpy missed(&m_teacher->board().catchUps(), &BoardCatchUp::memberMissed);
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    QTRY_VERIFY(units() > 0);
    QVERIFY(m_teacher->board().catchUps().isRunning(kOwnUid));

    // She left: nothing more goes to her, and her catch-up is neither done nor missed.
    m_teacher->board().stopCatchUp(kOwnUid);
    QVERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid));
    const int sent = int(m_sent.size());
    TestServices::clock().advance(10000);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QCOMPARE(int(m_sent.size()), sent);
    QCOMPARE(caught.count() + missed.count(), 0);
    QVERIFY(m_teacher->board().catchUps().isIdle());
}

void TestBoardCatchUp::ownUnitsSentAgainAreAllKept_data()
{
    QTest::addColumn<bool>("teacherKnowsThePage");
    QTest::addColumn<bool>("drawsMeanwhile"); // she draws a stroke of 2,000 points while they go
    QTest::newRow("the teacher's page holds other units") << true << false;
    QTest::newRow("the teacher knows nothing of the page") << false << false;
    QTest::newRow("she draws while they go") << true << true;
}

void TestBoardCatchUp::ownUnitsSentAgainAreAllKept()
{
    QFETCH(bool, teacherKnowsThePage);
    QFETCH(bool, drawsMeanwhile);
    // The member drew 30 strokes of 500 points while the teacher was away: half as much again as a board takes
    // from a member at once.
    constexpr int kStrokes = 30;
    for (int i = 0; i < kStrokes; ++i)
        m_student->board().addUnit(0, withId(kOwnUid, 5000 + quint64(i), 500));
    if (teacherKnowsThePage) {
        m_teacher->board().addUnit(0, withId(kTeacherUid, 100));
        m_student->board().addUnit(0, withId(kTeacherUid, 100));
    }
    QVERIFY(kStrokes * 500 > StrokeAllowance::kReservePoints);
    TestServices::clock().stop();
    m_teacher->board().catchUpMember(kOwnUid);
    QTRY_VERIFY(!m_teacher->board().catchUps().isRunning(kOwnUid));
    // Her board sends them to the class again as fast as the boards take them from her: the clock goes on. Her
    // hand keeps its share meanwhile.
    if (drawsMeanwhile) {
        auto *stroke = static_cast<DrawUnit *>(curve(kOwnUid, 77, 2000));
        QVERIFY(m_student->board().fileOwnUnit(stroke));
    }
    while (!m_student->board().catchUps().isIdle()) {
        const int before = int(m_toClass.size());
        TestServices::clock().advance(1000);
        QTRY_VERIFY(m_toClass.size() > before || m_student->board().catchUps().isIdle());
    }
    const int drawn = kStrokes + (drawsMeanwhile ? 1 : 0);
    QCOMPARE(int(m_toClass.size()), drawn);
    QCOMPARE(int(m_teacher->board().pageUnits(0).size()), drawn + (teacherKnowsThePage ? 1 : 0));
    QCOMPARE(namesOf(m_teacher->board().pageUnits(0)), namesOf(m_student->board().pageUnits(0)));
    QVERIFY(m_log->messages().filter(QStringLiteral("dropped")).isEmpty());
}

PELTO_QTEST_MAIN(TestBoardCatchUp)
#include "tst_boardcatchup.moc"
