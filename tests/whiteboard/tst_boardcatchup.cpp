// A member who enters or re-enters the class gets the teacher's board: the teacher's board sends, through the
// class's outbox to that member alone, each page it knows (the shown one first) as the page's erase and its units,
// paced within what a member's board takes from the teacher; the member's board, fed those messages as its
// dispatcher would, ends with exactly the teacher's units of those pages and keeps the pages the teacher does not
// know.
#include "protocol/ImMsg.h"
#include "protocol/ImMsgInfo.h"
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

// The dispatcher's peer messages, handed to the test as they are published.
class PeerCapture final : public MsgTransports
{
public:
    using Take = std::function<void(const QString &destination, const QString &text)>;
    // waiting: what the transport says has not gone out yet.
    PeerCapture(Take take, const int *waiting)
        : m_take(std::move(take))
        , m_waiting(waiting)
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &) override { return 1; }
    int mqttSendPeerMsg(const QString &destination, const QString &text) override
    {
        m_take(destination, text);
        return 1;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }
    int waitingSends() const override { return *m_waiting; }

private:
    Take m_take;
    const int *m_waiting;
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
    void manyUnitsArePacedInOrder();
    void removalsDuringTheRunDoNotStartItOver_data();
    void removalsDuringTheRunDoNotStartItOver();
    void aPageOfSeveralMembersFullSharesGoesWhole();
    void aSlowLineHoldsTheRunBack();

private:
    // A peer message the teacher's board sent: recorded, and handed to the student's board as its dispatcher
    // would hand it.
    void take(const QString &destination, const QString &text);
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
    int m_waiting = 0;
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
    SendAndReceiveMsg::instance()->setTransportsForTesting(
        std::make_unique<PeerCapture>([this](const QString &to, const QString &text) { take(to, text); }, &m_waiting));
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
    m_waiting = 0;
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

void TestBoardCatchUp::take(const QString &destination, const QString &text)
{
    const QJsonObject envelope = envelopeOf(text);
    const int type = envelope.value(QLatin1String("type")).toInt();
    ImMsgInfo info;
    info.uid = envelope.value(QLatin1String("sender")).toString();
    m_receivers << destination;
    WidgetWhiteBoard *student = m_deliver ? m_student : nullptr;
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

void TestBoardCatchUp::manyUnitsArePacedInOrder()
{
    // 300 strokes of 100 points, 30 000 points: more than the teacher's reserve on a member's board.
    const int count = 300;
    for (int i = 0; i < count; ++i)
        m_teacher->addUnit(0, curve(kTeacherUid, i, 100));
    TestServices::clock().stop();

    m_teacher->catchUpMember(kOwnUid);
    // At once as much as leaves the hand its share of the reserve; the erase before everything.
    const int burst = (StrokeAllowance::kReservePoints - BoardCatchUp::kKeptForHand) / 100;
    QCOMPARE(m_sent.value(0), QStringLiteral("303@1"));
    QCOMPARE(units(), burst);
    QVERIFY(m_teacher->catchUps().isRunning(kOwnUid));
    QCOMPARE(m_teacher->catchUps().pending(kOwnUid), count - burst);

    // Each second adds what a member's board takes from the teacher in a second, no more.
    TestServices::clock().advance(1000);
    const int perSecond = StrokeAllowance::kPointsPerSecond / 100;
    QTRY_COMPARE(units(), burst + perSecond);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QCOMPARE(units(), burst + perSecond);

    runOut();
    QCOMPARE(units(), count);
    QCOMPARE(erases(), 1);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));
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

    // The teacher's and another member's strokes in turn, 40 000 points: the run takes many seconds.
    for (int i = 0; i < 400; ++i)
        m_teacher->addUnit(0, curve(i % 2 ? kOtherUid : kTeacherUid, i, 100));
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
