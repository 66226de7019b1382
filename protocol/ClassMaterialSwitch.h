// Payload of a change between PDF material and H5 courseware (685).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassMaterialSwitch
{
    QString classid;
    QString mtlid; // lesson material id
    int type = 0; // the kind now shown: 0 PDF, 1 H5 courseware

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ClassMaterialSwitch &data);
};

Q_DECLARE_METATYPE(ClassMaterialSwitch)
