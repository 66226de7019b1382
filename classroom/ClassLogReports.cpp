/*
 * Gathers what happened in a class and sends it to the log service, class events as a plain GET
 * address and the rest through the session's student API. Class id, user id and time are read from
 * the session when a report is built, so nothing is cached here. Engine errors take the longest
 * path: the devices in use are looked up, put into an SDK report and sent, and the pending reply
 * is then announced by a signal.
 */
#include "classroom/ClassLogReports.h"

#include "classroom/ClassSession.h"
#include "core/LogReports.h"
#include "core/Singleton.h"
#include "net/ApiHost.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/LogTrack.h"
#include "net/StudentApis.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKProxy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QtDebug>

namespace {

const char kClassEventTopic[] = "prod-ani2pdf";

// Encodes the UTF-8 bytes of the value, so "a&b" becomes "a%26b". The result is pure ASCII, which
// is why reading it back as Latin-1 loses nothing.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The registry's list of the type; null (with the log line) when there is none to search.
DeviceEntryList *deviceList(int deviceType)
{
    DeviceDetectingUtil *registry = Singleton<DeviceDetectingUtil>::existing();
    if (registry == nullptr) {
        qCritical() << "Get DeviceDetectingUtil object failed.";
        return nullptr;
    }
    DeviceEntryList *list = registry->getDeviceList(deviceType);
    // An empty list counts as none, so a caller that gets a pointer has at least one entry to
    // search.
    if (list == nullptr || list->isEmpty()) {
        qCritical().noquote() << QStringLiteral("Getdevice type:%1 list is empty.").arg(deviceType);
        return nullptr;
    }
    return list;
}

} // namespace

ClassLogReports::ClassLogReports(ClassSession &session)
    : m_session(session)
{
    // The class id is read when the praise arrives, not when the connection is made. With this
    // object as the context, the connection ends when the object is destroyed.
    connect(&session, &ClassSession::ownPraiseReceived, this,
        [this](const QString &teacherUid) { postEncourage(m_session.classId(), teacherUid); });
}

void ClassLogReports::postEngineError(const QString &sdk, int sdkType, int deviceType, int code, const QString &detail)
{
    QString ids;
    QString names;
    // For type 0 both strings stay empty. They also stay empty when the lookup finds no registry
    // or list; the error is reported all the same.
    if (deviceType != 0)
        getDeviceIdAndName(sdkType, deviceType, ids, names);
    postSdkInfo(sdk, ids, names, code, detail);
}

// Without a roster the user id is empty, and the reports still go out.
QString ClassLogReports::currentUid() const
{
    return m_session.roster() != nullptr ? m_session.roster()->getCurrentUser().uid : QString();
}

QString ClassLogReports::classEventUrl(const QString &room, const QString &uid, int event)
{
    return getClassEventTrackUrl()
        + QStringLiteral("?APIVersion=0.6.0&room=%1&source=13&utype=2&uid=%2&event=%3&__topic__=%4")
              .arg(encoded(room), encoded(uid))
              .arg(event)
              .arg(QLatin1String(kClassEventTopic));
}

void ClassLogReports::postClassEvent(int event)
{
    const QString url = classEventUrl(m_session.classId(), currentUid(), event);
    m_session.http()->sendTrackGet(url);
    qInfo().noquote() << QStringLiteral("Post collect event: %1").arg(url);
}

// The map's pub, api and mqtt values are taken as text, and a key missing from the map gives an
// empty string. The net part's quality is fixed at 0, so a measured quality has to travel in pub.
QString ClassLogReports::packetLogJson(double cpu, double memory, const QVariantMap &netData)
{
    PerfReport report;
    report.cpu = QString::number(cpu);
    report.mem = QString::number(memory);
    report.net.pub = netData.value(QStringLiteral("pub")).toString();
    report.net.api = netData.value(QStringLiteral("api")).toString();
    report.net.mqtt = netData.value(QStringLiteral("mqtt")).toString();
    report.net.sdkType = QStringLiteral("0");
    report.net.sdkVersion = QStringLiteral("0");
    report.net.quality = 0;
    return QString::fromUtf8(QJsonDocument(report.toJson().toObject()).toJson(QJsonDocument::Compact));
}

void ClassLogReports::postNetworkQuality(int quality)
{
    // The division is done in double to keep the fraction: a quality of 250 becomes 0.25, where
    // integer division would give 0.
    const QVariantMap netData {{QStringLiteral("pub"), double(quality) / 1000.0}, {QStringLiteral("sdk"), 0},
        {QStringLiteral("api"), 0}, {QStringLiteral("mqtt"), 0}};
    const QString data = packetLogJson(0, 0, netData);
    const QString uid = currentUid();
    if (EntityNetworkReplyHolder *reply = m_session.studentApis()->trackLogEvent(
            this, int(TrackKind::NetworkWarning), int(TrackScene::Scene031), uid, data))
        reply->setAutoDelete(true);
    qInfo().noquote() << QStringLiteral("Post network quality info, user_id: %1, data:%2").arg(uid, data);
}

