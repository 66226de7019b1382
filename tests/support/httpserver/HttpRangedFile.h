// Answers a GET for a file the way a server with byte ranges does, or misbehaves in one chosen way.
#pragma once

#include "tests/support/httpserver/HttpCannedAnswer.h"
#include "tests/support/httpserver/HttpRecordedRequest.h"

enum class RangeMode
{
    Honour, // 206 with the asked part and its Content-Range; 200 with the whole file without Range
    IgnoreRange, // 200 with the whole file and no Content-Range
    OtherStart, // 206 whose part starts elsewhere than asked
    Short, // 206 with only the first half of the asked part, ending normally
    Stall, // 206 announcing the asked part, sending half of it, then nothing more
};

// The asked range of a "bytes=a-b" or "bytes=a-" header; false when there is none or it is malformed.
bool parseRangeHeader(const QByteArray &value, qint64 size, qint64 &start, qint64 &end);

HttpCannedAnswer rangedFileAnswer(
    const HttpRecordedRequest &request, const QByteArray &content, RangeMode mode = RangeMode::Honour);
