/*
 * Converts a whiteboard text to and from JSON, pairing each key written in toJson with a read in
 * fromJson.
 */
#include "protocol/WBTextData.h"

#include "core/RecordReaders.h"
#include "protocol/PayloadReaders.h"

QJsonObject WBTextData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("page"), page);
    object.insert(QStringLiteral("color"), color);
    // A list of numbers needs its own conversion to a JSON array, which readIntList reverses in
    // fromJson.
    object.insert(QStringLiteral("rect"), PayloadReaders::toJsonArray(rect));
    object.insert(QStringLiteral("fontName"), fontName);
    object.insert(QStringLiteral("fontSize"), fontSize);
    object.insert(QStringLiteral("text"), text);
    return object;
}

void WBTextData::fromJson(const QJsonValue &value, WBTextData &data)
{
    RecordReader in(value, QStringLiteral("WBTextData"));
    in.read("classid", data.classid);
    in.read("page", data.page);
    in.read("color", data.color);
    // The count is not checked here, so code using rect as two corners should not assume two
    // entries.
    PayloadReaders::readIntList(in, "rect", data.rect);
    in.read("fontName", data.fontName);
    in.read("fontSize", data.fontSize);
    in.read("text", data.text);
}
