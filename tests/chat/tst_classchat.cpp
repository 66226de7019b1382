// The class's chat without its widgets: which received lines it keeps (the open class's, once, in order), what its
// sends put on the wire and how each own line follows its send.
#include "chat/ClassChat.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "tests/chat/TestClassChat.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50131");
const QString kOtherClassId = QStringLiteral("50132");
// These three uids must match those addSampleMembers() puts in the roster, or the sender checks
// would drop every phrase.
const QString kTeacherUid = QStringLiteral("30001");
const QString kMiaUid = QStringLiteral("20001");
const QString kLeoUid = QStringLiteral("20002");
// Not in the roster, so it stands for a sender from outside the class.
const QString kStrangerUid = QStringLiteral("20999");

// One received message: its type, sender and payload.
struct Arrival
{
    // The number on the wire: in these tests 1 goes with text(), 2 with picture() and 3 with
    // phrase(). Type and payload have to agree.
    int type = 0;
    QString sender;
    QJsonObject data;
};

// The class and the addressee are parameters because the chat filters on both. The payload comes
// from the program's own toJson(), so these tests follow its field names.
QJsonObject phrase(const QString &classId, const QString &toUser, const QString &english)
{
    ChatMessage message;
    message.class_id = classId;
    message.content_cn = QStringLiteral("好");
    message.content_en = english;
    message.to_user = toUser;
    message.need_reply = 1;
    return message.toJson();
}

QJsonObject text(const QString &classId, const QString &content)
{
    // The fields are given in order: nickname, class id, content. The nickname is Mia's whoever
    // sends, as the checks do not read it.
    return TextMessage {QStringLiteral("Mia"), classId, content}.toJson();
}

QJsonObject picture(const QString &classId, const QString &url)
{
    ImageMessage message;
    message.nickname = QStringLiteral("Mia");
    message.classid = classId;
    message.type = QStringLiteral(".png");
    message.url = url;
    return message.toJson();
}

// What a line says: the phrase's English, the text or the picture's address.
QString wordsOf(const ClassChatLine &line)
{
    // There is no default branch, so a compiler can warn when a new kind has no case; the return
    // below serves values outside the enumeration.
    switch (line.kind) {
    case ClassChatLine::Phrase:
        return line.phrase.content_en;
    case ClassChatLine::Text:
        return line.text.content;
    case ClassChatLine::Picture:
        return line.picture.url;
    case ClassChatLine::HelpdeskNotice:
        return line.notice.description;
    }
    return QString();
}

} // namespace

// Lets QList<Arrival> be a test data column. It must stand at global scope, after the complete
// type and before its first use in addColumn() or QFETCH.
Q_DECLARE_METATYPE(Arrival)

class TestClassChatLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keepsTheOpenClassLines_data();
    void keepsTheOpenClassLines();
    void duplicatesAndFloods();
    void otherClassIdLoggedInPart();
    void sendsAsBefore_data();
    void sendsAsBefore();
    void ownLineFollowsItsSend_data();
    void ownLineFollowsItsSend();
    void helpdeskReport();

private:
    void deliver(const Arrival &arrival);
    std::unique_ptr<pelto::test::TestClassChat> makeChat(bool student);

    QTemporaryDir m_dir;
    // Each chat holds a plain pointer to this roster, so it has to outlive them; the chats are
    // locals of the tests.
    UserList m_users;
    // Shared with the recording transports: they write to it and the tests read it.
    std::shared_ptr<RecordingTransports::Calls> m_calls;
    // Never set back between tests, so no uuid comes up twice in a run and no delivery is taken
    // for a repeat by accident.
    int m_uuid = 0;
};

void TestClassChatLines::initTestCase()
{
    // Must come before signals carrying these types are queued or spied on.
    registerProtocolMetaTypes();
    QVERIFY(m_dir.isValid());
    addSampleMembers(m_users);
    // Index 0 is Ms Olsen, the first member addSampleMembers() appends.
    m_users.setTeacherIdx(0);
}

void TestClassChatLines::init()
{
    // A fresh record for each test, so counts such as the single entry in helpdeskReport() see
    // nothing from the test before.
    m_calls = std::make_shared<RecordingTransports::Calls>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<RecordingTransports>(m_calls));
}

void TestClassChatLines::cleanup()
{
    // The dispatcher is one instance shared by the whole run, so cleanup takes back what init()
    // handed it.
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
}

