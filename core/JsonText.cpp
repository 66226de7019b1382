#include "core/JsonText.h"

#include <QDebug>
#include <QSet>
#include <QString>
#include <QVector>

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

// Reads the string that starts at json[at] == '"' and leaves at past its closing quote. With a key, it holds the
// string's text. False for a string that does not end or a \u escape that does not read.
bool readString(const QByteArray &json, int &at, QString *key)
{
    ++at;
    int chunkStart = at;
    const auto flush = [&](int end) {
        if (key && end > chunkStart)
            key->append(QString::fromUtf8(json.constData() + chunkStart, end - chunkStart));
    };
    while (at < json.size()) {
        const char c = json.at(at);
        if (c == '"') {
            flush(at);
            ++at;
            return true;
        }
        if (c != '\\') {
            ++at;
            continue;
        }
        flush(at);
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
            // The JSON parser reads an escape it does not know as the character itself ("\?" is "?"),
            // so the key is compared as it will be stored.
            key->append(index < 0 ? QLatin1Char(escape) : QLatin1Char(to[index]));
        }
        chunkStart = at;
    }
    return false;
}

} // namespace

bool jsonHasDuplicateKeys(const QByteArray &json)
{
    struct Level
    {
        bool isObject = false;
        bool expectsKey = false;
        QSet<QString> keys;
    };
    QVector<Level> levels;
    int at = 0;
    while (at < json.size()) {
        const char c = json.at(at);
        if (c == '"') {
            const bool isKey = !levels.isEmpty() && levels.last().isObject && levels.last().expectsKey;
            QString key;
            if (!readString(json, at, isKey ? &key : nullptr))
                return false;
            if (isKey) {
                Level &level = levels.last();
                if (level.keys.contains(key))
                    return true;
                level.keys.insert(key);
                level.expectsKey = false;
            }
            continue;
        }
        switch (c) {
        case '{':
        case '[':
            if (levels.size() >= kMaxDepth)
                return false;
            levels.append(Level {c == '{', c == '{', {}});
            break;
        case '}':
        case ']':
            if (levels.isEmpty())
                return false;
            levels.removeLast();
            break;
        case ',':
            if (!levels.isEmpty() && levels.last().isObject)
                levels.last().expectsKey = true;
            break;
        default:
            break;
        }
        ++at;
    }
    return false;
}

QJsonDocument parseJsonText(const QByteArray &json, QJsonParseError *error)
{
    if (jsonHasDuplicateKeys(json)) {
        qWarning("json text refused: an object holds one key twice");
        if (error) {
            error->error = QJsonParseError::IllegalValue;
            error->offset = 0;
        }
        return QJsonDocument();
    }
    return QJsonDocument::fromJson(json, error);
}
