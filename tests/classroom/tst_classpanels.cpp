/*
 * Drives the teacher's tips panel, the student wish notes and the monitor panel through their real
 * child widgets, then checks widget state, emitted signals and outgoing messages. A keeping
 * transport is installed once in the shared dispatcher; it parses what the panels send into a list
 * that the test object also holds, and that list is emptied before every test row. Incoming
 * traffic is imitated by emitting the dispatcher's own signal. Monitor panel tests that send need
 * a filled roster and a session with a class id before members are ticked and a send button is
 * pressed.
 */
#include "classroom/ClassSession.h"
#include "classroom/MonitorPanel.h"
#include "classroom/StudentNewDemandsWidget.h"
#include "classroom/TeacherNewCourseTips.h"
#include "classroom/WidgetReEnter.h"
#include "classroom/WidgetSendSysMsg.h"
#include "classroom/WidgetSetVideoProfile.h"
#include "classroom/WidgetSwitchDevice.h"
#include "classroom/WidgetSwitchSDKMsg.h"
#include "classroom/studentclassperference.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/support/TestMain.h"
#include "widgets/UserCheckBox.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextEdit>

#include <memory>

namespace {

const QString kClassId = QStringLiteral("50210");
const QString kTeacherUid = QStringLiteral("9001");
const QString kMiaUid = QStringLiteral("1001");

// These four texts are compared whole with the alert that was sent, so the trailing space in the
// English ones counts too.
const QString kReEnterTeacher = QStringLiteral(
    "The backend system detected your current class may have an exception, It will auto reenter classroom for you! ");
const QString kReEnterOthers = QStringLiteral("系统检测到您的当节课有异常，需要重进课堂，即将为您自动重新进入课堂！");
const QString kRestartTeacher = QStringLiteral(
    "The backend system detected your current class may have an exception, It will auto restart aplication for you! ");
const QString kRestartOthers = QStringLiteral("系统检测到您的程序可能有异常，需要重启软件，即将为您重启软件！");

// One message as it left the dispatcher. Both accessors are lenient: an envelope without "type"
// gives 0 and one without "data" gives an empty object, so a malformed message shows up as a
// failed comparison and not as a crash.
struct Sent
{
    QString route; // "channel" or "peer"
    QString peer;
    QJsonObject envelope;
    int type() const { return envelope.value(QStringLiteral("type")).toInt(); }
    QJsonObject data() const { return envelope.value(QStringLiteral("data")).toObject(); }
};

// Keeps what the dispatcher hands to the MQTT transport; the other transports carry the same text.
class KeptMessages final : public MsgTransports
{
public:
    // The dispatcher takes this object over as a unique_ptr, so the test could not reach a list
    // stored inside it. Sharing the list lets both sides use it, and it lives as long as either of
    // them does.
    explicit KeptMessages(std::shared_ptr<QList<Sent>> sent)
        : m_sent(std::move(sent))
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
    // Server and RTC change messages are answered with 1 like the kept ones but leave no entry, so
    // no test here can see them in the list.
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

private:
    // Text that is not a JSON object is still appended, with an empty envelope, so the number of
    // entries stays equal to the number of MQTT channel and peer sends.
    int keep(const QString &route, const QString &peer, const QString &text)
    {
        m_sent->append({route, peer, QJsonDocument::fromJson(text.toUtf8()).object()});
        return 1;
    }
    std::shared_ptr<QList<Sent>> m_sent;
};

// Looks through the whole tree below the parent by object name, so the tests depend on the names
// given to the widgets. A wrong name or type gives null, and the callers use the result unchecked:
// renaming a widget makes its test crash instead of failing a comparison.
template<typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// The order matters to the callers: the teacher is entry 0 and Mia entry 1, and the tests use the
// same positions for member check boxes and for the role combo. The teacher index set at the end
// has to agree with that order.
void fillRoster(UserList &roster)
{
    Utility::UserInfo teacher;
    teacher.uid = kTeacherUid;
    teacher.name = QStringLiteral("Olsen");
    teacher.type = UserList::kTeacherType;
    roster.append(teacher);
    Utility::UserInfo mia;
    mia.uid = kMiaUid;
    mia.name = QStringLiteral("Mia");
    mia.type = UserList::kStudentType;
    roster.append(mia);
    roster.setTeacherIdx(0);
}

DeviceItem device(const QString &id, const QString &name, int type)
{
    DeviceItem item;
    item.deviceId = id;
    item.deviceName = name;
    item.deviceType = type;
    return item;
}

// Delivers the event directly and returns after it was handled, so the widget needs neither a
// visible window nor real keyboard focus, which a test machine may not grant.
void sendFocusOut(QWidget *widget)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &event);
}

// Sets the state instead of clicking with the mouse, so it works for boxes that are scrolled away
// or hidden. This raises toggled, but not clicked.
void clickAll(const QList<UserCheckBox *> &boxes)
{
    for (UserCheckBox *box : boxes)
        box->setChecked(true);
}

} // namespace

