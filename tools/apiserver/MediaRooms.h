// The class rooms on the local media server: one room per class, each opened by a pin made for
// this run, which the class information hands to the class's members as their media key.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

class QJsonObject;

class MediaRooms
{
public:
    // roomKey: the media server's room-creation key (its configuration makes one per run).
    MediaRooms(const QUrl &server, const QString &roomKey);

    // Creates a room for every class id (a number, as the rooms are numbered); blocks until the
    // server answered, at most a few seconds. False with the reason when the server refuses.
    bool createRooms(const QStringList &classIds, QString *error);

    QString serverUrl() const { return m_server.toString(); }
    // The pin of a class's room; empty for a class without one.
    QString pinFor(const QString &classId) const { return m_pins.value(classId); }

private:
    bool call(const QString &path, const QByteArray &body, QJsonObject *answer, QString *error);

    QUrl m_server;
    QString m_roomKey;
    QHash<QString, QString> m_pins;
};
