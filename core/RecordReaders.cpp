/*
 * Turns JSON values into record fields under one set of rules and logs values that do not fit. A
 * RecordReader holds a copy of one object; each read takes a key out, passes the value to the
 * readValue overload for the field's type and logs a Mismatch with the field's path. Absent and
 * null values pass without a log line. The readValue functions never log themselves, so a caller
 * that uses them directly has to act on the returned ValueFit.
 */
#include "core/RecordReaders.h"

#include "core/JsonStringVector.h"
#include "core/JsonText.h"
#include "core/LogMask.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>
#include <QtDebug>

#include <cmath>
#include <limits>

namespace RecordReaders {

namespace {

// The range test comes before any cast to int, because converting an out-of-range double is
// undefined. NaN fails the first comparison, as it is not equal to itself.
bool isWholeInt(double number)
{
    return std::trunc(number) == number && number >= double(std::numeric_limits<int>::min())
        && number <= double(std::numeric_limits<int>::max());
}

// Whole numbers beyond int range (long ids, millisecond times) keep their digits as text.
bool isWholeInt64(double number)
{
    // The upper bound is exclusive: 9223372036854775808 is 2^63, one more than the largest qint64,
    // and the largest qint64 itself has no exact double.
    return std::trunc(number) == number && number >= -9223372036854775808.0 && number < 9223372036854775808.0;
}

const char *kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return "null";
    case QJsonValue::Bool:
        return "a flag";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::String:
        return "a string";
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

} // namespace

ValueFit readValue(const QJsonValue &value, int &field)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return ValueFit::Absent;
    case QJsonValue::Null:
        field = 0;
        return ValueFit::Null;
    case QJsonValue::Double: {
        // 7.0 is read as 7, while 7.5 and 3000000000 both give 0 and a Mismatch.
        const double number = value.toDouble();
        field = isWholeInt(number) ? int(number) : 0;
        return isWholeInt(number) ? ValueFit::Read : ValueFit::Mismatch;
    }
    case QJsonValue::String: {
        bool ok = false;
        // Base 10 is fixed, so "010" is read as 10 and "0x10" is a Mismatch.
        const int number = value.toString().toInt(&ok, 10);
        field = ok ? number : 0;
        return ok ? ValueFit::Read : ValueFit::Mismatch;
    }
    default:
        field = 0;
        return ValueFit::Mismatch;
    }
}

// A field that takes one JSON kind only: absent leaves it, null and any other kind reset it.
template<typename T, typename Get> ValueFit readExact(const QJsonValue &value, T &field, QJsonValue::Type kind, Get get)
{
    // Undefined is tested first because it must leave the field, and so the record's default, as
    // it was.
    if (value.isUndefined())
        return ValueFit::Absent;
    if (value.type() == kind) {
        field = get(value);
        return ValueFit::Read;
    }
    field = T {};
    return value.isNull() ? ValueFit::Null : ValueFit::Mismatch;
}

ValueFit readValue(const QJsonValue &value, double &field)
{
    return readExact(value, field, QJsonValue::Double, [](const QJsonValue &v) { return v.toDouble(); });
}

ValueFit readValue(const QJsonValue &value, bool &field)
{
    return readExact(value, field, QJsonValue::Bool, [](const QJsonValue &v) { return v.toBool(); });
}

ValueFit readValue(const QJsonValue &value, QString &field)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return ValueFit::Absent;
    case QJsonValue::Null:
        field.clear();
        return ValueFit::Null;
    case QJsonValue::String:
        field = value.toString();
        return ValueFit::Read;
    case QJsonValue::Double: {
        qint64 number = 0;
        // A number such as 12345678901 becomes the text "12345678901", beyond int range but with
        // its digits kept. 1.5 falls through to "0".
        if (wholeNumberOf(value, number)) {
            field = QString::number(number);
            return ValueFit::Read;
        }
        field = QStringLiteral("0");
        return ValueFit::Mismatch;
    }
    default:
        field.clear();
        return ValueFit::Mismatch;
    }
}