// Qt Test runs the private slots as tests in the order declared here. A slot ending in _data fills
// the table for the test of the same name, which then runs once per row.
class TestClassPanels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void tipsCustomRecord_data();
    void tipsCustomRecord();
    void tipsTypingTogglesSave();
    void tipsFocusOutReportsText();
    void tipsSaveAndDelete();
    void tipsCourseTipsText();
    void tipsShowMarkupAsText();

    void preferenceLines_data();
    void preferenceLines();
    void preferenceCloseTab();
    void demandNote_data();
    void demandNote();

    void engineUpdatesAndResults_data();
    void engineUpdatesAndResults();
    void enginePickedHere();
    void engineSwitchForMembers();
    void reEnterByMemberType_data();
    void reEnterByMemberType();
    void systemMessageAndProfile();
    void membersAddedAgain();
    void deviceReportSelection_data();
    void deviceReportSelection();
    void deviceItemOutsideList();
    void deviceRequestAndSubmit();
    void staysOnTopToggle();

private:
    // Created together with the test object, so it exists before initTestCase hands a second
    // reference to the transport.
    std::shared_ptr<QList<Sent>> m_sent = std::make_shared<QList<Sent>>();
};

// Runs once, before the first test. The dispatcher is a process-wide singleton, so the transport
// set here stays in place for all tests below.
void TestClassPanels::initTestCase()
{
    registerProtocolMetaTypes();
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<KeptMessages>(m_sent));
}

// Qt Test calls this before each test and also before each data row. Without it, the size checks
// would count messages left over from the row before.
void TestClassPanels::init()
{
    m_sent->clear();
}

// ---- the tips panel ----

void TestClassPanels::tipsCustomRecord_data()
{
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("saveOn");
    QTest::addColumn<bool>("deleteOn");
    QTest::newRow("saved") << true << false << true;
    QTest::newRow("only reported") << false << true << false;
}

void TestClassPanels::tipsCustomRecord()
{
    QFETCH(bool, sent);
    QFETCH(bool, saveOn);
    QFETCH(bool, deleteOn);
    TeacherNewCourseTips panel;
    auto *editor = child<QTextEdit>(&panel, "addTipsEdit");
    auto *save = child<QPushButton>(&panel, "btnSave");
    auto *remove = child<QPushButton>(&panel, "btnClear");
    // A new panel has no text and no record, so both buttons start disabled.
    QVERIFY(!save->isEnabled() && !remove->isEnabled());

    panel.setCustomTips(CustomTipsEntry {sent, {QStringLiteral("Sing the song twice")}});
    // Each loaded tip ends with a newline, so a single tip already differs from the string that
    // was passed in.
    QCOMPARE(editor->toPlainText(), QStringLiteral("Sing the song twice\n"));
    QCOMPARE(save->isEnabled(), saveOn);
    QCOMPARE(remove->isEnabled(), deleteOn);

    // A page without own tips: the editor empties, which also turns Save off.
    panel.clearCustomTips();
    QVERIFY(editor->toPlainText().isEmpty());
    QVERIFY(!save->isEnabled() && !remove->isEnabled());
}

