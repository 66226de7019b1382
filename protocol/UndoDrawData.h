// Payload that undoes the sender's last mark on a whiteboard page (306).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct UndoDrawData
{
    QString classid;
    int toPage = 0; // 1-based

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, UndoDrawData &data);
};

Q_DECLARE_METATYPE(UndoDrawData)
