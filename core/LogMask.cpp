#include "core/LogMask.h"

#include "core/TextCut.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <string_view>

namespace {

const QString kMask = QStringLiteral("***");

// Key names compare in lower case without separators: "sig_key", "sigKey" and "SIG-KEY" are one name.
QString normalisedKey(const QString &key)
{
    QString k = key.toLower();
    k.remove(QLatin1Char('_'));
    k.remove(QLatin1Char('-'));
    k.remove(QLatin1Char('.'));
    return k;
}

bool isSecretKey(const QString &key)
{
    const QString k = normalisedKey(key);
    if (k.isEmpty())
        return false;
    // Passwords and their hashes.
    if (k.contains(QLatin1String("password")) || k.contains(QLatin1String("passwd"))
        || k.contains(QLatin1String("pwd")))
        return true;
    // Tokens, signatures that log a user in, secrets.
    if (k.contains(QLatin1String("token")) || k.contains(QLatin1String("secret")) || k == QLatin1String("usersig"))
        return true;
    // Keys ("key", "sig_key", "appKey"), but not "keys", which names settings to fetch.
    if (k.endsWith(QLatin1String("key")))
        return true;
    // Verify and SMS codes; a bare "code" is an error or engine code and stays.
    if (k == QLatin1String("verify") || k.endsWith(QLatin1String("verifycode"))
        || k.endsWith(QLatin1String("verificationcode")) || k.endsWith(QLatin1String("smscode"))
        || k.endsWith(QLatin1String("authcode")) || k.endsWith(QLatin1String("checkcode"))
        || k.contains(QLatin1String("captcha")))
        return true;
    // Session cookies ("PHPSESSID", "JSESSIONID", "session").
    if (k.contains(QLatin1String("sessid")) || k.contains(QLatin1String("sessionid")) || k == QLatin1String("session"))
        return true;
    return false;
}

enum class Personal
{
    None,
    Phone,
    Email,
};

// Personal fields of the answers: a child's or parent's mobile and phone numbers and email.
Personal personalKind(const QString &key)
{
    const QString k = normalisedKey(key);
    // "micphone" names microphone settings.
    if (k.endsWith(QLatin1String("mobile")) || k.endsWith(QLatin1String("mobilenumber"))
        || ((k.endsWith(QLatin1String("phone")) || k.endsWith(QLatin1String("phonenumber")))
            && !k.contains(QLatin1String("micphone")))
        || k == QLatin1String("tel") || k.endsWith(QLatin1String("telephone")))
        return Personal::Phone;
    if (k.endsWith(QLatin1String("email")) || k == QLatin1String("mail"))
        return Personal::Email;
    return Personal::None;
}

// A number keeps its first 3 and last 4 digits; one too short to hide anything is masked whole.
QString maskPhone(const QString &value)
{
    QString digits;
    for (const QChar c : value) {
        if (c.isDigit())
            digits += c;
    }
    if (digits.size() < 8)
        return kMask;
    return digits.left(3) + QStringLiteral("****") + digits.right(4);
}

// An address keeps its domain only.
QString maskEmail(const QString &value)
{
    const int at = value.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || at == value.size() - 1)
        return kMask;
    return kMask + value.mid(at);
}

bool isMobileNumberText(const QString &text)
{
    static const QRegularExpression mobile(QStringLiteral("^1\\d{10}$"));
    return mobile.match(text).hasMatch();
}

// Students sign in with their mobile number: a user name may be one.
bool mayHoldMobile(const QString &key)
{
    const QString k = normalisedKey(key);
    return k == QLatin1String("username") || k == QLatin1String("possibleid");
}

// What a value of this key is logged as; a null text when the key is neither secret nor personal.
QString maskedValue(const QString &key, const QString &value)
{
    if (isSecretKey(key))
        return kMask;
    if (mayHoldMobile(key) && isMobileNumberText(value))
        return maskPhone(value);
    switch (personalKind(key)) {
    case Personal::Phone:
        return maskPhone(value);
    case Personal::Email:
        return maskEmail(value);
    case Personal::None:
        break;
    }
    return QString();
}

