// A member who enters or re-enters the class gets the teacher's shown page: the teacher's board sends the page's
// erase and units to that member alone, paced within what a member's board takes from the teacher, and the
// member's board, fed those messages as its dispatcher would, ends with exactly the teacher's units of the page.
#include "protocol/ImMsgInfo.h"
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

} // namespace

class TestBoardCatchUp : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void memberEndsWithTheTeachersPage_data();
    void memberEndsWithTheTeachersPage();
    void manyUnitsArePacedInOrder();
    void aChangeOfThePageStartsOver();

private:
    // The teacher's board's catch-up messages reach the student's board alone, as the dispatcher hands them.
    void wire();
    int erases() const { return m_sent.count(QStringLiteral("303")); }
    int units() const { return int(m_sent.size()) - erases(); }

    QTemporaryDir m_tmp;
    std::unique_ptr<BoardWindow> m_teacherWindow;
    std::unique_ptr<BoardWindow> m_studentWindow;
    WidgetWhiteBoard *m_teacher = nullptr;
    WidgetWhiteBoard *m_student = nullptr;
    UserList m_teacherRoster;
    UserList m_studentRoster;
    ClassOutbox m_teacherOutbox = classOutbox(kTeacherUid);
    ClassOutbox m_studentOutbox = classOutbox(kOwnUid);
    QStringList m_sent; // message types, in order
    QStringList m_receivers;
};

void TestBoardCatchUp::init()
{
    useRole(m_tmp.path(), false, kTeacherUid);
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
    m_sent.clear();
    m_receivers.clear();
    wire();
}

void TestBoardCatchUp::cleanup()
{
    TestServices::clock().followSystem();
    m_teacherWindow.reset();
    m_studentWindow.reset();
}

void TestBoardCatchUp::wire()
{
    ImMsgInfo info;
    info.uid = kTeacherUid;
    WidgetWhiteBoard *student = m_student;
    connect(m_teacher, &BoardCanvas::signal_sendErasureMsgTo, this, [=](const QString &uid, const ErasureData &d) {
        m_sent << QStringLiteral("303");
        m_receivers << uid;
        student->slot_receiveErasureMsg(info, d);
    });
    connect(m_teacher, &BoardCanvas::signal_sendDrawMsgTo, this, [=](const QString &uid, const DrawUnitData &d) {
        m_sent << QStringLiteral("300");
        m_receivers << uid;
        student->slot_receiveDrawMsg(info, d);
    });
    connect(m_teacher, &BoardCanvas::signal_sendNewDrawMsgTo, this, [=](const QString &uid, const DrawUnitEntity &d) {
        m_sent << QStringLiteral("305");
        m_receivers << uid;
        student->slot_receiveNewDrawMsg(info, d);
    });
    connect(m_teacher, &BoardCanvas::signal_sendInputTextMsgTo, this, [=](const QString &uid, const WBTextData &d) {
        m_sent << QStringLiteral("304");
        m_receivers << uid;
        student->slot_receiveWBTextMsg(info, d);
    });
}

void TestBoardCatchUp::memberEndsWithTheTeachersPage_data()
{
    QTest::addColumn<int>("teacherUnits"); // 0 none; 1 strokes, a rectangle and a text after an erase
    QTest::addColumn<int>("studentUnits"); // what the member's board holds before: 0 none, 1 some of the same, 2 stale
    QTest::addColumn<bool>("oldMemberInChannel"); // strokes go as 300 segments
    QTest::addColumn<QStringList>("types");

    const QStringList drawing {QStringLiteral("303"), QStringLiteral("305"), QStringLiteral("305"),
        QStringLiteral("305"), QStringLiteral("304")};
    QTest::newRow("empty page") << 0 << 0 << false << QStringList {QStringLiteral("303")};
    QTest::newRow("empty page, stale units on the member's board")
        << 0 << 2 << false << QStringList {QStringLiteral("303")};
    QTest::newRow("strokes, text and an erase") << 1 << 0 << false << drawing;
    QTest::newRow("member already has some of the units") << 1 << 1 << false << drawing;
    QTest::newRow("member has units the teacher erased") << 1 << 2 << false << drawing;
    QTest::newRow("an old member in the channel: segments")
        << 1 << 1 << true
        << QStringList {QStringLiteral("303"), QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("300"),
               QStringLiteral("304")};
}

