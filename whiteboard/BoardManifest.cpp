/*
 * Turns ids of board units, sets of such ids and messages about a page into text, and checks that
 * text strictly while reading it back. A set is a sorted list of ranges that neither overlap nor
 * touch, and the searches, the merges and the text form all rely on that order. On top of it, one
 * set per author makes up the held, lacked and removed lists of a message, and a page too long for
 * one message is cut into parts whose spans follow each other in key order. Writers and readers
 * mirror each other, so a change of the format has to be made on both sides. The last serial given
 * to an own unit is the only state kept between calls.
 */
#include "whiteboard/BoardManifest.h"

#include "core/Clock.h"
#include "core/SenderId.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

constexpr quint64 kMostSerial = UnitId::kMostSerial;
// A part is one of a stroke's segments: a stroke has at most a few hundred.
constexpr int kMostPart = 2046;

// Decimal digits only, no sign, no leading zero (but "0"), at most kMostSerial.
bool readNumber(const QChar *begin, const QChar *end, quint64 *number)
{
    const qptrdiff size = end - begin;
    // With 16 digits at most the value stays below 10^16, so the loop below cannot wrap a quint64
    // before the comparison with kMostSerial. Each id has one spelling only: "07" is refused, "0"
    // passes, and callers that need a number above zero check that themselves.
    if (size <= 0 || size > 16 || (size > 1 && *begin == QLatin1Char('0')))
        return false;
    quint64 value = 0;
    for (const QChar *c = begin; c != end; ++c) {
        if (*c < QLatin1Char('0') || *c > QLatin1Char('9'))
            return false;
        value = value * 10 + quint64(c->unicode() - '0');
    }
    if (value > kMostSerial)
        return false;
    *number = value;
    return true;
}

bool readNumber(const QStringRef &text, quint64 *number)
{
    return readNumber(text.constData(), text.constData() + text.size(), number);
}

using Range = SerialRanges::Range;

// Appends a range that begins at or after the start of the last one, joining it with the last when they touch.
void appendJoined(QVector<Range> &ranges, quint64 first, quint64 last)
{
    // Touching counts as overlapping: after 3-5, a range 6-9 makes 3-9, while 7-9 stays a range of
    // its own. The larger end is kept because the new range may lie wholly inside the last one.
    if (!ranges.isEmpty() && first <= ranges.last().second + 1) {
        ranges.last().second = std::max(ranges.last().second, last);
        return;
    }
    ranges.append(qMakePair(first, last));
}

// The serials of "<author>:<ranges>" entries; the author part of entry is [begin, colon).
struct Entry
{
    // Both references point into the text being walked, without a copy, so they hold only as long
    // as that text does; whoever keeps an author makes a string of it first.
    QStringRef author;
    QStringRef serials;
    // Tells an entry without a colon from one with an empty author, which look the same in the two
    // references.
    bool hasColon = false;
};

