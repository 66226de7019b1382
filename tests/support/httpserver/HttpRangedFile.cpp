/*
 * Serves parts of a file held in memory: the Range header becomes inclusive bounds, which the
 * chosen mode then honours, shifts, shortens or ignores.
 */
#include "tests/support/httpserver/HttpRangedFile.h"

namespace {

// Both bounds are inclusive, so 0 to 99 takes 100 bytes. Content-Range names the bytes put in the
// body, not the ones asked for.
HttpCannedAnswer part(const QByteArray &content, qint64 start, qint64 end, HttpCannedAnswer::Kind kind)
{
    HttpCannedAnswer answer = HttpCannedAnswer::file(content.mid(int(start), int(end - start + 1)), kind);
    answer.status = 206;
    return answer.withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range",
            "bytes " + QByteArray::number(start) + '-' + QByteArray::number(end) + '/'
                + QByteArray::number(content.size()));
}

} // namespace

bool parseRangeHeader(const QByteArray &value, qint64 size, qint64 &start, qint64 &end)
{
    if (!value.startsWith("bytes="))
        return false;
    // Several ranges, as in "0-1,5-6", give three pieces and are refused; "-500" fails on its
    // empty start.
    const QList<QByteArray> bounds = value.mid(6).split('-');
    if (bounds.size() != 2)
        return false;
    bool ok = false;
    start = bounds.at(0).toLongLong(&ok);
    if (!ok || start < 0)
        return false;
    end = bounds.at(1).isEmpty() ? size - 1 : bounds.at(1).toLongLong(&ok);
    if (!ok || end < start)
        return false;
    // Clamped only after the order check: 1000-1099 of 1000 bytes still returns true, and the
    // caller refuses it by its start.
    end = qMin(end, size - 1);
    return true;
}

HttpCannedAnswer rangedFileAnswer(const HttpRecordedRequest &request, const QByteArray &content, RangeMode mode)
{
    qint64 start = 0;
    qint64 end = 0;
    const bool ranged = parseRangeHeader(request.header("Range"), content.size(), start, end);
    if (!ranged || mode == RangeMode::IgnoreRange)
        return HttpCannedAnswer::file(content);
    if (start >= content.size()) {
        HttpCannedAnswer refused(416, QByteArray());
        return refused.withHeader("Content-Range", "bytes */" + QByteArray::number(content.size()));
    }
    switch (mode) {
    // Asked for 0-99 it sends 1-100; asked for 500-599 it sends 0-99.
    case RangeMode::OtherStart: {
        const qint64 other = start == 0 ? 1 : 0;
        return part(
            content, other, qMin<qint64>(other + (end - start), content.size() - 1), HttpCannedAnswer::Kind::Normal);
    }
    case RangeMode::Short:
        // Asked for 0-99 it sends 0-49, with headers that match the shorter part.
        return part(content, start, start + (end - start) / 2, HttpCannedAnswer::Kind::Normal);
    case RangeMode::Stall:
        return part(content, start, end, HttpCannedAnswer::Kind::Stall);
    case RangeMode::Honour:
    case RangeMode::IgnoreRange:
        break;
    }
    return part(content, start, end, HttpCannedAnswer::Kind::Normal);
}
