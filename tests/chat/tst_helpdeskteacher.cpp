/*
 * Drives the teacher's helpdesk form through its own widgets and checks what it sends, what it
 * shows and when it closes. Before each test, init builds a fresh form wired to a class chat, and
 * a recording transport notes the publishes in a shared call list and answers them with a fixed
 * token. The form is expected to keep that token until a delivery result, a refusal or the timeout
 * settles the report. Tests fill the form, click the submit button and then read the recorded
 * envelope or emit the result themselves. The broker test swaps the recorder for the program's
 * MQTT transport and runs the same path end to end.
 */
#include "chat/WidgetHelpdeskTeacher.h"
#include "chat/WidgetScreen.h"
#include "chat/WidgetWordCount.h"
#include "core/GlobalDataMgr.h"
#include "net/BaseEntity.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "tests/chat/TestClassChat.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/MqttTestPeer.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/UserCheckBox.h"
#include "widgets/promptMessageWidget.h"

#include <QCheckBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace pelto::test;

namespace {

// Upper limit in milliseconds for waits on the network or on deferred deletion. The waits return
// as soon as their condition holds, so a passing run does not use it up.
const int kWait = 5000;
// What the recorder returns for a publish. It has to differ from -1, the value the form holds when
// no report is pending; kToken + 1 serves as the token of somebody else's message.
const int kToken = 17;
const QString kClassId = QStringLiteral("50131");
// The topic on which the broker test's peer expects the report to arrive.
const QString kServerTopic = QStringLiteral("tp/pelto/signal/server");

// Builds distinct words joined by single blanks: words(3) gives "word0 word1 word2". There is no
// blank at either end, so a kept text that was trimmed still compares equal to it.
QString words(int count, const QString &word = QStringLiteral("word"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << word + QString::number(i);
    return list.join(QLatin1Char(' '));
}

// Gathers the texts of toasts at any depth below the form, visible or not, for as long as the
// toast objects exist. Tests compare the whole list, so a second, unexpected toast fails them as
// well.
QStringList toasts(QWidget *form)
{
    QStringList texts;
    for (promptMessageWidget *toast : form->findChildren<promptMessageWidget *>())
        texts << toast->displayedText();
    return texts;
}

} // namespace

// Qt Test calls initTestCase once, and init and cleanup around each test function and each of its
// data rows. Rows therefore start from a new form, while the roster and the temporary directory
// are shared by the whole run.
class TestHelpdeskTeacher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wordLimit_data();
    void wordLimit();
    void wordCountInsideTheDescription_data();
    void wordCountInsideTheDescription();
    void memberChoiceAndTabs();
    void refusals_data();
    void refusals();
    void reportPayload_data();
    void reportPayload();
    void typedDescriptionLoggedMasked();
    void resultByToken_data();
    void resultByToken();
    void refusedPublish();
    void screenshotUploads();
    void captureOutlivingTheForm();
    void liveBroker();

private:
    // The member goes first because choosing one can switch or disable a tab; a tag list must stay
    // on one side of 100, since changing tabs clears the other tab's ticks.
    void fill(const QString &member, const QList<int> &tags, const QString &description);
    // Gives the envelope of the newest send to the server, or an empty object if there was none.
    QJsonObject lastServerSend() const;

    QTemporaryDir m_dir;
    // Filled once; the chat and the form are handed its address, so it has to outlive both.
    UserList m_users;
    // Shared with the installed recorder, so a test can read the entries and change mqttResult
    // after the transport has been handed over.
    std::shared_ptr<RecordingTransports::Calls> m_calls;
    // The class's chat the report goes out through.
    std::unique_ptr<TestClassChat> m_chat;
    // Parent of the form, so resetting it deletes the form. Being declared after m_chat, it is
    // also destroyed before the chat the form points to.
    std::unique_ptr<QWidget> m_owner;
    // Not owned here: it dangles once m_owner is reset and must be set to null along with it.
    WidgetHelpdeskTeacher *m_form = nullptr;
};

