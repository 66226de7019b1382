/*
 * Builds and reads the drawing document that a stroke message carries as text. Writing goes from
 * element to object to compact text; reading takes the same path backwards and shares its parser
 * with whole messages.
 */
#include "protocol/DrawUnitData.h"

#include "core/RecordReaders.h"
#include "protocol/ImMsg.h"
#include "protocol/PayloadReaders.h"

#include <QJsonDocument>

QJsonObject DrawObjectDetail::toJson() const
{
    QJsonObject object;
    // A new detail holds 0 here, not kVersion, and 0 is what goes out unless its builder sets it.
    // QJsonObject sorts its keys, so "element" comes first in the text despite the order of these
    // inserts.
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
    // Looked up in place: a record reader would take the keys out of a copy of the whole stroke.
    const QString record = QStringLiteral("DrawObjectDetail");
    const QJsonObject object = RecordReaders::objectOf(value, record);
    PayloadFields::read(object, record, "version", detail.version);
    const QJsonValue element = object.value(QLatin1String("element"));
    // A missing key leaves the element as it was. An explicit null is not undefined, so it is
    // still handed on.
    if (!element.isUndefined())
        DrawObjectElement::fromJson(element, detail.element);
}

bool DrawObjectDetail::fromJsonString(const QString &text, DrawObjectDetail &detail)
{
    QJsonObject object;
    if (!ImMsgParsing::parseObject(text, object))
        return false;
    // True only says that the text parsed: "[]" gives an empty object, so the element keeps its
    // old values and the answer is still true.
    fromJson(object, detail);
    return true;
}
