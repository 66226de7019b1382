#include "protocol/DrawUnitData.h"

#include "core/RecordReaders.h"
#include "protocol/ImMsg.h"
#include "protocol/PayloadReaders.h"

#include <QJsonDocument>

QJsonObject DrawObjectElement::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("page"), page);
    object.insert(QStringLiteral("type"), type);
    object.insert(QStringLiteral("size"), size);
    object.insert(QStringLiteral("color"), color);
    object.insert(QStringLiteral("ptArray"), PayloadReaders::toJsonArray(ptArray));
    object.insert(QStringLiteral("isFill"), isFill);
    return object;
}

void DrawObjectElement::fromJson(const QJsonValue &value, DrawObjectElement &element)
{
    RecordReader in(value, QStringLiteral("DrawObjectElement"));
    in.read("page", element.page);
    in.read("type", element.type);
    in.read("size", element.size);
    in.read("color", element.color);
    PayloadReaders::readIntList(in, "ptArray", element.ptArray);
    in.read("isFill", element.isFill);
}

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

QJsonObject DrawUnitData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("objecttype"), objecttype);
    object.insert(QStringLiteral("atPage"), atPage);
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("mtlid"), mtlid);
    object.insert(QStringLiteral("objectdetail"), objectdetail);
    return object;
}

void DrawUnitData::fromJson(const QJsonValue &value, DrawUnitData &data)
{
    RecordReader in(value, QStringLiteral("DrawUnitData"));
    in.read("objecttype", data.objecttype);
    in.read("atPage", data.atPage);
    in.read("classid", data.classid);
    in.read("mtlid", data.mtlid);
    in.read("objectdetail", data.objectdetail);
}
