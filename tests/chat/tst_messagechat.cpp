/*
 * Checks the class chat's message list, from typed and received texts to pictures and helpdesk
 * cards. Incoming messages are fed in through the signals and slots of the dispatcher and MQTT
 * singletons or straight into the widget, and become rows of one list. Outgoing ones pass through
 * the class chat to a recording transport, whose fixed token lets a test report success or failure
 * for a row later on. Pictures go to a local HTTP server first, and a message and its row follow
 * once the address has come back. Since the singletons outlive a test, init installs the recorder
 * and cleanup removes it.
 */
#include "chat/ShowChatImage.h"
#include "chat/ShowEnlargeImage.h"
#include "chat/WidgetMessage.h"
#include "chat/WidgetMessageItemHelpdesk.h"
#include "chat/WidgetMessageItemLeft.h"
#include "chat/WidgetMessageItemRight.h"
#include "net/EntityNetworkReplyHolder.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "tests/chat/TestClassChat.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/FileDialogGate.h"

#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace pelto::test;

namespace {

const int kWait = 5000;
// The recorder returns this for each publish, repeated ones included, so a result emitted for it
// belongs to the latest send.
const int kToken = 17;
const QString kClassId = QStringLiteral("50001");

// An entry is split at bars and the JSON begins at the third field. Reading to the end keeps a bar
// typed into a message from cutting the JSON short.
QJsonObject envelope(const QString &entry)
{
    return QJsonDocument::fromJson(entry.section(QLatin1Char('|'), 2).toUtf8()).object();
}

} // namespace

// Qt Test runs init and cleanup around each test function and each data row, so the list, the
// recorder and the HTTP server start empty every time. The roster and the picture directory last
// for the whole run.
class TestMessageChat : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textWidth_data();
    void textWidth();
    void receivedTextsStayText();
    void floodKeepsTheNewestRows();
    void receivedTextLoggedMasked_data();
    void receivedTextLoggedMasked();
    void loadingFramesCycle();
    void sendStateFollowsItsMessage();
    void signallingManagerResults();
    void emptyInputSendsNothing();
    void receivedHelpdeskCard();
    void pictureDoubleClickOpensTheFile();
    void receivedPictureFromElsewhereRefused();
    void pictureUploadThenMessage();
    void unreadableUploadAnswerSendsNothing();
    void twoFilesTwoPictures();
    void cancelledCutUploadsNothing();

private:
    QString makePicture(const QString &name);
    // Gives the recorded class messages of one type, oldest first.
    QList<QJsonObject> sentOfType(int type) const;
    // Gives null when the row at that index is not an own message, so it suits tests that know
    // whose row they expect.
    WidgetMessageItemRight *rightRow(int index) const;
    QListWidget *list() const { return m_chat->messageList(); }

    QTemporaryDir m_dir;
    UserList m_users;
    // Shared with the installed recorder, so a test can change mqttResult or read the entries
    // after init.
    std::shared_ptr<RecordingTransports::Calls> m_calls;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<TestClassChat> m_classChat;
    // Declared after the class chat and the server, and so destroyed before them even if cleanup
    // did not run.
    std::unique_ptr<WidgetMessage> m_chat;
};

void TestMessageChat::initTestCase()
{
    registerProtocolMetaTypes();
    trustTestCa();
    QVERIFY(m_dir.isValid());
    // Olsen comes first and is made the current user below, which is why sent messages are
    // expected to carry 30001 and that nickname. Mia is the other side of the chat.
    for (const auto &[name, uid] : {std::pair {QStringLiteral("Olsen"), QStringLiteral("30001")},
             std::pair {QStringLiteral("Mia"), QStringLiteral("20001")}}) {
        Utility::UserInfo member;
        member.name = name;
        member.uid = uid;
        m_users.append(member);
    }
    m_users.setCurUserIdx(0);
}

