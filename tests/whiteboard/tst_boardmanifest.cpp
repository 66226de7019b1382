// The texts boards tell each other about units: a unit's id, an author's serials as ranges, and a catch-up's
// manifest, read back as written and refused when malformed, so that a flood or a forged text costs nothing.
#include "tests/support/TestMain.h"
#include "whiteboard/BoardManifest.h"
#include "whiteboard/DrawCurveUnit.h"

#include <QtTest>

namespace {

using Ranges = QVector<QPair<quint64, quint64>>;

// Pairs may come in any order and may touch or overlap, because add() joins them as they arrive.
// The result can therefore hold fewer ranges than were passed in: {5,5}, {6,6}, {7,9} become the
// single range {5,9}.
SerialRanges rangesOf(const Ranges &pairs)
{
    SerialRanges out;
    for (const auto &range : pairs)
        out.add(range.first, range.second);
    return out;
}

} // namespace

// Qt Test runs each private slot as a test; where a slot has a partner ending in _data, that one
// fills the table first and the slot then runs once per row, fetching columns by name. Column
// names and types must therefore agree between the two. The checks mostly go round trip: build or
// read a value, write it as text, read that again and compare, while refused texts must give an
// empty or Invalid result.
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
    void aLongManifestGoesInParts_data();
    void aLongManifestGoesInParts();
    void malformedPartsAreRefused_data();
    void malformedPartsAreRefused();
    void anAuthorNamedAgainHasTheUnion_data();
    void anAuthorNamedAgainHasTheUnion();
    void setsMergeAndForgetByTheirSerials();
};

void TestBoardManifest::unitIds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint64>("serial"); // 0: no id
    // -1 stands for an id without a part, so a whole unit's id and part 0 of it remain
    // distinguishable. Refused texts also give -1.
    QTest::addColumn<int>("part");
    QTest::newRow("whole") << "1734489600123004" << quint64(1734489600123004) << -1;
    QTest::newRow("part") << "17.3" << quint64(17) << 3;
    // The upper bound is inclusive: this serial is read, and the next row, one higher, gives no
    // id.
    QTest::newRow("largest") << "4503599627370496" << quint64(4503599627370496) << -1;
    QTest::newRow("beyond the largest") << "4503599627370497" << quint64(0) << -1;
    QTest::newRow("zero") << "0" << quint64(0) << -1;
    // Reading "017" as 17 would give one id two spellings, and toText() could no longer return the
    // text that was read.
    QTest::newRow("leading zero") << "017" << quint64(0) << -1;
    QTest::newRow("sign") << "-17" << quint64(0) << -1;
    QTest::newRow("two dots") << "17.3.1" << quint64(0) << -1;
    QTest::newRow("largest part") << "17.2046" << quint64(17) << 2046;
    QTest::newRow("part too big") << "17.2047" << quint64(0) << -1;
    // U+0661 is the Arabic-Indic digit one. Unicode-aware checks such as QChar::isDigit() count it
    // as a digit, so the reader has to compare against '0' to '9' itself.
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
    // A refused text leaves an id that writes as nothing; an accepted one must give back the very
    // characters it was read from, including the ".3" of a part.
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
    // Taken out of a copy by without(); the set itself must stay as it was, since its text is
    // checked afterwards.
    QTest::addColumn<Ranges>("cut");
    QTest::addColumn<Ranges>("ranges");
    QTest::addColumn<Ranges>("left"); // ranges less cut
    QTest::addColumn<QString>("text");

    // In the text, "+n" extends a range n serials past its first, so 5 to 9 is written "5+4" and
    // not "5+5". A range of one serial has no "+".
    QTest::newRow("adjacent serials join")
        << Ranges {{5, 5}, {6, 6}, {7, 9}} << Ranges {} << Ranges {{5, 9}} << Ranges {{5, 9}} << "5+4";
    // After a comma stands the distance from the last serial of the previous range, not from its
    // first: the range ends at ...006, the next begins at ...010, hence ",4". Cutting the middle
    // serial out of the first range splits it in two.
    QTest::newRow("a gap stays") << Ranges {{1734489600123004, 1734489600123006}, {1734489600123010, 1734489600123010}}
                                 << Ranges {{1734489600123005, 1734489600123005}}
                                 << Ranges {{1734489600123004, 1734489600123006}, {1734489600123010, 1734489600123010}}
                                 << Ranges {{1734489600123004, 1734489600123004}, {1734489600123006, 1734489600123006},
                                        {1734489600123010, 1734489600123010}}
                                 << "1734489600123004+2,4";
    // The last range added covers 3 and 8 to 9 but not 20, so it must absorb the earlier ranges
    // without touching the later one. The text is 1 to 12 as "1+11", then 12 + 8 = 20. The cut
    // takes 1 to 2 and everything from 11, leaving 3 to 10.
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
        // Ranges that touch would have been joined, so the serials just beside a range can never
        // belong to the set. For a range starting at 1 this asks about 0, which must not be
        // contained either.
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
    // A distance of 0 would name serial 5 a second time. Demanding at least 1 keeps the ranges of
    // one entry rising.
    QTest::newRow("a gap of 0") << "1001:5,0";
    // The first serial is acceptable by itself; only the end, one above the largest, is out of
    // bounds. Both ends of a range need the check.
    QTest::newRow("beyond the largest serial") << "1001:4503599627370496+1";
    QTest::newRow("sign") << "1001:-5";
    // The digits alone fill kMostChars and the author with its colon adds five more characters, so
    // the text is over the limit however its contents would read.
    QTest::newRow("longer than any page's") << "1001:" + QString(BoardManifest::kMostChars, QLatin1Char('1'));
}

