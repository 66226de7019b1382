// What one member may draw: the points its units hold on a page, kept right through every way units go, and the
// points it may send per second.
#include "tests/support/TestMain.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/TextUnit.h"

#include <QtTest>

namespace {

// A curve of the owner with the given number of points; the first starts where the chain point says, so
// consecutive curves of one gesture join.
DrawCurveUnit *curve(const QString &owner, int points, int start = 0)
{
    auto *unit = new DrawCurveUnit(3, Qt::red, owner, false);
    for (int i = 0; i < points; ++i)
        unit->appendPoint(QPoint(start + i, 100));
    return unit;
}

struct Send
{
    qint64 atMs;
    int points;
    int onPage;
    int verdict;
};

} // namespace

Q_DECLARE_METATYPE(QVector<Send>)

class TestStrokeAllowance : public QObject
{
    Q_OBJECT
private slots:
    void admit_data();
    void admit();
    void refusalsAreReportedOncePerSenderAndReason();
    void pointsFollowTheUnits();
    void ownDrawingIsAdmittedWholeOrNotAtAll();
    void textsCountTheirCharacters();
    void catchUpLeavesTheHandItsShare();
};

void TestStrokeAllowance::admit_data()
{
    QTest::addColumn<QVector<Send>>("sends"); // all from one sender

    using A = StrokeAllowance;
    const int most = 4999;
    QTest::newRow("two of the longest at once, then one too many")
        << QVector<Send> {{0, most, 0, A::Admitted}, {0, most, most, A::Admitted}, {0, most, 2 * most, A::TooFast}};
    QTest::newRow("the reserve refills with time") << QVector<Send> {{0, most, 0, A::Admitted},
        {0, most, most, A::Admitted}, {1000, most, 2 * most, A::TooFast}, {2500, most, 2 * most, A::Admitted}};
    QTest::newRow("a refused unit takes nothing from the reserve")
        << QVector<Send> {{0, 9000, 0, A::Admitted}, {0, 5000, 9000, A::TooFast}, {0, 1000, 9000, A::Admitted}};
    QTest::newRow("the reserve holds no more than its size after a long pause")
        << QVector<Send> {{0, 10, 0, A::Admitted}, {3600000, 10000, 10, A::Admitted}, {3600000, 10, 10010, A::TooFast}};
    QTest::newRow("a clock that goes back refills nothing")
        << QVector<Send> {{5000, 10000, 0, A::Admitted}, {1000, 10, 10000, A::TooFast}};
    QTest::newRow("a page full of the sender's points")
        << QVector<Send> {{0, 10, A::kPagePoints - 10, A::Admitted}, {0, 1, A::kPagePoints, A::PageFull}};
    QTest::newRow("a full page refuses even a slow sender")
        << QVector<Send> {{0, 100, A::kPagePoints - 99, A::PageFull}, {60000, 100, A::kPagePoints - 99, A::PageFull}};
    // A hand drawing without pause, 300 points a second in strokes of 150, for ten minutes.
    QVector<Send> hand;
    for (int i = 0; i < 1200; ++i)
        hand.append({qint64(i) * 500, 150, (i * 150) % 90000, A::Admitted});
    QTest::newRow("a hand is never refused") << hand;
}

void TestStrokeAllowance::admit()
{
    QFETCH(QVector<Send>, sends);
    StrokeAllowance allowance;
    for (int i = 0; i < sends.size(); ++i) {
        const Send &send = sends.at(i);
        QCOMPARE(int(allowance.admit(QStringLiteral("s2"), send.points, send.onPage, send.atMs)), send.verdict);
    }
    // Another member's reserve is its own.
    QCOMPARE(allowance.admit(QStringLiteral("s3"), 10000, 0, 0), StrokeAllowance::Admitted);
}

void TestStrokeAllowance::refusalsAreReportedOncePerSenderAndReason()
{
    StrokeAllowance allowance;
    QVERIFY(allowance.firstRefusal(QStringLiteral("s2"), StrokeAllowance::TooFast));
    QVERIFY(!allowance.firstRefusal(QStringLiteral("s2"), StrokeAllowance::TooFast));
    QVERIFY(allowance.firstRefusal(QStringLiteral("s2"), StrokeAllowance::PageFull));
    QVERIFY(allowance.firstRefusal(QStringLiteral("s3"), StrokeAllowance::TooFast));
    QVERIFY(!allowance.firstRefusal(QStringLiteral("s2"), StrokeAllowance::PageFull));
}