// Calls take(entry) for each ";"-separated entry of the text, in order, while it returns true.
template<typename Take> bool forEachEntry(const QString &text, Take take)
{
    int start = 0;
    // The end itself is a valid start: "a:1;" yields a second, empty entry, and an empty text
    // yields one. Callers for whom an empty text means "no ranges" return before they get here.
    while (start <= text.size()) {
        int end = text.indexOf(QLatin1Char(';'), start);
        if (end < 0)
            end = text.size();
        const QStringRef entry = text.midRef(start, end - start);
        const int colon = entry.indexOf(QLatin1Char(':'));
        Entry parts;
        parts.hasColon = colon >= 0;
        parts.author = colon < 0 ? QStringRef() : entry.left(colon);
        parts.serials = colon < 0 ? QStringRef() : entry.mid(colon + 1);
        if (!take(parts))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

// A whole unit is written as its serial, "12", and a part of it as "12.3"; an id that is not set
// gives an empty text, which fromText() reads back as an id left as constructed.
QString UnitId::toText() const
{
    if (!isSet())
        return {};
    return part < 0 ? QString::number(serial) : QStringLiteral("%1.%2").arg(serial).arg(part);
}

UnitId UnitId::fromText(const QString &text)
{
    UnitId id;
    if (text.isEmpty() || text.size() > 24)
        return id;
    const int dot = text.indexOf(QLatin1Char('.'));
    quint64 serial = 0;
    // Serial 0 is refused here, while part 0 is a valid part further down. With no dot the whole
    // text is the serial; with a dot and nothing after it, the empty part fails in readNumber().
    if (!readNumber(text.leftRef(dot < 0 ? text.size() : dot), &serial) || serial == 0)
        return id;
    quint64 part = 0;
    if (dot >= 0 && (!readNumber(text.midRef(dot + 1), &part) || part > kMostPart))
        return id;
    // Filled in only once both numbers have passed, so a text that is wrong in its second half
    // never leaves a half-read id behind.
    id.serial = serial;
    id.part = dot < 0 ? -1 : int(part);
    return id;
}

namespace {

// One sequence for the whole program: both boards of a teacher make units under one author.
quint64 s_lastOwnSerial = 0;

} // namespace

quint64 UnitId::nextOwnSerial()
{
    const qint64 now = Clock::program().nowMs();
    const quint64 fromClock = now > 0 ? quint64(now) * UnitId::kSerialsPerMs : 0;
    // Serials grow strictly even when the clock stands still or goes back: with the last at 1000,
    // a clock value of 900 gives 1001 and one of 5000 gives 5000. A clock at or before zero counts
    // as 0, which leaves plain counting.
    s_lastOwnSerial = std::max(s_lastOwnSerial + 1, fromClock);
    return s_lastOwnSerial;
}

// Stays 0 until a serial is made or a floor is set with keepOwnSerialsAbove().
quint64 UnitId::lastOwnSerial()
{
    return s_lastOwnSerial;
}

// Raises the floor and never lowers it, so the next own serial is above both the given one and
// those already made. It has to be called before new units are made, or they could take serials
// that kept units already have.
void UnitId::keepOwnSerialsAbove(quint64 serial)
{
    // Past the last serial there is no room for more.
    if (serial < kMostSerial)
        s_lastOwnSerial = std::max(s_lastOwnSerial, serial);
}

// ---- SerialRanges -----------------------------------------------------------------------------

void SerialRanges::add(quint64 first, quint64 last)
{
    // Serial 0 belongs to no unit, and a backward range is ignored; Content::told() counts on that
    // when a span turns out empty.
    if (first == 0 || last < first)
        return;
    // The first range that ends at or after first - 1 (it may touch or overlap the new one).
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
        [](const QPair<quint64, quint64> &range, quint64 serial) { return range.second + 1 < serial; });
    auto end = it;
    // Swallows each range that overlaps or touches the new one, growing it on the way: adding 4-7
    // to {1-3, 8-9} takes in both and leaves {1-9}.
    while (end != m_ranges.end() && end->first <= last + 1) {
        first = std::min(first, end->first);
        last = std::max(last, end->second);
        ++end;
    }
    // Taken as an index because erase() invalidates the iterators; the joined range goes in where
    // the first swallowed one stood, which keeps the list sorted.
    const int at = int(it - m_ranges.begin());
    m_ranges.erase(it, end);
    m_ranges.insert(at, qMakePair(first, last));
}

// Newest means highest serials: the list is sorted, so the surplus goes from the front. The limit
// counts ranges, not serials.
void SerialRanges::keepNewest(int ranges)
{
    if (m_ranges.size() > ranges)
        m_ranges.erase(m_ranges.begin(), m_ranges.begin() + (m_ranges.size() - ranges));
}

// Cuts inside a range when it has to: {1-5, 8-12} kept up to 9 becomes {1-5, 8-9}.
void SerialRanges::keepUpTo(quint64 last)
{
    while (!m_ranges.isEmpty() && m_ranges.last().first > last)
        m_ranges.removeLast();
    if (!m_ranges.isEmpty() && m_ranges.last().second > last)
        m_ranges.last().second = last;
}

// Unlike keepUpTo(), this never splits a range: {1-5, 8-12} dropped up to 9 loses 1-5 and keeps
// 8-12 whole, since that range still reaches past 9. The result counts the ranges dropped, not the
// serials.
int SerialRanges::dropUpTo(quint64 serial)
{
    const auto end = std::upper_bound(m_ranges.begin(), m_ranges.end(), serial,
        [](quint64 value, const Range &range) { return value < range.second; });
    const int dropped = int(end - m_ranges.begin());
    if (dropped > 0)
        m_ranges.erase(m_ranges.begin(), end);
    return dropped;
}

void SerialRanges::squeezeSpare()
{
    // The allowance of twice the size plus four keeps a list that shrinks and grows a little from
    // being reallocated each time.
    if (m_ranges.capacity() > 2 * m_ranges.size() + 4)
        m_ranges.squeeze();
}

void SerialRanges::add(const SerialRanges &other)
{
    if (other.m_ranges.isEmpty())
        return;
    if (m_ranges.isEmpty()) {
        m_ranges = other.m_ranges;
        return;
    }
    // Past the end of this set: appended.
    if (other.m_ranges.first().first > m_ranges.last().second + 1) {
        m_ranges.append(other.m_ranges);
        return;
    }
    // A few: each put in its place.
    if (other.m_ranges.size() <= 8) {
        for (const Range &range : other.m_ranges)
            add(range.first, range.second);
        return;
    }
    // Both lists are sorted: one merge, each range taken once in the order of its first serial.
    QVector<Range> merged;
    merged.reserve(m_ranges.size() + other.m_ranges.size());
    auto a = m_ranges.cbegin();
    auto b = other.m_ranges.cbegin();
    while (a != m_ranges.cend() || b != other.m_ranges.cend()) {
        // The end of each list is tested before its element is read. On equal starts this set's
        // range goes first, and appendJoined() then folds the other into it.
        const bool fromA = b == other.m_ranges.cend() || (a != m_ranges.cend() && a->first <= b->first);
        const Range &next = fromA ? *a++ : *b++;
        appendJoined(merged, next.first, next.second);
    }
    m_ranges = std::move(merged);
}

// Takes ranges in any order, overlapping or repeated, and returns a proper set. The vector is
// taken by value because it is sorted in place.
SerialRanges SerialRanges::fromUnsorted(QVector<Range> ranges)
{
    // Entries of a text are each sorted: their runs are merged pairwise, in as many passes as it takes to halve
    // their number down to one.
    QVector<int> runs {0};
    for (int i = 1; i < ranges.size(); ++i) {
        if (ranges.at(i) < ranges.at(i - 1))
            runs.append(i);
    }
    // When runs are shorter than about eight ranges on average, merging gains little over a plain
    // sort.
    if (runs.size() > ranges.size() / 8) {
        std::sort(ranges.begin(), ranges.end());
    } else {
        while (runs.size() > 1) {
            QVector<int> merged;
            for (int r = 0; r < runs.size(); r += 2) {
                merged.append(runs.at(r));
                if (r + 1 < runs.size()) {
                    // A pair ends where the next pair begins, or at the end of the list; an odd
                    // last run is carried over unmerged. With runs starting at 0, 10 and 20 in 32
                    // ranges, the first pass leaves starts 0 and 20 and the second leaves 0 alone.
                    const int end = r + 2 < runs.size() ? runs.at(r + 2) : int(ranges.size());
                    std::inplace_merge(
                        ranges.begin() + runs.at(r), ranges.begin() + runs.at(r + 1), ranges.begin() + end);
                }
            }
            runs = std::move(merged);
        }
    }
    SerialRanges out;
    out.m_ranges.reserve(ranges.size());
    for (const Range &range : qAsConst(ranges)) {
        // A range with serial 0 or with its ends swapped is skipped, as in add(). The rest come in
        // order of their first serial, which appendJoined() requires.
        if (range.first != 0 && range.first <= range.second)
            appendJoined(out.m_ranges, range.first, range.second);
    }
    return out;
}

bool SerialRanges::contains(quint64 serial) const
{
    // Finds the first range that ends at or after the serial; ranges before it end too early and
    // later ones start further on, so it is the only one that can hold the serial.
    const auto it = std::lower_bound(m_ranges.cbegin(), m_ranges.cend(), serial,
        [](const QPair<quint64, quint64> &range, quint64 value) { return range.second < value; });
    return it != m_ranges.cend() && it->first <= serial;
}

bool SerialRanges::coversAll(const SerialRanges &other) const
{
    // For a long list one walk over both sets is cheaper than a search for each range.
    if (other.m_ranges.size() > 8)
        return other.without(*this).isEmpty();
    // Held ranges never touch each other, so a range is covered only if a single held one contains
    // it whole; there is no need to piece neighbours together.
    for (const Range &range : other.m_ranges) {
        const auto it = std::lower_bound(m_ranges.cbegin(), m_ranges.cend(), range.first,
            [](const Range &held, quint64 value) { return held.second < value; });
        if (it == m_ranges.cend() || it->first > range.first || it->second < range.second)
            return false;
    }
    return true;
}

// Walks both sorted lists once. For {1-10} without {3-4, 8-12} it keeps 1-2, moves on to 5, keeps
// 5-7, and stops as the second cut reaches past 10.
SerialRanges SerialRanges::without(const SerialRanges &other) const
{
    SerialRanges out;
    int j = 0;
    const auto &cut = other.m_ranges;
    for (const auto &range : m_ranges) {
        quint64 first = range.first;
        // The other's ranges wholly before this one do not touch it, nor any later one.
        while (j < cut.size() && cut.at(j).second < first)
            ++j;
        // A separate index, because a cut that reaches past this range may also touch the next
        // one: {1-3, 6-8} without {2-7} needs the same cut twice to leave {1-1, 8-8}. Only the
        // loop above moves j on for good.
        int k = j;
        while (first <= range.second && k < cut.size() && cut.at(k).first <= range.second) {
            if (cut.at(k).first > first)
                out.m_ranges.append(qMakePair(first, cut.at(k).first - 1));
            first = std::max(first, cut.at(k).second + 1);
            if (cut.at(k).second >= range.second)
                break;
            ++k;
        }
        if (first <= range.second)
            out.m_ranges.append(qMakePair(first, range.second));
    }
    return out;
}

// Each range is written as its distance from the end of the one before, and "+" with the further
// serials if it has more than one: {5-5, 8-10} becomes "5,3+2". Serials with many digits close to
// each other thus stay short.
QString SerialRanges::toText() const
{
    QString out;
    quint64 end = 0;
    for (const auto &range : m_ranges) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += QString::number(range.first - end);
        if (range.second > range.first)
            out += QLatin1Char('+') + QString::number(range.second - range.first);
        end = range.second;
    }
    return out;
}

