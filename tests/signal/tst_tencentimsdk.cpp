/*
 * Runs the Tencent IM transport against a scripted loopback service and checks its signals, its
 * log lines and what reached the service. Sends end up in the loopback's journal and inboxes;
 * batches given to deliver() come back as receive signals. Completions can arrive on the SDK's
 * thread, so the tests attach their spies before the call and then wait. The transport is a
 * singleton, so init() and cleanup() surround each test with a new capture, loopback and roster,
 * and the loopback has to exist before the transport is initialised.
 */
#include "signal/TencentIMSdk.h"

#include "core/RefusalLog.h"
#include "session/ClassRoster.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using pelto::test::LoopbackSignalling;
using pelto::test::MessageCapture;

namespace {

const QString kOwnUid = QStringLiteral("42");
const QString kTeacher = QStringLiteral("7");
const QString kOtherStudent = QStringLiteral("43");
// Distinctive enough for cleanup() to search the whole captured log for it after each test.
const QString kUserSig = QStringLiteral("eJwsig-5e1f0a");
// Has to match the transport's notice word for word, as it is compared with complete lists of
// captured messages.
const QString kNotLoggedIn = QStringLiteral("Tencent IM is not logged in: it sends nothing until it is");
const int kWait = 5000;

// A class of a teacher and two students, seen by one of the students.
class TestRoster : public ClassRoster
{
public:
    QString currentUserUid() const override { return kOwnUid; }
    // The user is in its own list, so the fan-out test can tell whether the transport leaves it
    // out.
    QStringList memberUids() const override { return {kTeacher, kOwnUid, kOtherStudent}; }
};

// Makes one message per text, each with a single text element and no message_sender: two texts
// give an array of two messages.
QString textBatch(const QStringList &texts)
{
    QJsonArray batch;
    for (const QString &text : texts) {
        const QJsonObject elem {{QStringLiteral("elem_type"), 0}, {QStringLiteral("text_elem_content"), text}};
        batch.append(QJsonObject {{QStringLiteral("message_elem_array"), QJsonArray {elem}}});
    }
    return QString::fromUtf8(QJsonDocument(batch).toJson(QJsonDocument::Compact));
}

// One message of the service's sender holding one classroom message text, as the service delivers it.
QString senderBatch(const QString &messageSender, const QString &envelope)
{
    const QJsonObject elem {{QStringLiteral("elem_type"), 0}, {QStringLiteral("text_elem_content"), envelope}};
    QJsonObject message {{QStringLiteral("message_elem_array"), QJsonArray {elem}}};
    // Only a null string leaves the field out; an empty one would be written as an empty sender.
    if (!messageSender.isNull())
        message.insert(QStringLiteral("message_sender"), messageSender);
    return QString::fromUtf8(QJsonDocument(QJsonArray {message}).toJson(QJsonDocument::Compact));
}

// Takes the first argument of each recorded emission, in the order they came, so comparing the
// list checks count and order as well.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

// Qt Test calls init() and cleanup() around each data row too, so a row starts with no login and
// an empty log.
class TestTencentIMSdk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messageJson();
    void channelSendFansOutToOtherMembers();
    void sendsBeforeLoginAreRefused();
    void channelSendAfterRosterReleased();
    void receivedBatches_data();
    void receivedBatches();
    void failedLogoutKeepsFlag();
    void loginFailure();
    void kicked();
    void sendCompletions_data();
    void sendCompletions();

private:
    TencentIMSdk *sdk() { return TencentIMSdk::instance(); }
    void loginAs(ClassRoster *roster);

    QTemporaryDir m_tmp;
    std::unique_ptr<LoopbackSignalling> m_loopback;
    std::unique_ptr<MessageCapture> m_capture;
    // Handed to login() as a plain pointer; this class keeps the ownership.
    std::unique_ptr<TestRoster> m_roster;
};

// The loopback is in place before the transport's init(), which is why messageJson() finds the
// initialisation as the first journal entry. The capture is older still, so cleanup() can search
// the lines of the start-up as well.
void TestTencentIMSdk::init()
{
    m_capture = std::make_unique<MessageCapture>();
    m_loopback = std::make_unique<LoopbackSignalling>();
    m_loopback->im().addPeer(kTeacher.toStdString());
    m_loopback->im().addPeer(kOtherStudent.toStdString());
    m_roster = std::make_unique<TestRoster>();
    sdk()->init(m_tmp.path());
}