// Signs the user in before the chat exists, since the default sender asks for the signed-in uid
// when a message goes out. The chat is built on the heap because its callbacks hold its address;
// it must not be moved.
std::unique_ptr<pelto::test::TestClassChat> TestClassChatLines::makeChat(bool student)
{
    useRole(m_dir.path(), student, student ? kMiaUid : kTeacherUid, SignedIn::Own);
    return std::make_unique<pelto::test::TestClassChat>(
        kClassId, student ? ClassChat::Side::Student : ClassChat::Side::Teacher, &m_users);
}

// Feeds the message to the dispatcher as a transport would, and the chat gets it over the
// connections made by connectMessages(). Nothing is waited for: the tests read the lines right
// after this returns.
void TestClassChatLines::deliver(const Arrival &arrival)
{
    // Every message a fresh uuid, as the members' programs give them.
    SendAndReceiveMsg::instance()->receiveMsg(peerMessage(
        arrival.type, arrival.sender, QStringLiteral("chat-%1").arg(++m_uuid, 4, 10, QLatin1Char('0')), arrival.data));
}

void TestClassChatLines::keepsTheOpenClassLines_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<bool>("classLeft");
    QTest::addColumn<QList<Arrival>>("arrivals");
    QTest::addColumn<QStringList>("kept"); // the words of the lines kept, in order

    // Used by the first row and the last, so that between them only the open class differs: the
    // same four messages give four lines or none.
    const QList<Arrival> mixed {{3, kMiaUid, phrase(kClassId, kTeacherUid, QStringLiteral("Hello"))},
        {1, kMiaUid, text(kClassId, QStringLiteral("first text"))},
        {2, kLeoUid, picture(kClassId, QStringLiteral("https://img.example/1.png"))},
        {3, kLeoUid, phrase(kClassId, kTeacherUid, QStringLiteral("Bye"))}};
    QTest::newRow("the open class's phrases, texts and pictures, in order")
        << false << false << mixed << QStringList {"Hello", "first text", "https://img.example/1.png", "Bye"};
    // The closing message of the open class shows that dropping the three before it does not stop
    // what follows.
    QTest::newRow("another class's lines are not this class's")
        << false << false
        << QList<Arrival> {{3, kMiaUid, phrase(kOtherClassId, kTeacherUid, QStringLiteral("Old phrase"))},
               {1, kMiaUid, text(kOtherClassId, QStringLiteral("old text"))},
               {2, kMiaUid, picture(kOtherClassId, QStringLiteral("https://img.example/old.png"))},
               {3, kMiaUid, phrase(kClassId, kTeacherUid, QStringLiteral("Now"))}}
        << QStringList {"Now"};
    // An empty class id is not treated as another class.
    QTest::newRow("a line naming no class is kept")
        << false << false << QList<Arrival> {{1, kLeoUid, text(QString(), QStringLiteral("no class named"))}}
        << QStringList {"no class named"};
    // Class and addressee are both right here, so the sender alone is the reason for the drop.
    QTest::newRow("a phrase from outside the class is dropped")
        << false << false
        << QList<Arrival> {{3, kStrangerUid, phrase(kClassId, kTeacherUid, QStringLiteral("Stranger"))}}
        << QStringList {};
    // Both phrases come from the teacher in the open class and differ only in the addressee, so
    // the first is dropped for that alone.
    QTest::newRow("a student keeps only the phrases addressed to her")
        << true << false
        << QList<Arrival> {{3, kTeacherUid, phrase(kClassId, kLeoUid, QStringLiteral("For Leo"))},
               {3, kTeacherUid, phrase(kClassId, kMiaUid, QStringLiteral("For Mia"))}}
        << QStringList {"For Mia"};
    QTest::newRow("nothing before a class is open") << false << true << mixed << QStringList {};
}

void TestClassChatLines::keepsTheOpenClassLines()
{
    QFETCH(bool, student);
    QFETCH(bool, classLeft);
    QFETCH(QList<Arrival>, arrivals);
    QFETCH(QStringList, kept);
    auto chat = makeChat(student);
    // The class id is read through a callback, so emptying the member after construction is enough
    // and the chat need not be made again.
    if (classLeft)
        chat->classId.clear();
    QStringList announced;
    // Connected before the first delivery, or early lines would be missing from the comparison.
    connect(&chat->chat, &ClassChat::lineAdded, this,
        [&announced](const ClassChatLine &line) { announced << wordsOf(line); });
    for (const Arrival &arrival : arrivals)
        deliver(arrival);

    QStringList lines;
    for (const ClassChatLine &line : chat->chat.lines()) {
        // Received lines carry no message id; an id belongs to an own line, which needs it to find
        // the result of its send.
        QVERIFY(!line.isOwn());
        QVERIFY(line.msgId.isEmpty());
        lines << wordsOf(line);
    }
    QCOMPARE(lines, kept);
    // The signal must fire once for each kept line, in the same order, and stay silent for dropped
    // ones.
    QCOMPARE(announced, kept);
}