void TestBoardManifest::malformedTextsAreRefused()
{
    QFETCH(QString, text);
    AuthorRanges ranges;
    QVERIFY(!BoardManifest::readRanges(text, ranges));
    // A caller must not find half of a refused text in its output, even where the part before the
    // error was well formed, as in "1001:5,0".
    QVERIFY(ranges.isEmpty());
    const BoardManifest::Content page = BoardManifest::fromText(QStringLiteral("page held=%1 removed=").arg(text));
    // One malformed list makes the whole page Invalid, though its removed list is empty and
    // therefore acceptable.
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
    // Authors are separated by ";" and their serials by ",". In 1001's entry, 17 to 30 is "17+13"
    // and 45 follows as ",15", counted from 30.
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
    // The order of the pages is carried as given; 2,1,5 is not sorted on the way.
    QCOMPARE(BoardManifest::fromText(QStringLiteral("greet 2,1,5")).pages, greeting.pages);
    // A greeting that names no page is still a greeting, just as empty lists are allowed in the
    // answer below. What may not be left out are the keywords and their order: "page held=" lacks
    // its removed list, and an answer with its lists swapped is refused.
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
    // A single step of the clock must leave room for at least 1000 serials. Serials handed out
    // faster than the clock moves can then run ahead of it without meeting those given after a
    // restart.
    QVERIFY(UnitId::nextOwnSerial() >= first + 1000);
    // The clock is shared by the whole test program, so it has to be released for the tests that
    // run after this one.
    pelto::test::TestServices::clock().followSystem();
}

void TestBoardManifest::aPageOfManyUnitsIsNamedWhole()
{
    // Every other serial of 20,000: as many ranges as units, all kept and all read back; a memory of removals keeps
    // only the newest it is asked to.
    SerialRanges held;
    // Odd serials never touch, so nothing joins and 10,000 ranges remain. This is the costliest
    // pattern in ranges per unit, yet its text is short: "1" followed by 9,999 times ",2" makes
    // 19,999 characters.
    for (quint64 serial = 1; serial <= 20000; serial += 2)
        held.add(serial);
    QCOMPARE(held.rangeCount(), 10000);
    SerialRanges reread;
    QVERIFY(reread.readText(held.toText()));
    QCOMPARE(reread.ranges(), held.ranges());
    QVERIFY(held.toText().size() < BoardManifest::kMostSentChars);
    held.keepNewest(100);
    QCOMPARE(held.rangeCount(), 100);
    // The newest are the highest serials: 100 ranges two apart run from 19801 to 19999, so 19799
    // is the first one forgotten.
    QVERIFY(held.contains(19999) && !held.contains(19799));
}