void TestTencentIMSdk::cleanup()
{
    // Releases the SDK before the loopback goes.
    m_loopback.reset();
    // Goes after the SDK, which was given a pointer to it at login.
    m_roster.reset();
    // The user signature is a secret: no line may carry it.
    QVERIFY(!m_capture->contains(kUserSig));
    m_capture.reset();
    // Undoes the clock advance of receivedBatches() for whichever test comes next.
    pelto::test::TestServices::clock().followSystem();
}

// Returns once both the signal and the flag are there. A failed check leaves only this helper, so
// the calling test carries on after it.
void TestTencentIMSdk::loginAs(ClassRoster *roster)
{
    QSignalSpy loggedIn(sdk(), &TencentIMSdk::signal_tencentLogin);
    sdk()->login(kOwnUid, kUserSig, roster);
    QTRY_COMPARE_WITH_TIMEOUT(loggedIn.count(), 1, kWait);
    QCOMPARE(loggedIn.at(0).at(0).toString(), kOwnUid);
    // The flag is set right after the signal, on the SDK's thread.
    QTRY_VERIFY_WITH_TIMEOUT(sdk()->isLoggedIn(), kWait);
}

void TestTencentIMSdk::messageJson()
{
    // Compared as text, so the order of the keys and the spacing count as much as the values.
    QCOMPARE(TencentIMSdk::buildTextMsgJson(QStringLiteral("abc"), kOwnUid),
        QStringLiteral(R"({"message_elem_array":[{"elem_type":0,"text_elem_content":"abc"}],)"
                       R"("message_is_online_msg":true,"message_sender":"42"})"));
    // The SDK was initialised with both paths set to the folder.
    const auto journal = m_loopback->im().journal();
    QVERIFY(!journal.empty());
    const QString initLine = QString::fromStdString(journal.front());
    // Drops the first two space-separated fields of the entry and keeps all that follows,
    // including spaces inside the JSON, such as those in a path.
    const QJsonObject config = QJsonDocument::fromJson(initLine.section(QLatin1Char(' '), 2).toUtf8()).object();
    QCOMPARE(config.value(QStringLiteral("sdk_config_config_file_path")).toString(), m_tmp.path());
    QCOMPARE(config.value(QStringLiteral("sdk_config_log_file_path")).toString(), m_tmp.path());
}

void TestTencentIMSdk::channelSendFansOutToOtherMembers()
{
    loginAs(m_roster.get());
    QSignalSpy sent(sdk(), &TencentIMSdk::signal_tencentMessageSendSuccess);
    QSignalSpy failed(sdk(), &TencentIMSdk::signal_tencentMessageSendFail);
    // Text outside ASCII shows that the content survives the conversions on its way to the inbox.
    sdk()->sendChannelMessage(QStringLiteral("你好"));
    // Three members less the user itself make two sends, each with a completion of its own.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, kWait);
    QCOMPARE(failed.count(), 0);
    for (const QString &peer : {kTeacher, kOtherStudent}) {
        const auto inbox = m_loopback->im().inboxOf(peer.toStdString());
        QCOMPARE(int(inbox.size()), 1);
        // Both peers get the same JSON: it names the sender and no recipient.
        QCOMPARE(QString::fromStdString(inbox.front().json),
            TencentIMSdk::buildTextMsgJson(QStringLiteral("你好"), kOwnUid));
    }
    QVERIFY(m_loopback->im().inboxOf(kOwnUid.toStdString()).empty());
}

