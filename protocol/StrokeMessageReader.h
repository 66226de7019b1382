// Whole strokes (305) read straight from the message text. They are most of a lesson's messages and most of its
// bytes, and the JSON parser's containers cost more than the rest of the message path together.
#pragma once

#include "protocol/DrawUnitEntity.h"
#include "protocol/ImMsgHeader.h"

#include <QString>

namespace StrokeMessageReader {

// The type of a whole stroke message.
constexpr int kStrokeType = 305;

// Reads a whole stroke message of the plain form a packer writes: the envelope and "data" objects with known keys
// only, each key once, whole numbers without fraction or exponent in the field's range, texts of printable ASCII
// without escapes, and JSON white space anywhere between tokens. Anything else answers false and leaves both
// records in an unspecified state; the caller then reads the text with the JSON parser and the record rules, which
// give the same records for every text this reader takes.
bool read(const QString &text, ImMsgHeader &header, DrawUnitEntity &stroke);

} // namespace StrokeMessageReader
