// The RTM and IM transports as this platform's builds run them: no service behind either.
#include "signal/AgoraIMRtmMgr.h"
#include "signal/AgoraMsgMgr.h"
#include "signal/TencentIMSdk.h"

#include "session/ClassRoster.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using pelto::test::MessageCapture;
using pelto::test::TestServices;

namespace {

// Milliseconds, an upper limit for the wait on the login failure; a passing run goes on as soon as
// the signal is there.
const int kWait = 5000;

// Holds one member besides the user 42, so that a channel send has somebody to go to and is not
// skipped for want of a recipient.
class TwoMemberRoster : public ClassRoster
{
public:
    QString currentUserUid() const override { return QStringLiteral("42"); }
    QStringList memberUids() const override { return {QStringLiteral("7"), QStringLiteral("42")}; }
};

} // namespace

class TestSignalUnavailable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void startUpLines();
    void rtmClassDoesNothing();
    void imLoginFails();
    void wrapperRefusesResend();
    void wrapperRecord();

private:
    QTemporaryDir m_tmp;
    std::unique_ptr<MessageCapture> m_capture;
};

// The capture comes first because startUpLines() reads the errors that these two init() calls log.
void TestSignalUnavailable::init()
{
    m_capture = std::make_unique<MessageCapture>();
    AgoraIMRtmMgr::instance()->init(m_tmp.filePath(QStringLiteral("rtm.log")));
    TencentIMSdk::instance()->init(m_tmp.path());
}

void TestSignalUnavailable::cleanup()
{
    TestServices::reset<AgoraIMRtmMgr, TencentIMSdk>();
    m_capture.reset();
}

void TestSignalUnavailable::startUpLines()
{
    // The whole list is compared, in order: the RTM line leads because init() starts that
    // transport first, and one more error would fail the test.
    QCOMPARE(m_capture->messages(QtCriticalMsg),
        (QStringList {"Create rtm sevice failed.", "Init tencent SDK failed, result: 6000"}));
    QCOMPARE(AgoraIMRtmMgr::instance()->sdkVersion(), QStringLiteral("unavailable"));
    // Shut-down adds nothing.
    m_capture->clear();
    Singleton<AgoraIMRtmMgr>::destroy();
    Singleton<TencentIMSdk>::destroy();
    QCOMPARE(m_capture->messages(QtCriticalMsg), QStringList());
}

void TestSignalUnavailable::rtmClassDoesNothing()
{
    AgoraIMRtmMgr *rtm = AgoraIMRtmMgr::instance();
    m_capture->clear();
    QSignalSpy ok(rtm, &AgoraIMRtmMgr::signal_onLoginSuccess);
    QSignalSpy failed(rtm, &AgoraIMRtmMgr::signal_onLoginFailure);
    QSignalSpy disconnected(rtm, &AgoraIMRtmMgr::signal_onDisconnected);
    rtm->login(QStringLiteral("42"), QStringLiteral("tok-1"));
    rtm->joinChannel(QStringLiteral("880021"));
    rtm->sendChannelMessage(QStringLiteral("x"));
    rtm->sendPeerMessage(QStringLiteral("7"), QStringLiteral("x"));
    rtm->leaveChannel();
    rtm->logout();
    // Lets anything the calls posted run, so that the zero below covers queued work too.
    QCoreApplication::processEvents();
    QCOMPARE(ok.count() + failed.count() + disconnected.count(), 0);
    // The login alone reports the absent service; joining, sending, leaving and logging out add no
    // error. The two sends also leave no information line, and the token given to login() shows up
    // as ***.
    QCOMPARE(m_capture->messages(QtCriticalMsg), QStringList {"Login rtm failed, where rtm serivce null"});
    QCOMPARE(m_capture->messages(QtInfoMsg),
        (QStringList {"Login rtm uid: 42, token: ***", "AgoraIMRtmMgr::joinChannel, channelid:880021",
            "AgoraIMRtmMgr::leaveChannel", "Logout rtm now."}));
}

void TestSignalUnavailable::imLoginFails()
{
    TencentIMSdk *im = TencentIMSdk::instance();
    TwoMemberRoster roster;
    QSignalSpy failed(im, &TencentIMSdk::signal_tencentLoginFail);
    m_capture->clear();
    im->login(QStringLiteral("42"), QStringLiteral("sig-1"), &roster);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kWait);
    // The code is the one the failed initialisation logged in startUpLines().
    QCOMPARE(failed.at(0).at(0).toInt(), 6000);
    QVERIFY(!im->isLoggedIn());
    im->sendChannelMessage(QStringLiteral("x"));
    im->sendChannelMessage(QStringLiteral("y"));
    // The failed login is the one error; the sends after it are skipped, said once.
    QCOMPARE(m_capture->messages(QtCriticalMsg), QStringList {"Tencent login error code: 6000"});
    // Without a level, messages() takes in lines of all levels, so the notice is counted whichever
    // one it has: two sends, one line.
    QCOMPARE(m_capture->messages().filter(QStringLiteral("Tencent IM is not logged in")).size(), 1);
}

void TestSignalUnavailable::wrapperRefusesResend()
{
    m_capture->clear();
    QVERIFY(!AgoraMsgMgr::instance()->sendChannelMsg(QStringLiteral("m1")));
    QCOMPARE(m_capture->messages(), QStringList {"not in channel"});
    // Together with the line above: one line in all, and it is critical.
    QCOMPARE(m_capture->messages(QtCriticalMsg).size(), 1);

    AgoraMsgRecord record;
    // A marker: a lookup that finds nothing must leave the caller's record as it was.
    record.id = QStringLiteral("kept");
    QVERIFY(!AgoraMsgMgr::instance()->findPendingMsg(QStringLiteral("m1"), record));
    QCOMPARE(record.id, QStringLiteral("kept"));
    // Removing an id that is not pending has to be harmless.
    AgoraMsgMgr::instance()->removePendingMsg(QStringLiteral("m1"));
}

void TestSignalUnavailable::wrapperRecord()
{
    QCOMPARE(AgoraMsgRecord().toString(), QStringLiteral("id:, peerId:, content:, timestamp:0"));
    // The braces take content before peerId, while toString() prints peerId first; different
    // values in the two would expose a swap. The negative timestamp is printed with its sign.
    const AgoraMsgRecord record {QStringLiteral("m1"), QStringLiteral("hi"), QStringLiteral("7"), -3};
    QCOMPARE(record.toString(), QStringLiteral("id:m1, peerId:7, content:hi, timestamp:-3"));
}

PELTO_QTEST_GUILESS_MAIN(TestSignalUnavailable)
#include "tst_signalunavailable.moc"
