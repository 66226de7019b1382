/*
 * Reads answers whose data object holds a single flag, through one template that both parse
 * functions call with their own key and field.
 */
#include "net/SuccessEntity.h"

#include "core/RecordReaders.h"

namespace {

template<typename R> bool parseFlagResponse(const QString &text, R &record, const char *flagKey, bool &flag)
{
    QJsonObject object;
    if (!RecordReaders::parseResponseObject(text, object))
        return false;
    RecordReader in(object, QStringLiteral("FlagResponse"));
    in.readResponseHead(record);
    const QJsonValue data = in.take("data");
    // Without data the flag keeps the value the record arrived with, and the result is still true,
    // since only the text parse decides it.
    if (!data.isUndefined()) {
        RecordReader body(data, in.fieldPath("data"));
        body.read(flagKey, flag);
    }
    return true;
}

} // namespace

bool parseSuccessResponse(const QString &text, SuccessEntity &record)
{
    return parseFlagResponse(text, record, "success", record.success);
}

bool parseStatusResponse(const QString &text, StatusEntity &record)
{
    return parseFlagResponse(text, record, "status", record.status);
}
