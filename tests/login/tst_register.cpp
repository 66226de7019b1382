/*
 * Drives the registration and password reset dialogs against a local HTTPS server with canned
 * answers. Pages are first tested alone: input is typed into child widgets found by object name, a
 * slot or click submits it, and the test checks the error line, the emitted signals and the form
 * the server received. Later tests run the whole dialog from the login window and back to the
 * login request. Each row starts with a new server, fake secret store and fixed clock, and ends by
 * deleting the windows before the services they use. Countdowns are stepped by calling their
 * slots, not by waiting.
 */
#include "app/AppMain.h"
#include "core/ConfigFile.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "login/LineEditWithIcon.h"
#include "login/LoginUrlOpener.h"
#include "login/RememberedLogin.h"
#include "login/WidgetDate.h"
#include "login/WidgetRegister.h"
#include "login/WidgetRegisterFirst.h"
#include "login/WidgetRegisterSecond.h"
#include "login/WidgetRegisterThird.h"
#include "login/WidgetResetPassword.h"
#include "login/WidgetResetPasswordFirst.h"
#include "login/studentloginwidget.h"
#include "net/HttpMgr.h"
#include "signal/MqttImSdk.h"
#include "tests/support/FakeCredentialStore.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/LineEditEx.h"
#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <memory>

using namespace pelto::test;

