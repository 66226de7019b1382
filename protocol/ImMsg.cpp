#include "protocol/ImMsg.h"

#include "core/JsonText.h"
#include "core/LogMask.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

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
            "parse json error:%d, json:%s", int(error.error), maskSecrets(text).toUtf8().constData());
        return false;
    }
    object = document.object();
    return true;
}

ParsedMsg parseMsg(const QString &text)
{
    struct Last
    {
        QString text;
        ParsedMsg parsed;
    };
    // Messages are received on the GUI thread; the last one is kept there, in a holder never deleted because
    // messages may still be read while the program's statics go.
    static Last *const last = new Last;
    const QCoreApplication *app = QCoreApplication::instance();
    const bool keeps = app && QThread::currentThread() == app->thread();
    // A copy shares the text's data, and the kept copy keeps that data from being freed or changed in place: the
    // same data is the same text.
    if (keeps && !last->text.isNull() && last->text.isSharedWith(text))
        return last->parsed;
    ParsedMsg parsed;
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(text.toUtf8(), &error);
    parsed.error = int(error.error);
    if (error.error == QJsonParseError::NoError) {
        parsed.object = document.object();
        ImMsgHeader::fromJson(parsed.object, parsed.header);
    }
    if (keeps) {
        last->text = text;
        last->parsed = parsed;
    }
    return parsed;
}

} // namespace ImMsgParsing
