/*
 * Checks that the outcome of a tracked message is reported under the id its sender was given, and
 * that the hub keeps a limited number of envelopes for sending again. Recording transports stand
 * in for the real ones: the test sets the publish result they return, then emits the MQTT signals
 * by hand with that number as the token. Each test gets fresh recordings, and the hub's transports
 * are reset afterwards.
 */
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace pelto::test;

class TestTrackedSend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void resultsFollowTheirOwnToken();
    void keptEnvelopesAreBounded();

private:
    SendAndReceiveMsg *hub() { return SendAndReceiveMsg::instance(); }
    // Returns the message id, which the tests later match against the reported results and use for
    // resending.
    QString sendText(const QString &content)
    {
        return hub()->sendTrackedChannelMsg(TextMessage {QStringLiteral("Olsen"), QStringLiteral("50001"), content},
            MessageType::Text, QStringLiteral("30001"));
    }

    // Shared with the transports the hub owns, so the test can set results and read entries after
    // handing them over.
    std::shared_ptr<RecordingTransports::Calls> m_calls;
};

void TestTrackedSend::initTestCase()
{
    registerProtocolMetaTypes();
}

void TestTrackedSend::init()
{
    m_calls = std::make_shared<RecordingTransports::Calls>();
    hub()->setTransportsForTesting(std::make_unique<RecordingTransports>(m_calls));
}

void TestTrackedSend::cleanup()
{
    hub()->setTransportsForTesting(nullptr);
}

void TestTrackedSend::resultsFollowTheirOwnToken()
{
    QSignalSpy succeeded(hub(), &SendAndReceiveMsg::signal_onMessageSendSuccess);
    QSignalSpy failed(hub(), &SendAndReceiveMsg::signal_onMessageSendError);
    m_calls->mqttResult = 5;
    const QString first = sendText(QStringLiteral("one"));
    m_calls->mqttResult = 6;
    const QString second = sendText(QStringLiteral("two"));
    QVERIFY(!first.isEmpty() && first != second);
    // Takes everything from the third field on, so a '|' inside the JSON would not cut the
    // envelope short.
    const QJsonObject sent
        = QJsonDocument::fromJson(m_calls->entries.constLast().section(QLatin1Char('|'), 2).toUtf8()).object();
    QCOMPARE(sent.value(QLatin1String("uuid")).toString(), second);

    // A token of a message that is not tracked, and a repeated result, report nothing.
    emit MqttImSdk::instance()->signal_sendMsgSuccess(99);
    // Results arrive in reverse order: token 6 belongs to the second message and 5 to the first,
    // so matching by order of sending would fail here.
    emit MqttImSdk::instance()->signal_sendMsgFailure(6, -3, QStringLiteral("lost"));
    emit MqttImSdk::instance()->signal_sendMsgSuccess(5);
    emit MqttImSdk::instance()->signal_sendMsgSuccess(5);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), second);
    QCOMPARE(failed.at(0).at(1).toInt(), -3);
    QCOMPARE(succeeded.count(), 1);
    QCOMPARE(succeeded.at(0).at(0).toString(), first);

    // A publish refused at once fails after the caller has the id.
    m_calls->mqttResult = -1;
    const QString refused = sendText(QStringLiteral("three"));
    // Still 1 straight after the call; the second failure needs the event loop, which QTRY_COMPARE
    // runs.
    QCOMPARE(failed.count(), 1);
    QTRY_COMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(0).toString(), refused);
}

void TestTrackedSend::keptEnvelopesAreBounded()
{
    const QString oldest = sendText(QStringLiteral("first"));
    QString newest;
    // Together with the first one this makes 251 messages, enough to push the oldest out while the
    // newest stays.
    for (int i = 0; i < 250; ++i)
        newest = sendText(QStringLiteral("text %1").arg(i));
    const int before = m_calls->entries.size();
    QVERIFY(hub()->resendTrackedMsg(newest));
    QVERIFY(m_calls->entries.size() > before);
    // The entry at before - 1 was the last one ahead of the resend, so the newest message must go
    // out again unchanged, uuid included.
    QCOMPARE(m_calls->entries.constLast(), m_calls->entries.at(before - 1));
    QVERIFY(!hub()->resendTrackedMsg(oldest));
    QVERIFY(!hub()->resendTrackedMsg(QStringLiteral("no-such-id")));
}

PELTO_QTEST_GUILESS_MAIN(TestTrackedSend)
#include "tst_trackedsend.moc"
