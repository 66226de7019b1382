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
// Serials made in one millisecond of the wall clock before the next millisecond's serials begin.
constexpr quint64 kSerialsPerMs = 1000;

// Decimal digits only, no sign, no leading zero (but "0"), at most kMostSerial.
bool readNumber(const QChar *begin, const QChar *end, quint64 *number)
{
    const qptrdiff size = end - begin;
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
    if (!ranges.isEmpty() && first <= ranges.last().second + 1) {
        ranges.last().second = std::max(ranges.last().second, last);
        return;
    }
    ranges.append(qMakePair(first, last));
}

// The serials of "<author>:<ranges>" entries; the author part of entry is [begin, colon).
struct Entry
{
    QStringRef author;
    QStringRef serials;
    bool hasColon = false;
};

// Calls take(entry) for each ";"-separated entry of the text, in order, while it returns true.
template<typename Take> bool forEachEntry(const QString &text, Take take)
{
    int start = 0;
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
    if (!readNumber(text.leftRef(dot < 0 ? text.size() : dot), &serial) || serial == 0)
        return id;
    quint64 part = 0;
    if (dot >= 0 && (!readNumber(text.midRef(dot + 1), &part) || part > kMostPart))
        return id;
    id.serial = serial;
    id.part = dot < 0 ? -1 : int(part);
    return id;
}

quint64 UnitId::nextOwnSerial()
{
    // One sequence for the whole program: both boards of a teacher make units under one author.
    static quint64 s_last = 0;
    const qint64 now = Clock::program().nowMs();
    const quint64 fromClock = now > 0 ? quint64(now) * kSerialsPerMs : 0;
    s_last = std::max(s_last + 1, fromClock);
    return s_last;
}

// ---- SerialRanges -----------------------------------------------------------------------------

void SerialRanges::add(quint64 first, quint64 last)
{
    if (first == 0 || last < first)
        return;
    // The first range that ends at or after first - 1 (it may touch or overlap the new one).
    auto it = std::lower_bound(m_ranges.begin(), m_ranges.end(), first,
        [](const QPair<quint64, quint64> &range, quint64 serial) { return range.second + 1 < serial; });
    auto end = it;
    while (end != m_ranges.end() && end->first <= last + 1) {
        first = std::min(first, end->first);
        last = std::max(last, end->second);
        ++end;
    }
    const int at = int(it - m_ranges.begin());
    m_ranges.erase(it, end);
    m_ranges.insert(at, qMakePair(first, last));
}

void SerialRanges::keepNewest(int ranges)
{
    if (m_ranges.size() > ranges)
        m_ranges.erase(m_ranges.begin(), m_ranges.begin() + (m_ranges.size() - ranges));
}

void SerialRanges::keepUpTo(quint64 last)
{
    while (!m_ranges.isEmpty() && m_ranges.last().first > last)
        m_ranges.removeLast();
    if (!m_ranges.isEmpty() && m_ranges.last().second > last)
        m_ranges.last().second = last;
}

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
        const bool fromA = b == other.m_ranges.cend() || (a != m_ranges.cend() && a->first <= b->first);
        const Range &next = fromA ? *a++ : *b++;
        appendJoined(merged, next.first, next.second);
    }
    m_ranges = std::move(merged);
}

SerialRanges SerialRanges::fromUnsorted(QVector<Range> ranges)
{
    // Entries of a text are each sorted: their runs are merged pairwise, in as many passes as it takes to halve
    // their number down to one.
    QVector<int> runs {0};
    for (int i = 1; i < ranges.size(); ++i) {
        if (ranges.at(i) < ranges.at(i - 1))
            runs.append(i);
    }
    if (runs.size() > ranges.size() / 8) {
        std::sort(ranges.begin(), ranges.end());
    } else {
        while (runs.size() > 1) {
            QVector<int> merged;
            for (int r = 0; r < runs.size(); r += 2) {
                merged.append(runs.at(r));
                if (r + 1 < runs.size()) {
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
        if (range.first != 0 && range.first <= range.second)
            appendJoined(out.m_ranges, range.first, range.second);
    }
    return out;
}

bool SerialRanges::contains(quint64 serial) const
{
    const auto it = std::lower_bound(m_ranges.cbegin(), m_ranges.cend(), serial,
        [](const QPair<quint64, quint64> &range, quint64 value) { return range.second < value; });
    return it != m_ranges.cend() && it->first <= serial;
}

bool SerialRanges::coversAll(const SerialRanges &other) const
{
    if (other.m_ranges.size() > 8)
        return other.without(*this).isEmpty();
    for (const Range &range : other.m_ranges) {
        const auto it = std::lower_bound(m_ranges.cbegin(), m_ranges.cend(), range.first,
            [](const Range &held, quint64 value) { return held.second < value; });
        if (it == m_ranges.cend() || it->first > range.first || it->second < range.second)
            return false;
    }
    return true;
}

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
        bool ok = readNumber(item, at, &step) && step != 0;
        if (ok && at != stop && *at == QLatin1Char('+')) {
            const QChar *number = ++at;
            while (at != stop && *at != QLatin1Char(','))
                ++at;
            ok = readNumber(number, at, &more);
        }
        const quint64 first = end + step;
        const quint64 last = first + more;
        if (!ok || first > kMostSerial || last > kMostSerial) {
            m_ranges.clear();
            return false;
        }
        // Each range begins past the end of the one before: appended, or joined with it when adjacent.
        if (!ring) {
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
        if (!it.value().isEmpty())
            out << it.key() + QLatin1Char(':') + it.value().toText();
    }
    return out.join(QLatin1Char(';'));
}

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

QString toText(const Content &content)
{
    switch (content.kind) {
    case Content::Greeting: {
        QStringList pages;
        for (const int page : content.pages)
            pages << QString::number(page);
        return QStringLiteral("greet ") + pages.join(QLatin1Char(','));
    }
    case Content::GreetingAnswer:
        return QStringLiteral("hello");
    case Content::Page:
        return QStringLiteral("page held=%1 removed=%2").arg(rangesText(content.held), rangesText(content.removed));
    case Content::PageAnswer:
        return QStringLiteral("answer lacks=%1 removed=%2").arg(rangesText(content.lacks), rangesText(content.removed));
    case Content::Invalid:
        break;
    }
    return {};
}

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
    } else if (verb == QLatin1String("page") && words.size() == 3) {
        QString held;
        QString removed;
        if (!valueOf(1, QStringLiteral("held"), &held) || !valueOf(2, QStringLiteral("removed"), &removed)
            || !readRanges(held, content.held) || !readRanges(removed, content.removed))
            return Content {};
        content.kind = Content::Page;
    } else if (verb == QLatin1String("answer") && words.size() == 3) {
        QString lacks;
        QString removed;
        if (!valueOf(1, QStringLiteral("lacks"), &lacks) || !valueOf(2, QStringLiteral("removed"), &removed)
            || (withLacks && !readRanges(lacks, content.lacks)))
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
