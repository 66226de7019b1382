/*
 * Writes an award message to a JSON object and reads it back under the same four keys.
 */
#include "protocol/PrizeModelAwardControl.h"

#include "core/RecordReaders.h"
#include "protocol/PayloadReaders.h"

QJsonObject PrizeModelAwardControl::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("classid"), classid);
    object.insert(QStringLiteral("tid"), tid);
    object.insert(QStringLiteral("sids"), PayloadReaders::toJsonArray(sids));
    object.insert(QStringLiteral("awardid"), awardid);
    return object;
}

void PrizeModelAwardControl::fromJson(const QJsonValue &value, PrizeModelAwardControl &data)
{
    RecordReader in(value, QStringLiteral("PrizeModelAwardControl"));
    in.read("classid", data.classid);
    in.read("tid", data.tid);
    // Without a "sids" key the list stays as it was; a value that is not an array empties it.
    PayloadReaders::readTextList(in, "sids", data.sids);
    in.read("awardid", data.awardid);
}
