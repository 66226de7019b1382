// The student's award mode: its two rows of tiles, and the awards of message 405 arriving over a live broker
// from the class's teacher (shown, recorded in the roster and the event log) or from anyone else (dropped),
// gifts from the gift folder, and the pictures kept beside the tiles over a resize.
#include "classroom/ClassSession.h"
#include "classroom/ModelWidgetVideo.h"
#include "classroom/PrizeModelAnimation.h"
#include "classroom/PrizemodelwidgetStu.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/Singleton.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/StudentCurrentUser.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using pelto::test::ActionEventLogFiles;
using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::MosquittoBroker;
using pelto::test::MqttTestPeer;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

const QString kClassId = QStringLiteral("50056");
const QString kTeacher = QStringLiteral("9001");
const QString kOwn = QStringLiteral("1001");
// An upper limit in milliseconds, not a delay: the waits that use it go on as soon as their
// condition holds, so a long value costs time only in a failing run.
const int kWait = 10000;

// Opens the panel's inherited session to the tests, which fill in by hand the roster and class id
// it works with. The inherited constructors take the class session whose commands the panel
// follows.
class StudentPanel : public PrizemodelwidgetStu
{
public:
    using PrizemodelwidgetStu::PrizemodelwidgetStu;
    // The roster goes in as a pointer, not a copy. That is why the tests can read an award back
    // from the very UserList they filled, and why that list has to stay alive as long as the
    // panel.
    void attach(UserList *users, const QString &classId)
    {
        m_session.setRoster(users);
        ClassProbe::state(m_session).classId = classId;
    }
};

// Teacher t1, the own student s1, then s2 and s3; inChannel lists who is in the channel.
void fillRoster(UserList &users, const QStringList &inChannel)
{
    users.clear();
    // The order of this list fixes the indices set below: the teacher is appended first and gets
    // index 0, the own student second and gets index 1. Moving an entry means changing both
    // setters.
    for (const QString &uid : {kTeacher, kOwn, QStringLiteral("1002"), QStringLiteral("1003")}) {
        Utility::UserInfo info;
        info.uid = uid;
        info.name = uid.toUpper();
        info.type = uid == kTeacher ? UserList::kTeacherType : UserList::kStudentType;
        info.inChannel = inChannel.contains(uid);
        users.append(info);
    }
    users.setTeacherIdx(0);
    users.setCurUserIdx(1);
}

// Wraps an award body as a complete message 405. The sender alone decides the src field, 0 for the
// teacher and 1 for anyone else. Sequence stays 1 in each envelope, so two otherwise equal
// messages differ only in their uuid.
QString envelope(const QString &sender, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), 1}, {QStringLiteral("type"), 405},
        {QStringLiteral("src"), sender == kTeacher ? 0 : 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The tid is the teacher's even when a test sends the envelope as a student. The refusal of such a
// message therefore has to come from the envelope's sender, not from the body.
QJsonObject award(const QString &classId, const QStringList &sids, int awardId)
{
    return QJsonObject {{QStringLiteral("classid"), classId}, {QStringLiteral("tid"), kTeacher},
        {QStringLiteral("sids"), QJsonArray::fromStringList(sids)}, {QStringLiteral("awardid"), awardId}};
}

// Each logged body is the inside of a JSON object without its braces, so they are put back before
// parsing. A body that does not parse gives an empty object, whose event_id reads as 0, and is
// passed over like the other events. What is returned is the attribute object of each event 267,
// in log order.
QList<QJsonObject> awardEvents(const ActionEventLogFiles &logs)
{
    QList<QJsonObject> events;
    for (const QString &body : logs.eventBodies()) {
        const QJsonObject event = QJsonDocument::fromJson(QStringLiteral("{%1}").arg(body).toUtf8()).object();
        if (event.value(QLatin1String("event_id")).toInt() == 267)
            events.append(event.value(QLatin1String("attribute")).toObject());
    }
    return events;
}

// Reads a fresh copy of the roster entry at each call, so it shows the state after the latest
// award. The result of the lookup is not checked; ask only for uids that fillRoster has added. The
// award id comes back as text, so award 9 is compared with "9".
QString lastAward(const UserList &users, const QString &uid)
{
    Utility::UserInfo info;
    users.getUserByUid(uid, info);
    return info.lastAwardId;
}

// Finds the label by its object name, so the tile must exist and contain a child named
// labelAlertMsg.
QString alertOf(WidgetVideoItem *item)
{
    return item->findChild<QLabel *>(QStringLiteral("labelAlertMsg"))->text();
}

} // namespace

