/*
 * Drives a class's phrase chat through real clicks and checks what came out: the calls recorded by
 * fake transports, the lines the chat keeps, the log and the event files. Tests that need a
 * signed-in side first call useTeacher() or useStudent(), which build the chat that panels and
 * rows are then given. The phrase lists and the roster are set once and shared by the run, while
 * init() and cleanup() replace the transports, the window and the chat around each test. The later
 * tests cover rows, scrolling, head pictures and names on widgets used directly.
 */
#include "chat/ChatEventRecord.h"
#include "chat/WidgetChat.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatItem.h"
#include "chat/WidgetChatStu.h"
#include "chat/WidgetCommonExpression.h"
#include "core/GlobalDataMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "tests/chat/TestClassChat.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50131");
// Keep the uids numeric: okReply() compares the event's user with toLongLong() of the uid, and a
// uid with letters would turn into 0 there.
const QString kTeacherUid = QStringLiteral("30001");
const QString kMiaUid = QStringLiteral("20001");
const QString kLeoUid = QStringLiteral("20002");

// Each pair holds the Chinese text first and the English second. Entry 1 of both lists contains
// quotes, and send_data() picks that entry, so a sent phrase has to survive JSON escaping.
const CommonMsgList kStudentPhrases {{QStringLiteral("老师好！"), QStringLiteral("Hello, teacher!")},
    {QStringLiteral("我想说 \"谢谢\"！"), QStringLiteral("I want to say \"thank you\"!")}};
const CommonMsgList kTeacherPhrases {{QStringLiteral("做得好！"), QStringLiteral("Well done!")},
    {QStringLiteral("请说 \"apple\"。"), QStringLiteral("Please say \"apple\".")},
    {QStringLiteral("休息一下吧。"), QStringLiteral("Let's take a short break.")}};

// Uids go to names by position, not by name: {"Mia", "Leo"} gives 20001 and 20002, but {"Leo"}
// alone would give Leo 20001. There are three uids, so a fourth name would run past the list. The
// pictures stay empty unless a test fills them in.
ClassInfoEntity classWith(const QStringList &names)
{
    ClassInfoEntity info;
    info.class_id = kClassId;
    info.teacher.tid = kTeacherUid;
    info.teacher.nickname = QStringLiteral("Ms Olsen");
    const QStringList uids {kMiaUid, kLeoUid, QStringLiteral("20003")};
    for (int i = 0; i < names.size(); ++i) {
        ClassUserInfo student;
        student.sid = uids.at(i);
        student.nickname = names.at(i);
        info.students.append(student);
    }
    return info;
}

// A button on which the property was never set yields an invalid QVariant, whose toBool() is
// false, so it counts as inactive.
bool isActive(QPushButton *button)
{
    return button->property("active").toBool();
}

// The data of the one MQTT peer send, which every transport got the same.
QJsonObject mqttPeerSend(const QStringList &entries, QString *destination = nullptr)
{
    // An entry reads transport, destination and payload, parted by '|'. For "mqtt|20002|{...}" the
    // destination is 20002. The first MQTT entry wins; with none, the result is an empty object
    // and the destination is left untouched.
    for (const QString &entry : entries) {
        if (!entry.startsWith(QLatin1String("mqtt|")))
            continue;
        if (destination)
            *destination = entry.section(QLatin1Char('|'), 1, 1);
        // Section 2 without an end index takes everything from the third field on, so a '|' inside
        // the JSON text does not cut it short.
        return QJsonDocument::fromJson(entry.section(QLatin1Char('|'), 2).toUtf8()).object();
    }
    return {};
}

} // namespace

// Qt Test runs the private slots as tests in the order declared and feeds a slot from the one with
// the same name plus _data. It calls init() and cleanup() around every data row, not just once per
// function.
class TestPhraseChat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void teacherSelection_data();
    void teacherSelection();
    void phraseChoiceStaysSingle();
    void send_data();
    void send();
    void sendRefusals_data();
    void sendRefusals();
    void okReply_data();
    void okReply();
    void ownRowShowsAFailedSend_data();
    void ownRowShowsAFailedSend();
    void eventLines_data();
    void eventLines();
    void rowsStayPlainText();
    void displayWidthAndScroll();
    void displayKeepsTheNewestRows();
    void headPictures();
    void elidedNames();

private:
    // These helpers stay out of the slots section, since Qt Test would run a private slot without
    // arguments as a test of its own.
    void useTeacher();
    void useStudent();
    WidgetChat *teacherPanel(const QStringList &students);
    void press(WidgetChatBase *panel, int row);

    QTemporaryDir m_dir;
    // Shared by the whole run. Both role helpers set the teacher index and the current user index,
    // so the role of an earlier test does not carry over.
    UserList m_users;
    // Shared with the transports, which the hub owns, so a test can read the recorded entries and
    // set the result of a send from outside.
    std::shared_ptr<RecordingTransports::Calls> m_calls;
    // Parent of the panels that tests create with new, which are therefore freed with it and need
    // no delete.
    std::unique_ptr<QWidget> m_window;
    // The class's chat of the role in use, which the panels and rows send through.
    std::unique_ptr<TestClassChat> m_chat;
};

