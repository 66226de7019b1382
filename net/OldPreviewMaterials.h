// The preview materials of a lesson of the old preview system: goals, packages, voices and videos.
#pragma once

#include "net/BaseEntity.h"

#include <QJsonValue>
#include <QString>
#include <QVector>

struct OldPreviewVideo
{
    QString video;
    QString pic;
};

struct OldPreviewMaterials : public BaseEntity
{
    QString mid;
    QVector<QString> vocabulary;
    QVector<QString> sentence;
    QVector<QString> tips;
    QString prev_mdl;
    QString prev_bdl;
    QString mainurl;
    QString backurl;
    QVector<QString> voices;
    QVector<OldPreviewVideo> videos;
};

// Reads the "data" value of the answer into the material fields (the failure fields are the caller's).
void fromJsonOldPreviewMaterials(const QJsonValue &data, OldPreviewMaterials &record);
// An array of objects: the "voice" of each, an empty text where an object has none.
void fromJsonVoiceList(const QJsonValue &value, QVector<QString> &list);
void fromJsonOldPreviewVideoList(const QJsonValue &value, QVector<OldPreviewVideo> &list);

// The whole answer text: false (record untouched, a critical line) when it is not JSON.
bool parseOldPreviewMaterialsResponse(const QString &text, OldPreviewMaterials &record);
