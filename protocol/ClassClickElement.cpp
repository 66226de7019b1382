/*
 * Converts a courseware interaction to and from JSON. The page's message travels in data as one
 * plain string and is not parsed here, so its inner format can change without touching these two
 * methods.
 */
#include "protocol/ClassClickElement.h"

#include "core/RecordReaders.h"

QJsonObject ClassClickElement::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("mtlid"), mtlid);
    object.insert(QStringLiteral("prePage"), prePage);
    object.insert(QStringLiteral("toPage"), toPage);
    object.insert(QStringLiteral("data"), data);
    return object;
}

void ClassClickElement::fromJson(const QJsonValue &value, ClassClickElement &data)
{
    RecordReader in(value, QStringLiteral("ClassClickElement"));
    in.read("classid", data.classid);
    in.read("mtlid", data.mtlid);
    in.read("prePage", data.prePage);
    in.read("toPage", data.toPage);
    in.read("data", data.data);
}