namespace {

const QString kCheckPath = QStringLiteral("/PTV1/PcStudents/regCheck");
const QString kRegSubmitPath = QStringLiteral("/PTV1/PcStudents/regSubmit");
const QString kResendPath = QStringLiteral("/PTV1/PcStudents/resend");
const QString kResetCheckPath = QStringLiteral("/PTV1/PcStudents/resetPasswordPrepare");
const QString kResetSubmitPath = QStringLiteral("/PTV1/PcStudents/resetPasswordSubmit");
const QString kLoginPath = QStringLiteral("/PTV1/PcStudents/login");
const QString kPicturePath = QStringLiteral("/PTV1/Public/verify");
// Eleven digits with a leading 1, the form the phone checks accept. The row tables derive their
// bad numbers from it by adding, dropping or changing one character.
const QString kPhone = QStringLiteral("13800138000");
// Seven characters, inside the 6 to 12 the password page asks for, so tests that use it get past
// the length check.
const QString kPassword = QStringLiteral("kiwi-99");
const QString kSmsCode = QStringLiteral("246810");

// Builds the envelope the canned answers share: answer(200, "") becomes an object with errorCode
// 200, an empty errorMsg and an empty data object.
QByteArray answer(int code, const QString &message, const QJsonObject &data = {})
{
    const QJsonObject object {
        {QStringLiteral("errorCode"), code}, {QStringLiteral("errorMsg"), message}, {QStringLiteral("data"), data}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray png()
{
    QImage image(77, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Lower-case hex of the digest over the UTF-8 bytes, 32 characters long. It is the form in which
// the tests expect passwords on the wire.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Finds a descendant by type and object name together and yields null if either differs. Most
// callers use the result at once, so the names in the tests must follow those in the pages.
template<typename T> T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

// Phone, referrer and password fields are composites; text has to go to the line edit inside them,
// not to the named wrapper.
QLineEdit *iconEdit(QWidget *w, const char *name)
{
    return child<LineEditWithIcon>(w, name)->lineEdit();
}

// Sends a real press and release to the button, so the page's own signal connections are exercised
// as well as the slot behind them.
void click(QWidget *w, const char *name)
{
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

} // namespace

// Qt Test calls init() and cleanup() around every data row, so the server and its request log
// belong to a single row. Request counts can therefore be compared with absolute numbers.
class TestRegister : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstPageChecks_data();
    void firstPageChecks();
    void resetFirstPageChecks();
    void failedCheckFetchesANewPicture_data();
    void failedCheckFetchesANewPicture();
    void birthdayPicker();
    void passwordChecks_data();
    void passwordChecks();
    void submitSendsTheDigest_data();
    void submitSendsTheDigest();
    void smsCountdown();
    void donePageCountdown();
    void stack();
    void endToEnd_data();
    void endToEnd();
    void pageLooksFromTheSheet_data();
    void pageLooksFromTheSheet();
    void donePageSkyByHour_data();
    void donePageSkyByHour();

private:
    QString errorLine(QWidget *page, const char *name) { return child<QLabel>(page, name)->text(); }

    std::unique_ptr<LocalHttpServer> m_server;
    std::shared_ptr<FakeCredentialEntries> m_secrets;
};

void TestRegister::initTestCase()
{
    trustTestCa();
    // Claims success without opening anything, so a test that reaches a link does not start a
    // browser on the machine.
    setLoginUrlOpener([](const QUrl &) { return true; });
}

void TestRegister::init()
{
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    // Success is the default for all the check, resend and submit paths; a test that needs another
    // answer replaces it before it triggers the request.
    for (const QString &path : {kCheckPath, kRegSubmitPath, kResendPath, kResetCheckPath, kResetSubmitPath})
        m_server->reply(path, HttpCannedAnswer::json(answer(200, QString())));
    m_server->reply(kPicturePath, HttpCannedAnswer::file(png()).withHeader("Content-Type", "image/png"));
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    m_secrets = std::make_shared<FakeCredentialEntries>();
    // Marks the fake secret store as unavailable, so the login windows in these tests run without
    // stored secrets.
    m_secrets->available = false;
    // The factory outlives this function, so it captures its own shared pointer instead of
    // reaching through the test object. The entries stay alive as long as the factory or the test
    // holds them.
    auto secrets = m_secrets;
    RememberedLogin::setSecretStoreFactory([secrets] { return std::make_unique<FakeCredentialStore>(secrets); });
    // Day: the windows pick the day skin.
    TestServices::clock().setLocalTime(QTime(10, 30));
}

void TestRegister::cleanup()
{
    // Deleting one window may delete another (the login window owns its dialog's lifetime).
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows << w;
    // A guarded pointer turns null when its widget dies with an earlier one, and deleting null
    // does nothing. Raw pointers from the list would be deleted twice in that case.
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Deferred deletions normally wait for the event loop. They are forced through here so that no
    // widget lives on into the teardown of the services below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Settings written by the login windows are wiped, or the next row would start with values
    // left by this one.
    ConfigFile::openStore()->clear();
    MqttImSdk::instance()->destroyClient();
    TestServices::reset<HttpMgr>();
    // The server goes after the HTTP manager has been reset, so the client side is finished with
    // before the address it talks to disappears.
    m_server.reset();
    TestDevConfig::reset();
    TestServices::clock().followSystem();
}

void TestRegister::firstPageChecks_data()
{
    QTest::addColumn<QString>("phone");
    // Year and month go in as combo box texts. With an empty year the test skips the picker
    // altogether, which differs from opening it and leaving a prompt selected.
    QTest::addColumn<QString>("year"); // empty: the picker is never opened
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("referrer");
    QTest::addColumn<QString>("message"); // empty: the check is sent
    QTest::newRow("valid, no referrer") << kPhone << "2015"
                                        << "3"
                                        << "ab12"
                                        << ""
                                        << "";
    QTest::newRow("valid referrer") << kPhone << "2015"
                                    << "3"
                                    << "ab12"
                                    << "13900139000"
                                    << "";
    // The eleven digits are valid by themselves; the row proves that the field is judged as typed
    // and not trimmed first.
    QTest::newRow("leading blank") << " 13800138000"
                                   << "2015"
                                   << "3"
                                   << "ab12"
                                   << ""
                                   << "手机号错误!";
    QTest::newRow("twelve digits") << "138001380001"
                                   << "2015"
                                   << "3"
                                   << "ab12"
                                   << ""
                                   << "手机号错误!";
    QTest::newRow("not 1 first") << "23800138000"
                                 << "2015"
                                 << "3"
                                 << "ab12"
                                 << ""
                                 << "手机号错误!";
    QTest::newRow("no birthday") << kPhone << ""
                                 << ""
                                 << "ab12"
                                 << ""
                                 << "请选择孩子的生日";
    // A year alone is not a birthday: the month box is left on its prompt entry, and the page must
    // answer as if no date had been chosen.
    QTest::newRow("month prompt") << kPhone << "2015"
                                  << "选择月"
                                  << "ab12"
                                  << ""
                                  << "请选择孩子的生日";
    QTest::newRow("no picture code") << kPhone << "2015"
                                     << "3"
                                     << ""
                                     << ""
                                     << "请输入正确的验证码";
    // The referrer is optional, as the first row shows, but once filled in it has to be a full
    // phone number. Ten digits are refused with a message of its own.
    QTest::newRow("ten-digit referrer") << kPhone << "2015"
                                        << "3"
                                        << "ab12"
                                        << "1390013900"
                                        << "请输入推荐人正确的手机号";
}

void TestRegister::firstPageChecks()
{
    QFETCH(QString, phone);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(QString, code);
    QFETCH(QString, referrer);
    QFETCH(QString, message);
    WidgetRegisterFirst page;
    iconEdit(&page, "widget_phone")->setText(phone);
    if (!year.isEmpty()) {
        page.on_birthday_clicked();
        // The picker is created when the birthday field is first opened, so it can be fetched only
        // after the click above.
        auto *date = page.datePicker();
        child<QComboBox>(date, "comboBox_year")->setCurrentText(year);
        child<QComboBox>(date, "comboBox_month")->setCurrentText(month);
    }
    child<QLineEdit>(&page, "lineEdit_code")->setText(code);
    iconEdit(&page, "widget_recommend")->setText(referrer);
    // Both spies are attached before the step is triggered; a signal sent earlier would be missed.
    QSignalSpy next(&page, &WidgetRegisterFirst::signal_nextStep);
    QSignalSpy phoneNum(&page, &WidgetRegisterFirst::signal_phoneNum);
    page.on_btnNextStep_clicked();
    if (!message.isEmpty()) {
        QCOMPARE(errorLine(&page, "label_phone_errMsg"), message);
        QVERIFY(!child<QLabel>(&page, "label_warning")->isHidden());
        // A refused form must stop on the page: beyond showing the message, the test makes sure
        // the check path was not requested.
        QCOMPARE(m_server->requests(kCheckPath).size(), 0);
        return;
    }
    QVERIFY(next.wait(5000));
    QCOMPARE(phoneNum.count(), 1);
    QCOMPARE(phoneNum.first().first().toString(), phone);
    QCOMPARE(errorLine(&page, "label_phone_errMsg"), QString());
    const auto request = m_server->requests(kCheckPath).first();
    QCOMPARE(request.formValue(QStringLiteral("mobile")), phone);
    // Year and month are joined without padding, so 2015 and 3 are sent as 2015/3.
    QCOMPARE(request.formValue(QStringLiteral("birthday")), year + QLatin1Char('/') + month);
    QCOMPARE(request.formValue(QStringLiteral("verify")), code);
    // The key is looked for in the raw body because it has to be sent even when the referrer is
    // empty, as in the first row.
    QVERIFY(QString::fromUtf8(request.body).contains(QLatin1String("tjm=")));
    QCOMPARE(request.formValue(QStringLiteral("tjm")), referrer);
}

void TestRegister::resetFirstPageChecks()
{
    WidgetResetPasswordFirst page;
    // Ten digits, one short, while the picture code is empty too. Two errors at once reveal which
    // of them the page reports first.
    iconEdit(&page, "widget_phone")->setText(QStringLiteral("1380013800"));
    page.on_btnNextStep_clicked();
    // The phone is reported before the (empty) picture code.
    QCOMPARE(errorLine(&page, "label_phone_errMsg"), QStringLiteral("手机号错误!"));
    iconEdit(&page, "widget_phone")->setText(kPhone);
    page.on_btnNextStep_clicked();
    QCOMPARE(errorLine(&page, "label_phone_errMsg"), QStringLiteral("请输入正确的验证码"));
    // Neither refused attempt may have reached the server. This has to be checked before the valid
    // attempt below sends its request.
    QCOMPARE(m_server->requests(kResetCheckPath).size(), 0);
    child<QLineEdit>(&page, "lineEdit_code")->setText(QStringLiteral("ab12"));
    QSignalSpy phoneNum(&page, &WidgetResetPasswordFirst::signal_phoneNum);
    page.on_btnNextStep_clicked();
    QVERIFY(phoneNum.wait(5000));
    QCOMPARE(phoneNum.first().first().toString(), kPhone);
    QCOMPARE(m_server->requests(kResetCheckPath).first().formValue(QStringLiteral("mobile")), kPhone);
}

void TestRegister::failedCheckFetchesANewPicture_data()
{
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("registration, server text") << false << 410 << "该手机号已注册";
    // Code -99 stands for a network failure in these tests: the user sees a fixed text, whereas
    // the rows with 410 and 404 show the message that came with the answer.
    QTest::newRow("registration, network") << false << -99 << "网络错误，请重试";
    QTest::newRow("reset, server text") << true << 404 << "该手机号未注册";
    QTest::newRow("reset, network") << true << -99 << "网络错误，请重试";
}

void TestRegister::failedCheckFetchesANewPicture()
{
    QFETCH(bool, reset);
    QFETCH(int, code);
    QFETCH(QString, shown);
    const QString path = reset ? kResetCheckPath : kCheckPath;
    // For the network rows the message is a bare "x". If the page passed it on instead of using
    // its own text, the comparison with the expected line would fail.
    m_server->reply(path, HttpCannedAnswer::json(answer(code, code == -99 ? QStringLiteral("x") : shown)));
    // The two page classes need a common type in the conditional expression, hence the casts. The
    // casts back further down follow the same flag.
    std::unique_ptr<QWidget> page(
        reset ? static_cast<QWidget *>(new WidgetResetPasswordFirst) : static_cast<QWidget *>(new WidgetRegisterFirst));
    // The page asks for a picture as soon as it is built. Waiting for that request first keeps it
    // out of the count of new pictures.
    QVERIFY(m_server->waitForRequests(1, 5000));
    const int pictures = m_server->requests(kPicturePath).size();
    child<QLineEdit>(page.get(), "lineEdit_code")->setText(QStringLiteral("ab12"));
    // The failure is handed straight to the page's slot, so no check request is sent and the
    // requests counted below are those for pictures.
    const BaseEntity failure(code, code == -99 ? QStringLiteral("x") : shown);
    if (reset)
        static_cast<WidgetResetPasswordFirst *>(page.get())->slot_onFailure_resetPasswordCheck(failure);
    else
        static_cast<WidgetRegisterFirst *>(page.get())->slot_onFailure_registerCheck(failure);
    QCOMPARE(errorLine(page.get(), "label_phone_errMsg"), shown);
    QVERIFY(!child<QLabel>(page.get(), "label_warning")->isHidden());
    // The typed code belonged to the old picture, so it has to be cleared along with the fetch of
    // a new one.
    QCOMPARE(child<QLineEdit>(page.get(), "lineEdit_code")->text(), QString());
    QVERIFY(m_server->waitForRequests(pictures + 1, 5000));
    // Exactly one more picture is expected: if the page had asked for 1 before the failure, the
    // total must now be 2, not 3.
    QCOMPARE(m_server->requests(kPicturePath).size(), pictures + 1);
}

void TestRegister::birthdayPicker()
{
    WidgetRegisterFirst page;
    page.show();
    auto *field = child<LineEditEx>(&page, "lineEdit_birthday");
    QVERIFY(!page.datePicker());
    page.slot_selectedDate(true); // no picker yet: nothing happens
    // The signal is emitted directly in place of a mouse click; each emission toggles the picker,
    // so the order of the steps below matters.
    emit field->clicked();
    QVERIFY(page.datePicker()->isVisible());
    // Its boxes level with the field, after its prompt, and inside the page.
    QWidget *boxes = child<QWidget>(page.datePicker(), "widget_d");
    // Both rectangles are mapped into page coordinates, since positions relative to different
    // parents could not be compared.
    const QRect picker(boxes->mapTo(&page, QPoint(0, 0)), boxes->size());
    const QRect row(field->mapTo(&page, QPoint(0, 0)), field->size());
    // The boxes must start to the right of the prompt's drawn width, so that they do not cover the
    // words.
    QVERIFY(picker.left() >= row.left() + field->fontMetrics().horizontalAdvance(field->placeholderText()));
    // Tests for vertical overlap, not equal edges: a row from 100 to 130 and boxes from 105 to 125
    // pass, boxes starting at 135 do not.
    QVERIFY(picker.top() < row.bottom() && picker.bottom() > row.top());
    QVERIFY(page.rect().contains(picker));
    QVERIFY(child<QWidget>(&page, "widget")->geometry().contains(picker));
    emit field->clicked();
    QVERIFY(!page.datePicker()->isVisible());

    emit field->clicked();
    auto *year = child<QComboBox>(page.datePicker(), "comboBox_year");
    auto *month = child<QComboBox>(page.datePicker(), "comboBox_month");
    year->setCurrentText(QStringLiteral("2016"));
    month->setCurrentText(QStringLiteral("7"));
    // Once both parts are chosen the picker closes by itself and the field takes the date, with
    // the month unpadded.
    QVERIFY(!page.datePicker()->isVisible());
    QCOMPARE(field->text(), QStringLiteral("2016/7"));

    emit field->clicked();
    // Going back to the prompt makes the date incomplete, so the field must lose its old text
    // instead of keeping 2016/7, and the picker stays open for a new choice.
    month->setCurrentIndex(0); // back to the month prompt
    QCOMPARE(field->text(), QString());
    QVERIFY(page.datePicker()->isVisible());
}

void TestRegister::passwordChecks_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("message"); // empty: submitted
    // Everything is empty here, yet the message is about the code: it is reported ahead of the
    // missing password.
    QTest::newRow("no code") << ""
                             << ""
                             << ""
                             << "请输入正确的验证码";
    QTest::newRow("no password") << kSmsCode << ""
                                 << ""
                                 << "请输入正确的密码";
    // Five and thirteen lie just outside the allowed range of 6 to 12. The six- and twelve-unit
    // rows cover its two ends, which are accepted.
    QTest::newRow("5 units") << kSmsCode << "abcde"
                             << "abcde"
                             << "请输入6-12位密码";
    QTest::newRow("13 units") << kSmsCode << "abcdefghijklm"
                              << "abcdefghijklm"
                              << "请输入6-12位密码";
    // Six Chinese characters take 18 bytes in UTF-8. Counting bytes would refuse them as longer
    // than 12, so this row pins the limit to string units.
    QTest::newRow("6 units, not bytes") << kSmsCode << "密码密码密码"
                                        << "密码密码密码"
                                        << "";
    QTest::newRow("12 units") << kSmsCode << "abcdefghijkl"
                              << "abcdefghijkl"
                              << "";
    // The password itself has a valid length of six, so what fails is the comparison: the
    // confirmation has a seventh character, a blank that must not be trimmed away.
    QTest::newRow("trailing blank") << kSmsCode << "abcdef"
                                    << "abcdef "
                                    << "密码输入请保持一致";
}

void TestRegister::passwordChecks()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(QString, message);
    WidgetRegisterSecond page;
    // Mode 1 is registration and 2 is reset, as the table of the digest test shows. The mode
    // decides which path the form is submitted to.
    page.init(1);
    child<QLineEdit>(&page, "lineEdit_identify")->setText(code);
    iconEdit(&page, "widget_password")->setText(password);
    iconEdit(&page, "widget_secondPass")->setText(confirmation);
    QSignalSpy handed(&page, &WidgetRegisterSecond::signal_password);
    page.on_btnSubmit_clicked();
    if (!message.isEmpty()) {
        QCOMPARE(errorLine(&page, "label_code_errMsg"), message);
        QCOMPARE(m_server->requests(kRegSubmitPath).size(), 0);
        return;
    }
    QVERIFY(handed.wait(5000));
    // The signal carries the password as typed, because the login that follows needs it, while the
    // form sent to the server holds its digest.
    QCOMPARE(handed.first().first().toString(), password);
    QCOMPARE(m_server->requests(kRegSubmitPath).first().formValue(QStringLiteral("password")), md5(password));
}

void TestRegister::submitSendsTheDigest_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("submitPath");
    // The path of the other mode is carried along so the test can prove that it stays unused; a
    // submission to both would otherwise pass.
    QTest::addColumn<QString>("otherPath");
    QTest::newRow("registration") << 1 << "reg" << kRegSubmitPath << kResetSubmitPath;
    QTest::newRow("reset") << 2 << "reset_pwd" << kResetSubmitPath << kRegSubmitPath;
}

void TestRegister::submitSendsTheDigest()
{
    QFETCH(int, mode);
    QFETCH(QString, action);
    QFETCH(QString, submitPath);
    QFETCH(QString, otherPath);
    // Capturing starts before the page exists, so the log checks at the end cover everything
    // logged from its creation on.
    MessageCapture capture;
    WidgetRegisterSecond page;
    page.init(mode);
    // Hands over the number the way the first page's signal does. The page needs it before a code
    // can be requested.
    page.slot_phoneNum(kPhone);
    QCOMPARE(child<QLabel>(&page, "label_phone")->text(), QStringLiteral("您的手机号是：%1").arg(kPhone));
    click(&page, "btnValidateCode");
    QVERIFY(m_server->waitForRequests(1, 5000));
    const auto resend = m_server->requests(kResendPath).first();
    QCOMPARE(resend.formValue(QStringLiteral("action")), action);
    QCOMPARE(resend.formValue(QStringLiteral("mobile")), kPhone);

    child<QLineEdit>(&page, "lineEdit_identify")->setText(kSmsCode);
    iconEdit(&page, "widget_password")->setText(kPassword);
    iconEdit(&page, "widget_secondPass")->setText(kPassword);
    QSignalSpy next(&page, &WidgetRegisterSecond::signal_nextStep);
    page.on_btnSubmit_clicked();
    QVERIFY(next.wait(5000));
    QCOMPARE(m_server->requests(otherPath).size(), 0);
    const QString sent = m_server->requests(submitPath).first().formValue(QStringLiteral("password"));
    // Pins the wire format to 32 lower-case hex digits; a digest in capitals or in Base64 would be
    // refused here.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(sent).hasMatch());
    QCOMPARE(sent, md5(kPassword));
    QCOMPARE(m_server->requests(submitPath).first().formValue(QStringLiteral("verify")), kSmsCode);

    const QString log = capture.text();
    // The log may show the number in masked form, so 13800138000 appears as 138****8000: three
    // digits, four stars, the last four digits.
    QVERIFY(log.contains(QStringLiteral("sendIndentifyCode, phoneNum:138****8000, action:%1").arg(action)));
    // The digest is on the list beside the plain password, since it is what the server accepts at
    // login. The full phone number must not show up unmasked either.
    for (const QString &secret : {kPassword, md5(kPassword), kSmsCode, kPhone})
        QVERIFY2(!log.contains(secret), qPrintable(secret));
}

void TestRegister::smsCountdown()
{
    WidgetRegisterSecond page;
    page.init(1);
    auto *button = child<QPushButton>(&page, "btnValidateCode");
    // A failed request must leave the button usable, so the user can try again at once instead of
    // sitting out a countdown for a code that was not sent.
    page.slot_onFailure_sendIndentifyCode(BaseEntity(-99, QStringLiteral("failed")));
    QCOMPARE(errorLine(&page, "label_code_errMsg"), QStringLiteral("网络错误，请重试"));
    QVERIFY(button->isEnabled());
    QVERIFY(!page.countdownTimer()->isActive());

    page.slot_onSuccess_sendIndentifyCode(QStringLiteral("{}"));
    QCOMPARE(page.countdownTimer()->interval(), 1000);
    QVERIFY(page.countdownTimer()->isActive());
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("60s后重新获取"));
    // The slot is called by hand in place of the one-second timer, and no event loop runs in
    // between, so no real tick interferes. The first 59 calls show 59 down to 1.
    for (int n = 59; n >= 1; --n) {
        page.on_btnValidateCode_update();
        QCOMPARE(button->text(), QStringLiteral("%1s后重新获取").arg(n));
    }
    // The sixtieth call ends the countdown: the label returns, the button can be pressed again and
    // the timer stops.
    page.on_btnValidateCode_update();
    QCOMPARE(button->text(), QStringLiteral("发送验证码"));
    QVERIFY(button->isEnabled());
    QVERIFY(!page.countdownTimer()->isActive());
}