void TestPhraseChat::initTestCase()
{
    registerProtocolMetaTypes();
    // A failure here makes Qt Test skip the test functions, so none runs without a usable
    // directory.
    QVERIFY(m_dir.isValid());
    addSampleMembers(m_users);
    // The panels' phrases are later fetched by index from this singleton, so the order of these
    // lists is also the order of the rows on screen.
    GlobalDataMgr::instance()->setMsgForStudentList(kStudentPhrases);
    GlobalDataMgr::instance()->setMsgForTeacherList(kTeacherPhrases);
}

void TestPhraseChat::init()
{
    // A new record for every data row keeps checks such as "nothing was sent" from seeing the
    // calls of the row before.
    m_calls = std::make_shared<RecordingTransports::Calls>();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<RecordingTransports>(m_calls));
    m_window = std::make_unique<QWidget>();
    m_window->resize(1000, 700);
}

void TestPhraseChat::cleanup()
{
    // The window goes first because its panels were given a pointer to the chat; resetting the
    // chat before them would leave them pointing at a destroyed object. This also runs after a
    // test that stopped at a failed check.
    m_window.reset();
    m_chat.reset();
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
}

// Call this before wiring a panel or a row: it creates m_chat, and a second call destroys the chat
// that earlier widgets were given. The teacher is entry 0 of the roster, and here the current user
// as well.
void TestPhraseChat::useTeacher()
{
    useRole(m_dir.path(), false, kTeacherUid, SignedIn::Own);
    m_users.setTeacherIdx(0);
    m_users.setCurUserIdx(0);
    m_chat = std::make_unique<TestClassChat>(kClassId, ClassChat::Side::Teacher, &m_users);
}

void TestPhraseChat::useStudent()
{
    useRole(m_dir.path(), true, kMiaUid, SignedIn::Own);
    m_users.setTeacherIdx(0);
    // Entry 1 is the signed-in student, matching kMiaUid, while the teacher index stays at 0.
    m_users.setCurUserIdx(1);
    m_chat = std::make_unique<TestClassChat>(kClassId, ClassChat::Side::Student, &m_users);
}

// Builds a teacher panel ready to send: chat, class, roster, student buttons and phrases. m_window
// owns the result. The first name gets button One and the second button Two; an empty list leaves
// a panel with phrases but nobody to send to.
WidgetChat *TestPhraseChat::teacherPanel(const QStringList &students)
{
    useTeacher();
    auto *panel = new WidgetChat(m_window.get());
    panel->setClassChat(&m_chat->chat);
    const ClassInfoEntity info = classWith(students);
    panel->setClassInfo(info);
    panel->setClassIdAndUserList(kClassId, &m_users);
    for (int i = 0; i < info.students.size(); ++i)
        panel->setStudentInfo(info.students.at(i).pic, info.students.at(i).nickname, i);
    for (int i = 0; i < kTeacherPhrases.size(); ++i)
        panel->addExpression(WidgetChat::teacherPhrase(i), i);
    // The parent window is not shown here, so isVisible() would be false even for an open panel.
    // The tests ask isHidden() instead, which tells whether the panel itself was shown or hidden.
    panel->show();
    return panel;
}

// The row number equals the phrase id, because the callers add their phrases in order from 0.
void TestPhraseChat::press(WidgetChatBase *panel, int row)
{
    // A press on the phrase's text chooses it, as the radio does.
    QTest::mouseClick(panel->expressionRows().at(row)->label(), Qt::LeftButton);
}

void TestPhraseChat::teacherSelection_data()
{
    QTest::addColumn<QStringList>("students");
    QTest::addColumn<QStringList>("steps"); // p<row>: phrase, s1/s2: student button, close, send
    // Holds one character per step, 1 for an active send button, so it must be as long as the list
    // of steps. In "010" the button is active after the second step only.
    QTest::addColumn<QString>("activeAfterEach");
    // An empty text means that no student is chosen.
    QTest::addColumn<QString>("chosenAtEnd");

    QTest::newRow("one student: chosen at once, a phrase alone activates")
        << QStringList {"Mia"} << QStringList {"p1"} << "1"
        << "Mia";
    // p1 activates the button because the only student is already chosen. The close then drops the
    // phrase, which turns the button off, but Mia stays chosen since there is nobody else to pick.
    QTest::newRow("one student: the choice survives a close")
        << QStringList {"Mia"} << QStringList {"p1", "close"} << "10"
        << "Mia";
    QTest::newRow("one student: the choice survives a send")
        << QStringList {"Mia"} << QStringList {"p0", "send"} << "10"
        << "Mia";
    QTest::newRow("two students: phrase, then student")
        << QStringList {"Mia", "Leo"} << QStringList {"p0", "s2"} << "01"
        << "Leo";
    QTest::newRow("two students: student, then phrase")
        << QStringList {"Mia", "Leo"} << QStringList {"s1", "p2"} << "01"
        << "Mia";
    // Neither student press activates the button, as a phrase is still missing. p0 does, and by
    // then Leo has replaced Mia, which gives 001.
    QTest::newRow("two students: the other student takes over")
        << QStringList {"Mia", "Leo"} << QStringList {"s1", "s2", "p0"} << "001"
        << "Leo";
    // With two students a close forgets the student as well as the phrase, so the next message
    // needs a fresh choice of both.
    QTest::newRow("two students: cleared by a close")
        << QStringList {"Mia", "Leo"} << QStringList {"s1", "p0", "close"} << "010"
        << "";
    QTest::newRow("two students: cleared by a send")
        << QStringList {"Mia", "Leo"} << QStringList {"s2", "p0", "send"} << "010"
        << "";
    // Without a student the button stays off even with a phrase chosen; sendRefusals() checks what
    // a click on it does then.
    QTest::newRow("no students: a phrase never activates") << QStringList {} << QStringList {"p0"} << "0"
                                                           << "";
}

