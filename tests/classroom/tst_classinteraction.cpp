// The interactive class: the container's answers to the monitoring commands and its close with the question,
// the received chat, helpdesk and praise messages as rows, the teacher's switches of the students' functions,
// and the tool bar, page label and material switch of the class window.
#include "chat/ClassChat.h"
#include "chat/WidgetChatBase.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatItem.h"
#include "classroom/ClassChatHooks.h"
#include "classroom/ClassContainerCommands.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/StudentClassWidget.h"
#include "classroom/TeacherClassWidget.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ConfigFile.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/Singleton.h"
#include "protocol/FunctionControl.h"
#include "rtc/DeviceDetectingUtil.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/RoleWindowFixture.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/WebWindowHooks.h"
#include "widgets/promptMessageWidget.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace pelto::test;

namespace {

// The close and exit tests set the clock to this value plus a row's elapsed seconds, so it must
// stay equal to the begin time in sampleClass(), or the 1200 s limits they check move.
constexpr qint64 kBegin = 1700000000; // the sample class's begin_time
const QString kService = QStringLiteral("800001"); // the monitoring service: no member of the class

// Expected texts are looked up in the program's own table rather than written out, so a reworded
// translation does not break the checks that use this.
QString uiText(const char *key)
{
    return Translatelanguage::instance()->translate(QLatin1String(key), 0);
}

// Both id fields get the same value, so it does not matter which of the two the code under test
// compares or reports.
AVSDK::DeviceInfo device(const QString &id, const QString &name)
{
    AVSDK::DeviceInfo info;
    info.id = info.id2 = id;
    info.name = name;
    return info;
}

// Picks the events by a piece of their JSON text, so the body must be written without a space
// after the colon to be found.
QStringList monitorEvents(const ActionEventLogFiles &logs)
{
    return logs.eventBodies().filter(QStringLiteral("\"event_id\":269"));
}

// The search goes through the whole widget tree and also returns toasts left from earlier
// messages. Callers therefore compare the number before and after a message instead of expecting a
// fixed one.
QList<promptMessageWidget *> toasts(QWidget *room)
{
    return room->findChildren<promptMessageWidget *>();
}

// Rows that are not a WidgetChatItem are skipped, so an index in the returned list equals the
// display's row index only while no other kind of row is shown.
QStringList rowTexts(ClassWidget *window)
{
    QStringList texts;
    WidgetChatDisplay *display = window->chatDisplay();
    for (int i = 0; i < display->rowCount(); ++i) {
        if (auto *row = qobject_cast<WidgetChatItem *>(display->row(i)))
            texts << row->messageLabel()->text();
    }
    return texts;
}

// The record is copied into a local, so the result is a snapshot: call it again after a step that
// may have changed the bits. The uid should be a member of the sample class, as the lookup's
// outcome is not checked.
int disabledBits(ClassWidget *window, const QString &uid)
{
    Utility::UserInfo member;
    window->userList()->getUserByUid(uid, member);
    return member.disabledFunctions;
}

} // namespace

// A test opens a class window through openAs(), feeds it messages with receive() or calls its
// methods, and then reads the traces: messages in m_f.sent, recorded boxes in m_f.boxes, log
// events in m_logs and the widgets themselves. init() and cleanup() run around each test and each
// data row, so no row sees the traces of another.
class TestClassInteraction : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RoleWindowFixture::initOnce(); }
    void init();
    void cleanup();

    void deviceReport();
    void deviceReportOverBroker();
    void commands();
    void noticeShowsTagsAsText();
    void closeQuestion_data();
    void closeQuestion();
    void kickOutDuringNestedBox_data();
    void kickOutDuringNestedBox();
    void homeTestingWindow();
    void chatRows();
    void encouragement_data();
    void encouragement();
    void functionControl();
    void pageLabel();
    void coursewareClick();
    void materialSwitchMovesBrushes();
    void exitChallengeButton_data();
    void exitChallengeButton();
    void chatButtonEvents();

private:
    // The role is set before the window is opened, so that the window is built for that user.
    // Window should be the class that fits the role, as the returned pointer is used through that
    // type.
    template<typename Window>
    Window *openAs(const QString &role, const QString &uid, ClassInfoEntity info = sampleClass())
    {
        m_f.useRole(role, uid);
        return m_f.open<Window>(info);
    }
    // Takes seconds, as the data tables do, while the test clock counts milliseconds: 1700001201
    // becomes 1700001201000. The setting is shared by the whole process, and cleanup() takes it
    // back.
    void setClock(qint64 secs) { TestServices::clock().set(secs * 1000); }

    RoleWindowFixture m_f;
    // Made anew for each test, so counts of events start from that test alone. A test that sets
    // the fixture up twice still has one log for both halves.
    std::unique_ptr<ActionEventLogFiles> m_logs;
};

void TestClassInteraction::init()
{
    // The log files come before the fixture and are dropped after it, so events written while a
    // window is opened or closed are caught too.
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_f.setUp();
}

void TestClassInteraction::cleanup()
{
    // The fixture goes first, so the class window is gone before the device registry and the page
    // opener it may use are taken away.
    m_f.tearDown();
    // The registry is one object for the process. Dropping it keeps the devices that one test
    // scripted from showing up in the next.
    Singleton<DeviceDetectingUtil>::destroy();
    // The opener set in homeTestingWindow() holds a reference to a local counter of that test, so
    // it must not be called once the test has returned.
    WebWindowHooks::setPageOpener({});
    // The student's notice box has no parent, so closing the room does not delete it. A box left
    // over would be found by name in a later test and taken for that test's own.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("messageBoxSysMsg"))
            delete window;
    }
    m_logs.reset();
    TestServices::clock().followSystem();
}

