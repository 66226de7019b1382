/*
 * Drives the RTM manager singleton against a loopback service and checks it from both sides: the
 * signals it emits, which SignalLog turns into strings, and the calls it makes, which the loopback
 * keeps in a journal. Before each test init() builds the message capture, the loopback, the
 * manager's service and the signal log, in that order, and cleanup() takes them down and searches
 * the captured messages for the token. A second client, RtmTestPeer, provides traffic from another
 * member. Results arrive through the event loop, so tests wait for an entry before comparing the
 * list.
 */
#include "signal/AgoraIMRtmMgr.h"

#include "platform/rtm/IAgoraRtmService.h"
#include "signal/AgoraRtmCallback.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/RtmTestPeer.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QThread>

#include <memory>

using pelto::test::LoopbackSignalling;
using pelto::test::MessageCapture;
using pelto::test::RtmTestPeer;
using rtmstandin::LoopbackRtm;

namespace {

// Uids are decimal digits because the login signal carries a number: 42 arrives as
// loginSuccess:42:0.
const QString kOwnUid = QStringLiteral("42");
const QString kPeerUid = QStringLiteral("7");
const QString kClassId = QStringLiteral("880021");
// cleanup() searches the captured messages for exactly this text, so it must not resemble anything
// the manager logs for other reasons.
const QString kToken = QStringLiteral("006rtm-token-9f3c2b");
const QString kLogFile = QStringLiteral("/tmp/agora_rtm_test.log");
// Milliseconds, as an upper limit: the waits end as soon as their condition holds, so a large
// value costs time only when a test fails.
const int kWait = 5000;

// Every signal of the manager as "name:args", in order, with the thread each arrived on.
class SignalLog : public QObject
{
public:
    // The log is the context object of every connection, so the handlers run on its thread and the
    // connections end when it is destroyed. Lambdas need no slots, hence no Q_OBJECT.
    explicit SignalLog(AgoraIMRtmMgr *m)
    {
        using M = AgoraIMRtmMgr;
        connect(m, &M::signal_onLoginSuccess, this,
            [this](uint32_t uid, int fd) { add(QStringLiteral("loginSuccess:%1:%2").arg(uid).arg(fd)); });
        connect(m, &M::signal_onLoginFailure, this, [this](int c) { add(QStringLiteral("loginFailure:%1").arg(c)); });
        connect(m, &M::signal_onNorlmalLogut, this, [this] { add(QStringLiteral("normalLogout")); });
        connect(m, &M::signal_onDisconnected, this, [this](int c) { add(QStringLiteral("disconnected:%1").arg(c)); });
        connect(m, &M::signal_networkStatusChanged, this,
            [this](bool on) { add(QStringLiteral("network:%1").arg(on ? "true" : "false")); });
        connect(m, &M::signal_onMessageSendError, this,
            [this](const QString &id, int c) { add(QStringLiteral("sendError:%1:%2").arg(id).arg(c)); });
        connect(m, &M::signal_onMessageSendSuccess, this, [this](const QString &id) { add("sendSuccess:" + id); });
        connect(m, &M::signal_onMessagePeerReceive, this,
            [this](const QString &p, const QString &t) { add(QStringLiteral("peerMessage:%1:%2").arg(p, t)); });
        connect(m, &M::signal_onChannelJoined, this, [this](const QString &c) { add("joined:" + c); });
        connect(m, &M::signal_onChannelJoinFailed, this,
            [this](const QString &c, int e) { add(QStringLiteral("joinFailed:%1:%2").arg(c).arg(e)); });
        connect(m, &M::signal_onChannelLeaved, this,
            [this](const QString &c, int e) { add(QStringLiteral("left:%1:%2").arg(c).arg(e)); });
        connect(
            m, &M::signal_onMessageChannelReceive, this, [this](const QString &c, const QString &u, const QString &t) {
                add(QStringLiteral("channelMessage:%1:%2:%3").arg(c, u, t));
            });
        connect(m, &M::signal_onChannelUserJoined, this, [this](const QString &u) { add("userJoined:" + u); });
        connect(m, &M::signal_onChannelUserLeaved, this, [this](const QString &u) { add("userLeft:" + u); });
        connect(m, &M::signal_onKicked, this, [this] { add(QStringLiteral("kicked")); });
    }
    // Tests clear this between phases and mostly compare the whole list, so an extra signal or a
    // changed order fails as well as a missing one.
    QStringList entries;
    bool allOnOwnThread = true;

private:
    void add(const QString &entry)
    {
        entries << entry;
        allOnOwnThread = allOnOwnThread && QThread::currentThread() == thread();
    }
};

// An entry is the call's name followed by its arguments, separated by spaces. The login entry
// holds the token in clear, unlike the captured log.
QStringList journalOf(const LoopbackRtm &rtm)
{
    QStringList out;
    for (const auto &entry : rtm.journal())
        out << QString::fromStdString(entry);
    return out;
}

} // namespace