void TestMessageChat::init()
{
    m_calls = std::make_shared<RecordingTransports::Calls>();
    m_calls->mqttResult = kToken;
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<RecordingTransports>(m_calls));
    // A new server for each test keeps request counts and canned answers from leaking into the
    // next one.
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    QVERIFY(m_server->isListening());
    // Points the program's configuration at this server; it has to happen before a test starts an
    // upload.
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
    // The chat writes as the roster's current user.
    m_classChat = std::make_unique<TestClassChat>(
        kClassId, ClassChat::Side::Teacher, &m_users, [this] { return m_users.getCurrentUser().uid; });
    m_chat = std::make_unique<WidgetMessage>();
    // The widget needs the class chat for sending, the roster for showing messages and the class
    // id for their content before a test uses it.
    m_chat->setChat(&m_classChat->chat);
    m_chat->setUserList(&m_users);
    m_chat->setClassId(kClassId);
    // The widget gets a size but is not shown, so tests ask isHidden, which reads a widget's own
    // state, instead of isVisible.
    m_chat->resize(320, 520);
}

void TestMessageChat::cleanup()
{
    // The widget goes first, while the class chat and the server it was working with still exist.
    m_chat.reset();
    m_classChat.reset();
    m_server.reset();
    // The handler set in twoFilesTwoPictures refers to a local list of that test, so it must not
    // stay installed afterwards.
    FileDialogGate::setHandler({});
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    TestDevConfig::reset();
}

// Writes a small real picture. The ending of the name chooses the file format, so "second.jpeg"
// becomes a JPEG; a name used twice overwrites the earlier file.
QString TestMessageChat::makePicture(const QString &name)
{
    const QString path = m_dir.filePath(name);
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    image.save(path);
    return path;
}

QList<QJsonObject> TestMessageChat::sentOfType(int type) const
{
    QList<QJsonObject> sent;
    for (const QString &entry : m_calls->entries) {
        // The bar belongs to the prefix: without it, entries that begin with "mqtt-server|" would
        // match as well.
        if (entry.startsWith(QLatin1String("mqtt|")) && envelope(entry).value(QLatin1String("type")).toInt() == type)
            sent << envelope(entry);
    }
    return sent;
}

WidgetMessageItemRight *TestMessageChat::rightRow(int index) const
{
    return qobject_cast<WidgetMessageItemRight *>(list()->itemWidget(list()->item(index)));
}

void TestMessageChat::textWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("capped");
    QTest::newRow("one character") << "a" << false;
    // Eighteen characters repeated twelve times make 216, enough to reach the widest label and
    // wrap.
    QTest::newRow("a long text") << QStringLiteral("a few words again ").repeated(12) << true;
}

void TestMessageChat::textWidth()
{
    QFETCH(QString, text);
    QFETCH(bool, capped);
    WidgetMessageItemLeft row;
    // The second argument is the kind of content: 1 for a text, as here, and 2 for a picture path
    // in the tests further down.
    row.bindData(text, 1, QString(), QStringLiteral("Mia"));
    auto *label = row.findChild<QLabel *>(QStringLiteral("labelMessage"));
    QVERIFY(label->width() >= WidgetMessageItemBase::kMinTextWidth);
    QVERIFY(label->width() <= WidgetMessageItemBase::kMaxTextWidth);
    if (capped) {
        QCOMPARE(label->width(), WidgetMessageItemBase::kMaxTextWidth);
        // More than two lines high, which shows that the text wraps instead of being cut off at
        // the maximum width.
        QVERIFY(label->height() > 2 * label->fontMetrics().height());
    }
    // The row is as high as the text and the name together plus 32: a text of 40 and a name of 16
    // give 88.
    QCOMPARE(row.height(), label->height() + row.findChild<QLabel *>(QStringLiteral("labelName"))->height() + 32);
}

void TestMessageChat::receivedTextsStayText()
{
    ImMsgInfo info {QStringLiteral("20001")};
    TextMessage message {QStringLiteral("Mia"), kClassId, QStringLiteral("<img src=x><b>hi</b>")};
    // Sent through the singleton's signal, so the test also covers the connection the chat widget
    // has made to it.
    emit SendAndReceiveMsg::instance()->signal_receiveTextMsg(info, message);
    QCOMPARE(list()->count(), 1);
    auto *row = qobject_cast<WidgetMessageItemLeft *>(list()->itemWidget(list()->item(0)));
    QVERIFY(row);
    auto *label = row->findChild<QLabel *>(QStringLiteral("labelMessage"));
    // In Qt's default format, a label would detect the tags and render them; plain text shows them
    // as they were typed.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), message.content);
    QCOMPARE(row->findChild<QLabel *>(QStringLiteral("labelName"))->text(), QStringLiteral("Mia"));

    // Without a roster nothing is shown.
    m_chat->setUserList(nullptr);
    // Calls the slot directly with the same message, so the missing roster is the only difference
    // from the row added above.
    m_chat->slot_receiveTextMsg(info, message);
    QCOMPARE(list()->count(), 1);
}