// Asks for the device list in six ways and checks who gets an answer and what it holds. The second
// speaker and the second camera are the chosen ones, so an answer that just named the first device
// of a list would fail.
void TestClassInteraction::deviceReport()
{
    // The script's lists are keyed by device type: 1 for speakers, 2 for microphones and 3 for
    // cameras. They are filled before the registry's init(), so that it has them to find.
    m_f.script->devices.insert(1,
        {device(QStringLiteral("s1"), QStringLiteral("Speaker One")),
            device(QStringLiteral("s2"), QStringLiteral("Speaker Two"))});
    m_f.script->devices.insert(2, {device(QStringLiteral("m1"), QStringLiteral("Mic One"))});
    m_f.script->devices.insert(3,
        {device(QStringLiteral("c1"), QStringLiteral("Cam One")),
            device(QStringLiteral("c2"), QStringLiteral("Cam Two"))});
    DeviceDetectingUtil::instance()->init();
    // The choices are stored before the window opens. They come back in the answer as curSpeakerId
    // s2, curMicrophoneId m1 and curCameraId c2.
    DeviceDetectingUtil::writeDeviceToSettingFile(1, QStringLiteral("s2"), QStringLiteral("Speaker Two"));
    DeviceDetectingUtil::writeDeviceToSettingFile(2, QStringLiteral("m1"), QStringLiteral("Mic One"));
    DeviceDetectingUtil::writeDeviceToSettingFile(3, QStringLiteral("c2"), QStringLiteral("Cam Two"));
    QVERIFY(openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid));

    // The case without a registry must stay last: it destroys the registry, the loop does not make
    // it again, and a case after it would get no answer for that reason alone.
    const struct
    {
        const char *name;
        QString sender;
        QString addressed;
        bool registry;
        bool answered;
    } cases[] = {
        {"teacher asks for me", kTeacherUid, kMiaUid, true, true},
        {"service asks for me", kService, kMiaUid, true, true},
        {"asks for another member", kTeacherUid, kLeoUid, true, false},
        {"a student asks", kLeoUid, kMiaUid, true, false},
        // The answer's topic is named after the requester: an id that is no number names none.
        {"requester id not a number", QStringLiteral("9001/#"), kMiaUid, true, false},
        // The container's device panel makes the registry; a program without one has none.
        {"no device registry", kTeacherUid, kMiaUid, false, false},
    };
    for (const auto &c : cases) {
        // Clearing here makes the count below that of this case only, so a second answer to one
        // request would be noticed as well.
        m_f.sent->clear();
        if (!c.registry)
            Singleton<DeviceDetectingUtil>::destroy();
        receive(603, c.sender, {{QStringLiteral("classid"), kClassId}, {QStringLiteral("uid"), c.addressed}});
        const QList<SentMessage> answers = ofType(*m_f.sent, 604);
        QVERIFY2(answers.size() == (c.answered ? 1 : 0), c.name);
        if (!c.answered)
            continue;
        // The answer goes to the requester alone, not to the class channel, so the other members
        // do not learn the student's devices.
        QCOMPARE(answers.first().route, QStringLiteral("peer"));
        QCOMPARE(answers.first().peer, c.sender);
        const QJsonObject data = answers.first().data();
        QCOMPARE(data.value(QStringLiteral("classid")).toString(), kClassId);
        // In the request uid names the student who is asked, in the answer it names the member who
        // asked. For the service's request it is 800001, not Mia's 1001.
        QCOMPARE(data.value(QStringLiteral("uid")).toString(), c.sender);
        QCOMPARE(data.value(QStringLiteral("curSpeakerId")).toString(), QStringLiteral("s2"));
        QCOMPARE(data.value(QStringLiteral("curMicrophoneId")).toString(), QStringLiteral("m1"));
        QCOMPARE(data.value(QStringLiteral("curCameraId")).toString(), QStringLiteral("c2"));
        // The receiving side looks for the key with exactly this spelling, speackers, so it must
        // not be changed on one side alone.
        const QJsonArray speakers = data.value(QStringLiteral("speackers")).toArray();
        QCOMPARE(speakers.size(), 2);
        // The system default comes first and carries the default-device text.
        QCOMPARE(speakers.at(0).toObject().value(QStringLiteral("deviceName")).toString(),
            QStringLiteral("Speaker One") + uiText("defaultDevice"));
        QCOMPARE(
            speakers.at(1).toObject().value(QStringLiteral("deviceName")).toString(), QStringLiteral("Speaker Two"));
        // The entry repeats the type its list is keyed by, 1 for a speaker and 3 for a camera
        // further down.
        QCOMPARE(speakers.at(1).toObject().value(QStringLiteral("deviceType")).toInt(), 1);
        QCOMPARE(data.value(QStringLiteral("microphones")).toArray().size(), 1);
        const QJsonArray cameras = data.value(QStringLiteral("cameras")).toArray();
        QCOMPARE(cameras.size(), 2);
        QCOMPARE(cameras.at(1).toObject().value(QStringLiteral("deviceId")).toString(), QStringLiteral("c2"));
        QCOMPARE(cameras.at(1).toObject().value(QStringLiteral("deviceType")).toInt(), 3);
    }
    // The device report writes no monitoring event.
    QVERIFY(monitorEvents(*m_logs).isEmpty());
}

// Runs the same request over a real MQTT broker, with a second client in the part of the
// monitoring page. This covers what receive() passes by: the topics, the JSON envelope and the
// joining of the channel.
void TestClassInteraction::deviceReportOverBroker()
{
    PELTO_REQUIRE_MOSQUITTO();
    // The dispatcher listens to the MQTT client it was made with; the earlier tests' client is gone.
    TestServices::reset<SendAndReceiveMsg>();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    m_f.script->devices.insert(3, {device(QStringLiteral("c1"), QStringLiteral("Cam One"))});
    DeviceDetectingUtil::instance()->init();
    // The role is given the broker's address before the window is opened, so the class connects to
    // this broker and not to a configured one.
    m_f.useRole(QStringLiteral("student"), kMiaUid, broker.uri());
    MqttTestPeer peer(QStringLiteral("monitor"));
    QVERIFY2(peer.connectTo(broker.uri()), qPrintable(peer.errorString()));
    // For the teacher and the sample class this gives tp/pelto/signal/p2p/9001/channel/50001: the
    // requester's id comes first, then the class.
    const QString answerTopic = QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(kTeacherUid, kClassId);
    // Subscribed before the request is published, since an answer sent to a topic without a
    // subscriber could be lost.
    QVERIFY(peer.subscribe(answerTopic));
    // The spy has to exist before the window opens, or a quick join would be over before it could
    // be counted.
    QSignalSpy joined(MqttImSdk::instance(), &MqttImSdk::signal_joinChannelSuccess);
    QVERIFY(m_f.open<StudentClassWidget>(sampleClass(), false));
    // The request must wait for the join. Published earlier, it could reach the broker before the
    // student's client listens on its topic, and the test would wait for an answer that never
    // comes.
    QTRY_VERIFY_WITH_TIMEOUT(joined.count() > 0, 5000);

    // A request the way the monitoring page sends it, and a malformed one before it.
    const QString miaTopic = QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(kMiaUid, kClassId);
    // The JSON breaks off after the data key. Both messages take the same topic, so the answer to
    // the second one shows that the first did not stop the handling of messages.
    QVERIFY(peer.publish(miaTopic, "{\"type\":603,\"data\":"));
    const QJsonObject request {{QStringLiteral("version"), 3}, {QStringLiteral("type"), 603},
        {QStringLiteral("src"), 1}, {QStringLiteral("sender"), kTeacherUid},
        {QStringLiteral("uuid"), QStringLiteral("mon-1")},
        {QStringLiteral("data"),
            QJsonObject {{QStringLiteral("classid"), kClassId}, {QStringLiteral("uid"), kMiaUid}}}};
    QVERIFY(peer.publish(miaTopic, QJsonDocument(request).toJson(QJsonDocument::Compact)));
    // The answer passes through the broker and two clients, so it is awaited with a time limit
    // instead of being read straight after the publish.
    QTRY_VERIFY_WITH_TIMEOUT(!peer.messagesOn(answerTopic).isEmpty(), 5000);
    const QJsonObject answer = QJsonDocument::fromJson(peer.messagesOn(answerTopic).first().payload).object();
    QCOMPARE(answer.value(QStringLiteral("type")).toInt(), 604);
    QCOMPARE(answer.value(QStringLiteral("sender")).toString(), kMiaUid);
    // The data part is accepted either as a JSON object or as a string that holds one, so the test
    // does not fix which of the two forms is sent.
    const QJsonValue rawData = answer.value(QStringLiteral("data"));
    const QJsonObject data
        = rawData.isObject() ? rawData.toObject() : QJsonDocument::fromJson(rawData.toString().toUtf8()).object();
    QCOMPARE(data.value(QStringLiteral("uid")).toString(), kTeacherUid);
    QCOMPARE(data.value(QStringLiteral("cameras")).toArray().size(), 1);
    peer.disconnectFrom();
    // The broker object ends with this function, so its address must not stay in the settings for
    // the tests that follow.
    ConfigFile::setValue(ConfigKeys::kMqttAddr, QString());
}