void TestHelpdeskTeacher::initTestCase()
{
    registerProtocolMetaTypes();
    trustTestCa();
    QVERIFY(m_dir.isValid());
    addSampleMembers(m_users);
    m_users.setCurUserIdx(0);
    // Stands in for the real screen with a fixed 200 by 120 picture, so the capture test does not
    // depend on the display. It is set once and stays for the whole run.
    WidgetScreen::setScreenSource([] {
        QPixmap screen(200, 120);
        screen.fill(Qt::darkCyan);
        return screen;
    });
}

void TestHelpdeskTeacher::init()
{
    useRole(m_dir.path(), false, QStringLiteral("30001"), SignedIn::Own);
    m_calls = std::make_shared<RecordingTransports::Calls>();
    // Set before the form exists, so that a publish made by any test gets a valid token unless the
    // test changes it.
    m_calls->mqttResult = kToken;
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<RecordingTransports>(m_calls));
    m_owner = std::make_unique<QWidget>();
    m_form = new WidgetHelpdeskTeacher(m_owner.get());
    m_chat = std::make_unique<TestClassChat>(kClassId, ClassChat::Side::Teacher, &m_users);
    m_form->setClassChat(&m_chat->chat);
    m_form->setUserList(&m_users, kClassId);
    // The owner is not shown, so the isVisible checks in the tests need the form to be a window of
    // its own: a plain child of a hidden parent does not count as visible.
    m_form->show();
}

void TestHelpdeskTeacher::cleanup()
{
    // The form goes before the chat it was given. After captureOutlivingTheForm the owner is
    // already gone and this reset does nothing.
    m_owner.reset();
    m_form = nullptr;
    m_chat.reset();
    // The dispatcher is a singleton and would otherwise carry this test's recorder into the next
    // one.
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    TestDevConfig::reset();
}

// Ticks the member and the categories as the teacher would, and types the description.
void TestHelpdeskTeacher::fill(const QString &member, const QList<int> &tags, const QString &description)
{
    // Compares the whole label. A name that matches no box ticks nobody and raises no error, which
    // the "no member" row relies on with its empty name.
    for (UserCheckBox *box : m_form->userBoxes()) {
        if (box->text() == member)
            QTest::mouseClick(box, Qt::LeftButton);
    }
    for (int tag : tags) {
        // Tags above 100 sit on the second tab. The switch has to come before the tick, because a
        // tab change afterwards would clear it; for a second such tag the index is unchanged and
        // the first tick survives.
        if (tag > 100)
            m_form->tabWidget()->setCurrentIndex(1);
        auto *box = m_form->findChild<QCheckBox *>(QStringLiteral("checkIssue_%1").arg(tag));
        // A failed check returns from this helper alone: the calling test is marked as failed but
        // runs on.
        QVERIFY(box);
        // Sets the state instead of clicking, so a box that is already ticked stays ticked rather
        // than being toggled off.
        box->setChecked(true);
    }
    // Passes through the form's word limit like typed text, so a description of more than 30 words
    // would not be kept.
    m_form->textEdit()->setPlainText(description);
}

QJsonObject TestHelpdeskTeacher::lastServerSend() const
{
    // Searches from the newest entry back, since a test may submit more than once, as
    // screenshotUploads does.
    for (int i = m_calls->entries.size() - 1; i >= 0; --i) {
        const QString &entry = m_calls->entries.at(i);
        // An entry is split at bars, and the JSON starts at the third field. Taking everything
        // from there to the end keeps bars inside the JSON intact.
        if (entry.startsWith(QLatin1String("mqtt-server|")))
            return QJsonDocument::fromJson(entry.section(QLatin1Char('|'), 2).toUtf8()).object();
    }
    return {};
}

void TestHelpdeskTeacher::wordCountInsideTheDescription_data()
{
    QTest::addColumn<QSize>("size");
    // A default QSize is -1 by -1 and so not valid, which makes the test leave the form at its
    // opening size.
    QTest::newRow("as it opens") << QSize();
    QTest::newRow("taller") << QSize(600, 800);
    QTest::newRow("wider and lower") << QSize(760, 600);
}