void TestBoardCatchUp::memberEndsWithTheTeachersPage()
{
    QFETCH(int, teacherUnits);
    QFETCH(int, studentUnits);
    QFETCH(bool, oldMemberInChannel);
    QFETCH(QStringList, types);

    if (oldMemberInChannel) {
        m_teacherRoster.setImProtocolVersion(kThirdUid, 2);
        m_studentRoster.setImProtocolVersion(kThirdUid, 2);
    }
    if (teacherUnits == 1) {
        // Erased once: what went stays gone on the member's board too.
        m_teacher->addUnit(0, curve(kTeacherUid, 90));
        m_teacher->clearPage(0);
        m_teacher->addUnit(0, curve(kTeacherUid, 1));
        m_teacher->addUnit(0, curve(kOwnUid, 2, 3, Qt::green)); // the member's own stroke, kept by the teacher
        m_teacher->addUnit(0, rect(kTeacherUid, 3));
        m_teacher->addUnit(0, text(kTeacherUid, QStringLiteral("Hello Mia")));
        m_teacher->addUnit(1, curve(kTeacherUid, 4)); // another page: not the shown one
    }
    if (studentUnits == 1) {
        m_student->addUnit(0, curve(kTeacherUid, 1));
        m_student->addUnit(0, curve(kOwnUid, 2, 3, Qt::green));
    } else if (studentUnits == 2) {
        m_student->addUnit(0, curve(kTeacherUid, 90));
        m_student->addUnit(0, curve(kOtherUid, 91));
    }

    m_teacher->catchUpMember(kOwnUid);
    QTRY_VERIFY(!m_teacher->catchUps().isRunning(kOwnUid));
    QCOMPARE(m_sent, types);
    QCOMPARE(m_receivers.count(kOwnUid), types.size());
    QCOMPARE(m_receivers.size(), types.size());
    QStringList expected = looksOf(m_teacher->pageUnits(0));
    // Segments carry a shape as its outline, as they do when it is drawn.
    if (oldMemberInChannel)
        expected[2] = QStringLiteral("#0000ff kind 1: 2300,2000 4300,2000 4300,5000 2300,5000 2300,2000");
    QCOMPARE(looksOf(m_student->pageUnits(0)), expected);
    QVERIFY(m_student->pageUnits(1).isEmpty());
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
    QCOMPARE(m_sent.value(0), QStringLiteral("303"));
    QCOMPARE(units(), burst);
    QVERIFY(m_teacher->catchUps().isRunning(kOwnUid));
    QCOMPARE(m_teacher->catchUps().pending(kOwnUid), count - burst);

    // Each second adds what a member's board takes from the teacher in a second, no more.
    TestServices::clock().advance(1000);
    const int perSecond = StrokeAllowance::kPointsPerSecond / 100;
    QTRY_COMPARE(units(), burst + perSecond);
    QTest::qWait(3 * BoardCatchUp::kPaceMs);
    QCOMPARE(units(), burst + perSecond);

    while (m_teacher->catchUps().isRunning(kOwnUid)) {
        const int before = units();
        TestServices::clock().advance(1000);
        QTRY_VERIFY(units() > before || !m_teacher->catchUps().isRunning(kOwnUid));
    }
    QCOMPARE(units(), count);
    QCOMPARE(erases(), 1);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));
}

void TestBoardCatchUp::aChangeOfThePageStartsOver()
{
    for (int i = 0; i < 200; ++i)
        m_teacher->addUnit(0, curve(kTeacherUid, i, 100));
    TestServices::clock().stop();
    m_teacher->catchUpMember(kOwnUid);
    QVERIFY(m_teacher->catchUps().isRunning(kOwnUid));

    // The teacher takes back a stroke while the member is still being caught up: the page is sent again from its
    // erase, so the member never keeps the stroke taken back.
    m_teacher->removeLastStroke(kTeacherUid, 0);
    while (m_teacher->catchUps().isRunning(kOwnUid)) {
        const int before = units();
        TestServices::clock().advance(5000);
        QTRY_VERIFY(units() > before || !m_teacher->catchUps().isRunning(kOwnUid));
    }
    QCOMPARE(erases(), 2);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));

    // Asked again (the member came back once more), the whole page goes again and nothing doubles.
    m_teacher->catchUpMember(kOwnUid);
    while (m_teacher->catchUps().isRunning(kOwnUid)) {
        const int before = units();
        TestServices::clock().advance(5000);
        QTRY_VERIFY(units() > before || !m_teacher->catchUps().isRunning(kOwnUid));
    }
    QCOMPARE(erases(), 3);
    QCOMPARE(m_student->pageUnits(0).size(), 199);
    QCOMPARE(looksOf(m_student->pageUnits(0)), looksOf(m_teacher->pageUnits(0)));
}

PELTO_QTEST_MAIN(TestBoardCatchUp)
#include "tst_boardcatchup.moc"