// Addresses anywhere in a text, also outside a named field.
QString maskEmailAddresses(const QString &text)
{
    static const QRegularExpression address(
        QStringLiteral(R"re([A-Za-z0-9._%+-]+(@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,}))re"));
    if (!text.contains(QLatin1Char('@')))
        return text;
    QString out = text;
    out.replace(address, kMask + QStringLiteral("\\1"));
    return out;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Full-width forms of ASCII (U+FF01-U+FF5E), as Chinese input methods type digits, and the ideographic space.
bool isFullWidthAscii(ushort u)
{
    return (u >= 0xFF01 && u <= 0xFF5E) || u == 0x3000;
}

// PCRE's \h: the blanks that may group the digits of a number, the no-break and ideographic spaces among them.
bool isHorizontalSpace(ushort u)
{
    return u == ' ' || u == '\t' || u == 0x00A0 || u == 0x1680 || u == 0x180E || (u >= 0x2000 && u <= 0x200A)
        || u == 0x202F || u == 0x205F || u == 0x3000;
}

// Where the digits of a mainland mobile number written from position i end, or -1: 1, a digit 3-9 and nine more,
// grouped 3-4-4 by at most a blank, a dash or dot, and a blank. Whatever stands beside it may be a letter or a sign,
// but not another digit: a longer run is an order number or an id. The same rule as the expression below, so the
// quick check lets through every text the expression would change.
int mainlandNumberEnd(const QChar *chars, int size, int i)
{
    if (i + 2 >= size || chars[i] != QLatin1Char('1') || (i > 0 && isAsciiDigit(chars[i - 1])))
        return -1;
    const ushort second = chars[i + 1].unicode();
    if (second < '3' || second > '9' || !isAsciiDigit(chars[i + 2]))
        return -1;
    int at = i + 3;
    for (int group = 0; group < 2; ++group) {
        if (at < size && isHorizontalSpace(chars[at].unicode()))
            ++at;
        if (at < size && (chars[at] == QLatin1Char('-') || chars[at] == QLatin1Char('.')))
            ++at;
        if (at < size && isHorizontalSpace(chars[at].unicode()))
            ++at;
        for (int digit = 0; digit < 4; ++digit, ++at) {
            if (at >= size || !isAsciiDigit(chars[at]))
                return -1;
        }
    }
    return at < size && isAsciiDigit(chars[at]) ? -1 : at;
}

// Whether a text may hold a mobile number written as such: a '+', a mainland number as above, or full-width
// characters, which take the full rules. Ids, times and colours rarely do, so most messages skip the expression.
bool mayHoldPhoneNumber(const QString &text)
{
    const QChar *chars = text.constData();
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        const ushort u = chars[i].unicode();
        if (u == '+' || isFullWidthAscii(u))
            return true;
        if (mainlandNumberEnd(chars, size, i) >= 0)
            return true;
    }
    return false;
}

// The text with full-width forms as their ASCII characters, one unit for one, so positions stay.
QString asciiForms(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (u == 0x3000)
            c = QLatin1Char(' ');
        else if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(ushort(u - 0xFF01 + 0x21));
    }
    return out;
}

// Whether the characters from begin to end lie in a hash or an id: a run of at least 32 hexadecimal digits (an MD5
// or longer, as downloaded files are named) or a UUID (a message's id), in which eleven digits are chance, not a
// number anyone wrote.
bool insideHash(const QString &text, int begin, int end)
{
    const auto isHex = [](QChar c) {
        const ushort u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    };
    const auto isHexOrDash = [&isHex](QChar c) { return isHex(c) || c == QLatin1Char('-'); };
    for (int i = begin; i < end; ++i) {
        if (!isHexOrDash(text.at(i)))
            return false;
    }
    int runBegin = begin;
    int runEnd = end;
    while (runBegin > 0 && isHexOrDash(text.at(runBegin - 1)))
        --runBegin;
    while (runEnd < text.size() && isHexOrDash(text.at(runEnd)))
        ++runEnd;
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}"));
    auto ids = uuid.globalMatch(text.midRef(runBegin, runEnd - runBegin));
    while (ids.hasNext()) {
        const QRegularExpressionMatch id = ids.next();
        if (runBegin + id.capturedStart() <= begin && runBegin + id.capturedEnd() >= end)
            return true;
    }
    for (int i = begin; i < end; ++i) {
        if (!isHex(text.at(i)))
            return false;
    }
    while (begin > 0 && isHex(text.at(begin - 1)))
        --begin;
    while (end < text.size() && isHex(text.at(end)))
        ++end;
    return end - begin >= 32;
}