// The counter stands in the description's bottom right corner, inside its frame: never across its border or below
// it, whatever size the form has.
void TestHelpdeskTeacher::wordCountInsideTheDescription()
{
    QFETCH(QSize, size);
    if (size.isValid())
        m_form->resize(size);
    QTextEdit *edit = m_form->textEdit();
    // Showing and laying out may need a few turns of the event loop, so the geometry is read only
    // after both widgets are visible.
    QTRY_VERIFY(edit->isVisible() && m_form->wordCount()->isVisible());
    // The rectangle inside the frame: with a frame of 1, a 400 by 100 edit leaves 398 by 98
    // starting at 1,1.
    const QRect inside
        = edit->rect().adjusted(edit->frameWidth(), edit->frameWidth(), -edit->frameWidth(), -edit->frameWidth());
    // In the description's coordinates, whichever widget holds the counter.
    const QRect counter(
        edit->mapFromGlobal(m_form->wordCount()->mapToGlobal(QPoint(0, 0))), m_form->wordCount()->size());
    // A counter that touches the inner edge still counts as contained; one pixel on the frame
    // fails. The message gives the edit's full size, frame included.
    QVERIFY2(inside.contains(counter),
        qPrintable(QStringLiteral("counter %1,%2 %3x%4 in %5x%6")
                       .arg(counter.x())
                       .arg(counter.y())
                       .arg(counter.width())
                       .arg(counter.height())
                       .arg(edit->width())
                       .arg(edit->height())));
    // In the right half and the lower half: where a reader looks for it.
    QVERIFY(counter.left() > edit->width() / 2 && counter.top() > edit->height() / 2);
}

void TestHelpdeskTeacher::wordLimit_data()
{
    QTest::addColumn<QString>("accepted"); // typed first; empty: nothing typed before
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("counter");

    // Nothing is put into the edit in this row, so the counter still shows its opening hint
    // instead of a number.
    QTest::newRow("before the first edit") << QString() << QString() << QString() << "Less than 30 words";
    // The counter reads words left of the limit: 30 - 30 gives "0/30", and 29 words in the next
    // row give "1/30".
    QTest::newRow("30 words fit") << QString() << words(30) << words(30) << "0/30";
    QTest::newRow("29 words") << QString() << words(29) << words(29) << "1/30";
    QTest::newRow("a 31st word reverts") << words(30) << words(31) << words(30) << "0/30";
    // Three restored words would count as 27 left, yet after a revert the counter is expected to
    // stay at 0/30.
    QTest::newRow("a revert reads 0/30 whatever was kept") << words(3) << words(40) << words(3) << "0/30";
    // The form keeps the accepted text trimmed, so the revert brings back "two words" without the
    // blanks typed around it.
    QTest::newRow("blanks typed around are gone after a revert")
        << QStringLiteral("  two words  ") << words(31) << QStringLiteral("two words") << "0/30";
    QTest::newRow("empty") << words(5) << QString() << QString() << "30/30";
    // The blanks stay in the edit but make no word, so the full 30 are left.
    QTest::newRow("blanks only") << words(5) << QStringLiteral("   ") << QStringLiteral("   ") << "30/30";
    // Words are split at blanks, not at characters: the two Chinese runs and "apple" make three,
    // which leaves 27.
    QTest::newRow("a run of Chinese characters is one word")
        << QString() << QStringLiteral("我想说谢谢你 和 apple") << QStringLiteral("我想说谢谢你 和 apple") << "27/30";
    // Nothing was accepted before, so the revert has only an empty text to go back to, and the
    // counter still reads 0/30.
    QTest::newRow("too many words into an empty form empty it") << QString() << words(31) << QString() << "0/30";
}

void TestHelpdeskTeacher::wordLimit()
{
    QFETCH(QString, accepted);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(QString, counter);
    QTextEdit *edit = m_form->textEdit();
    // Gives the form a text to fall back on before the one under test arrives.
    if (!accepted.isEmpty())
        edit->setPlainText(accepted);
    // Skips the edit in the opening row alone, where both texts are null. The "empty" row also
    // types a null text but has an accepted one, so there the edit really is cleared.
    if (!typed.isNull() || !accepted.isEmpty())
        edit->setPlainText(typed);
    QCOMPARE(edit->toPlainText(), text);
    QCOMPARE(m_form->wordCount()->text(), counter);
    // After a revert the cursor stands at the end of the restored text.
    if (text != typed)
        QCOMPARE(edit->textCursor().position(), text.length());
    // Clearing the edit or leaving only blanks does not replace the kept text: after words(5) the
    // form still remembers those five words.
    if (typed.trimmed().isEmpty() && !accepted.isEmpty())
        QCOMPARE(m_form->lastText(), accepted.trimmed());
}