void TestMessageChat::floodKeepsTheNewestRows()
{
    const ImMsgInfo info {QStringLiteral("20001")};
    // Forty more than the list may hold, so exactly the first forty have to go.
    const int sent = WidgetMessage::kMaxRows + 40;
    for (int i = 0; i < sent; ++i) {
        emit SendAndReceiveMsg::instance()->signal_receiveTextMsg(
            info, TextMessage {QStringLiteral("Mia"), kClassId, QString::number(i)});
    }
    QCOMPARE(list()->count(), WidgetMessage::kMaxRows);
    const auto textOf = [this](int row) {
        return list()->itemWidget(list()->item(row))->findChild<QLabel *>(QStringLiteral("labelMessage"))->text();
    };
    // Contents count from 0, so with 40 rows dropped the first one left reads "40" and the last
    // one the highest number sent.
    QCOMPARE(textOf(0), QString::number(sent - WidgetMessage::kMaxRows));
    QCOMPARE(textOf(WidgetMessage::kMaxRows - 1), QString::number(sent - 1));
    // The rows taken out are freed too.
    QTRY_COMPARE(m_chat->findChildren<WidgetMessageItemLeft *>().size(), WidgetMessage::kMaxRows);
}

void TestMessageChat::receivedTextLoggedMasked_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("logged"); // the content as the log lines show it
    QTest::addColumn<QStringList>("clear"); // what no log line may hold

    // Eleven digits keep the first three and the last four: 13912345678 becomes 139****5678. The
    // mail address loses what stands before the @.
    QTest::newRow("number and address") << "my mum 13912345678 mum@example.org"
                                        << "my mum 139****5678 ***@example.org" << QStringList {"13912345678", "mum@"};
    // Letters directly beside the digits must not keep a number from being found. The fragments
    // reach into the hidden middle, because the first three and last four digits remain readable.
    QTest::newRow("between letters and after a word")
        << "a13800138002b or No13800138010"
        << "a138****8002b or No138****8010" << QStringList {"0013800", "0013801"};
    // The ".5" after the first number is no part of it and stays behind the masked form.
    QTest::newRow("before a decimal point and after tel")
        << "13800138011.5 tel13812345678"
        << "138****8011.5 tel138****5678" << QStringList {"0013801", "812345"};
    // Blanks and dashes inside a number disappear with the middle digits, so both spellings end as
    // 138****5678, while the slash between them remains.
    QTest::newRow("grouped 7-4 and by spaced dashes")
        << "1381234 5678 / 138 - 1234 - 5678"
        << "138****5678 / 138****5678" << QStringList {"1234 5678", "1234 - 5678"};
    // The no-break space is a character of its own; a search for ordinary blanks alone would miss
    // this grouping.
    QTest::newRow("grouped by no-break spaces") << QStringLiteral("ring 138\u00A01234\u00A05678") << "ring 138****5678"
                                                << QStringList {QStringLiteral("1234\u00A05678")};
}

// A member's chat text reaches the chat, the main log and the action log; no line holds a mobile number in clear.
void TestMessageChat::receivedTextLoggedMasked()
{
    QFETCH(QString, content);
    QFETCH(QString, logged);
    QFETCH(QStringList, clear);

    // Both recorders start before the message arrives, as it is logged on its way to the list.
    ActionEventLogFiles logs;
    MessageCapture capture;
    // A complete envelope as it would come over the wire. The uuid is built from the row's name,
    // so no two rows send the same message id to the singletons that live through all of them.
    const QJsonObject message {{QStringLiteral("type"), 1}, {QStringLiteral("sender"), QStringLiteral("20001")},
        {QStringLiteral("uuid"), QStringLiteral("masked-%1").arg(QString::fromLatin1(QTest::currentDataTag()))},
        {QStringLiteral("version"), 3}, {QStringLiteral("data"), TextMessage {"Mia", kClassId, content}.toJson()}};
    // Enters at the MQTT client instead of the dispatcher's signal, so parsing and the logging on
    // the way are part of the test.
    MqttImSdk::instance()->slot_messageArrived(
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));

    QCOMPARE(list()->count(), 1);
    QVERIFY2(capture.contains(QStringLiteral("text: ") + logged), qPrintable(capture.text()));
    const QStringList actions = logs.actions(QStringLiteral("im_receive_Text"));
    // One message makes one action entry; a second one could hold the text unmasked and would go
    // unchecked below.
    QCOMPARE(actions.size(), 1);
    QVERIFY2(actions.first().contains(logged), qPrintable(actions.first()));
    for (const QString &part : clear) {
        QVERIFY2(!capture.contains(part), qPrintable(capture.text()));
        QVERIFY2(!actions.first().contains(part), qPrintable(actions.first()));
    }
}

