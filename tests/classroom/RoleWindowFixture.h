// What the role-window tests share: a class of Olsen (teacher), Mia and Leo on a recording media engine,
// the local API server, and a double that keeps every classroom message the program sends.
#pragma once

#include "classroom/ClassBoards.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "core/GlobalDataMgr.h"
#include "core/Paths.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "media/TeacherVideoListWidget.h"
#include "net/HttpMgr.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "session/StudentCurrentUser.h"
#include "session/Supervision.h"
#include "session/TeacherCurrentUser.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/MessageBoxGate.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace pelto::test {

inline const QString kClassId = QStringLiteral("50001");
inline const QString kTeacherUid = QStringLiteral("9001");
inline const QString kMiaUid = QStringLiteral("1001");
inline const QString kLeoUid = QStringLiteral("1002");
// The monitoring service's sender id, which the sample class information names.
inline const QString kServiceUid = QStringLiteral("800001");

// One sent classroom message: the MQTT send it went out by, its peer (for peer sends) and its envelope.
struct SentMessage
{
    QString route; // "channel", "peer", "server" or "rtcchange"
    QString peer;
    QJsonObject envelope;
    int token = -1; // the send's token; -1 when the send was refused
    int type() const { return envelope.value(QStringLiteral("type")).toInt(); }
    QJsonObject data() const { return envelope.value(QStringLiteral("data")).toObject(); }
};

class SentMessages final : public MsgTransports
{
public:
    // joined: whether the class's topics are joined (always, without it); refused: whether the sends are refused
    // (never, without it), as a full send queue or a lost connection refuses them.
    explicit SentMessages(std::shared_ptr<QList<SentMessage>> sent, std::shared_ptr<const bool> joined = nullptr,
        std::shared_ptr<const bool> refused = nullptr)
        : m_sent(std::move(sent))
        , m_joined(std::move(joined))
        , m_refused(std::move(refused))
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &text) override { return keep(QStringLiteral("channel"), {}, text); }
    int mqttSendPeerMsg(const QString &dst, const QString &text) override
    {
        return keep(QStringLiteral("peer"), dst, text);
    }
    int mqttSendServerMsg(const QString &text) override { return keep(QStringLiteral("server"), {}, text); }
    int mqttSendRtcChangeMsg(const QString &text) override { return keep(QStringLiteral("rtcchange"), {}, text); }
    bool classJoined() const override { return m_joined == nullptr || *m_joined; }

private:
    int keep(const QString &route, const QString &peer, const QString &text)
    {
        // Each send its own token, so that its answer can be told apart.
        const int token = m_refused != nullptr && *m_refused ? -1 : ++m_lastToken;
        m_sent->append({route, peer, QJsonDocument::fromJson(text.toUtf8()).object(), token});
        return token;
    }
    std::shared_ptr<QList<SentMessage>> m_sent;
    std::shared_ptr<const bool> m_joined;
    std::shared_ptr<const bool> m_refused;
    int m_lastToken = 0;
};

inline QList<SentMessage> ofType(const QList<SentMessage> &sent, int type)
{
    QList<SentMessage> out;
    for (const SentMessage &m : sent) {
        if (m.type() == type)
            out << m;
    }
    return out;
}

// A message as another member's program sends it, handed to the dispatcher (sender checks included).
inline void receive(int type, const QString &sender, const QJsonObject &data)
{
    static int s_uuid = 0;
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), 4},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("peer-%1").arg(++s_uuid)}, {QStringLiteral("data"), data}};
    SendAndReceiveMsg::instance()->receiveMsg(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

inline ClassInfoEntity sampleClass()
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.begin_time = QStringLiteral("1700000000");
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Olsen");
    ClassUserInfo mia;
    mia.sid = kMiaUid;
    mia.nickname = QStringLiteral("Mia");
    ClassUserInfo leo;
    leo.sid = kLeoUid;
    leo.nickname = QStringLiteral("Leo");
    info.students = {mia, leo};
    info.service_uids = {kServiceUid};
    info.material.mid = QStringLiteral("701");
    info.rtc_sdk_info.rtc_sdk_type = 1;
    info.rtc_sdk_info.media_key = QStringLiteral("media-key-1");
    info.rtc_sdk_info.rtm_token = QStringLiteral("rtm-token-1");
    RtcSdkInfo agora;
    agora.rtc_sdk_type = 1;
    agora.media_key = QStringLiteral("media-key-1");
    agora.rtm_token = QStringLiteral("rtm-token-1");
    RtcSdkInfo tencent;
    tencent.rtc_sdk_type = 5;
    tencent.sig_key = QStringLiteral("sig-tencent");
    tencent.media_key = QStringLiteral("media-key-5");
    info.rtc_sdk_info_list = {agora, tencent};
    return info;
}