class TestAgoraIMRtmMgr : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initialisesTheService();
    void loginSuccess_data();
    void loginSuccess();
    void loginFailureAndLogout();
    void connectionStates_data();
    void connectionStates();
    void sendResults_data();
    void sendResults();
    void sendsNeedAChannel();
    void twoClientsExchangeMessages();
    void receivedTextsLoggedMasked();
    void afterLeave();
    void joinFailureAndReplacedChannel();
    void everyCallbackReachesItsSlot_data();
    void everyCallbackReachesItsSlot();
    void misspeltSlotIsReported();
    void releaseStopsCallbacks();

private:
    // Asks for the instance on every use because releaseStopsCallbacks() destroys the singleton; a
    // pointer kept from before would dangle.
    AgoraIMRtmMgr *mgr() { return AgoraIMRtmMgr::instance(); }
    // The reference is good only until m_loopback is replaced, which initialisesTheService() does
    // halfway through.
    LoopbackRtm &rtm() { return m_loopback->rtm(); }
    void loginAndJoin();

    // Members are destroyed in reverse order, so log, loopback and capture go in the same sequence
    // that cleanup() uses.
    std::unique_ptr<MessageCapture> m_capture;
    std::unique_ptr<LoopbackSignalling> m_loopback;
    std::unique_ptr<SignalLog> m_log;
};

// The capture comes first so that it records what the manager logs while initialising, such as the
// SDK version. The loopback must exist before init(), since the service is created from it.
void TestAgoraIMRtmMgr::init()
{
    m_capture = std::make_unique<MessageCapture>();
    m_loopback = std::make_unique<LoopbackSignalling>();
    mgr()->init(kLogFile);
    m_log = std::make_unique<SignalLog>(mgr());
}

void TestAgoraIMRtmMgr::cleanup()
{
    QVERIFY(m_log->allOnOwnThread);
    // The log goes first, so signals from the teardown are not recorded. The capture stays until
    // the end, so messages written during the teardown are searched too.
    m_log.reset();
    m_loopback.reset();
    // The RTM token is a secret: no line may carry it.
    QVERIFY(!m_capture->contains(kToken));
    // The callback object logs a critical line when it cannot find a slot by name or argument
    // types. A mismatch therefore fails whichever test happened to trigger it.
    QVERIFY(m_capture->messages(QtCriticalMsg).filter(QStringLiteral("AgoraRtmCallback")).isEmpty());
    m_capture.reset();
}

// Waits for network:true, which follows loginSuccess, before joining. The wait looks for any such
// entry, so one left from an earlier login would satisfy it at once. The list is empty on return,
// and callers count from zero.
void TestAgoraIMRtmMgr::loginAndJoin()
{
    mgr()->login(kOwnUid, kToken);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->entries.contains(QStringLiteral("network:true")), kWait);
    mgr()->joinChannel(kClassId);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->entries.contains("joined:" + kClassId), kWait);
    m_log->entries.clear();
}

void TestAgoraIMRtmMgr::initialisesTheService()
{
    // The whole journal is compared, so an additional or reordered call fails. The parentheses
    // around the list keep its commas from splitting the macro's arguments.
    QCOMPARE(journalOf(rtm()),
        (QStringList {
            "createRtmService", "initialize ", "setLogFilter 14", "setLogFileSize 512", "setLogFile " + kLogFile}));
    QCOMPARE(mgr()->sdkVersion(), QStringLiteral("loopback-1.0"));
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("Agora RTM SDK version: loopback-1.0")));

    // A service that fails to initialise stays; later calls still reach it.
    m_loopback.reset();
    // The old loopback is reset before this line because a plain assignment would build the new
    // one while the old one still existed.
    m_loopback = std::make_unique<LoopbackSignalling>();
    // The failure has to be armed before init(), which makes the call it applies to.
    rtm().failNext("initialize", 1);
    mgr()->init(kLogFile);
    QVERIFY(m_capture->hasMessage(QtCriticalMsg, QStringLiteral("Initialize RTM serivice failed.")));
    mgr()->login(kOwnUid, kToken);
    QVERIFY(journalOf(rtm()).contains("login " + kToken + " " + kOwnUid));
    m_log = std::make_unique<SignalLog>(mgr());
}

