// Payload relaying an interaction inside the H5 courseware (702).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

struct ClassClickElement
{
    QString classid;
    QString mtlid; // courseware material id
    int prePage = 0; // always 0
    int toPage = 0; // the page shown, from 1
    QString data; // the page's own message text, passed on unchanged

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, ClassClickElement &data);
};

Q_DECLARE_METATYPE(ClassClickElement)