void TestPhraseChat::teacherSelection()
{
    QFETCH(QStringList, students);
    QFETCH(QStringList, steps);
    QFETCH(QString, activeAfterEach);
    QFETCH(QString, chosenAtEnd);
    WidgetChat *panel = teacherPanel(students);
    auto *send = panel->findChild<QPushButton *>(QStringLiteral("pushButton"));
    QVERIFY(send);
    QSignalSpy closed(panel, &WidgetChatBase::signal_closeChatWidget);
    // Each step is one click, and the button is compared right after it, so a wrong state in the
    // middle shows up too. "p2" becomes row 2 through mid(1). A step that matches no other name is
    // taken as a send.
    for (int i = 0; i < steps.size(); ++i) {
        const QString step = steps.at(i);
        if (step.startsWith(QLatin1Char('p')))
            press(panel, step.mid(1).toInt());
        else if (step == QLatin1String("s1"))
            QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnStuOne")), Qt::LeftButton);
        else if (step == QLatin1String("s2"))
            QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btnStuTwo")), Qt::LeftButton);
        else if (step == QLatin1String("close"))
            QTest::mouseClick(panel->findChild<QPushButton *>(QStringLiteral("btncloseWidgetChat")), Qt::LeftButton);
        else
            QTest::mouseClick(send, Qt::LeftButton);
        QCOMPARE(isActive(send), activeAfterEach.at(i) == QLatin1Char('1'));
    }
    QCOMPARE(panel->curCheckedUser(), chosenAtEnd);
    const bool closedAtEnd = steps.last() == QLatin1String("close") || steps.last() == QLatin1String("send");
    // A close and a send must leave the panel in the same state: one close signal, the panel
    // hidden and no phrase checked, where -1 stands for no phrase.
    if (closedAtEnd) {
        QCOMPARE(closed.count(), 1);
        QVERIFY(panel->isHidden());
        QCOMPARE(panel->curRadioId(), -1);
        for (WidgetCommonExpression *row : panel->expressionRows())
            QVERIFY(!row->isChecked());
    }
    // The number in each pair is the student's position in the class, which also names the
    // widgets: "One" leads to widget_stuone and labelNameOne.
    for (const auto &[which, name] : {std::pair {QStringLiteral("One"), 0}, std::pair {QStringLiteral("Two"), 1}}) {
        auto *circle = panel->findChild<QWidget *>(QStringLiteral("widget_stu") + which.toLower());
        // The size check comes first because a class of one has no entry 1 to read. It also keeps
        // an empty expected choice from counting as a match for a student who is not there: with
        // {"Mia"}, position 0 is chosen and position 1 is not.
        const bool chosen = name < students.size() && students.at(name) == chosenAtEnd;
        QCOMPARE(circle->property("chosen").toBool(), chosen);
        QCOMPARE(panel->findChild<QLabel *>(QStringLiteral("labelName") + which)->property("chosen").toBool(), chosen);
        // Only the students of the class have a button.
        QCOMPARE(!circle->isHidden(), name < students.size());
    }
}

// The panel gets no chat here because nothing is sent. A phrase alone activates the student's
// button, as the student has no receiver to choose.
void TestPhraseChat::phraseChoiceStaysSingle()
{
    useStudent();
    auto *panel = new WidgetChatStu(m_window.get());
    for (int i = 0; i < kStudentPhrases.size(); ++i)
        panel->addExpression(GlobalDataMgr::instance()->getStudentCommonMsg(i), i);
    panel->show();
    auto *send = panel->findChild<QPushButton *>(QStringLiteral("btnSendStu"));
    QVERIFY(!isActive(send));
    const QVector<WidgetCommonExpression *> rows = panel->expressionRows();

    // The radio itself: a second press on the chosen phrase keeps it chosen.
    QTest::mouseClick(rows.at(0)->radio(), Qt::LeftButton);
    QTest::mouseClick(rows.at(0)->radio(), Qt::LeftButton);
    QVERIFY(rows.at(0)->isChecked());
    QCOMPARE(panel->curRadioId(), 0);
    QVERIFY(isActive(send));
    // Another phrase unchecks the first.
    press(panel, 1);
    QVERIFY(!rows.at(0)->isChecked());
    QVERIFY(rows.at(1)->isChecked());
    // A student's chosen content is the Chinese half of the pair, the text the row was filled
    // with.
    QCOMPARE(panel->curExpressContent(), kStudentPhrases.at(1).first);

    MessageCapture capture;
    // Only ids 0 and 1 exist, so 7 must be logged and dropped, with the earlier choice of 1 left
    // in place.
    panel->slot_updateCurRadioId(7);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("newchat: id is illegal.")));
    QCOMPARE(panel->curRadioId(), 1);
}

