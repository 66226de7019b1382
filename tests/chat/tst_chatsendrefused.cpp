// A chat line the broker refuses is never shown as sent: the writer's program logs the broker's reason and the
// line's row shows the failure mark. On the real path: the chat window (the text chat, and the phrase chat with its
// "OK" reply), the dispatcher, the MQTT transport and a mosquitto with the plugin, which refuses a classroom message
// written as someone else than the writer's user.
#include "chat/WidgetChat.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatItem.h"
#include "chat/WidgetCommonExpression.h"
#include "chat/WidgetMessage.h"
#include "chat/WidgetMessageItemRight.h"
#include "core/GlobalDataMgr.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "tests/chat/TestClassChat.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

#include <MQTTReasonCodes.h>

#include <memory>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kTeacherUid = QStringLiteral("30001");
const QString kMiaUid = QStringLiteral("20001");
const QString kCookie = QStringLiteral("sess-3c81f0a27d");
const QString kMiaCookie = QStringLiteral("sess-90be41d5c2");
// Paho's asynchronous client sometimes stalls for about a second; never assert a latency.
const int kWait = 10000;

QString channelTopic()
{
    return QStringLiteral("tp/pelto/signal/channel/%1/message").arg(kClassId);
}

QString miaPeerTopic()
{
    return QStringLiteral("tp/pelto/signal/p2p/%1/channel/%2").arg(kMiaUid, kClassId);
}

} // namespace

class TestChatSendRefused : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void lineShowsWhatTheBrokerDid_data();
    void lineShowsWhatTheBrokerDid();
    void phraseShowsWhatTheBrokerDid_data();
    void phraseShowsWhatTheBrokerDid();

private:
    WidgetMessageItemRight *sendLine(const QString &text);

    QTemporaryDir m_dir;
    std::unique_ptr<MosquittoBroker> m_broker;
    UserList m_users;
    // The text chat writes as the roster's current user.
    std::unique_ptr<TestClassChat> m_classChat;
    std::unique_ptr<WidgetMessage> m_chat;
};

void TestChatSendRefused::initTestCase()
{
    PELTO_REQUIRE_MOSQUITTO();
    QVERIFY(m_dir.isValid());
    registerProtocolMetaTypes();
    // The teacher's program, signed in to a broker that knows her as 30001.
    useRole(m_dir.path(), false, kTeacherUid, SignedIn::Own);
    m_broker = std::make_unique<MosquittoBroker>();
    m_broker->addUser(QStringLiteral("username_teacher_") + kTeacherUid, kCookie);
    m_broker->addUser(QStringLiteral("username_student_") + kMiaUid, kMiaCookie);
    QVERIFY2(m_broker->start(), qPrintable(m_broker->errorString()));
    GlobalDataMgr::instance()->setMqttAddrList({m_broker->uri()});
    GlobalDataMgr::instance()->initMqttAddr();

    MqttImSdk *mqtt = MqttImSdk::instance();
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    QSignalSpy joined(mqtt, &MqttImSdk::signal_joinChannelSuccess);
    mqtt->init(kTeacherUid);
    mqtt->login(kClassId, kTeacherUid, kCookie);
    QTRY_COMPARE_WITH_TIMEOUT(loggedIn.count(), 1, kWait);
    mqtt->joinChannel(kClassId, kTeacherUid);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 2, kWait);

    for (const auto &[name, uid] :
        {std::pair {QStringLiteral("Olsen"), kTeacherUid}, std::pair {QStringLiteral("Mia"), kMiaUid}}) {
        Utility::UserInfo member;
        member.name = name;
        member.uid = uid;
        m_users.append(member);
    }
    GlobalDataMgr::instance()->setMsgForTeacherList({{QStringLiteral("做得好！"), QStringLiteral("Well done!")},
        {QStringLiteral("再说一遍。"), QStringLiteral("Say it again.")}});
}

void TestChatSendRefused::cleanupTestCase()
{
    MqttImSdk::instance()->destroyClient();
    m_broker.reset();
}

void TestChatSendRefused::init()
{
    m_classChat = std::make_unique<TestClassChat>(
        kClassId, ClassChat::Side::Teacher, &m_users, [this] { return m_users.getCurrentUser().uid; });
    m_chat = std::make_unique<WidgetMessage>();
    m_chat->setChat(&m_classChat->chat);
    m_chat->setUserList(&m_users);
    m_chat->setClassId(kClassId);
    m_chat->resize(320, 520);
}

void TestChatSendRefused::cleanup()
{
    m_chat.reset();
    m_classChat.reset();
    signIn(false, kTeacherUid, SignedIn::Own);
}

