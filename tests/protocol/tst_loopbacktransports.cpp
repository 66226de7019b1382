// Classroom messages that arrive over the RTM and IM transports, from other members on the loopback
// services, reach the dispatcher unchanged.
#include "protocol/dispatch/SendAndReceiveMsg.h"

#include "core/BuiltinSettings.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/TextMessage.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/TencentIMSdk.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/LoopbackSignalling.h"
#include "tests/support/RtmTestPeer.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace pelto::test;

namespace {

const QString kOwnUid = QStringLiteral("42");
const QString kTeacher = QStringLiteral("7");
const QString kClassId = QStringLiteral("880021");
const int kWait = 5000;

QString uuidOf(int n)
{
    return QStringLiteral("5b7f3c1e-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

std::string imBatch(const QString &text)
{
    const QJsonObject elem {{QStringLiteral("elem_type"), 0}, {QStringLiteral("text_elem_content"), text}};
    const QJsonArray batch {QJsonObject {{QStringLiteral("message_elem_array"), QJsonArray {elem}}}};
    return QJsonDocument(batch).toJson(QJsonDocument::Compact).toStdString();
}

} // namespace

class TestLoopbackTransports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void textsFromBothTransports();

private:
    QTemporaryDir m_tmp;
};

void TestLoopbackTransports::initTestCase()
{
    registerProtocolMetaTypes();
    QVERIFY(m_tmp.isValid());
    useRole(m_tmp.path(), true, kOwnUid, SignedIn::Own);
}

void TestLoopbackTransports::cleanup()
{
    TestServices::reset<SendAndReceiveMsg>();
    setBuiltinSettingsFileForTesting(QString());
}

void TestLoopbackTransports::textsFromBothTransports()
{
    LoopbackSignalling loopback;
    loopback.im().addPeer(kTeacher.toStdString());
    AgoraIMRtmMgr *rtm = AgoraIMRtmMgr::instance();
    TencentIMSdk *im = TencentIMSdk::instance();
    rtm->init(m_tmp.filePath(QStringLiteral("rtm.log")));
    im->init(m_tmp.path());
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    QStringList texts;
    connect(hub, &SendAndReceiveMsg::signal_receiveTextMsg, this,
        [&](const ImMsgInfo &info, const TextMessage &m) { texts << info.uid + ':' + m.content; });

    // The class start: RTM login and join (engine kind 1), IM login.
    QSignalSpy joined(rtm, &AgoraIMRtmMgr::signal_onChannelJoined);
    QSignalSpy imLoggedIn(im, &TencentIMSdk::signal_tencentLogin);
    connect(rtm, &AgoraIMRtmMgr::signal_onLoginSuccess, this, [&] { rtm->joinChannel(kClassId); });
    rtm->login(kOwnUid, QStringLiteral("rtm-token"));
    im->login(kOwnUid, QStringLiteral("im-sig"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(imLoggedIn.count(), 1, kWait);

    RtmTestPeer teacher(kTeacher);
    teacher.loginAndJoin(kClassId);
    QTRY_VERIFY_WITH_TIMEOUT(teacher.received().contains(QStringLiteral("joined")), kWait);
    teacher.sendToChannel(peerMessage(1, kTeacher, uuidOf(1), TextMessage {"Ms Lee", "1", "over rtm"}.toJson()));
    teacher.sendToPeer(
        kOwnUid, peerMessage(1, kTeacher, uuidOf(2), TextMessage {"Ms Lee", "1", "rtm, to you"}.toJson()));
    loopback.im().deliver(
        imBatch(peerMessage(1, kTeacher, uuidOf(3), TextMessage {"Ms Lee", "1", "over im"}.toJson())));
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 3, kWait);
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()), (QSet<QString> {"7:over rtm", "7:rtm, to you", "7:over im"}));

    // The same message on the second transport is dropped by its uuid.
    loopback.im().deliver(
        imBatch(peerMessage(1, kTeacher, uuidOf(1), TextMessage {"Ms Lee", "1", "over rtm"}.toJson())));
    loopback.im().deliver(imBatch(peerMessage(1, kTeacher, uuidOf(4), TextMessage {"Ms Lee", "1", "last"}.toJson())));
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 4, kWait);
    QCOMPARE(texts.last(), QStringLiteral("7:last"));
    Singleton<SendAndReceiveMsg>::destroy();
}

PELTO_QTEST_GUILESS_MAIN(TestLoopbackTransports)
#include "tst_loopbacktransports.moc"
