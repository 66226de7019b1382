// Classroom messages that arrive over the RTM and IM transports, from other members on the loopback
// services, reach the dispatcher unchanged, when they name the sender the transport reports.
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
const QString kStudent = QStringLiteral("43");
const QString kClassId = QStringLiteral("880021");
const int kWait = 5000;

QString uuidOf(int n)
{
    return QStringLiteral("5b7f3c1e-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// One message from messageSender, as the IM service reports it; none when it is null.
std::string imBatch(const QString &text, const QString &messageSender = kTeacher)
{
    const QJsonObject elem {{QStringLiteral("elem_type"), 0}, {QStringLiteral("text_elem_content"), text}};
    QJsonObject message {{QStringLiteral("message_elem_array"), QJsonArray {elem}}};
    if (!messageSender.isNull())
        message.insert(QStringLiteral("message_sender"), messageSender);
    return QJsonDocument(QJsonArray {message}).toJson(QJsonDocument::Compact).toStdString();
}

QString textFrom(const QString &sender, int uuid, const QString &content)
{
    return peerMessage(1, sender, uuidOf(uuid), TextMessage {"Ms Lee", "1", content}.toJson());
}

} // namespace

class TestLoopbackTransports : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void textsFromBothTransports();
    void senderTheTransportReports();

private:
    // Logs the client in on both loopback services and joins the class channel.
    void startTransports();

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

void TestLoopbackTransports::startTransports()
{
    AgoraIMRtmMgr *rtm = AgoraIMRtmMgr::instance();
    TencentIMSdk *im = TencentIMSdk::instance();
    rtm->init(m_tmp.filePath(QStringLiteral("rtm.log")));
    im->init(m_tmp.path());
    // The class start: RTM login and join (engine kind 1), IM login.
    QSignalSpy joined(rtm, &AgoraIMRtmMgr::signal_onChannelJoined);
    QSignalSpy imLoggedIn(im, &TencentIMSdk::signal_tencentLogin);
    const QMetaObject::Connection join
        = connect(rtm, &AgoraIMRtmMgr::signal_onLoginSuccess, this, [rtm] { rtm->joinChannel(kClassId); });
    rtm->login(kOwnUid, QStringLiteral("rtm-token"));
    im->login(kOwnUid, QStringLiteral("im-sig"), nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(joined.count(), 1, kWait);
    QTRY_COMPARE_WITH_TIMEOUT(imLoggedIn.count(), 1, kWait);
    disconnect(join);
}

void TestLoopbackTransports::textsFromBothTransports()
{
    LoopbackSignalling loopback;
    loopback.im().addPeer(kTeacher.toStdString());
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    QStringList texts;
    connect(hub, &SendAndReceiveMsg::signal_receiveTextMsg, this,
        [&](const ImMsgInfo &info, const TextMessage &m) { texts << info.uid + ':' + m.content; });
    startTransports();
    if (QTest::currentTestFailed())
        return;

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

// Both services take any text from a logged-in member, so a member's program could write another id, the teacher's
// or the service's, into the envelope: only what names the sender the transport reports reaches the class.
void TestLoopbackTransports::senderTheTransportReports()
{
    LoopbackSignalling loopback;
    loopback.im().addPeer(kStudent.toStdString());
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    QStringList texts;
    connect(hub, &SendAndReceiveMsg::signal_receiveTextMsg, this,
        [&](const ImMsgInfo &info, const TextMessage &m) { texts << info.uid + ':' + m.content; });
    QSignalSpy versions(hub, &SendAndReceiveMsg::signal_protocolVersion);
    startTransports();
    if (QTest::currentTestFailed())
        return;

    RtmTestPeer student(kStudent);
    student.loginAndJoin(kClassId);
    QTRY_VERIFY_WITH_TIMEOUT(student.received().contains(QStringLiteral("joined")), kWait);
    student.sendToChannel(textFrom(kTeacher, 1, "rtm channel, as the teacher"));
    student.sendToPeer(kOwnUid, textFrom(kTeacher, 2, "rtm peer, as the teacher"));
    student.sendToChannel(textFrom(kStudent + QChar(0), 3, "rtm channel, with an escaped NUL"));
    loopback.im().deliver(imBatch(textFrom(kTeacher, 4, "im, as the teacher"), kStudent));
    loopback.im().deliver(imBatch(textFrom(kStudent, 5, "im, no sender reported"), QString()));
    loopback.im().deliver(imBatch(textFrom(kStudent + QChar(0), 6, "im, with an escaped NUL"), kStudent));
    // Each transport hands its messages on in order: once these are in, the ones above were handled.
    QString asNumber = textFrom(kStudent, 7, "rtm, sender as a number");
    asNumber.replace(QStringLiteral("\"sender\":\"%1\"").arg(kStudent), QStringLiteral("\"sender\":%1").arg(kStudent));
    QVERIFY(asNumber.contains(QStringLiteral("\"sender\":43,")));
    student.sendToChannel(asNumber);
    loopback.im().deliver(imBatch(textFrom(kStudent, 8, "im, own id"), kStudent));
    QTRY_VERIFY_WITH_TIMEOUT(
        texts.contains(QStringLiteral("43:rtm, sender as a number")) && texts.contains(QStringLiteral("43:im, own id")),
        kWait);
    QCOMPARE(texts.size(), 2);
    // Dropped before the dispatcher reads anything of them.
    QCOMPARE(versions.count(), 2);
    QCOMPARE(hub->seenUuids().size(), 2);
    Singleton<SendAndReceiveMsg>::destroy();
}

PELTO_QTEST_GUILESS_MAIN(TestLoopbackTransports)
#include "tst_loopbacktransports.moc"
