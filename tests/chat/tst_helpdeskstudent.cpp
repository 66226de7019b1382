// The student's side of the helpdesk: the report form, the parent check in front of it and the class review.
#include "chat/CommentCheckWidget.h"
#include "chat/WidgetHelpRemind.h"
#include "chat/WidgetHelpdeskStudent.h"
#include "chat/WidgetReview.h"
#include "net/BaseEntity.h"
#include "platform/media/SoundPlayer.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/chat/TestClassChat.h"
#include "tests/protocol/RecordingTransports.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/promptMessageWidget.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimerEvent>

using namespace pelto::test;

namespace {

// The recording transport returns this number for a publish, so a sent report waits for the result
// of token 23; resultByToken uses 24 as somebody else's.
const int kToken = 23;
const QString kClassId = QStringLiteral("50320");
const QString kMia = QStringLiteral("20001");

// Searches the form's children at any depth, hidden ones included, so an empty list means no toast
// was created under the form. Toasts without a parent are found by topLevelToasts instead.
QStringList toastsOf(QWidget *form)
{
    QStringList texts;
    for (promptMessageWidget *toast : form->findChildren<promptMessageWidget *>())
        texts << toast->displayedText();
    return texts;
}

// Covers toasts that are windows of their own, which toastsOf cannot reach. Hidden ones are
// skipped, so only what the user would see is counted.
QStringList topLevelToasts()
{
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *toast = qobject_cast<promptMessageWidget *>(top); toast && toast->isVisible())
            texts << toast->displayedText();
    }
    return texts;
}

void clickKey(CommentCheckWidget &check, int digit)
{
    QTest::mouseClick(check.keyButton(digit), Qt::LeftButton);
}

// Keeps an entry for a box that is still empty, so a position in the list is a position in the
// entry: one typed 4 reads "4", "", "".
QStringList echoTexts(const CommentCheckWidget &check)
{
    QStringList texts;
    for (QLabel *label : check.echoLabels())
        texts << label->text();
    return texts;
}

} // namespace

// Drives the real widgets by mouse clicks and checks both ends: what the user sees, and what went
// out. A report leaves through the recording transports and is read back from m_calls; its result
// is played in by emitting the MqttImSdk signals. init() builds a fresh form for each test and
// cleanup() takes it down, so no test may rely on input left by another.
class TestHelpdeskStudent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reportPayload_data();
    void reportPayload();
    void typedDescriptionLoggedMasked();
    void refusals_data();
    void refusals();
    void otherEdit();
    void resultByToken_data();
    void resultByToken();
    void refusedPublish();
    void reminderText();

    void numerals();
    void sameMillisecondSameDigits();
    void keypadAndDelete();
    void checkResult();
    void shake();
    void sound();

    void reviewSubmit_data();
    void reviewSubmit();
    void reviewClose();
    void reviewFailure_data();
    void reviewFailure();

private:
    void tick(const QList<int> &rows, const QString &typed = QString());
    QPushButton *submitButton() const { return m_form->findChild<QPushButton *>(QStringLiteral("btnSubmit")); }
    QJsonObject lastServerSend() const;
    int serverSends() const;

    // Lives as long as the test object, so the role's files and the sound file share it across
    // tests.
    QTemporaryDir m_dir;
    // Shared with the transports, which are moved into the SendAndReceiveMsg singleton; the test
    // keeps this reference to set results and read the entries.
    std::shared_ptr<RecordingTransports::Calls> m_calls;
    // The class's chat the report goes out through.
    std::unique_ptr<TestClassChat> m_chat;
    // Parent of m_form and so its owner: resetting it deletes the form, and m_form must then be
    // cleared.
    std::unique_ptr<QWidget> m_owner;
    WidgetHelpdeskStudent *m_form = nullptr;
};

// Runs once before the first test. A failure here makes Qt Test skip the test functions, which
// would otherwise run without a usable directory.
void TestHelpdeskStudent::initTestCase()
{
    registerProtocolMetaTypes();
    trustTestCa();
    QVERIFY(m_dir.isValid());
}

