// The classroom container: construction by role, the class start (profile, context, capability), the
// members joining the engine channel as seen on a real broker, the modes, the title bar, and closing.
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/ClassWidget.h"
#include "classroom/ClassWidgetSetting.h"
#include "classroom/PrizeModelWidget.h"
#include "classroom/PrizemodelwidgetStu.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/SupervisionClassWidget.h"
#include "classroom/SwitchModeCombobox.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetTitleBar.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "device/CNsLookup.h"
#include "device/DeviceSettingInClassWidget.h"
#include "net/ApiHost.h"
#include "net/HttpMgr.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/AppContext.h"
#include "session/Supervision.h"
#include "session/UserList.h"
#include "session/UserListRoster.h"
#include "signal/MqttImSdk.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/MessageBoxGate.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");
const QString kLeoUid = QStringLiteral("1002");
constexpr int kWait = 5000;

ClassInfoEntity classInfo()
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.begin_time = QStringLiteral("1700000000");
    info.free_try = QStringLiteral("x");
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Olsen");
    ClassUserInfo mia;
    mia.sid = kMiaUid;
    mia.nickname = QStringLiteral("Mia");
    ClassUserInfo leo;
    leo.sid = kLeoUid;
    leo.nickname = QStringLiteral("Leo");
    info.students = {mia, leo};
    info.rtc_sdk_info.rtc_sdk_type = 1;
    info.rtc_sdk_info.media_key = QStringLiteral("mk");
    info.fps = 15;
    return info;
}

// Keeps every text the dispatcher sends, with where it went.
class SentCapture final : public MsgTransports
{
public:
    explicit SentCapture(std::shared_ptr<QStringList> sent)
        : m_sent(std::move(sent))
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &text) override
    {
        m_sent->append(QStringLiteral("channel ") + text);
        return 1;
    }
    int mqttSendPeerMsg(const QString &dst, const QString &text) override
    {
        m_sent->append(QStringLiteral("peer %1 ").arg(dst) + text);
        return 1;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

private:
    std::shared_ptr<QStringList> m_sent;
};

QJsonObject envelope(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

QJsonObject payload(const QJsonObject &message)
{
    const QJsonValue data = message.value(QStringLiteral("data"));
    return data.isObject() ? data.toObject() : QJsonDocument::fromJson(data.toString().toUtf8()).object();
}

} // namespace

class TestClassroomContainer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void constructionByRole_data();
    void constructionByRole();
    void startStoresClass_data();
    void startStoresClass();
    void failingProfileGoesOn();
    void membersOnBroker_data();
    void membersOnBroker();
    void teacherReentersAtClassPage();
    void announcedMemberCatchesUp_data();
    void announcedMemberCatchesUp();
    void modes();
    void receivedModeMessages();
    void titleBar();
    void closeReleasesRoster();
    void reEnterPassesThrough();

private:
    void goOnline(const QString &role, const QString &ownUid, const QString &mqtt = QString());
    // A four-page lesson on the test's server as the class's material.
    bool serveLessonPdf(ClassInfoEntity &info);
    std::unique_ptr<LocalHttpServer> m_server;
    std::shared_ptr<FakeSdkScript> m_script;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    std::shared_ptr<QStringList> m_sent;
};

void TestClassroomContainer::initTestCase()
{
    pelto::test::trustTestCa();
    CNsLookup::setResolverForTesting([](const QString &) { return QStringLiteral("127.0.0.1"); });
    WidgetTitleBar::setUrlOpenerForTesting([](const QUrl &) { return false; });
}

void TestClassroomContainer::init()
{
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QVERIFY(m_server->isListening());
    m_server->setFallback([](const HttpRecordedRequest &) {
        return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"server_ts":0}})");
    });
    SdkMemory::reset();
    AVSDK::SDKGroup::clearEngineFactories();
    TestServices::reset<SDKProxy>();
    m_script = std::make_shared<FakeSdkScript>();
    FakeSdkEngine::registerFactories(m_script);
    QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
    SDKProxy::instance()->switchSDK(1); // the kind the sample classes name
    m_script->journal.clear();
    m_sent = std::make_shared<QStringList>();
}