// Gives the class one class video ("At the zoo") and lays its file down as already downloaded; false when the file
// cannot be written.
inline bool addDownloadedVideo(ClassInfoEntity &info)
{
    VideoMaterial video;
    video.id = QStringLiteral("7012");
    video.video = QStringLiteral("https://127.0.0.1:1/zoo.mp4");
    video.name = QStringLiteral("At the zoo");
    info.material.videos = {video};
    QDir().mkpath(downloadResourceDir());
    QFile file(TeacherVideoListWidget::videoFilePath(video));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("video bytes");
    return true;
}

// Starts and ends the services a class window needs around each test function.
class RoleWindowFixture
{
public:
    std::unique_ptr<LocalHttpServer> server;
    std::shared_ptr<FakeSdkScript> script;
    std::unique_ptr<LoopbackSignalling> loopback;
    std::unique_ptr<WidgetClassRoom> room;
    std::shared_ptr<QList<SentMessage>> sent = std::make_shared<QList<SentMessage>>();
    // What the recording transport says of the class's topics.
    std::shared_ptr<bool> classJoined = std::make_shared<bool>(true);
    // Whether the recording transport refuses every send (a full queue, a lost connection).
    std::shared_ptr<bool> sendsRefused = std::make_shared<bool>(false);
    QStringList boxes; // "title|text" of every message box, answered Ok
    QTemporaryDir dir;

    static void initOnce()
    {
        trustTestCa();
        CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
#ifdef PELTO_SHIPPED_LANGUAGES_DOC
        Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
#endif
    }

    void setUp()
    {
        server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
        server->setFallback([](const HttpRecordedRequest &) {
            return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{}})");
        });
        SdkMemory::reset();
        AVSDK::SDKGroup::clearEngineFactories();
        TestServices::reset<SDKProxy>();
        script = std::make_shared<FakeSdkScript>();
        FakeSdkEngine::registerFactories(script);
        AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})"));
        SDKProxy::instance()->switchSDK(1);
        loopback = std::make_unique<LoopbackSignalling>();
        AgoraIMRtmMgr::instance()->init(dir.filePath(QStringLiteral("rtm.log")));
        TencentIMSdk::instance()->init(dir.path());
        sent->clear();
        *classJoined = true;
        *sendsRefused = false;
        boxes.clear();
        MessageBoxGate::setHandler([this](const MessageBoxGate::Request &r) {
            boxes << r.title + QLatin1Char('|') + r.text;
            return QMessageBox::Ok;
        });
    }

    void tearDown()
    {
        room.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MessageBoxGate::setHandler({});
        SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
        SendAndReceiveMsg::instance()->clearClassMembers();
        MqttImSdk::instance()->destroyClient();
        TestServices::reset<MqttImSdk>();
        loopback.reset();
        TestServices::reset<SDKProxy>();
        AVSDK::SDKGroup::clearEngineFactories();
        SdkMemory::reset();
        TestServices::reset<HttpMgr, GlobalDataMgr>();
        AppContext::instance()->resetClassState();
        AppContext::instance()->forgetShownPage();
        ClassBoards::forgetKept();
        resetSupervisionForTesting();
        server.reset();
        TestDevConfig::reset();
    }

    // Logs the role's user in; brokerUri empty: a closed loopback port, so no broker answers.
    void useRole(const QString &role, const QString &ownUid, const QString &brokerUri = QString())
    {
        useOnlineRole(server->baseUrl(), role, ownUid, brokerUri);
    }

    // The container's window of the role, started on the class; sends recorded unless recordSends is false.
    template<typename Window> Window *open(const ClassInfoEntity &info = sampleClass(), bool recordSends = true)
    {
        room = std::make_unique<WidgetClassRoom>();
        room->startClass(info);
        auto *window = qobject_cast<Window *>(room->classWidget());
        if (window == nullptr)
            return nullptr;
        if (recordSends)
            SendAndReceiveMsg::instance()->setTransportsForTesting(
                std::make_unique<SentMessages>(sent, classJoined, sendsRefused));
        script->journal.clear();
        return window;
    }
};

} // namespace pelto::test