void TestRegister::donePageCountdown()
{
    WidgetRegisterThird page;
    page.init(2);
    QCOMPARE(child<QLabel>(&page, "label_success")->text(), QStringLiteral("新密码更新成功，请牢记您的新密码哦~"));
    QSignalSpy back(&page, &WidgetRegisterThird::signal_returnLogin);
    // The page is shown twice to prove that every showing starts a new countdown at 5 instead of
    // going on from where the last one ended.
    for (int round = 0; round < 2; ++round) {
        page.show();
        QCOMPARE(child<QLabel>(&page, "label_forward")->text(), QStringLiteral("5秒后跳转"));
        QCOMPARE(page.countdownTimer()->interval(), 1000);
        // Five updates are enough to finish the countdown; the sixth is one too many on purpose
        // and must not send the signal again.
        for (int i = 0; i < 6; ++i)
            page.slot_updateStatus();
        // One signal per round: the count is 1 after the first showing and 2 after the second.
        QCOMPARE(back.count(), round + 1);
        QVERIFY(!page.countdownTimer()->isActive());
        page.hide();
    }
}

void TestRegister::stack()
{
    // Created on the heap and held by a plain pointer because the dialog deletes itself when
    // closed, which an object on the stack could not survive.
    auto *dialog = new WidgetRegister;
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // Opened from a login window at the screen's right edge: centred over it where it can be, whole on screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget anchor;
    // Centring is impossible here. On a work area from 0 to 1919 the anchor's centre is near 1753,
    // so a dialog 400 wide would reach about 1953 and has to be pushed back to the edge.
    anchor.setGeometry(area.right() - 330, area.top() + 40, 330, 560);
    dialog->showOver(&anchor);
    QVERIFY2(area.contains(dialog->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(dialog->x())
                       .arg(dialog->y())
                       .arg(dialog->width())
                       .arg(dialog->height())));
    QCOMPARE(dialog->frameGeometry().right(), area.right());
    // With the anchor 200 from the left edge its centre is about 365 in, more than half of a
    // 400-wide dialog, so this time it can sit exactly centred.
    anchor.move(area.left() + 200, area.top() + 20);
    dialog->showOver(&anchor);
    QCOMPARE(dialog->frameGeometry().center().x(), anchor.frameGeometry().center().x());
    QCOMPARE(dialog->stack()->size(), QSize(400, 552));
    QCOMPARE(dialog->stack()->count(), 3);
    QSignalSpy back(dialog, &WidgetRegister::signal_returnLogin);
    click(dialog->firstPage(), "btnReturnLogin");
    QCOMPARE(back.count(), 1);
    // Leaving from the first page hands back an empty phone and password, as nothing was
    // registered.
    QCOMPARE(back.first(), (QVariantList {QString(), QString()}));
    dialog->slot_nextStep();
    dialog->slot_nextStep();
    QCOMPARE(dialog->stack()->currentIndex(), 2);
    // A further step on the last page must be ignored; index 2 is the end of the three pages.
    dialog->slot_nextStep();
    QCOMPARE(dialog->stack()->currentIndex(), 2);

    // Closing a page closes the dialog and the login window.
    auto *login = new studentloginwidget(LoginWindowBase::Hooks());
    login->init();
    login->setShouldAutoLogin(false);
    login->show();
    QPointer<studentloginwidget> loginAlive(login);
    click(login, "btnRegister");
    WidgetRegister *opened = nullptr;
    // The login window gives no direct access to the dialog it opened, so it is looked up among
    // the top-level widgets. The dialog from the first half of the test is of the same type and
    // still exists, so it is excluded.
    for (QWidget *top : QApplication::topLevelWidgets())
        opened = opened ? opened : (top != dialog ? qobject_cast<WidgetRegister *>(top) : nullptr);
    QVERIFY(opened);
    QPointer<WidgetRegister> openedAlive(opened);
    click(opened->firstPage(), "closePushButton");
    QVERIFY(!login->isVisible());
    // Deletion on close is deferred in Qt, so the guarded pointer turns null only after these
    // events have been delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!openedAlive);
}

