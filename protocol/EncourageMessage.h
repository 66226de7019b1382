// Payload of a praise for one student (403).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct EncourageMessage
{
    QString classid;
    int type = 0; // always 1
    QString uid; // the praised student
    QString animation; // sent empty
    QString name; // the praised student's name
    int score = 0; // always 0; no receiver reads it

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, EncourageMessage &data);
};

Q_DECLARE_METATYPE(EncourageMessage)