void TestBoardManifest::aLongManifestGoesInParts_data()
{
    // What a page holds and what was removed there, by author: "<author> <count> <first> <step> <more>" gives count
    // ranges [first + i * step, first + i * step + more].
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("removed");
    using L = QStringList;
    // Each serial after the first is written as ",1234567", eight characters, so 8,999 of them
    // need 71,992 characters and cannot go in one message.
    QTest::newRow("9,000 of the teacher's units, drawn a few seconds apart")
        << L {"9001 9000 1734489600123004 1234567 0"} << L {};
    // The removals are made expensive to write: each further one costs ",999999999753+250", 17
    // characters. Here the removed list forces the splitting as much as the held one does.
    QTest::newRow("a page of units and a member's 4,096 invented removals")
        << L {"9001 3000 1734489600123004 1234567 0", "1001 200 1734489600223004 7654321 0"}
        << L {"1002 4096 1000000000000 1000000000003 250"};
    QTest::newRow("one removed range reaching over every held unit of its author")
        << L {"1002 12000 1734489600123004 1000001 0", "1001 10 5 5 0"} << L {"1002 1 1 4000000000000000 0"};
    // Each removed range lies inside a held one, for instance 1000000050000 to 1000000050003
    // within 1000000000000 to 1000200000000. A part's bounds apply to both lists at once, so a cut
    // has to suit the two together.
    QTest::newRow("held ranges reaching over removed ones")
        << L {"1002 9000 1000000000000 1000000000 200000000"} << L {"1002 9000 1000000050000 1000000000 3"};
    // Author 1003 has removals but holds nothing, so the parts have to walk the authors of both
    // lists and not just those of the held one.
    QTest::newRow("several authors") << L {"1001 4000 1734489600123004 999983 0", "1002 4000 1734489600123005 999979 0",
        "9001 4000 1734489600123006 999961 0"}
                                     << L {"1003 50 17 19 0"};
}

void TestBoardManifest::aLongManifestGoesInParts()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, removed);
    using BoardManifest::Content;
    const auto build = [](const QStringList &rows) {
        AuthorRanges out;
        for (const QString &row : rows) {
            const QStringList f = row.split(QLatin1Char(' '));
            for (quint64 i = 0; i < f.at(1).toULongLong(); ++i) {
                // For the row "1001 10 5 5 0", i runs from 0 to 9 and gives the single serials 5,
                // 10, and so on up to 50.
                const quint64 first = f.at(2).toULongLong() + i * f.at(3).toULongLong();
                out[f.at(0)].add(first, first + f.at(4).toULongLong());
            }
        }
        return out;
    };
    const AuthorRanges heldIds = build(held);
    const AuthorRanges removedIds = build(removed);
    Content whole;
    whole.kind = Content::Page;
    whole.held = heldIds;
    whole.removed = removedIds;
    // Makes sure the row really is too long for one message; otherwise the checks on splitting
    // would prove nothing.
    QVERIFY(BoardManifest::toText(whole).size() > BoardManifest::kMostSentChars);

    const QVector<Content> parts = BoardManifest::pageParts(heldIds, removedIds);
    QVERIFY(parts.size() > 1);
    // Each part fits a message and reads back as written; together they tell what the page holds and removed.
    AuthorRanges heldTold;
    AuthorRanges removedTold;
    QVector<Content> reread;
    for (int i = 0; i < parts.size(); ++i) {
        const QString text = BoardManifest::toText(parts.at(i));
        QVERIFY2(text.size() <= BoardManifest::kMostSentChars, qPrintable(QString::number(text.size())));
        const Content part = BoardManifest::fromText(text);
        QCOMPARE(part.kind, Content::Page);
        QCOMPARE(part.part, i + 1);
        QCOMPARE(part.parts, int(parts.size()));
        // Writing the reread part again also compares its number and bounds, which the lists alone
        // would not show.
        QCOMPARE(BoardManifest::toText(part), text);
        for (auto it = part.held.cbegin(); it != part.held.cend(); ++it)
            heldTold[it.key()].add(it.value());
        for (auto it = part.removed.cbegin(); it != part.removed.cend(); ++it)
            removedTold[it.key()].add(it.value());
        reread << part;
    }
    // The union shows that nothing was lost or invented. It cannot show an id told by two parts,
    // because add() merges duplicates; the count per id further down covers that.
    QCOMPARE(BoardManifest::rangesText(heldTold), BoardManifest::rangesText(heldIds));
    QCOMPARE(BoardManifest::rangesText(removedTold), BoardManifest::rangesText(removedIds));
    // Every id lies in exactly one part: at the ends of each range, just beside them, and of authors on no list.
    QVector<QPair<QString, quint64>> ids {{QStringLiteral("1"), 1}, {QStringLiteral("99999"), UnitId::kMostSerial}};
    for (const AuthorRanges *list : {&heldIds, &removedIds}) {
        for (auto it = list->cbegin(); it != list->cend(); ++it) {
            for (const auto &range : it.value().ranges()) {
                // Cuts fall at or near the ends of ranges, so a bound that is off by one shows up
                // at these four serials.
                for (const quint64 serial : {range.first - 1, range.first, range.second, range.second + 1})
                    ids.append(qMakePair(it.key(), serial));
            }
        }
    }
    for (const auto &id : qAsConst(ids)) {
        // Stepping beside a range can leave the valid serials: a range starting at 1 yields 0,
        // which is no id and belongs to no part.
        if (id.second == 0 || id.second > UnitId::kMostSerial)
            continue;
        int telling = 0;
        for (const Content &part : qAsConst(reread)) {
            const bool tells = part.tells(id.first, id.second);
            telling += tells ? 1 : 0;
            // told() and untold() must split an author's serials exactly where tells() does, also
            // for an author without an entry in the lists.
            QCOMPARE(part.told(id.first).contains(id.second), tells);
            QCOMPARE(part.untold(id.first).contains(id.second), !tells);
        }
        // A count of 0 means a hole between two parts, so a unit there would never be compared; 2
        // means overlapping bounds, so two parts would each speak for it.
        QVERIFY2(
            telling == 1, qPrintable(QStringLiteral("%1:%2 in %3 parts").arg(id.first).arg(id.second).arg(telling)));
    }
    // A page that fits goes whole, as before.
    const QVector<Content> small
        = BoardManifest::pageParts(AuthorRanges {{QStringLiteral("9001"), rangesOf({{5, 9}})}}, {});
    QCOMPARE(small.size(), 1);
    // A single part is written without "part=" or bounds, in the same form as a page that was
    // never split.
    QCOMPARE(BoardManifest::toText(small.first()), QStringLiteral("page held=9001:5+4 removed="));
}