// Sends the monitoring commands 602, 605 and 606 to one open student window and checks three
// effects for each row: a toast, a monitoring event and a video profile set in the engine. A field
// left empty in a row means that the effect must be absent, so each row also checks what a command
// does not do.
void TestClassInteraction::commands()
{
    const QString classid = QStringLiteral("classid");
    const QString uid = QStringLiteral("uid");
    const struct
    {
        const char *name;
        int type;
        QJsonObject data;
        QString toast; // empty: none
        QString event; // part of the 269 event; empty: none
        QString engineCall; // empty: no profile set
    } cases[] = {
        {"606 profile 40", 606, {{classid, kClassId}, {uid, kMiaUid}, {"video_profile", 40}}, {},
            QStringLiteral("\"type\":2,\"remark\":40,\"user\":1001"),
            QStringLiteral("setVideoProfile(40,-1,-1,-1,-1)")},
        {"606 for another", 606, {{classid, kClassId}, {uid, kLeoUid}, {"video_profile", 40}}, {}, {}, {}},
        {"602 type 1", 602, {{classid, kClassId}, {uid, kMiaUid}, {"type", 1}, {"alertMsg", "a"}}, {}, {}, {}},
        {"602 type 2", 602, {{classid, kClassId}, {uid, kMiaUid}, {"type", 2}, {"alertMsg", "Network <i>check</i>"}},
            QStringLiteral("Network <i>check</i>"), QStringLiteral("\"type\":1,\"remark\":2,\"user\":1001"), {}},
        {"602 type 3 for another", 602, {{classid, kClassId}, {uid, kLeoUid}, {"type", 3}, {"alertMsg", "a"}}, {}, {},
            {}},
        // The in-class device panel keeps the same record of a switch notice.
        {"605", 605,
            {{classid, kClassId}, {uid, kMiaUid}, {"deviceType", 3}, {"deviceId", "c2"}, {"deviceName", "Cam \"Two\""},
                {"alertMsg", "Camera switched"}},
            QStringLiteral("Camera switched"),
            QStringLiteral(
                "\"type\":4,\"remark\":{\"device_name\":\"Cam \\\"Two\\\"\",\"device_type\":3},\"user\":1001"),
            {}},
    };
    QVERIFY(openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid));
    WidgetClassRoom *room = m_f.room.get();
    for (const auto &c : cases) {
        // The window stays open for the whole table, so toasts and events from earlier rows are
        // still there. The numbers taken here let the checks look at the growth alone.
        const int toastsBefore = toasts(room).size();
        const int eventsBefore = monitorEvents(*m_logs).size();
        // The journal is emptied instead of counted, so that the profile calls can later be
        // compared as a complete list.
        m_f.script->journal.clear();
        receive(c.type, kService, c.data);
        // Cuts off the events of earlier rows: with one event before and two written now, mid(1)
        // leaves the two new ones.
        const QStringList events = monitorEvents(*m_logs).mid(eventsBefore);
        // The event part must follow directly on the room field. For profile 40 the text searched
        // is "room":"50001","type":2,"remark":40,"user":1001. One such event is expected, and two
        // for 605.
        if (c.event.isEmpty())
            QVERIFY2(events.isEmpty(), c.name);
        else
            QVERIFY2(events.filter(QStringLiteral("\"room\":\"50001\",") + c.event).size() == (c.type == 605 ? 2 : 1),
                c.name);
        const QList<promptMessageWidget *> shown = toasts(room);
        if (c.toast.isEmpty()) {
            QVERIFY2(shown.size() == toastsBefore, c.name);
        } else {
            QVERIFY2(shown.size() == toastsBefore + 1, c.name);
            // The toast begins with the system prefix and then the alertMsg as received. Only the
            // beginning is compared, so the toast may add something after the message.
            QVERIFY2(shown.last()->displayedText().startsWith(uiText("backendSysFlag") + c.toast), c.name);
            // The remote text is never read as markup.
            for (QLabel *label : shown.last()->findChildren<QLabel *>())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // Other engine calls in the journal are left out. Comparing the whole remaining list below
        // also fails when the profile is set twice.
        const QStringList profiles = m_f.script->journal.filter(QStringLiteral("setVideoProfile"));
        if (c.engineCall.isEmpty())
            QVERIFY2(profiles.isEmpty(), c.name);
        else
            QCOMPARE(profiles, QStringList {QStringLiteral("1:") + c.engineCall});
    }
}

// Sends a notice with tags in its text to a student and then to a teacher. The two roles show it
// in different boxes, so each has its own way to keep the tags from being read as markup, and both
// are checked.
void TestClassInteraction::noticeShowsTagsAsText()
{
    // The student's notice: a box of its own, closed after ten seconds, the text as it stands.
    QVERIFY(openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid));
    const QJsonObject forLeo {{QStringLiteral("classid"), kClassId}, {QStringLiteral("uid"), kLeoUid},
        {QStringLiteral("level"), 1}, {QStringLiteral("content"), QStringLiteral("x")}};
    // Qt Test fails a test whose announced message does not come. This line therefore proves that
    // the notice for Leo reached the handler and was turned down there, not merely that nothing
    // was shown.
    QTest::ignoreMessage(QtInfoMsg, "this msg is not send to me.");
    receive(601, kService, forLeo);
    // Built from the refused notice with a new uid and content, so the address is what decides
    // between refusing and showing.
    QJsonObject notice = forLeo;
    notice.insert(QStringLiteral("uid"), kMiaUid);
    notice.insert(QStringLiteral("content"), QStringLiteral("<b>x</b>"));
    receive(601, kService, notice);
    // The box has no parent, so it cannot be found among the room's children. It is looked up by
    // its object name among the top-level windows.
    QMessageBox *box = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("messageBoxSysMsg"))
            box = qobject_cast<QMessageBox *>(window);
    }
    QVERIFY(box);
    QVERIFY(box->parentWidget() == nullptr);
    QCOMPARE(box->text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->windowTitle(), uiText("pelto"));
    // The fixture records the boxes asked through its gate. An empty list shows that the student's
    // notice did not take that way, and so did not hold up the class with a modal box.
    QVERIFY(m_f.boxes.isEmpty());
    const QStringList events = monitorEvents(*m_logs);
    // Two notices were received but one event is expected: the one for Leo leaves no event.
    QCOMPARE(events.size(), 1);
    QVERIFY(events.first().contains(QStringLiteral("\"type\":3,\"remark\":\"<b>x</b>\",\"user\":1001")));
    // The fixture is ended and set up again by hand to change the role inside one test. cleanup()
    // then ends the second one.
    m_f.tearDown();

    // The teacher's notice: a modal box over the container whose markup is escaped.
    m_f.setUp();
    QVERIFY(openAs<TeacherClassWidget>(QStringLiteral("teacher"), kTeacherUid));
    // The content is still the text with tags from the student's half, only the address changes.
    notice.insert(QStringLiteral("uid"), kTeacherUid);
    receive(601, kService, notice);
    QCOMPARE(m_f.boxes.size(), 1);
    // A recorded box is one string made of the title, a bar and the text, so the title is checked
    // together with the bar that ends it.
    QVERIFY(m_f.boxes.first().startsWith(uiText("pelto") + QLatin1Char('|')));
    QVERIFY2(m_f.boxes.first().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")), qPrintable(m_f.boxes.first()));
}

