#include "protocol/ImMsg.h"

#include "core/JsonText.h"
#include "core/LogMask.h"
#include "protocol/StrokeMessageReader.h"

#include <QDebug>

namespace ImMsgParsing {

bool acceptsSize(qint64 size, const char *transport)
{
    if (size <= kMaxMessageSize)
        return true;
    qWarning("%s message of %lld bytes dropped, longer than the limit of %d.", transport, size, kMaxMessageSize);
    return false;
}

bool parseObject(const QString &text, QJsonObject &object)
{
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote() << QString::asprintf(
            "parse json error:%d, json:%s", int(error.error), maskedExcerpt(text).toUtf8().constData());
        return false;
    }
    object = document.object();
    return true;
}

namespace {
// The innermost lent parse of this thread.
thread_local const LentParse *t_lent = nullptr;
} // namespace

LentParse::LentParse(const QString &text, const ParsedMsg &parsed)
    : m_text(text)
    , m_parsed(parsed)
    , m_outer(t_lent)
{
    t_lent = this;
}

LentParse::~LentParse()
{
    t_lent = m_outer;
}

const ParsedMsg *LentParse::find(const QString &text)
{
    // A copy shares the text's data, and the lender's text keeps that data from being freed or changed in place:
    // the same data is the same text.
    for (const LentParse *lent = t_lent; lent; lent = lent->m_outer) {
        if (!lent->m_text.isNull() && lent->m_text.isSharedWith(text))
            return &lent->m_parsed;
    }
    return nullptr;
}

ParsedMsg parseMsg(const QString &text)
{
    if (const ParsedMsg *lent = LentParse::find(text))
        return *lent;
    ParsedMsg parsed;
    DrawUnitEntity stroke;
    if (StrokeMessageReader::read(text, parsed.header, stroke)) {
        parsed.stroke = std::move(stroke);
        return parsed;
    }
    parsed.header = ImMsgHeader();
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    parsed.error = int(error.error);
    if (error.error == QJsonParseError::NoError) {
        parsed.object = document.object();
        ImMsgHeader::fromJson(parsed.object, parsed.header);
    }
    return parsed;
}

} // namespace ImMsgParsing