void TestClassChatLines::duplicatesAndFloods()
{
    auto chat = makeChat(false);
    // The window's init runs once per window; a second connect adds nothing twice.
    chat->chat.connectMessages();
    int announced = 0;
    connect(&chat->chat, &ClassChat::lineAdded, this, [&announced] { ++announced; });
    // Built once and not through deliver(), which would give each copy its own uuid and so hide
    // the repeat.
    const QString message = peerMessage(1, kMiaUid, QStringLiteral("chat-twice"), text(kClassId, QStringLiteral("x")));
    SendAndReceiveMsg::instance()->receiveMsg(message);
    SendAndReceiveMsg::instance()->receiveMsg(message);
    // Two lines here would mean either that the repeat was not recognised or that the second
    // connect took effect.
    QCOMPARE(chat->chat.lines().size(), 1);
    QCOMPARE(announced, 1);

    // A flood keeps the newest lines only.
    MessageCapture capture;
    // Counting the "x" line from above, 26 lines too many arrive. That line and the texts 0 to 24
    // fall out, so the first one left reads "25".
    const int sent = ClassChat::kMaxLines + 25;
    for (int i = 0; i < sent; ++i)
        deliver({1, kLeoUid, text(kClassId, QString::number(i))});
    QCOMPARE(chat->chat.lines().size(), ClassChat::kMaxLines);
    QCOMPARE(chat->chat.lines().first().text.content, QString::number(sent - ClassChat::kMaxLines));
    QCOMPARE(chat->chat.lines().last().text.content, QString::number(sent - 1));
}

// A member may name a class id of any length: the line that says a chat line of another class was dropped shows the
// head of it and its length, for each kind of line.
void TestClassChatLines::otherClassIdLoggedInPart()
{
    auto chat = makeChat(false);
    // Ten characters repeated 24000 times make an id of 240000 characters.
    const QString longId = QStringLiteral("old class ").repeated(24000);
    MessageCapture capture;
    deliver({3, kMiaUid, phrase(longId, kTeacherUid, QStringLiteral("Old phrase"))});
    deliver({1, kMiaUid, text(longId, QStringLiteral("old text"))});
    deliver({2, kMiaUid, picture(longId, QStringLiteral("https://img.example/old.png"))});
    QVERIFY(chat->chat.lines().isEmpty());
    // Other warnings may be logged as well, so only lines with this text count: one for each of
    // the three kinds.
    const QStringList dropped = capture.messages(QtWarningMsg).filter(QStringLiteral("newchat: line of class"));
    QCOMPARE(dropped.size(), 3);
    for (const QString &line : dropped) {
        // The failure text is cut too, or a failing check would itself print the whole id.
        QVERIFY2(line.size() < 400, qPrintable(line.left(400)));
        QVERIFY2(line.contains(QStringLiteral("old class old class")), qPrintable(line));
        // The length is that of the full id, so the log line has to end its excerpt with "[...
        // 240000 characters in all]".
        QVERIFY2(line.contains(QStringLiteral("[... %1 characters in all]").arg(longId.size())), qPrintable(line));
    }
}

void TestClassChatLines::sendsAsBefore_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("what"); // phrase, ok, text, picture
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("destination"); // the MQTT peer; empty: the class
    QTest::addColumn<QString>("shown");

    QTest::newRow("teacher's phrase to a student") << false << "phrase" << 3 << kLeoUid << "Well done!";
    // The wording of an OK follows the side that sends it, which is why each side has its own row.
    QTest::newRow("student's OK to the teacher, in Chinese") << true << "ok" << 3 << kTeacherUid << "好的";
    QTest::newRow("teacher's OK to a student, in English") << false << "ok" << 3 << kMiaUid << "OK";
    QTest::newRow("a text to the class") << true << "text" << 1 << ""
                                         << "Good morning";
    // What the line shows is the local path, while the address sent is a different one, set in the
    // test below.
    QTest::newRow("a picture to the class") << false << "picture" << 2 << ""
                                            << "/tmp/shot.png";
}