void TestRegister::endToEnd_data()
{
    QTest::addColumn<bool>("reset");
    QTest::newRow("register") << false;
    QTest::newRow("reset") << true;
}

// Follows one user through the three pages and back to the login window, once for each dialog.
// Filling in the birthday is the one input that differs; the steps after it are the same.
void TestRegister::endToEnd()
{
    QFETCH(bool, reset);
    // The login after the dialog is answered with an id and the same phone number; init() sets no
    // answer for this path.
    m_server->reply(kLoginPath,
        HttpCannedAnswer::json(answer(200, QString(),
            QJsonObject {{QStringLiteral("id"), QStringLiteral("29001")}, {QStringLiteral("mobile"), kPhone}})));
    auto *login = new studentloginwidget(LoginWindowBase::Hooks());
    login->init();
    login->setShouldAutoLogin(false);
    login->show();
    click(login, reset ? "btnForgot" : "btnRegister");
    // Both dialogs share this base class, so one lookup serves the two rows.
    RegisterDialogBase *dialog = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        dialog = dialog ? dialog : qobject_cast<RegisterDialogBase *>(top);
    QVERIFY(dialog);
    QWidget *first = dialog->stack()->widget(0);
    iconEdit(first, "widget_phone")->setText(kPhone);
    if (!reset) {
        // The cast holds because the registration dialog was opened in this branch; the reset page
        // has no birthday to fill in here.
        auto *page = static_cast<WidgetRegisterFirst *>(first);
        page->on_birthday_clicked();
        child<QComboBox>(page->datePicker(), "comboBox_year")->setCurrentText(QStringLiteral("2016"));
        child<QComboBox>(page->datePicker(), "comboBox_month")->setCurrentText(QStringLiteral("7"));
    }
    child<QLineEdit>(first, "lineEdit_code")->setText(QStringLiteral("ab12"));
    click(first, "btnNextStep");
    // The page changes after the server has answered the check, so the index is polled instead of
    // being read straight after the click.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->stack()->currentIndex(), 1, 5000);
    WidgetRegisterSecond *second = dialog->secondPage();
    click(second, "btnValidateCode");
    // An active timer shows that the request for a code succeeded, since a failure does not start
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(second->countdownTimer()->isActive(), 5000);
    child<QLineEdit>(second, "lineEdit_identify")->setText(kSmsCode);
    iconEdit(second, "widget_password")->setText(kPassword);
    iconEdit(second, "widget_secondPass")->setText(kPassword);
    click(second, "btnSubmit");
    QTRY_COMPARE_WITH_TIMEOUT(dialog->stack()->currentIndex(), 2, 5000);
    QCOMPARE(child<QLabel>(dialog->thirdPage(), "label_success")->text(),
        reset ? QStringLiteral("新密码更新成功，请牢记您的新密码哦~") : QStringLiteral("恭喜您，账号注册成功"));

    QSignalSpy back(dialog, &RegisterDialogBase::signal_returnLogin);
    // Five updates take the display from 5 to the end, where the dialog reports back. They run
    // without the event loop, so the page's own timer cannot add one.
    for (int i = 0; i < 5; ++i)
        dialog->thirdPage()->slot_updateStatus();
    QCOMPARE(back.count(), 1);
    // Unlike the early return from the first page, this one carries the phone and plain password
    // gathered on the way.
    QCOMPARE(back.first(), (QVariantList {kPhone, kPassword}));
    QVERIFY(login->isVisible());
    // The login window signs in with these values without another click, even though automatic
    // login was switched off above.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kLoginPath).size(), 1, 5000);
    const auto request = m_server->requests(kLoginPath).first();
    QCOMPARE(request.formValue(QStringLiteral("username")), kPhone);
    QCOMPARE(request.formValue(QStringLiteral("password")), md5(kPassword));
    // The dialog has dropped the plain password once handed over.
    QCOMPARE(iconEdit(second, "widget_password")->text(), QString());
}