void TestTencentIMSdk::sendsBeforeLoginAreRefused()
{
    // The roster is known, but no login has completed.
    QSignalSpy failed(sdk(), &TencentIMSdk::signal_tencentLoginFail);
    // The login is made to fail after the roster was handed over, so the refusals below come from
    // the missing login and not from a missing roster.
    m_loopback->im().failNext("login", 6208);
    sdk()->login(kOwnUid, kUserSig, m_roster.get());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
    m_capture->clear();

    // Nothing reaches the SDK. The dispatcher hands every class message to this transport even when another one
    // carries the class: it says once that it sends nothing, never an error a message.
    for (int i = 0; i < 3; ++i) {
        sdk()->sendChannelMessage(QStringLiteral("early"));
        sdk()->sendC2CMessage(QStringLiteral("early"), kTeacher);
    }
    // Three rounds of a channel send and a direct one are six refusals, and the two kinds share a
    // single notice.
    QCOMPARE(m_capture->messages(), QStringList {kNotLoggedIn});
    QVERIFY(m_capture->messages(QtCriticalMsg).isEmpty());
    for (const auto &entry : m_loopback->im().journal())
        QVERIFY2(entry.rfind("send ", 0) != 0, entry.c_str());
    // A new login that fails again says it once more.
    m_loopback->im().failNext("login", 6208);
    sdk()->login(kOwnUid, kUserSig, m_roster.get());
    // The spy still holds the first failure, so the second one makes two.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, kWait);
    m_capture->clear();
    sdk()->sendC2CMessage(QStringLiteral("early"), kTeacher);
    sdk()->sendC2CMessage(QStringLiteral("early"), kTeacher);
    QCOMPARE(m_capture->messages(), QStringList {kNotLoggedIn});
}

// The roster dies while the login is in force; the transport has to notice this and not use the
// old pointer. The checks follow without a wait, as the refusal is expected within
// sendChannelMessage() itself.
void TestTencentIMSdk::channelSendAfterRosterReleased()
{
    auto roster = std::make_unique<TestRoster>();
    loginAs(roster.get());
    roster.reset();
    sdk()->sendChannelMessage(QStringLiteral("late"));
    for (const auto &entry : m_loopback->im().journal())
        QVERIFY2(entry.rfind("send ", 0) != 0, entry.c_str());
    QVERIFY(m_capture->contains(QStringLiteral("no class roster")));
}

void TestTencentIMSdk::receivedBatches_data()
{
    QTest::addColumn<QString>("batch");
    // The texts expected from this batch alone, without the marker that the test sends after it.
    QTest::addColumn<QStringList>("emitted");
    // Whether parseMsg has to log a warning; false also demands that it stays silent.
    QTest::addColumn<bool>("warned");

    QTest::newRow("two messages, in order")
        << textBatch({"first", "second"}) << QStringList {"first", "second"} << false;
    QTest::newRow("two text elements of one message")
        << R"([{"message_elem_array":[{"elem_type":0,"text_elem_content":"a"},{"elem_type":0,"text_elem_content":"b"}]}])"
        << QStringList {"a", "b"} << false;
    // An element of another type is passed over in silence, whereas the malformed batches further
    // down are refused with a warning.
    QTest::newRow("non-text first element")
        << R"([{"message_elem_array":[{"elem_type":1,"image_elem_orig_path":"x"}]}])" << QStringList() << false;
    QTest::newRow("empty batch") << "[]" << QStringList() << false;
    // Refused whole: the JSON parser would leak the object it drops for the repeated key.
    QTest::newRow("key twice in a message")
        << R"([{"message_elem_array":[{"elem_type":0,"text_elem_content":"a"}],"x":{},"x":{}}])" << QStringList()
        << true;
    // The key is a familiar one, but the outermost value has to be an array.
    QTest::newRow("not an array") << R"({"message_elem_array":[]})" << QStringList() << true;
    QTest::newRow("not JSON") << "[{" << QStringList() << true;
    QTest::newRow("message not an object") << R"(["text"])" << QStringList() << true;
    QTest::newRow("element not an object") << R"([{"message_elem_array":[7]}])" << QStringList() << true;
    // A number is not turned into the text "5".
    QTest::newRow("text not a string") << R"([{"message_elem_array":[{"elem_type":0,"text_elem_content":5}]}])"
                                       << QStringList() << true;

    // The service vouches for who sent a message; the classroom message inside must name the same sender.
    const QString fromTeacher = QStringLiteral(R"({"sender":"7","type":1,"uuid":"u-1"})");
    // The number 7 counts as the sender "7", and the text is handed on unchanged, without quotes
    // around the number.
    const QString teacherAsNumber = QStringLiteral(R"({"sender":7,"type":1,"uuid":"u-1"})");
    const QString fromStudent = QStringLiteral(R"({"sender":"43","type":1,"uuid":"u-1"})");
    // In a raw literal the escape stays as written and the JSON parser decodes it: the sender
    // becomes two characters, 7 and NUL. A comparison that stopped at the NUL would take it for
    // the teacher.
    const QString nulAfterTeacher = QStringLiteral(R"({"sender":"7\u0000","type":1,"uuid":"u-1"})");
    QTest::newRow("the message's own sender")
        << senderBatch(kTeacher, fromTeacher) << QStringList {fromTeacher} << false;
    QTest::newRow("the message's own sender, as a number")
        << senderBatch(kTeacher, teacherAsNumber) << QStringList {teacherAsNumber} << false;
    QTest::newRow("another member's id") << senderBatch(kTeacher, fromStudent) << QStringList() << true;
    QTest::newRow("the sender and an escaped NUL") << senderBatch(kTeacher, nulAfterTeacher) << QStringList() << true;
    // A text that names a sender needs one from the service to compare with; the plain texts of
    // the first rows name none and pass without it.
    QTest::newRow("no sender from the service") << senderBatch(QString(), fromTeacher) << QStringList() << true;
    // Goes on as a message from nobody, which the dispatcher handles as before.
    QTest::newRow("not JSON, from a sender")
        << senderBatch(kTeacher, QStringLiteral("hello")) << QStringList {"hello"} << false;
}

