// Reads a JSON array of texts into a list; used by the response records and the classroom payloads alike.
#pragma once

#include <QJsonValue>
#include <QString>
#include <QVector>

// An absent value leaves the list as it was. Any other value empties the list, then each element of the array
// is appended in order as text (a number as its whole-number text, other kinds as empty text); a value that is
// not an array leaves the list empty. fieldName names the list in the log line of an unreadable value.
void jsonArrayToStringVector(
    const QJsonValue &value, QVector<QString> &list, const QString &fieldName = QStringLiteral("text list"));
