/*
 * Maps report kinds and scenes to the log service's texts, packs events as JSON and passes
 * finished tracking URLs to the HTTP manager, whose GUI-thread rule therefore holds here too.
 */
#include "net/LogTrack.h"

#include "net/HttpMgr.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

QString trackKindText(int kind)
{
    // Must stay in the order of TrackKind's values, which are the indexes; value() answers an
    // index outside the list, negative ones included, with an empty string.
    static const QStringList kinds {QStringLiteral("NetworkWarning"), QStringLiteral("Exception"),
        QStringLiteral("Heartbeat"), QStringLiteral("SDKDeviceReport")};
    return kinds.value(kind);
}

QString trackSceneCode(int scene)
{
    static const QStringList scenes {QStringLiteral("011"), QStringLiteral("021"), QStringLiteral("031"),
        QStringLiteral("041"), QStringLiteral("042"), QStringLiteral("043"), QStringLiteral("044")};
    return scenes.value(scene);
}

QString kvEventsToJson(const QList<KvEvent> &events)
{
    QJsonArray array;
    for (const KvEvent &event : events) {
        // QJsonObject sorts its keys, so the order of the inserts does not affect the text.
        QJsonObject object;
        object.insert(QStringLiteral("type"), event.type);
        object.insert(QStringLiteral("key"), event.key);
        object.insert(QStringLiteral("value"), event.value);
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void sendTrackGet(const QString &url)
{
    HttpMgr::instance()->sendTrackGet(url);
}
