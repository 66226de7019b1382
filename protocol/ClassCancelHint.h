// Payload telling that the class is cancelled because the teacher is absent (631).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassCancelHint
{
    QString content_cn; // not shown: the receiver shows its own prompt
    QString content_en; // not shown
    QString class_id;

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ClassCancelHint &data);
};

Q_DECLARE_METATYPE(ClassCancelHint)