void TestHelpdeskTeacher::memberChoiceAndTabs()
{
    const QList<UserCheckBox *> boxes = m_form->userBoxes();
    QCOMPARE(boxes.size(), 3);
    QTabWidget *tabs = m_form->tabWidget();
    QCOMPARE(tabs->currentIndex(), 0);

    // Non-technical ticks go when the teacher is chosen, which switches to the technical tab.
    tabs->setCurrentIndex(1);
    // A tick on the second tab, set so that the click on the teacher has something to clear.
    m_form->nonTechnicalBoxes().at(0)->setChecked(true);
    QTest::mouseClick(boxes.at(0), Qt::LeftButton);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(!tabs->isTabEnabled(1));
    QVERIFY(!m_form->nonTechnicalBoxes().at(0)->isChecked());

    // Choosing another member unticks the first; clicking the chosen one again keeps it.
    QTest::mouseClick(boxes.at(2), Qt::LeftButton);
    // The second click hits a box that is already chosen; the choice must not toggle off and leave
    // the report without a member.
    QTest::mouseClick(boxes.at(2), Qt::LeftButton);
    QVERIFY(!boxes.at(0)->isChecked());
    QVERIFY(boxes.at(2)->isChecked());
    // The second tab was disabled for the teacher and has to come back once a student is chosen.
    QVERIFY(tabs->isTabEnabled(1));

    // A tab change clears the ticks of the other tab, both ways.
    m_form->technicalBoxes().at(5)->setChecked(true);
    tabs->setCurrentIndex(1);
    QVERIFY(!m_form->technicalBoxes().at(5)->isChecked());
    m_form->nonTechnicalBoxes().at(4)->setChecked(true);
    tabs->setCurrentIndex(0);
    QVERIFY(!m_form->nonTechnicalBoxes().at(4)->isChecked());
}

void TestHelpdeskTeacher::refusals_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("toast");
    // Each row lacks exactly one of the three inputs, so the expected toast does not depend on the
    // order in which the form checks them.
    QTest::newRow("no member") << QString() << QList<int> {1} << "noise"
                               << "Please select at least one user";
    QTest::newRow("no category") << "Mia" << QList<int> {} << "noise"
                                 << "Please select at least one problem";
    QTest::newRow("no description") << "Mia" << QList<int> {2} << ""
                                    << "Please write description";
    // A line break counts as blank too, so this description is refused like an empty one.
    QTest::newRow("blanks only") << "Mia" << QList<int> {2} << " \n "
                                 << "Please write description";
}

void TestHelpdeskTeacher::refusals()
{
    QFETCH(QString, member);
    QFETCH(QList<int>, tags);
    QFETCH(QString, description);
    QFETCH(QString, toast);
    fill(member, tags, description);
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QCOMPARE(toasts(m_form), QStringList {toast});
    // Empty means no send of either kind, neither to the class nor to the server.
    QVERIFY(m_calls->entries.isEmpty());
    QCOMPARE(m_form->submitToken(), -1);
}

void TestHelpdeskTeacher::reportPayload_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<QList<int>>("tags");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("userType");
    // The expected user type follows the member's role: 2 for the teacher and 1 for a student.
    QTest::newRow("technical Other about the teacher") << "Ms Olsen" << QList<int> {1, 6} << "30001" << 2;
    QTest::newRow("non-technical Other about a student") << "Leo" << QList<int> {102, 105} << "20002" << 1;
}