void ClassLogReports::postSdkInfo(
    const QString &sdk, const QString &deviceId, const QString &deviceName, int code, const QString &remark)
{
    SdkInfoReport report;
    report.classId = m_session.classId();
    report.sdk = sdk;
    m_session.engine()->getSdkVersion(report.version);
    report.deviceId = deviceId;
    report.deviceName = deviceName;
    report.code = code;
    report.remark = remark;
    // Whole seconds, cut off rather than rounded: 1500 ms gives "1".
    report.systemTime = QString::number(m_session.nowMs() / 1000);
    report.clientDescription = clientDescription();
    const QString text = QString::fromUtf8(QJsonDocument(report.toJson().toObject()).toJson(QJsonDocument::Compact));
    const QString uid = currentUid();
    qInfo().noquote() << QStringLiteral("Post sdk info, user_id: %1, data:%2").arg(uid, text);
    // Each report runs to its end: an earlier one still in flight is not cut off by a newer error.
    EntityNetworkReplyHolder *reply = m_session.studentApis()->trackLogEvent(
        this, int(TrackKind::SDKDeviceReport), int(TrackScene::Scene031), uid, text);
    // Without a reply object there is nothing to follow, so the signal below never carries null.
    if (reply == nullptr)
        return;
    reply->setAutoDelete(true);
    emit sdkInfoReportSent(reply);
}

void ClassLogReports::postEncourage(const QString &classId, const QString &uid)
{
    qInfo().noquote() << "postEncourage uid:" << uid;
    EntityNetworkReplyHolder *reply = m_session.studentApis()->postEncourage(this, classId, uid);
    if (reply == nullptr)
        return;
    reply->setAutoDelete(true);
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this,
        [](const BaseEntity &failure) { qInfo() << "slot_onFailure_getPostEncourage:" << failure.errorCode; });
}

QString ClassLogReports::getDeviceIdByName(int deviceType, const QString &name)
{
    const DeviceEntryList *list = deviceList(deviceType);
    return list != nullptr ? list->findByName(name).deviceId : QString();
}

QString ClassLogReports::getDeviceNameById(int deviceType, const QString &id)
{
    const DeviceEntryList *list = deviceList(deviceType);
    return list != nullptr ? list->findById(id).deviceName : QString();
}

// The ids come from the proxy's current devices. Without a registry or list, or for an unknown
// type, both strings are left as they were, and the joined case appends to them; callers therefore
// pass them in empty, as postEngineError() does.
void ClassLogReports::getDeviceIdAndName(int engineKind, int deviceType, QString &ids, QString &names)
{
    DeviceDetectingUtil *registry = Singleton<DeviceDetectingUtil>::existing();
    if (registry == nullptr) {
        qCritical() << "Get DeviceDetectingUtil object failed.";
        return;
    }
    const DeviceEntryList *list = registry->getDeviceList(deviceType);
    if (list == nullptr || list->isEmpty()) {
        qCritical().noquote()
            << QStringLiteral("Get sdk type:%1 and device type:%2 list is empty.").arg(engineKind).arg(deviceType);
        return;
    }
    SDKProxy *proxy = SDKProxy::instance();
    const auto nameOf = [list](const QString &id) { return list->findById(id).deviceName; };
    if (engineKind == AVSDK::kAgoraKind && (deviceType == 1 || deviceType == 2)) {
        // For this engine kind either audio type reports both sides, playback first: devices "p1"
        // and "r1" give the ids "p1+r1" for type 1 as well as type 2.
        const QString playback = proxy->getCurrentAudioOutputDevice().first;
        const QString recording = proxy->getCurrentAudioInputDevice().first;
        ids += playback + QLatin1Char('+') + recording;
        names += nameOf(playback) + QLatin1Char('+') + nameOf(recording);
        return;
    }
    if (engineKind == AVSDK::kAgoraKind && deviceType == 3) {
        ids = proxy->getCurrentVideoDevice().first;
        names = nameOf(ids);
        return;
    }
    QString id;
    if (deviceType == 1)
        id = proxy->getCurrentAudioOutputDevice().first;
    else if (deviceType == 2)
        id = proxy->getCurrentAudioInputDevice().first;
    else if (deviceType == 3)
        id = proxy->getCurrentVideoDevice().first;
    else
        return;
    ids = id;
    names = nameOf(id);
}
