// What makes a unit the same on every board of a class, and the compact texts boards tell each other about a
// page: a unit's id (its author and that author's serial, with the part of a stroke sent in segments), sets of an
// author's serials as ranges, and the manifest the class's teacher and a member exchange about a page instead of
// erasing it. Every text is plain ASCII, so it travels in a JSON string without escapes.
#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QVector>

#include <limits>

// A unit's place in the class: its author's serial, and for one segment of a stroke sent in segments its index.
// Serial 0 is no id (a unit from a member that does not name its units).
struct UnitId
{
    // Serials are whole numbers a JSON reader keeps exact, and a unit keeps its id in one word with its part; the
    // wall clock reaches this in the year 2112.
    static constexpr quint64 kMostSerial = quint64(1) << 52;
    // Serials made in one millisecond of the wall clock before the next millisecond's serials begin.
    static constexpr quint64 kSerialsPerMs = 1000;

    quint64 serial = 0;
    // -1 for a whole unit.
    int part = -1;

    bool isSet() const { return serial != 0; }
    bool operator==(const UnitId &other) const { return serial == other.serial && part == other.part; }

    // "<serial>" or "<serial>.<part>"; empty for no id.
    QString toText() const;
    // A text of that form, digits only, serial 1..kMostSerial and part 0..2046; anything else is no id.
    static UnitId fromText(const QString &text);
    // The next serial of the units this program's user makes: never one it gave before, nor one an earlier run of
    // the program gave (it follows the wall clock, a thousand a millisecond).
    static quint64 nextOwnSerial();
    // The last serial nextOwnSerial() gave (0: none yet), and a floor under the next ones: the last an earlier run
    // gave, kept with the board, so that a clock set back gives none again.
    static quint64 lastOwnSerial();
    static void keepOwnSerialsAbove(quint64 serial);
};

// A set of one author's serials, as sorted, disjoint, non-adjacent ranges [first, last].
class SerialRanges
{
public:
    using Range = QPair<quint64, quint64>;

    void add(quint64 serial) { add(serial, serial); }
    void add(quint64 first, quint64 last);
    // In one pass over both sets, however their ranges interleave.
    void add(const SerialRanges &other);
    // Ranges in any order, overlapping or not (each first <= last, first >= 1), sorted and joined once.
    static SerialRanges fromUnsorted(QVector<Range> ranges);
    bool contains(quint64 serial) const;
    // Whether every serial of the other set is in this one: a few ranges are looked up, more merged in one pass.
    bool coversAll(const SerialRanges &other) const;
    // The serials of this set that are not in the other.
    SerialRanges without(const SerialRanges &other) const;
    // Drops the oldest (lowest) ranges past the count.
    void keepNewest(int ranges);
    // Drops the serials above the one given.
    void keepUpTo(quint64 last);
    // Drops the ranges that end at or below the serial; how many went.
    int dropUpTo(quint64 serial);
    bool isEmpty() const { return m_ranges.isEmpty(); }
    int rangeCount() const { return int(m_ranges.size()); }
    const QVector<Range> &ranges() const { return m_ranges; }
    // Gives back room the ranges no longer use, once they use less than half of it.
    void squeezeSpare();

    // "<first>+<more>,<gap>+<more>,...": the first range's first serial, then for each range the distance from the
    // end of the one before; "+<more>" (how many serials follow the first) is left out when it is 0.
    QString toText() const;
    // False for a text not of that form (the ranges are then left empty). One pass over the text.
    bool readText(const QString &text) { return readText(QStringRef(&text)); }
    // keepNewest: only the newest (highest) ranges of the text are kept, however long it is.
    bool readText(const QStringRef &text, int keepNewest = std::numeric_limits<int>::max());

private:
    QVector<Range> m_ranges;
};

// Serial ranges by author.
using AuthorRanges = QMap<QString, SerialRanges>;