void TestTencentIMSdk::receivedBatches()
{
    QFETCH(QString, batch);
    QFETCH(QStringList, emitted);
    QFETCH(bool, warned);

    loginAs(m_roster.get());
    // Whatever earlier refusals left open is over, so that this row's first one is written.
    pelto::test::TestServices::clock().advance(RefusalLog::kIntervalMs);
    QSignalSpy received(sdk(), &TencentIMSdk::signal_tencentReceiveMessage);
    m_loopback->im().deliver(batch.toStdString());
    // A well-formed batch after it marks the end of what the first one produced.
    m_loopback->im().deliver(textBatch({"marker"}).toStdString());
    QTRY_VERIFY_WITH_TIMEOUT(texts(received).contains(QStringLiteral("marker")), kWait);
    // A refused row leaves just the marker, which also shows that a bad batch does not stop the
    // next one; the first row leaves first, second, marker.
    QCOMPARE(texts(received), emitted + QStringList {"marker"});
    // Asks whether there was a warning, not how many.
    QCOMPARE(m_capture->messages(QtWarningMsg).filter(QStringLiteral("TencentIMSdk::parseMsg")).size() > 0, warned);
}

void TestTencentIMSdk::failedLogoutKeepsFlag()
{
    loginAs(m_roster.get());
    QSignalSpy loggedOut(sdk(), &TencentIMSdk::signal_tencentLogout);
    m_loopback->im().failNext("logout", 6017);
    // The failed logout must not emit signal_tencentLogout, so there is nothing of its own to wait
    // for; the completion of the next send serves instead.
    sdk()->logout();
    // A send after the logout completion still goes out: the flag stayed set.
    QSignalSpy sent(sdk(), &TencentIMSdk::signal_tencentMessageSendSuccess);
    QSignalSpy failed(sdk(), &TencentIMSdk::signal_tencentMessageSendFail);
    sdk()->sendC2CMessage(QStringLiteral("still here"), kTeacher);
    // Either outcome ends the wait, so a failed send is reported at once by the next line and not
    // after the full timeout.
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + failed.count(), 1, kWait);
    QCOMPARE(sent.count(), 1);
    QVERIFY(sdk()->isLoggedIn());
    QCOMPARE(loggedOut.count(), 0);

    // A successful logout clears it and says so.
    sdk()->logout();
    QTRY_COMPARE_WITH_TIMEOUT(loggedOut.count(), 1, kWait);
    QCOMPARE(loggedOut.at(0).at(0).toBool(), false);
    // Polled as in loginAs(), because the signal can be seen before the flag changes.
    QTRY_VERIFY_WITH_TIMEOUT(!sdk()->isLoggedIn(), kWait);
}