void TestStrokeAllowance::pointsFollowTheUnits()
{
    const QString s2 = QStringLiteral("s2");
    const QString s3 = QStringLiteral("s3");
    BoardUnits units;
    units.add(0, curve(s2, 100));
    // One gesture in two parts: the second starts where the first ended.
    units.add(0, curve(s2, 50, 1000));
    units.add(0, curve(s2, 30, 1049));
    units.add(0, curve(s3, 70));
    units.add(0, new TextUnit(Qt::blue, s3, QStringLiteral("DejaVu Sans")));
    units.add(1, curve(s2, 40));
    QCOMPARE(units.ownerPoints(0, s2), 180);
    QCOMPARE(units.ownerPoints(0, s3), 70 + BoardUnits::kOtherUnitPoints);
    QCOMPARE(units.ownerPoints(1, s2), 40);
    QCOMPARE(units.ownerPoints(2, s2), 0);

    // Undo takes the whole last gesture and its points.
    QVERIFY(units.removeLastStroke(s2, 0));
    QCOMPARE(units.ownerPoints(0, s2), 100);
    QVERIFY(units.removeLastStroke(s2, 0));
    QCOMPARE(units.ownerPoints(0, s2), 0);
    QVERIFY(!units.removeLastStroke(s2, 0));
    QCOMPARE(units.ownerPoints(0, s3), 70 + BoardUnits::kOtherUnitPoints);

    // A member's erase, a page's erase and an empty board.
    units.add(0, curve(s2, 25));
    QVERIFY(units.clearUserUnits(s3, 0));
    QCOMPARE(units.ownerPoints(0, s3), 0);
    QCOMPARE(units.ownerPoints(0, s2), 25);
    QVERIFY(units.clearPage(0));
    QCOMPARE(units.ownerPoints(0, s2), 0);
    QCOMPARE(units.ownerPoints(1, s2), 40);
    units.clear();
    QCOMPARE(units.ownerPoints(1, s2), 0);
    units.add(1, curve(s2, 5));
    QCOMPARE(units.ownerPoints(1, s2), 5);
}

void TestStrokeAllowance::ownDrawingIsAdmittedWholeOrNotAtAll()
{
    // A member's own stroke goes out as one message or as segments; its board places it only when the members'
    // boards would take every message of it, and a refused one takes nothing from the reserve.
    using A = StrokeAllowance;
    const QString s1 = QStringLiteral("s1");
    A allowance;
    QCOMPARE(allowance.admitAll(s1, {3000, 3000, 3000}, 0, 0), A::Admitted);
    QCOMPARE(allowance.admitAll(s1, {500, 500, 1}, 9000, 0), A::TooFast);
    QCOMPARE(allowance.admitAll(s1, {500, 500}, 9000, 0), A::Admitted);
    QCOMPARE(allowance.admitAll(s1, {1}, 10000, 0), A::TooFast);
    // The later segments of a stroke count on the page with the earlier ones.
    QCOMPARE(allowance.admitAll(s1, {1000, 1000}, A::kPagePoints - 1500, 5000), A::PageFull);
    QCOMPARE(allowance.admitAll(s1, {1000, 500}, A::kPagePoints - 1500, 5000), A::Admitted);
    // A new sender refused at once keeps its whole reserve.
    QCOMPARE(allowance.admitAll(QStringLiteral("s2"), {6000, 6000}, 0, 0), A::TooFast);
    QCOMPARE(allowance.admit(QStringLiteral("s2"), A::kReservePoints, 0, 0), A::Admitted);
}

void TestStrokeAllowance::textsCountTheirCharacters()
{
    const QString s3 = QStringLiteral("s3");
    BoardUnits units;
    auto text = [&s3](const QString &content) {
        auto *unit = new TextUnit(Qt::blue, s3, QStringLiteral("DejaVu Sans"));
        unit->setText(content);
        return unit;
    };
    units.add(0, text(QStringLiteral("Hi")));
    QCOMPARE(units.ownerPoints(0, s3), BoardUnits::kOtherUnitPoints);
    units.add(0, text(QString(700, QLatin1Char('w'))));
    QCOMPARE(units.ownerPoints(0, s3), BoardUnits::kOtherUnitPoints + 700);
    // What is kept of a text past the most counts, not what was sent.
    units.add(0, text(QString(120000, QLatin1Char('w'))));
    QCOMPARE(units.ownerPoints(0, s3), BoardUnits::kOtherUnitPoints + 700 + TextUnit::kMaxChars);
    QVERIFY(units.removeLastStroke(s3, 0));
    QCOMPARE(units.ownerPoints(0, s3), BoardUnits::kOtherUnitPoints + 700);
    // A unit sent as more points than it holds (a shape as its outline) counts what was sent.
    auto *outlined = curve(s3, 2);
    outlined->setSentPoints(120);
    units.add(1, outlined);
    QCOMPARE(units.ownerPoints(1, s3), 120);
    QVERIFY(units.clearUserUnits(s3, 1));
    QCOMPARE(units.ownerPoints(1, s3), 0);
}

void TestStrokeAllowance::catchUpLeavesTheHandItsShare()
{
    // What a board sends besides the hand (a member's catch-up) takes from the same reserve, but never the part
    // kept for the hand: the hand's stroke drawn meanwhile is still admitted.
    using A = StrokeAllowance;
    const QString t = QStringLiteral("t");
    A allowance;
    QCOMPARE(allowance.admitKeeping(t, 7000, 2500, 0), A::Admitted);
    QCOMPARE(allowance.admitKeeping(t, 600, 2500, 0), A::TooFast);
    QCOMPARE(allowance.admitKeeping(t, 500, 2500, 0), A::Admitted);
    QCOMPARE(allowance.admit(t, 2500, 0, 0), A::Admitted);
    // The reserve refills for both at the sender's rate.
    QCOMPARE(allowance.admitKeeping(t, 1, 0, 0), A::TooFast);
    QCOMPARE(allowance.admitKeeping(t, A::kPointsPerSecond, 0, 1000), A::Admitted);
    QCOMPARE(allowance.admitKeeping(t, 1, 0, 1000), A::TooFast);
}

PELTO_QTEST_MAIN(TestStrokeAllowance)
#include "tst_strokeallowance.moc"
