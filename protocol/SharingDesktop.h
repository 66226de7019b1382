// Payload of the teacher's desktop sharing state (401).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct SharingDesktop
{
    int type = 0; // what is shared: 0 the teacher's screen
    int status = 0; // 1 sharing, 0 stopped
    QString classid;
    int width = 0; // captured width in pixels, 0 when stopped
    int height = 0; // captured height in pixels, 0 when stopped

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, SharingDesktop &data);
};

Q_DECLARE_METATYPE(SharingDesktop)
