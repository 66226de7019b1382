/*
 * Drives LogSummary with a clock that the tests stop and move by hand, and checks which lines
 * admit() lets through and what is later reported about the rest. Lines are counted by kind and
 * sender: the first kFullLinesPerSecond in a window are admitted, the surplus is counted, and the
 * count comes out as a message once the window has passed or flush() is called. MessageCapture
 * collects those messages for comparison. The clock is shared, so each test stops it before making
 * its LogSummary, and cleanup() lets it run again.
 */
#include "core/LogSummary.h"

#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QtTest>

using pelto::test::FakeClock;
using pelto::test::MessageCapture;
using pelto::test::TestServices;

// A line is (time in ms, kind, sender).
struct Line
{
    // Measured from the start of the row, not from the line before; admits() turns it into steps
    // of the clock.
    qint64 time;
    QString kind;
    QString sender;
};
// Lets QTest keep a whole list of lines in one column of the data table.
Q_DECLARE_METATYPE(QVector<Line>)

class TestLogSummary : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this after each row as well, even when a failed check has left the test early,
    // so a stopped clock does not leak into the next one.
    void cleanup() { TestServices::clock().followSystem(); }
    void admits_data();
    void admits();
    void inventedSendersShareOneEntry();
    void inventedSendersTakeNoOtherPlace();
    void countsKeepTheLevel_data();
    void countsKeepTheLevel();
    void flushReportsTheLastWindow();
};

void TestLogSummary::admits_data()
{
    QTest::addColumn<QVector<Line>>("lines");
    QTest::addColumn<int>("written");
    QTest::addColumn<QStringList>("summaries");

    // Taken from the class, so the rows follow the limit; the surplus added to it is what the
    // expected counts are made of.
    const int full = LogSummary::kFullLinesPerSecond;
    QVector<Line> burst;
    for (int i = 0; i < full + 7; ++i)
        burst.append({10, QStringLiteral("601"), QStringLiteral("99999")});
    // No summary is expected yet: all lines carry the time 10, so the window is still open and the
    // 7 surplus lines are merely counted.
    QTest::newRow("a burst is cut after the full lines") << burst << full << QStringList();

    // The added line comes exactly kWindowMs after the first one, which pins the boundary: at that
    // distance the old window is over. It triggers the report of the 7 and is itself admitted,
    // hence full + 1.
    QVector<Line> nextSecond = burst;
    nextSecond.append({10 + LogSummary::kWindowMs, QStringLiteral("601"), QStringLiteral("99999")});
    QTest::newRow("the next second reports the count and writes again")
        << nextSecond << full + 1
        << QStringList {QStringLiteral("t: 7 more lines of kind 601 from sender 99999 not written")};

    QVector<Line> twoSenders;
    for (int i = 0; i < full + 1; ++i) {
        twoSenders.append({0, QStringLiteral("1"), QStringLiteral("7")});
        twoSenders.append({0, QStringLiteral("1"), QStringLiteral("8")});
    }
    QTest::newRow("each sender has its own lines") << twoSenders << 2 * full << QStringList();

    QVector<Line> twoKinds;
    for (int i = 0; i < full + 1; ++i) {
        twoKinds.append({0, QStringLiteral("1"), QStringLiteral("7")});
        twoKinds.append({0, QStringLiteral("305"), QStringLiteral("7")});
    }
    QTest::newRow("each kind has its own lines") << twoKinds << 2 * full << QStringList();

    QVector<Line> slow;
    for (int i = 0; i < 3 * full; ++i)
        slow.append({i * LogSummary::kWindowMs / full, QStringLiteral("305"), QStringLiteral("7")});
    QTest::newRow("a steady pace is written whole") << slow << 3 * full << QStringList();

    // One line more than the limit leaves a count behind, so the flush at the end of admits() has
    // to write a message naming this sender. The line break in "7\n8" must not reach that message,
    // or one entry would look like two.
    QTest::newRow("a control character in a sender is not written")
        << QVector<Line>(full + 1, {0, QStringLiteral("1"), QStringLiteral("7\n8")}) << full << QStringList();
}