void TestHelpdeskTeacher::reportPayload()
{
    QFETCH(QString, member);
    QFETCH(QList<int>, tags);
    QFETCH(QString, uid);
    QFETCH(int, userType);
    // The blanks, the quotes and the line break must arrive unchanged: trimming decides whether a
    // description is empty, not what is sent.
    const QString description = QStringLiteral("  Sound \"drops\" often \n");
    fill(member, tags, description);
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QCOMPARE(m_form->submitToken(), kToken);
    const QJsonObject envelope = lastServerSend();
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), 610);
    QCOMPARE(envelope.value(QLatin1String("sender")).toString(), QStringLiteral("30001"));
    QJsonArray tagArray;
    for (int tag : tags)
        tagArray.append(tag);
    // Compared as a whole object, so a missing, additional or differently typed key fails, and so
    // does another order of the tags.
    const QJsonObject expected {{"classid", kClassId},
        {"users", QJsonArray {QJsonObject {{"uid", uid}, {"userType", userType}}}}, {"issueTags", tagArray},
        {"description", description}, {"descriptionImages", QJsonArray {}}, {"version", 1}};
    QCOMPARE(envelope.value(QLatin1String("data")).toObject(), expected);
    // Submitting alone neither closes the form nor shows a toast; that waits for the delivery
    // result.
    QVERIFY(toasts(m_form).isEmpty());
    QVERIFY(m_form->isVisible());
}

void TestHelpdeskTeacher::typedDescriptionLoggedMasked()
{
    // Both recorders have to be in place before the form is filled, so that lines written while
    // typing are caught as well.
    pelto::test::ActionEventLogFiles logs;
    pelto::test::MessageCapture capture;
    const QString description = QStringLiteral("parent asks for a call: +86 139-1234-5678, dad@example.org");
    fill(QStringLiteral("Leo"), {102}, description);
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QCOMPARE(m_form->submitToken(), kToken);
    // Masking concerns the logs alone; the report itself carries the number and the address in
    // clear.
    QCOMPARE(lastServerSend().value(QLatin1String("data")).toObject().value(QLatin1String("description")).toString(),
        description);
    // Country code and number are masked as one run: 8613912345678 keeps its first three and last
    // four digits, giving 861****5678. Of the mail address, the part before the @ is hidden.
    QCOMPARE(logs.actions(QStringLiteral("click_helpdesk_submit")),
        QStringList {QStringLiteral("click|{description:parent asks for a call: 861****5678, ***@example.org}")});
    // Looks for a fragment that reaches into the hidden digits, as the last four alone also appear
    // in the masked form.
    QVERIFY2(!capture.contains(QStringLiteral("1234-5678")), qPrintable(capture.text()));
    QVERIFY2(!capture.contains(QStringLiteral("dad@")), qPrintable(capture.text()));
}

void TestHelpdeskTeacher::resultByToken_data()
{
    QTest::addColumn<QString>("result"); // success, failure, timeout
    QTest::addColumn<bool>("delivered");
    QTest::newRow("matching success") << "success" << true;
    QTest::newRow("matching failure") << "failure" << false;
    QTest::newRow("no result in time") << "timeout" << false;
}

void TestHelpdeskTeacher::resultByToken()
{
    QFETCH(QString, result);
    QFETCH(bool, delivered);
    // Created before the submit, so a signal sent too early would be counted too.
    QSignalSpy sent(m_form, &WidgetHelpdeskTeacher::signal_sentHelpdeskMsg);
    fill(QStringLiteral("Mia"), {3}, QStringLiteral("frozen video"));
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QVERIFY(m_form->submitTimer()->isActive());
    QCOMPARE(m_form->submitTimer()->interval(), WidgetHelpdeskTeacher::kDefaultSubmitTimeoutMs);

    // Another message's results change nothing.
    MqttImSdk *mqtt = MqttImSdk::instance();
    // Token 18 belongs to no report of this form. A form that ignored the token would close or
    // show a toast here.
    emit mqtt->signal_sendMsgSuccess(kToken + 1);
    emit mqtt->signal_sendMsgFailure(kToken + 1, -3, QStringLiteral("lost"));
    QCOMPARE(sent.count(), 0);
    QVERIFY(toasts(m_form).isEmpty());
    QCOMPARE(m_form->submitToken(), kToken);

    if (result == QLatin1String("success"))
        emit mqtt->signal_sendMsgSuccess(kToken);
    else if (result == QLatin1String("failure"))
        emit mqtt->signal_sendMsgFailure(kToken, -3, QStringLiteral("lost"));
    else
        m_form->slot_submitTimeout();

    // All three outcomes end the wait in the same way: the token is forgotten and the timer
    // stopped. Only what happens to the input differs.
    QCOMPARE(m_form->submitToken(), -1);
    QVERIFY(!m_form->submitTimer()->isActive());
    QCOMPARE(sent.count(), delivered ? 1 : 0);
    if (delivered) {
        QVERIFY(m_form->isHidden());
        QVERIFY(m_form->textEdit()->toPlainText().isEmpty());
        // Clearing counts as an edit, so the counter shows 30/30 and not the opening hint.
        QCOMPARE(m_form->wordCount()->text(), QStringLiteral("30/30"));
        for (QCheckBox *box : m_form->findChildren<QCheckBox *>())
            QVERIFY2(!box->isChecked(), qPrintable(box->text()));
    } else {
        // Failure and timeout look the same to the teacher. The input stays, so the report can be
        // submitted again without retyping.
        QCOMPARE(toasts(m_form), QStringList {"Information submit failure, please check your network!"});
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->textEdit()->toPlainText(), QStringLiteral("frozen video"));
        QVERIFY(m_form->userBoxes().at(1)->isChecked());
        // A late result of the forgotten token changes nothing.
        emit mqtt->signal_sendMsgSuccess(kToken);
        QCOMPARE(sent.count(), 0);
        QVERIFY(m_form->isVisible());
    }
}