void TestMessageChat::loadingFramesCycle()
{
    WidgetMessageItemRight row;
    row.bindData(QStringLiteral("hi"), 1, QString(), QStringLiteral("m1"));
    auto *state = row.findChild<QLabel *>(QStringLiteral("labelSendState"));
    QCOMPARE(state->styleSheet(), QStringLiteral("background-image: url(:/image/loading/loading_1.png);"));
    QVERIFY(row.isAnimating());
    QStringList frames;
    // Steps the animation by hand instead of waiting for its timer. Twenty-four steps are two full
    // rounds, so the change from 12 back to 1 is seen.
    for (int i = 0; i < 24; ++i) {
        row.slot_showLoadingImage();
        // Cuts the frame number out of the style: "loading_1.png" gives "1". The folder name
        // before it has no underscore and does not match.
        frames << state->styleSheet().section(QLatin1String("loading_"), 1).section(QLatin1Char('.'), 0, 0);
    }
    // Twelve frames, each followed by the next and 12 by 1.
    for (int i = 1; i < frames.size(); ++i)
        QCOMPARE(frames.at(i).toInt(), frames.at(i - 1).toInt() % 12 + 1);
    // The loop above compares neighbours only; the set shows that twelve different frames took
    // part.
    QCOMPARE(QSet<QString>(frames.cbegin(), frames.cend()).size(), 12);
}

void TestMessageChat::sendStateFollowsItsMessage()
{
    auto *input = m_chat->findChild<QTextEdit *>(QStringLiteral("textInput"));
    input->setPlainText(QStringLiteral("Good morning"));
    // The click runs the whole way from the input to the recorder, so the row and the recorded
    // message can be checked at once.
    QTest::mouseClick(m_chat->findChild<QPushButton *>(QStringLiteral("btnSend")), Qt::LeftButton);
    QCOMPARE(list()->count(), 1);
    QVERIFY(input->toPlainText().isEmpty());
    const QList<QJsonObject> sent = sentOfType(MessageType::Text);
    QCOMPARE(sent.size(), 1);
    const QJsonObject data = sent.at(0).value(QLatin1String("data")).toObject();
    QCOMPARE(data.value(QLatin1String("content")).toString(), QStringLiteral("Good morning"));
    QCOMPARE(data.value(QLatin1String("nickname")).toString(), QStringLiteral("Olsen"));
    QCOMPARE(data.value(QLatin1String("classid")).toString(), kClassId);
    QCOMPARE(sent.at(0).value(QLatin1String("sender")).toString(), QStringLiteral("30001"));

    WidgetMessageItemRight *row = rightRow(0);
    // The row carries the uuid of its envelope; later results find their row by it.
    QCOMPARE(row->msgId(), sent.at(0).value(QLatin1String("uuid")).toString());
    QVERIFY(!row->msgId().isEmpty());
    auto *state = row->findChild<QLabel *>(QStringLiteral("labelSendState"));

    // A result for another message leaves the row sending.
    emit SendAndReceiveMsg::instance()->signal_onMessageSendError(QStringLiteral("other"), 3);
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Sending));
    // A click on the mark while sending does nothing.
    QTest::mouseClick(state, Qt::LeftButton);
    QCOMPARE(sentOfType(MessageType::Text).size(), 1);

    // The transport reports by token while the row knows only its message id, so this passes only
    // if the token returned at publishing was tied to that id.
    emit MqttImSdk::instance()->signal_sendMsgFailure(kToken, -3, QStringLiteral("connection lost"));
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Failed));
    QVERIFY(state->styleSheet().contains(QLatin1String("icon_fail.png")));
    QVERIFY(!row->isAnimating());

    // The failure mark sends the same envelope again and restarts the animation.
    QTest::mouseClick(state, Qt::LeftButton);
    const QList<QJsonObject> again = sentOfType(MessageType::Text);
    QCOMPARE(again.size(), 2);
    // The whole envelope is equal, uuid included, so the repeat is the same message and its result
    // still finds this row.
    QCOMPARE(again.at(1), again.at(0));
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Sending));
    QCOMPARE(state->styleSheet(), QStringLiteral("background-image: url(:/image/loading/loading_1.png);"));

    // The repeated publish returned the same token from the recorder, so this result belongs to
    // the second attempt.
    emit MqttImSdk::instance()->signal_sendMsgSuccess(kToken);
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Sent));
    QVERIFY(state->isHidden());
    QVERIFY(!row->isAnimating());
}