void TestBoardManifest::malformedPartsAreRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("part"); // 0: refused
    QTest::newRow("a first part") << "page held=1001:5 removed= part=1/3 upto=1001:9" << 1;
    // A bound may have serial 0 although an id may not. 1002:0 puts the cut between two authors:
    // what is left of 1001 belongs to this part, and 1002 from serial 1 on belongs to the next.
    QTest::newRow("a middle part") << "page held=1001:12 removed= part=2/3 after=1001:9 upto=1002:0" << 2;
    QTest::newRow("the last part") << "page held=1002:5 removed= part=3/3 after=1002:0" << 3;
    // An answer carries only the number of the part it replies to; the bounds stay with the page's
    // part, and an answer that brings its own is refused below.
    QTest::newRow("an answer's part") << "answer lacks=1001:5 removed= part=2/3" << 2;
    QTest::newRow("part beyond the count") << "page held= removed= part=4/3 after=1001:9" << 0;
    QTest::newRow("part 0") << "page held= removed= part=0/3 upto=1001:9" << 0;
    QTest::newRow("too many parts") << "answer lacks= removed= part=1/4097" << 0;
    // Which bounds must be present follows from the number: the first part has only "upto", the
    // last only "after", a middle one both. A missing bound is refused as firmly as a surplus one.
    QTest::newRow("a first part without its end") << "page held= removed= part=1/3" << 0;
    QTest::newRow("the last part with an end") << "page held= removed= part=3/3 after=1001:9 upto=1002:1" << 0;
    // Bounds compare by author first and by serial second, so 1002:9 lies after 1001:9 although
    // the serials are equal.
    QTest::newRow("a middle part ending before it begins")
        << "page held= removed= part=2/3 after=1002:9 upto=1001:9" << 0;
    QTest::newRow("an end not a member's id") << "page held= removed= part=1/2 upto=mia:9" << 0;
    QTest::newRow("an answer with bounds") << "answer lacks= removed= part=1/2 upto=1001:9" << 0;
    QTest::newRow("words after the part") << "page held= removed= part=2/2 after=1001:9 more" << 0;
}