// Each branch fills the expected payload from the same values it hands to the chat, so the data on
// the wire must equal it field for field. The recorded entry is then taken apart, and its envelope
// compared with the id the send returned and with the line the chat added.
void TestClassChatLines::sendsAsBefore()
{
    QFETCH(bool, student);
    QFETCH(QString, what);
    QFETCH(int, type);
    QFETCH(QString, destination);
    QFETCH(QString, shown);
    auto chat = makeChat(student);
    QJsonObject expected;
    QString msgId;
    if (what == QLatin1String("phrase")) {
        ChatMessage message;
        message.class_id = kClassId;
        message.content_cn = QStringLiteral("做得好！");
        message.content_en = shown;
        message.to_user = destination;
        message.need_reply = 1;
        expected = message.toJson();
        msgId = chat->chat.sendPhrase(message, shown);
    } else if (what == QLatin1String("ok")) {
        expected = ChatMessage::okReply(kClassId, destination).toJson();
        msgId = chat->chat.sendOkReply(kClassId, destination);
    } else if (what == QLatin1String("text")) {
        const TextMessage message {QStringLiteral("Mia"), kClassId, shown};
        expected = message.toJson();
        msgId = chat->chat.sendText(message);
    } else {
        ImageMessage message;
        message.nickname = QStringLiteral("Ms Olsen");
        message.classid = kClassId;
        message.type = QStringLiteral(".png");
        // Differs from the shown path on purpose: the payload must carry this address and the line
        // must keep the path.
        message.url = QStringLiteral("https://img.example/up.png");
        expected = message.toJson();
        msgId = chat->chat.sendPicture(message, shown);
    }

    // On MQTT: to the peer or the class, as the signed-in user, under the id the line keeps.
    QJsonObject envelope;
    // An entry reads "mqtt|destination|envelope". Taking everything from the third part on keeps
    // an envelope whole even if its text holds a bar. Entries of other channels are passed over.
    for (const QString &entry : m_calls->entries) {
        if (entry.startsWith(QLatin1String("mqtt|"))) {
            QCOMPARE(entry.section(QLatin1Char('|'), 1, 1), destination);
            envelope = QJsonDocument::fromJson(entry.section(QLatin1Char('|'), 2).toUtf8()).object();
        }
    }
    // An empty object means that nothing went out on MQTT or that the envelope could not be
    // parsed; the recorded entries are printed to tell which.
    QVERIFY2(!envelope.isEmpty(), qPrintable(m_calls->entries.join(QLatin1Char('\n'))));
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), type);
    QCOMPARE(envelope.value(QLatin1String("sender")).toString(), student ? kMiaUid : kTeacherUid);
    // The id in the envelope has to be the one returned, since a later result is matched to its
    // line by it.
    QCOMPARE(envelope.value(QLatin1String("uuid")).toString(), msgId);
    QCOMPARE(envelope.value(QLatin1String("data")).toObject(), expected);

    QCOMPARE(chat->chat.lines().size(), 1);
    const ClassChatLine &line = chat->chat.lines().first();
    // The recording transport reports no outcome by itself, so the line is still waiting.
    QCOMPARE(line.state, ClassChatLine::Sending);
    QCOMPARE(line.msgId, msgId);
    QCOMPARE(line.shown, shown);
    QCOMPARE(line.info.uid, student ? kMiaUid : kTeacherUid);
}

void TestClassChatLines::ownLineFollowsItsSend_data()
{
    QTest::addColumn<int>("token"); // what MQTT's send returns; -1: refused at once
    QTest::addColumn<int>("result"); // 0 none, 1 the broker refused it, 2 the broker took it
    QTest::addColumn<int>("state");
    QTest::newRow("the broker takes it") << 17 << 2 << int(ClassChatLine::Sent);
    QTest::newRow("the broker refuses it") << 17 << 1 << int(ClassChatLine::Failed);
    QTest::newRow("no answer yet") << 17 << 0 << int(ClassChatLine::Sending);
    // Here the line fails with no broker answer at all, from the return value alone.
    QTest::newRow("MQTT refuses the send at once") << -1 << 0 << int(ClassChatLine::Failed);
}