// Mobile numbers in free text: mainland numbers (1, a digit 3-9 and nine more, grouped 3-4-4 or not by
// blanks, dashes or dots) whatever letter or sign stands beside them ("tel13812345678", "86-138..."), and
// international numbers written with their '+' and country code, in ASCII or full-width digits. A longer
// run of digits is no such number, nor are digits inside a hash. An international number may follow a JSON escape (the
// "\n" of a chat line).
QString maskPhoneNumbers(const QString &text)
{
    if (!mayHoldPhoneNumber(text))
        return text;
    static const QRegularExpression number(QStringLiteral(
        R"re((?<!\d)1[3-9]\d(?:\h?[-.]?\h?\d{4}){2}(?!\d)|(?:(?<![\w+.-])|(?<=\\[nrt]))\+\d{1,3}(?:[ .-]?\(?\d+\)?){1,5}(?!\w|[.-]\d))re"));
    const bool fullWidth
        = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isFullWidthAscii(c.unicode()); });
    const QString ascii = fullWidth ? asciiForms(text) : text;
    QString out;
    int last = 0;
    auto it = number.globalMatch(ascii);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        int digits = 0;
        for (const QChar c : m.capturedRef())
            digits += c.isDigit() ? 1 : 0;
        // E.164 numbers hold at most 15 digits; fewer than 8 is no telephone number.
        if (digits < 8 || digits > 15 || insideHash(ascii, m.capturedStart(), m.capturedEnd()))
            continue;
        out += text.midRef(last, m.capturedStart() - last);
        out += maskPhone(m.captured());
        last = m.capturedEnd();
    }
    if (last == 0)
        return text;
    out += text.midRef(last);
    return out;
}

// JSON members "key":"value" and "key":number. Group 1 is the key, 2 a text value, 3 a number.
const QRegularExpression &jsonMember()
{
    static const QRegularExpression re(
        QStringLiteral(R"re("((?:[^"\\]|\\.)*)"\s*:\s*(?:"((?:[^"\\]|\\.)*)"|(-?\d[\d.eE+-]*)))re"));
    return re;
}

// The same members in JSON that is itself the text of a JSON string value (\"key\":\"value\").
const QRegularExpression &escapedJsonMember()
{
    static const QRegularExpression re(
        QStringLiteral(R"re(\\"((?:[^"\\]|\\\\)*)\\"\s*:\s*(?:\\"((?:[^"\\]|\\\\)*)\\"|(-?\d[\d.eE+-]*)))re"));
    return re;
}

QString maskJsonMembers(const QString &text, const QRegularExpression &member, const QString &quote)
{
    QString out;
    int last = 0;
    auto it = member.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const bool isText = m.capturedStart(2) >= 0;
        if (isText && m.capturedLength(2) == 0)
            continue; // an empty value tells that it is not set
        const int group = isText ? 2 : 3;
        const QString masked = maskedValue(m.captured(1), m.captured(group));
        if (masked.isNull())
            continue;
        out += text.midRef(last, m.capturedStart(group) - last);
        // A number becomes a text, in the quoting of the surrounding JSON.
        out += isText ? masked : quote + masked + quote;
        last = m.capturedEnd(group);
    }
    if (last == 0)
        return text;
    out += text.midRef(last);
    return out;
}

// Where a value written after "key=" or "key:" ends: the separators of query strings, form
// bodies, cookie headers and brace lists, and blank space.
bool endsPlainValue(QChar c)
{
    return c.isSpace() || c == QLatin1Char('&') || c == QLatin1Char(',') || c == QLatin1Char(';')
        || c == QLatin1Char('}') || c == QLatin1Char(']') || c == QLatin1Char(')') || c == QLatin1Char('#')
        || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') || c == QLatin1Char('>')
        || c == QLatin1Char('\\');
}

// key=value (query strings, form bodies, cookies) and key:value (brace lists, "name: value" texts).
QString maskPlainPairs(const QString &text)
{
    // The key must not follow a letter or a quote, so JSON keys and parts of longer words are left alone.
    static const QRegularExpression pair(QStringLiteral(R"re((?<![\w."\\-])([A-Za-z][\w.-]*)[ \t]*[:=][ \t]*)re"));
    QString out;
    int last = 0;
    auto it = pair.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < last)
            continue;
        const QString key = m.captured(1);
        if (!isSecretKey(key) && personalKind(key) == Personal::None && !mayHoldMobile(key))
            continue;
        int start = m.capturedEnd();
        int end = start;
        const QChar quote = start < text.size() ? text.at(start) : QChar();
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            // A quoted value, as qDebug() writes texts: mask what lies between the quotes.
            ++start;
            end = start;
            while (end < text.size() && text.at(end) != quote) {
                if (text.at(end) == QLatin1Char('\\'))
                    ++end;
                ++end;
            }
            end = qMin(end, int(text.size()));
        } else {
            while (end < text.size() && !endsPlainValue(text.at(end)))
                ++end;
        }
        if (end == start)
            continue; // an empty value tells that it is not set
        const QString masked = maskedValue(key, text.mid(start, end - start));
        if (masked.isNull())
            continue; // a user name that is no mobile number
        out += text.midRef(last, start - last);
        out += masked;
        last = end;
    }
    if (last == 0)
        return text;
    out += text.midRef(last);
    return out;
}