// The send results of the signalling SDK's message manager: a failure reaches the row as the transports' do and is
// written as an error; a success is only written down.
void TestMessageChat::signallingManagerResults()
{
    // Started before the send, so the action log holds the complete course of the message.
    ActionEventLogFiles logs;
    m_chat->findChild<QTextEdit *>(QStringLiteral("textInput"))->setPlainText(QStringLiteral("Good morning"));
    m_chat->slot_send();
    WidgetMessageItemRight *row = rightRow(0);
    const QString msgId = row->msgId();
    QVERIFY(!msgId.isEmpty());

    MessageCapture capture;
    QSignalSpy failed(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_onMessageSendError);
    // This path names the message by its id and needs no token.
    SendAndReceiveMsg::instance()->slot_onMessageSendError(msgId, 5);
    QCOMPARE(failed.count(), 1);
    // The id and the code have to be passed on unchanged, since the row is found by the id.
    QCOMPARE(failed.at(0), (QVariantList {msgId, 5}));
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Failed));
    QCOMPARE(capture.messages(QtCriticalMsg).filter(QStringLiteral("send msg failed,msg:")).size(), 1);
    QCOMPARE(logs.actions(QStringLiteral("sig_message_send_failure")),
        QStringList {QStringLiteral("error|{code:5, msgId:%1}").arg(msgId)});

    // The same message is now reported as sent, to show that this path writes a line and leaves
    // the row alone.
    SendAndReceiveMsg::instance()->slot_onMessageSendSuccess(msgId);
    QCOMPARE(capture.messages(QtDebugMsg).filter(QStringLiteral("send msg ok,msg:")).size(), 1);
    QCOMPARE(logs.actions(QStringLiteral("sig_message_send_success")),
        QStringList {QStringLiteral("normal|{msgId:%1}").arg(msgId)});
    // Still the one failure from before: the success has not set off the error signal again.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(row->sendState(), int(WidgetMessageItemRight::Failed));
}

void TestMessageChat::emptyInputSendsNothing()
{
    // The input is empty, so neither a row nor a message may come of it.
    m_chat->slot_send();
    QCOMPARE(list()->count(), 0);
    QVERIFY(sentOfType(MessageType::Text).isEmpty());

    // A publish the transport refuses marks the row as failed once the id is bound.
    m_calls->mqttResult = -1;
    m_chat->findChild<QTextEdit *>(QStringLiteral("textInput"))->setPlainText(QStringLiteral("hello"));
    m_chat->slot_send();
    // Straight after the send the row must still be waiting: a failure reported before the row had
    // its id would find no row. It arrives with the next turns of the event loop.
    QCOMPARE(rightRow(0)->sendState(), int(WidgetMessageItemRight::Sending));
    QTRY_COMPARE(rightRow(0)->sendState(), int(WidgetMessageItemRight::Failed));
}

void TestMessageChat::receivedHelpdeskCard()
{
    // Set before the card arrives, so that tag 3 can be shown by its name.
    m_chat->setIssueNames({{3, QStringLiteral("No sound")}});
    VistrelHelpdeskEntity entity;
    entity.classid = kClassId;
    entity.status = 2;
    entity.issue_tag = 3;
    entity.user_id = QStringLiteral("20001");
    // The sender "0" is not in the roster. The card is still shown, and it names the member given
    // by user_id: 20001 is looked up as Mia.
    emit SendAndReceiveMsg::instance()->signal_receiveVistrelHelpdeskMsg(ImMsgInfo {QStringLiteral("0")}, entity);
    auto *card = qobject_cast<WidgetMessageItemHelpdesk *>(list()->itemWidget(list()->item(0)));
    QVERIFY(card);
    QCOMPARE(
        card->findChild<QLabel *>(QStringLiteral("labelClassinfo"))->text(), QStringLiteral("Lesson 50001 Mia-20001"));
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("labelType"))->text(), QStringLiteral("No sound"));
    // Status 2 of the entity is the one shown as solved.
    QCOMPARE(card->findChild<QLabel *>(QStringLiteral("labelStatus"))->text(),
        QStringLiteral("(The problem has been solved)"));
}

