#include "protocol/DrawUnitData.h"

#include "core/RecordReaders.h"
#include "protocol/ImMsg.h"
#include "protocol/PayloadReaders.h"

#include <QJsonDocument>

QJsonObject DrawObjectDetail::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("version"), version);
    object.insert(QStringLiteral("element"), element.toJson());
    return object;
}

QString DrawObjectDetail::toJsonString() const
{
    return QString::fromUtf8(QJsonDocument(toJson()).toJson(QJsonDocument::Compact));
}

void DrawObjectDetail::fromJson(const QJsonValue &value, DrawObjectDetail &detail)
{
    RecordReader in(value, QStringLiteral("DrawObjectDetail"));
    in.read("version", detail.version);
    const QJsonValue element = in.take("element");
    if (!element.isUndefined())
        DrawObjectElement::fromJson(element, detail.element);
}

bool DrawObjectDetail::fromJsonString(const QString &text, DrawObjectDetail &detail)
{
    QJsonObject object;
    if (!ImMsgParsing::parseObject(text, object))
        return false;
    fromJson(object, detail);
    return true;
}
