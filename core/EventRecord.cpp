/*
 * Collects an event's attributes as ready JSON text and hands the finished record body to the
 * event log. Each adder turns its value into JSON, appends it through one shared helper and
 * returns the record, so calls can be chained. The body carries no outer braces, because the log
 * adds them together with the timestamp. Building the body changes nothing, so a record can be
 * read or written more than once.
 */
#include "core/EventRecord.h"

#include "core/DottingLog.h"
#include "core/JsonText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

struct Escape
{
    char16_t plain;
    const char *escaped;
};

// JSON's short escapes; other control characters take the \u form.
constexpr Escape kEscapes[]
    = {{u'"', "\\\""}, {u'\\', "\\\\"}, {u'\b', "\\b"}, {u'\f', "\\f"}, {u'\n', "\\n"}, {u'\r', "\\r"}, {u'\t', "\\t"}};

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const auto found = std::find_if(
            std::begin(kEscapes), std::end(kEscapes), [c](const Escape &e) { return e.plain == c.unicode(); });
        if (found != std::end(kEscapes))
            out += QLatin1String(found->escaped);
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace

EventRecord::EventRecord(int id, const QString &name)
    : m_id(id)
    , m_name(name)
{ }

void EventRecord::addMember(const QString &key, const QString &jsonValue)
{
    // The value must already be valid JSON, as it is joined on unchecked. Keys are not compared,
    // so one added twice appears twice.
    if (!m_attributes.isEmpty())
        m_attributes += QLatin1Char(',');
    m_attributes += quoted(key) + QLatin1Char(':') + jsonValue;
}

EventRecord &EventRecord::text(const QString &key, const QString &value)
{
    addMember(key, quoted(value));
    return *this;
}

EventRecord &EventRecord::id(const QString &key, const QString &value)
{
    // Digits only, with no sign or leading zero: what reads back as the same id.
    bool numeric = !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    // Twenty digits can overflow qint64; toLongLong then clears the flag and the id stays text.
    const qint64 number = numeric ? value.toLongLong(&numeric) : 0;
    // "42" reads back the same and goes in bare; "007" gives 7, which prints as "7", so it is
    // quoted to keep its zeros.
    if (numeric && QString::number(number) == value)
        return this->number(key, number);
    return text(key, value);
}

EventRecord &EventRecord::number(const QString &key, qint64 value)
{
    addMember(key, QString::number(value));
    return *this;
}

EventRecord &EventRecord::numberText(const QString &key, const QString &digits)
{
    // Digits go in as text so that a quint64 above the qint64 range keeps its value rather than
    // turning negative.
    addMember(key, digits);
    return *this;
}

EventRecord &EventRecord::number(const QString &key, double value)
{
    // JSON has no NaN or infinity.
    if (!std::isfinite(value))
        addMember(key, QStringLiteral("null"));
    else
        addMember(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
    return *this;
}

EventRecord &EventRecord::json(const QString &key, const QString &rawJson)
{
    // Only a well-formed list or object goes in as it is; anything else would break the record.
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(rawJson.toUtf8(), &error);
    // Written as given: re-serialising would sort the members of an object.
    if (error.error == QJsonParseError::NoError && !doc.isNull())
        addMember(key, rawJson.trimmed());
    else
        addMember(key, quoted(rawJson));
    return *this;
}

QString EventRecord::body() const
{
    QString body
        = QStringLiteral("\"event_id\":") + QString::number(m_id) + QStringLiteral(",\"event_name\":") + quoted(m_name);
    // Without attributes the member is left out altogether, not written as an empty object.
    if (!m_attributes.isEmpty())
        body += QStringLiteral(",\"attribute\":{") + m_attributes + QLatin1Char('}');
    return body;
}

void EventRecord::write() const
{
    DottingLog::instance()->write(body());
}