void TestPhraseChat::send_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<int>("phrase");
    QTest::addColumn<QString>("chooseStudent"); // teacher: the student button pressed
    QTest::addColumn<QString>("toUser");
    QTest::addColumn<QString>("contentCn");
    QTest::addColumn<QString>("contentEn");
    // What the sender sees: the English text for a teacher, the Chinese one for a student. The
    // message itself carries both.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("sentLine"); // logged after the send, before the panel reports it; empty: none

    // The second button stands for position 1 of {"Mia", "Leo"}, so the message has to go to Leo's
    // uid, 20002, and the log line names both the nickname and the uid.
    QTest::newRow("teacher to the second student")
        << false << 1 << "btnStuTwo" << kLeoUid << kTeacherPhrases.at(1).first << kTeacherPhrases.at(1).second
        << kTeacherPhrases.at(1).second
        << QStringLiteral("sendTextMsg, userName:Leo, text:%1, uid:%2").arg(kTeacherPhrases.at(1).second, kLeoUid);
    // The student presses no student button, and the message still goes to the teacher of the
    // roster. No sendTextMsg line is expected on this side.
    QTest::newRow("student to the teacher") << true << 1 << "" << kTeacherUid << kStudentPhrases.at(1).first
                                            << kStudentPhrases.at(1).second << kStudentPhrases.at(1).first << QString();
}

void TestPhraseChat::send()
{
    QFETCH(bool, student);
    QFETCH(int, phrase);
    QFETCH(QString, chooseStudent);
    QFETCH(QString, toUser);
    QFETCH(QString, contentCn);
    QFETCH(QString, contentEn);
    QFETCH(QString, shown);
    QFETCH(QString, sentLine);

    WidgetChatBase *panel = nullptr;
    QPushButton *send = nullptr;
    if (student) {
        useStudent();
        panel = new WidgetChatStu(m_window.get());
        panel->setClassChat(&m_chat->chat);
        panel->setClassIdAndUserList(kClassId, &m_users);
        for (int i = 0; i < kStudentPhrases.size(); ++i)
            panel->addExpression(GlobalDataMgr::instance()->getStudentCommonMsg(i), i);
        send = panel->findChild<QPushButton *>(QStringLiteral("btnSendStu"));
    } else {
        panel = teacherPanel({QStringLiteral("Mia"), QStringLiteral("Leo")});
        QTest::mouseClick(panel->findChild<QPushButton *>(chooseStudent), Qt::LeftButton);
        send = panel->findChild<QPushButton *>(QStringLiteral("pushButton"));
    }
    panel->show();
    press(panel, phrase);
    // Capturing starts after the set-up, so only lines written by the send itself are compared.
    MessageCapture capture;
    QSignalSpy sent(panel, &WidgetChatBase::signal_sendChatMsg);
    QStringList loggedWhenReported;
    // The signal is delivered directly, so the lambda runs in the middle of the send and keeps the
    // log as it stood when the panel reported the message. Comparing it with the log after the
    // click then shows that no such line was added later.
    connect(panel, &WidgetChatBase::signal_sendChatMsg, this,
        [&] { loggedWhenReported = capture.messages(QtInfoMsg).filter(QStringLiteral("sendTextMsg")); });
    QTest::mouseClick(send, Qt::LeftButton);

    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toString(), shown);
    QCOMPARE(loggedWhenReported, sentLine.isEmpty() ? QStringList() : QStringList {sentLine});
    QCOMPARE(capture.messages(QtInfoMsg).filter(QStringLiteral("sendTextMsg")), loggedWhenReported);
    QString destination;
    // Read from the recorded MQTT call rather than from the panel, so this is the message as it
    // was handed to the transport.
    const QJsonObject envelope = mqttPeerSend(m_calls->entries, &destination);
    QCOMPARE(destination, toUser);
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), 3);
    const QJsonObject data = envelope.value(QLatin1String("data")).toObject();
    QCOMPARE(data.value(QLatin1String("class_id")).toString(), kClassId);
    QCOMPARE(data.value(QLatin1String("content_cn")).toString(), contentCn);
    QCOMPARE(data.value(QLatin1String("content_en")).toString(), contentEn);
    QCOMPARE(data.value(QLatin1String("to_user")).toString(), toUser);
    // A phrase sent from a panel carries 1 here, while the OK answer in okReply() carries 0.
    QCOMPARE(data.value(QLatin1String("need_reply")).toInt(), 1);
    QVERIFY(panel->isHidden());
    // The chat keeps the own line, under the id of the message that went out and that the panel reported.
    QCOMPARE(m_chat->chat.lines().size(), 1);
    const ClassChatLine &own = m_chat->chat.lines().last();
    QVERIFY(own.isOwn());
    QCOMPARE(own.kind, ClassChatLine::Phrase);
    QCOMPARE(own.shown, shown);
    // The second argument of the signal is the message id. It has to equal both the kept line's id
    // and the uuid sent out, since a later send result can only be matched to its row through that
    // id.
    QCOMPARE(own.msgId, sent.at(0).at(1).toString());
    QCOMPARE(own.msgId, envelope.value(QLatin1String("uuid")).toString());
}

