/*
 * Converts a page turn to and from JSON under four matching keys. Page numbers pass as they are:
 * neither function compares toPage with prePage or with the number of pages in the material.
 */
#include "protocol/TurnToPageData.h"

#include "core/RecordReaders.h"

QJsonObject TurnToPageData::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("mtlid"), mtlid);
    object.insert(QStringLiteral("prePage"), prePage);
    object.insert(QStringLiteral("toPage"), toPage);
    return object;
}

void TurnToPageData::fromJson(const QJsonValue &value, TurnToPageData &data)
{
    RecordReader in(value, QStringLiteral("TurnToPageData"));
    in.read("classid", data.classid);
    in.read("mtlid", data.mtlid);
    in.read("prePage", data.prePage);
    in.read("toPage", data.toPage);
}