void TestMessageChat::pictureDoubleClickOpensTheFile()
{
    const QString path = makePicture(QStringLiteral("own.png"));
    WidgetMessageItemRight row;
    row.bindData(path, 2, QString(), QStringLiteral("m2"));
    // A picture row has a height of its own: 120, although the file is only 30 high.
    QCOMPARE(row.height(), 120);
    QSignalSpy shown(ShowChatImage::instance(), &ShowChatImage::signal_imageShown);
    QTest::mouseDClick(row.findChild<QLabel *>(QStringLiteral("labelMessage")), Qt::LeftButton);
    QCOMPARE(shown.count(), 1);
    // The signal hands over the viewer that was opened, so the test need not search for the
    // window.
    auto *view = qobject_cast<ShowEnlargeImage *>(shown.at(0).at(0).value<QWidget *>());
    QVERIFY(view);
    QCOMPARE(view->imagePath(), path);
    QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
    // Turns null when the viewer is deleted, without keeping it alive.
    QPointer<ShowEnlargeImage> guard(view);
    view->close();
    // A widget that deletes itself on close does so through a posted event. No event loop runs
    // here, so the event is delivered by hand before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard);

    // A text row has no picture to open.
    WidgetMessageItemRight text;
    text.bindData(QStringLiteral("hi"), 1, QString(), QStringLiteral("m3"));
    QTest::mouseDClick(text.findChild<QLabel *>(QStringLiteral("labelMessage")), Qt::LeftButton);
    // The count stays at the one viewer opened above.
    QCOMPARE(shown.count(), 1);
}

void TestMessageChat::receivedPictureFromElsewhereRefused()
{
    // The file really exists, so the empty path below comes from the refusal and not from a
    // picture that could not be found.
    const QString local = makePicture(QStringLiteral("secret.png"));
    WidgetMessageItemLeft row;
    row.bindData(local, 2, QString(), QStringLiteral("Mia"));
    QVERIFY(row.picturePath().isEmpty());
    // The path must not reach the label's style either, as the style is where an image would be
    // loaded from.
    QVERIFY(!row.findChild<QLabel *>(QStringLiteral("labelMessage"))->styleSheet().contains(local));
}

void TestMessageChat::pictureUploadThenMessage()
{
    const QString url = m_server->url(QStringLiteral("/chat/one.png"));
    // The answer has to be ready before the upload starts; the address in it is the one the
    // message must carry.
    m_server->reply(QStringLiteral("/PTV1/Public/chatPic"),
        QStringLiteral(R"({"errorCode":200,"errorMsg":"","data":{"key":"chat/one.png","url":"%1"}})")
            .arg(url)
            .toUtf8());
    const QString path = makePicture(QStringLiteral("one.png"));
    QSignalSpy finished(m_chat.get(), &WidgetMessage::signal_clickCutImageFinish);
    m_chat->slot_SendImage(path);
    // The end of the cut is reported during the call itself, without waiting for the server.
    QCOMPARE(finished.count(), 1);
    // The row is added only after the server has answered, so waiting for it also waits for the
    // message.
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 1, kWait);

    const HttpRecordedRequest request = m_server->lastRequest();
    QCOMPARE(request.path, QStringLiteral("/PTV1/Public/chatPic"));
    QCOMPARE(request.parts.at(0).name(), QStringLiteral("chatPic"));
    QCOMPARE(request.parts.at(0).fileName(), QStringLiteral("one.png"));

    const QList<QJsonObject> sent = sentOfType(MessageType::Picture);
    QCOMPARE(sent.size(), 1);
    const QJsonObject data = sent.at(0).value(QLatin1String("data")).toObject();
    // The others receive the server's address, while the sender's own row, checked below, goes on
    // showing the local file.
    QCOMPARE(data.value(QLatin1String("url")).toString(), url);
    QCOMPARE(data.value(QLatin1String("type")).toString(), QStringLiteral(".png"));
    QCOMPARE(data.value(QLatin1String("classid")).toString(), kClassId);
    QCOMPARE(rightRow(0)->pictureSource(), path);
    QCOMPARE(rightRow(0)->msgId(), sent.at(0).value(QLatin1String("uuid")).toString());
}