// Undoes toText() and replaces what the set held. An empty text is an error here, since an author
// without ranges is not written at all; after a failure the set is empty. With more items than
// keepNewest only the last ranges are kept, yet the whole text is still checked.
bool SerialRanges::readText(const QStringRef &text, int keepNewest)
{
    m_ranges.clear();
    if (keepNewest <= 0)
        return false;
    // Room for every item at once (a long list is not copied again and again as it grows), or a ring of the newest.
    const int items = int(std::count(text.cbegin(), text.cend(), QLatin1Char(','))) + 1;
    const bool ring = items > keepNewest;
    std::vector<Range> newest;
    if (ring)
        newest.resize(std::size_t(keepNewest));
    else
        m_ranges.reserve(items);
    std::size_t count = 0; // ranges in the ring so far
    quint64 end = 0;
    const QChar *at = text.constData();
    const QChar *const stop = at + text.size();
    // One item a turn: "<step>" or "<step>+<more>", then a comma or the end.
    while (true) {
        const QChar *item = at;
        while (at != stop && *at != QLatin1Char(',') && *at != QLatin1Char('+'))
            ++at;
        quint64 step = 0;
        quint64 more = 0;
        // A step of 0 would start a range on the end of the one before. A step of 1 is accepted,
        // though toText() never writes it between ranges, and the two are joined.
        bool ok = readNumber(item, at, &step) && step != 0;
        if (ok && at != stop && *at == QLatin1Char('+')) {
            const QChar *number = ++at;
            while (at != stop && *at != QLatin1Char(','))
                ++at;
            ok = readNumber(number, at, &more);
        }
        const quint64 first = end + step;
        const quint64 last = first + more;
        // Checked at each item, so end never exceeds kMostSerial and the sums above cannot wrap.
        if (!ok || first > kMostSerial || last > kMostSerial) {
            m_ranges.clear();
            return false;
        }
        // Each range begins past the end of the one before: appended, or joined with it when adjacent.
        if (!ring) {
            // The ring is written at count modulo its size, so a new range replaces the oldest.
            // Joining does not raise count, which therefore counts ranges and not items.
            appendJoined(m_ranges, first, last);
        } else if (count > 0 && first <= newest[(count - 1) % newest.size()].second + 1) {
            newest[(count - 1) % newest.size()].second = last;
        } else {
            newest[count % newest.size()] = qMakePair(first, last);
            ++count;
        }
        end = last;
        if (at == stop)
            break;
        ++at; // the comma
    }
    if (ring) {
        // Read out from the oldest kept to the newest: with room for two and three ranges read, i
        // runs over 1 and 2, that is slots 1 and 0. Joined items may leave the ring partly filled,
        // hence the smaller of the two numbers.
        const std::size_t kept = std::min(count, newest.size());
        m_ranges.reserve(int(kept));
        for (std::size_t i = count - kept; i < count; ++i)
            m_ranges.append(newest[i % newest.size()]);
    }
    return true;
}