void TestClassroomContainer::cleanup()
{
    // A test that stopped early leaves its window: it must not hear the next test's messages.
    QList<QPointer<WidgetClassRoom>> rooms;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *room = qobject_cast<WidgetClassRoom *>(window))
            rooms.append(room);
    }
    for (const QPointer<WidgetClassRoom> &room : rooms)
        delete room.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    SendAndReceiveMsg::instance()->clearClassMembers();
    MqttImSdk::instance()->destroyClient();
    TestServices::reset<MqttImSdk, SDKProxy>();
    AVSDK::SDKGroup::clearEngineFactories();
    SdkMemory::reset();
    TestServices::reset<HttpMgr, GlobalDataMgr>();
    AppContext::instance()->resetClassState();
    AppContext::instance()->forgetShownPage();
    resetSupervisionForTesting();
    m_server.reset();
    m_logs.reset();
    TestDevConfig::reset();
}

// Without a broker of the test's own, what the window sends is captured.
void TestClassroomContainer::goOnline(const QString &role, const QString &ownUid, const QString &mqtt)
{
    if (mqtt.isEmpty())
        SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<SentCapture>(m_sent));
    useOnlineRole(m_server->baseUrl(), role, ownUid, mqtt);
}

bool TestClassroomContainer::serveLessonPdf(ClassInfoEntity &info)
{
    QTemporaryDir files;
    const QString pdfPath = files.filePath(QStringLiteral("lesson.pdf"));
    QFile pdf(pdfPath);
    if (!pelto::test::writeTestPdf(pdfPath, QVector<QSizeF>(4, QSizeF(600, 400))) || !pdf.open(QIODevice::ReadOnly))
        return false;
    m_server->reply(QStringLiteral("/files/lesson.pdf"), HttpCannedAnswer::file(pdf.readAll()));
    info.material.mid = QStringLiteral("701");
    // Every role's board shows the class pages.
    info.material.mainurl = m_server->url(QStringLiteral("/files/lesson.pdf"));
    return true;
}

void TestClassroomContainer::constructionByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("supervising");
    QTest::addColumn<QString>("classWindow");
    QTest::addColumn<QString>("awardMode");
    QTest::newRow("teacher") << "teacher" << false << "TeacherClassWidget"
                             << "PrizeModelWidget";
    QTest::newRow("student") << "student" << false << "StudentClassWidget"
                             << "PrizemodelwidgetStu";
    QTest::newRow("supervising student") << "student" << true << "SupervisionClassWidget"
                                         << "PrizemodelwidgetStu";
}

void TestClassroomContainer::constructionByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, supervising);
    QFETCH(QString, classWindow);
    QFETCH(QString, awardMode);
    goOnline(role, role == QLatin1String("teacher") ? kTeacherUid : kMiaUid);
    if (supervising)
        analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=t&classId=50001"));
    MessageCapture opened;
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    QVERIFY(room->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(room->minimumSize(), QSize(1024, 710));
    QCOMPARE(room->size(), QSize(1024, 710));
    QCOMPARE(room->windowTitle(), QStringLiteral("Classroom"));
    QCOMPARE(opened.messages(QtInfoMsg).count(QStringLiteral("signalClassroomOpen")), 1);
    QCOMPARE(room->classWidget()->metaObject()->className(), classWindow.toLatin1());
    QCOMPARE(room->classWidget()->session().isStudent(), role == QLatin1String("student"));
    QCOMPARE(room->mode(1)->metaObject()->className(), awardMode.toLatin1());
    QCOMPARE(room->currentMode(), static_cast<WidgetClassMode *>(room->classWidget()));
    QVERIFY(room->mode(1)->isHidden());
    QCOMPARE(room->titleBar()->parentWidget()->objectName(), QStringLiteral("widget_titlebar"));
    QCOMPARE(room->classWidget()->parentWidget()->objectName(), QStringLiteral("widget_content"));
    // Either mode's camera and audio buttons open the container's device panel.
    for (WidgetClassMode *mode : {room->mode(0), room->mode(1)}) {
        for (ClassWidgetSetting *bar : mode->findChildren<ClassWidgetSetting *>()) {
            for (const char *button : {"btnCamera", "btnAudio"}) {
                room->deviceSettingWidget()->hide();
                bar->findChild<QPushButton *>(QLatin1String(button))->click();
                QVERIFY2(!room->deviceSettingWidget()->isHidden(), button);
            }
        }
    }
    QCOMPARE(room->classWidget()->findChildren<ClassWidgetSetting *>().size(), 1);
    QVERIFY(!room->isInClass());
    delete room.data();
}