// The role, the transports and the publish result are in place before the form exists, so a click
// in a test already meets the recorded side. The form gets a bare pointer to the chat, which
// therefore has to outlive it; cleanup() keeps to that order.
void TestHelpdeskStudent::init()
{
    useRole(m_dir.path(), true, kMia, SignedIn::Own);
    m_calls = std::make_shared<RecordingTransports::Calls>();
    // What a publish returns. refusedPublish overwrites it with -1 after init() has run.
    m_calls->mqttResult = kToken;
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<RecordingTransports>(m_calls));
    m_owner = std::make_unique<QWidget>();
    m_form = new WidgetHelpdeskStudent(m_owner.get());
    m_chat = std::make_unique<TestClassChat>(kClassId, ClassChat::Side::Student, nullptr);
    m_form->setClassChat(&m_chat->chat);
    m_form->setClassId(kClassId);
    m_form->show();
    // No dialog of these tests plays its sound.
    CommentCheckWidget::setSoundPath(m_dir.filePath(QStringLiteral("no-such-sound.mp3")));
}

// The form goes first, while the chat it points to still exists. The transports, sound path, clock
// and configuration are process-wide, so leaving one of them set would leak into the next test.
void TestHelpdeskStudent::cleanup()
{
    m_owner.reset();
    m_form = nullptr;
    m_chat.reset();
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    CommentCheckWidget::setSoundPath(QString());
    TestServices::clock().followSystem();
    TestDevConfig::reset();
    // Toasts without a parent survive the widget that raised them, and topLevelToasts would count
    // them in the next test. topLevelWidgets() returns its own list, so deleting does not disturb
    // the loop.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<promptMessageWidget *>(top))
            delete top;
    }
}

// Ticks the rows (1-based, as the form lists them) and types the description.
void TestHelpdeskStudent::tick(const QList<int> &rows, const QString &typed)
{
    // A click toggles, so ticking a row twice unticks it, which otherEdit uses. The point near the
    // left edge matters: a QCheckBox reacts only over its indicator and label, and the centre of a
    // wide box can lie outside both.
    for (int row : rows)
        QTest::mouseClick(m_form->issueBoxes().at(row - 1), Qt::LeftButton, {}, QPoint(5, 5));
    // Null and empty differ here: QString() leaves the text alone, while "" clears it.
    if (!typed.isNull())
        m_form->textEdit()->setPlainText(typed);
}

// Walks backwards to find the newest server publish. An entry is split at bars and everything from
// the third part on is taken, so a bar inside the JSON survives: "mqtt-server|x|{"a":"b|c"}"
// yields the whole object. With no such entry the result is an empty object, and comparisons
// against it fail.
QJsonObject TestHelpdeskStudent::lastServerSend() const
{
    for (int i = m_calls->entries.size() - 1; i >= 0; --i) {
        const QString &entry = m_calls->entries.at(i);
        if (entry.startsWith(QLatin1String("mqtt-server|")))
            return QJsonDocument::fromJson(entry.section(QLatin1Char('|'), 2).toUtf8()).object();
    }
    return {};
}

// Counts by prefix, so entries of other kinds do not disturb the number. Zero proves that a
// refusal came before anything was handed to the transport.
int TestHelpdeskStudent::serverSends() const
{
    return int(std::count_if(m_calls->entries.cbegin(), m_calls->entries.cend(),
        [](const QString &e) { return e.startsWith(QLatin1String("mqtt-server|")); }));
}

// ---- the report ----