// ---- BoardManifest ----------------------------------------------------------------------------

namespace BoardManifest {

QString rangesText(const AuthorRanges &ranges)
{
    QStringList out;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        // Authors with an empty set are left out because readText() refuses an empty list, and one
        // such entry would make the reader drop the whole text.
        if (!it.value().isEmpty())
            out << it.key() + QLatin1Char(':') + it.value().toText();
    }
    return out.join(QLatin1Char(';'));
}

// All or nothing: one bad entry clears the result, while an empty text is a valid empty map. An
// author may appear more than once, and the entries are then united.
bool readRanges(const QString &text, AuthorRanges &ranges)
{
    ranges.clear();
    if (text.isEmpty())
        return true;
    if (text.size() > kMostChars)
        return false;
    // Authors named again: their entries are gathered and sorted once at the end.
    QHash<QString, QVector<Range>> again;
    const bool ok = forEachEntry(text, [&](const Entry &entry) {
        const QString author = entry.author.toString();
        SerialRanges serials;
        if (!entry.hasColon || !SenderId::isPlain(author) || !serials.readText(entry.serials))
            return false;
        auto known = ranges.find(author);
        if (known == ranges.end()) {
            ranges.insert(author, serials);
            return true;
        }
        QVector<Range> &gathered = again[author];
        // The first repeat starts from what the author's first entry gave. A read entry has at
        // least one range, so an empty list here can only mean that nothing is gathered yet.
        if (gathered.isEmpty())
            gathered = known->ranges();
        gathered.append(serials.ranges());
        return true;
    });
    if (!ok) {
        ranges.clear();
        return false;
    }
    for (auto it = again.begin(); it != again.end(); ++it)
        ranges[it.key()] = SerialRanges::fromUnsorted(std::move(it.value()));
    return true;
}

