/*
 * Converts the material change to and from JSON. The kind is written as the bare number, 1 for H5
 * courseware, and is read back without being interpreted here.
 */
#include "protocol/ClassMaterialSwitch.h"

#include "core/RecordReaders.h"

QJsonObject ClassMaterialSwitch::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("mtlid"), mtlid);
    object.insert(QStringLiteral("type"), type);
    return object;
}

void ClassMaterialSwitch::fromJson(const QJsonValue &value, ClassMaterialSwitch &data)
{
    RecordReader in(value, QStringLiteral("ClassMaterialSwitch"));
    in.read("classid", data.classid);
    in.read("mtlid", data.mtlid);
    in.read("type", data.type);
}