void TestPhraseChat::sendRefusals_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QStringList>("students");
    QTest::addColumn<bool>("choosePhrase");
    // False releases the roster after the panel was set up and the phrase chosen, so the missing
    // roster is the only thing left to refuse.
    QTest::addColumn<bool>("withRoster");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("teacher without phrase")
        << false << QStringList {"Mia"} << false << true << "newchat: curRadioId == -1";
    // The phrase is chosen, so the refusal comes from the missing student and not from the phrase.
    QTest::newRow("teacher of a class without students")
        << false << QStringList {} << true << true << "newchat: curCheckedUser is null";
    // classWith() gives Zed the uid 20001, which belongs to Mia in the roster. The send must still
    // be refused and the log must name Zed, so a known uid in the class data is not enough.
    QTest::newRow("teacher, student not in the roster")
        << false << QStringList {"Zed"} << true << true << "newchat: can not get checked userinfo curCheckedUser: Zed";
    QTest::newRow("teacher after the roster was released")
        << false << QStringList {"Mia"} << true << false << "newchat: userList is null.";
    // The student panel words this refusal differently from the teacher's "curRadioId == -1", so
    // the two log lines must not be merged.
    QTest::newRow("student without phrase") << true << QStringList {} << false << true << "newchat: curRadioId is -1";
}

void TestPhraseChat::sendRefusals()
{
    QFETCH(bool, student);
    QFETCH(QStringList, students);
    QFETCH(bool, choosePhrase);
    QFETCH(bool, withRoster);
    QFETCH(QString, logLine);

    WidgetChatBase *panel = nullptr;
    QPushButton *send = nullptr;
    if (student) {
        useStudent();
        panel = new WidgetChatStu(m_window.get());
        panel->setClassChat(&m_chat->chat);
        panel->setClassIdAndUserList(kClassId, &m_users);
        panel->addExpression(kStudentPhrases.at(0).first, 0);
        send = panel->findChild<QPushButton *>(QStringLiteral("btnSendStu"));
        panel->show();
    } else {
        panel = teacherPanel(students);
        send = panel->findChild<QPushButton *>(QStringLiteral("pushButton"));
    }
    if (choosePhrase)
        press(panel, 0);
    if (!withRoster)
        panel->slot_releaseUserList();
    QSignalSpy sent(panel, &WidgetChatBase::signal_sendChatMsg);
    MessageCapture capture;
    QTest::mouseClick(send, Qt::LeftButton);
    // The captured log is printed on failure, which shows the refusal that was logged instead.
    QVERIFY2(capture.contains(logLine), qPrintable(capture.text()));
    QCOMPARE(sent.count(), 0);
    // Nothing may reach a transport, not even one whose send would have failed.
    QVERIFY(m_calls->entries.isEmpty());
    // A refusal leaves the panel open with its choice.
    QVERIFY(!panel->isHidden());
    QCOMPARE(panel->curRadioId(), choosePhrase ? 0 : -1);
}

void TestPhraseChat::okReply_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("echo");
    QTest::newRow("student answers the teacher") << true << QStringLiteral("好的");
    QTest::newRow("teacher answers a student") << false << QStringLiteral("OK");
}

