#include "whiteboard/BoardManifest.h"

#include "core/Clock.h"
#include "core/SenderId.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr quint64 kMostSerial = UnitId::kMostSerial;
// A part is one of a stroke's segments: a stroke has at most a few hundred.
constexpr int kMostPart = 2046;
// Serials made in one millisecond of the wall clock before the next millisecond's serials begin.
constexpr quint64 kSerialsPerMs = 1000;

// Decimal digits only, no sign, no leading zero (but "0"), at most kMostSerial.
bool readNumber(const QStringRef &text, quint64 *number)
{
    if (text.isEmpty() || text.size() > 16 || (text.size() > 1 && text.at(0) == QLatin1Char('0')))
        return false;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + quint64(c.unicode() - '0');
    }
    if (value > kMostSerial)
        return false;
    *number = value;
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

namespace {

// One sequence for the whole program: both boards of a teacher make units under one author.
quint64 s_lastOwnSerial = 0;

} // namespace

quint64 UnitId::nextOwnSerial()
{
    const qint64 now = Clock::program().nowMs();
    const quint64 fromClock = now > 0 ? quint64(now) * kSerialsPerMs : 0;
    s_lastOwnSerial = std::max(s_lastOwnSerial + 1, fromClock);
    return s_lastOwnSerial;
}

quint64 UnitId::lastOwnSerial()
{
    return s_lastOwnSerial;
}

void UnitId::keepOwnSerialsAbove(quint64 serial)
{
    // Past the last serial there is no room for more.
    if (serial < kMostSerial)
        s_lastOwnSerial = std::max(s_lastOwnSerial, serial);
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

void SerialRanges::add(const SerialRanges &other)
{
    for (const auto &range : other.m_ranges)
        add(range.first, range.second);
}

bool SerialRanges::contains(quint64 serial) const
{
    const auto it = std::lower_bound(m_ranges.cbegin(), m_ranges.cend(), serial,
        [](const QPair<quint64, quint64> &range, quint64 value) { return range.second < value; });
    return it != m_ranges.cend() && it->first <= serial;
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

bool SerialRanges::readText(const QString &text)
{
    m_ranges.clear();
    quint64 end = 0;
    for (const QStringRef &item : text.splitRef(QLatin1Char(','))) {
        const int plus = item.indexOf(QLatin1Char('+'));
        quint64 step = 0;
        quint64 more = 0;
        if (!readNumber(plus < 0 ? item : item.left(plus), &step) || step == 0
            || (plus >= 0 && !readNumber(item.mid(plus + 1), &more))) {
            m_ranges.clear();
            return false;
        }
        const quint64 first = end + step;
        const quint64 last = first + more;
        if (first > kMostSerial || last > kMostSerial) {
            m_ranges.clear();
            return false;
        }
        add(first, last);
        end = last;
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
    for (const QStringRef &entry : text.splitRef(QLatin1Char(';'))) {
        const int colon = entry.indexOf(QLatin1Char(':'));
        const QString author = colon < 0 ? QString() : entry.left(colon).toString();
        SerialRanges serials;
        if (!SenderId::isPlain(author) || !serials.readText(entry.mid(colon + 1).toString())) {
            ranges.clear();
            return false;
        }
        ranges[author].add(serials);
    }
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

Content fromText(const QString &text)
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
            || !readRanges(lacks, content.lacks) || !readRanges(removed, content.removed))
            return Content {};
        content.kind = Content::PageAnswer;
    }
    return content;
}

} // namespace BoardManifest
