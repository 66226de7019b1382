// The class window's reports to the log service: class events, network quality, engine and device
// errors with the devices in use, and the request for a student's encouragement.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class ClassSession;
class EntityNetworkReplyHolder;

// Owned by the class window, which wires the other parts' report requests to it.
class ClassLogReports : public QObject
{
    Q_OBJECT
public:
    explicit ClassLogReports(ClassSession &session);

    // The class event address with its fixed source and user type, values percent-encoded.
    static QString classEventUrl(const QString &room, const QString &uid, int event);
    static QString packetLogJson(double cpu, double memory, const QVariantMap &netData);
    // The id or the name of a device of the type in the registry; empty when not found.
    static QString getDeviceIdByName(int deviceType, const QString &name);
    static QString getDeviceNameById(int deviceType, const QString &id);

    void postClassEvent(int event);
    void postNetworkQuality(int quality);
    void postSdkInfo(
        const QString &sdk, const QString &deviceId, const QString &deviceName, int code, const QString &remark);
    // An engine error: the devices of its type (none for 0) in use by the engine kind go with it.
    void postEngineError(const QString &sdk, int sdkType, int deviceType, int code, const QString &detail);
    void postEncourage(const QString &classId, const QString &uid);
    // The devices of the type in use by the engine kind: ids and names, playback and recording joined by "+".
    static void getDeviceIdAndName(int engineKind, int deviceType, QString &ids, QString &names);

signals:
    // An engine or device report is on its way: whoever keeps the failed ones for a retry follows its failure.
    void sdkInfoReportSent(EntityNetworkReplyHolder *reply);

private:
    QString currentUid() const;

    ClassSession &m_session;
};