void TestHelpdeskStudent::reportPayload_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("description");
    // Ids, not rows: several rows can share one. Rows 1, 6 and 8 give just 1 and 6, and row 8, the
    // free text one, has id 6.
    QTest::addColumn<QList<int>>("tags");
    QTest::newRow("two audio issues and other") << QList<int> {1, 6, 8} << "abc"
                                                << "听不见老师声音;上课有回声/杂音;其他:abc" << QList<int> {1, 6};
    QTest::newRow("other alone") << QList<int> {8} << "mic broke"
                                 << "其他:mic broke" << QList<int> {6};
    // Four rows leave three ids. Row 7 is ticked first and brings id 1, and the description lists
    // the texts in the same ticking order, 7, 3, 4, 2, not in the order of the form.
    QTest::newRow("an id stands once, in first-ticked order")
        << QList<int> {7, 3, 4, 2} << QString() << "老师听不见我的声音;看不到老师头像;看不到自己头像;视频/声音卡顿"
        << QList<int> {1, 2, 3};
    // The text is neither trimmed nor treated as missing: both blanks arrive after the prefix.
    QTest::newRow("blanks count as a description") << QList<int> {5, 8} << "  "
                                                   << "上课看不到教材;其他:  " << QList<int> {4, 6};
    QTest::newRow("text typed under an unticked other is not sent") << QList<int> {1} << "left over"
                                                                    << "听不见老师声音" << QList<int> {1};
}

void TestHelpdeskStudent::typedDescriptionLoggedMasked()
{
    // Both recorders have to exist before the click, because the submit itself writes the log
    // lines being checked.
    pelto::test::ActionEventLogFiles logs;
    pelto::test::MessageCapture capture;
    tick({8}, QStringLiteral("call mum 15500000001 or mia.parent@example.com"));
    QTest::mouseClick(submitButton(), Qt::LeftButton);
    QCOMPARE(m_form->submitToken(), kToken);
    // The report carries what the child typed; the logs only a masked form.
    QCOMPARE(lastServerSend().value(QLatin1String("data")).toObject().value(QLatin1String("description")).toString(),
        QStringLiteral("其他:call mum 15500000001 or mia.parent@example.com"));
    // The phone number keeps its first three and last four digits, 155 and 0001; of the mail
    // address only the domain remains.
    QCOMPARE(logs.actions(QStringLiteral("click_helpdesk_submit")),
        QStringList {QStringLiteral("click|{description:其他:call mum 155****0001 or ***@example.com}")});
    // Searches for fragments instead of the full text, so a message that leaks just part of the
    // description is caught too.
    QVERIFY2(!capture.contains(QStringLiteral("15500000001")), qPrintable(capture.text()));
    QVERIFY2(!capture.contains(QStringLiteral("mia.parent")), qPrintable(capture.text()));
}

// Submits one combination of rows and compares the complete data object, so a missing field fails
// as surely as an extra one. Key order does not matter, but the order of the tags does.
void TestHelpdeskStudent::reportPayload()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, typed);
    QFETCH(QString, description);
    QFETCH(QList<int>, tags);
    tick(rows, typed);
    QTest::mouseClick(submitButton(), Qt::LeftButton);
    // Holding the token means the report is out and its result still pending; success has not been
    // reported yet.
    QCOMPARE(m_form->submitToken(), kToken);
    QVERIFY(toastsOf(m_form).isEmpty());
    const QJsonObject envelope = lastServerSend();
    QCOMPARE(envelope.value(QLatin1String("type")).toInt(), 610);
    QCOMPARE(envelope.value(QLatin1String("sender")).toString(), kMia);
    QJsonArray tagArray;
    for (int tag : tags)
        tagArray.append(tag);
    const QJsonObject expected {{"classid", kClassId},
        {"users", QJsonArray {QJsonObject {{"uid", kMia}, {"userType", 1}}}}, {"issueTags", tagArray},
        {"description", description}, {"descriptionImages", QJsonArray {}}, {"version", 1}};
    QCOMPARE(envelope.value(QLatin1String("data")).toObject(), expected);
    QCOMPARE(m_form->sentIssueTags(), tags.toVector());
}

