// Cutting texts that others wrote to a length, never inside a character: a cut text stays valid UTF-16 (and its
// UTF-8 valid), so it can be kept, logged and sent on as JSON.
#pragma once

#include <QByteArray>
#include <QString>

// The length, at most maxUnits UTF-16 units from start, that ends on a character boundary: one less when the cut
// would split a surrogate pair. A combining mark may be parted from its base; each code point stays whole.
int wholeLength(const QString &text, int start, int maxUnits);
// text.left(maxUnits), shortened by the high surrogate a cut would leave alone.
QString leftWhole(const QString &text, int maxUnits);
// text.mid(start, maxUnits) on character boundaries at both ends.
QString midWhole(const QString &text, int start, int maxUnits);
// The first bytes of UTF-8 text, at most maxBytes, ending before a character the cut would split.
QByteArray leftWholeUtf8(const QByteArray &utf8, int maxBytes);
