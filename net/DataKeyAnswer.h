// Answers whose data holds the one key the caller keeps.
#pragma once

#include "core/RecordReaders.h"

#include <QJsonObject>
#include <QString>

// Reads the answer text's head into record and the data's key into field; false when the text is not JSON.
template<typename Record, typename Field>
bool parseDataKeyResponse(const QString &text, Record &record, const QString &recordName, const char *key, Field &field)
{
    QJsonObject answer;
    if (!RecordReaders::parseResponseObject(text, answer))
        return false;
    RecordReader in(answer, recordName);
    in.readResponseHead(record);
    in.nested("data").read(key, field);
    return true;
}