void TestPhraseChat::okReply()
{
    QFETCH(bool, student);
    QFETCH(QString, echo);
    if (student)
        useStudent();
    else
        useTeacher();
    // The answer goes back to whoever sent the row: the teacher when a student answers, Leo when
    // the teacher does.
    const QString peer = student ? kTeacherUid : kLeoUid;
    ActionEventLogFiles logs;
    WidgetChatItem row;
    row.setOkButtonVisible(true);
    // Sender and class must be on the row before the click, because the answer takes its receiver
    // and its class_id from them.
    row.setSenderUid(peer);
    row.setClassId(kClassId);
    // The last argument is the row's message id, left empty for this received row. The 3 matters:
    // rowsStayPlainText() shows that a row ignores data bound with type 2.
    row.bindData(QStringLiteral("老师: 请说 \"apple\"。"), 3, QString(), QString());
    row.setChat(&m_chat->chat);
    row.show();
    QTest::mouseClick(row.okButton(), Qt::LeftButton);

    // The own line in the side's language.
    QCOMPARE(m_chat->chat.lines().size(), 1);
    QVERIFY(m_chat->chat.lines().at(0).isOwn());
    QCOMPARE(m_chat->chat.lines().at(0).shown, echo);
    QString destination;
    const QJsonObject data = mqttPeerSend(m_calls->entries, &destination).value(QLatin1String("data")).toObject();
    QCOMPARE(destination, peer);
    // The whole object is compared, so an extra field fails the test as much as a wrong one. Both
    // languages go out whichever side answers; only the sender's own line depends on the side.
    const QJsonObject expected {{"class_id", kClassId}, {"content_cn", QStringLiteral("好的")}, {"content_en", "OK"},
        {"to_user", peer}, {"need_reply", 0}};
    QCOMPARE(data, expected);
    // The button goes away after the click, so the same row cannot be answered twice through it.
    QVERIFY(row.okButton()->isHidden());

    // Event 354 carries the row's text, quote and all, as valid JSON.
    const QStringList bodies = logs.eventBodies();
    QCOMPARE(bodies.size(), 1);
    QJsonParseError error;
    // An event body is a bare list of JSON members without the outer braces, so they are added
    // before parsing.
    const QJsonObject event = QJsonDocument::fromJson(QByteArray("{") + bodies.at(0).toUtf8() + "}", &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(event.value(QLatin1String("event_id")).toInt(), 354);
    QCOMPARE(event.value(QLatin1String("event_name")).toString(), QStringLiteral("message_reply_ok"));
    const QJsonObject attribute = event.value(QLatin1String("attribute")).toObject();
    QCOMPARE(attribute.value(QLatin1String("content")).toString(), QStringLiteral("老师: 请说 \"apple\"。"));
    // Going through QVariant reads the uid whether it was written as a JSON number or as text;
    // eventLines() checks which of the two it is.
    QCOMPARE(attribute.value(QLatin1String("user")).toVariant().toLongLong(), peer.toLongLong());
}

void TestPhraseChat::ownRowShowsAFailedSend_data()
{
    // What becomes of the "OK" the teacher sends to the row's sender: the MQTT send's token and its result.
    QTest::addColumn<QString>("peer");
    QTest::addColumn<int>("token"); // what MQTT's send returns; -1: refused at once
    QTest::addColumn<int>("result"); // 0 none yet, 1 the broker refused it, 2 the broker took it
    QTest::addColumn<bool>("failed");
    // The token links the later result to the message: the send returns 17, then the broker's
    // answer names 17 and the hub has to find the row's id from it.
    QTest::newRow("the broker refuses it") << kMiaUid << 17 << 1 << true;
    QTest::newRow("the broker takes it") << kMiaUid << 17 << 2 << false;
    QTest::newRow("no answer yet") << kMiaUid << 17 << 0 << false;
    QTest::newRow("MQTT refuses the send at once") << kMiaUid << -1 << 0 << true;
    // In MQTT '#' is a wildcard and '/' parts topic levels, so this id cannot be used in a topic
    // to publish to. The send must fail before MQTT is called, which is why no result is needed
    // and the record stays empty.
    QTest::newRow("a peer id that cannot be a topic level") << QStringLiteral("20001/#") << 17 << 0 << true;
}

void TestPhraseChat::ownRowShowsAFailedSend()
{
    QFETCH(QString, peer);
    QFETCH(int, token);
    QFETCH(int, result);
    QFETCH(bool, failed);
    useTeacher();
    // Set before the click, as the transport returns this value while the answer is being sent.
    m_calls->mqttResult = token;
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    WidgetChatItem received;
    received.setOkButtonVisible(true);
    received.setSenderUid(peer);
    received.setClassId(kClassId);
    received.bindData(QStringLiteral("Mia: Hello, teacher!"), 3, QString(), QString());
    received.setChat(&m_chat->chat);
    // The own row, as the class window makes it for the reply's line.
    std::unique_ptr<WidgetChatItem> own;
    // The chat reports the new line during the click, so the own row exists as soon as the click
    // returns. Using the received row as context ends the connection together with that row.
    connect(&m_chat->chat, &ClassChat::lineAdded, &received, [&](const ClassChatLine &line) {
        own = std::make_unique<WidgetChatItem>();
        own->setChat(&m_chat->chat);
        // The line's message id ties this row to its send result; without it the row could not
        // tell its own failure from another message's.
        own->bindData(QStringLiteral("Me: ") + line.shown, 3, QString(), line.msgId);
    });
    MessageCapture capture;
    QTest::mouseClick(received.okButton(), Qt::LeftButton);
    QVERIFY(own);
    QVERIFY(!own->msgId().isEmpty());
    // For a valid peer the sent uuid must be the id the row holds. For the other peer nothing may
    // have been recorded at all.
    if (peer == kMiaUid)
        QCOMPARE(mqttPeerSend(m_calls->entries).value(QLatin1String("uuid")).toString(), own->msgId());
    else
        QCOMPARE(m_calls->entries, QStringList());
    if (result == 1)
        hub->slot_mqtt_sendMsgFailure(token, 135, QStringLiteral("Not authorized"));
    else if (result == 2)
        hub->slot_mqtt_sendMsgSuccess(token);
    // Results of other messages, and of a transport that names none, leave both rows alone.
    hub->slot_onTencentMsgSendFailure(QString(), 6014);
    hub->slot_onTencentMsgSendFailure(QStringLiteral("another-message"), 6014);
    // A failure found at the send is reported once the row has its id.
    QCoreApplication::sendPostedEvents(hub);
    QCOMPARE(own->sendFailed(), failed);
    QCOMPARE(own->sendStateLabel()->isHidden(), !failed);
    QCOMPARE(own->sendStateLabel()->styleSheet().contains(QLatin1String("icon_fail.png")), failed);
    // Exactly one warning per failed message. The results for the empty id and for the unknown id
    // add none, so a row with no failure of its own leaves zero.
    QCOMPARE(capture.messages(QtWarningMsg).filter(QStringLiteral("newchat: message not sent")).size(), failed ? 1 : 0);
    // The received row has an empty message id, and a result with an empty id was reported above.
    // An empty id must not count as a match, or every received row would show a failure.
    QVERIFY(!received.sendFailed());
    QVERIFY(received.sendStateLabel()->isHidden());
}

void TestPhraseChat::eventLines_data()
{
    QTest::addColumn<QString>("user");
    // A uid that is a whole number is written as a JSON number, anything else as a JSON string,
    // the empty uid included.
    QTest::addColumn<QJsonValue>("written");
    QTest::newRow("whole number uid") << QStringLiteral("30001") << QJsonValue(30001);
    QTest::newRow("uid with letters") << QStringLiteral("t30001") << QJsonValue(QStringLiteral("t30001"));
    QTest::newRow("empty uid") << QString() << QJsonValue(QString());
    // Pasted in without quoting, this text would read as user 1 followed by an extra member x with
    // the value 2. It has to come back as one string.
    QTest::newRow("uid that would break the line")
        << QStringLiteral("1,\"x\":2") << QJsonValue(QStringLiteral("1,\"x\":2"));
}

void TestPhraseChat::eventLines()
{
    QFETCH(QString, user);
    QFETCH(QJsonValue, written);
    // The room holds a quote and the content holds quotes and a line break, so both fields fail to
    // parse or compare unless they are escaped.
    const QString body = ChatEventRecord::messageBody(
        352, QStringLiteral("message_send"), QStringLiteral("50\"131"), QStringLiteral("Say \"hi\"\n"), user);
    QJsonParseError error;
    const QJsonObject event = QJsonDocument::fromJson(("{" + body + "}").toUtf8(), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(event.value(QLatin1String("event_id")).toInt(), 352);
    const QJsonObject attribute = event.value(QLatin1String("attribute")).toObject();
    QCOMPARE(attribute.value(QLatin1String("room")).toString(), QStringLiteral("50\"131"));
    QCOMPARE(attribute.value(QLatin1String("content")).toString(), QStringLiteral("Say \"hi\"\n"));
    QCOMPARE(attribute.value(QLatin1String("user")), written);
}

void TestPhraseChat::rowsStayPlainText()
{
    const QString markup = QStringLiteral("<b>bold</b><img src=\"x\">");
    WidgetChatItem row;
    row.bindData(markup, 3, QString(), QString());
    // A QLabel left on its automatic format would render this markup as rich text, so a chat
    // partner could style the row or put an image into it. The plain format shows the tags as
    // typed.
    QCOMPARE(row.messageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(row.messageLabel()->text(), markup);
    // Another type leaves the row as it is.
    row.bindData(QStringLiteral("other"), 2, QString(), QString());
    QCOMPARE(row.messageLabel()->text(), markup);

    WidgetCommonExpression phrase;
    phrase.setContent(markup, 0);
    QCOMPARE(phrase.label()->textFormat(), Qt::PlainText);
}

void TestPhraseChat::displayWidthAndScroll()
{
    // The window is really shown here, unlike for the panel tests, since the scroll range depends
    // on a laid-out, visible display.
    m_window->show();
    auto *display = new WidgetChatDisplay(m_window.get());
    const int before = display->width();
    // 700 is the last width that changes nothing. From 701 on the display takes the given width
    // less 20, so 701 gives 681, and the maximum width follows.
    display->adjustWidth(700);
    QCOMPARE(display->width(), before);
    display->adjustWidth(701);
    QCOMPARE(display->width(), 681);
    QCOMPARE(display->maximumWidth(), 681);

    display->show();
    QScrollBar *bar = display->scrollArea()->verticalScrollBar();
    for (int i = 0; i < 6; ++i) {
        auto *row = new WidgetChatItem;
        row->bindData(QStringLiteral("Me: line %1").arg(i), 3, QString(), QString());
        display->addItem(row);
        // Lets the layout and the scroll bar's range catch up with the new row before the position
        // is compared.
        QCoreApplication::processEvents();
        // The newest row is the visible one.
        QCOMPARE(bar->value(), bar->maximum());
        // The part of the content on screen, in the rows' own coordinates: it starts at the scroll
        // offset and has the size of the viewport.
        const QRect visible(QPoint(0, bar->value()), display->scrollArea()->viewport()->size());
        QVERIFY(visible.intersects(row->geometry()));
        // Skipped for the first row, which is also the newest then. From the second row on, row 0
        // must be at least partly scrolled out of view.
        if (i > 0)
            QVERIFY(!visible.contains(display->row(0)->geometry()));
    }
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(display->rowCount(), 6);

    // A long class keeps the newest rows, in order, the newest still shown.
    const int total = WidgetChatDisplay::kMaxRows + 6;
    // Becomes null once the widget is destroyed, which shows at the end that a dropped row is
    // deleted and not just taken out of the layout.
    QPointer<QWidget> first = display->row(0);
    for (int i = 6; i < total; ++i) {
        auto *row = new WidgetChatItem;
        row->bindData(QStringLiteral("Me: line %1").arg(i), 3, QString(), QString());
        display->addItem(row);
    }
    QCoreApplication::processEvents();
    QCOMPARE(display->rowCount(), WidgetChatDisplay::kMaxRows);
    for (int i = 0; i < display->rowCount(); ++i) {
        auto *row = qobject_cast<WidgetChatItem *>(display->row(i));
        QVERIFY(row);
        QCOMPARE(
            row->messageLabel()->text(), QStringLiteral("Me: line %1").arg(total - WidgetChatDisplay::kMaxRows + i));
    }
    QCOMPARE(bar->value(), bar->maximum());
    // Runs the pending deferred deletions now, so the check on the pointer need not wait for an
    // event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
}

// The same limit on a display that is not shown, so dropping old rows must not depend on scrolling
// or painting. The last check retries while events run, which gives dropped rows time to be
// deleted.
void TestPhraseChat::displayKeepsTheNewestRows()
{
    WidgetChatDisplay display;
    // With 25 rows too many, the first one kept is "Leo: 25" and the last is the newest one sent.
    const int sent = WidgetChatDisplay::kMaxRows + 25;
    for (int i = 0; i < sent; ++i) {
        auto *row = new WidgetChatItem;
        row->bindData(QStringLiteral("Leo: %1").arg(i), 3, QString(), QString());
        display.addItem(row);
    }
    QCOMPARE(display.rowCount(), WidgetChatDisplay::kMaxRows);
    const auto textOf
        = [&display](int index) { return qobject_cast<WidgetChatItem *>(display.row(index))->messageLabel()->text(); };
    QCOMPARE(textOf(0), QStringLiteral("Leo: %1").arg(sent - WidgetChatDisplay::kMaxRows));
    QCOMPARE(textOf(WidgetChatDisplay::kMaxRows - 1), QStringLiteral("Leo: %1").arg(sent - 1));
    // The rows taken out are freed too.
    QTRY_COMPARE(display.findChildren<WidgetChatItem *>().size(), WidgetChatDisplay::kMaxRows);
}

void TestPhraseChat::headPictures()
{
    useTeacher();
    WidgetChat panel(m_window.get());
    panel.setClassInfo(classWith({QStringLiteral("Mia"), QStringLiteral("Leo")}));
    panel.setStudentInfo(QString(), QStringLiteral("Mia"), 0);
    panel.setStudentInfo(QString(), QStringLiteral("Leo"), 1);
    MessageCapture capture;
    // Before any picture has arrived, a lookup falls back to the default picture and logs that the
    // list is empty.
    QCOMPARE(panel.getHeadPicPath(kLeoUid), WidgetChatBase::kDefaultHeadPic);
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("newchat: hvec size is less than 0")));

    // Pictures arrive in any order; each goes to its own member, a failure leaves the default.
    panel.slot_onSuccess_getStuTwoPicFilePath(QStringLiteral("https://h/leo.png"), QStringLiteral("/tmp/leo.png"));
    // Mia's download fails, so her lookup gives the default picture and her button gets no style,
    // while Leo's and the teacher's pictures are kept.
    panel.slot_onFailure_getStuOnePicFilePath(404);
    panel.slot_onSuccess_getTchPicFilePath(QStringLiteral("https://h/t.png"), QStringLiteral("/tmp/t.png"));
    QCOMPARE(panel.getHeadPicPath(kLeoUid), QStringLiteral("/tmp/leo.png"));
    QCOMPARE(panel.getHeadPicPath(kTeacherUid), QStringLiteral("/tmp/t.png"));
    QCOMPARE(panel.getHeadPicPath(kMiaUid), WidgetChatBase::kDefaultHeadPic);
    // A uid outside the class also gets the default picture, not somebody else's.
    QCOMPARE(panel.getHeadPicPath(QStringLiteral("99999")), WidgetChatBase::kDefaultHeadPic);
    QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("btnStuTwo"))
                ->styleSheet()
                .contains(QStringLiteral("border-image:url(/tmp/leo.png)")));
    QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("btnStuOne"))->styleSheet().isEmpty());

    // A picture address that is not https is never fetched.
    WidgetChat plain(m_window.get());
    ClassInfoEntity insecure = classWith({QStringLiteral("Mia")});
    insecure.students[0].pic = QStringLiteral("http://127.0.0.1:9/mia.png");
    // Emptied so that a message from the steps before cannot satisfy the next check.
    capture.clear();
    plain.setClassInfo(insecure);
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("newchat: head picture not fetched, not https")));
    // The warning alone would not show that the download was skipped, so the test also checks that
    // no download object was created under the panel.
    QVERIFY(plain.findChildren<NetWorkDownloadReplyHolder *>().isEmpty());

    // A one-student class has no second student to give a picture to.
    WidgetChat single(m_window.get());
    single.setClassInfo(classWith({QStringLiteral("Mia")}));
    capture.clear();
    single.slot_onSuccess_getStuTwoPicFilePath(QStringLiteral("https://h/x.png"), QStringLiteral("/tmp/x.png"));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("newchat: m_classInfo.students.size is less than 2")));
    // The late picture is logged and not stored, so it cannot turn up under another member.
    QVERIFY(single.headPictures().isEmpty());
}

void TestPhraseChat::elidedNames()
{
    useTeacher();
    WidgetChat panel(m_window.get());
    const QString longName = QStringLiteral("Maximiliana Wolkenstein");
    // 60 is the room for the name. A longer name is cut and ends in the single ellipsis character
    // U+2026, while a short one such as "Mia" comes back unchanged.
    const QString shown = panel.elideName(longName, 60);
    QVERIFY(shown != longName);
    QVERIFY(shown.endsWith(QChar(0x2026)));
    QCOMPARE(panel.elideName(QStringLiteral("Mia"), 60), QStringLiteral("Mia"));
    panel.setClassInfo(classWith({longName, QStringLiteral("Leo")}));
    panel.setStudentInfo(QString(), longName, 0);
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("labelNameOne"))->text(), shown);
    // Only the label gets the cut text. The panel keeps the full name, since a shortened one would
    // no longer equal the student's nickname.
    QCOMPARE(panel.firstStudentName(), longName);
}

// The test class is declared in this source file, so the moc output has to be included after it;
// without that include its meta-object code would be missing at link time.
PELTO_QTEST_MAIN(TestPhraseChat)
#include "tst_phrasechat.moc"
