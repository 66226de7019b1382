// The texts boards tell each other about units: a unit's id, an author's serials as ranges, and a catch-up's
// manifest, read back as written and refused when malformed, so that a flood or a forged text costs nothing.
#include "tests/support/TestMain.h"
#include "whiteboard/BoardManifest.h"
#include "whiteboard/DrawCurveUnit.h"

#include <QtTest>

namespace {

using Ranges = QVector<QPair<quint64, quint64>>;

SerialRanges rangesOf(const Ranges &pairs)
{
    SerialRanges out;
    for (const auto &range : pairs)
        out.add(range.first, range.second);
    return out;
}

} // namespace

class TestBoardManifest : public QObject
{
    Q_OBJECT
private slots:
    void unitIds_data();
    void unitIds();
    void serialRanges_data();
    void serialRanges();
    void malformedTextsAreRefused_data();
    void malformedTextsAreRefused();
    void manifestsReadBackAsWritten();
    void ownSerialsNeverRepeat();
    void aPageOfManyUnitsIsNamedWhole();
    void anAuthorNamedAgainHasTheUnion_data();
    void anAuthorNamedAgainHasTheUnion();
    void setsMergeAndForgetByTheirSerials();
};

void TestBoardManifest::unitIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("serial"); // 0: no id
    QTest::addColumn<int>("part");
    QTest::newRow("whole") << "1734489600123004" << quint64(1734489600123004) << -1;
    QTest::newRow("part") << "17.3" << quint64(17) << 3;
    QTest::newRow("largest") << "4503599627370496" << quint64(4503599627370496) << -1;
    QTest::newRow("beyond the largest") << "4503599627370497" << quint64(0) << -1;
    QTest::newRow("zero") << "0" << quint64(0) << -1;
    QTest::newRow("leading zero") << "017" << quint64(0) << -1;
    QTest::newRow("sign") << "-17" << quint64(0) << -1;
    QTest::newRow("two dots") << "17.3.1" << quint64(0) << -1;
    QTest::newRow("largest part") << "17.2046" << quint64(17) << 2046;
    QTest::newRow("part too big") << "17.2047" << quint64(0) << -1;
    QTest::newRow("not ASCII digits") << QStringLiteral("1\u0661") << quint64(0) << -1;
    QTest::newRow("empty") << "" << quint64(0) << -1;
}

void TestBoardManifest::unitIds()
{
    QFETCH(QString, text);
    QFETCH(quint64, serial);
    QFETCH(int, part);
    const UnitId id = UnitId::fromText(text);
    QCOMPARE(id.serial, serial);
    QCOMPARE(id.part, part);
    QCOMPARE(id.toText(), serial == 0 ? QString() : text);
    // A unit keeps it as it was read.
    DrawCurveUnit unit(3, Qt::red, QStringLiteral("1001"), false);
    unit.setUnitId(id);
    QCOMPARE(unit.unitId().serial, serial);
    QCOMPARE(unit.unitId().part, serial == 0 ? -1 : part);
}

void TestBoardManifest::serialRanges_data()
{
    QTest::addColumn<Ranges>("added");
    QTest::addColumn<Ranges>("cut");
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<Ranges>("left"); // ranges less cut
    QTest::addColumn<QString>("text");

    QTest::newRow("adjacent serials join")
        << Ranges {{5, 5}, {6, 6}, {7, 9}} << Ranges {} << Ranges {{5, 9}} << Ranges {{5, 9}} << "5+4";
    QTest::newRow("a gap stays") << Ranges {{1734489600123004, 1734489600123006}, {1734489600123010, 1734489600123010}}
                                 << Ranges {{1734489600123005, 1734489600123005}}
                                 << Ranges {{1734489600123004, 1734489600123006}, {1734489600123010, 1734489600123010}}
                                 << Ranges {{1734489600123004, 1734489600123004}, {1734489600123006, 1734489600123006},
                                        {1734489600123010, 1734489600123010}}
                                 << "1734489600123004+2,4";
    QTest::newRow("a range over others swallows them")
        << Ranges {{3, 3}, {8, 9}, {20, 20}, {1, 12}} << Ranges {{0 + 1, 2}, {11, 30}} << Ranges {{1, 12}, {20, 20}}
        << Ranges {{3, 10}} << "1+11,8";
    QTest::newRow("cut wholly") << Ranges {{4, 6}} << Ranges {{1, 10}} << Ranges {{4, 6}} << Ranges {} << "4+2";
}

