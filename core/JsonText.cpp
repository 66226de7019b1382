#include "core/JsonText.h"

#include "core/RefusalLog.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// The parser refuses deeper texts anyway.
constexpr int kMaxDepth = 1024;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends UTF-8 text as the JSON parser reads it: strictly (no overlong forms, no surrogates, nothing past U+10FFFF),
// and keeping a byte order mark, which QString::fromUtf8 drops at the start of each piece. False where the parser
// refuses the text.
bool appendUtf8(const char *bytes, int size, QString *key)
{
    const auto *at = reinterpret_cast<const uchar *>(bytes);
    const uchar *const end = at + size;
    while (at < end) {
        const uint lead = *at++;
        if (lead < 0x80) {
            key->append(QChar(ushort(lead)));
            continue;
        }
        int more = 0;
        uint code = 0;
        uint least = 0;
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
            code = lead & 0x1f;
            least = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            code = lead & 0x0f;
            least = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            code = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (end - at < more)
            return false;
        for (int i = 0; i < more; ++i) {
            const uint next = *at++;
            if ((next & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        if (code < least || QChar::isSurrogate(code) || code > QChar::LastValidCodePoint)
            return false;
        if (QChar::requiresSurrogates(code)) {
            key->append(QChar(QChar::highSurrogate(code)));
            key->append(QChar(QChar::lowSurrogate(code)));
        } else {
            key->append(QChar(ushort(code)));
        }
    }
    return true;
}

// Reads the string that starts at json[at] == '"' and leaves at past its closing quote. With a key, it holds the
// string's text in UTF-16 exactly as the JSON parser stores it, so that two spellings of one key compare equal. False
// for a string that does not end, a \u escape that does not read, or (with a key) text the parser refuses.
bool readString(const QByteArray &json, int &at, QString *key)
{
    ++at;
    int chunkStart = at;
    const auto flush = [&](int end) {
        return !key || end <= chunkStart || appendUtf8(json.constData() + chunkStart, end - chunkStart, key);
    };
    while (at < json.size()) {
        const char c = json.at(at);
        if (c == '"') {
            if (!flush(at))
                return false;
            ++at;
            return true;
        }
        if (c != '\\') {
            ++at;
            continue;
        }
        if (!flush(at))
            return false;
        if (at + 1 >= json.size())
            return false;
        const char escape = json.at(at + 1);
        at += 2;
        if (escape == 'u') {
            if (at + 4 > json.size())
                return false;
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexValue(json.at(at + i));
                if (digit < 0)
                    return false;
                code = code * 16 + digit;
            }
            at += 4;
            if (key)
                key->append(QChar(ushort(code)));
        } else if (key) {
            static const QByteArray from("\"\\/bfnrt");
            static const char to[] = {'"', '\\', '/', '\b', '\f', '\n', '\r', '\t'};
            const int index = from.indexOf(escape);
            if (index >= 0) {
                key->append(QLatin1Char(to[index]));
            } else if (uchar(escape) < 0x80) {
                // The parser reads an escape it does not know as the character itself ("\?" is "?").
                key->append(QLatin1Char(escape));
            } else {
                // A byte past ASCII after a backslash: the parser reads it as a negative character and stores the
                // pair of code units that gives; the bytes that follow it must then start a character of their own.
                key->append(QChar(ushort(0xd7bf)));
                key->append(QChar(ushort(0xdf00 | uchar(escape))));
            }
        }
        chunkStart = at;
    }
    return false;
}

// The key as the parser reads it character by character: each surrogate that is not part of a pair is U+FFFD.
QString withLoneSurrogatesReplaced(const QString &key)
{
    QString characters = key;
    for (int i = 0; i < characters.size(); ++i) {
        const QChar c = characters.at(i);
        if (c.isHighSurrogate() && i + 1 < characters.size() && characters.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            characters[i] = QChar::ReplacementCharacter;
    }
    return characters;
}

} // namespace

namespace {

// The bytes the scan stops at; everything else (numbers, names, blanks, colons) is passed over in a tight loop. In an
// array a comma means nothing, so a list of numbers is passed over whole.
struct StopBytes
{
    bool inObject[256] {};
    bool inArray[256] {};
    constexpr StopBytes()
    {
        for (const char c : {'"', '{', '}', '[', ']'}) {
            inObject[uchar(c)] = true;
            inArray[uchar(c)] = true;
        }
        inObject[uchar(',')] = true;
    }
};
constexpr StopBytes kStopBytes;

// Whether eight bytes hold none of the bytes an array's scan stops at: a quote, a bracket or a brace. A list of
// points is most of a stroke, and is passed over eight bytes at a time.
bool arrayWordIsPlain(const char *bytes)
{
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kHighs = 0x8080808080808080ull;
    const auto hasZeroByte = [](quint64 v) { return ((v - kOnes) & ~v & kHighs) != 0; };
    quint64 word = 0;
    std::memcpy(&word, bytes, sizeof word);
    // Setting bit 5 turns '[' into '{' and ']' into '}', and no other byte into either.
    const quint64 folded = word | (kOnes * 0x20);
    return !hasZeroByte(word ^ (kOnes * '"')) && !hasZeroByte(folded ^ (kOnes * '{'))
        && !hasZeroByte(folded ^ (kOnes * '}'));
}

} // namespace

bool jsonHasDuplicateKeys(const QByteArray &json)
{
    // Keys of plain ASCII without escapes, nearly every key there is, are compared as runs of the
    // text, without decoding or allocating: their runs sit on one stack shared by all levels. Other
    // keys, and every key of an object with many of them, are compared decoded in a hash.
    constexpr int kMaxLinearKeys = 32;
    struct Level
    {
        bool isObject = false;
        bool expectsKey = false;
        bool hashed = false;
        int plainStart = 0; // this level's first entry on the plain-key stack
        QSet<QString> keys; // decoded keys written without an escape
        QSet<QString> escapedKeys; // decoded keys written with one
        QSet<QString> loneKeys; // escaped keys holding a lone surrogate, each read as a U+FFFD in its place
    };
    std::vector<Level> levels;
    levels.reserve(16);
    std::vector<std::pair<int, int>> plainKeys; // offset and length in the text
    plainKeys.reserve(64);
    const char *const data = json.constData();
    const int size = json.size();
    int at = 0;
    while (at < size) {
        const bool inArray = !levels.empty() && !levels.back().isObject;
        if (inArray) {
            while (at + 8 <= size && arrayWordIsPlain(data + at))
                at += 8;
        }
        const bool *stop = inArray ? kStopBytes.inArray : kStopBytes.inObject;
        while (at < size && !stop[uchar(data[at])])
            ++at;
        if (at == size)
            break;
        const char c = data[at];
        if (c == '"') {
            const bool isKey = !levels.empty() && levels.back().isObject && levels.back().expectsKey;
            const int start = at;
            // Most strings hold no escape: their end is the next quote. One with an escape is read with its rules.
            bool plain = true;
            int end = at + 1;
            while (end < size && data[end] != '"' && data[end] != '\\') {
                plain = plain && uchar(data[end]) < 0x80;
                ++end;
            }
            if (end < size && data[end] == '"') {
                at = end + 1;
            } else {
                plain = false;
                if (!readString(json, at, nullptr))
                    return false;
            }
            if (!isKey)
                continue;
            Level &level = levels.back();
            level.expectsKey = false;
            const int keyStart = start + 1;
            const int length = at - 1 - keyStart;
            if (plain && !level.hashed) {
                for (size_t i = size_t(level.plainStart); i < plainKeys.size(); ++i) {
                    if (plainKeys[i].second == length
                        && std::memcmp(data + plainKeys[i].first, data + keyStart, size_t(length)) == 0)
                        return true;
                }
                if (!level.keys.isEmpty() || !level.escapedKeys.isEmpty()) {
                    const QString key = QString::fromLatin1(data + keyStart, length);
                    if (level.keys.contains(key) || level.escapedKeys.contains(key))
                        return true;
                }
                plainKeys.emplace_back(keyStart, length);
                if (int(plainKeys.size()) - level.plainStart > kMaxLinearKeys) {
                    for (size_t i = size_t(level.plainStart); i < plainKeys.size(); ++i)
                        level.keys.insert(QString::fromLatin1(data + plainKeys[i].first, plainKeys[i].second));
                    plainKeys.resize(size_t(level.plainStart));
                    level.hashed = true;
                }
                continue;
            }
            QString key;
            int again = start;
            // A key the parser would refuse: so is the text.
            if (!readString(json, again, &key))
                return false;
            for (size_t i = size_t(level.plainStart); i < plainKeys.size(); ++i) {
                if (QLatin1String(data + plainKeys[i].first, plainKeys[i].second) == key)
                    return true;
            }
            // The parser keeps a key without escapes as its UTF-8 and one with an escape as UTF-16, and compares
            // two keys of one kind unit by unit, but a key of each kind character by character, where a lone
            // surrogate reads as U+FFFD: "\ud800" is then the same key as a raw U+FFFD, though not as "\udc00".
            const bool escaped = std::memchr(data + start + 1, '\\', size_t(again - start - 2)) != nullptr;
            if (!escaped) {
                if (level.keys.contains(key) || level.escapedKeys.contains(key) || level.loneKeys.contains(key))
                    return true;
                level.keys.insert(key);
                continue;
            }
            const QString asCharacters = withLoneSurrogatesReplaced(key);
            if (level.escapedKeys.contains(key) || level.keys.contains(asCharacters))
                return true;
            level.escapedKeys.insert(key);
            if (asCharacters != key)
                level.loneKeys.insert(asCharacters);
            continue;
        }
        switch (c) {
        case '{':
        case '[':
            if (int(levels.size()) >= kMaxDepth)
                return false;
            levels.push_back(Level {c == '{', c == '{', false, int(plainKeys.size()), {}, {}, {}});
            break;
        case '}':
        case ']':
            if (levels.empty())
                return false;
            plainKeys.resize(size_t(levels.back().plainStart));
            levels.pop_back();
            break;
        default: // ','
            if (!levels.empty() && levels.back().isObject)
                levels.back().expectsKey = true;
            break;
        }
        ++at;
    }
    return false;
}

namespace {

// Texts come from the network on the library's threads too: a flood of bad ones writes a line per interval.
RefusalLog &refusals()
{
    // Never destroyed: a timer of the application may still reach it while the process exits.
    static auto *log = new RefusalLog(QStringLiteral("json text refused"));
    return *log;
}

void refuse(const QString &kind, const QByteArray &json)
{
    refusals().refuse(kind, [&json] {
        // The head of the text is enough to tell where it came from.
        constexpr int kExcerptBytes = 200;
        // With its size: a QByteArray alone would be read up to its first NUL.
        return RefusalLog::printableExcerpt(
                   QString::fromUtf8(json.constData(), qMin(json.size(), kExcerptBytes)), kExcerptBytes)
            + QStringLiteral(" (%1 bytes)").arg(json.size());
    });
}

} // namespace

QJsonDocument parseJsonText(const QByteArray &json, QJsonParseError *error)
{
    if (json.contains('\0')) {
        refuse(QStringLiteral("a raw NUL byte"), json);
        if (error) {
            error->error = QJsonParseError::IllegalValue;
            error->offset = json.indexOf('\0');
        }
        return QJsonDocument();
    }
    if (jsonHasDuplicateKeys(json)) {
        refuse(QStringLiteral("an object holds one key twice"), json);
        if (error) {
            error->error = QJsonParseError::IllegalValue;
            error->offset = 0;
        }
        return QJsonDocument();
    }
    return QJsonDocument::fromJson(json, error);
}