// Reads one author's ranges out of a text naming many. Other authors' entries are skipped unread,
// so errors in them go unnoticed, unlike in readRanges(). On failure the set is left empty.
bool readRangesOf(const QString &text, const QString &author, SerialRanges &serials, int keepNewest)
{
    serials = SerialRanges();
    if (text.isEmpty())
        return true;
    if (text.size() > kMostChars || author.isEmpty())
        return false;
    QVector<Range> gathered;
    int entries = 0;
    const bool ok = forEachEntry(text, [&](const Entry &entry) {
        if (!entry.hasColon || entry.author != author)
            return true;
        SerialRanges own;
        if (!own.readText(entry.serials, keepNewest))
            return false;
        // An author's entries may come in any order and overlap, so they are gathered first and
        // then sorted and joined in one go.
        gathered.append(own.ranges());
        ++entries;
        return true;
    });
    if (!ok)
        return false;
    serials = SerialRanges::fromUnsorted(std::move(gathered));
    // The newest of each entry hold the newest of all.
    serials.keepNewest(keepNewest);
    return true;
}

namespace {

// The order in which pages are cut into parts: by author as text, so "10" comes before "9", then
// by serial. pageParts() sorts its authors the same way; a different order on one side would put
// ids in the wrong part.
bool before(const ManifestKey &a, const QString &author, quint64 serial)
{
    return a.author < author || (a.author == author && a.serial < serial);
}

QString keyText(const ManifestKey &key)
{
    return key.author + QLatin1Char(':') + QString::number(key.serial);
}

bool readKey(const QString &text, ManifestKey *key)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    key->author = text.left(colon);
    const QStringRef serial = text.midRef(colon + 1);
    // Serial 0 is valid in a bound though no unit has it: a part cut just before an author's
    // serial 1 ends at "<author>:0".
    return SenderId::isPlain(key->author) && (serial == QLatin1String("0") || readNumber(serial, &key->serial));
}

// " part=<part>/<parts>", then for a page's part the words of its bounds.
QString partText(const Content &content, bool bounds)
{
    // The first part has no lower bound and the last no upper one, so together the parts span all
    // ids. An answer names its part without bounds.
    if (content.parts <= 0)
        return {};
    QString out = QStringLiteral(" part=%1/%2").arg(content.part).arg(content.parts);
    if (bounds && content.part > 1)
        out += QStringLiteral(" after=") + keyText(content.after);
    if (bounds && content.part < content.parts)
        out += QStringLiteral(" upto=") + keyText(content.upTo);
    return out;
}

