// Payload that highlights a student taken as the big video (404).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct HighlightPerson
{
    QString classid;
    QString uid; // the student
    int highlight = 0; // 1 highlighted, 0 no longer

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, HighlightPerson &data);
};

Q_DECLARE_METATYPE(HighlightPerson)