// Each test gets a new scripted engine from init() and builds its panel with enter(). Awards then
// come in either through deliver(), which hands the envelope straight to the dispatcher, or
// through a real broker. Results are read from the panel's presentation layers, the shared roster
// and the event log, and cleanup() takes the panel down before the services it uses.
class TestPrizemodelwidgetStu : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    std::shared_ptr<FakeSdkScript> m_script;
    // The panel holds a pointer to this roster, so it is declared ahead of the panel and destroyed
    // after it. enter() refills it, which also wipes the awards of the test before.
    UserList m_users;
    // The class whose award commands reach the panel; it outlives the panel.
    std::unique_ptr<ClassSession> m_session;
    std::unique_ptr<StudentPanel> m_panel;

    // Builds a session and a shown panel around a newly filled roster. The returned pointer stays
    // owned by m_panel and is valid until the next enter() or cleanup().
    StudentPanel *enter(const QStringList &inChannel)
    {
        fillRoster(m_users, inChannel);
        // The old panel was built on the old session, which the next line destroys, so the panel
        // has to go first.
        m_panel.reset();
        m_session = std::make_unique<ClassSession>(ClassRole::Student, ClassServices::program());
        m_session->connectMessages();
        m_panel = std::make_unique<StudentPanel>(*m_session);
        // The roster and class id are in place before the mode is entered, so the tiles checked
        // afterwards reflect the members and their inChannel flags.
        m_panel->attach(&m_users, kClassId);
        m_panel->enterMode(nullptr);
        // A fixed size keeps the tile geometry repeatable. The resize test later asks for 1200 by
        // 760, which has to differ from this for a resize to happen at all.
        m_panel->resize(1100, 700);
        m_panel->show();
        QStringList members;
        for (const Utility::UserInfo &info : m_users.getUserInfos())
            members << info.uid;
        // The dispatcher gets the class, its teacher and its members separately from the panel's
        // roster. Both are fed from m_users, so the two views of the class agree.
        SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacher, members);
        return m_panel.get();
    }
    // Skips the broker. The tests that use it compare the panel, the roster and the log right
    // after the call without waiting, so they rely on the award being handled before this returns.
    void deliver(const QString &sender, const QJsonObject &data)
    {
        SendAndReceiveMsg::instance()->receiveMsg(envelope(sender, data));
    }