void TestBoardManifest::serialRanges()
{
    QFETCH(Ranges, added);
    QFETCH(Ranges, cut);
    QFETCH(Ranges, ranges);
    QFETCH(Ranges, left);
    QFETCH(QString, text);
    const SerialRanges set = rangesOf(added);
    QCOMPARE(set.ranges(), ranges);
    QCOMPARE(set.without(rangesOf(cut)).ranges(), left);
    for (const auto &range : ranges) {
        QVERIFY(set.contains(range.first) && set.contains(range.second));
        QVERIFY(!set.contains(range.first - 1) && !set.contains(range.second + 1));
    }
    QCOMPARE(set.toText(), text);
    SerialRanges reread;
    QVERIFY(reread.readText(text));
    QCOMPARE(reread.ranges(), ranges);
}

void TestBoardManifest::malformedTextsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("author not a member's id") << "mia:5";
    QTest::newRow("author with a leading zero") << "0100:5";
    QTest::newRow("no serials") << "1001:";
    QTest::newRow("no colon") << "10015";
    QTest::newRow("a gap of 0") << "1001:5,0";
    QTest::newRow("beyond the largest serial") << "1001:4503599627370496+1";
    QTest::newRow("sign") << "1001:-5";
    QTest::newRow("longer than any page's") << "1001:" + QString(BoardManifest::kMostChars, QLatin1Char('1'));
}

void TestBoardManifest::malformedTextsAreRefused()
{
    QFETCH(QString, text);
    AuthorRanges ranges;
    QVERIFY(!BoardManifest::readRanges(text, ranges));
    QVERIFY(ranges.isEmpty());
    const BoardManifest::Content page = BoardManifest::fromText(QStringLiteral("page held=%1 removed=").arg(text));
    QCOMPARE(page.kind, BoardManifest::Content::Invalid);
}

void TestBoardManifest::manifestsReadBackAsWritten()
{
    using BoardManifest::Content;
    Content page;
    page.kind = Content::Page;
    page.held.insert(QStringLiteral("1001"), rangesOf({{17, 30}, {45, 45}}));
    page.held.insert(QStringLiteral("9001"), rangesOf({{1734489600123004, 1734489600123010}}));
    page.removed.insert(QStringLiteral("1002"), rangesOf({{3, 3}}));
    const QString text = BoardManifest::toText(page);
    QCOMPARE(text, QStringLiteral("page held=1001:17+13,15;9001:1734489600123004+6 removed=1002:3"));
    const Content reread = BoardManifest::fromText(text);
    QCOMPARE(reread.kind, Content::Page);
    QCOMPARE(reread.held.value(QStringLiteral("1001")).ranges(), page.held.value(QStringLiteral("1001")).ranges());
    QCOMPARE(reread.held.value(QStringLiteral("9001")).ranges(), page.held.value(QStringLiteral("9001")).ranges());
    QCOMPARE(
        reread.removed.value(QStringLiteral("1002")).ranges(), page.removed.value(QStringLiteral("1002")).ranges());

    Content greeting;
    greeting.kind = Content::Greeting;
    greeting.pages = {2, 1, 5};
    QCOMPARE(BoardManifest::toText(greeting), QStringLiteral("greet 2,1,5"));
    QCOMPARE(BoardManifest::fromText(QStringLiteral("greet 2,1,5")).pages, greeting.pages);
    QCOMPARE(BoardManifest::fromText(QStringLiteral("greet ")).kind, Content::Greeting);
    QCOMPARE(BoardManifest::fromText(QStringLiteral("hello")).kind, Content::GreetingAnswer);
    QCOMPARE(BoardManifest::fromText(QStringLiteral("answer lacks= removed=")).kind, Content::PageAnswer);
    for (const char *bad : {"greet 0", "greet x", "hello there", "page held=", "answer removed= lacks=", "erase"})
        QCOMPARE(BoardManifest::fromText(QLatin1String(bad)).kind, Content::Invalid);
}

void TestBoardManifest::ownSerialsNeverRepeat()
{
    // The program's clock stands still: the serials still rise. Started again at a later time, they begin above
    // every serial given before.
    pelto::test::TestServices::clock().stop();
    const quint64 first = UnitId::nextOwnSerial();
    const quint64 second = UnitId::nextOwnSerial();
    QVERIFY(second > first);
    pelto::test::TestServices::clock().advance(1);
    QVERIFY(UnitId::nextOwnSerial() >= first + 1000);
    pelto::test::TestServices::clock().followSystem();
}