// The wording of the question and the opening of the test page are decided apart from each other,
// so they have separate columns. The challenge wording needs a test address, a begin more than
// 1200 s ago by the server's clock, and a window that is not the teacher's. The page also needs a
// yes, a web address, a free_try other than 100 and no supervising.
void TestClassInteraction::closeQuestion_data()
{
    QTest::addColumn<QString>("role"); // "student", "supervision" or "teacher"
    QTest::addColumn<QString>("cmc");
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<qint64>("localElapsed"); // seconds after the begin time by the local clock
    QTest::addColumn<qint64>("offsetSecs"); // the server's clock ahead of the local one
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("challenge"); // the challenge question instead of the usual one
    QTest::addColumn<bool>("testPage"); // the hub is asked to open the after-class test
    // The address names the local machine, so no row can reach an outside host even if a page were
    // really loaded.
    const QString url = QStringLiteral("https://127.0.0.1:1/homework/50001");
    QTest::newRow("student after 1201 s")
        << "student" << url << "0" << qint64(1201) << qint64(0) << true << true << true;
    // The limit is exclusive: at exactly 1200 s the usual question is still asked, one second
    // later the challenge one.
    QTest::newRow("student after 1200 s")
        << "student" << url << "0" << qint64(1200) << qint64(0) << true << false << false;
    // The server's time counts: 200 s on the local clock plus an offset of 1001 s makes 1201 s,
    // just past the limit.
    QTest::newRow("local clock behind the server")
        << "student" << url << "0" << qint64(200) << qint64(1001) << true << true << true;
    // The opposite direction: 1500 s on the local clock less 1000 s makes 500 s, so the class is
    // still running for the server.
    QTest::newRow("local clock ahead of the server")
        << "student" << url << "0" << qint64(1500) << qint64(-1000) << true << false << false;
    // The question speaks of the challenge, yet the hub is not asked to open it. The two columns
    // differ here on purpose, and the supervising row below is alike.
    QTest::newRow("free try 100") << "student" << url << "100" << qint64(1300) << qint64(0) << true << true << false;
    QTest::newRow("supervising") << "supervision" << url << "0" << qint64(1300) << qint64(0) << true << true << false;
    QTest::newRow("no test address") << "student"
                                     << ""
                                     << "0" << qint64(1300) << qint64(0) << true << false << false;
    // The address is not empty, so the challenge wording stays, but it is not a web address and
    // must not be handed to the hub.
    QTest::newRow("address not on the web") << "student"
                                            << "file:///etc/passwd"
                                            << "0" << qint64(1300) << qint64(0) << true << true << false;
    QTest::newRow("teacher") << "teacher" << url << "0" << qint64(1300) << qint64(0) << true << false << false;
    // The question is the challenge one, but after a no the student stays in class, so no test
    // page may open.
    QTest::newRow("student answers no") << "student" << url << "0" << qint64(1300) << qint64(0) << false << true
                                        << false;
}

// Closes the container by its slot with a prepared answer and checks the question, the signals and
// the messages that follow. The answer is given inside slot_closeWidget(), so most results can be
// read as soon as the slot returns.
void TestClassInteraction::closeQuestion()
{
    QFETCH(QString, role);
    QFETCH(QString, cmc);
    QFETCH(QString, freeTry);
    QFETCH(qint64, localElapsed);
    QFETCH(qint64, offsetSecs);
    QFETCH(bool, yes);
    QFETCH(bool, challenge);
    QFETCH(bool, testPage);
    ClassInfoEntity info = sampleClass();
    info.cmc = cmc;
    info.free_try = freeTry;
    const bool teacher = role == QLatin1String("teacher");
    // Supervising is no role of its own here: the supervision link is parsed first, and the window
    // is then opened with the student's role.
    if (role == QLatin1String("supervision"))
        analysisSupervisionParameter(QStringLiteral("pelto://supervisionClass/?token=t&classId=50001"));
    m_f.useRole(teacher ? QStringLiteral("teacher") : QStringLiteral("student"), teacher ? kTeacherUid : kMiaUid);
    QVERIFY(m_f.open<ClassWidget>(info));
    // The clock and the offset are set after the window is open, so they hold whatever the opening
    // stored. For the row with 200 s and 1001 s the server's time becomes the begin time plus 1201
    // s.
    setClock(kBegin + localElapsed);
    ClassProbe::state(m_f.room->session()).serverTimeOffsetMs = offsetSecs * 1000;
    QList<MessageBoxGate::Request> asked;
    // Replaces the modal box: the request is kept for the checks and answered at once, so the test
    // does not stop and wait for a click.
    MessageBoxGate::setHandler([&](const MessageBoxGate::Request &r) {
        asked << r;
        return yes ? QMessageBox::Yes : QMessageBox::No;
    });
    // The container deletes itself when it closes, so the fixture must give up its ownership or it
    // would delete it a second time. The QPointer turns null at that moment, which the last check
    // relies on.
    QPointer<WidgetClassRoom> room = m_f.room.release();
    // The spies are connected before the slot runs, because the signals are emitted during that
    // call.
    QSignalSpy closing(room.data(), &WidgetClassRoom::signal_closingClassRoom);
    QSignalSpy closed(room.data(), &WidgetClassRoom::signal_close);
    QSignalSpy homeTesting(SignalQueueMgr::instance(), &SignalQueueMgr::signal_openHomeTesting);
    QSignalSpy hubClosed(SignalQueueMgr::instance(), &SignalQueueMgr::signal_classroom_close);

    room->slot_closeWidget();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, MessageBoxGate::Warning);
    QCOMPARE(asked.first().parent, static_cast<QWidget *>(room.data()));
    QCOMPARE(asked.first().title, uiText("pelto"));
    QCOMPARE(
        asked.first().text, challenge ? QStringLiteral("即将离开课堂，进入闯关环节") : uiText("suretoleaveclassroom"));
    QCOMPARE(asked.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked.first().defaultButton, QMessageBox::Yes);
    // A Chinese question has Chinese buttons; the teacher's English one keeps Yes and No.
    using ButtonTexts = QMap<QMessageBox::StandardButton, QString>;
    const ButtonTexts chineseButtons {
        {QMessageBox::Yes, QStringLiteral("确定")}, {QMessageBox::No, QStringLiteral("取消")}};
    QCOMPARE(asked.first().buttonTexts, teacher ? ButtonTexts() : chineseButtons);
    // Checked before the branches, since a no must also leave the hub without a request.
    QCOMPARE(homeTesting.count(), testPage ? 1 : 0);
    if (testPage)
        QCOMPARE(homeTesting.first(), (QVariantList {kClassId, cmc}));
    // After a no there is a second closing signal, which carries false and takes the first one
    // back. The class goes on: no message 104 is sent, and the program still counts as in class.
    if (!yes) {
        QCOMPARE(closing.size(), 2);
        QCOMPARE(closing.at(1).first().toBool(), false);
        QCOMPARE(closed.count(), 0);
        QVERIFY(ofType(*m_f.sent, 104).isEmpty());
        QVERIFY(AppContext::instance()->isInClass());
        // The fixture no longer owns the room and the room did not close itself, so it has to be
        // deleted here.
        delete room.data();
        return;
    }
    QCOMPARE(closing.size(), 1);
    QCOMPARE(closing.first().first().toBool(), true);
    QCOMPARE(closed.count(), 1);
    // The flag of the close signal is false when the user closes the class through the question.
    QCOMPARE(closed.first().first().toBool(), false);
    QCOMPARE(ofType(*m_f.sent, 104).size(), 1);
    QCOMPARE(hubClosed.count(), 1);
    QVERIFY(!AppContext::instance()->isInClass());
    // The container may be deleted later by the event loop, so the test lets events run until the
    // pointer is null.
    QTRY_VERIFY(room.isNull());
}