void TestTencentIMSdk::loginFailure()
{
    QSignalSpy ok(sdk(), &TencentIMSdk::signal_tencentLogin);
    QSignalSpy failed(sdk(), &TencentIMSdk::signal_tencentLoginFail);
    m_loopback->im().failNext("login", 70001);
    sdk()->login(kOwnUid, kUserSig, m_roster.get());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
    // The scripted code has to reach both the signal and the log line unchanged.
    QCOMPARE(failed.at(0).at(0).toInt(), 70001);
    QCOMPARE(ok.count(), 0);
    QVERIFY(!sdk()->isLoggedIn());
    QVERIFY(m_capture->hasMessage(QtCriticalMsg, QStringLiteral("Tencent login error code: 70001")));
}

void TestTencentIMSdk::kicked()
{
    loginAs(m_roster.get());
    QSignalSpy kicked(sdk(), &TencentIMSdk::signal_onKicked);
    QThread *emittedOn = nullptr;
    // Records the thread the lambda runs on. The test object is its context, so an emission from
    // another thread is queued to the test's thread and handled when its event loop turns, hence
    // the wait below.
    connect(sdk(), &TencentIMSdk::signal_onKicked, this, [&] { emittedOn = QThread::currentThread(); });
    m_loopback->im().kickOut();
    QTRY_COMPARE_WITH_TIMEOUT(kicked.count(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(emittedOn, thread(), kWait);
    // Being kicked out leaves the flag set, unlike a successful logout.
    QVERIFY(sdk()->isLoggedIn());
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("Tencent IM 被踢下线了。")));
}

void TestTencentIMSdk::sendCompletions_data()
{
    QTest::addColumn<int>("failure"); // scripted code of the send, 0 for none
    QTest::addColumn<QString>("completionJson"); // empty: the loopback's own
    QTest::addColumn<bool>("success");
    // Null and empty differ here: null when the completion's JSON cannot be parsed, empty when it
    // parses but holds no id.
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("code 0") << 0 << QString() << true << "7000000000001" << QString();
    // A failed send still carries the message's id, next to the error code.
    QTest::newRow("another code") << 80001 << QString() << false << "7000000000001"
                                  << "TencentIMSdk::sendC2CMessage error code: 80001";
    // The code alone decides between success and failure; unreadable JSON costs only the id and
    // adds a log line.
    QTest::newRow("unparsable JSON") << 0 << "{oops" << true << QString() << "parse json error:";
    QTest::newRow("no id in the JSON") << 0 << "{}" << true << "" << QString();
}

void TestTencentIMSdk::sendCompletions()
{
    QFETCH(int, failure);
    QFETCH(QString, completionJson);
    QFETCH(bool, success);
    QFETCH(QString, messageId);
    QFETCH(QString, logLine);

    loginAs(m_roster.get());
    // Larger than 32 bits can hold, so an id cut short on its way would not match.
    m_loopback->im().setNextMessageId(7000000000001ULL);
    if (failure)
        m_loopback->im().failNext("send", failure);
    if (!completionJson.isEmpty())
        m_loopback->im().setNextSendJson(completionJson.toStdString());
    QSignalSpy sent(sdk(), &TencentIMSdk::signal_tencentMessageSendSuccess);
    QSignalSpy failed(sdk(), &TencentIMSdk::signal_tencentMessageSendFail);
    sdk()->sendC2CMessage(QStringLiteral("x"), kTeacher);
    QTRY_COMPARE_WITH_TIMEOUT(sent.count() + failed.count(), 1, kWait);
    QSignalSpy &spy = success ? sent : failed;
    // If the other signal came, the chosen spy is empty and the test ends here, before its first
    // entry is read.
    QCOMPARE(spy.count(), 1);
    const QString id = spy.at(0).at(0).toString();
    QCOMPARE(id, messageId);
    // QString treats null and empty as equal, so the comparison above cannot tell the last two
    // rows apart; this one does.
    QCOMPARE(id.isNull(), messageId.isNull());
    if (!success)
        QCOMPARE(failed.at(0).at(1).toInt(), failure);
    // The failure line is written on the SDK's thread just after the signal.
    if (!logLine.isEmpty())
        QTRY_VERIFY2_WITH_TIMEOUT(m_capture->contains(logLine), qPrintable(m_capture->text()), kWait);
}

PELTO_QTEST_GUILESS_MAIN(TestTencentIMSdk)
#include "tst_tencentimsdk.moc"
