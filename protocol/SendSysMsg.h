// Payload of a system notice to one member (601).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct SendSysMsg
{
    QString classid;
    QString uid; // the member addressed
    int level = 0; // a severity no receiver reads
    QString content; // the text to show

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, SendSysMsg &data);
};

Q_DECLARE_METATYPE(SendSysMsg)