// The error lines, fields and texts of the pages take their colour and size from the student's day and
// night sheets, as the program sets them.
void TestRegister::pageLooksFromTheSheet_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QColor>("colour");
    // A size of -1 leaves the font unchecked, so the first row compares just the colour.
    QTest::addColumn<int>("pixelSize");
    // Hour 10 selects the day sheet and 22 the night one; the expected field colour is the same
    // grey in both.
    QTest::addColumn<int>("hour");
    const QColor field(100, 100, 100);
    const QColor error(0xFF, 0x37, 0x37);
    QTest::newRow("register error line") << "register"
                                         << "label_phone_errMsg" << QColor(237, 53, 64) << -1 << 10;
    QTest::newRow("register birthday") << "register"
                                       << "lineEdit_birthday" << field << 16 << 10;
    QTest::newRow("register code, night") << "register"
                                          << "lineEdit_code" << field << 16 << 22;
    QTest::newRow("reset error line") << "reset"
                                      << "label_phone_errMsg" << error << 14 << 10;
    QTest::newRow("reset code") << "reset"
                                << "lineEdit_code" << field << 16 << 10;
    QTest::newRow("password error line, night") << "password"
                                                << "label_code_errMsg" << error << 14 << 22;
    QTest::newRow("password sms code") << "password"
                                       << "lineEdit_identify" << field << 16 << 10;
    QTest::newRow("done text") << "done"
                               << "label_success" << QColor(0xEB, 0x69, 0x68) << 18 << 10;
    QTest::newRow("done countdown, night") << "done"
                                           << "label_forward" << QColor(0xA1, 0x6B, 0x5E) << 14 << 22;
}