bool wholeNumberOf(const QJsonValue &value, qint64 &number)
{
    // The parser keeps a whole number that fits 64 bits as an integer; going through double would change every
    // id above 2^53.
    const QVariant exact = value.toVariant();
    // This path returns integers without a detour through double. 9007199254740993, which is 2^53
    // + 1, would otherwise come back as 9007199254740992.
    if (exact.userType() == QMetaType::LongLong) {
        number = exact.toLongLong();
        return true;
    }
    // Strings are refused here, even when they hold digits. On false, number is left untouched.
    if (!value.isDouble() || !isWholeInt64(value.toDouble()))
        return false;
    number = qint64(value.toDouble());
    return true;
}

void logUnreadable(const QString &field, const QJsonValue &value, const char *expected, const char *readAs)
{
    qWarning("json field %s holds %s where %s is expected, read as %s", qUtf8Printable(field), kindOf(value), expected,
        readAs);
}

QJsonObject objectOf(const QJsonValue &value, const QString &field)
{
    if (value.isObject())
        return value.toObject();
    // Null and absent are ordinary ways to leave a record out, so only a value of another kind is
    // logged.
    if (!value.isUndefined() && !value.isNull())
        logUnreadable(field, value, "an object", "no keys");
    return {};
}

QJsonArray arrayOf(const QJsonValue &value, const QString &field)
{
    if (value.isArray())
        return value.toArray();
    if (!value.isUndefined() && !value.isNull())
        logUnreadable(field, value, "an array", "an empty list");
    return {};
}

const char *secretState(const QString &secret)
{
    return secret.isEmpty() ? "<empty>" : "<set>";
}

bool parseResponseObject(const QString &text, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        // The answer's text goes into the log, so it passes through maskSecrets first. The
        // caller's object is not changed on this path.
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(text)));
        return false;
    }
    object = document.object();
    return true;
}

} // namespace RecordReaders

using RecordReaders::logUnreadable;
using RecordReaders::readValue;
using RecordReaders::ValueFit;

// A value that is not an object gives an empty one, so later reads find each key absent and the
// fields keep their values.
RecordReader::RecordReader(const QJsonValue &value, const QString &recordPath)
    : m_object(RecordReaders::objectOf(value, recordPath))
    , m_path(recordPath)
{ }

void RecordReader::read(const char *key, QString &field)
{
    const QJsonValue value = take(key);
    // A mismatch leaves "0" for a number that is not whole and empty text for other kinds; the
    // emptiness of the field tells which one to log.
    if (readValue(value, field) == ValueFit::Mismatch)
        logUnreadable(fieldPath(key), value, "a text", field.isEmpty() ? "empty text" : "\"0\"");
}

void RecordReader::read(const char *key, int &field)
{
    const QJsonValue value = take(key);
    if (readValue(value, field) == ValueFit::Mismatch)
        logUnreadable(fieldPath(key), value, "a whole 32-bit number", "0");
}

void RecordReader::read(const char *key, double &field)
{
    const QJsonValue value = take(key);
    if (readValue(value, field) == ValueFit::Mismatch)
        logUnreadable(fieldPath(key), value, "a number", "0");
}

void RecordReader::read(const char *key, bool &field)
{
    const QJsonValue value = take(key);
    if (readValue(value, field) == ValueFit::Mismatch)
        logUnreadable(fieldPath(key), value, "true or false", "false");
}

void RecordReader::readTexts(const char *key, QVector<QString> &list)
{
    jsonArrayToStringVector(take(key), list, fieldPath(key));
}

RecordReader RecordReader::nested(const char *key)
{
    // The group is moved out of this reader into the new one, so a second call for the same key
    // gives a reader without keys. Its path grows by one step, as in ClassInfoEntity.cs_ts.
    return RecordReader(take(key), fieldPath(key));
}

QJsonValue RecordReader::take(const char *key)
{
    // For a missing key, QJsonObject::take returns an undefined value, which readValue reports as
    // Absent.
    return m_object.take(QLatin1String(key));
}

QString RecordReader::fieldPath(const char *key) const
{
    return m_path + QLatin1Char('.') + QLatin1String(key);
}