// Three boxes that the teacher's window opens while one of its own functions is still running.
// Each has its own caller, and each caller has to cope with losing the window in the meantime.
void TestClassInteraction::kickOutDuringNestedBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("close question") << "close";
    QTest::newRow("teacher's notice") << "notice";
    QTest::newRow("device change") << "device";
}

// Ends the class while a box is open and then lets the box return yes. The function that asked
// goes on with its container already deleted, so it must notice this and touch neither the
// container nor the window.
void TestClassInteraction::kickOutDuringNestedBox()
{
    QFETCH(QString, box);
    QVERIFY(openAs<TeacherClassWidget>(QStringLiteral("teacher"), kTeacherUid));
    // Released for the same reason as in closeQuestion(): the room is deleted during the test, and
    // the fixture must not delete it again.
    QPointer<WidgetClassRoom> room = m_f.room.release();
    QPointer<ClassWidget> window = room->classWidget();
    QSignalSpy closed(room.data(), &WidgetClassRoom::signal_close);
    // While the box is open the class is ended from elsewhere and the container goes.
    MessageBoxGate::setHandler([&](const MessageBoxGate::Request &) {
        // Closes the room without a question, as an end of the class from elsewhere would.
        room->close();
        // A deferred deletion usually waits until control is back in the event loop that asked for
        // it. Sending these events now makes the objects vanish while the caller of the box is
        // still on the stack, which is the case to be tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QMessageBox::Yes;
    });
    if (box == QLatin1String("close")) {
        room->slot_closeWidget();
    } else if (box == QLatin1String("notice")) {
        receive(601, kService,
            {{QStringLiteral("classid"), kClassId}, {QStringLiteral("uid"), kTeacherUid},
                {QStringLiteral("content"), QStringLiteral("hello")}});
    } else {
        ClassToolButtons::deviceChangeMessageBox(window, QStringLiteral("suretoleaveclassroom"));
    }
    // Confirms first that the room and its window really are gone. Without this the checks below
    // would also pass for a room that survived.
    QVERIFY(room.isNull());
    QVERIFY(window.isNull());
    // The answer came back as yes, but the slot must not emit its close signal for a room that no
    // longer exists.
    QCOMPARE(closed.count(), 0);
    // The leave message 104 comes from the close inside the box. A second one would mean that the
    // yes was carried out as well.
    QCOMPARE(ofType(*m_f.sent, 104).size(), 1);
}

// Opens the after-class test from the class window, asks for it again while it is open, closes it,
// and then tries an address that is not on the web. A plain widget takes the place of the web
// page.
void TestClassInteraction::homeTestingWindow()
{
    ClassInfoEntity info = sampleClass();
    info.cmc = QStringLiteral("https://127.0.0.1:1/homework/50001");
    QVERIFY(openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid, info));
    int made = 0;
    // The counter is captured by reference and shows whether a request made a new page or used the
    // open one.
    WebWindowHooks::setPageOpener([&](const QString &id, const QString &title, const QString &url,
                                      const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
        ++made;
        auto *page = new QWidget;
        // Closing the page deletes it. Its destroyed signal then calls onClosed, through which the
        // room learns that it no longer has a page.
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->setWindowTitle(title);
        page->setProperty("url", url);
        // The callback and the id are captured by value. They are reference parameters, and the
        // page may outlive the call they came with.
        connect(page, &QObject::destroyed, [onClosed, id] { onClosed(id); });
        page->show();
        return page;
    });
    ClassWidget *window = m_f.room->classWidget();
    // The signal is emitted directly, so the time limit of the button does not come into play.
    // That limit is tested in exitChallengeButton().
    emit window->signal_openHomeTesting();
    QPointer<QWidget> page = m_f.room->homeTestingWindow();
    QVERIFY(page);
    QCOMPARE(page->windowTitle(), QStringLiteral("出门闯关"));
    QCOMPARE(page->property("url").toString(), info.cmc);
    QCOMPARE(m_logs->actions(QStringLiteral("click_classrom_homeTesting")),
        QStringList {QStringLiteral("click|classid:50001, :") + info.cmc});
    // Asked again, the open page comes to the front.
    emit window->signal_openHomeTesting();
    QCOMPARE(made, 1);
    page->close();
    // The room's pointer is checked only once the page is gone, since the page's destruction is
    // what makes the room forget it.
    QTRY_VERIFY(page.isNull());
    QVERIFY(m_f.room->homeTestingWindow() == nullptr);
    m_f.tearDown();

    // Only a web address is opened inside the program.
    m_f.setUp();
    info.cmc = QStringLiteral("file:///home/mia/page.html");
    QVERIFY(openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid, info));
    emit m_f.room->classWidget()->signal_openHomeTesting();
    // The counter still has its value from the first half, so 1 means that no further page was
    // made.
    QCOMPARE(made, 1);
    QVERIFY(m_f.room->homeTestingWindow() == nullptr);
}

// Follows the rows of the chat display first for a student and then for a teacher: phrases
// received, phrases sent by the user and helpdesk notices. The same message is shown in Chinese to
// the student and in English to the teacher.
void TestClassInteraction::chatRows()
{
    // Both languages are filled in, so the text of the row shows which one the window picked: 很好
    // for the student and Good for the teacher.
    const auto line = [](const QString &to, int needReply) {
        return QJsonObject {{QStringLiteral("class_id"), kClassId},
            {QStringLiteral("content_cn"), QStringLiteral("很好")},
            {QStringLiteral("content_en"), QStringLiteral("Good")}, {QStringLiteral("to_user"), to},
            {QStringLiteral("need_reply"), needReply}};
    };
    StudentClassWidget *student = openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid);
    QVERIFY(student);
    // Addressed to Leo, so Mia's window must add no row and write no event 353.
    receive(3, kTeacherUid, line(kLeoUid, 0));
    QVERIFY(rowTexts(student).isEmpty());
    QVERIFY(m_logs->eventBodies().filter(QStringLiteral("\"event_id\":353")).isEmpty());

    // With need_reply set to 1 the row has its OK button showing.
    receive(3, kTeacherUid, line(kMiaUid, 1));
    QCOMPARE(rowTexts(student), QStringList {QStringLiteral("老师: 很好")});
    auto *row = qobject_cast<WidgetChatItem *>(student->chatDisplay()->row(0));
    // isHidden() looks at the button's own state, whereas isVisible() would also be false when a
    // parent is not on the screen.
    QVERIFY(!row->okButton()->isHidden());
    QCOMPARE(row->senderUid(), kTeacherUid);
    QVERIFY(!student->chatDisplay()->isHidden());
    const QStringList received = m_logs->eventBodies().filter(QStringLiteral("\"event_id\":353"));
    QCOMPARE(received.size(), 1);
    QVERIFY(received.first().contains(QStringLiteral("\"content\":\"很好\",\"user\":9001")));

    // The user's own phrase does not come in as a message: the hook adds the row once it is sent.
    // The student appears as 我, the teacher further down as Me.
    student->chatHooks()->ownPhraseSent(QStringLiteral("Thank you"), QStringLiteral("m-1"));
    QCOMPARE(rowTexts(student).last(), QStringLiteral("我: Thank you"));

    // A helpdesk notice with a tag the reasons do not know: name and uid, two empty parts, display hidden.
    ImMsgInfo info;
    info.uid = kService;
    VistrelHelpdeskEntity notice;
    notice.classid = kClassId;
    // Neither status 5 nor tag 999 gives a text, which leaves the two separators with nothing
    // behind them. The teacher's half uses status 2 and tag 1, which both have one.
    notice.status = 5;
    notice.issue_tag = 999;
    notice.user_id = kLeoUid;
    student->session().chat().receiveHelpdeskNotice(info, notice);
    QCOMPARE(rowTexts(student).last(), QStringLiteral("Customer Service: Leo 1002 -  - "));
    QVERIFY(student->chatDisplay()->isHidden());
    // From here on the student's window and its rows are gone, so those pointers must not be used
    // again. The notice and its sender info are plain values and serve the second half too.
    m_f.tearDown();

    m_f.setUp();
    TeacherClassWidget *teacher = openAs<TeacherClassWidget>(QStringLiteral("teacher"), kTeacherUid);
    receive(3, kMiaUid, line(kTeacherUid, 0));
    teacher->chatHooks()->ownPhraseSent(QStringLiteral("Well done"), QStringLiteral("m-2"));
    notice.status = 2;
    notice.issue_tag = 1;
    teacher->session().chat().receiveHelpdeskNotice(info, notice);
    // The whole list is compared, so the order of the rows and the absence of any others are
    // checked too. The reason is taken from the program's own table for tag 1.
    QCOMPARE(rowTexts(teacher),
        (QStringList {QStringLiteral("Mia: Good"), QStringLiteral("Me: Well done"),
            QStringLiteral("Customer Service: Leo 1002 - %1 - The problem has been solved")
                .arg(ClassChatHooks::reasons().value(1))}));
}