// The words from the index on: "part=<part>/<parts>", and for a page's part its bounds, each where it must be and
// nowhere else. No words: a whole page.
bool readPart(const QStringList &words, int index, bool bounds, Content *content)
{
    // Having no words left is valid and leaves the content's part fields untouched.
    if (index == words.size())
        return true;
    const QString &word = words.at(index);
    const QString prefix = QStringLiteral("part=");
    const int slash = word.indexOf(QLatin1Char('/'));
    if (!word.startsWith(prefix) || slash < 0)
        return false;
    quint64 part = 0;
    quint64 parts = 0;
    if (!readNumber(word.midRef(prefix.size(), slash - prefix.size()), &part)
        || !readNumber(word.midRef(slash + 1), &parts) || part < 1 || part > parts || parts > quint64(kMostParts))
        return false;
    content->part = int(part);
    content->parts = int(parts);
    ++index;
    if (bounds && part > 1) {
        if (index >= words.size() || !words.at(index).startsWith(QLatin1String("after="))
            || !readKey(words.at(index).mid(6), &content->after))
            return false;
        ++index;
    }
    if (bounds && part < parts) {
        if (index >= words.size() || !words.at(index).startsWith(QLatin1String("upto="))
            || !readKey(words.at(index).mid(5), &content->upTo))
            return false;
        ++index;
    }
    // A middle part whose lower bound is not before its upper one would span nothing, so it is
    // refused.
    if (bounds && part > 1 && part < parts && !before(content->after, content->upTo.author, content->upTo.serial))
        return false;
    // Words left over make the text invalid, such as bounds on an answer or an "upto=" on a last
    // part.
    return index == words.size();
}

int digitsOf(quint64 number)
{
    int digits = 1;
    while (number >= 10) {
        number /= 10;
        ++digits;
    }
    return digits;
}

} // namespace

// A part's span excludes its lower bound and includes its upper one. After 7:40 up to 9:12 it
// tells of 7:41, of each serial of author 8 and of 9:12, but not of 7:40 or 9:13. The next part
// starts after 9:12, so no id falls between two parts or into both.
bool Content::tells(const QString &author, quint64 serial) const
{
    if (parts <= 0)
        return true;
    return (part <= 1 || before(after, author, serial)) && (part >= parts || !before(upTo, author, serial));
}

// The same span as tells(), as the serials of one author: all of them for an author strictly
// between the bounds, none for one outside.
SerialRanges Content::told(const QString &author) const
{
    quint64 first = 1;
    quint64 last = UnitId::kMostSerial;
    if (parts > 0 && part > 1) {
        if (author < after.author)
            return {};
        if (author == after.author)
            first = after.serial + 1;
    }
    if (parts > 0 && part < parts) {
        if (upTo.author < author)
            return {};
        if (author == upTo.author)
            last = upTo.serial;
    }
    SerialRanges out;
    // An upper bound at serial 0 gives 1-0 here, which add() ignores, so the result is rightly
    // empty.
    out.add(first, last);
    return out;
}

SerialRanges Content::untold(const QString &author) const
{
    SerialRanges all;
    all.add(1, UnitId::kMostSerial);
    return all.without(told(author));
}

SerialRanges Content::within(const QString &author, const SerialRanges &serials) const
{
    // Taking away what the part does not tell of leaves the overlap of the two sets, with no
    // intersection routine needed.
    return parts <= 0 ? serials : serials.without(untold(author));
}

AuthorRanges Content::within(const AuthorRanges &ranges) const
{
    if (parts <= 0)
        return ranges;
    AuthorRanges out;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
        const SerialRanges in = within(it.key(), it.value());
        if (!in.isEmpty())
            out.insert(it.key(), in);
    }
    return out;
}