void TestBoardManifest::aPageOfManyUnitsIsNamedWhole()
{
    // Every other serial of 20,000: as many ranges as units, all kept and all read back; a memory of removals keeps
    // only the newest it is asked to.
    SerialRanges held;
    for (quint64 serial = 1; serial <= 20000; serial += 2)
        held.add(serial);
    QCOMPARE(held.rangeCount(), 10000);
    SerialRanges reread;
    QVERIFY(reread.readText(held.toText()));
    QCOMPARE(reread.ranges(), held.ranges());
    QVERIFY(held.toText().size() < BoardManifest::kMostSentChars);
    held.keepNewest(100);
    QCOMPARE(held.rangeCount(), 100);
    QVERIFY(held.contains(19999) && !held.contains(19799));
}

void TestBoardManifest::anAuthorNamedAgainHasTheUnion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ranges>("ranges"); // of 1001, read with every author
    QTest::addColumn<bool>("othersRead"); // readRanges() takes the whole text
    QTest::newRow("interleaved") << "1001:1,2,2;1001:2,2,2" << Ranges {{1, 6}} << true;
    QTest::newRow("apart, another between") << "1001:10;1002:3;1001:2" << Ranges {{2, 2}, {10, 10}} << true;
    QTest::newRow("overlapping") << "1001:4+6;1001:1+4,7" << Ranges {{1, 10}, {12, 12}} << true;
    QTest::newRow("another's entry malformed") << "1002:x;1001:5" << Ranges {{5, 5}} << false;
    QTest::newRow("another's entry without serials") << "1001:5;1002:" << Ranges {{5, 5}} << false;
    QTest::newRow("hers malformed") << "1002:3;1001:5,0" << Ranges {} << false;
}

void TestBoardManifest::anAuthorNamedAgainHasTheUnion()
{
    // Each entry is read once and an author named several times gets the union of hers, sorted once however her
    // entries interleave; one author's entries are read alone, the others passed over unread.
    QFETCH(QString, text);
    QFETCH(Ranges, ranges);
    QFETCH(bool, othersRead);
    AuthorRanges all;
    QCOMPARE(BoardManifest::readRanges(text, all), othersRead);
    if (othersRead)
        QCOMPARE(all.value(QStringLiteral("1001")).ranges(), ranges);
    SerialRanges hers;
    QCOMPARE(BoardManifest::readRangesOf(text, QStringLiteral("1001"), hers), !ranges.isEmpty());
    QCOMPARE(hers.ranges(), ranges);

    // In a member's answer, only her removals are read.
    const BoardManifest::Content answer
        = BoardManifest::fromText(QStringLiteral("answer lacks= removed=%1").arg(text), QStringLiteral("1001"));
    QCOMPARE(answer.kind, ranges.isEmpty() ? BoardManifest::Content::Invalid : BoardManifest::Content::PageAnswer);
    QCOMPARE(answer.removed.keys(), ranges.isEmpty() ? QStringList() : QStringList {QStringLiteral("1001")});
}

void TestBoardManifest::setsMergeAndForgetByTheirSerials()
{
    // Two sets whose ranges interleave merge into one sorted set; ranges in any order make the same set.
    SerialRanges odd;
    SerialRanges even;
    Ranges pairs;
    for (quint64 serial = 1; serial <= 2000; serial += 4) {
        odd.add(serial);
        even.add(serial + 2);
        pairs.append({serial + 2, serial + 2});
        pairs.append({serial, serial});
    }
    SerialRanges merged = odd;
    merged.add(even);
    QCOMPARE(merged.rangeCount(), 1000);
    QCOMPARE(SerialRanges::fromUnsorted(pairs).ranges(), merged.ranges());
    SerialRanges joined = merged;
    joined.add(rangesOf({{2, 2000}}));
    QCOMPARE(joined.ranges(), (Ranges {{1, 2000}}));

    // Forgotten from below by serial, cut above a serial.
    QCOMPARE(merged.dropUpTo(999), 500);
    QVERIFY(!merged.contains(999) && merged.contains(1001));
    merged.keepUpTo(1500);
    QCOMPARE(merged.ranges().last(), (QPair<quint64, quint64> {1499, 1499}));
    SerialRanges wide = rangesOf({{10, 20}});
    wide.keepUpTo(15);
    QCOMPARE(wide.ranges(), (Ranges {{10, 15}}));
}

PELTO_QTEST_MAIN(TestBoardManifest)
#include "tst_boardmanifest.moc"