void TestClassChatLines::ownLineFollowsItsSend()
{
    QFETCH(int, token);
    QFETCH(int, result);
    QFETCH(int, state);
    auto chat = makeChat(false);
    // Set before the sends, because the recording transport returns it from each of them.
    m_calls->mqttResult = token;
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    // Made before the sends, so that a failure reported during the send itself is caught too.
    QSignalSpy changes(&chat->chat, &ClassChat::sendStateChanged);
    const QString first = chat->chat.sendText(TextMessage {QStringLiteral("Ms Olsen"), kClassId, QStringLiteral("a")});
    const QString second = chat->chat.sendText(TextMessage {QStringLiteral("Ms Olsen"), kClassId, QStringLiteral("b")});
    // Calls the dispatcher's slots directly in place of the MQTT client. 135 is the broker's
    // reason 0x87, not authorized.
    if (result == 1)
        hub->slot_mqtt_sendMsgFailure(token, 135, QStringLiteral("Not authorized"));
    else if (result == 2)
        hub->slot_mqtt_sendMsgSuccess(token);
    // Results of messages the chat did not send leave its lines alone.
    hub->slot_onTencentMsgSendFailure(QStringLiteral("another-message"), 6014);
    // An empty id is tried as well and must match neither line.
    hub->slot_onTencentMsgSendFailure(QString(), 6014);
    // Runs the calls queued for the dispatcher now, so a result delivered that way has arrived
    // before the states are read.
    QCoreApplication::sendPostedEvents(hub);

    // The token names the later send of the two (the doubles give both the same one); a refused send fails both.
    const int firstState = token < 0 ? int(ClassChatLine::Failed) : int(ClassChatLine::Sending);
    // With token 17 and a success, the first line stays at sending and the second turns to sent;
    // with token -1 both have failed.
    QCOMPARE(int(chat->chat.lines().at(0).state), firstState);
    QCOMPARE(int(chat->chat.lines().at(1).state), state);
    // Up to here a change may only concern these two lines and may only be an outcome; the turn
    // back to sending belongs to a resend.
    for (const QList<QVariant> &change : changes) {
        QVERIFY(change.at(0).toString() == first || change.at(0).toString() == second);
        QVERIFY(change.at(1).toInt() != ClassChatLine::Sending);
    }
    if (state != ClassChatLine::Failed)
        return;

    // A failed line sent again turns back to sending, with the same envelope when the dispatcher keeps it.
    const int before = m_calls->entries.size();
    // A new token, so that the success given below can only belong to the resend and not to the
    // earlier sends.
    m_calls->mqttResult = 18;
    QVERIFY(chat->chat.resend(second));
    QCOMPARE(int(chat->chat.lines().at(1).state), int(ClassChatLine::Sending));
    // The change is announced as well, so a row that follows the signal leaves its failed look.
    QCOMPARE(changes.last().at(0).toString(), second);
    QCOMPARE(changes.last().at(1).toInt(), int(ClassChatLine::Sending));
    QVERIFY(m_calls->entries.size() > before);
    // The message goes out again under its old id, which keeps the line and its next result
    // together.
    QVERIFY(m_calls->entries.last().contains(second));
    hub->slot_mqtt_sendMsgSuccess(18);
    // Read without running events first: this success has to reach the line within the call.
    QCOMPARE(int(chat->chat.lines().at(1).state), int(ClassChatLine::Sent));
    // An id the chat never sent is not sent again.
    QVERIFY(!chat->chat.resend(QStringLiteral("another-message")));
}

void TestClassChatLines::helpdeskReport()
{
    auto chat = makeChat(false);
    m_calls->mqttResult = 42;
    HelpdeskTeacherEntiry report;
    report.classid = kClassId;
    report.description = QStringLiteral("no sound");
    // The transport's own token comes back to the caller, unlike the chat sends, which return a
    // message id.
    QCOMPARE(chat->chat.sendHelpdeskReport(report), 42);
    // One entry in all: the report goes out by this one way and on no second channel.
    QCOMPARE(m_calls->entries.size(), 1);
    // The destination part is empty, so the envelope still starts at the third part, as with the
    // other entries.
    QVERIFY(m_calls->entries.first().startsWith(QLatin1String("mqtt-server||")));
    const QJsonObject envelope
        = QJsonDocument::fromJson(m_calls->entries.first().section(QLatin1Char('|'), 2).toUtf8()).object();
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), int(MessageType::HelpdeskTeacher));
    QCOMPARE(envelope.value(QLatin1String("sender")).toString(), kTeacherUid);
    QCOMPARE(envelope.value(QLatin1String("data")).toObject(), report.toJson());
    // A report is no chat line.
    QVERIFY(chat->chat.lines().isEmpty());
}

// The test class is declared in this source file, so the generated meta-object code has to be
// included after it.
PELTO_QTEST_MAIN(TestClassChatLines)
#include "tst_classchat.moc"