void TestClassroomContainer::startStoresClass_data()
{
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("playMode");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("capability");
    QTest::newRow("profile 15, local play") << 15 << 1 << 15 << 1;
    QTest::newRow("no profile, server play") << -1 << 0 << 42 << 0;
    QTest::newRow("profile 0, play mode 2") << 0 << 2 << 0 << 0;
}

void TestClassroomContainer::startStoresClass()
{
    QFETCH(int, fps);
    QFETCH(int, playMode);
    QFETCH(int, profile);
    QFETCH(int, capability);
    goOnline(QStringLiteral("student"), kMiaUid);
    ClassInfoEntity info = classInfo();
    info.fps = fps;
    info.video_play_mode = playMode;
    info.cmc = QStringLiteral("https://cmc.test/after");
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    room->show();
    QSignalSpy started(SignalQueueMgr::instance(), &SignalQueueMgr::signal_classroomStarted);
    room->startClass(info);

    QCOMPARE(m_script->journal.filter(QStringLiteral("setVideoProfile")).first(),
        QStringLiteral("1:setVideoProfile(%1,250000,320,240,15)").arg(profile));
    AppContext *context = AppContext::instance();
    QCOMPARE(context->classDuration(), 1500);
    QCOMPARE(context->classBeginTime(), 1700000000);
    QVERIFY(context->isInClassOf(kClassId));
    QVERIFY(room->isInClass());
    QCOMPARE(room->freeTry(), 0); // "x" is not a number
    QCOMPARE(room->homeTestingUrl(), info.cmc);
    QCOMPARE(SendAndReceiveMsg::instance()->videoLocalPlayCapability(), capability);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.first().first().toString(), kClassId);
    // The roster is filled and the class window has its tiles; the window is maximised.
    QCOMPARE(room->getUserList()->size(), 3);
    QCOMPARE(room->classWidget()->getVideoItemList()->count(), 3);
    QVERIFY(room->isMaximized());
    delete room.data();
}

void TestClassroomContainer::failingProfileGoesOn()
{
    goOnline(QStringLiteral("student"), kMiaUid);
    m_script->results.insert(QStringLiteral("setVideoProfile"), 7);
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    MessageCapture capture;
    room->startClass(classInfo());
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("setvideoProfile error, errCode: 4")));
    QVERIFY(m_logs->eventBodies().contains(QStringLiteral(
        "\"event_id\":271,\"event_name\":\"agora_rtc_error\",\"attribute\":{\"room\":\"50001\",\"error_code\":4}")));
    // The class window started all the same.
    QVERIFY(m_script->journal.contains(QStringLiteral("1:joinClass(50001,1001,view,mk)")));
    delete room.data();
}

void TestClassroomContainer::membersOnBroker_data()
{
    QTest::addColumn<QString>("role");
    QTest::newRow("teacher sees a student join") << "teacher";
    QTest::newRow("student sees the teacher join") << "student";
}

