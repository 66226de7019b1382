// Payload that refreshes or restarts one member's program (602).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct RefreshApp
{
    QString classid;
    int type = 0; // 1 only recorded, 2 re-enter the classroom, 3 restart the program
    QString uid; // the member addressed
    QString alertMsg; // text shown with the command

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, RefreshApp &data);
};

Q_DECLARE_METATYPE(RefreshApp)