// Fills parts one after the other, taking ranges by author and then by first serial, and cuts
// wherever the next range would not fit. Held and removed lists share each cut, so a part tells
// everything about its span.
QVector<Content> pageParts(const AuthorRanges &held, const AuthorRanges &removed, int mostChars)
{
    Content whole;
    whole.kind = Content::Page;
    whole.held = held;
    whole.removed = removed;
    if (toText(whole).size() <= mostChars)
        return {whole};

    // What the words around the lists take at most: the verb and the lists' names, the part's number and bounds.
    constexpr int kFrame = 64 + 2 * (SenderId::kMaxDigits + 24);
    // Never below 64 characters, so for a very small mostChars the parts can come out longer than
    // asked.
    const int room = qMax(64, mostChars - kFrame);
    QVector<Content> parts;
    Content current;
    current.kind = Content::Page;
    // What the lists of the part take, and where each list stands: its last author and the end of its last range.
    int used = 0;
    QString lastAuthor[2];
    quint64 lastEnd[2] = {0, 0};
    // Ends the part at the key and opens the next one right after it. The positions are reset
    // because each part's text names its authors anew and counts its steps from 0 again.
    const auto close = [&](const QString &author, quint64 serial) {
        current.upTo = ManifestKey {author, serial};
        parts.append(current);
        Content next;
        next.kind = Content::Page;
        next.after = current.upTo;
        current = next;
        used = 0;
        lastAuthor[0].clear();
        lastAuthor[1].clear();
        lastEnd[0] = lastEnd[1] = 0;
    };
    // What a range adds to its list in the part.
    const auto cost = [&](int list, const QString &author, quint64 first, quint64 last) {
        // Follows the format of toText() and rangesText(), so it must change with them. After a
        // range ending at 5, the range 8-10 of the same author adds ",3+2", which is 4 characters.
        int chars = 0;
        quint64 end = lastEnd[list];
        if (author != lastAuthor[list]) {
            chars += int(author.size()) + 2; // "<author>:" and the ';' before it
            end = 0;
        } else {
            chars += 1; // ','
        }
        chars += digitsOf(first - end) + (last > first ? 1 + digitsOf(last - first) : 0);
        return chars;
    };
    QStringList authors = held.keys() + removed.keys();
    // Has to be the order of before(), since the cut keys are compared with it on reading. Authors
    // found in both maps come twice and are reduced to one.
    authors.sort();
    authors.removeDuplicates();
    for (const QString &author : qAsConst(authors)) {
        const QVector<QPair<quint64, quint64>> lists[2] = {held.value(author).ranges(), removed.value(author).ranges()};
        int at[2] = {0, 0};
        // Both lists of the author by their ranges' first serials. A list's ranges do not overlap, but a held range
        // may lie within a removed one (or the other way): a cut inside a range splits it.
        QPair<quint64, quint64> pending[2];
        bool hasPending[2] = {false, false};
        while (true) {
            for (int list = 0; list < 2; ++list) {
                if (!hasPending[list] && at[list] < lists[list].size()) {
                    pending[list] = lists[list].at(at[list]++);
                    hasPending[list] = true;
                }
            }
            if (!hasPending[0] && !hasPending[1])
                break;
            // The lower first serial goes first, held before removed on a tie. Whatever is still
            // to come therefore starts at or after the chosen range, and a cut just before it
            // leaves nothing behind.
            const int list = !hasPending[1] || (hasPending[0] && pending[0].first <= pending[1].first) ? 0 : 1;
            const QPair<quint64, quint64> range = pending[list];
            const int chars = cost(list, author, range.first, range.second);
            // An empty part takes its first range whatever it costs, as a cut there would only
            // produce an empty part.
            if (used > 0 && used + chars > room) {
                // Cut just before the range; the other list's range that reaches past the cut goes on in the next
                // part.
                const quint64 cut = range.first - 1;
                const int other = 1 - list;
                AuthorRanges &otherList = other == 0 ? current.held : current.removed;
                auto reaching = otherList.find(author);
                // Only the last range placed can reach past the cut, as a list's ranges do not
                // overlap. With held 1-100 placed and removed 40-50 not fitting, the cut is 39:
                // this part keeps held 1-39, and 40-100 goes into the next.
                if (reaching != otherList.end() && !reaching->isEmpty() && reaching->ranges().last().second > cut) {
                    const quint64 end = reaching->ranges().last().second;
                    SerialRanges beyond;
                    beyond.add(cut + 1, end);
                    *reaching = reaching->without(beyond);
                    // Happens when both ranges start at the same serial: the placed one then lies
                    // wholly past the cut and moves on whole.
                    if (reaching->isEmpty())
                        otherList.erase(reaching);
                    // Written before the pending one of the other list, which lies after it.
                    if (hasPending[other])
                        --at[other];
                    // Takes the place of the pending range of that list, which was handed back
                    // just before and is fetched again once this remainder is placed.
                    pending[other] = qMakePair(cut + 1, end);
                    hasPending[other] = true;
                }
                close(author, cut);
                // The range itself is still pending, so the next turn weighs it again against the
                // new part.
                continue;
            }
            (list == 0 ? current.held : current.removed)[author].add(range.first, range.second);
            used += chars;
            lastAuthor[list] = author;
            lastEnd[list] = range.second;
            hasPending[list] = false;
        }
    }
    parts.append(current);
    // Numbered last, because the total is known only once all the cuts are made.
    for (int i = 0; i < parts.size(); ++i) {
        parts[i].part = i + 1;
        parts[i].parts = int(parts.size());
    }
    return parts;
}