WidgetMessageItemRight *TestChatSendRefused::sendLine(const QString &text)
{
    m_chat->findChild<QTextEdit *>(QStringLiteral("textInput"))->setPlainText(text);
    m_chat->slot_send();
    QListWidget *list = m_chat->messageList();
    return list->count() > 0 ? qobject_cast<WidgetMessageItemRight *>(list->itemWidget(list->item(list->count() - 1)))
                             : nullptr;
}

void TestChatSendRefused::lineShowsWhatTheBrokerDid_data()
{
    // Whose line the chat writes: the signed-in teacher's own, or (a chat handed the wrong roster entry) Mia's, which
    // the broker refuses from the teacher's connection.
    QTest::addColumn<int>("writer");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the teacher's own line goes") << 0 << false;
    QTest::newRow("a line written as another member is refused") << 1 << true;
}

void TestChatSendRefused::lineShowsWhatTheBrokerDid()
{
    QFETCH(int, writer);
    QFETCH(bool, refused);

    m_users.setCurUserIdx(writer);
    // Mia's program, in the class.
    MqttTestPeer peer(QStringLiteral("client_student_") + kMiaUid);
    QVERIFY2(peer.connectTo(m_broker->uri(), QStringLiteral("username_student_") + kMiaUid, kMiaCookie),
        qPrintable(peer.errorString()));
    QVERIFY2(peer.subscribe(channelTopic()), qPrintable(peer.errorString()));
    ActionEventLogFiles logs;
    MessageCapture capture;
    QSignalSpy failed(MqttImSdk::instance(), &MqttImSdk::signal_sendMsgFailure);
    QSignalSpy sent(MqttImSdk::instance(), &MqttImSdk::signal_sendMsgSuccess);

    const QString text = QStringLiteral("Good morning, row %1").arg(writer);
    WidgetMessageItemRight *row = sendLine(text);
    QVERIFY(row);
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Sending));
    QTRY_VERIFY_WITH_TIMEOUT(row->sendState() != WidgetMessageItemRight::Sending, kWait);
    auto *mark = row->findChild<QLabel *>(QStringLiteral("labelSendState"));
    if (!refused) {
        QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Sent));
        QVERIFY(mark->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(channelTopic()).size(), 1, kWait);
        QCOMPARE(failed.count(), 0);
        return;
    }

    // Shown as not sent, with the mark that sends it again; nobody got it.
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Failed));
    QVERIFY(mark->styleSheet().contains(QLatin1String("icon_fail.png")));
    QVERIFY(!row->isAnimating());
    QCOMPARE(sent.count(), 0);
    // The transport reports the PUBACK's reason as the failure's code, and logs it.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(1).toInt(), int(MQTTREASONCODE_NOT_AUTHORIZED));
    QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("Not authorized"));
    QCOMPARE(
        capture.messages(QtCriticalMsg)
            .filter(QStringLiteral("<SendMqttMsg> the broker refused message token:%1, reason 0x87 (Not authorized)")
                        .arg(failed.at(0).at(0).toInt()))
            .size(),
        1);
    QCOMPARE(logs.actions(QStringLiteral("mqtt_message_send_failure")),
        QStringList {QStringLiteral("error|{channelid:%1,code:135,errMsg:Not authorized}").arg(kClassId)});
    QTRY_VERIFY_WITH_TIMEOUT(m_broker->log().contains(QStringLiteral("pelto: refused a message of")), kWait);

    // Sent again from its mark, it is refused again and shows so; the connection stays.
    QTest::mouseClick(mark, Qt::LeftButton);
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Sending));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, kWait);
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Failed));
    QVERIFY(MqttImSdk::instance()->isConnected());
    QCOMPARE(peer.messagesOn(channelTopic()).size(), 0);
}

void TestChatSendRefused::phraseShowsWhatTheBrokerDid_data()
{
    // A phrase from the teacher's panel, or her "OK" to Mia's line; written as the teacher, or (a panel handed the
    // wrong roster entry, a program whose signed-in user is not the connection's) as Mia, which the broker refuses.
    QTest::addColumn<bool>("reply");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the teacher's phrase goes") << false << kTeacherUid << false;
    QTest::newRow("a phrase written as another member is refused") << false << kMiaUid << true;
    QTest::newRow("the teacher's OK goes") << true << kTeacherUid << false;
    QTest::newRow("an OK written as another member is refused") << true << kMiaUid << true;
}