// Praise counts when the teacher sends it, for whichever student it names. Only the praised
// student's own program reports it to the server, so Leo's praise raises his count in Mia's window
// without a request.
void TestClassInteraction::encouragement_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("praised");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<int>("miaCount");
    QTest::addColumn<int>("leoCount");
    QTest::newRow("for me from the teacher") << kTeacherUid << kMiaUid << true << 1 << 0;
    QTest::newRow("for Leo from the teacher") << kTeacherUid << kLeoUid << false << 0 << 1;
    QTest::newRow("from a student") << kLeoUid << kMiaUid << false << 0 << 0;
}

// Sends one praise message to Mia's window and checks the request to the server, the counters of
// both students and the event 266.
void TestClassInteraction::encouragement()
{
    QFETCH(QString, sender);
    QFETCH(QString, praised);
    QFETCH(bool, reported);
    QFETCH(int, miaCount);
    QFETCH(int, leoCount);
    StudentClassWidget *window = openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid);
    // Opening the class makes requests of its own, so they are cleared before the praise arrives.
    m_f.server->clearRequests();
    receive(403, sender,
        {{QStringLiteral("classid"), kClassId}, {QStringLiteral("type"), 1}, {QStringLiteral("uid"), praised},
            {QStringLiteral("name"), QStringLiteral("x")}});
    const QString path = QStringLiteral("/PTV1/PcClass/clickLike");
    // The request travels over HTTP and arrives some time after the message was handled, so it is
    // awaited.
    if (reported) {
        QTRY_COMPARE(m_f.server->requests(path).size(), 1);
        const HttpRecordedRequest request = m_f.server->requests(path).first();
        QCOMPARE(request.formValue(QStringLiteral("class_id")), kClassId);
        QCOMPARE(request.formValue(QStringLiteral("tid")), kTeacherUid);
    }
    Utility::UserInfo mia;
    Utility::UserInfo leo;
    window->userList()->getUserByUid(kMiaUid, mia);
    window->userList()->getUserByUid(kLeoUid, leo);
    QCOMPARE(mia.praiseCount, miaCount);
    QCOMPARE(leo.praiseCount, leoCount);
    // The event depends on the sender alone: praise for Leo is logged in Mia's program too, praise
    // from a student is not.
    QCOMPARE(m_logs->eventBodies().filter(QStringLiteral("\"event_id\":266")).size(), sender == kTeacherUid ? 1 : 0);
    // Lets pending events run before the last count, so that a request which should not be there,
    // or a second one, has a chance to show up.
    QCoreApplication::processEvents();
    QCOMPARE(m_f.server->requests(path).size(), reported ? 1 : 0);
}

