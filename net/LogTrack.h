// Codes and texts of the log service's tracking requests and of the server's key-value events.
#pragma once

#include <QList>
#include <QString>

// What a tracking report is about.
enum class TrackKind : int
{
    NetworkWarning = 0,
    Exception = 1,
    Heartbeat = 2,
    SDKDeviceReport = 3,
};

// Where in the program a tracking report comes from; the value indexes the scene codes.
enum class TrackScene : int
{
    Scene011 = 0,
    Scene021 = 1,
    Scene031 = 2,
    Scene041 = 3,
    Scene042 = 4,
    Scene043 = 5,
    Scene044 = 6,
};

// One key-value event.
struct KvEvent
{
    QString type;
    QString key;
    QString value;
};

// "NetworkWarning", "Exception", "Heartbeat" or "SDKDeviceReport"; empty for any other value.
QString trackKindText(int kind);
// "011", "021", "031", "041", "042", "043" or "044"; empty for any other value.
QString trackSceneCode(int scene);

// The events as one compact JSON array of {"key","type","value"} objects; "[]" for none.
QString kvEventsToJson(const QList<KvEvent> &events);

// Hands the URL to the HTTP manager's fire-and-forget GET; nothing reports back.
void sendTrackGet(const QString &url);