QString toText(const Content &content)
{
    switch (content.kind) {
    case Content::Greeting: {
        QStringList pages;
        for (const int page : content.pages)
            pages << QString::number(page);
        // Without pages this gives "greet " with the space at its end, which fromText() splits
        // into two words and accepts as a greeting naming no page.
        return QStringLiteral("greet ") + pages.join(QLatin1Char(','));
    }
    case Content::GreetingAnswer:
        return QStringLiteral("hello");
    case Content::Page:
        return QStringLiteral("page held=%1 removed=%2").arg(rangesText(content.held), rangesText(content.removed))
            + partText(content, true);
    case Content::PageAnswer:
        return QStringLiteral("answer lacks=%1 removed=%2").arg(rangesText(content.lacks), rangesText(content.removed))
            + partText(content, false);
    case Content::Invalid:
        break;
    }
    return {};
}

// Looks at the first word only, so a known kind does not mean that fromText() will accept the
// rest.
Content::Kind kindOf(const QString &text)
{
    if (text.isEmpty() || text.size() > kMostChars)
        return Content::Invalid;
    const int space = text.indexOf(QLatin1Char(' '));
    const QStringRef verb = text.leftRef(space < 0 ? text.size() : space);
    if (verb == QLatin1String("greet"))
        return Content::Greeting;
    if (verb == QLatin1String("hello"))
        return Content::GreetingAnswer;
    if (verb == QLatin1String("page"))
        return Content::Page;
    if (verb == QLatin1String("answer"))
        return Content::PageAnswer;
    return Content::Invalid;
}

// Accepts exactly what toText() writes, word by word at fixed places, so a doubled space already
// makes a text invalid. With removedOf given, an answer's removals are read for that author alone,
// up to kMostNamedRanges of the newest ranges; without withLacks the lacks list is neither read
// nor checked and stays empty.
Content fromText(const QString &text, const QString &removedOf, bool withLacks)
{
    Content content;
    if (text.isEmpty() || text.size() > kMostChars)
        return content;
    const QStringList words = text.split(QLatin1Char(' '));
    const QString &verb = words.first();
    // The value of "<name>=<value>" as the word at the index, or false.
    const auto valueOf = [&words](int index, const QString &name, QString *value) {
        const QString prefix = name + QLatin1Char('=');
        if (index >= words.size() || !words.at(index).startsWith(prefix))
            return false;
        *value = words.at(index).mid(prefix.size());
        return true;
    };
    if (verb == QLatin1String("greet") && words.size() == 2) {
        if (!words.at(1).isEmpty()) {
            for (const QStringRef &page : words.at(1).splitRef(QLatin1Char(','))) {
                bool ok = false;
                const int number = page.toInt(&ok);
                if (!ok || number < 1 || content.pages.size() >= kMostChars)
                    return Content {};
                content.pages << number;
            }
        }
        content.kind = Content::Greeting;
    } else if (verb == QLatin1String("hello") && words.size() == 1) {
        content.kind = Content::GreetingAnswer;
    } else if (verb == QLatin1String("page") && words.size() >= 3 && words.size() <= 6) {
        QString held;
        QString removed;
        if (!valueOf(1, QStringLiteral("held"), &held) || !valueOf(2, QStringLiteral("removed"), &removed)
            || !readPart(words, 3, true, &content) || !readRanges(held, content.held)
            || !readRanges(removed, content.removed))
            return Content {};
        // A part tells of its own ids only.
        content.held = content.within(content.held);
        content.removed = content.within(content.removed);
        // Set last, after each list has passed; a failure on the way returns a fresh Content, so
        // no half-read part numbers or lists get out.
        content.kind = Content::Page;
    } else if (verb == QLatin1String("answer") && words.size() >= 3 && words.size() <= 4) {
        QString lacks;
        QString removed;
        if (!valueOf(1, QStringLiteral("lacks"), &lacks) || !valueOf(2, QStringLiteral("removed"), &removed)
            || !readPart(words, 3, false, &content) || (withLacks && !readRanges(lacks, content.lacks)))
            return Content {};
        if (removedOf.isEmpty()) {
            if (!readRanges(removed, content.removed))
                return Content {};
        } else {
            SerialRanges own;
            if (!readRangesOf(removed, removedOf, own, kMostNamedRanges))
                return Content {};
            if (!own.isEmpty())
                content.removed.insert(removedOf, own);
        }
        content.kind = Content::PageAnswer;
    }
    return content;
}

} // namespace BoardManifest