// Whether any of the rules above can change the text. Every key they act on holds one of these
// fragments once lower-cased and stripped of '_', '-' and '.', and an address holds '@'; a key is a
// run of the text, so folding the whole text keeps its folded form as a run. Most classroom
// messages hold none of them and skip the regular expressions, which cost far more than a parse.
bool mayNeedMasking(const QString &text)
{
    static const char *const kFragments[] = {"pwd", "passw", "token", "secret", "sig", "key", "verify", "code",
        "captcha", "sess", "mobile", "phone", "tel", "mail", "username", "possibleid"};
    // Folded on the stack for texts of message size; a log line must not cost an allocation here.
    QVarLengthArray<char, 2048> folded(text.size());
    char *out = folded.data();
    int length = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Lower-casing beyond ASCII can yield an ASCII letter (U+212A is a K): such texts take the full rules.
        if (u >= 0x80 || u == '@')
            return true;
        if (u == '_' || u == '-' || u == '.')
            continue;
        out[length++] = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
    }
    const std::string_view view(out, size_t(length));
    for (const char *fragment : kFragments) {
        if (view.find(fragment) != std::string_view::npos)
            return true;
    }
    return false;
}

// Characters of a word, number or address: one cut at its end is dropped whole.
bool continuesCutWord(QChar c)
{
    const ushort u = c.unicode();
    return (u < 0x80
               && (c.isLetterOrNumber() || u == '_' || u == '@' || u == '.' || u == '%' || u == '+' || u == '-'
                   || u == '\\'))
        || isFullWidthAscii(u);
}

bool isDigitOfAnyWidth(QChar c)
{
    return isAsciiDigit(c) || (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19);
}

// What may stand between the groups of a number ("138 - 1234", "(010) 5555").
bool isGroupSeparator(QChar c)
{
    const ushort u = c.unicode();
    return isHorizontalSpace(u) || u == '(' || u == ')' || u == '-' || u == '.';
}

// Drops the word cut at the end of the text, and the rest of a grouped number ("138 1234") before it.
void dropCutTail(QString &text)
{
    int end = int(text.size());
    for (;;) {
        while (end > 0 && continuesCutWord(text.at(end - 1)))
            --end;
        int separators = end;
        while (separators > 0 && end - separators < 3 && isGroupSeparator(text.at(separators - 1)))
            --separators;
        if (separators == end || separators == 0 || !isDigitOfAnyWidth(text.at(separators - 1)))
            break;
        end = separators;
    }
    text.truncate(end);
}

// What closes the JSON strings left open at the end of the text: the outer one, and a string of JSON written inside it.
QString openStringsClosing(const QString &text)
{
    bool outer = false;
    bool inner = false;
    const int size = int(text.size());
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (!outer) {
            outer = c == QLatin1Char('"');
            inner = false;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < size && text.at(i + 1) == QLatin1Char('"'))
                inner = !inner;
            ++i;
        } else if (c == QLatin1Char('"')) {
            outer = false;
        }
    }
    QString closing;
    if (outer && inner)
        closing += QStringLiteral("\\\"");
    if (outer)
        closing += QLatin1Char('"');
    return closing;
}

} // namespace

QString maskedExcerpt(const QString &text, int maxChars)
{
    if (text.size() <= maxChars)
        return maskSecrets(text);
    QString head = leftWhole(text, qMax(0, maxChars));
    dropCutTail(head);
    // A secret's value left open is still found by its key once its string is closed.
    const QString closing = openStringsClosing(head);
    QString masked = maskSecrets(head + closing);
    if (!closing.isEmpty() && masked.endsWith(closing))
        masked.chop(closing.size());
    return masked + QStringLiteral(" [... %1 characters in all]").arg(text.size());
}

QString maskMobileNumber(const QString &text)
{
    return isMobileNumberText(text) ? maskPhone(text) : text;
}

QString maskSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    if (!mayNeedMasking(text))
        return maskPhoneNumbers(text);
    QString masked = maskJsonMembers(text, jsonMember(), QStringLiteral("\""));
    masked = maskJsonMembers(masked, escapedJsonMember(), QStringLiteral("\\\""));
    return maskPhoneNumbers(maskEmailAddresses(maskPlainPairs(masked)));
}