void TestMessageChat::unreadableUploadAnswerSendsNothing()
{
    m_server->reply(QStringLiteral("/PTV1/Public/chatPic"), QByteArray("<html>gateway busy</html>"));
    m_chat->slot_SendImage(makePicture(QStringLiteral("two.png")));
    // The running upload is a child of the chat. It has to be looked up before events are
    // processed, while the answer cannot have come in yet.
    auto *upload = m_chat->findChild<EntityNetworkReplyHolder *>();
    QVERIFY(upload);
    QSignalSpy failed(upload, &EntityNetworkReplyHolder::signal_onFailure);
    QVERIFY(failed.wait(kWait));
    // An answer handed on as a success but that is no JSON is a failed upload as well.
    m_chat->slot_onSuccess_getChatPicUrl(QStringLiteral("not json"));
    QCOMPARE(list()->count(), 0);
    // Without an address there is nothing to send, so neither a row nor a message is left behind.
    QVERIFY(sentOfType(MessageType::Picture).isEmpty());
}

void TestMessageChat::twoFilesTwoPictures()
{
    // The address is built from the file name in each request, so the two uploads get different
    // answers and a mix-up between them would show.
    m_server->route(QStringLiteral("/PTV1/Public/chatPic"), [this](const HttpRecordedRequest &request) {
        const QString name = request.parts.value(0).fileName();
        const QJsonObject data {
            {QStringLiteral("key"), name}, {QStringLiteral("url"), m_server->url(QStringLiteral("/chat/") + name)}};
        const QJsonObject answer {{QStringLiteral("errorCode"), 200}, {QStringLiteral("errorMsg"), QString()},
            {QStringLiteral("data"), data}};
        return HttpCannedAnswer::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    });
    const QStringList files {makePicture(QStringLiteral("first.png")), makePicture(QStringLiteral("second.jpeg"))};
    // Answers in place of the file dialog. Any other kind of request gets an empty list, which
    // would leave the chat without pictures and fail the test.
    FileDialogGate::setHandler([&](const FileDialogGate::Request &request) {
        return request.kind == FileDialogGate::OpenFiles ? files : QStringList();
    });
    QTest::mouseClick(m_chat->findChild<QPushButton *>(QStringLiteral("btnPic")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(list()->count(), 2, kWait);

    // Each message carries the address of its own file, and its row shows that file.
    const QList<QJsonObject> sent = sentOfType(MessageType::Picture);
    QCOMPARE(sent.size(), 2);
    QStringList shown;
    for (int i = 0; i < 2; ++i) {
        WidgetMessageItemRight *row = rightRow(i);
        shown << row->pictureSource();
        // The uploads may finish in either order, so message and row are matched by uuid and not
        // by position.
        const auto message = std::find_if(sent.cbegin(), sent.cend(),
            [row](const QJsonObject &m) { return m.value(QLatin1String("uuid")).toString() == row->msgId(); });
        QVERIFY(message != sent.cend());
        const QJsonObject data = message->value(QLatin1String("data")).toObject();
        QCOMPARE(QFileInfo(data.value(QLatin1String("url")).toString()).fileName(),
            QFileInfo(row->pictureSource()).fileName());
        // The type is the last four characters of the path: "first.png" gives ".png", but
        // "second.jpeg" gives "jpeg" without its dot.
        QCOMPARE(data.value(QLatin1String("type")).toString(), row->pictureSource().right(4));
    }
    // Sorted on both sides, because the rows stand in the order in which the answers came.
    shown.sort();
    QStringList expected = files;
    expected.sort();
    QCOMPARE(shown, expected);
}

void TestMessageChat::cancelledCutUploadsNothing()
{
    QSignalSpy finished(m_chat.get(), &WidgetMessage::signal_clickCutImageFinish);
    // An empty path stands for a cut that was cancelled.
    m_chat->slot_SendImage(QString());
    // The end of the cut is reported here too, so whoever listens for it is told even when no
    // picture came of it.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(m_server->requestCount(), 0);
    QCOMPARE(list()->count(), 0);
}

PELTO_QTEST_MAIN(TestMessageChat)
#include "tst_messagechat.moc"