void TestHelpdeskTeacher::refusedPublish()
{
    // Changed after init has installed the recorder, which works because both share the call list.
    // A refused publish returns no token, so the form fails at once instead of starting the timer.
    m_calls->mqttResult = -1;
    fill(QStringLiteral("Mia"), {1}, QStringLiteral("no sound"));
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QCOMPARE(toasts(m_form), QStringList {"Information submit failure, please check your network!"});
    QCOMPARE(m_form->submitToken(), -1);
    QVERIFY(!m_form->submitTimer()->isActive());
    QCOMPARE(m_form->textEdit()->toPlainText(), QStringLiteral("no sound"));
}

void TestHelpdeskTeacher::screenshotUploads()
{
    LocalHttpServer server(serverCertificate(), serverKey());
    QVERIFY(server.isListening());
    TestDevConfig::pointAt(server.baseUrl(), QStringLiteral("teacher"));
    const QString url = server.url(QStringLiteral("/chat/shot.png"));
    // Has to be in place before the upload starts. The placeholder takes the address that the form
    // is expected to pick out of the answer.
    server.reply(QStringLiteral("/PTV1/Public/chatPic"),
        QStringLiteral(R"({"errorCode":200,"errorMsg":"","data":{"key":"chat/shot.png","url":"%1"}})")
            .arg(url)
            .toUtf8());
    const QString path = m_dir.filePath(QStringLiteral("shot.png"));
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(path));

    auto *shoot = m_form->findChild<QPushButton *>(QStringLiteral("btnScreenshot"));
    auto *remove = m_form->findChild<QPushButton *>(QStringLiteral("btnRemoveScreenShot"));
    // Asks for the button's own hidden flag, which does not depend on whether its parents are
    // visible.
    QVERIFY(remove->isHidden());
    // A cancelled capture brings the form back unchanged.
    m_form->slot_finishedScreenshot(QString());
    QVERIFY(!shoot->isHidden());
    QCOMPARE(server.requestCount(), 0);

    m_form->slot_finishedScreenshot(path);
    // The two buttons change places as soon as a path arrives, before the upload has been
    // answered.
    QVERIFY(shoot->isHidden());
    QVERIFY(!remove->isHidden());
    // The flag turns true only when the answer has come back through the event loop, so the submit
    // below must wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->hasScreenshot(), kWait);
    QCOMPARE(m_form->labelUrl()->text(), url);

    fill(QStringLiteral("Leo"), {4}, QStringLiteral("slide missing"));
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QCOMPARE(lastServerSend().value(QLatin1String("data")).toObject().value(QLatin1String("descriptionImages")),
        QJsonValue(QJsonArray {url}));

    // Removed: no picture, although the flag stays as it was.
    QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(m_form->labelUrl()->text().isEmpty());
    // Submits again while the first report still awaits its result; the newest recorded envelope
    // is the one checked.
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QCOMPARE(lastServerSend().value(QLatin1String("data")).toObject().value(QLatin1String("descriptionImages")),
        QJsonValue(QJsonArray {}));

    // A failed upload shows its error and sends no picture.
    m_form->slot_onFailure_uploadImg(BaseEntity(500, QStringLiteral("too big")));
    // The error stands in the same label that held the address, so the flag checked next has to be
    // false for the text not to pass as a picture.
    QCOMPARE(m_form->labelUrl()->text(), QStringLiteral("upload image error, Please try again![too big]"));
    QVERIFY(!m_form->hasScreenshot());
    QVERIFY(m_form->labelUrl()->styleSheet().contains(QStringLiteral("rgb(255, 85, 0)")));
    // An answer that is no JSON leaves the address empty.
    m_form->slot_onSuccess_uploadImg(QStringLiteral("<html>"));
    QVERIFY(m_form->labelUrl()->text().isEmpty());
}

