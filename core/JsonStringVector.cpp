/*
 * Converts a JSON array to a list of texts through RecordReaders, logging each element that does
 * not read as text.
 */
#include "core/JsonStringVector.h"

#include "core/RecordReaders.h"

#include <QJsonArray>

void jsonArrayToStringVector(const QJsonValue &value, QVector<QString> &list, const QString &fieldName)
{
    if (value.isUndefined())
        return;
    list.clear();
    const QJsonArray array = RecordReaders::arrayOf(value, fieldName);
    list.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        QString text;
        if (RecordReaders::readValue(element, text) == RecordReaders::ValueFit::Mismatch) {
            RecordReaders::logUnreadable(fieldName + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'), element,
                "a text", text.isEmpty() ? "empty text" : "\"0\"");
        }
        // Appended after a mismatch too, so list positions keep matching array positions, as in
        // the logged "text list[2]".
        list.append(text);
    }
}
