// Payload of a whiteboard page turn (301).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct TurnToPageData
{
    QString classid;
    QString mtlid; // material id
    int prePage = 0; // 0 from every sender of this program
    int toPage = 0; // the 1-based page shown after the turn

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, TurnToPageData &data);
};

Q_DECLARE_METATYPE(TurnToPageData)