void TestAgoraIMRtmMgr::loginSuccess_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("signal");
    QTest::newRow("not a number") << "abc"
                                  << "loginSuccess:0:0";
    QTest::newRow("decimal") << "42"
                             << "loginSuccess:42:0";
    // 4294967296 is 2^32, one more than a uint32_t can hold. The signal then carries 0, just as
    // for a uid that is not a number.
    QTest::newRow("above 32 bits") << "4294967296"
                                   << "loginSuccess:0:0";
}

void TestAgoraIMRtmMgr::loginSuccess()
{
    QFETCH(QString, uid);
    QFETCH(QString, signal);

    mgr()->login(uid, kToken);
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("Login rtm uid: %1, token: ***").arg(uid)));
    // Both entries are expected in this order: the login result first, then the network status.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries, (QStringList {signal, "network:true"}), kWait);
    // The service gets the uid as the original text, even where the signal could only report 0.
    QVERIFY(journalOf(rtm()).contains("login " + kToken + " " + uid));
}

void TestAgoraIMRtmMgr::loginFailureAndLogout()
{
    // The failure applies to one call, so the second login below succeeds without anything being
    // reset.
    rtm().failNext("login", 8);
    mgr()->login(kOwnUid, kToken);
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries, QStringList {"loginFailure:8"}, kWait);
    // A failed login is logged under the name slot_onLogout, like the logout further down. The
    // severity tells them apart: critical here, info there.
    QVERIFY(m_capture->hasMessage(QtCriticalMsg, QStringLiteral("slot_onLogout, ecode:8")));

    mgr()->login(kOwnUid, kToken);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->entries.contains(QStringLiteral("network:true")), kWait);
    m_log->entries.clear();
    // The first logout takes code 3 and the second reports 0. Exactly one normalLogout in the list
    // shows that the failed one emitted nothing.
    rtm().failNext("logout", 3);
    mgr()->logout();
    mgr()->logout();
    // Only the logout reported with code 0 says so.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries, QStringList {"normalLogout"}, kWait);
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("slot_onLogout, ecode:3")));
}

// State 5 alone does not mean kicked: it takes reason 8, while reason 6 gives no signal. State 1
// gives two signals, the reason first. States 2, 3 and 4 are only logged; even connected does not
// emit network:true, which comes with the login.
void TestAgoraIMRtmMgr::connectionStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("aborted, logged in elsewhere") << 5 << 8 << QStringList {"kicked"};
    QTest::newRow("aborted, logout") << 5 << 6 << QStringList();
    QTest::newRow("disconnected") << 1 << 7 << QStringList {"disconnected:7", "network:false"};
    QTest::newRow("connecting") << 2 << 1 << QStringList();
    QTest::newRow("connected") << 3 << 2 << QStringList();
    QTest::newRow("reconnecting") << 4 << 5 << QStringList();
}

void TestAgoraIMRtmMgr::connectionStates()
{
    QFETCH(int, state);
    QFETCH(int, reason);
    QFETCH(QStringList, expected);

    loginAndJoin();
    rtm().changeConnectionState(kOwnUid.toStdString(), state, reason);
    // A disconnection with a reason of its own marks the end of what the first change produced.
    rtm().changeConnectionState(kOwnUid.toStdString(), 1, 99);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->entries.contains(QStringLiteral("disconnected:99")), kWait);
    // For the kicked row the full list is kicked, disconnected:99, network:false. In the rows
    // without a signal only the marker's two entries remain.
    QCOMPARE(m_log->entries, expected + QStringList({"disconnected:99", "network:false"}));
    QVERIFY(m_capture->contains(
        QStringLiteral("Agora im rtm connection state changed, state: %1, reason: %2").arg(state).arg(reason)));
}