void TestHelpdeskTeacher::captureOutlivingTheForm()
{
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnScreenshot")), Qt::LeftButton);
    // A guarded pointer that turns null when the capture is deleted, which is how the end of this
    // test can be observed.
    QPointer<WidgetScreen> capture = m_form->screenCapture();
    QVERIFY(capture);
    QVERIFY(capture->isVisible());
    // The form goes while the capture is open: the capture closes instead of reporting to nobody.
    m_owner.reset();
    m_form = nullptr;
    // Waits with the event loop running, as the capture may be deleted later than the form.
    QTRY_VERIFY_WITH_TIMEOUT(capture.isNull(), kWait);
}

void TestHelpdeskTeacher::liveBroker()
{
    PELTO_REQUIRE_MOSQUITTO();
    MosquittoBroker broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttTestPeer server(QStringLiteral("service"));
    QVERIFY2(server.connectTo(broker.uri()), qPrintable(server.errorString()));
    // Subscribed before the form sends, since a broker does not hand an ordinary message to
    // clients that subscribe afterwards.
    QVERIFY2(server.subscribe(kServerTopic), qPrintable(server.errorString()));

    // The program's own MQTT transport, logged in as the class window does.
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    // The address list has to be known before the client is set up and logged in.
    GlobalDataMgr::instance()->setMqttAddrList({broker.uri()});
    GlobalDataMgr::instance()->initMqttAddr();
    MqttImSdk *mqtt = MqttImSdk::instance();
    mqtt->init(QStringLiteral("30001"));
    // Listens before login is called, so a quick answer cannot be missed.
    QSignalSpy loggedIn(mqtt, &MqttImSdk::signal_loginSuccess);
    mqtt->login(kClassId, QStringLiteral("30001"), QStringLiteral("cookie"));
    QVERIFY(loggedIn.wait(kWait));

    QSignalSpy sent(m_form, &WidgetHelpdeskTeacher::signal_sentHelpdeskMsg);
    fill(QStringLiteral("Mia"), {2, 5}, QStringLiteral("camera \"black\""));
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    // The real client chooses its own token, so the check is only that it is not negative.
    QVERIFY(m_form->submitToken() >= 0);
    // The broker's delivery result of exactly this message closes the form.
    QVERIFY(sent.wait(kWait));
    QVERIFY(m_form->isHidden());
    // The peer receives over its own connection, so the message may reach it after the form has
    // its delivery result.
    QTRY_COMPARE_WITH_TIMEOUT(server.messagesOn(kServerTopic).size(), 1, kWait);
    const QJsonObject envelope = QJsonDocument::fromJson(server.messagesOn(kServerTopic).at(0).payload).object();
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), 610);
    const QJsonObject expected {{"classid", kClassId},
        {"users", QJsonArray {QJsonObject {{"uid", "20001"}, {"userType", 1}}}}, {"issueTags", QJsonArray {2, 5}},
        {"description", "camera \"black\""}, {"descriptionImages", QJsonArray {}}, {"version", 1}};
    QCOMPARE(envelope.value(QLatin1String("data")).toObject(), expected);

    server.disconnectFrom();
    // The SDK object is a singleton; without this its client would outlive the broker, which ends
    // with this function.
    mqtt->destroyClient();
}

PELTO_QTEST_MAIN(TestHelpdeskTeacher)
#include "tst_helpdeskteacher.moc"