namespace BoardManifest {

// At most this many characters of a manifest or a removal are read (a message is at most 256 KB on the broker).
constexpr int kMostChars = 256 * 1024;
// At most this many are sent: a longer removal goes without its list, a longer manifest as the page's erase.
constexpr int kMostSentChars = 64 * 1024;
// What one removal may name: of a longer list only the newest ranges are read.
constexpr int kMostNamedRanges = 4096;

// "<author>:<ranges>;<author>:<ranges>", authors written as members' ids; empty ranges are left out.
QString rangesText(const AuthorRanges &ranges);
// False for a text not of that form, or with an author that is no member's id. An author named more than once has
// the union of her entries, sorted once.
bool readRanges(const QString &text, AuthorRanges &ranges);
// The one author's serials of such a text, read from her entries alone (the others are passed over unread); false
// when one of hers is malformed or the text is too long (the serials are then left empty).
bool readRangesOf(const QString &text, const QString &author, SerialRanges &serials,
    int keepNewest = std::numeric_limits<int>::max());

// A place among the ids a page's manifest tells of: ids are ordered by author (as texts compare), then serial.
// Serial 0 of an author comes before every id of hers.
struct ManifestKey
{
    QString author;
    quint64 serial = 0;
};

// What one message of the exchange says. The class's teacher opens a member's catch-up with a greeting on page 0
// (the pages her board knows: old boards erase nothing there); a member that knows manifests answers it, and then
// for each page the teacher tells what she holds and what the class removed there, and the member answers what it
// lacks of it and what it removed of its own.
struct Content
{
    enum Kind
    {
        Invalid,
        // Teacher -> member, page 0.
        Greeting,
        // Member -> teacher, page 0.
        GreetingAnswer,
        // Teacher -> member, a page.
        Page,
        // Member -> teacher, a page.
        PageAnswer,
    };
    Kind kind = Invalid;
    // Greeting: the 1-based pages the teacher's board knows.
    QVector<int> pages;
    // Page: what the teacher's page holds and what was removed there.
    AuthorRanges held;
    AuthorRanges removed;
    // PageAnswer: what the member lacks of the teacher's page.
    AuthorRanges lacks;
    // Page and PageAnswer of a page told in parts (its ids too many for one message): the part's 1-based number and
    // how many there are; 0 and 0 for a page told whole. A part tells of the ids after `after` (from the first when
    // it is the first part) up to and including `upTo` (to the last when it is the last part); each id of the page
    // lies in exactly one part. An answer names its part only.
    int part = 0;
    int parts = 0;
    ManifestKey after;
    ManifestKey upTo;

    // Whether the part tells of the author's id of that serial (a whole page: every id).
    bool tells(const QString &author, quint64 serial) const;
    // The serials of the author the part tells of, or, outside the part, every other serial.
    SerialRanges told(const QString &author) const;
    SerialRanges untold(const QString &author) const;
    // Those of the ranges the part tells of.
    SerialRanges within(const QString &author, const SerialRanges &serials) const;
    AuthorRanges within(const AuthorRanges &ranges) const;
};

// At most this many parts a page is told in (a page holds far fewer units than this many messages carry).
constexpr int kMostParts = 4096;

// "greet <pages>", "hello", "page held=<ranges> removed=<ranges>", "answer lacks=<ranges> removed=<ranges>"; a part
// adds " part=<part>/<parts>", and a page's part " after=<author>:<serial>" (not on the first) and
// " upto=<author>:<serial>" (not on the last).
QString toText(const Content &content);
// With removedOf given, only that author's entries of `removed` are read, at most kMostNamedRanges of them (a member's
// answer: she tells only her own removals); without withLacks, an answer's `lacks` is left unread (no catch-up asked
// for it).
Content fromText(const QString &text, const QString &removedOf = QString(), bool withLacks = true);
// The kind of message the text is, from its first word alone (its lists unread): Invalid for any other word.
Content::Kind kindOf(const QString &text);

// The manifest of a page holding and having removed those ids: one Page content when its text takes at most
// mostChars, else parts each of which does, in the order of their ids.
QVector<Content> pageParts(const AuthorRanges &held, const AuthorRanges &removed, int mostChars = kMostSentChars);

} // namespace BoardManifest