void TestClassroomContainer::membersOnBroker()
{
    QFETCH(QString, role);
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const bool teacher = role == QLatin1String("teacher");
    const QString ownUid = teacher ? kTeacherUid : kMiaUid;
    const QString joiner = teacher ? kMiaUid : kTeacherUid;
    goOnline(role, ownUid, broker.uri());
    const QString classTopic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
    const QString joinerTopic = QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(joiner, kClassId);
    const QString leoTopic = QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(kLeoUid, kClassId);
    MqttTestPeer peer(QStringLiteral("observer"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    QVERIFY(peer.subscribe(classTopic));
    QVERIFY(peer.subscribe(joinerTopic));
    QVERIFY(peer.subscribe(leoTopic));

    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    QSignalSpy joined(MqttImSdk::instance(), &MqttImSdk::signal_joinChannelSuccess);
    room->startClass(classInfo());
    // The own join message (111) is on the class topic once MQTT is in the channel.
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messagesOn(classTopic).isEmpty(), kWait);
    QCOMPARE(envelope(peer.messagesOn(classTopic).first().payload).value(QStringLiteral("type")).toInt(), 111);
    peer.clear();

    SDKEventsBus::instance()->emitUserJoined(AVSDK::SDKCore(SDKProxy::instance()->getSdkType()), joiner.toInt());
    QTRY_VERIFY_WITH_TIMEOUT(room->getUserList()->getIsInChannel(joiner), kWait);
    // What the newcomer is told goes to it alone: this client's entry first.
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messagesOn(joinerTopic).isEmpty(), kWait);
    const QJsonObject presence = envelope(peer.messagesOn(joinerTopic).first().payload);
    QCOMPARE(presence.value(QStringLiteral("type")).toInt(), 103);
    const QJsonObject data = payload(presence);
    QCOMPARE(data.value(QStringLiteral("classid")).toString(), kClassId);
    QCOMPARE(data.value(QStringLiteral("source")).toString(), teacher ? QStringLiteral("13") : QStringLiteral("12"));
    QCOMPARE(data.value(QStringLiteral("award_version")).toInt(), 3);
    QCOMPARE(data.value(QStringLiteral("supportAnimation")).toInt(), 1);
    QCOMPARE(data.value(QStringLiteral("video_local_play_capability")).toInt(), 1);
    if (teacher) {
        // The current mode goes to the newcomer alone.
        QTRY_VERIFY_WITH_TIMEOUT(peer.messagesOn(joinerTopic).size() >= 2, kWait);
        const QJsonObject mode = envelope(peer.messagesOn(joinerTopic).at(1).payload);
        QCOMPARE(mode.value(QStringLiteral("type")).toInt(), 410);
        QCOMPARE(payload(mode).value(QStringLiteral("type")).toInt(), 0);
        QCOMPARE(payload(mode).value(QStringLiteral("classid")).toString(), kClassId);
    }
    // Every reader sees the joiner in the channel in the one place it is kept.
    QVERIFY(room->session().members().member(joiner).joined);
    QVERIFY(peer.messagesOn(leoTopic).isEmpty());
    // The class is not told again what it knows: no entry and no page on its topic.
    for (const auto &message : peer.messagesOn(classTopic)) {
        const int type = envelope(message.payload).value(QStringLiteral("type")).toInt();
        QVERIFY2(type != 103 && type != 301, qPrintable(QString::number(type)));
    }

    // Closing publishes the leave (104), then MQTT's own leave (112).
    peer.clear();
    room->close();
    QTRY_VERIFY_WITH_TIMEOUT(peer.messagesOn(classTopic).size() >= 2, kWait);
    QCOMPARE(envelope(peer.messagesOn(classTopic).at(0).payload).value(QStringLiteral("type")).toInt(), 104);
    QCOMPARE(envelope(peer.messagesOn(classTopic).at(1).payload).value(QStringLiteral("type")).toInt(), 112);
    QTRY_VERIFY(room.isNull());
    peer.disconnectFrom();
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
}

