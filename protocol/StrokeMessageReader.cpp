#include "protocol/StrokeMessageReader.h"

#include <QChar>

#include <cstring>
#include <limits>

namespace StrokeMessageReader {

namespace {

// Whole numbers up to 2^53 are exact as doubles, as the JSON parser gives them to the colour field.
constexpr qint64 kMaxExactWhole = qint64(1) << 53;

class Scanner
{
public:
    // constData(), not utf16(): the latter may copy a string made over raw data, changing the caller's text.
    explicit Scanner(const QString &text)
        : m_at(reinterpret_cast<const ushort *>(text.constData()))
        , m_end(m_at + text.size())
    { }

    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool take(char c)
    {
        skipSpace();
        if (m_at < m_end && *m_at == ushort(c)) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool atEnd()
    {
        skipSpace();
        return m_at == m_end;
    }

    // A string of printable ASCII without escapes: its first character and length, the quotes left out.
    bool plainString(const ushort *&begin, int &length)
    {
        if (!take('"'))
            return false;
        begin = m_at;
        while (m_at < m_end) {
            const ushort c = *m_at;
            if (c == '"') {
                length = int(m_at - begin);
                ++m_at;
                return true;
            }
            if (c < 0x20 || c >= 0x7f || c == '\\')
                return false;
            ++m_at;
        }
        return false;
    }

    bool text(QString &field)
    {
        const ushort *begin = nullptr;
        int length = 0;
        if (!plainString(begin, length))
            return false;
        field = QString(reinterpret_cast<const QChar *>(begin), length);
        return true;
    }

    // -?(0|[1-9][0-9]*) with no fraction or exponent after it, at most 2^53 in size; "-0" is left to the parser.
    bool whole(qint64 &number)
    {
        skipSpace();
        const bool negative = m_at < m_end && *m_at == '-';
        if (negative)
            ++m_at;
        if (m_at >= m_end || *m_at < '0' || *m_at > '9')
            return false;
        qint64 value = 0;
        if (*m_at == '0') {
            ++m_at;
            if (negative)
                return false;
        } else {
            while (m_at < m_end && *m_at >= '0' && *m_at <= '9') {
                value = value * 10 + (*m_at - '0');
                if (value > kMaxExactWhole)
                    return false;
                ++m_at;
            }
        }
        if (m_at < m_end && (*m_at == '.' || *m_at == 'e' || *m_at == 'E' || (*m_at >= '0' && *m_at <= '9')))
            return false;
        number = negative ? -value : value;
        return true;
    }

    bool whole(int &field)
    {
        qint64 number = 0;
        if (!whole(number) || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return false;
        field = int(number);
        return true;
    }

    bool real(double &field)
    {
        qint64 number = 0;
        if (!whole(number))
            return false;
        field = double(number);
        return true;
    }

    bool wholeList(QVector<int> &list)
    {
        if (!take('['))
            return false;
        QVector<int> numbers;
        if (take(']')) {
            list = numbers;
            return true;
        }
        numbers.reserve(elementsAhead());
        do {
            int number = 0;
            if (!whole(number))
                return false;
            numbers.append(number);
        } while (take(','));
        if (!take(']'))
            return false;
        list = std::move(numbers);
        return true;
    }

    // The next key of an object, as an index into keys; -1 for a key not among them or one already seen.
    template<int N> int key(const char *const (&keys)[N], unsigned &seen)
    {
        const ushort *begin = nullptr;
        int length = 0;
        if (!plainString(begin, length) || !take(':'))
            return -1;
        for (int i = 0; i < N; ++i) {
            if (int(std::strlen(keys[i])) != length || !sameText(begin, keys[i], length))
                continue;
            if (seen & (1u << i))
                return -1;
            seen |= 1u << i;
            return i;
        }
        return -1;
    }

private:
    // The elements of the list that starts here, counted by its commas up to the first character no list of whole
    // numbers holds: the list is allocated once and holds no spare room, whatever follows it in the text.
    int elementsAhead() const
    {
        int count = 1;
        for (const ushort *at = m_at; at < m_end; ++at) {
            const ushort c = *at;
            if (c == ',')
                ++count;
            else if (!((c >= '0' && c <= '9') || c == '-' || c == ' ' || c == '\n' || c == '\r' || c == '\t'))
                break;
        }
        return count;
    }

    static bool sameText(const ushort *text, const char *latin1, int length)
    {
        for (int i = 0; i < length; ++i) {
            if (text[i] != ushort(uchar(latin1[i])))
                return false;
        }
        return true;
    }

    const ushort *m_at;
    const ushort *m_end;
};

// An object of the given keys, each at most once; readValue(i) reads the value of keys[i]. An empty object is
// one; seen marks the keys that were there.
template<int N, typename ReadValue>
bool readObject(Scanner &in, const char *const (&keys)[N], unsigned &seen, ReadValue readValue)
{
    if (!in.take('{'))
        return false;
    if (in.take('}'))
        return true;
    do {
        const int key = in.key(keys, seen);
        if (key < 0 || !readValue(key))
            return false;
    } while (in.take(','));
    return in.take('}');
}

const char *const kDataKeys[]
    = {"classid", "mtlid", "page", "size", "color", "type", "ptArray", "isFill", "author", "unit"};

bool readData(Scanner &in, DrawUnitEntity &stroke)
{
    unsigned seen = 0;
    return readObject(in, kDataKeys, seen, [&](int key) {
        switch (key) {
        case 0:
            return in.text(stroke.classid);
        case 1:
            return in.text(stroke.mtlid);
        case 2:
            return in.whole(stroke.page);
        case 3:
            return in.whole(stroke.size);
        case 4:
            return in.real(stroke.color);
        case 5:
            return in.whole(stroke.type);
        case 6:
            return in.wholeList(stroke.ptArray);
        case 7:
            return in.whole(stroke.isFill);
        case 8:
            return in.text(stroke.author);
        default:
            return in.text(stroke.unit);
        }
    });
}

const char *const kEnvelopeKeys[]
    = {"version", "sequence", "type", "src", "sender", "uuid", "video_local_play_capability", "data"};

} // namespace

bool read(const QString &text, ImMsgHeader &header, DrawUnitEntity &stroke)
{
    Scanner in(text);
    unsigned seen = 0;
    const bool read = readObject(in, kEnvelopeKeys, seen, [&](int key) {
        switch (key) {
        case 0:
            return in.whole(header.version);
        case 1:
            return in.whole(header.sequence);
        case 2:
            // Read on only while it can still be a stroke.
            return in.whole(header.type) && header.type == kStrokeType;
        case 3:
            return in.whole(header.src);
        case 4:
            return in.text(header.sender);
        case 5:
            return in.text(header.uuid);
        case 6:
            return in.whole(header.video_local_play_capability);
        default:
            return readData(in, stroke);
        }
    });
    // The type and the payload must both be there: without them the text is some other message.
    const unsigned typeAndData = (1u << 2) | (1u << 7);
    return read && in.atEnd() && (seen & typeAndData) == typeAndData;
}

} // namespace StrokeMessageReader