void TestAgoraIMRtmMgr::sendResults_data()
{
    QTest::addColumn<bool>("toPeer");
    QTest::addColumn<qlonglong>("messageId");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("signal");
    // Read as unsigned, -5 would turn into 18446744073709551611. The LL suffix gives the value the
    // column's type, which QTest requires to match exactly.
    QTest::newRow("channel, state 0, negative id") << false << -5LL << 0 << "sendSuccess:-5";
    QTest::newRow("channel, state 2") << false << 0x123456789ABLL << 2 << "sendError:1250999896491:2";
    // The low 32 bits of this id are 1, so a cut to 32 bits anywhere on the way would yield
    // sendSuccess:1.
    QTest::newRow("peer, code 0, 64-bit id") << true << 0x7fffffff00000001LL << 0 << "sendSuccess:9223372032559808513";
    QTest::newRow("peer, code 4") << true << 11LL << 4 << "sendError:11:4";
}

void TestAgoraIMRtmMgr::sendResults()
{
    QFETCH(bool, toPeer);
    QFETCH(qlonglong, messageId);
    QFETCH(int, failure);
    QFETCH(QString, signal);

    RtmTestPeer peer(kPeerUid);
    peer.loginAndJoin(kClassId);
    loginAndJoin();
    rtm().setNextMessageId(messageId);
    // Zero stands for success, so nothing is armed. Any other value is both the injected failure
    // and the code expected at the end of sendError.
    if (failure)
        rtm().failNext(toPeer ? "sendMessageToPeer" : "sendMessage", failure);
    if (toPeer)
        mgr()->sendPeerMessage(kPeerUid, QStringLiteral("x"));
    else
        mgr()->sendChannelMessage(QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries.size(), 1, kWait);
    QCOMPARE(m_log->entries, QStringList {signal});
}

// Logged in but not joined, the manager passes none of the three calls to the service, not even
// the message to a single peer. The journal is cleared first because initialising and logging in
// have already filled it.
void TestAgoraIMRtmMgr::sendsNeedAChannel()
{
    mgr()->login(kOwnUid, kToken);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->entries.contains(QStringLiteral("network:true")), kWait);
    rtm().clearJournal();
    mgr()->sendPeerMessage(kPeerUid, QStringLiteral("x"));
    mgr()->sendChannelMessage(QStringLiteral("x"));
    mgr()->leaveChannel();
    QCOMPARE(journalOf(rtm()), QStringList());
    QVERIFY(m_capture->hasMessage(QtInfoMsg, QStringLiteral("AgoraIMRtmMgr::leaveChannel")));
}

