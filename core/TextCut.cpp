#include "core/TextCut.h"

#include <QtGlobal>

int wholeLength(const QString &text, int start, int maxUnits)
{
    const int size = int(text.size());
    start = qBound(0, start, size);
    int length = qBound(0, maxUnits, size - start);
    if (length > 0 && start + length < size && text.at(start + length - 1).isHighSurrogate()
        && text.at(start + length).isLowSurrogate())
        --length;
    return length;
}

QString leftWhole(const QString &text, int maxUnits)
{
    if (maxUnits >= text.size())
        return text;
    return text.left(wholeLength(text, 0, maxUnits));
}

QString midWhole(const QString &text, int start, int maxUnits)
{
    const int size = int(text.size());
    start = qBound(0, start, size);
    // A start on the second half of a pair begins after it.
    if (start > 0 && start < size && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
        ++start;
    return text.mid(start, wholeLength(text, start, maxUnits));
}

QByteArray leftWholeUtf8(const QByteArray &utf8, int maxBytes)
{
    if (maxBytes >= utf8.size())
        return utf8;
    // Back over the continuation bytes of the character the cut falls into, to its lead byte.
    int lead = qMax(0, maxBytes);
    while (lead > 0 && (uchar(utf8.at(lead)) & 0xC0) == 0x80)
        --lead;
    return utf8.left(lead);
}