// Goes through the teacher's switches in one window. The steps build on each other: the teacher's
// and Leo's cameras stay off from the first two until leaveVideoChannel() near the end, and later
// checks depend on it, so a step cannot be moved or dropped alone.
void TestClassInteraction::functionControl()
{
    TeacherClassWidget *window = openAs<TeacherClassWidget>(QStringLiteral("teacher"), kTeacherUid);
    // Reads the list of sent messages afresh at each call, so it returns the controls sent since
    // the last clear().
    const auto controls = [this] { return ofType(*m_f.sent, 402); };

    // The teacher's own camera: only the bit.
    window->functions()->setEnableVideo(kTeacherUid, false);
    QVERIFY(controls().isEmpty());
    QCOMPARE(disabledBits(window, kTeacherUid), int(FunctionControl::kCameraVideo));

    // A student's camera: the whole class is told.
    window->functions()->setEnableVideo(kLeoUid, false);
    QCOMPARE(controls().size(), 1);
    QCOMPARE(controls().first().route, QStringLiteral("channel"));
    // The type says which function is meant, here 16 for the camera, and enabled 0 switches it
    // off.
    QCOMPARE(controls().first().data(),
        (QJsonObject {{QStringLiteral("classid"), kClassId}, {QStringLiteral("type"), 16},
            {QStringLiteral("uid"), kLeoUid}, {QStringLiteral("enabled"), 0}}));
    QCOMPARE(disabledBits(window, kLeoUid), int(FunctionControl::kCameraVideo));

    // Drawing: to the student alone; enabled twice leaves the bit clear.
    m_f.sent->clear();
    window->functions()->setEnableDraw(kMiaUid, false);
    QCOMPARE(disabledBits(window, kMiaUid), int(FunctionControl::kDraw));
    // The second call must set the state again and not flip it. A toggle would leave the drawing
    // bit set after off, on, on.
    window->functions()->setEnableDraw(kMiaUid, true);
    window->functions()->setEnableDraw(kMiaUid, true);
    QCOMPARE(disabledBits(window, kMiaUid), 0);
    // Each of the three calls sends a control, even the last one, which changes nothing.
    QCOMPARE(controls().size(), 3);
    QCOMPARE(controls().last().route, QStringLiteral("peer"));
    QCOMPARE(controls().last().peer, kMiaUid);
    // The trigger is told to the student as type 64 but leaves no mark in the record, which
    // therefore stays 0.
    window->functions()->setEnableTrigger(kMiaUid, false);
    QCOMPARE(controls().last().data().value(QStringLiteral("type")).toInt(), 64);
    QCOMPARE(disabledBits(window, kMiaUid), 0);

    // The page lock goes to every student in the channel, never to the teacher.
    m_f.sent->clear();
    // Mia and the teacher are marked as being in the channel and Leo is not, so the lock below has
    // one receiver although it is recorded for both students.
    window->session().showMemberInChannel(kMiaUid, true);
    window->session().setOwnInChannel(kTeacherUid, true);
    window->findChild<QPushButton *>(QStringLiteral("btnTurnPageControll"))->click();
    QVERIFY(window->functions()->isTurnPageLocked());
    QCOMPARE(controls().size(), 1);
    QCOMPARE(controls().first().peer, kMiaUid);
    QCOMPARE(controls().first().data().value(QStringLiteral("type")).toInt(), 32);
    QCOMPARE(controls().first().data().value(QStringLiteral("enabled")).toInt(), 0);
    QCOMPARE(m_logs->actions(QStringLiteral("click_teacher_mute_turnpage")),
        QStringList {QStringLiteral("click|{All student, flag:0}")});
    // Every student's record carries the lock, so the catch-up of a member joining while locked
    // brings it along: one control with the lock to the newcomer.
    for (const QString &uid : {kMiaUid, kLeoUid})
        QCOMPARE(disabledBits(window, uid) & FunctionControl::kTurnPage, int(FunctionControl::kTurnPage));
    // The bit is masked out because the teacher's record still holds the camera bit from the first
    // step and is not 0 as a whole.
    QCOMPARE(disabledBits(window, kTeacherUid) & FunctionControl::kTurnPage, 0);
    m_f.sent->clear();
    // Picks the controls sent to one member as a peer. Controls to the channel name no peer and
    // are left out.
    const auto controlsTo = [&](const QString &uid) {
        QList<SentMessage> found;
        for (const SentMessage &sent : controls()) {
            if (sent.peer == uid)
                found << sent;
        }
        return found;
    };
    // Reports Leo's arrival the way the media engine would, with the kind of engine in use and his
    // uid as a number.
    SDKEventsBus::instance()->emitUserJoined(AVSDK::SDKCore(SDKProxy::instance()->getSdkType()), kLeoUid.toInt());
    QTRY_VERIFY(!controlsTo(kLeoUid).isEmpty());
    QCOMPARE(controlsTo(kLeoUid).size(), 1);
    // Leo's camera is also still off, so the type of this one control may hold more than the lock:
    // 16 for the camera and 32 for the page give 48. The mask asks for the lock alone.
    QCOMPARE(controlsTo(kLeoUid).first().data().value(QStringLiteral("type")).toInt() & FunctionControl::kTurnPage,
        int(FunctionControl::kTurnPage));
    QCOMPARE(controlsTo(kLeoUid).first().data().value(QStringLiteral("enabled")).toInt(), 0);
    QVERIFY(controlsTo(kTeacherUid).isEmpty());
    // Unlocking clears the records again.
    window->findChild<QPushButton *>(QStringLiteral("btnTurnPageControll"))->click();
    QVERIFY(!window->functions()->isTurnPageLocked());
    for (const QString &uid : {kMiaUid, kLeoUid})
        QCOMPARE(disabledBits(window, uid) & FunctionControl::kTurnPage, 0);

    // The teacher leaving the media channel: each student whose camera is off gets it back; the
    // teacher's own bit stays.
    m_f.sent->clear();
    // Changes Mia's record directly and so without a control. Now both students have their camera
    // off, which gives leaveVideoChannel() two members to restore.
    window->session().roster()->setFunctionBits(kMiaUid, FunctionControl::kCameraVideo, false);
    window->leaveVideoChannel();
    // One control for Mia and one for Leo. The teacher's camera is off as well, but a third
    // control would be wrong.
    QCOMPARE(controls().size(), 2);
    for (const SentMessage &sent : controls()) {
        QCOMPARE(sent.route, QStringLiteral("channel"));
        QCOMPARE(sent.data().value(QStringLiteral("type")).toInt(), 16);
        QCOMPARE(sent.data().value(QStringLiteral("enabled")).toInt(), 1);
    }
    QCOMPARE(disabledBits(window, kMiaUid), 0);
    QCOMPARE(disabledBits(window, kLeoUid), 0);
    QCOMPARE(disabledBits(window, kTeacherUid), int(FunctionControl::kCameraVideo));

    // A member leaving unmutes the other students' audio bits.
    Utility::UserInfo leo;
    // The record is read, changed and written back as a whole, so Leo's other fields stay as they
    // were.
    window->userList()->getUserByUid(kLeoUid, leo);
    leo.disabledFunctions = FunctionControl::kMicrophone;
    window->userList()->fillUserByUid(leo);
    SDKEventsBus::instance()->emitUserLeaved(AVSDK::SDKCore(SDKProxy::instance()->getSdkType()), kMiaUid.toInt());
    // The leaving is handled through the events bus and may take effect later, so the bit is
    // awaited.
    QTRY_COMPARE(disabledBits(window, kLeoUid), 0);
}

// The page is filled up to two digits and the total is not: page 3 of 12 reads 03/12, page 7 of 9
// reads 07/9.
void TestClassInteraction::pageLabel()
{
    StudentClassWidget *window = openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid);
    auto *label = window->findChild<QLabel *>(QStringLiteral("btnPageNum"));
    const struct
    {
        int page;
        int total;
        const char *text;
    } cases[] = {{3, 12, "03/12"}, {7, 9, "07/9"}, {12, 12, "12/12"}};
    for (const auto &c : cases) {
        window->material()->showPageNum(c.page, c.total);
        QCOMPARE(label->text(), QLatin1String(c.text));
    }
}

// Checks how a student's click in the courseware moves the class. The click names its page
// counting from 1, the view counts from 0, so am_page 2 is the view's page 1, where the teacher
// stands.
void TestClassInteraction::coursewareClick()
{
    TeacherClassWidget *window = openAs<TeacherClassWidget>(QStringLiteral("teacher"), kTeacherUid);
    AnimationCoursewareView *view = window->getAnimationCoursewareView();
    ClassInfoEntity info = sampleClass();
    // A lesson of three pages with the teacher on the second (index 1).
    const QString dir = animationClassDir() + QStringLiteral("/701");
    // The lesson is written to the place where the view looks for material 701, so it can be
    // loaded without a download.
    QVERIFY(QDir().mkpath(dir));
    QFile lesson(dir + QStringLiteral("/lesson.json"));
    QVERIFY(lesson.open(QIODevice::WriteOnly));
    lesson.write(R"({"pages":{"items":[{"id":1},{"id":2},{"id":3}]}})");
    // Closed before the view loads it, so that the text is really in the file and not still in the
    // buffer.
    lesson.close();
    view->setMaterialInfo(QStringLiteral("701"), {});
    view->loadLocalCourseware();
    view->gotoPage(1, false);
    QCOMPARE(view->getCurrentPage(), 1);
    m_f.sent->clear();

    // Hands a click from Mia directly to the window's slot, with the class id of the open class
    // already filled in.
    const auto click = [&](const QString &data) {
        ImMsgInfo sender;
        sender.uid = kMiaUid;
        ClassClickElement element;
        element.classid = kClassId;
        element.data = data;
        window->slot_receiveClickElementMsg(sender, element);
    };
    click(QStringLiteral(R"({"am_page":4,"id":"p4-cat"})"));
    const QList<SentMessage> turns = ofType(*m_f.sent, 301);
    QCOMPARE(turns.size(), 1);
    QCOMPARE(turns.first().route, QStringLiteral("channel"));
    // With the teacher on page index 1, the click that names page 4 of this three-page lesson is
    // sent to the class as a turn with prePage 0 and toPage 2.
    QCOMPARE(turns.first().data().value(QStringLiteral("prePage")).toInt(), 0);
    QCOMPARE(turns.first().data().value(QStringLiteral("toPage")).toInt(), 2);
    QCOMPARE(turns.first().data().value(QStringLiteral("mtlid")).toString(), QStringLiteral("701"));
    // The turn is the only message: the click itself is not passed on as another one.
    QCOMPARE(m_f.sent->size(), 1);

    // A click on the teacher's page, a click of another class and a malformed one send nothing.
    m_f.sent->clear();
    click(QStringLiteral(R"({"am_page":2,"id":"p2-cat"})"));
    // The expected text must match the logged one exactly, including the wide colon. If the line
    // were not logged, the test would fail, so this also shows that the bad text was noticed.
    QTest::ignoreMessage(QtCriticalMsg, "Message string is：not json");
    click(QStringLiteral("not json"));
    // A page named twice is no page: the click is not taken for either.
    const QString twice = QStringLiteral(R"({"am_page":2,"am_page":4})");
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(QStringLiteral("Message string is：") + twice));
    click(twice);
    // Built by hand because click() fills in the class that is open, and this one has to name
    // class 50002.
    ImMsgInfo sender;
    sender.uid = kMiaUid;
    ClassClickElement other;
    other.classid = QStringLiteral("50002");
    other.data = QStringLiteral(R"({"am_page":4})");
    window->slot_receiveClickElementMsg(sender, other);
    // One check for the four clicks since the last clear(), so a message sent by any of them would
    // be seen here.
    QVERIFY(m_f.sent->isEmpty());
}