void TestLogSummary::admits()
{
    QFETCH(QVector<Line>, lines);
    QFETCH(int, written);
    QFETCH(QStringList, summaries);

    // Every row starts on a stopped clock, so lines with equal times really share one instant,
    // however slowly the test runs.
    FakeClock &clock = TestServices::clock();
    clock.stop();
    qint64 now = 0;
    LogSummary summary(QStringLiteral("t"));
    MessageCapture capture;
    int admitted = 0;
    for (const Line &line : lines) {
        // advance() takes a step while the row gives absolute times, so the difference is passed:
        // 0 within a burst, kWindowMs for the line of the next second. Rows must list their times
        // in ascending order.
        clock.advance(line.time - now);
        now = line.time;
        admitted += summary.admit(line.kind, line.sender) ? 1 : 0;
    }
    QCOMPARE(admitted, written);
    // Compared before the flush, so this sees just the messages that admit() itself caused.
    QCOMPARE(capture.messages(), summaries);
    // What is still counted is reported when the summary ends.
    summary.flush();
    // Covers the messages from the flush too, which the row's expected list does not contain.
    for (const QString &line : capture.messages())
        QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
}

// A flood of senders with one line each must not grow the table. The first kSendersPerKind get
// entries of their own and their single line passes; all later ones fall into one shared entry,
// which passes kFullLinesPerSecond lines. That gives the + 1 in the tracked keys and the sum in
// the admitted lines.
void TestLogSummary::inventedSendersShareOneEntry()
{
    FakeClock &clock = TestServices::clock();
    clock.stop();
    LogSummary summary(QStringLiteral("t"));
    MessageCapture capture;
    int admitted = 0;
    for (int i = 0; i < 20000; ++i)
        admitted += summary.admit(QStringLiteral("111"), QString::number(100000 + i)) ? 1 : 0;
    QCOMPARE(summary.trackedKeys(), LogSummary::kSendersPerKind + 1);
    QCOMPARE(admitted, LogSummary::kSendersPerKind + LogSummary::kFullLinesPerSecond);
    // The flush writes one message for the shared entry, without naming a sender, and empties the
    // table, as the 0 tracked keys below show.
    summary.flush();
    QCOMPARE(capture.messages(),
        QStringList {
            QStringLiteral("t: %1 more lines of kind 111 from other senders not written").arg(20000 - admitted)});
    QCOMPARE(summary.trackedKeys(), 0);

    // Once their second has passed, the table has room for new senders again.
    clock.advance(LogSummary::kWindowMs);
    // Fills the table anew within one window, so that the newcomer after the next step depends on
    // expired entries giving up their places.
    for (int i = 0; i < LogSummary::kMaxKeys; ++i)
        summary.admit(QStringLiteral("111"), QString::number(i));
    clock.advance(LogSummary::kWindowMs);
    QVERIFY(summary.admit(QStringLiteral("111"), QStringLiteral("newcomer")));
    // Together with the line admitted above this makes kFullLinesPerSecond + 1, so exactly one is
    // counted. The message must name "newcomer": counted in the shared entry, it would speak of
    // other senders.
    for (int i = 0; i < LogSummary::kFullLinesPerSecond; ++i)
        summary.admit(QStringLiteral("111"), QStringLiteral("newcomer"));
    summary.flush();
    QVERIFY(capture.contains(QStringLiteral("1 more lines of kind 111 from sender newcomer")));
}

