/*
 * Gives tests readable access to a received request. Header, cookie and query lookups work on the
 * raw fields at each call, while form fields and multipart parts exist only after decodeBody() has
 * run on complete headers and body. Url-encoded queries and bodies share one decoder, and requests
 * and parts share one header search.
 */
#include "tests/support/httpserver/HttpRecordedRequest.h"

#include <QUrl>

namespace {

QByteArray findHeader(const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &name)
{
    for (const auto &h : headers) {
        // The first of several headers with the same name wins.
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// The value of one parameter of a header such as Content-Disposition or Content-Type.
QByteArray headerParameter(const QByteArray &value, const QByteArray &parameter)
{
    const QList<QByteArray> pieces = value.split(';');
    for (QByteArray piece : pieces) {
        piece = piece.trimmed();
        // In form-data; name="a" the first piece has no equals sign and is skipped; the second
        // gives a without its quotes.
        const int eq = piece.indexOf('=');
        if (eq < 0 || piece.left(eq).trimmed().compare(parameter, Qt::CaseInsensitive) != 0)
            continue;
        QByteArray v = piece.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return QByteArray();
}

// Splits before decoding, so an encoded %26 or %3D stays inside its key or value. An item without
// an equals sign becomes a key with an empty value.
QList<QPair<QString, QString>> decodePairs(const QString &encoded)
{
    QList<QPair<QString, QString>> pairs;
    if (encoded.isEmpty())
        return pairs;
    for (const QString &item : encoded.split(QLatin1Char('&'))) {
        const int eq = item.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? item : item.left(eq);
        const QString value = eq < 0 ? QString() : item.mid(eq + 1);
        auto decode = [](QString text) {
            // Plus signs are replaced before percent-decoding; the other way round, an encoded %2B
            // would end up as a space.
            text.replace(QLatin1Char('+'), QLatin1Char(' '));
            return QUrl::fromPercentEncoding(text.toLatin1());
        };
        pairs.append({decode(key), decode(value)});
    }
    return pairs;
}

// Walks from delimiter to delimiter; pos is at the start of one at the top of each pass. Text
// ahead of the first delimiter is ignored.
QList<HttpRecordedPart> splitMultipart(const QByteArray &body, const QByteArray &boundary)
{
    QList<HttpRecordedPart> parts;
    const QByteArray delimiter = "--" + boundary;
    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        // The line break before a delimiter belongs to the delimiter, so searching for both keeps
        // it out of the part's body. A last part without a following delimiter is not returned.
        const int next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(pos, next - pos);
        const int headEnd = raw.indexOf("\r\n\r\n");
        HttpRecordedPart part;
        const QByteArray head = headEnd < 0 ? raw : raw.left(headEnd);
        part.body = headEnd < 0 ? QByteArray() : raw.mid(headEnd + 4);
        for (const QByteArray &line : head.split('\n')) {
            const QByteArray l = line.endsWith('\r') ? line.left(line.size() - 1) : line;
            const int colon = l.indexOf(':');
            if (colon > 0)
                part.headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
        }
        parts.append(part);
        // Skips only the line break, which leaves pos on the delimiter the next pass expects.
        pos = next + 2;
    }
    return parts;
}

} // namespace

QByteArray HttpRecordedPart::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

QString HttpRecordedPart::name() const
{
    return QString::fromUtf8(headerParameter(header("Content-Disposition"), "name"));
}

QString HttpRecordedPart::fileName() const
{
    return QString::fromUtf8(headerParameter(header("Content-Disposition"), "filename"));
}

QByteArray HttpRecordedPart::contentType() const
{
    return header("Content-Type");
}

QByteArray HttpRecordedRequest::header(const QByteArray &name) const
{
    return findHeader(headers, name);
}

bool HttpRecordedRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<QPair<QString, QString>> HttpRecordedRequest::queryItems() const
{
    return decodePairs(query);
}

QString HttpRecordedRequest::queryValue(const QString &key) const
{
    for (const auto &item : queryItems()) {
        if (item.first == key)
            return item.second;
    }
    return QString();
}

QString HttpRecordedRequest::formValue(const QString &key) const
{
    // Url-encoded fields come first, then parts without a file name. An uploaded file therefore
    // gives an empty value here, though hasFormField reports it.
    for (const auto &item : formFields) {
        if (item.first == key)
            return item.second;
    }
    for (const auto &part : parts) {
        if (part.name() == key && part.fileName().isEmpty())
            return QString::fromUtf8(part.body);
    }
    return QString();
}

bool HttpRecordedRequest::hasFormField(const QString &key) const
{
    for (const auto &item : formFields) {
        if (item.first == key)
            return true;
    }
    for (const auto &part : parts) {
        if (part.name() == key)
            return true;
    }
    return false;
}

QByteArray HttpRecordedRequest::cookie(const QByteArray &name) const
{
    for (QByteArray item : header("Cookie").split(';')) {
        item = item.trimmed();
        const int eq = item.indexOf('=');
        // Cookie names are compared with case, unlike header names. The value runs from the first
        // equals sign, so a=b=c gives b=c.
        if (eq > 0 && item.left(eq) == name)
            return item.mid(eq + 1);
    }
    return QByteArray();
}

void HttpRecordedRequest::decodeBody()
{
    // Cleared first so that a repeated call replaces the earlier result; with other media types
    // both lists stay empty.
    formFields.clear();
    parts.clear();
    const QByteArray contentType = header("Content-Type");
    const QByteArray mediaType = contentType.split(';').first().trimmed().toLower();
    if (mediaType == "application/x-www-form-urlencoded") {
        // Latin-1 maps each byte to one character and back, so decodePairs sees the body's bytes
        // unchanged before reading them as UTF-8.
        formFields = decodePairs(QString::fromLatin1(body));
    } else if (mediaType.startsWith("multipart/")) {
        const QByteArray boundary = headerParameter(contentType, "boundary");
        if (!boundary.isEmpty())
            parts = splitMultipart(body, boundary);
    }
}