// A teacher who leaves and comes back finds the class on the page it was on, and the class is told
// that page (never the first one) when the teacher is back in the channel.
void TestClassroomContainer::teacherReentersAtClassPage()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    ClassInfoEntity info = classInfo();
    QVERIFY(serveLessonPdf(info));
    goOnline(QStringLiteral("teacher"), kTeacherUid, broker.uri());
    const QString classTopic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
    MqttTestPeer student(QStringLiteral("student"));
    QVERIFY2(student.connectTo(broker.uri()), qPrintable(student.errorString()));
    QVERIFY(student.subscribe(classTopic));
    const auto pagesSent = [&] {
        QList<int> pages;
        for (const auto &message : student.messagesOn(classTopic)) {
            const QJsonObject sent = envelope(message.payload);
            if (sent.value(QStringLiteral("type")).toInt() == 301)
                pages << payload(sent).value(QStringLiteral("toPage")).toInt();
        }
        return pages;
    };
    const auto boardOf = [](WidgetClassRoom *room) { return room->classWidget()->findChild<WidgetWhiteBoard *>(); };
    // The own join message (111) tells that the class hears what the teacher sends.
    const auto joined = [&] {
        for (const auto &message : student.messagesOn(classTopic)) {
            if (envelope(message.payload).value(QStringLiteral("type")).toInt() == 111)
                return true;
        }
        return false;
    };

    // The maker keeps the page the class asks it to keep, and hands it to the class made again.
    ClassArrival arrival;
    const auto keepPage = [&arrival](const QString &classId, int materialType, int page) {
        if (classId == kClassId && materialType == 0)
            arrival.keptPage = page;
    };
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    QObject::connect(room.data(), &WidgetClassRoom::signal_pageToKeep, keepPage);
    room->startClass(info);
    QTRY_COMPARE_WITH_TIMEOUT(boardOf(room)->pageCount(), 4, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(joined(), kWait);
    student.clear();
    room->classWidget()->findChild<QPushButton *>(QStringLiteral("btnNextPage"))->click();
    QCOMPARE(boardOf(room)->currentPageIndex(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(pagesSent(), QList<int> {2}, kWait);
    room->close();
    QTRY_VERIFY(room.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    student.clear();
    QCOMPARE(arrival.keptPage, 2);
    room = new WidgetClassRoom;
    room->startClass(info, arrival);
    QTRY_COMPARE_WITH_TIMEOUT(boardOf(room)->currentPageIndex(), 1, kWait);
    QCOMPARE(room->classWidget()->material()->currentPage(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(joined(), kWait);
    // A later turn goes on from there; whatever came first, the material or the signalling, the
    // class never hears the first page.
    room->classWidget()->findChild<QPushButton *>(QStringLiteral("btnNextPage"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(pagesSent().contains(3), kWait);
    QCOMPARE(pagesSent().last(), 3);
    for (int page : pagesSent())
        QVERIFY2(page == 2 || page == 3, qPrintable(QString::number(page)));
    delete room.data();
    student.disconnectFrom();
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
}

void TestClassroomContainer::announcedMemberCatchesUp_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("announcer");
    QTest::addColumn<bool>("member");
    QTest::newRow("teacher, a student announces itself") << "teacher" << kMiaUid << true;
    QTest::newRow("teacher, someone outside the class") << "teacher" << QStringLiteral("5555") << false;
    QTest::newRow("student, the teacher announces itself") << "student" << kTeacherUid << true;
}

// A member that announces itself on the class topic (a newcomer, or one whose inbox had to drop what changed the
// class) gets what a newcomer gets, to it alone: every member's presence and, from the teacher, the page and the mode.
void TestClassroomContainer::announcedMemberCatchesUp()
{
    QFETCH(QString, role);
    QFETCH(QString, announcer);
    QFETCH(bool, member);
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    const bool teacher = role == QLatin1String("teacher");
    ClassInfoEntity info = classInfo();
    QVERIFY(serveLessonPdf(info));
    goOnline(role, teacher ? kTeacherUid : kMiaUid, broker.uri());
    const QString classTopic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
    const QString announcerTopic = QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(announcer, kClassId);
    MqttTestPeer peer(QStringLiteral("client_student_%1").arg(announcer));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    QVERIFY(peer.subscribe(classTopic));
    QVERIFY(peer.subscribe(announcerTopic));
    // What the window sent: the announcer's own message comes back to it too.
    const auto typesOn = [&](const QString &topic) {
        QList<int> types;
        for (const auto &message : peer.messagesOn(topic)) {
            const QJsonObject sent = envelope(message.payload);
            if (sent.value(QStringLiteral("sender")).toString() != announcer)
                types << sent.value(QStringLiteral("type")).toInt();
        }
        return types;
    };

    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    room->startClass(info);
    QTRY_VERIFY_WITH_TIMEOUT(typesOn(classTopic).contains(111), kWait);
    auto *board = room->classWidget()->findChild<WidgetWhiteBoard *>();
    if (teacher) {
        QTRY_COMPARE_WITH_TIMEOUT(board->pageCount(), 4, kWait);
        room->classWidget()->findChild<QPushButton *>(QStringLiteral("btnNextPage"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(typesOn(classTopic).contains(301), kWait);
        // A stroke on the page shown, as one the teacher drew.
        auto *stroke = new DrawCurveUnit(3, Qt::red, kTeacherUid, false);
        stroke->appendPoint(QPoint(1000, 1000));
        stroke->appendPoint(QPoint(3000, 2000));
        board->board().addUnit(board->currentPageIndex(), stroke);
    }
    peer.clear();

    JoinChannelEntity presence;
    presence.classid = kClassId;
    presence.supportAnimation = 1;
    const QString text = SendAndReceiveMsg::instance()->packMsg(presence, 111, announcer);
    QVERIFY(peer.publish(classTopic, text.toUtf8()));
    // The transport answers every usable id; the class answers its members only.
    QTRY_COMPARE_WITH_TIMEOUT(typesOn(announcerTopic).value(0), 113, kWait);
    if (!member) {
        QTest::qWait(500);
        QCOMPARE(typesOn(classTopic), QList<int>());
        QCOMPARE(typesOn(announcerTopic), QList<int>({113}));
    } else if (teacher) {
        // To the announcer alone: the others know all this already. The page shown, then its drawing: the board's
        // greeting (page 0, which no board erases), and, as the announcer does not answer it (an older board), the
        // page erased and its stroke, so the announcer's board holds what the teacher's does. The teacher's own
        // client is in the channel (its join answered) and reads the new protocol, and nobody else is in it, so
        // the stroke goes whole (305).
        QTRY_COMPARE_WITH_TIMEOUT(
            typesOn(announcerTopic), QList<int>({113, 103, 410, 301, 303, 303, 305}), kWait + BoardCatchUp::kAnswerMs);
        const auto messages = peer.messagesOn(announcerTopic);
        QCOMPARE(
            payload(envelope(messages.at(messages.size() - 4).payload)).value(QStringLiteral("toPage")).toInt(), 2);
        QCOMPARE(
            payload(envelope(messages.at(messages.size() - 3).payload)).value(QStringLiteral("toPage")).toInt(), 0);
        QCOMPARE(
            payload(envelope(messages.at(messages.size() - 2).payload)).value(QStringLiteral("toPage")).toInt(), 2);
        QCOMPARE(payload(envelope(messages.last().payload)).value(QStringLiteral("page")).toInt(), 2);
        QCOMPARE(typesOn(classTopic), QList<int>());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(typesOn(announcerTopic), QList<int>({113, 103}), kWait);
        QCOMPARE(typesOn(classTopic), QList<int>());
    }
    delete room.data();
    peer.disconnectFrom();
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
}

void TestClassroomContainer::modes()
{
    goOnline(QStringLiteral("teacher"), kTeacherUid);
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    room->startClass(classInfo());
    ClassWidget *window = room->classWidget();
    auto *award = qobject_cast<PrizeModelWidget *>(room->mode(1));
    QVERIFY(award);
    QWidget *classView = window->getVideoItemList()->getItemByUid(kMiaUid)->getVideoWidget();
    m_sent->clear();

    // The teacher picks the award mode in the class window's switch.
    window->findChild<SwitchModeCombobox *>(QStringLiteral("widget_switchmode"))->setCurrentIndex(1);
    QCOMPARE(room->currentMode(), static_cast<WidgetClassMode *>(award));
    QVERIFY(window->isHidden() && !award->isHidden());
    QVERIFY(room->isModeSwitched());
    // The award mode took the tiles over: the members now render into its tiles.
    QWidget *awardView = room->getUserVideoWidget(kMiaUid);
    QVERIFY(awardView && awardView != classView);
    QCOMPARE(awardView, static_cast<QWidget *>(award->getVideoItemList()->getItemByUid(kMiaUid)->getVideoWidget()));
    QCOMPARE(m_sent->size(), 1);
    QVERIFY(m_sent->first().startsWith(QStringLiteral("channel ")));
    const QJsonObject sent = envelope(m_sent->first().mid(8).toUtf8());
    QCOMPARE(sent.value(QStringLiteral("type")).toInt(), 410);
    QCOMPARE(payload(sent).value(QStringLiteral("type")).toInt(), 1);
    QCOMPARE(m_logs->actions(QStringLiteral("click_switch_classMode")),
        QStringList(QStringLiteral("click|{modeName:PrizeMode}")));
    QVERIFY(m_logs->eventBodies().contains(QStringLiteral(
        "\"event_id\":264,\"event_name\":\"switch_class_mode\",\"attribute\":{\"room\":\"50001\",\"mode\":1}")));

    // The same mode again: nothing sent, nothing logged.
    room->slot_switchMode(1);
    QCOMPARE(m_sent->size(), 1);
    QCOMPARE(m_logs->actions(QStringLiteral("click_switch_classMode")).size(), 1);

    // And back by the award mode's switch: the class window's tiles render again.
    award->findChild<SwitchModeCombobox *>(QStringLiteral("widget_switchmode"))->setCurrentIndex(0);
    QCOMPARE(room->currentMode(), static_cast<WidgetClassMode *>(window));
    QCOMPARE(room->getUserVideoWidget(kMiaUid), classView);
    delete room.data();
}

void TestClassroomContainer::receivedModeMessages()
{
    goOnline(QStringLiteral("student"), kMiaUid);
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    room->startClass(classInfo());
    SendAndReceiveMsg *msg = SendAndReceiveMsg::instance();
    const auto deliver = [msg](int type, const QString &sender) {
        ClassModelControl control;
        control.type = type;
        control.classid = kClassId;
        msg->receiveMsg(msg->packMsg(control, MessageType::ClassMode, sender));
    };
    const auto modeEvents = [this] { return m_logs->eventBodies().filter(QStringLiteral("\"event_id\":264")); };

    // A student may not switch the class.
    deliver(1, kLeoUid);
    QCOMPARE(room->currentMode(), static_cast<WidgetClassMode *>(room->classWidget()));
    QVERIFY(modeEvents().isEmpty());

    deliver(1, kTeacherUid);
    QCOMPARE(room->currentMode(), room->mode(1));
    QCOMPARE(modeEvents().size(), 1);

    MessageCapture capture;
    deliver(2, kTeacherUid);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("Can not find modeType(2)'s mode object.)")));
    QCOMPARE(room->currentMode(), room->mode(1));
    QCOMPARE(modeEvents().size(), 2);
    QVERIFY(modeEvents().last().endsWith(QStringLiteral("\"mode\":2}")));

    // The teacher's award reaches the student's award mode through the class session, which records it.
    PrizeModelAwardControl award;
    award.classid = kClassId;
    award.tid = kTeacherUid;
    award.sids = {kMiaUid};
    award.awardid = 1;
    msg->receiveMsg(msg->packMsg(award, MessageType::Prize, kTeacherUid));
    QCOMPARE(m_logs->eventBodies().filter(QStringLiteral("\"event_id\":267")).size(), 1);
    delete room.data();
}

void TestClassroomContainer::titleBar()
{
    goOnline(QStringLiteral("student"), kMiaUid);
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    room->show();
    room->startClass(classInfo());
    QVERIFY(room->isMaximized());
    WidgetTitleBar *bar = room->titleBar();
    auto *maxButton = bar->findChild<QPushButton *>(QStringLiteral("pushButtonMax"));
    QVERIFY(maxButton->styleSheet().contains(QStringLiteral("btn_remax.png")));
    QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("labelLogo"))->size(), QSize(110, 30));

    QSignalSpy restored(bar, &WidgetTitleBar::signal_restored);
    QVERIFY(!room->classWidget()->selection()->isRestoreRequested());
    QTest::mouseClick(maxButton, Qt::LeftButton);
    QVERIFY(!room->isMaximized());
    QCOMPARE(restored.count(), 1);
    // The class window puts an enlarged video back at its next layout.
    QVERIFY(room->classWidget()->selection()->isRestoreRequested());
    QVERIFY(maxButton->styleSheet().contains(QStringLiteral("btn_max.png")));

    // A double click on a button leaves the window as it is; one on the strip toggles it.
    QTest::mouseDClick(maxButton, Qt::LeftButton);
    QVERIFY(!room->isMaximized());
    QTest::mouseDClick(bar->findChild<QWidget *>(QStringLiteral("widget_8")), Qt::LeftButton);
    QVERIFY(room->isMaximized());

    // Help opens the role's page; a failed open is logged with code 0 and a box names the address.
    QStringList told;
    MessageBoxGate::setHandler([&told](const MessageBoxGate::Request &r) {
        told << r.text;
        return QMessageBox::Ok;
    });
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("pushButtonHelp")), Qt::LeftButton);
    QCOMPARE(m_logs->actions(QStringLiteral("click_help")).size(), 1);
    QCOMPARE(m_logs->actions(QStringLiteral("click_help")).first(),
        QStringLiteral("click|{code:0,url:%1}").arg(getHelpUrl()));
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().contains(getHelpUrl()));

    // Close: the question first; Yes ends the class.
    QStringList asked;
    MessageBoxGate::setHandler([&asked](const MessageBoxGate::Request &r) {
        asked << r.text;
        return QMessageBox::Yes;
    });
    QSignalSpy closing(room.data(), &WidgetClassRoom::signal_closingClassRoom);
    QSignalSpy closed(room.data(), &WidgetClassRoom::signal_close);
    QSignalSpy hubClosed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_classroom_close);
    QTest::mouseClick(bar->findChild<QPushButton *>(QStringLiteral("closePushButton")), Qt::LeftButton);
    QCOMPARE(closing.count(), 1);
    QCOMPARE(closing.first().first().toBool(), true);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toBool(), false);
    QCOMPARE(hubClosed.count(), 1);
    QCOMPARE(asked.size(), 1);
    QVERIFY(!AppContext::instance()->isInClass());
    QTRY_VERIFY(room.isNull());
    MessageBoxGate::setHandler({});
}