// 255 invented sender ids a second in one kind and invented kinds take neither the places of the known senders nor
// those of the other kinds.
void TestLogSummary::inventedSendersTakeNoOtherPlace()
{
    FakeClock &clock = TestServices::clock();
    clock.stop();
    LogSummary summary(QStringLiteral("t"), QtWarningMsg);
    // These two ids keep places of their own in every kind, however many strangers turn up in it.
    summary.setKnownSenders({QStringLiteral("9"), QStringLiteral("1001")});
    MessageCapture capture;
    // The offset second * 255 keeps the invented ids distinct over all three rounds: senders run
    // from 700000 to 700764 and kinds from 5000 to 5764. No round can profit from an entry made in
    // an earlier one.
    for (int second = 0; second < 3; ++second) {
        for (int i = 0; i < 255; ++i) {
            summary.admit(QStringLiteral("130"), QString::number(700000 + second * 255 + i));
            summary.admit(QString::number(5000 + second * 255 + i), QStringLiteral("99"));
        }
        QVERIFY(summary.trackedKeys() <= LogSummary::kMaxKeys);
        // The teacher and a member still have their full lines in the flooded kind, another kind its own.
        for (int line = 0; line < LogSummary::kFullLinesPerSecond; ++line) {
            QVERIFY(summary.admit(QStringLiteral("130"), QStringLiteral("9")));
            QVERIFY(summary.admit(QStringLiteral("130"), QStringLiteral("1001")));
        }
        // One line over the limit, refused in spite of the sender being known. It is also the
        // source of the "1 more lines" message for sender 9 checked below.
        QVERIFY(!summary.admit(QStringLiteral("130"), QStringLiteral("9")));
        clock.advance(LogSummary::kWindowMs);
    }
    summary.flush();
    const QStringList counts = capture.messages(QtWarningMsg);
    QVERIFY(counts.contains(QStringLiteral("t: 1 more lines of kind 130 from sender 9 not written")));
    // Searched by part of the text, because how many invented lines were refused depends on the
    // table's limits.
    QVERIFY(!counts.filter(QStringLiteral("of kind 130 from other senders")).isEmpty());
    QVERIFY(!counts.filter(QStringLiteral("other kinds and senders")).isEmpty());

    // A kind seen before the flood keeps its place while it is in use.
    summary.setKnownSenders({});
    QVERIFY(summary.admit(QStringLiteral("305"), QStringLiteral("7")));
    for (int i = 0; i < 1000; ++i)
        summary.admit(QString::number(9000 + i), QStringLiteral("99"));
    QVERIFY(summary.admit(QStringLiteral("305"), QStringLiteral("7")));
    // A sender not seen before also gets through, so the kind has kept room for new senders and
    // not just the entry of sender 7.
    QVERIFY(summary.admit(QStringLiteral("305"), QStringLiteral("8")));
}

void TestLogSummary::countsKeepTheLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("reported");
    QTest::newRow("info") << int(QtInfoMsg) << int(QtInfoMsg);
    QTest::newRow("warning") << int(QtWarningMsg) << int(QtWarningMsg);
    QTest::newRow("error") << int(QtCriticalMsg) << int(QtCriticalMsg);
}

void TestLogSummary::countsKeepTheLevel()
{
    QFETCH(int, level);
    QFETCH(int, reported);
    FakeClock &clock = TestServices::clock();
    clock.stop();
    LogSummary summary(QStringLiteral("t"), QtMsgType(level));
    MessageCapture capture;
    // Two lines over the limit, with an empty sender and a kind that is free text. The empty
    // sender leaves two blanks in a row in the expected message.
    for (int i = 0; i < LogSummary::kFullLinesPerSecond + 2; ++i)
        summary.admit(QStringLiteral("not JSON"), QString());
    summary.flush();
    QCOMPARE(capture.messages(QtMsgType(reported)),
        QStringList {"t: 2 more lines of kind not JSON from sender  not written"});
    // Counts messages of all levels, so a second copy at another level would show here.
    QCOMPARE(capture.messages().size(), 1);
}

// No line follows the flood, so no admit() call can bring the report out: it has to come by itself
// once the window is over.
void TestLogSummary::flushReportsTheLastWindow()
{
    FakeClock &clock = TestServices::clock();
    clock.stop();
    LogSummary summary(QStringLiteral("received"), QtWarningMsg);
    MessageCapture capture;
    for (int i = 0; i < LogSummary::kFullLinesPerSecond + 3; ++i)
        summary.admit(QStringLiteral("631"), QStringLiteral("5"));
    QVERIFY(capture.messages().isEmpty());
    // The flood stops: the count still reaches the log, once, at the summary's level.
    clock.advance(LogSummary::kWindowMs);
    // Keeps the event loop running until the message is there or the wait times out, since a
    // report that comes by itself may need the loop to deliver it.
    QTRY_COMPARE(capture.messages(QtWarningMsg).size(), 1);
    QCOMPARE(capture.messages(QtWarningMsg).first(),
        QStringLiteral("received: 3 more lines of kind 631 from sender 5 not written"));
    // The reported count must have been cleared, otherwise this flush would write the same 3 lines
    // a second time.
    summary.flush();
    QCOMPARE(capture.messages().size(), 1);
}

PELTO_QTEST_GUILESS_MAIN(TestLogSummary)
#include "tst_logsummary.moc"