void TestHelpdeskStudent::refusals_data()
{
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("toast");
    // Typed text alone does not make a report: some row has to be ticked.
    QTest::newRow("nothing ticked") << QList<int> {} << "abc"
                                    << "请选择问题类型!";
    // Row 2 would be enough by itself, yet the ticked row 8 makes the description compulsory.
    QTest::newRow("other without a description") << QList<int> {2, 8} << ""
                                                 << "请输入问题描述!";
}

// A refused submit must leave no trace: nothing published, no token to wait for and no timer that
// could later report a failure for a report never sent.
void TestHelpdeskStudent::refusals()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, typed);
    QFETCH(QString, toast);
    tick(rows, typed);
    QTest::mouseClick(submitButton(), Qt::LeftButton);
    QCOMPARE(toastsOf(m_form), QStringList {toast});
    QCOMPARE(serverSends(), 0);
    QCOMPARE(m_form->submitToken(), -1);
    QVERIFY(!m_form->submitTimer()->isActive());
}

// Follows the free text field through ticking, unticking and closing. Its visibility depends on
// row 8, but hiding it does not clear it.
void TestHelpdeskStudent::otherEdit()
{
    QTextEdit *edit = m_form->textEdit();
    QVERIFY(edit->isHidden());
    QCOMPARE(edit->placeholderText(), QStringLiteral("请输入问题描述！"));
    tick({8}, QStringLiteral("kept"));
    QVERIFY(m_form->otherChecked());
    QVERIFY(edit->isVisible());
    // The second click on row 8 unticks it. No text is passed, so "kept" can only have survived in
    // the field itself.
    tick({8});
    QVERIFY(!m_form->otherChecked());
    QVERIFY(edit->isHidden());
    QCOMPARE(edit->toPlainText(), QStringLiteral("kept"));
    // Closing only hides the form; its input stays.
    tick({3});
    QTest::mouseClick(m_form->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(m_form->isHidden());
    QVERIFY(m_form->issueBoxes().at(2)->isChecked());
}

void TestHelpdeskStudent::resultByToken_data()
{
    QTest::addColumn<QString>("result"); // success, failure, timeout
    QTest::addColumn<bool>("delivered");
    QTest::newRow("matching success") << "success" << true;
    QTest::newRow("matching failure") << "failure" << false;
    QTest::newRow("no result in time") << "timeout" << false;
}

// Sends a report, shows that results for another token are ignored, then ends the wait in one of
// three ways. Whichever comes, the token returns to -1 and the timer stops.
void TestHelpdeskStudent::resultByToken()
{
    QFETCH(QString, result);
    QFETCH(bool, delivered);
    QSignalSpy sent(m_form, &WidgetHelpdeskStudent::signal_sentHelpdeskMsg);
    tick({1, 8}, QStringLiteral("loud fan"));
    QTest::mouseClick(submitButton(), Qt::LeftButton);
    QVERIFY(m_form->submitTimer()->isActive());
    QCOMPARE(m_form->submitTimer()->interval(), WidgetHelpdeskStudent::kDefaultSubmitTimeoutMs);

    // The signals come from a shared object that reports on other messages too. Neither outcome of
    // token 24 may end the wait for 23.
    MqttImSdk *mqtt = MqttImSdk::instance();
    emit mqtt->signal_sendMsgSuccess(kToken + 1);
    emit mqtt->signal_sendMsgFailure(kToken + 1, -3, QStringLiteral("lost"));
    QCOMPARE(sent.count(), 0);
    QVERIFY(toastsOf(m_form).isEmpty());
    QCOMPARE(m_form->submitToken(), kToken);

    // The timeout slot is called directly, so the test need not sit through the real interval.
    if (result == QLatin1String("success"))
        emit mqtt->signal_sendMsgSuccess(kToken);
    else if (result == QLatin1String("failure"))
        emit mqtt->signal_sendMsgFailure(kToken, -3, QStringLiteral("lost"));
    else
        m_form->slot_submitTimeout();

    QCOMPARE(m_form->submitToken(), -1);
    QVERIFY(!m_form->submitTimer()->isActive());
    QCOMPARE(sent.count(), delivered ? 1 : 0);
    if (delivered) {
        // Rows 1 and 8 were ticked, which stand for ids 1 and 6. Success also resets the form, so
        // the next report starts blank.
        QCOMPARE(sent.first().first().value<QVector<int>>(), (QVector<int> {1, 6}));
        QVERIFY(m_form->isHidden());
        QVERIFY(m_form->textEdit()->toPlainText().isEmpty());
        QVERIFY(m_form->textEdit()->isHidden());
        QVERIFY(!m_form->otherChecked());
        for (QCheckBox *box : m_form->issueBoxes())
            QVERIFY2(!box->isChecked(), qPrintable(box->text()));
    } else {
        // Failure and timeout look alike to the student. The form stays open with its input, so
        // the report can be submitted again without retyping.
        QCOMPARE(toastsOf(m_form), QStringList {"提交失败，请检查网络!"});
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_form->textEdit()->toPlainText(), QStringLiteral("loud fan"));
        QVERIFY(m_form->issueBoxes().at(0)->isChecked());
        // A success arriving after the failure matches nothing, as the form no longer waits for
        // 23. Accepting it would announce a report already shown as failed.
        emit mqtt->signal_sendMsgSuccess(kToken);
        QCOMPARE(sent.count(), 0);
    }
}