// Switches from the board to the courseware and back and checks that the brush colour and the page
// number follow the surface in use. Red is chosen on the courseware and blue on the board, so a
// colour that reached the wrong one is noticed.
void TestClassInteraction::materialSwitchMovesBrushes()
{
    TeacherClassWidget *window = openAs<TeacherClassWidget>(QStringLiteral("teacher"), kTeacherUid);
    auto *board = qobject_cast<WidgetWhiteBoard *>(window->whiteBoard());
    AnimationCoursewareView *view = window->getAnimationCoursewareView();
    // Material type 1 shows the courseware and 0 the board.
    window->material()->switchClassMaterial(1);
    QCOMPARE(window->session().materialType(), 1);
    QVERIFY(board->isHidden());
    QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("btnTips"))->isEnabled());
    // The palette's signal is emitted directly, as if the colour had been picked there.
    emit window->colorPallet()->getColor(QColor(Qt::red));
    QCOMPARE(view->penColor(), QColor(Qt::red));
    QVERIFY(board->penColor() != QColor(Qt::red));
    m_f.sent->clear();

    // The courseware cannot be shown: its switch signal takes the class to the board.
    emit view->signal_switchMaterial();
    // The view's signal has already been handled here: the type is back at 0 without a call to
    // switchClassMaterial() in the test.
    QCOMPARE(window->session().materialType(), 0);
    QVERIFY(view->isHidden());
    // Asks whether the button would show if the window did, so the result does not depend on the
    // window being on the screen.
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("btnTurnPageControll"))->isVisibleTo(window));
    emit window->colorPallet()->getColor(QColor(Qt::blue));
    QCOMPARE(board->penColor(), QColor(Qt::blue));
    // The courseware keeps its red: a surface that is not in use does not take the new colour.
    QCOMPARE(view->penColor(), QColor(Qt::red));
    // The change is told to the class once. The message keeps material 701 and gives the new type
    // 0.
    const QList<SentMessage> switches = ofType(*m_f.sent, 685);
    QCOMPARE(switches.size(), 1);
    QCOMPARE(switches.first().data(),
        (QJsonObject {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), QStringLiteral("701")},
            {QStringLiteral("type"), 0}}));
    // The board now numbers the pages.
    emit board->returnPageNum(2, 5);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("btnPageNum"))->text(), QStringLiteral("02/5"));
    // A page number that the courseware reports while the board is shown is ignored, so the label
    // stays at 02/5 and does not become 04/9.
    emit view->signal_returnPageNum(4, 9);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("btnPageNum"))->text(), QStringLiteral("02/5"));
}

// The limit is inclusive here: the button opens at exactly 1200 s, whereas the closing question
// needs 1201 s. Both go by the server's time, so a change to one limit must not be copied blindly
// to the other.
void TestClassInteraction::exitChallengeButton_data()
{
    QTest::addColumn<qint64>("localElapsed");
    QTest::addColumn<qint64>("offsetSecs");
    QTest::addColumn<bool>("opens");
    QTest::newRow("at begin + 1200") << qint64(1200) << qint64(0) << true;
    QTest::newRow("at begin + 1199") << qint64(1199) << qint64(0) << false;
    // 100 s on the local clock plus 1100 s of offset gives exactly the 1200 s that are needed.
    QTest::newRow("local clock behind the server") << qint64(100) << qint64(1100) << true;
    // 1300 s on the local clock less 200 s gives 1100 s, which is too early although the local
    // clock alone would allow it.
    QTest::newRow("local clock ahead of the server") << qint64(1300) << qint64(-200) << false;
}

// Clicks the button before and after the limit. It either emits the signal that opens the test or
// shows a hint, and the checks at the end make sure that it never does both.
void TestClassInteraction::exitChallengeButton()
{
    QFETCH(qint64, localElapsed);
    QFETCH(qint64, offsetSecs);
    QFETCH(bool, opens);
    ClassInfoEntity info = sampleClass();
    info.cmc = QStringLiteral("https://127.0.0.1:1/homework/50001");
    StudentClassWidget *window = openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid, info);
    // As in closeQuestion(), the time is set once the window is open, so that the click is judged
    // by these values.
    setClock(kBegin + localElapsed);
    ClassProbe::state(window->session()).serverTimeOffsetMs = offsetSecs * 1000;
    QSignalSpy open(window, &ClassWidget::signal_openHomeTesting);
    auto *button = window->findChild<QPushButton *>(QStringLiteral("btnHelpdesk"));
    // For a student whose class has a test address, btnHelpdesk carries the text of the challenge.
    QCOMPARE(button->text(), QStringLiteral("出门闯关"));
    button->click();
    QCOMPARE(open.count(), opens ? 1 : 0);
    // The recorded box holds its title and text with a bar between them. When the test opens, no
    // box may appear at all.
    QCOMPARE(m_f.boxes, opens ? QStringList() : QStringList {QStringLiteral("提示|课程内容上完后才可进行出门闯关")});
}

// The button works as a switch: the first click shows the chat and writes event 351, the second
// hides it and writes event 350. The events are compared by position, so their order counts.
void TestClassInteraction::chatButtonEvents()
{
    StudentClassWidget *window = openAs<StudentClassWidget>(QStringLiteral("student"), kMiaUid);
    window->on_btnChat_clicked();
    QVERIFY(window->chatWidget()->isVisible() || !window->chatWidget()->isHidden());
    window->on_btnChat_clicked();
    QVERIFY(window->chatWidget()->isHidden());
    const QStringList events = m_logs->eventBodies().filter(QStringLiteral("message_window"));
    QCOMPARE(events.size(), 2);
    QVERIFY(events.at(0).contains(QStringLiteral("\"event_id\":351")));
    QVERIFY(events.at(1).contains(QStringLiteral("\"event_id\":350")));
}

PELTO_QTEST_MAIN(TestClassInteraction)
#include "tst_classinteraction.moc"