void TestAgoraIMRtmMgr::twoClientsExchangeMessages()
{
    RtmTestPeer peer(kPeerUid);
    peer.loginAndJoin(kClassId);
    // The peer's own joined entry is now its first, so two messages bring the count to 3 and
    // mid(1) skips that entry.
    QTRY_VERIFY_WITH_TIMEOUT(peer.received().contains(QStringLiteral("joined")), kWait);
    loginAndJoin();

    // The emoji lies outside the basic plane: two UTF-16 units, four UTF-8 bytes. A conversion
    // that handles only simpler characters would damage it.
    const QString chinese = QStringLiteral("老师好！今天我们学习 apple 🍎");
    mgr()->sendChannelMessage(chinese);
    mgr()->sendPeerMessage(kPeerUid, QStringLiteral("只给你"));
    QTRY_COMPARE_WITH_TIMEOUT(peer.received().size(), 3, kWait);
    QCOMPARE(peer.received().mid(1), (QStringList {"channel:42:" + chinese, QStringLiteral("peer:42:只给你")}));
    // Both send results must be in before the list is cleared, or a late one would be counted
    // among the received messages below.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries.filter(QStringLiteral("sendSuccess:")).size(), 2, kWait);

    m_log->entries.clear();
    peer.sendToChannel(QStringLiteral("同学们好"));
    // Waiting for the channel message before sending the peer message fixes the order of the two
    // entries.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries.size(), 1, kWait);
    peer.sendToPeer(kOwnUid, QStringLiteral("悄悄话"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries.size(), 2, kWait);
    QCOMPARE(m_log->entries,
        (QStringList {QStringLiteral("channelMessage:880021:7:同学们好"), QStringLiteral("peerMessage:7:悄悄话")}));
}

void TestAgoraIMRtmMgr::receivedTextsLoggedMasked()
{
    const QString typed = QStringLiteral("ring 13912345678 or mail dad@example.org");
    // The slots are called directly, so the results are there without waiting. Of the eleven
    // digits the first three and last four stay, 139****5678; of the mail address only the domain
    // stays.
    mgr()->slot_onMessageReceived(kPeerUid, typed);
    mgr()->slot_onMessageReceivedFromPeer(kPeerUid, typed);
    // Handed on as typed, logged masked.
    QCOMPARE(m_log->entries.filter(typed).size(), 2);
    QCOMPARE(m_capture->messages(QtInfoMsg).filter(QStringLiteral("139****5678 or mail ***@example.org")).size(), 2);
    QVERIFY2(!m_capture->contains(QStringLiteral("13912345678")), qPrintable(m_capture->text()));
    QVERIFY2(!m_capture->contains(QStringLiteral("dad@")), qPrintable(m_capture->text()));
}

void TestAgoraIMRtmMgr::afterLeave()
{
    RtmTestPeer peer(kPeerUid);
    peer.loginAndJoin(kClassId);
    loginAndJoin();
    mgr()->leaveChannel();
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries, QStringList {"left:880021:0"}, kWait);
    m_log->entries.clear();

    // What the service still reports names the left channel, and sends go to the channel object that stayed.
    mgr()->slot_onMessageReceived(kPeerUid, QStringLiteral("late"));
    // The manager still knows the class id after leaving and puts it into the signal.
    QCOMPARE(m_log->entries, QStringList {"channelMessage:880021:7:late"});
    m_log->entries.clear();
    mgr()->sendChannelMessage(QStringLiteral("after"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries.size(), 1, kWait);
    // The message id is chosen by the loopback, so only the start and the error code at the end
    // are compared.
    QVERIFY(m_log->entries.front().startsWith(QStringLiteral("sendError:")));
    QVERIFY(m_log->entries.front().endsWith(QStringLiteral(":%1").arg(LoopbackRtm::kNotInChannel)));
    QVERIFY(journalOf(rtm()).contains(QStringLiteral("sendMessage 880021 after")));
}

void TestAgoraIMRtmMgr::joinFailureAndReplacedChannel()
{
    mgr()->login(kOwnUid, kToken);
    QTRY_VERIFY_WITH_TIMEOUT(m_log->entries.contains(QStringLiteral("network:true")), kWait);
    m_log->entries.clear();
    rtm().failNext("join", 3);
    mgr()->joinChannel(QStringLiteral("880020"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries, QStringList {"joinFailed:880020:3"}, kWait);

    // The next class's join releases the earlier channel object.
    mgr()->joinChannel(kClassId);
    // The list was not cleared after the failure: entry 0 is still joinFailed, and the new join is
    // entry 1.
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries.size(), 2, kWait);
    QCOMPARE(m_log->entries.at(1), "joined:" + kClassId);
    QVERIFY(journalOf(rtm()).contains(QStringLiteral("releaseChannel 880020")));
}

// The numbers select the cases of the switch in the test, with 12 taking the default branch. The
// rows run without login or join, so the class id in the signals is empty and the uid 0.
void TestAgoraIMRtmMgr::everyCallbackReachesItsSlot_data()
{
    QTest::addColumn<int>("callback");
    QTest::addColumn<QString>("signal");
    QTest::newRow("onLoginFailure") << 0 << "loginFailure:9";
    QTest::newRow("onLogout") << 1 << "normalLogout";
    QTest::newRow("onConnectionStateChanged") << 2 << "disconnected:5";
    QTest::newRow("onSendMessageResult, service") << 3 << "sendError:-9:1";
    QTest::newRow("onMessageReceivedFromPeer") << 4 << "peerMessage:7:ü";
    QTest::newRow("onJoinFailure") << 5 << "joinFailed::4";
    QTest::newRow("onLeave") << 6 << "left::0";
    QTest::newRow("onMessageReceived") << 7 << "channelMessage::7:ü";
    QTest::newRow("onSendMessageResult, channel") << 8 << "sendSuccess:9";
    QTest::newRow("onMemberJoined") << 9 << "userJoined:7";
    QTest::newRow("onMemberLeft") << 10 << "userLeft:7";
    QTest::newRow("onJoinSuccess") << 11 << "joined:";
    QTest::newRow("onLoginSuccess") << 12 << "loginSuccess:0:0";
}

void TestAgoraIMRtmMgr::everyCallbackReachesItsSlot()
{
    QFETCH(int, callback);
    QFETCH(QString, signal);

    // The fakes live on the stack, so release() must do nothing. The text is the two UTF-8 bytes
    // of ü; read as Latin-1 they would give two characters.
    struct Message : agora::rtm::IMessage
    {
        long long getMessageId() const override { return 1; }
        void setText(const char *) override { }
        const char *getText() const override { return "\xc3\xbc"; }
        void release() override { }
    } message;
    struct Member : agora::rtm::IChannelMember
    {
        const char *getUserId() const override { return "7"; }
        const char *getChannelId() const override { return ""; }
        void release() override { }
    } member;

    AgoraRtmCallback handler(mgr());
    // Both interfaces declare onSendMessageResult, and calling through a reference to one of them
    // settles which is meant.
    agora::rtm::IRtmServiceEventHandler &service = handler;
    agora::rtm::IChannelEventHandler &channel = handler;
    // Called from a thread of its own, as the SDK does.
    std::unique_ptr<QThread> sdkThread(QThread::create([&] {
        switch (callback) {
        case 0:
            service.onLoginFailure(9);
            break;
        case 1:
            service.onLogout(0);
            break;
        case 2:
            service.onConnectionStateChanged(
                agora::rtm::CONNECTION_STATE_DISCONNECTED, agora::rtm::CONNECTION_CHANGE_REASON_INTERRUPTED);
            break;
        case 3:
            service.onSendMessageResult(-9, 1);
            break;
        case 4:
            service.onMessageReceivedFromPeer("7", &message);
            break;
        case 5:
            channel.onJoinFailure(4);
            break;
        case 6:
            channel.onLeave(0);
            break;
        case 7:
            channel.onMessageReceived("7", &message);
            break;
        case 8:
            channel.onSendMessageResult(9, 0);
            break;
        case 9:
            channel.onMemberJoined(&member);
            break;
        case 10:
            channel.onMemberLeft(&member);
            break;
        case 11:
            channel.onJoinSuccess();
            break;
        default:
            service.onLoginSuccess();
            break;
        }
    }));
    sdkThread->start();
    // The thread's function uses the locals above by reference, so it has to finish before they go
    // out of scope.
    QVERIFY(sdkThread->wait(kWait));
    // The callback has returned by now, but its entry reaches the log only when this thread's
    // event loop runs, which the waiting macro does.
    QTRY_VERIFY_WITH_TIMEOUT(!m_log->entries.isEmpty(), kWait);
    // Only the first entry is compared because some callbacks produce a second one: disconnected
    // is followed by network:false.
    QCOMPARE(m_log->entries.front(), signal);
}

// Slots are looked up by name at run time, so a wrong name or argument type compiles and shows
// only as false and a critical line. The second call has the right name but passes a QString where
// the slot takes an int.
void TestAgoraIMRtmMgr::misspeltSlotIsReported()
{
    AgoraRtmCallback handler(mgr());
    QVERIFY(!handler.invokeSlot("slot_onLoginSucces"));
    QVERIFY(!handler.invokeSlot("slot_onLoginFailure", Q_ARG(QString, QStringLiteral("9"))));
    QVERIFY(m_capture->hasMessage(
        QtCriticalMsg, QStringLiteral("AgoraRtmCallback: the manager has no slot slot_onLoginSucces()")));
    QVERIFY(handler.invokeSlot("slot_onLoginFailure", Q_ARG(int, 9)));
    QTRY_COMPARE_WITH_TIMEOUT(m_log->entries, QStringList {"loginFailure:9"}, kWait);
    // The critical lines were provoked on purpose; left in the capture, they would fail the check
    // in cleanup().
    m_capture->clear();
}

void TestAgoraIMRtmMgr::releaseStopsCallbacks()
{
    RtmTestPeer peer(kPeerUid);
    peer.loginAndJoin(kClassId);
    loginAndJoin();
    // Traffic in flight when the manager goes: nothing reaches it afterwards.
    for (int i = 0; i < 50; ++i)
        peer.sendToChannel(QStringLiteral("m%1").arg(i));
    Singleton<AgoraIMRtmMgr>::destroy();
    // The loopback outlives the manager, so its journal can still be read after the destruction.
    QVERIFY(journalOf(rtm()).contains(QStringLiteral("release")));
    // Runs what is still queued for this thread. Qt drops events posted to an object when that
    // object is destroyed, so calls waiting for the old manager are gone.
    QCoreApplication::processEvents();
    // The old log was connected to the destroyed manager; the new one attaches to the instance
    // that mgr() returns now.
    m_log = std::make_unique<SignalLog>(mgr());
}

PELTO_QTEST_GUILESS_MAIN(TestAgoraIMRtmMgr)
#include "tst_agoraimrtmmgr.moc"