void TestClassroomContainer::closeReleasesRoster()
{
    goOnline(QStringLiteral("teacher"), kTeacherUid);
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    room->startClass(classInfo());
    ClassWidget *window = room->classWidget();
    WidgetClassMode *award = room->mode(1);
    room->slot_switchMode(1);
    room->slot_switchMode(0);
    // The award mode holds no roster of its own: it reads the session's.
    QVERIFY(award->userList() == nullptr);
    QVERIFY(window->session().roster() == room->getUserList());
    QVERIFY(!window->session().findChildren<UserListRoster *>().isEmpty());

    bool released = false;
    bool holdersClear = false;
    connect(room.data(), &WidgetClassRoom::signal_releaseUserList, this, [&] {
        released = true;
        // The roster still exists while the signal runs; every holder has let go of it already.
        holdersClear = room->getUserList() != nullptr && window->userList() == nullptr
            && window->session().roster() == nullptr && window->session().findChildren<UserListRoster *>().isEmpty();
    });
    m_sent->clear();
    room->close();
    QTRY_VERIFY(room.isNull());
    QVERIFY(released);
    QVERIFY(holdersClear);
    // The leave message went out before the class left, and the command check forgets the class.
    QVERIFY(!m_sent->isEmpty());
    QCOMPARE(envelope(m_sent->first().mid(8).toUtf8()).value(QStringLiteral("type")).toInt(), 104);
    QVERIFY(!AppContext::instance()->isInClass());
}

void TestClassroomContainer::reEnterPassesThrough()
{
    // The refresh goes down to the class's transports; their logout for it comes back up as the container's
    // request to be made again.
    goOnline(QStringLiteral("student"), kMiaUid);
    QPointer<WidgetClassRoom> room = new WidgetClassRoom;
    room->startClass(classInfo());
    ClassTransportUpkeep *upkeep = room->classWidget()->session().transportUpkeep();
    QSignalSpy asked(room.data(), &WidgetClassRoom::signal_reEnterRequested);
    room->reEnterClass();
    QVERIFY(upkeep->isReEnterPending());
    QCOMPARE(asked.count(), 0);
    upkeep->mqttLogoutSuccess();
    QVERIFY(!upkeep->isReEnterPending());
    QCOMPARE(asked.count(), 1);
    delete room.data();
}

PELTO_QTEST_MAIN(TestClassroomContainer)
#include "tst_classroomcontainer.moc"