void TestBoardManifest::malformedPartsAreRefused()
{
    QFETCH(QString, text);
    QFETCH(int, part);
    const BoardManifest::Content content = BoardManifest::fromText(text);
    QCOMPARE(content.kind == BoardManifest::Content::Invalid, part == 0);
    // Refused content must also report part 0, so the number from a malformed text does not
    // survive into the result.
    QCOMPARE(content.part, part);
    if (part != 0)
        QCOMPARE(BoardManifest::toText(content), text);
    // A part reads only the ids it tells of: the middle part drops what lies beyond its bounds.
    if (part == 2 && content.kind == BoardManifest::Content::Page)
        QCOMPARE(BoardManifest::rangesText(content.held), QStringLiteral("1001:12"));
}

void TestBoardManifest::anAuthorNamedAgainHasTheUnion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Ranges>("ranges"); // of 1001, read with every author
    QTest::addColumn<bool>("othersRead"); // readRanges() takes the whole text
    // The first entry reads as 1, 3, 5 and the second as 2, 4, 6. Neither has touching serials,
    // but their union closes to 1 to 6.
    QTest::newRow("interleaved") << "1001:1,2,2;1001:2,2,2" << Ranges {{1, 6}} << true;
    QTest::newRow("apart, another between") << "1001:10;1002:3;1001:2" << Ranges {{2, 2}, {10, 10}} << true;
    // The entries give 4 to 10, then 1 to 5 and 5 + 7 = 12. The second begins below the first, so
    // entries cannot simply be appended in the order they are read.
    QTest::newRow("overlapping") << "1001:4+6;1001:1+4,7" << Ranges {{1, 10}, {12, 12}} << true;
    // Reading everyone fails on 1002's entry, while reading 1001 alone succeeds because the other
    // entry is skipped without being parsed.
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
    // An empty expectation marks the row where her own entry is malformed: the call must then
    // return false and leave the set empty.
    QCOMPARE(BoardManifest::readRangesOf(text, QStringLiteral("1001"), hers), !ranges.isEmpty());
    QCOMPARE(hers.ranges(), ranges);

    // In a member's answer, only her removals are read.
    const BoardManifest::Content answer
        = BoardManifest::fromText(QStringLiteral("answer lacks= removed=%1").arg(text), QStringLiteral("1001"));
    // The second argument names the member whose answer it is. With "1002:x;1001:5" the answer is
    // therefore valid and holds 1001 alone, whereas an error in her own entry makes it Invalid.
    QCOMPARE(answer.kind, ranges.isEmpty() ? BoardManifest::Content::Invalid : BoardManifest::Content::PageAnswer);
    QCOMPARE(answer.removed.keys(), ranges.isEmpty() ? QStringList() : QStringList {QStringLiteral("1001")});
}

void TestBoardManifest::setsMergeAndForgetByTheirSerials()
{
    // Two sets whose ranges interleave merge into one sorted set; ranges in any order make the same set.
    SerialRanges odd;
    SerialRanges even;
    Ranges pairs;
    // One set gets 1, 5, up to 1997 and the other 3, 7, up to 1999, so each range of one falls
    // between two of the other. The pairs are listed with the higher serial first to give
    // fromUnsorted() something to sort.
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
    // 2 to 2000 fills every hole and touches 1, so 1,000 ranges collapse into one.
    QCOMPARE(joined.ranges(), (Ranges {{1, 2000}}));

    // Forgotten from below by serial, cut above a serial.
    QCOMPARE(merged.dropUpTo(999), 500);
    QVERIFY(!merged.contains(999) && merged.contains(1001));
    merged.keepUpTo(1500);
    // The limit need not be in the set: 1500 is not, so the last range kept is 1499.
    QCOMPARE(merged.ranges().last(), (QPair<quint64, quint64> {1499, 1499}));
    SerialRanges wide = rangesOf({{10, 20}});
    // A range reaching over the limit is shortened, not dropped whole: 10 to 20 becomes 10 to 15,
    // with the limit included.
    wide.keepUpTo(15);
    QCOMPARE(wide.ranges(), (Ranges {{10, 15}}));
}

PELTO_QTEST_MAIN(TestBoardManifest)
#include "tst_boardmanifest.moc"
