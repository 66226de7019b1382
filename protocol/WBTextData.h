// Payload of a text placed on the whiteboard (304).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVector>

struct WBTextData
{
    QString classid;
    int page = 0; // 1-based
    double color = 0; // packed colour, see StrokeCodec
    QVector<int> rect; // two packed points: top-left and bottom-right of the text box
    QString fontName;
    int fontSize = 0;
    QString text;

    QJsonObject toJson() const;
    static void fromJson(const QJsonValue &value, WBTextData &data);
};

Q_DECLARE_METATYPE(WBTextData)