// Here the publish itself fails, so there is no token whose result could arrive. The form has to
// show the failure at once instead of starting the timer, and it keeps the ticked row.
void TestHelpdeskStudent::refusedPublish()
{
    m_calls->mqttResult = -1;
    tick({4});
    QTest::mouseClick(submitButton(), Qt::LeftButton);
    QCOMPARE(toastsOf(m_form), QStringList {"提交失败，请检查网络!"});
    QCOMPARE(m_form->submitToken(), -1);
    QVERIFY(!m_form->submitTimer()->isActive());
    QVERIFY(m_form->issueBoxes().at(3)->isChecked());
}

// The remedy is HTML and follows a fixed opening sentence. Comparing the plain text leaves the
// markup out, so the check does not depend on how the two are joined.
void TestHelpdeskStudent::reminderText()
{
    WidgetHelpRemind remind;
    remind.setRemedyText(QStringLiteral("<p>Check the cable.</p>"));
    const QString plain = remind.textBrowser()->toPlainText();
    QVERIFY2(plain.startsWith(QStringLiteral("已收到您的反馈，我们将及时为您解决！您可以尝试以下方案解决此类问题：")),
        qPrintable(plain));
    QVERIFY(plain.endsWith(QStringLiteral("Check the cable.")));
    remind.show();
    QTest::mouseClick(remind.findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QVERIFY(remind.isHidden());
}

// ---- the parent check ----

void TestHelpdeskStudent::numerals()
{
    const QStringList expected {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};
    for (int digit = 0; digit <= 9; ++digit)
        QCOMPARE(CommentCheckWidget::capitalNumeral(digit), expected.at(digit));
    CommentCheckWidget check(nullptr);
    const std::array<int, 3> digits = check.digits();
    QCOMPARE(check.keysLabel()->text(),
        QStringLiteral("%1，%2，%3").arg(expected.at(digits[0]), expected.at(digits[1]), expected.at(digits[2])));
}

void TestHelpdeskStudent::sameMillisecondSameDigits()
{
    const qint64 now = Q_INT64_C(0x1234'5678'9abc);
    // With the clock frozen, both dialogs read the same millisecond when constructed; on a running
    // clock they could differ.
    TestServices::clock().set(now);
    CommentCheckWidget first(nullptr);
    CommentCheckWidget second(nullptr);
    QCOMPARE(first.digits(), second.digits());
    // Only the low 32 bits of the time seed the draw.
    QCOMPARE(first.digits(), CommentCheckWidget::drawDigits(quint32(now & 0xffffffff)));
    // Adding 2^32 turns 0x1234'5678'9abc into 0x1235'5678'9abc. The low half stays 0x5678'9abc, so
    // the draw must repeat.
    TestServices::clock().set(now + (Q_INT64_C(1) << 32));
    QCOMPARE(CommentCheckWidget(nullptr).digits(), first.digits());
}

// Walks the entry forwards and backwards. The delete button must be enabled exactly while there is
// a digit to remove, including after a wrong entry.
void TestHelpdeskStudent::keypadAndDelete()
{
    TestServices::clock().set(1);
    CommentCheckWidget check(nullptr);
    const std::array<int, 3> digits = check.digits();
    // One above the first digit, with 9 wrapping to 0, so it is never the right one and no later
    // keys can complete a correct entry.
    const int wrong = (digits[0] + 1) % 10;
    QPushButton *del = check.delButton();
    QVERIFY(!del->isEnabled());
    clickKey(check, wrong);
    QVERIFY(del->isEnabled());
    clickKey(check, 4);
    QCOMPARE(echoTexts(check), (QStringList {QString::number(wrong), "4", ""}));
    // Deleting the second digit keeps the button; the first disables it.
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(echoTexts(check), (QStringList {QString::number(wrong), "", ""}));
    QVERIFY(del->isEnabled());
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(echoTexts(check), (QStringList {"", "", ""}));
    QVERIFY(!del->isEnabled());

    // A wrong entry stays; a fourth key changes nothing until a digit is deleted.
    for (int digit : {wrong, 0, 0})
        clickKey(check, digit);
    // The third key completes the entry and has it judged at once; a running shake timer is the
    // sign that it was found wrong.
    QVERIFY(check.shakeTimerId() != 0);
    clickKey(check, 7);
    QCOMPARE(echoTexts(check), (QStringList {QString::number(wrong), "0", "0"}));
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(echoTexts(check), (QStringList {QString::number(wrong), "0", ""}));
    QVERIFY(del->isEnabled());
    // A QDialog that has not finished also reports Rejected, so this proves only that the entry
    // was not accepted.
    QCOMPARE(check.result(), int(QDialog::Rejected));
    QVERIFY(!check.isVisible());
}

// The third correct digit accepts the dialog by itself, with no confirming click and no shake. The
// close button gives the opposite result.
void TestHelpdeskStudent::checkResult()
{
    {
        CommentCheckWidget check(nullptr);
        check.show();
        QSignalSpy accepted(&check, &QDialog::accepted);
        for (int digit : check.digits())
            clickKey(check, digit);
        QCOMPARE(accepted.count(), 1);
        QCOMPARE(check.result(), int(QDialog::Accepted));
        QCOMPARE(check.shakeTimerId(), 0);
    }
    {
        CommentCheckWidget check(nullptr);
        check.show();
        QSignalSpy rejected(&check, &QDialog::rejected);
        QTest::mouseClick(check.findChild<QPushButton *>(QStringLiteral("closeBtn")), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(check.result(), int(QDialog::Rejected));
    }
}

void TestHelpdeskStudent::shake()
{
    // Digits whose first equals their last: an entry that reuses the earlier boxes would be right.
    qint64 seed = 0;
    // drawDigits depends on nothing but the seed, so a seed found here gives the same digits once
    // the clock is set to it. The bound ends the search if none fits, and the comparison of first
    // and last digit below then fails.
    while (seed < 100000) {
        const std::array<int, 3> drawn = CommentCheckWidget::drawDigits(quint32(seed));
        if (drawn[0] == drawn[2])
            break;
        ++seed;
    }
    TestServices::clock().set(seed);
    CommentCheckWidget check(nullptr);
    QCOMPARE(check.digits()[0], check.digits()[2]);
    const std::array<int, 3> digits = check.digits();
    QCOMPARE(check.bigPic()->x(), CommentCheckWidget::kRestX);
    // The first round stops after five steps, with the picture at 10. The second wrong entry must
    // put it back to 20 and start the sequence over at 40; continuing the old one would give 20
    // and then 30.
    for (int round = 0; round < 2; ++round) {
        // The second wrong entry restarts the shake from 20 in the middle of the first.
        const int wrong = (digits[2] + 1) % 10;
        // Only the last digit is wrong, so the entry fails on the comparison of the third box.
        for (int digit : {digits[0], digits[1], wrong})
            clickKey(check, digit);
        QCOMPARE(check.bigPic()->x(), 20);
        const QList<int> expected {40, 60, 40, 20, 10, 20, 30, 40, 45, 50, 45, 40};
        const int ticks = round == 0 ? 5 : expected.size();
        for (int i = 0; i < ticks; ++i) {
            // Sending the timer event by hand makes one step without waiting. The id is read anew
            // each time, because a restarted shake may run under another one.
            QTimerEvent event(check.shakeTimerId());
            QCoreApplication::sendEvent(&check, &event);
            QCOMPARE(check.bigPic()->x(), expected.at(i));
        }
        // Clear all three boxes: with one cleared, the next key alone would complete an entry that is
        // right whenever the first digit drawn equals the last.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(check.delButton(), Qt::LeftButton);
    }
    // All twelve positions have been shown and the timer still runs. It takes a thirteenth event
    // to stop it and return the picture to its resting place.
    QVERIFY(check.shakeTimerId() != 0);
    QTimerEvent last(check.shakeTimerId());
    QCoreApplication::sendEvent(&check, &last);
    QCOMPARE(check.shakeTimerId(), 0);
    QCOMPARE(check.bigPic()->x(), CommentCheckWidget::kRestX);
    // The digits drawn stay the same.
    QCOMPARE(check.digits(), digits);
}

// The path is static and shared by all dialogs, so it has to be set before the dialog that should
// use it is constructed. init() has pointed it at a file that does not exist, which gives the
// silent case.
void TestHelpdeskStudent::sound()
{
    // Missing: the dialog works the same without it.
    CommentCheckWidget silent(nullptr);
    QVERIFY(silent.soundPlayer());
    QVERIFY(silent.soundPlayer()->media().isEmpty());
    for (int digit : silent.digits())
        clickKey(silent, digit);
    QCOMPARE(silent.result(), int(QDialog::Accepted));
    // Present: played once at volume 80.
    const QString file = m_dir.filePath(QStringLiteral("knock.mp3"));
    QFile sound(file);
    QVERIFY(sound.open(QIODevice::WriteOnly));
    sound.write("not decoded by this test");
    sound.close();
    CommentCheckWidget::setSoundPath(file);
    CommentCheckWidget sounding(nullptr);
    QCOMPARE(sounding.soundPlayer()->media(), QUrl::fromLocalFile(file));
    QCOMPARE(sounding.soundPlayer()->volume(), 80);
    // Beside the program unless set.
    CommentCheckWidget::setSoundPath(QString());
    // An empty path selects the default location, so setting it to empty, as cleanup() does,
    // undoes an earlier override.
    QCOMPARE(CommentCheckWidget::soundPath(), QCoreApplication::applicationDirPath() + "/resources/helpdeskLock.mp3");
    sounding.soundPlayer()->stop();
}

// ---- the review ----

void TestHelpdeskStudent::reviewSubmit_data()
{
    QTest::addColumn<int>("stars");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("toast"); // empty: sent
    // The stars are demanded even when a comment is present. With them given, the comment is
    // compulsory at one and three stars and optional at four and five.
    QTest::newRow("no stars") << 0 << "nice"
                              << "请点击星星进行评分！";
    QTest::newRow("one star without comment") << 1 << ""
                                              << "请写下你对老师的建议";
    QTest::newRow("three stars without comment") << 3 << ""
                                                 << "请写下你对老师的建议";
    QTest::newRow("three stars with comment") << 3 << "slow"
                                              << "";
    QTest::newRow("four stars may be empty") << 4 << ""
                                             << "";
    QTest::newRow("five stars may be empty") << 5 << ""
                                             << "";
}

// Runs a submit against a local server. Input that is refused must stop before the network;
// accepted input must arrive as one request and close the review.
void TestHelpdeskStudent::reviewSubmit()
{
    QFETCH(int, stars);
    QFETCH(QString, comment);
    QFETCH(QString, toast);
    const QString path = QStringLiteral("/PTV1/PcClass/saveComment");
    // Uses the test certificate, which the client accepts only because initTestCase() has added
    // the test CA.
    LocalHttpServer server(serverCertificate(), serverKey());
    QVERIFY(server.isListening());
    TestDevConfig::pointAt(server.baseUrl());
    // The answer is registered before the click, so the request cannot arrive ahead of it.
    server.reply(path, QByteArray(R"({"errorCode":200,"errorMsg":"","data":{}})"));
    WidgetReview review;
    review.setClassId(kClassId);
    review.show();
    if (stars > 0)
        QTest::mouseClick(review.starButtons().at(stars - 1), Qt::LeftButton);
    QCOMPARE(review.score(), stars);
    // Clicking a star also checks those before it: for 3 stars, indexes 0 to 2 are checked and the
    // rest are not.
    for (int i = 0; i < WidgetReview::kStars; ++i)
        QCOMPARE(review.starButtons().at(i)->isChecked(), i < stars);
    review.commentEdit()->setPlainText(comment);
    QTest::mouseClick(review.findChild<QPushButton *>(QStringLiteral("btnSubmit")), Qt::LeftButton);
    QCOMPARE(toastsOf(&review), toast.isEmpty() ? QStringList() : QStringList {toast});
    if (!toast.isEmpty()) {
        QCOMPARE(server.requestCount(), 0);
        QVERIFY(review.isVisible());
        return;
    }
    // Saved: the review closes.
    QTRY_VERIFY_WITH_TIMEOUT(review.isHidden(), 10000);
    const QList<HttpRecordedRequest> requests = server.requests(path);
    QCOMPARE(requests.size(), 1);
    const QList<QPair<QString, QString>> expected {
        {"class_id", kClassId}, {"score", QString::number(stars)}, {"comment", comment}};
    // Looks for each pair separately, so the order of the fields is free and additional ones are
    // allowed.
    for (const auto &field : expected)
        QVERIFY2(requests.first().formFields.contains(field), qPrintable(field.first));
}

// Closing asks for nothing: no stars, comment or class id are set here.
void TestHelpdeskStudent::reviewClose()
{
    WidgetReview review;
    review.show();
    QTest::mouseClick(review.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QVERIFY(review.isHidden());
}

void TestHelpdeskStudent::reviewFailure_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("toast");
    // The sign of the code makes no difference.
    for (int code : {7, -7, 8, -8, 99, -99})
        QTest::newRow(qPrintable(QStringLiteral("network %1").arg(code))) << code << "网络错误，请检查网络!";
    // 9 and 100 sit right beside 8 and 99, so treating the network codes as a range instead of
    // single values would fail here.
    for (int code : {1, -1, 100, 9})
        QTest::newRow(qPrintable(QStringLiteral("other %1").arg(code))) << code << "评论发送失败，请重新提交！";
}

// Calls the failure slot directly, as most of these codes would be hard to provoke through a
// server. The review stays open so that it can be submitted again.
void TestHelpdeskStudent::reviewFailure()
{
    QFETCH(int, code);
    QFETCH(QString, toast);
    WidgetReview review;
    review.show();
    review.slot_onFailure_saveComment(BaseEntity(code, QStringLiteral("failed")));
    // This toast is a window of its own, not a child of the review. The comparison is with exactly
    // one text, so a toast left over from an earlier test would break it.
    QCOMPARE(topLevelToasts(), QStringList {toast});
    QVERIFY(review.isVisible());
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this source
// file, not in a header.
PELTO_QTEST_MAIN(TestHelpdeskStudent)
#include "tst_helpdeskstudent.moc"