// Starts from a sent record, so Delete is enabled from the beginning and the test can show that
// editing changes Save alone.
void TestClassPanels::tipsTypingTogglesSave()
{
    TeacherNewCourseTips panel;
    auto *editor = child<QTextEdit>(&panel, "addTipsEdit");
    auto *save = child<QPushButton>(&panel, "btnSave");
    auto *remove = child<QPushButton>(&panel, "btnClear");
    panel.setCustomTips(CustomTipsEntry {true, {QStringLiteral("old")}});
    // Emptying the editor leaves Save off but Delete on, because the sent record still exists;
    // clearCustomTips, by contrast, turns both off.
    editor->clear();
    QVERIFY(!save->isEnabled());
    QVERIFY(remove->isEnabled());

    QTest::keyClicks(editor, QStringLiteral("ab"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("ab"));
    QVERIFY(save->isEnabled());
    // Save depends on whether any text is left, not on whether it changed: after the first
    // Backspace "a" remains and Save stays on, after the second the editor is empty and Save goes
    // off.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QVERIFY(save->isEnabled());
    QTest::keyClick(editor, Qt::Key_Backspace);
    QVERIFY(editor->toPlainText().isEmpty());
    QVERIFY(!save->isEnabled());
    QVERIFY(remove->isEnabled()); // typing never touches delete
}

void TestClassPanels::tipsFocusOutReportsText()
{
    TeacherNewCourseTips panel;
    auto *editor = child<QTextEdit>(&panel, "addTipsEdit");
    QSignalSpy saved(&panel, &TeacherNewCourseTips::signal_saveCustomTips);

    // An empty editor that loses focus must not report, or a blank record would be stored for a
    // page nobody wrote on.
    sendFocusOut(editor);
    QCOMPARE(saved.count(), 0);

    editor->setPlainText(QStringLiteral("Use the puppet"));
    sendFocusOut(editor);
    // The second loss of focus with unchanged text reports again. The panel does not compare with
    // what it reported before, so a receiver has to cope with repeats.
    sendFocusOut(editor);
    QCOMPARE(saved.count(), 2);
    QCOMPARE(saved.at(1).at(0).toString(), QStringLiteral("Use the puppet"));

    // Other events and other objects report nothing.
    QFocusEvent focusIn(QEvent::FocusIn);
    QApplication::sendEvent(editor, &focusIn);
    // The panel sees focus events of more than one object, so it has to check that the event
    // belongs to the editor; the button's focus loss therefore leaves the count at 2.
    sendFocusOut(child<QPushButton>(&panel, "btnSave"));
    QCOMPARE(saved.count(), 2);
}

void TestClassPanels::tipsSaveAndDelete()
{
    TeacherNewCourseTips panel;
    auto *editor = child<QTextEdit>(&panel, "addTipsEdit");
    auto *save = child<QPushButton>(&panel, "btnSave");
    auto *remove = child<QPushButton>(&panel, "btnClear");
    QSignalSpy sent(&panel, &TeacherNewCourseTips::signal_sendCustomTips);
    QSignalSpy deleted(&panel, &TeacherNewCourseTips::signal_deleteCustomTips);

    QTest::keyClicks(editor, QStringLiteral("Count to ten"));
    // Sending flips the buttons to the state of a sent record, Save off and Delete on, without a
    // call to setCustomTips.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("Count to ten"));
    QVERIFY(!save->isEnabled());
    QVERIFY(remove->isEnabled());

    QString textWhenDeleted;
    // Records the editor's text at the moment the signal is emitted. The receiver may still need
    // the text that is being deleted, so the panel must emit first and empty the editor
    // afterwards; swapping the two would leave this string empty.
    connect(
        &panel, &TeacherNewCourseTips::signal_deleteCustomTips, this, [&] { textWhenDeleted = editor->toPlainText(); });
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(deleted.count(), 1);
    QCOMPARE(textWhenDeleted, QStringLiteral("Count to ten"));
    QVERIFY(editor->toPlainText().isEmpty());
    QVERIFY(!save->isEnabled());
    QVERIFY(!remove->isEnabled());
}

void TestClassPanels::tipsCourseTipsText()
{
    TeacherNewCourseTips panel;
    auto *label = child<QLabel>(&panel, "labTips");
    QCOMPARE(label->text(), QStringLiteral("Coming soon, welcome to add your own tips below thank you! "));
    // Course tips are joined with newlines between them and none at the end, unlike custom tips,
    // where each one ends with a newline.
    panel.setTips({QStringLiteral("A"), QStringLiteral("B")});
    QCOMPARE(label->text(), QStringLiteral("A\nB"));
    // An empty list blanks the label; the "Coming soon" text shown at first does not return.
    panel.setTips({});
    QCOMPARE(label->text(), QString());
    panel.setTipsText(QStringLiteral("One tip"));
    QCOMPARE(panel.tipsText(), QStringLiteral("One tip"));
}

// Tips may hold any characters, so tags must appear literally. The editor is checked by its
// content, the label by its format: a QLabel defaults to AutoText, which would show "<i>y</i>" as
// italics.
void TestClassPanels::tipsShowMarkupAsText()
{
    TeacherNewCourseTips panel;
    auto *editor = child<QTextEdit>(&panel, "addTipsEdit");
    panel.setCustomTips(CustomTipsEntry {false, {QStringLiteral("<b>x</b>")}});
    QCOMPARE(editor->toPlainText(), QStringLiteral("<b>x</b>\n"));
    panel.setTips({QStringLiteral("<i>y</i>")});
    QCOMPARE(child<QLabel>(&panel, "labTips")->textFormat(), Qt::PlainText);
}

// ---- the wish notes ----

void TestClassPanels::preferenceLines_data()
{
    QTest::addColumn<QVector<QString>>("given");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<bool>>("bears");
    QTest::newRow("four") << QVector<QString> {"one", "two", "three", "four"} << QStringList {"one", "two", "three"}
                          << QList<bool> {true, true, true};
    QTest::newRow("one") << QVector<QString> {"one"} << QStringList {"one", "", ""} << QList<bool> {true, false, false};
    QTest::newRow("none") << QVector<QString> {} << QStringList {"", "", ""} << QList<bool> {false, false, false};
    QTest::newRow("markup") << QVector<QString> {"<b>loud</b>"} << QStringList {"<b>loud</b>", "", ""}
                            << QList<bool> {true, false, false};
}

void TestClassPanels::preferenceLines()
{
    QFETCH(QVector<QString>, given);
    QFETCH(QStringList, lines);
    QFETCH(QList<bool>, bears);
    studentclassperference strip;
    // A widget without a parent becomes a window, and Qt then adds a window type to its flags.
    // Masking the type bits leaves the hints, where frameless must be the sole one.
    QCOMPARE(strip.windowFlags() & ~Qt::WindowType_Mask, Qt::WindowFlags(Qt::FramelessWindowHint));
    QVERIFY(strip.testAttribute(Qt::WA_TranslucentBackground));
    // The window fills one popup for each student in turn: an earlier student's three wishes leave nothing.
    strip.setPreferences({"earlier one", "earlier two", "earlier three"});
    strip.setPreferences(given);
    const char *lineNames[] = {"label_perOne", "label_perTwo", "label_perThree"};
    const char *bearNames[] = {"label_bearOne", "label_bearTwo", "label_bearThree"};
    for (int i = 0; i < 3; ++i) {
        auto *line = child<QLabel>(&strip, lineNames[i]);
        QCOMPARE(line->text(), lines.at(i));
        QCOMPARE(line->textFormat(), Qt::PlainText);
        // The strip is never shown here, so isVisible would be false for every bear. isHidden
        // tells whether the bear itself was hidden, which is what setPreferences controls.
        QCOMPARE(!child<QLabel>(&strip, bearNames[i])->isHidden(), bears.at(i));
    }
    QCOMPARE(child<QLabel>(&strip, "label")->text(), QStringLiteral("Dear teacher,I wish you could:"));
}

void TestClassPanels::preferenceCloseTab()
{
    QWidget window;
    auto *strip = new studentclassperference(&window);
    window.show();
    // The strip was never shown explicitly: a child that was not hidden appears together with its
    // parent window.
    QVERIFY(strip->isVisible());
    bool visibleWhenClosed = false;
    // Captures the strip's state while the signal is being handled. The signal has to come before
    // the strip hides itself, so that a receiver still finds it on screen, for example to read its
    // position.
    connect(strip, &studentclassperference::signal_CloseStuOnePerference, this,
        [&] { visibleWhenClosed = strip->isVisible(); });
    QSignalSpy closed(strip, &studentclassperference::signal_CloseStuOnePerference);
    QTest::mouseClick(child<QPushButton>(strip, "btnStuOneClose"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(visibleWhenClosed);
    QVERIFY(strip->isHidden());
}

// As with the wish strip, three messages fit: "d" from the last row is dropped, and a missing
// message leaves its label empty.
void TestClassPanels::demandNote_data()
{
    QTest::addColumn<QVector<QString>>("given");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("empty") << QVector<QString> {} << QStringList {"", "", ""};
    QTest::newRow("two") << QVector<QString> {"slower please", "<i>more songs</i>"}
                         << QStringList {"slower please", "<i>more songs</i>", ""};
    QTest::newRow("four") << QVector<QString> {"a", "b", "c", "d"} << QStringList {"a", "b", "c"};
}

void TestClassPanels::demandNote()
{
    QFETCH(QVector<QString>, given);
    QFETCH(QStringList, messages);
    QWidget window;
    auto *note = new StudentNewDemandsWidget(&window);
    // Frameless alone: with the class window as parent it is drawn inside it, not a window of its own.
    QCOMPARE(note->windowFlags(), Qt::WindowFlags(Qt::FramelessWindowHint));
    QVERIFY(!note->isWindow());
    note->setDemands(given);
    // The dots are checked with isVisible, which is true only when the parent window is on screen
    // too, so the window has to be shown before the loop. The demands are set earlier, so what
    // they hide must stay hidden through this show.
    window.show();
    for (int i = 0; i < 3; ++i) {
        auto *message = note->findChild<QLabel *>(QStringLiteral("labMsg%1").arg(i + 1));
        QCOMPARE(message->text(), messages.at(i));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        // A dot shows exactly where there is text: with two demands, dots 1 and 2 are visible and
        // dot 3 is not.
        QCOMPARE(note->findChild<QLabel *>(QStringLiteral("labDotMask%1").arg(i + 1))->isVisible(),
            !messages.at(i).isEmpty());
    }
    QCOMPARE(child<QLabel>(note, "labTitle")->text(), QStringLiteral("Dear teacher,I wish you could."));
    QVERIFY(child<QLabel>(note, "label_6")->isVisible());

    // Acknowledging reports it; the note stays until its owner removes it.
    auto *noted = child<QPushButton>(note, "btnNoted");
    QVERIFY(noted->isVisible());
    QSignalSpy closed(note, &StudentNewDemandsWidget::signal_NewDemandWidgetClosed);
    QTest::mouseClick(noted, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QVERIFY(note->isVisible());
}

// ---- the monitor panel ----

void TestClassPanels::engineUpdatesAndResults_data()
{
    QTest::addColumn<QString>("call"); // "update" or "result"
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("update to kind 4") << "update" << 4 << 0 << "agora_lbdc"
                                      << "switch to agora_lbdc because of others.";
    QTest::newRow("update to kind 5") << "update" << 5 << 0 << "tencent"
                                      << "switch to tencent because of others.";
    // Kind 2 has no name in the table, so the combo stays at "agora" and the log line has two
    // spaces where the name would be.
    QTest::newRow("update to kind 2") << "update" << 2 << 0 << "agora"
                                      << "switch to  because of others.";
    QTest::newRow("result ok") << "result" << 123456 << 0 << "agora"
                               << "123456 switch successfully";
    QTest::newRow("result failed") << "result" << 77 << 3 << "agora"
                                   << "77 switch unsuccessfully";
}

void TestClassPanels::engineUpdatesAndResults()
{
    QFETCH(QString, call);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(QString, selected);
    QFETCH(QString, logLine);
    MonitorPanel panel;
    QSignalSpy switched(&panel, &MonitorPanel::signal_SwitchSDK);
    if (call == QLatin1String("update"))
        panel.updateSDK(first);
    else
        panel.onSwitchSDKResult(first, second);
    QCOMPARE(child<QComboBox>(&panel, "comboSDKs")->currentText(), selected);
    // Being told about an engine must not ask for another switch. If moving the combo from code
    // emitted the signal, an update from others would start a new switch here.
    QCOMPARE(switched.count(), 0);
    // A log entry is four lines: a rule, the time, a rule, the text. The time differs on each run,
    // so the test just checks that it is there.
    const QStringList log = panel.switchSdkTab()->logText().split(QLatin1Char('\n'));
    QCOMPARE(log.at(0), QStringLiteral("---"));
    QVERIFY(!log.at(1).isEmpty()); // the date and time
    QCOMPARE(log.at(2), QStringLiteral("---"));
    QCOMPARE(log.at(3), logLine);
}

void TestClassPanels::enginePickedHere()
{
    MonitorPanel panel;
    QSignalSpy switched(&panel, &MonitorPanel::signal_SwitchSDK);
    // The combo starts at "agora", so this is a real change and runs the same slot as a choice by
    // the user. The signal carries the number 5, not the name.
    child<QComboBox>(&panel, "comboSDKs")->setCurrentText(QStringLiteral("tencent"));
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toInt(), 5);
    QVERIFY(panel.switchSdkTab()->logText().contains(QStringLiteral("self switch to tencent")));

    // A name outside the table switches nothing; only the log line is written.
    panel.onSwitchRemoteTo(QStringLiteral("other"));
    QCOMPARE(switched.count(), 1);
    QVERIFY(panel.switchSdkTab()->logText().contains(QStringLiteral("self switch to other")));
}

void TestClassPanels::engineSwitchForMembers()
{
    MonitorPanel panel;
    QSignalSpy switched(&panel, &MonitorPanel::signal_SwitchSDK);
    QSignalSpy command(&panel, &MonitorPanel::signal_switchMembersTo);
    WidgetSwitchSDKMsg *tab = panel.switchSdkTab();
    child<QComboBox>(tab, "comboBox_sdk")->setCurrentText(QStringLiteral("tencent"));
    QTest::mouseClick(child<QPushButton>(tab, "btnSwitch"), Qt::LeftButton);

    QCOMPARE(command.count(), 1);
    QCOMPARE(command.at(0).at(0).toInt(), 5);
    // This client follows through the remote-switch path, without the combo's own slot running again.
    QCOMPARE(switched.count(), 1);
    QCOMPARE(switched.at(0).at(0).toInt(), 5);
    QCOMPARE(child<QComboBox>(&panel, "comboSDKs")->currentText(), QStringLiteral("tencent"));
    QVERIFY(tab->logText().contains(QStringLiteral("switch members to tencent")));

    // This button empties the log of the tab.
    QTest::mouseClick(child<QPushButton>(tab, "pushButton"), Qt::LeftButton);
    QVERIFY(tab->logText().isEmpty());
}

void TestClassPanels::reEnterByMemberType_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("teacherText");
    QTest::addColumn<QString>("studentText");
    // An empty choice leaves the radio buttons alone, which proves that re-enter, type 2, is the
    // one selected at the start; restart has to be chosen and gives 3.
    QTest::newRow("default: re-enter") << QString() << 2 << kReEnterTeacher << kReEnterOthers;
    QTest::newRow("restart") << "radioRestart" << 3 << kRestartTeacher << kRestartOthers;
}

void TestClassPanels::reEnterByMemberType()
{
    QFETCH(QString, choice);
    QFETCH(int, type);
    QFETCH(QString, teacherText);
    QFETCH(QString, studentText);
    UserList roster;
    fillRoster(roster);
    // The class whose session sends the panel's commands.
    ClassSession session(ClassRole::Student, ClassServices::program());
    // Sets the id straight in the session's state, with no class entered. The commands read it
    // from there, and the checks below expect it in every message.
    ClassProbe::state(session).classId = kClassId;
    MonitorPanel panel;
    panel.setUsers(&roster, session);
    panel.show();
    WidgetReEnter *tab = panel.reEnterTab();
    if (!choice.isEmpty())
        tab->findChild<QRadioButton *>(choice)->setChecked(true);
    clickAll(tab->memberBoxes());
    QCOMPARE(tab->memberBoxes().at(0)->text(), QStringLiteral("9001 - Olsen"));

    QTest::mouseClick(child<QPushButton>(tab, "btnSendMsg"), Qt::LeftButton);
    // One peer message for each ticked member, in roster order. Both choices share envelope type
    // 602 and differ in the inner "type"; the language of the alert depends on the receiver,
    // English for the teacher and Chinese for the student.
    QCOMPARE(m_sent->size(), 2);
    const QStringList uids {kTeacherUid, kMiaUid};
    const QStringList texts {teacherText, studentText};
    for (int i = 0; i < 2; ++i) {
        const Sent &sent = m_sent->at(i);
        QCOMPARE(sent.type(), 602);
        QCOMPARE(sent.route, QStringLiteral("peer"));
        QCOMPARE(sent.peer, uids.at(i));
        QCOMPARE(sent.data().value(QStringLiteral("uid")).toString(), uids.at(i));
        QCOMPARE(sent.data().value(QStringLiteral("classid")).toString(), kClassId);
        QCOMPARE(sent.data().value(QStringLiteral("type")).toInt(), type);
        QCOMPARE(sent.data().value(QStringLiteral("alertMsg")).toString(), texts.at(i));
    }
}

void TestClassPanels::systemMessageAndProfile()
{
    UserList roster;
    fillRoster(roster);
    // The class whose session sends the panel's commands.
    ClassSession session(ClassRole::Student, ClassServices::program());
    ClassProbe::state(session).classId = kClassId;
    MonitorPanel panel;
    panel.setUsers(&roster, session);

    WidgetSendSysMsg *sysTab = panel.sysMsgTab();
    auto *phrase = child<QComboBox>(sysTab, "comboBox_phrase");
    auto *edit = child<QPlainTextEdit>(sysTab, "textMessage");
    // Choosing a phrase copies text into the editor, where it can still be changed. The text sent
    // later is what the editor holds, not the phrase.
    phrase->setCurrentIndex(phrase->count() - 1);
    QVERIFY(!edit->toPlainText().isEmpty());
    edit->setPlainText(QStringLiteral("Please check your camera"));
    sysTab->memberBoxes().at(1)->setChecked(true); // Mia only
    QTest::mouseClick(child<QPushButton>(sysTab, "btnSendMsg"), Qt::LeftButton);
    QCOMPARE(m_sent->size(), 1);
    QCOMPARE(m_sent->at(0).type(), 601);
    QCOMPARE(m_sent->at(0).peer, kMiaUid);
    const QJsonObject sys = m_sent->at(0).data();
    QCOMPARE(sys.value(QStringLiteral("level")).toInt(), 2);
    QCOMPARE(sys.value(QStringLiteral("content")).toString(), QStringLiteral("Please check your camera"));
    QCOMPARE(sys.value(QStringLiteral("classid")).toString(), kClassId);

    // Drops the system message, so that the size check further down counts the video profile
    // command alone.
    m_sent->clear();
    WidgetSetVideoProfile *profileTab = panel.videoProfileTab();
    child<QComboBox>(profileTab, "comboBox_dpi")->setCurrentText(QStringLiteral("480P"));
    QCOMPARE(profileTab->videoProfile(), 40);
    profileTab->memberBoxes().at(0)->setChecked(true);
    QTest::mouseClick(child<QPushButton>(profileTab, "btnSendMsg"), Qt::LeftButton);
    QCOMPARE(m_sent->size(), 1);
    QCOMPARE(m_sent->at(0).type(), 606);
    QCOMPARE(m_sent->at(0).peer, kTeacherUid);
    QCOMPARE(m_sent->at(0).data().value(QStringLiteral("video_profile")).toInt(), 40);
    QCOMPARE(m_sent->at(0).data().value(QStringLiteral("uid")).toString(), kTeacherUid);

    // A profile name the table does not have gives 0.
    profileTab->on_comboBox_dpi_currentIndexChanged(QStringLiteral("4K"));
    QCOMPARE(profileTab->videoProfile(), 0);
}

void TestClassPanels::membersAddedAgain()
{
    UserList roster;
    fillRoster(roster);
    // The class whose session sends the panel's commands.
    ClassSession session(ClassRole::Student, ClassServices::program());
    ClassProbe::state(session).classId = kClassId;
    MonitorPanel panel;
    panel.setUsers(&roster, session);
    // setUsers adds to the lists and does not replace them: two members passed twice give four
    // boxes and four role entries, and box 3 is Mia's second one. A caller that refreshes the
    // roster this way gets repeated members.
    panel.setUsers(&roster, session);
    QCOMPARE(panel.reEnterTab()->memberBoxes().size(), 4);
    QCOMPARE(panel.sysMsgTab()->memberBoxes().size(), 4);
    QCOMPARE(child<QComboBox>(panel.switchDeviceTab(), "comboBox_role")->count(), 4);
    QCOMPARE(panel.reEnterTab()->memberBoxes().at(3)->getUserType(), UserList::kStudentType);
    QCOMPARE(panel.sysMsgTab()->memberBoxes().at(3)->getUserType(), 0); // only the re-enter tab needs the type
}

void TestClassPanels::deviceReportSelection_data()
{
    QTest::addColumn<QString>("currentId");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("deviceId");
    QTest::newRow("matching id") << "mic-b" << 1 << "mic-b";
    // The report below lists mic-a, mic-b, mic-a. The search for the current id runs on after a
    // match, so "mic-a" selects index 2 and not 0; an unknown id such as "gone" falls back to
    // index 0.
    QTest::newRow("id twice: the last") << "mic-a" << 2 << "mic-a";
    QTest::newRow("no match") << "gone" << 0 << "mic-a";
}

void TestClassPanels::deviceReportSelection()
{
    QFETCH(QString, currentId);
    QFETCH(int, selected);
    QFETCH(QString, deviceId);
    UserList roster;
    fillRoster(roster);
    // The class whose session sends the panel's commands.
    ClassSession session(ClassRole::Student, ClassServices::program());
    ClassProbe::state(session).classId = kClassId;
    MonitorPanel panel;
    panel.setUsers(&roster, session);
    WidgetSwitchDevice *tab = panel.switchDeviceTab();
    // The device type is the combo index plus one: index 0 is speaker 1, index 1 is microphone 2,
    // index 2 is camera 3.
    child<QComboBox>(tab, "comboBox_deviceType")->setCurrentIndex(1); // microphone

    ResponseDeviceInfo report;
    report.classid = kClassId;
    report.curMicrophoneId = currentId;
    report.microphones
        = {device("mic-a", "Desk mic", 2), device("mic-b", "Headset", 2), device("mic-a", "Desk mic", 2)};
    report.speackers = {device("spk-a", "Speakers", 1)};
    // Stands in for a reply from the member's client. The panel listens to this singleton, so it
    // must exist before the signal is emitted, and the handler has run by the time the checks
    // follow.
    emit SendAndReceiveMsg::instance()->signal_receiveResponseDeviceInfo(ImMsgInfo(), report);

    auto *names = child<QComboBox>(tab, "comboBox_deviceName");
    QCOMPARE(names->count(), 3);
    QCOMPARE(names->itemText(1), QStringLiteral("Headset"));
    QCOMPARE(names->currentIndex(), selected);
    QCOMPARE(tab->switchRecord().deviceType, 2);
    QCOMPARE(tab->switchRecord().deviceId, deviceId);

    // Another device type refills from the same report; choosing another member forgets it.
    child<QComboBox>(tab, "comboBox_deviceType")->setCurrentIndex(0);
    QCOMPARE(names->count(), 1);
    QCOMPARE(tab->switchRecord().deviceId, QStringLiteral("spk-a"));
    child<QComboBox>(tab, "comboBox_role")->setCurrentIndex(1);
    QCOMPARE(tab->switchRecord().uid, kMiaUid);
    // Both the names and the chosen device id must go when the member changes; otherwise a submit
    // could send one member's device id to another.
    QCOMPARE(names->count(), 0);
    QVERIFY(tab->switchRecord().deviceId.isEmpty());
}

void TestClassPanels::deviceItemOutsideList()
{
    WidgetSwitchDevice tab;
    const QVector<DeviceItem> devices {device("cam-1", "Front", 3), device("cam-2", "Back", 3)};
    // The two indexes just outside a list of two: -1, which a combo box reports when nothing is
    // selected, and 2, one past the end. Both give a default item with empty strings and type 0.
    for (const int index : {-1, 2}) {
        const DeviceItem item = tab.getDeviceItem(index, devices);
        QVERIFY(item.deviceId.isEmpty() && item.deviceName.isEmpty());
        QCOMPARE(item.deviceType, 0);
    }
    QCOMPARE(tab.getDeviceItem(1, devices).deviceName, QStringLiteral("Back"));
}

void TestClassPanels::deviceRequestAndSubmit()
{
    UserList roster;
    fillRoster(roster);
    // The class whose session sends the panel's commands.
    ClassSession session(ClassRole::Student, ClassServices::program());
    ClassProbe::state(session).classId = kClassId;
    MonitorPanel panel;
    panel.setUsers(&roster, session);
    WidgetSwitchDevice *tab = panel.switchDeviceTab();
    auto *submit = child<QPushButton>(tab, "btnSubmit");

    // Nothing chosen yet: no device, nothing sent.
    QTest::mouseClick(submit, Qt::LeftButton);
    QVERIFY(m_sent->isEmpty());

    child<QComboBox>(tab, "comboBox_role")->setCurrentIndex(1);
    QTest::mouseClick(child<QPushButton>(tab, "btnGetDeviceInfo"), Qt::LeftButton);
    QCOMPARE(m_sent->size(), 1);
    QCOMPARE(m_sent->at(0).type(), 603);
    QCOMPARE(m_sent->at(0).peer, kMiaUid);
    // Compares the whole object, so an extra key in the request would fail as well.
    QCOMPARE(m_sent->at(0).data(), (QJsonObject {{"classid", kClassId}, {"uid", kMiaUid}}));

    ResponseDeviceInfo report;
    report.curCameraId = QStringLiteral("cam-2");
    report.cameras = {device("cam-1", "Front", 3), device("cam-2", "Back", 3)};
    emit SendAndReceiveMsg::instance()->signal_receiveResponseDeviceInfo(ImMsgInfo(), report);
    // The report came first, so changing the type refills the names from the stored cameras and
    // selects "cam-2", the current one in the report.
    child<QComboBox>(tab, "comboBox_deviceType")->setCurrentIndex(2);

    // The cases run in order and the second one changes the roster for good, so a case that needs
    // Mia in the roster has to come before it.
    struct Case
    {
        bool inRoster;
        QString alert;
    };
    const Case cases[] = {
        {true, QStringLiteral("系统检测到您的摄像头有异常，即将为您重新连接！")},
        {false, QStringLiteral("系统检测到您的摄像头有异常，即将为您重新连接！")},
    };
    for (const Case &c : cases) {
        m_sent->clear();
        if (!c.inRoster) {
            // Mia left the roster after she was chosen.
            roster.clear();
            Utility::UserInfo teacher = {};
            teacher.uid = kTeacherUid;
            teacher.type = UserList::kTeacherType;
            roster.append(teacher);
        }
        QTest::mouseClick(submit, Qt::LeftButton);
        QCOMPARE(m_sent->size(), 1);
        QCOMPARE(m_sent->at(0).type(), 605);
        // Unlike the device request, which goes to one peer, the switch command goes to the whole
        // channel, so the uid in the data says whom it concerns.
        QCOMPARE(m_sent->at(0).route, QStringLiteral("channel"));
        const QJsonObject data = m_sent->at(0).data();
        QCOMPARE(data.value(QStringLiteral("uid")).toString(), kMiaUid);
        QCOMPARE(data.value(QStringLiteral("classid")).toString(), kClassId);
        QCOMPARE(data.value(QStringLiteral("deviceType")).toInt(), 3);
        QCOMPARE(data.value(QStringLiteral("deviceId")).toString(), QStringLiteral("cam-2"));
        QCOMPARE(data.value(QStringLiteral("deviceName")).toString(), QStringLiteral("Back"));
        QCOMPARE(data.value(QStringLiteral("alertMsg")).toString(), c.alert);
    }

    // The teacher is told in English.
    m_sent->clear();
    child<QComboBox>(tab, "comboBox_role")->setCurrentIndex(0);
    // Choosing another member dropped the stored report, so it has to arrive again before there is
    // a camera to submit. The type combo still stands at camera.
    emit SendAndReceiveMsg::instance()->signal_receiveResponseDeviceInfo(ImMsgInfo(), report);
    QTest::mouseClick(submit, Qt::LeftButton);
    QCOMPARE(m_sent->size(), 1);
    QCOMPARE(m_sent->at(0).data().value(QStringLiteral("alertMsg")).toString(),
        QStringLiteral("Your camera has an exception, System will reconnect for you!"));

    // The second argument picks the language: 2 gives English, 1 gives Chinese. A device type
    // outside 1 to 3, here 4, gives an empty name.
    QCOMPARE(WidgetSwitchDevice::deviceTypeName(1, 2), QStringLiteral("speaker"));
    QCOMPARE(WidgetSwitchDevice::deviceTypeName(2, 1), QStringLiteral("麦克风"));
    QCOMPARE(WidgetSwitchDevice::deviceTypeName(4, 2), QString());
}

void TestClassPanels::staysOnTopToggle()
{
    MonitorPanel panel;
    panel.show();
    const Qt::WindowFlags before = panel.windowFlags();
    auto *button = child<QPushButton>(&panel, "btnTopMost");
    QCOMPARE(button->text(), QStringLiteral("置顶"));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(button->text(), QStringLiteral("不置顶"));
    // Qt hides a window when its flags are changed through setWindowFlags, so the panel has to
    // show itself again after the toggle.
    QVERIFY(panel.isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    // Compares all flags, so switching back must remove the hint without adding or losing any
    // other.
    QCOMPARE(panel.windowFlags(), before);
    QCOMPARE(button->text(), QStringLiteral("置顶"));

    // This button hides the panel completely instead of minimising it, so something else has to
    // bring it back.
    QTest::mouseClick(child<QPushButton>(&panel, "btnMin"), Qt::LeftButton);
    QVERIFY(panel.isHidden());
}

PELTO_QTEST_MAIN(TestClassPanels)
#include "tst_classpanels.moc"
