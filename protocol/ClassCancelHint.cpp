/*
 * Converts the cancellation payload to and from JSON. Both directions spell out the same three
 * keys, so a key renamed in one must be renamed in the other and in the field list.
 */
#include "protocol/ClassCancelHint.h"

#include "core/RecordReaders.h"

QJsonObject ClassCancelHint::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("content_cn"), content_cn);
    object.insert(QStringLiteral("content_en"), content_en);
    object.insert(QStringLiteral("class_id"), class_id);
    return object;
}

void ClassCancelHint::fromJson(const QJsonValue &value, ClassCancelHint &data)
{
    RecordReader in(value, QStringLiteral("ClassCancelHint"));
    in.read("content_cn", data.content_cn);
    in.read("content_en", data.content_en);
    in.read("class_id", data.class_id);
}