void TestRegister::pageLooksFromTheSheet()
{
    QFETCH(QString, page);
    QFETCH(QString, widget);
    QFETCH(QColor, colour);
    QFETCH(int, pixelSize);
    QFETCH(int, hour);
    // The checks below return early when they fail, so the old sheet is put back by a destructor.
    // The guard is declared before the page and is destroyed after it, so the page is gone by the
    // time the sheet changes back.
    struct SheetGuard
    {
        QString previous = qApp->styleSheet();
        ~SheetGuard() { qApp->setStyleSheet(previous); }
    } guard;
    // Applied after the guard has saved the previous sheet and before the page is built.
    qApp->setStyleSheet(AppMain::styleSheetFor(true, hour));

    std::unique_ptr<QWidget> w;
    if (page == QLatin1String("register"))
        w = std::make_unique<WidgetRegisterFirst>();
    else if (page == QLatin1String("reset"))
        w = std::make_unique<WidgetResetPasswordFirst>();
    else if (page == QLatin1String("password"))
        w = std::make_unique<WidgetRegisterSecond>();
    else
        w = std::make_unique<WidgetRegisterThird>();
    auto *target = w->findChild<QWidget *>(widget);
    QVERIFY(target);
    // Qt applies style sheet colours and fonts when a widget is polished, normally at its first
    // showing. The page is not shown here, so polishing is forced before the values are read.
    target->ensurePolished();
    // Asks for the role the widget draws its text with, so labels and line edits can be compared
    // by the same line.
    QCOMPARE(target->palette().color(target->foregroundRole()), colour);
    if (pixelSize > 0)
        QCOMPARE(target->font().pixelSize(), pixelSize);
}

// The done page keeps the skin of the pages before it: a night sky at night, not the day's.
void TestRegister::donePageSkyByHour_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<bool>("dark");
    QTest::newRow("morning") << 10 << false;
    QTest::newRow("night") << 22 << true;
}

void TestRegister::donePageSkyByHour()
{
    QFETCH(int, hour);
    QFETCH(bool, dark);
    // The clock is set before the page is created, so the page meets the row's hour from the
    // start, in place of the morning time set by init().
    TestServices::clock().setLocalTime(QTime(hour, 0));
    WidgetRegisterThird page;
    page.resize(400, 552);
    // Renders the page into a pixmap without showing it, so the result does not depend on what
    // else is on the screen.
    const QImage shot = page.grab().toImage();
    // The sample lies a quarter of the way across and 30 pixels down, at (100, 30) for this width.
    const QColor sky = shot.pixelColor(page.width() / 4, 30);
    // Lightness runs from 0 to 255. Comparing the result with the flag tests both directions: 40
    // passes at night and fails in the morning, 200 does the reverse.
    QVERIFY2((sky.lightness() < 110) == dark, qPrintable(sky.name()));
}

PELTO_QTEST_MAIN(TestRegister)
#include "tst_register.moc"