private slots:
    void initTestCase()
    {
        registerProtocolMetaTypes();
        // Flights end only when a test lands them.
        PrizeModelAnimation::Timings timings = PrizeModelAnimation::timings();
        // An hour in milliseconds, far longer than a test runs, so a layer that has just been
        // given an award is still busy when isIdle() is asked. The other timings keep the values
        // read above.
        timings.pathMs = 3600000;
        PrizeModelAnimation::setTimings(timings);
        TestDevConfig::useBuiltin(QStringLiteral("master"), QStringLiteral("student"));
        StudentUserInfo own;
        // Has to be the uid that fillRoster places at the current user's index, so that the
        // signed-in student and the roster's own entry are the same person.
        own.id = kOwn;
        StudentCurrentUser::instance()->setUserInfo(own);
    }

    // What an earlier test left in the engine memory, the factories and the proxy is cleared
    // before the new script is registered. Only then is the SDK initialised and an engine
    // selected, so that the engine comes from this test's factories. A failed check here makes
    // QtTest skip the test function.
    void init()
    {
        SdkMemory::reset();
        AVSDK::SDKGroup::clearEngineFactories();
        TestServices::reset<SDKProxy>();
        m_script = std::make_shared<FakeSdkScript>();
        FakeSdkEngine::registerFactories(m_script);
        QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
        QVERIFY(SDKProxy::instance()->switchSDK(5));
    }

    void cleanup()
    {
        // The panel goes while the dispatcher and the proxy still exist. The deferred deletes are
        // then delivered by hand, as no event loop is running here to do it, and only after that
        // are the services reset.
        m_panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestServices::reset<SendAndReceiveMsg, SDKProxy>();
        AVSDK::SDKGroup::clearEngineFactories();
        SdkMemory::reset();
    }

    void cleanupTestCase() { TestDevConfig::reset(); }

    // The own tile expects no alert even in the rows where 1001 is not in the channel; only
    // classmates who are missing get the waiting text. The last row leaves the teacher out as
    // well, and tiles() still expects a teacher's tile there.
    void tiles_data()
    {
        QTest::addColumn<QStringList>("inChannel");
        QTest::addColumn<QStringList>("alerts"); // 1001, 1002, 1003
        const QString coming = QStringLiteral("小伙伴正在赶来...");
        QTest::newRow("everyone in") << QStringList {kTeacher, kOwn, "1002", "1003"} << QStringList {"", "", ""};
        QTest::newRow("classmates not yet") << QStringList {kTeacher} << QStringList {"", coming, coming};
        QTest::newRow("one classmate in") << QStringList {"1003"} << QStringList {"", coming, ""};
    }
    void tiles()
    {
        QFETCH(QStringList, inChannel);
        QFETCH(QStringList, alerts);
        StudentPanel *panel = enter(inChannel);
        // The roster has four members, but the award tiles are the three students; the teacher's
        // tile is looked up on its own.
        const QList<ModelWidgetVideo *> tiles = panel->awardTiles();
        QCOMPARE(tiles.size(), 3);
        QStringList shown;
        for (const QString &uid : {kOwn, QStringLiteral("1002"), QStringLiteral("1003")})
            shown << alertOf(panel->getVideoItemList()->getItemByUid(uid));
        QCOMPARE(shown, alerts);
        // The teacher's tile sits in the lower row, the students' in the upper one.
        WidgetVideoItem *teacher = panel->getVideoItemList()->getTeacherItem();
        QVERIFY(teacher != nullptr);
        QCOMPARE(teacher->width(), 264);
        QCOMPARE(teacher->parentWidget()->objectName(), QStringLiteral("widget_teacher"));
        // The two tiles have different parents, so their own y values cannot be compared. Both top
        // left corners are mapped into the panel first.
        QVERIFY(tiles.constFirst()->mapTo(panel, QPoint()).y() < teacher->mapTo(panel, QPoint()).y());
    }

    // Runs the whole way from a published MQTT message to the panel. The test's peer publishes
    // envelopes on the class's topic, the student's client receives them, and the event log tells
    // when an award has been handled, since arrival is asynchronous.
    void awardsOverTheBroker()
    {
        PELTO_REQUIRE_MOSQUITTO();
        ActionEventLogFiles logs;
        MessageCapture messages;
        MosquittoBroker broker;
        QVERIFY2(broker.start(), qPrintable(broker.errorString()));
        const QString topic = QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
        GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
        GlobalDataMgr::instance()->initMqttAddr();
        StudentPanel *panel = enter({kTeacher, kOwn, QStringLiteral("1002"), QStringLiteral("1003")});
        MqttImSdk *mqtt = MqttImSdk::instance();
        mqtt->init(kOwn);
        // The spy is set up before login is called, because a signal sent before a spy exists is
        // lost. The join below follows the same order.
        QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
        mqtt->login(kClassId, kOwn, QStringLiteral("cookie"));
        QVERIFY(loggedIn.wait(kWait));
        QSignalSpy joined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
        mqtt->joinChannel(kClassId, kOwn);
        // A single joinChannel call is expected to report success twice. Publishing waits for
        // both, as a broker does not keep an ordinary message for a client that has not subscribed
        // yet.
        QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);
        MqttTestPeer peer(QStringLiteral("teacher"));
        QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
        // One peer plays both teacher and student: the role lies only in the envelope's sender,
        // not in the MQTT connection.
        const auto publish = [&](const QString &sender, const QJsonObject &data) {
            return peer.publish(topic, envelope(sender, data).toUtf8());
        };

        // The teacher's trophy for the first two tiles: two flights, the roster and one event.
        QVERIFY(publish(kTeacher, award(kClassId, {kOwn, QStringLiteral("1002")}, 9)));
        // The event in the log is the sign that the message has come through; the roster and the
        // layers are then compared without further waiting.
        QTRY_COMPARE_WITH_TIMEOUT(awardEvents(logs).size(), 1, kWait);
        const QJsonObject expected {{QStringLiteral("room"), kClassId}, {QStringLiteral("type"), 9},
            {QStringLiteral("user"), QJsonArray {kOwn, QStringLiteral("1002")}}};
        QCOMPARE(awardEvents(logs).constFirst(), expected);
        const QList<ModelWidgetVideo *> tiles = panel->awardTiles();
        for (const QString &uid : {kOwn, QStringLiteral("1002")}) {
            PrizeModelAnimation *layer = panel->presentation(uid);
            QVERIFY(layer != nullptr);
            QVERIFY(!layer->isIdle());
            QCOMPARE(lastAward(m_users, uid), QStringLiteral("9"));
        }
        QVERIFY(panel->presentation(QStringLiteral("1003")) == nullptr);
        const auto endX = [panel](const QString &uid) {
            return panel->presentation(uid)->findChild<QPropertyAnimation *>()->endValue().toRect().x();
        };
        // The end point depends on the tile's place in the row. With a left edge of 300 the first
        // tile's flight would end at 300 - 100 + 17 = 217, the second's at 300 + 155 + 17 = 472.
        QCOMPARE(endX(kOwn), tiles.at(0)->geometry().left() - 100 + 17);
        QCOMPARE(endX(QStringLiteral("1002")), tiles.at(1)->geometry().left() + 155 + 17);
        // The student's panel sits lower than the teacher's: a flight first rises 150 px.
        const QVariantAnimation::KeyValues keys
            = panel->presentation(kOwn)->findChild<QPropertyAnimation *>()->keyValues();
        // Key values are ordered by their step, so entry 0 is the start and entry 3 is the top of
        // the rise. Screen y grows downwards: a flight starting at y 500 has to show 350 there.
        QCOMPARE(keys.at(3).second.toRect().y(), keys.at(0).second.toRect().y() - 150);

        // No tile matches: still an event. No students: only the log line.
        QVERIFY(publish(kTeacher, award(kClassId, {QStringLiteral("1009")}, 2)));
        QTRY_COMPARE_WITH_TIMEOUT(awardEvents(logs).size(), 2, kWait);
        QCOMPARE(panel->presentationCount(), 2);
        QVERIFY(publish(kTeacher, award(kClassId, {}, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(
            messages.contains(QStringLiteral("classId :%1,tid :9001,awardid :2").arg(kClassId)), kWait);

        // A student's award, one for another class and one naming no class are dropped with a warning.
        messages.clear();
        // The three dropped awards carry id 1 and the medal after them id 2, all for s3. A dropped
        // one that slipped through would thus show up in the event count or the roster.
        QVERIFY(publish(QStringLiteral("1002"), award(kClassId, {QStringLiteral("1003")}, 1)));
        QVERIFY(publish(kTeacher, award(QStringLiteral("50099"), {QStringLiteral("1003")}, 1)));
        QVERIFY(publish(kTeacher, award(QString(), {QStringLiteral("1003")}, 1)));
        // The teacher's medal for s3 arrives after them, so they have been handled.
        QVERIFY(publish(kTeacher, award(kClassId, {QStringLiteral("1003")}, 2)));
        // The three events are the trophy, the award for 1009 and this medal. Neither the award
        // without students nor the dropped ones may add to them.
        QTRY_COMPARE_WITH_TIMEOUT(awardEvents(logs).size(), 3, kWait);
        QCOMPARE(awardEvents(logs).last().value(QLatin1String("type")), QJsonValue(2));
        QCOMPARE(lastAward(m_users, QStringLiteral("1003")), QStringLiteral("2"));
        // The student's award and the one for class 50099 are refused as commands. The one without
        // a class id meets a different check, and its warning has two blanks in a row where the id
        // would stand.
        QCOMPARE(messages.messages(QtWarningMsg).filter(QStringLiteral("refused command, type: 405")).size(), 2);
        QCOMPARE(messages.messages(QtWarningMsg).filter(QStringLiteral("award of class  dropped")).size(), 1);

        peer.disconnectFrom();
        mqtt->destroyClient();
        TestServices::reset<MqttImSdk, GlobalDataMgr>();
        // The address is emptied in the configuration too, so that the broker of this test is not
        // left behind as a setting once it has stopped.
        ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
    }

    // While a tile's flight is running, a second award for it neither replaces the layer nor
    // changes the roster, which keeps "1" and not "3". Only the event log sees both.
    void flyingTileIsSkipped()
    {
        ActionEventLogFiles logs;
        StudentPanel *panel = enter({kTeacher, kOwn});
        deliver(kTeacher, award(kClassId, {kOwn}, 1));
        PrizeModelAnimation *first = panel->presentation(kOwn);
        QVERIFY(first != nullptr && !first->isIdle());
        deliver(kTeacher, award(kClassId, {kOwn}, 3));
        QCOMPARE(panel->presentation(kOwn), first);
        QCOMPARE(lastAward(m_users, kOwn), QStringLiteral("1"));
        QCOMPARE(awardEvents(logs).size(), 2); // the event is written all the same
    }

    void giftStaysOverResize()
    {
        QTemporaryDir folder;
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        // Only 12.png is accepted as a gift, under its base name as the key. The name abc is no
        // number, and 3.png shows that being a number is not enough.
        for (const char *name : {"12.png", "abc.png", "3.png"})
            QVERIFY(picture.save(folder.filePath(QLatin1String(name))));
        StudentPanel *panel = enter({kTeacher, kOwn, QStringLiteral("1002")});
        // The folder is read before the award arrives, so that award 12 finds its picture.
        panel->getAllFiles(folder.path());
        QCOMPARE(panel->giftFiles().keys(), QStringList {QStringLiteral("12")});
        deliver(kTeacher, award(kClassId, {QStringLiteral("1002")}, 12));
        PrizeModelAnimation *layer = panel->presentation(QStringLiteral("1002"));
        QVERIFY(layer != nullptr && layer->pictureLabel() != nullptr);
        QCOMPARE(layer->pictureLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(Qt::blue));
        QCOMPARE(lastAward(m_users, QStringLiteral("1002")), QStringLiteral("12"));

        // Ends the flight by hand, as it would otherwise last an hour. The resize then acts on a
        // picture that has already landed.
        layer->slot_destroyAnimation();
        panel->resize(1200, 760);
        // Delivers pending deleteLater calls, so that a layer given up during the resize is really
        // gone before the panel is asked again. The layer is looked up anew because the old
        // pointer may no longer be valid.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrizeModelAnimation *again = panel->presentation(QStringLiteral("1002"));
        QVERIFY(again != nullptr && again->pictureLabel() != nullptr);
        QCOMPARE(again->pictureLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(5, 5), QColor(Qt::blue));
        // The picture has to be carried over, not doubled: after the resize there is still just
        // one layer.
        QCOMPARE(panel->presentationCount(), 1);
    }
};

PELTO_QTEST_MAIN(TestPrizemodelwidgetStu)
#include "tst_prizemodelwidgetstu.moc"
