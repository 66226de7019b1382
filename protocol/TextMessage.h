// Payload of a free chat text to the whole class (1); only received by this program.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct TextMessage
{
    QString nickname;
    QString classid;
    QString content; // plain text

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, TextMessage &message);
};

Q_DECLARE_METATYPE(TextMessage)
