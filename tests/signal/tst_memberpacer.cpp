#include "signal/MemberPacer.h"
#include "tests/support/TestMain.h"

#include <QtTest>

// Each member's presence action at most once in an interval: what comes inside it folds into one run at its end,
// a member gone again takes its waiting run with it (its requests are still counted into its next run), and invented
// ids cannot grow what is remembered.
class TestMemberPacer : public QObject
{
    Q_OBJECT
private slots:
    void init() { clock().stop(); }
    void cleanup() { clock().followSystem(); }
    void requestsInsideTheIntervalFoldIntoOneRun_data();
    void requestsInsideTheIntervalFoldIntoOneRun();
    void membersArePacedApartAndInTheirOrder();
    void inventedMembersAreBounded();

private:
    static pelto::test::FakeClock &clock() { return pelto::test::TestServices::clock(); }
};

void TestMemberPacer::requestsInsideTheIntervalFoldIntoOneRun_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("cancelledAtTheEnd");
    QTest::addColumn<int>("runsAfterTheInterval");
    QTest::newRow("one request inside") << 1 << false << 2;
    QTest::newRow("a flood inside") << 500 << false << 2;
    QTest::newRow("a flood, then gone") << 500 << true << 1;
}

void TestMemberPacer::requestsInsideTheIntervalFoldIntoOneRun()
{
    QFETCH(int, requests);
    QFETCH(bool, cancelledAtTheEnd);
    QFETCH(int, runsAfterTheInterval);
    QStringList runs;
    // What each run was told of the requests folded into it.
    QList<int> folded;
    MemberPacer *self = nullptr;
    MemberPacer pacer(100, 8, [&](const QString &uid) {
        runs << uid;
        folded << self->foldedIntoRun();
    });
    self = &pacer;

    QVERIFY(pacer.request(QStringLiteral("7")));
    QCOMPARE(runs, QStringList {QStringLiteral("7")});
    QVERIFY(pacer.isRecent(QStringLiteral("7")));
    for (int i = 0; i < requests; ++i)
        QVERIFY(!pacer.request(QStringLiteral("7")));
    QCOMPARE(runs.size(), 1);
    QCOMPARE(pacer.waitingCount(), 1);
    if (cancelledAtTheEnd)
        pacer.cancel(QStringLiteral("7"));

    // The clock stands still: the waiting run does not come, however often its timer looks meanwhile.
    bool looked = false;
    QTimer::singleShot(350, this, [&looked] { looked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(looked, 5000);
    QCOMPARE(runs.size(), 1);
    clock().advance(100);
    QTRY_COMPARE_WITH_TIMEOUT(runs.size(), runsAfterTheInterval, 5000);
    QCOMPARE(pacer.waitingCount(), 0);
    // Just ran (or was cancelled while running lately): the next request waits again.
    QCOMPARE(pacer.request(QStringLiteral("7")), cancelledAtTheEnd);
    // The run after the flood, at the interval's end or at the next request after a cancel, counts every request
    // that came since the first run; the first run none.
    QCOMPARE(folded, (QList<int> {0, requests}));
    QCOMPARE(pacer.foldedIntoRun(), 0);
}

void TestMemberPacer::membersArePacedApartAndInTheirOrder()
{
    QStringList runs;
    MemberPacer pacer(100, 8, [&runs](const QString &uid) { runs << uid; });
    for (const char *uid : {"1", "2", "3"})
        QVERIFY(pacer.request(QString::fromLatin1(uid)));
    for (const char *uid : {"3", "1", "3", "2", "1"})
        QVERIFY(!pacer.request(QString::fromLatin1(uid)));
    QCOMPARE(runs, (QStringList {"1", "2", "3"}));
    clock().advance(100);
    QTRY_COMPARE_WITH_TIMEOUT(runs.size(), 6, 5000);
    // In the order they first asked inside the interval.
    QCOMPARE(runs.mid(3), (QStringList {"3", "1", "2"}));

    // A member not seen for an interval runs at once; clear() forgets the others.
    clock().advance(100);
    QVERIFY(pacer.request(QStringLiteral("2")));
    QVERIFY(!pacer.request(QStringLiteral("2")));
    pacer.clear();
    QCOMPARE(pacer.waitingCount(), 0);
    QVERIFY(pacer.request(QStringLiteral("2")));
}

void TestMemberPacer::inventedMembersAreBounded()
{
    int runs = 0;
    MemberPacer pacer(100, 4, [&runs](const QString &) { ++runs; });
    for (int i = 0; i < 4; ++i)
        QVERIFY(pacer.request(QString::number(i)));
    // Full of members that ran lately: a new one is refused, the known ones still wait their turn.
    QVERIFY(!pacer.request(QStringLiteral("new")));
    QVERIFY(!pacer.request(QStringLiteral("0")));
    QCOMPARE(runs, 4);
    QCOMPARE(pacer.waitingCount(), 1);
    QVERIFY(!pacer.isWaiting(QStringLiteral("new")));

    // Aged out, their places are free again; the waiting one keeps its own.
    clock().advance(100);
    QTRY_COMPARE_WITH_TIMEOUT(runs, 5, 5000);
    QVERIFY(pacer.request(QStringLiteral("new")));
    QCOMPARE(runs, 6);
}

PELTO_QTEST_GUILESS_MAIN(TestMemberPacer)
#include "tst_memberpacer.moc"