void TestChatSendRefused::phraseShowsWhatTheBrokerDid()
{
    QFETCH(bool, reply);
    QFETCH(QString, writer);
    QFETCH(bool, refused);

    m_users.setCurUserIdx(writer == kTeacherUid ? 0 : 1);
    signIn(false, writer, SignedIn::Own);
    MqttTestPeer peer(QStringLiteral("client_student_") + kMiaUid);
    QVERIFY2(peer.connectTo(m_broker->uri(), QStringLiteral("username_student_") + kMiaUid, kMiaCookie),
        qPrintable(peer.errorString()));
    QVERIFY2(peer.subscribe(miaPeerTopic()), qPrintable(peer.errorString()));

    // The class window's rows, as it builds them: the own line's row follows the id the send gave.
    QWidget window;
    window.resize(900, 600);
    auto *display = new WidgetChatDisplay(&window);
    display->adjustWidth(880);
    QList<WidgetChatItem *> rows;
    // The class's chat of the signed-in writer.
    TestClassChat classChat(kClassId, ClassChat::Side::Teacher, &m_users);
    auto addRow = [&](const QString &text, const QString &msgId) {
        auto *row = new WidgetChatItem;
        row->setChat(&classChat.chat);
        row->bindData(text, MessageType::Chat, WidgetChatBase::kDefaultHeadPic, msgId);
        display->addItem(row);
        rows.append(row);
        return row;
    };
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    QSignalSpy failed(hub, &SendAndReceiveMsg::signal_onMessageSendError);
    QSignalSpy sent(hub, &SendAndReceiveMsg::signal_onMessageSendSuccess);
    MessageCapture capture;
    window.show();

    if (reply) {
        WidgetChatItem *received = addRow(QStringLiteral("Mia: Hello, teacher!"), QString());
        received->setOkButtonVisible(true);
        received->setSenderUid(kMiaUid);
        received->setClassId(kClassId);
        connect(&classChat.chat, &ClassChat::lineAdded, &window,
            [&](const ClassChatLine &line) { addRow(QStringLiteral("Me: ") + line.shown, line.msgId); });
        QTest::mouseClick(received->okButton(), Qt::LeftButton);
    } else {
        auto *panel = new WidgetChat(&window);
        panel->setClassChat(&classChat.chat);
        ClassInfoEntity info;
        info.class_id = kClassId;
        info.teacher.tid = kTeacherUid;
        ClassUserInfo mia;
        mia.sid = kMiaUid;
        mia.nickname = QStringLiteral("Mia");
        info.students.append(mia);
        panel->setClassInfo(info);
        panel->setClassIdAndUserList(kClassId, &m_users);
        // Her class's one student is chosen at once.
        panel->setStudentInfo(QString(), mia.nickname, 0);
        panel->addExpression(WidgetChat::teacherPhrase(0), 0);
        connect(panel, &WidgetChatBase::signal_sendChatMsg, &window,
            [&](const QString &content, const QString &msgId) { addRow(QStringLiteral("Me: ") + content, msgId); });
        panel->show();
        QTest::mouseClick(panel->expressionRows().at(0)->label(), Qt::LeftButton);
        QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("pushButton")), Qt::LeftButton);
    }

    WidgetChatItem *own = rows.last();
    QCOMPARE(own->messageLabel()->text(), reply ? QStringLiteral("Me: OK") : QStringLiteral("Me: Well done!"));
    const QString msgId = own->msgId();
    QVERIFY(!msgId.isEmpty());
    auto resultFor = [&msgId](const QSignalSpy &spy) {
        for (const QList<QVariant> &arguments : spy) {
            if (arguments.at(0).toString() == msgId)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(resultFor(failed) || resultFor(sent), kWait);
    QCOMPARE(resultFor(failed), refused);
    QCOMPARE(own->sendFailed(), refused);
    QCOMPARE(own->sendStateLabel()->isVisible(), refused);
    // The line Mia's row answers, or any other row, keeps its look.
    for (WidgetChatItem *row : rows) {
        if (row != own)
            QVERIFY(!row->sendFailed() && !row->sendStateLabel()->isVisible());
    }
    if (!refused) {
        QTRY_COMPARE_WITH_TIMEOUT(peer.messagesOn(miaPeerTopic()).size(), 1, kWait);
        const QJsonObject envelope = QJsonDocument::fromJson(peer.messagesOn(miaPeerTopic()).at(0).payload).object();
        QCOMPARE(envelope.value(QLatin1String("uuid")).toString(), msgId);
        return;
    }
    // Shown as not sent, with the broker's reason logged; Mia got nothing (the broker decides before it answers).
    QVERIFY(own->sendStateLabel()->styleSheet().contains(QLatin1String("icon_fail.png")));
    QVERIFY2(capture.contains(QStringLiteral("newchat: message not sent, msgId:%1, code:135").arg(msgId)),
        qPrintable(capture.text()));
    QVERIFY(!capture.messages(QtCriticalMsg).filter(QStringLiteral("reason 0x87 (Not authorized)")).isEmpty());
    QVERIFY(!resultFor(sent));
    QCOMPARE(peer.messagesOn(miaPeerTopic()).size(), 0);
    QVERIFY(MqttImSdk::instance()->isConnected());
}

PELTO_QTEST_MAIN(TestChatSendRefused)
#include "tst_chatsendrefused.moc"
