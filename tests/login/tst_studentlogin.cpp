/*
 * Drives the student login window through its own widgets against a local HTTP server, and checks
 * what it sends, shows, stores and logs. Before each test row a fresh server gets default answers
 * for the login, info, code and picture paths, and a test that needs another answer replaces one
 * before it acts. A typical test builds a window with makeWindow, fills the fields, clicks, waits
 * for signal_on_login_ok or a request's failure signal, and then reads the server's recorded
 * requests, the settings file or the captured logs. The clock, the restart flag and the credential
 * entries are test-controlled too, and the cleanup after each row deletes the windows and clears
 * the stored settings so that rows stay independent.
 */
#include "app/AppMain.h"
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "home/StudentHomePage.h"
#include "login/LoginInfo.h"
#include "login/LoginUrlOpener.h"
#include "login/RememberedLogin.h"
#include "login/WidgetRegister.h"
#include "login/studentloginwidget.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "session/LoginFlow.h"
#include "session/StudentCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeCredentialStore.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/PasswordRetype.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace pelto::test;

namespace {

// Eleven digits with a leading 1, the shape the phone check accepts; the rows in inputChecks_data
// break one of these conditions at a time.
const QString kMobile = QStringLiteral("15500000001");
const QString kMaskedMobile = QStringLiteral("155****0001");
const QString kPassword = QStringLiteral("pelto-mia-1");
// Distinctive enough to search for: the tests look for this exact text in the cookie, the settings
// and the captured log.
const QString kSessionId = QStringLiteral("sess4711abcdef");
const QString kLoginPath = QStringLiteral("/PTV1/PcStudents/login");
const QString kSmsLoginPath = QStringLiteral("/PTV1/PcStudents/loginBySms");
const QString kInfoPath = QStringLiteral("/PTV1/PcStudents/info");
const QString kSendCodePath = QStringLiteral("/PTV1/Sms/sendVerificationCode4Login");
const QString kPicturePath = QStringLiteral("/PTV1/Public/verify");

// Half past the hour, today: the skin follows the hour.
void setHour(int hour)
{
    // The clock stays at this time until cleanup lets it follow the system again. A window picks
    // the hour up when it is made and again when the login mode is switched, so call this before
    // the step that should see it.
    TestServices::clock().setLocalTime(QTime(hour, 30));
}

QByteArray answer(int code, const QString &message, const QJsonObject &data = {})
{
    // The data key is present even when the caller gives none: answer(200, QString()) becomes
    // {"data":{},"errorCode":200,"errorMsg":""}.
    const QJsonObject object {
        {QStringLiteral("errorCode"), code}, {QStringLiteral("errorMsg"), message}, {QStringLiteral("data"), data}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray loginAnswer(bool withBrokers = true)
{
    // One payload serves the password login, the SMS login and the info request, so the three ways
    // in lead to the same user. The id, the nickname and the broker list are compared later
    // against the current user, the home page label and the global address list.
    QJsonObject data {{QStringLiteral("id"), QStringLiteral("20001")},
        {QStringLiteral("nickname"), QStringLiteral("Mia")}, {QStringLiteral("mobile"), kMobile},
        {QStringLiteral("email"), QStringLiteral("mia@students.pelto.example")},
        {QStringLiteral("avatar"), QStringLiteral("")}, {QStringLiteral("sdk_type"), 5}};
    if (withBrokers)
        data.insert(QStringLiteral("mqtt_list"), QJsonArray {QStringLiteral("tcp://127.0.0.1:9")});
    return answer(200, QString(), data);
}

// A login answer that opens the web session, as the server's does.
HttpCannedAnswer sessionAnswer(const QByteArray &body)
{
    // The cookie is what a later restart depends on: after a login its value must be found under
    // kPhpSessId in the settings.
    return HttpCannedAnswer::json(body).withHeader("Set-Cookie", "PHPSESSID=" + kSessionId.toLatin1() + "; path=/");
}

QByteArray png()
{
    // A new QImage holds uninitialised pixels, hence the fill before it is saved.
    QImage image(77, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString md5(const QString &text)
{
    // Lower-case hex over the UTF-8 bytes, 32 characters. This is the form in which the tests
    // expect a password both in the login request and in the remembered store.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString settingsText()
{
    // Reads the file itself, not the settings object, so a check sees what really reached the
    // disk. A file that cannot be opened reads as empty text.
    QFile file(ConfigFile::storeFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QPointer<StudentHomePage> homePage()
{
    // Hidden windows are listed too, so a page is found whether or not it is on screen. The result
    // is null when no home page exists, which lets tests use it directly in QVERIFY.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *page = qobject_cast<StudentHomePage *>(w))
            return page;
    }
    return nullptr;
}

void storeRecord(const QString &user, bool remember, bool autoLogin = false)
{
    // The password member stays empty: a record only names the user and the two choices. A test
    // that needs a remembered password stores its digest separately through RememberedLogin.
    LoginInfo info;
    info.username = user;
    info.shouldRememberPassword = remember ? 1 : 0;
    info.shouldAutoLogin = autoLogin ? 1 : 0;
    writeStoredLoginRecord(info);
}

} // namespace

class TestStudentLogin : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase once, and init and cleanup around every data row. A slot with the
    // suffix _data only supplies rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void inputChecks_data();
    void inputChecks();
    void failuresFetchANewPicture_data();
    void failuresFetchANewPicture();
    void countDown_data();
    void countDown();
    void modeSwitch_data();
    void modeSwitch();
    void restartLogin_data();
    void restartLogin();
    void sessionIdBackAfterRestart();
    void passwordLoginStorageAndLog_data();
    void passwordLoginStorageAndLog();
    void retypeOverRememberedPassword_data();
    void retypeOverRememberedPassword();
    void smsLoginDigestRule_data();
    void smsLoginDigestRule();
    void newRequestAbortsTheRunningOne();
    void dialogsHandBackAPasswordLogin();
    void errorLineReadableAndFieldsAligned_data();
    void errorLineReadableAndFieldsAligned();

private:
    // The window is returned as a plain pointer. By default it deletes itself when a successful
    // login closes it, so a test that still reads the window afterwards must pass false; cleanup
    // then deletes it.
    studentloginwidget *makeWindow(bool deleteOnClose = true);
    // Searches the whole tree below w and gives null for an unknown name; the callers use the
    // result without a check, so a renamed widget crashes the test instead of failing it neatly.
    QWidget *child(QWidget *w, const char *name) { return w->findChild<QWidget *>(QLatin1String(name)); }
    // The phone field's rounded box lies whole inside its row: a row that cuts it hides its frame.
    void mobileFieldFitsItsRow(QWidget *w)
    {
        // A failed check returns from this helper only. The test is marked as failed, but the
        // caller goes on with its next line.
        QWidget *field = child(w, "editMobile");
        QWidget *box = child(field, "widget_lineEdit");
        QVERIFY(QRect(QPoint(0, 0), field->parentWidget()->size()).contains(field->geometry()));
        QVERIFY(field->rect().contains(box->geometry()));
        QCOMPARE(box->height(), 48);
    }
    // The phone field is a composite widget, so its inner edit is found by type below editMobile,
    // while the other fields are line edits found by their own names.
    QLineEdit *mobileEdit(QWidget *w) { return child(w, "editMobile")->findChild<QLineEdit *>(); }
    QLineEdit *edit(QWidget *w, const char *name) { return w->findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(QWidget *w, const char *name) { return w->findChild<QPushButton *>(QLatin1String(name)); }
    QString errorLine(QWidget *w) { return w->findChild<QLabel *>(QStringLiteral("labelMobileErrorMsg"))->text(); }
    // Asks whether the label would be visible if w were, because several tests never show the
    // window and isVisible() would then be false whatever the label's state.
    bool warningShown(QWidget *w) { return child(w, "label_warning")->isVisibleTo(w); }
    // SMS mode with the phone and both codes typed.
    void fillSms(studentloginwidget *w, const QString &phone, const QString &picture, const QString &code);
    // Returns false when no login signal comes within five seconds. After true, a window made with
    // the default deletion may already be gone.
    bool clickAndWaitForLogin(studentloginwidget *w);
    // The server is new for each row, so this counts from zero: one for the window's first
    // picture, one more for each fetch after it.
    int pictureRequests() const { return m_server->requests(kPicturePath).size(); }

    std::unique_ptr<LocalHttpServer> m_server;
    // Shared with the factory set in init, so the stores it makes all work on the same entries.
    std::shared_ptr<FakeCredentialEntries> m_secrets;
    // Stands for the restart state of the program. The window reads and clears it through the
    // hooks built in makeWindow, and the tests set it before, and inspect it after, a restart
    // login.
    bool m_restart = false;
    // The delays, in milliseconds, that the main window asked for, in the order asked.
    QList<int> m_mainWindowDelays;
};

void TestStudentLogin::initTestCase()
{
    // The local server presents a certificate signed by the test CA, so the trust has to be in
    // place before the first request.
    trustTestCa();
    // The stub ignores the URL and returns true, so nothing is opened during the tests.
    setLoginUrlOpener([](const QUrl &) { return true; });
}

void TestStudentLogin::init()
{
    // The server must be listening before pointAt below, because the configuration takes its base
    // URL.
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    // These are the answers of a working server. Calling reply again for the same path replaces
    // the answer, which is how a test turns one step into a failure or delays it.
    m_server->reply(kLoginPath, sessionAnswer(loginAnswer()));
    m_server->reply(kSmsLoginPath, sessionAnswer(loginAnswer()));
    m_server->reply(kInfoPath, HttpCannedAnswer::json(loginAnswer()));
    m_server->reply(kSendCodePath, HttpCannedAnswer::json(answer(200, QString())));
    m_server->reply(kPicturePath, HttpCannedAnswer::file(png()).withHeader("Content-Type", "image/png"));
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    // No desktop secret store: the digest goes to the owner-only settings file.
    m_secrets = std::make_shared<FakeCredentialEntries>();
    m_secrets->available = false;
    // The lambda takes its own shared pointer instead of this: the factory is kept outside the
    // test object, and its entries stay alive even after m_secrets is replaced.
    auto secrets = m_secrets;
    RememberedLogin::setSecretStoreFactory([secrets] { return std::make_unique<FakeCredentialStore>(secrets); });
    m_restart = false;
    m_mainWindowDelays.clear();
    // Day is the default skin; tests about the night set the hour themselves.
    setHour(10);
}

void TestStudentLogin::cleanup()
{
    // A window frees its own top-level children (the main window's account menu): guarded pointers.
    QList<QPointer<QWidget>> windows;
    // The list is collected completely before anything is deleted, since deleting a window changes
    // the set that topLevelWidgets reports.
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // The digest and the session id live in this store. Left behind, they would give the next row
    // a remembered login it did not ask for.
    ConfigFile::openStore()->clear();
    MqttImSdk::instance()->destroyClient();
    // The windows and clients go before the server, so nothing that may still have a request open
    // outlives the end it talks to.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    TestServices::clock().followSystem();
}

studentloginwidget *TestStudentLogin::makeWindow(bool deleteOnClose)
{
    LoginWindowBase::Hooks hooks;
    // Read at the time of the call, not copied, so a test may set m_restart before or after making
    // the window.
    hooks.restartQuery = [this] { return m_restart; };
    hooks.restartClear = [this] { m_restart = false; };
    // The main window a login opens runs its delays as usual, through the hooks handed on to it.
    hooks.mainWindow.singleShot = [this](int ms, QObject *context, std::function<void()> call) {
        // Only recorded on the way through: the call still runs on a real timer after the full
        // delay, and not at all if the context is destroyed first.
        m_mainWindowDelays << ms;
        QTimer::singleShot(ms, context, std::move(call));
    };
    auto *w = new studentloginwidget(std::move(hooks));
    w->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
    w->init();
    // With automatic sign-in off, the test decides when a login starts. The stored record is not
    // read here either; tests that need it call readLoginInfo themselves.
    w->setShouldAutoLogin(false);
    return w;
}

void TestStudentLogin::fillSms(studentloginwidget *w, const QString &phone, const QString &picture, const QString &code)
{
    // The button toggles, so a click in SMS mode would lead back to password mode. The switch must
    // also come before the fields are filled, because it empties the password field.
    if (!w->isSmsMode())
        QTest::mouseClick(button(w, "btnLoginMode"), Qt::LeftButton);
    mobileEdit(w)->setText(phone);
    edit(w, "editImageVerify")->setText(picture);
    // In SMS mode the password field takes the SMS code.
    edit(w, "editPassword")->setText(code);
}

bool TestStudentLogin::clickAndWaitForLogin(studentloginwidget *w)
{
    // The spy is made before the click so that it cannot miss a login that finishes during the
    // click itself. That case shows as a count of 1, and waiting for a further signal would then
    // run into the timeout.
    QSignalSpy done(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok);
    QTest::mouseClick(button(w, "btnLogin"), Qt::LeftButton);
    return done.count() == 1 || done.wait(5000);
}

void TestStudentLogin::inputChecks_data()
{
    // Each row types its values, clicks one button and names the message expected. Rows with more
    // than one fault also fix the order of the checks: the message belongs to the check that comes
    // first.
    QTest::addColumn<bool>("sms");
    QTest::addColumn<QString>("click");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("code"); // the password field
    QTest::addColumn<QString>("shown"); // a text, or "key:" and a language key
    // Both codes are missing here, and the message is the picture code's: it is checked before the
    // SMS code.
    QTest::newRow("sms login: no codes") << true << "btnLogin" << kMobile << ""
                                         << ""
                                         << "图片验证码为空!";
    QTest::newRow("sms login: no picture code") << true << "btnLogin" << kMobile << ""
                                                << "246810"
                                                << "图片验证码为空!";
    QTest::newRow("sms login: no sms code") << true << "btnLogin" << kMobile << "ab12"
                                            << ""
                                            << "验证码为空!";
    QTest::newRow("send: no phone") << true << "btnSendVerifyCodeReq"
                                    << ""
                                    << "ab12"
                                    << ""
                                    << "手机号错误!";
    // The length is right and only the first digit is wrong, so a check that merely counts digits
    // would not pass this row.
    QTest::newRow("send: 11 digits, not 1 first") << true << "btnSendVerifyCodeReq"
                                                  << "25500000001"
                                                  << "ab12"
                                                  << ""
                                                  << "手机号错误!";
    QTest::newRow("send: too short") << true << "btnSendVerifyCodeReq"
                                     << "1550000"
                                     << "ab12"
                                     << ""
                                     << "手机号错误!";
    // Phone and picture code are both missing, and the phone is reported: when a code is sent, the
    // phone is checked first.
    QTest::newRow("send: bad phone, no picture") << true << "btnSendVerifyCodeReq"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "手机号错误!";
    QTest::newRow("send: no picture code") << true << "btnSendVerifyCodeReq" << kMobile << ""
                                           << ""
                                           << "请输入正确的图片验证码!";
    // Texts from the language file are given by key, so the row holds when the wording changes.
    QTest::newRow("password: no user") << false << "btnLogin"
                                       << ""
                                       << ""
                                       << "x"
                                       << "key:userNameEmpty";
    QTest::newRow("password: no password") << false << "btnLogin" << kMobile << ""
                                           << ""
                                           << "key:passwordEmpty";
}

void TestStudentLogin::inputChecks()
{
    QFETCH(bool, sms);
    QFETCH(QString, click);
    QFETCH(QString, phone);
    QFETCH(QString, picture);
    QFETCH(QString, code);
    QFETCH(QString, shown);
    auto *w = makeWindow();
    if (sms) {
        fillSms(w, phone, picture, code);
    } else {
        // Password mode has no picture code, so that column is not used here.
        mobileEdit(w)->setText(phone);
        edit(w, "editPassword")->setText(code);
    }
    QTest::mouseClick(button(w, qPrintable(click)), Qt::LeftButton);

    // mid(4) drops the four characters of the prefix: "key:userNameEmpty" looks up
    // "userNameEmpty". Any other text is compared as it stands.
    const QString expected
        = shown.startsWith(QLatin1String("key:")) ? Translatelanguage::instance()->translate(shown.mid(4), 0) : shown;
    // An empty translation would equal an error line that was never set, and the comparison below
    // would prove nothing.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(errorLine(w), expected);
    QVERIFY(warningShown(w));
    // Rejected input must stop before the network: neither a login nor a code request may exist.
    QVERIFY(!w->loginFlow()->currentRequest());
    QVERIFY(!w->smsCodeRequest());

    // The phone field takes digits only, at most 11.
    mobileEdit(w)->clear();
    // Thirteen keys are typed. The letter is refused, which leaves twelve digits, and the final 9
    // no longer fits into eleven.
    QTest::keyClicks(mobileEdit(w), QStringLiteral("1a55000000019"));
    QCOMPARE(mobileEdit(w)->text(), QStringLiteral("15500000001"));
}

void TestStudentLogin::failuresFetchANewPicture_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("reply");
    // The row with -99 skips the network and calls the window's slot directly, so its reply column
    // stays empty.
    QTest::addColumn<int>("code"); // 0: the server's answer, else handed to the failure slot
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("event");
    QTest::newRow("send code: server refuses")
        << kSendCodePath << answer(400, QStringLiteral("图片验证码错误")) << 0 << "图片验证码错误"
        << "";
    QTest::newRow("send code: -99") << kSendCodePath << QByteArray() << -99 << "网络错误，请重试!"
                                    << "";
    QTest::newRow("sms login refused")
        << kSmsLoginPath << answer(410, QStringLiteral("bad code")) << 0
        << Translatelanguage::instance()->translate(QStringLiteral("wrongPassword"), 0)
        << "\"event_id\":413,\"event_name\":\"user_sms_login_failure\",\"attribute\":{\"error\":\"bad code\"}";
}

void TestStudentLogin::failuresFetchANewPicture()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, reply);
    QFETCH(int, code);
    QFETCH(QString, shown);
    QFETCH(QString, event);
    ActionEventLogFiles logs;
    if (code == 0)
        m_server->reply(path, HttpCannedAnswer::json(reply));
    auto *w = makeWindow();
    // The window fetches its first picture by itself. Waiting for it here makes sure that the
    // second request counted below comes from the failure.
    QTRY_COMPARE(pictureRequests(), 1);
    fillSms(w, kMobile, QStringLiteral("ab12"), QStringLiteral("246810"));

    if (code != 0) {
        w->slot_onFailure_reqSmsCode(BaseEntity(code, QString()));
    } else if (path == kSendCodePath) {
        QTest::mouseClick(button(w, "btnSendVerifyCodeReq"), Qt::LeftButton);
        // The request object exists only after the click, so the spy cannot be made earlier.
        // Nothing is lost, because the answer is delivered by the event loop, which runs inside
        // wait().
        QSignalSpy failed(w->smsCodeRequest(), &EntityNetworkReplyHolder::signal_onFailure);
        QVERIFY(failed.wait(5000));
    } else {
        QTest::mouseClick(button(w, "btnLogin"), Qt::LeftButton);
        QSignalSpy failed(w->loginFlow()->currentRequest(), &EntityNetworkReplyHolder::signal_onFailure);
        QVERIFY(failed.wait(5000));
        // The field named verify carries the SMS code in a login, but the picture code in the
        // request that sends an SMS; countDown checks that other use.
        QCOMPARE(
            m_server->requests(kSmsLoginPath).first().formValue(QStringLiteral("verify")), QStringLiteral("246810"));
    }
    // Only the start is compared, so the line may go on after the expected text.
    QVERIFY(errorLine(w).startsWith(shown));
    QVERIFY(warningShown(w));
    // The old picture is of no more use after a failure, so the window must fetch another without
    // being asked.
    QTRY_COMPARE(pictureRequests(), 2);
    QVERIFY(button(w, "btnSendVerifyCodeReq")->isEnabled()); // no countdown after a failure
    if (!event.isEmpty())
        QVERIFY2(logs.eventBodies().contains(event), qPrintable(logs.eventBodies().join(QLatin1Char('\n'))));
}

void TestStudentLogin::countDown_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("colour");
    // One hour from each side of the skin change, with the colour that both the countdown text and
    // the line under the field must take.
    QTest::newRow("day") << 9 << "#616D2C";
    QTest::newRow("night") << 21 << "#3F817E";
}

void TestStudentLogin::countDown()
{
    QFETCH(int, hour);
    QFETCH(QString, colour);
    setHour(hour);
    // Kept after closing, because the timer and the button are still read after the login at the
    // end.
    auto *w = makeWindow(false);
    // The SMS code stays empty: sending needs only the phone and the picture code.
    fillSms(w, kMobile, QStringLiteral("ab12"), QString());
    QPushButton *send = button(w, "btnSendVerifyCodeReq");
    QTest::mouseClick(send, Qt::LeftButton);
    // Checked before the spy is built on it, since a refused input would leave no request to
    // watch.
    QVERIFY(w->smsCodeRequest());
    QSignalSpy answered(w->smsCodeRequest(), &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(answered.wait(5000));
    const HttpRecordedRequest request = m_server->requests(kSendCodePath).first();
    QCOMPARE(request.formValue(QStringLiteral("mobile")), kMobile);
    QCOMPARE(request.formValue(QStringLiteral("verify")), QStringLiteral("ab12"));

    // The countdown begins with the successful answer, not with the click, and the full 60 is
    // shown before the first tick.
    QCOMPARE(send->text(), QStringLiteral("60s后重新获取"));
    QVERIFY(!send->isEnabled());
    QVERIFY(w->sendCodeTimer()->isActive());
    QCOMPARE(w->sendCodeTimer()->interval(), 1000);
    QVERIFY(send->styleSheet().contains(QStringLiteral("color:") + colour));
    QVERIFY(send->styleSheet().contains(QStringLiteral("font-size:14px")));
    // The countdown's widest text fits its button, not clipped at either end.
    send->ensurePolished();
    QVERIFY(send->fontMetrics().horizontalAdvance(send->text()) <= send->contentsRect().width());
    // The ticks are called by hand to avoid waiting a minute. No event loop runs in between, so
    // the real timer adds none: the first call shows 59, the 59th shows 1.
    for (int left = 59; left >= 1; --left) {
        w->slot_onBtnVerifyCode_update();
        QCOMPARE(send->text(), QStringLiteral("%1s后重新获取").arg(left));
        QVERIFY(!send->isEnabled());
    }
    // The 60th tick ends the countdown: the first text returns, the button is usable and the timer
    // has stopped.
    w->slot_onBtnVerifyCode_update();
    QCOMPARE(send->text(), QStringLiteral("发送验证码"));
    QVERIFY(send->isEnabled());
    QVERIFY(!w->sendCodeTimer()->isActive());
    QVERIFY(send->styleSheet().contains(QStringLiteral("font-size:16px")));
    QCOMPARE(child(w, "widget_7")->styleSheet(), QStringLiteral("border-bottom:1px solid %1;").arg(colour));

    // A successful login stops a running countdown.
    w->startCodeCountDown();
    QVERIFY(w->sendCodeTimer()->isActive());
    // fillSms left this field empty, and an SMS login without a code would be refused before any
    // request.
    edit(w, "editPassword")->setText(QStringLiteral("246810"));
    QVERIFY(clickAndWaitForLogin(w));
    QVERIFY(!w->sendCodeTimer()->isActive());
    QCOMPARE(send->text(), QStringLiteral("发送验证码"));
    QVERIFY(homePage());
}

void TestStudentLogin::modeSwitch_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("remember checked") << true;
    QTest::newRow("remember unchecked") << false;
}

void TestStudentLogin::modeSwitch()
{
    QFETCH(bool, remember);
    ActionEventLogFiles logs;
    auto *w = makeWindow();
    // The checks below use isVisible(), which is true only when the window itself is shown.
    w->show();
    QVERIFY(!child(w, "widget_6")->isVisible());
    QVERIFY(!child(w, "widget_7")->isVisible());
    QVERIFY(w->isDay());
    w->findChild<QCheckBox *>(QStringLiteral("chkRememberPassword"))->setChecked(remember);
    QLineEdit *password = edit(w, "editPassword");
    // This text is the probe: it must come back after the round trip only if the remember box is
    // checked.
    password->setText(QStringLiteral("typed-1"));

    setHour(20); // the clock crossed into the night meanwhile
    QTest::mouseClick(button(w, "btnLoginMode"), Qt::LeftButton);
    QVERIFY(w->isSmsMode());
    // The skin was day a moment ago, so the click on the mode button must have looked at the clock
    // again.
    QVERIFY(!w->isDay());
    QVERIFY(child(w, "widget_6")->isVisible());
    QVERIFY(child(w, "widget_7")->isVisible());
    // A password must not stand in a field that now shows its text openly.
    QVERIFY(password->text().isEmpty());
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(password->placeholderText(), QStringLiteral("输入验证码"));
    // The trailing spaces belong to the button's text and are compared too.
    QCOMPARE(button(w, "btnLoginMode")->text(), QStringLiteral("密码登录     "));
    mobileFieldFitsItsRow(w);
    // Typed so that the way back has something to discard: the SMS code must not be taken for a
    // password.
    QTest::keyClicks(password, QStringLiteral("246810"));

    QTest::mouseClick(button(w, "btnLoginMode"), Qt::LeftButton);
    QVERIFY(!w->isSmsMode());
    QVERIFY(!child(w, "widget_6")->isVisible());
    QVERIFY(!child(w, "widget_7")->isVisible());
    // With the box checked the earlier password returns; without it the field is empty. In neither
    // case does 246810 remain.
    QCOMPARE(password->text(), remember ? QStringLiteral("typed-1") : QString());
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->placeholderText(), QStringLiteral("输入密码"));
    QCOMPARE(button(w, "btnLoginMode")->text(), QStringLiteral("验证码登录  "));
    mobileFieldFitsItsRow(w);

    // The comma after the number keeps a longer id that begins with 410 out of the result.
    const QStringList modes = logs.eventBodies().filter(QStringLiteral("\"event_id\":410,"));
    // The whole list is compared, so exactly two switches are logged and in this order: mode 2 on
    // entering SMS login, mode 1 on leaving it.
    QCOMPARE(modes,
        QStringList({QStringLiteral(
                         "\"event_id\":410,\"event_name\":\"change_login_mode\",\"attribute\":{\"mode\":\"2\"}"),
            QStringLiteral("\"event_id\":410,\"event_name\":\"change_login_mode\",\"attribute\":{\"mode\":\"1\"}")}));
}

void TestStudentLogin::restartLogin_data()
{
    QTest::addColumn<bool>("record");
    QTest::addColumn<bool>("succeeds");
    // With a record the restart asks for the user's info at once. The last row has no record, so
    // no info request is made and the user signs in by password.
    QTest::newRow("stored record, success") << true << true;
    QTest::newRow("stored record, failure") << true << false;
    QTest::newRow("no stored record") << false << true;
}

void TestStudentLogin::restartLogin()
{
    QFETCH(bool, record);
    QFETCH(bool, succeeds);
    ActionEventLogFiles logs;
    if (record)
        storeRecord(kMobile, false);
    // Only the info path fails. The password login keeps its good answer for the retry at the end.
    if (!succeeds)
        m_server->reply(kInfoPath, HttpCannedAnswer::json(answer(401, QStringLiteral("not signed in"))));
    // Must be set before readLoginInfo below, which is the call that starts the restart login.
    m_restart = true;
    // Guarded, because the success row waits for the window to delete itself.
    QPointer<studentloginwidget> w = makeWindow();
    // SMS mode and empty codes: the restart asks for the record whatever the form holds.
    QTest::mouseClick(button(w, "btnLoginMode"), Qt::LeftButton);
    w->readLoginInfo();
    if (!record) {
        // Without a record there is nobody to ask about: no request starts and the restart flag
        // stays set.
        QVERIFY(!w->loginFlow()->currentRequest());
        QVERIFY(m_restart);
        // The user's own sign-in sends what she typed, and the launch still waits for it.
        QTest::mouseClick(button(w, "btnLoginMode"), Qt::LeftButton);
        mobileEdit(w)->setText(kMobile);
        edit(w, "editPassword")->setText(kPassword);
        QVERIFY(clickAndWaitForLogin(w));
        // The flag is still set during this login, yet it must go to the login path with the typed
        // password and not to the info path.
        QCOMPARE(m_server->requests(kInfoPath).size(), 0);
        QCOMPARE(m_server->requests(kLoginPath).size(), 1);
        QCOMPARE(m_server->requests(kLoginPath).first().formValue(QStringLiteral("password")), md5(kPassword));
        QVERIFY(m_restart);
        return;
    }
    QVERIFY(w->loginFlow()->currentRequest());
    QVERIFY(
        logs.eventBodies().contains(QStringLiteral("\"event_id\":414,\"event_name\":\"user_get_login_info_start\"")));
    if (succeeds) {
        QSignalSpy done(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok);
        QVERIFY(done.wait(5000));
        QVERIFY(logs.eventBodies().contains(
            QStringLiteral("\"event_id\":415,\"event_name\":\"user_get_login_info_success\"")));
        // The deletion may come only after the login signal, when events run again, hence the
        // retrying check.
        QTRY_VERIFY(w.isNull());
        QVERIFY(homePage());
        QCOMPARE(homePage()->findChild<QLabel *>(QStringLiteral("labStudentName"))->text(), QStringLiteral("Mia"));
        // The open session alone was enough; no password login was sent.
        QCOMPARE(m_server->requests(kLoginPath).size(), 0);
        return;
    }
    QSignalSpy failed(w->loginFlow()->currentRequest(), &EntityNetworkReplyHolder::signal_onFailure);
    QVERIFY(failed.wait(5000));
    QVERIFY(
        logs.eventBodies().contains(QStringLiteral("\"event_id\":416,\"event_name\":\"user_get_login_info_failure\"")));
    // A failed restart login clears the flag through the restartClear hook. Left set, it would
    // send the next click down the same failing path.
    QVERIFY(!m_restart);
    QVERIFY(warningShown(w));
    QCOMPARE(w->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 0);

    // The next click is a normal password login.
    QTest::mouseClick(button(w, "btnLoginMode"), Qt::LeftButton);
    // Only the password is typed. The phone number was filled in from the stored record, as the
    // username check below confirms.
    edit(w, "editPassword")->setText(kPassword);
    QVERIFY(clickAndWaitForLogin(w));
    // Still the one request from the restart: the click did not ask for the info again.
    QCOMPARE(m_server->requests(kInfoPath).size(), 1);
    QCOMPARE(m_server->requests(kLoginPath).size(), 1);
    QCOMPARE(m_server->requests(kLoginPath).first().formValue(QStringLiteral("username")), kMobile);
    QCOMPARE(m_server->requests(kLoginPath).first().formValue(QStringLiteral("password")), md5(kPassword));
}

void TestStudentLogin::sessionIdBackAfterRestart()
{
    // The run before kept the session id; the restarted program puts it back before the window asks.
    ConfigFile::setValue(ConfigKeys::kPhpSessId, kSessionId, ConfigKeys::kGroupSessId);
    storeRecord(kMobile, true);
    m_restart = true;
    HttpMgr::instance()->restoreSessionAfterRestart(true);
    // Starts before the window exists, so that it also catches what is logged while the record is
    // read.
    MessageCapture capture;
    auto *w = makeWindow();
    w->readLoginInfo();
    QSignalSpy done(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok);
    QVERIFY(done.wait(5000));
    QCOMPARE(m_server->requests(kInfoPath).size(), 1);
    // The cookie must carry the id from the settings, since no login in this test has set one.
    QCOMPARE(m_server->requests(kInfoPath).first().cookie("PHPSESSID"), kSessionId.toLatin1());
    // The log may say that an id is present but not what it is.
    QVERIFY(capture.contains(QStringLiteral("verify_code_login: phpSessid= <set>")));
    QVERIFY2(!capture.text().contains(kSessionId), qPrintable(capture.text()));
}

void TestStudentLogin::passwordLoginStorageAndLog_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("remember") << true;
    QTest::newRow("remember off") << false;
}

void TestStudentLogin::passwordLoginStorageAndLog()
{
    QFETCH(bool, remember);
    ActionEventLogFiles logs;
    MessageCapture capture;
    // An address unlike the one in the login answer, so the later check proves that the login
    // replaced the list and did not add to it.
    GlobalDataMgr::instance()->setMqttAddrList({QStringLiteral("tcp://127.0.0.1:7")});
    auto *w = makeWindow();
    QCOMPARE(w->loadingTimer()->interval(), 800);
    mobileEdit(w)->setText(kMobile);
    QTest::keyClicks(edit(w, "editPassword"), kPassword);
    w->findChild<QCheckBox *>(QStringLiteral("chkRememberPassword"))->setChecked(remember);
    // Nothing may be recorded yet; otherwise the count after the login could not be credited to
    // the home page.
    QVERIFY(m_mainWindowDelays.isEmpty());
    QVERIFY(clickAndWaitForLogin(w));
    QVERIFY(homePage());
    // The home page was made with the login window's hooks: its start-up delays went through them.
    QVERIFY(m_mainWindowDelays.count(BaseCourseMainWidget::kInitDelayMs) >= 2);
    QCOMPARE(StudentCurrentUser::instance()->userInfo().id, QStringLiteral("20001"));
    QCOMPARE(GlobalDataMgr::instance()->mqttAddrList(), QStringList {QStringLiteral("tcp://127.0.0.1:9")});

    const QString settings = settingsText();
    // The plain password is never written, whatever the choice. The digest is on disk exactly when
    // the user asked to be remembered.
    QVERIFY2(!settings.contains(kPassword), qPrintable(settings));
    QCOMPARE(settings.contains(md5(kPassword)), remember);
    QCOMPARE(RememberedLogin(true).load(), remember ? md5(kPassword) : QString());
    // Kept in both rows: the session id does not depend on the remember box.
    QCOMPARE(ConfigFile::getValue(ConfigKeys::kPhpSessId, QString(), ConfigKeys::kGroupSessId).toString(), kSessionId);
    LoginInfo info;
    QVERIFY(loginInfoFromJson(readStoredLoginRecord(), info));
    QCOMPARE(info.username, kMobile);
    // Even with remember on, the record holds no password; the digest is kept apart from it.
    QCOMPARE(info.password, QString());

    const QString log = capture.text();
    QVERIFY(log.contains(QLatin1String("onLoginFinished")));
    // The full phone number counts as a secret here as well, next to the password, its digest and
    // the session id.
    for (const QString &secret : {kPassword, md5(kPassword), kSessionId, kMobile})
        QVERIFY2(!log.contains(secret), qPrintable(secret));
    // The action log names the user with the middle four digits starred: 15500000001 becomes
    // 155****0001.
    QCOMPARE(logs.actions(QStringLiteral("user_login")), QStringList {QStringLiteral("normal|{username:155****0001}")});
}

void TestStudentLogin::retypeOverRememberedPassword_data()
{
    QTest::addColumn<QString>("way");
    // The ways come from the shared support code, so a way added there becomes a row here without
    // a change.
    for (const QString &way : passwordRetypeWays())
        QTest::newRow(qPrintable(way)) << way;
}

void TestStudentLogin::retypeOverRememberedPassword()
{
    // An older password is remembered; whatever the user types in its place is sent and kept.
    QFETCH(QString, way);
    // A digest of the right length that belongs to no password used here. If it turned up in the
    // request or stayed in the store, the old password would have won over the typed one.
    RememberedLogin(true).store(QStringLiteral("0123456789abcdef0123456789abcdef"));
    storeRecord(kMobile, true);
    auto *w = makeWindow();
    w->readLoginInfo();
    w->show();
    QLineEdit *field = edit(w, "editPassword");
    // The field shows a fixed filler in place of the remembered password, since only a digest is
    // stored and the text cannot be restored.
    QCOMPARE(field->text(), LoginWindowBase::kRememberedFiller);
    retypePassword(field, way, kPassword);
    QCOMPARE(field->text(), kPassword);
    QVERIFY(clickAndWaitForLogin(w));
    // The digest of the newly typed text is sent. A leftover piece of the filler would change it
    // completely.
    QCOMPARE(m_server->requests(kLoginPath).first().formValue(QStringLiteral("password")), md5(kPassword));
    QCOMPARE(RememberedLogin(true).load(), md5(kPassword));
}

void TestStudentLogin::smsLoginDigestRule_data()
{
    QTest::addColumn<QString>("storedUser");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("kept");
    // An SMS login brings no password, so it can only keep or drop the digest already stored. It
    // is kept only if the record names the same user and the box is checked; the other rows change
    // one condition each, or have nothing stored to keep.
    QTest::newRow("same user, remember") << kMobile << true << true;
    QTest::newRow("same user, remember off") << kMobile << false << false;
    QTest::newRow("other user") << QStringLiteral("15500000002") << true << false;
    QTest::newRow("no record") << QString() << true << false;
}

void TestStudentLogin::smsLoginDigestRule()
{
    QFETCH(QString, storedUser);
    QFETCH(bool, remember);
    QFETCH(bool, kept);
    if (!storedUser.isEmpty()) {
        storeRecord(storedUser, true);
        RememberedLogin(true).store(md5(kPassword));
    }
    ActionEventLogFiles logs;
    MessageCapture capture;
    auto *w = makeWindow();
    w->readLoginInfo();
    // Set after readLoginInfo, so the row's value, not one from the stored record, is what the
    // login sees.
    w->findChild<QCheckBox *>(QStringLiteral("chkRememberPassword"))->setChecked(remember);
    fillSms(w, kMobile, QStringLiteral("ab12"), QStringLiteral("246810"));
    QVERIFY(clickAndWaitForLogin(w));
    QVERIFY(homePage());
    QCOMPARE(RememberedLogin(true).load(), kept ? md5(kPassword) : QString());
    LoginInfo info;
    QVERIFY(loginInfoFromJson(readStoredLoginRecord(), info));
    // Also in the row where another user was stored: the record now names the one who signed in,
    // and that user's digest must not be joined to it.
    QCOMPARE(info.username, kMobile);
    QCOMPARE(info.password, QString());
    QVERIFY(!settingsText().contains(QStringLiteral("246810")));
    const QStringList events = logs.eventBodies();
    QVERIFY(events.contains(QStringLiteral("\"event_id\":411,\"event_name\":\"user_sms_login_start\"")));
    QVERIFY(events.contains(QStringLiteral("\"event_id\":412,\"event_name\":\"user_sms_login_success\"")));
    for (const QString &secret : {md5(kPassword), kSessionId, kMobile, QStringLiteral("246810")})
        QVERIFY2(!capture.text().contains(secret), qPrintable(secret));
}

void TestStudentLogin::newRequestAbortsTheRunningOne()
{
    // The delay keeps the first request unanswered while the second is made.
    m_server->reply(kSendCodePath, HttpCannedAnswer::json(answer(200, QString())).delayed(200));
    m_server->reply(kSmsLoginPath, HttpCannedAnswer::json(loginAnswer()).delayed(200));
    auto *w = makeWindow(false);
    // Both codes are filled in once, because the same form is used for the two code requests and
    // the two logins.
    fillSms(w, kMobile, QStringLiteral("ab12"), QStringLiteral("246810"));

    QTest::mouseClick(button(w, "btnSendVerifyCodeReq"), Qt::LeftButton);
    // Guarded, since the first request may be deleted as soon as the second replaces it.
    QPointer<EntityNetworkReplyHolder> firstCode = w->smsCodeRequest();
    QVERIFY(firstCode);
    // The button still works at this point, as the countdown starts only with a successful answer.
    QTest::mouseClick(button(w, "btnSendVerifyCodeReq"), Qt::LeftButton);
    QVERIFY(w->smsCodeRequest() != firstCode.data());
    QSignalSpy codeAnswered(w->smsCodeRequest(), &EntityNetworkReplyHolder::signal_onSuccess);
    QVERIFY(codeAnswered.wait(5000));

    // Made before both clicks, so that it counts every login that gets through, including one from
    // the request that was replaced.
    QSignalSpy done(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok);
    QTest::mouseClick(button(w, "btnLogin"), Qt::LeftButton);
    QPointer<EntityNetworkReplyHolder> firstLogin = w->loginFlow()->currentRequest();
    QVERIFY(firstLogin);
    QTest::mouseClick(button(w, "btnLogin"), Qt::LeftButton);
    QVERIFY(w->loginFlow()->currentRequest() != firstLogin.data());
    QVERIFY(done.wait(5000));
    // The replaced request must be destroyed, not merely ignored.
    QTRY_VERIFY(firstLogin.isNull());
    // Two logins reported here would open two home pages; the count of the pages below checks the
    // visible result of the same rule.
    QCOMPARE(done.count(), 1);
    int pages = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        pages += qobject_cast<StudentHomePage *>(top) ? 1 : 0;
    QCOMPARE(pages, 1);
}

void TestStudentLogin::dialogsHandBackAPasswordLogin()
{
    auto *w = makeWindow();
    w->show();
    QTest::mouseClick(button(w, "btnLoginMode"), Qt::LeftButton); // the dialog's return signs in by password
    QTest::mouseClick(button(w, "btnRegister"), Qt::LeftButton);
    // The login window steps aside while the dialog is open.
    QVERIFY(!w->isVisible());
    WidgetRegister *dialog = nullptr;
    // Keeps the first match and carries it through the rest of the loop.
    for (QWidget *top : QApplication::topLevelWidgets())
        dialog = dialog ? dialog : qobject_cast<WidgetRegister *>(top);
    QVERIFY(dialog);
    QSignalSpy done(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok);
    // Emitted directly instead of filling in the dialog: only the way from this signal to the
    // login is under test. The number differs from kMobile to show that the handed-over values are
    // the ones sent.
    emit dialog->signal_returnLogin(QStringLiteral("15500000002"), QStringLiteral("pelto-leo-1"));
    QVERIFY(done.wait(5000));
    QCOMPARE(m_server->requests(kLoginPath).size(), 1);
    QCOMPARE(
        m_server->requests(kLoginPath).first().formValue(QStringLiteral("username")), QStringLiteral("15500000002"));
    QCOMPARE(m_server->requests(kLoginPath).first().formValue(QStringLiteral("password")),
        md5(QStringLiteral("pelto-leo-1")));
}

// The error line lies over the sky: by day and by night it stands out from what is behind it. The
// phone field's edit lines up with the password field under it.
void TestStudentLogin::errorLineReadableAndFieldsAligned_data()
{
    QTest::addColumn<int>("hour");
    QTest::newRow("day") << 10;
    QTest::newRow("night") << 22;
}

void TestStudentLogin::errorLineReadableAndFieldsAligned()
{
    QFETCH(int, hour);
    // The style sheet belongs to the whole application, and a failed check returns early. The
    // destructor puts the old sheet back on every way out, so the night sheet cannot reach later
    // tests.
    struct SheetGuard
    {
        QString previous = qApp->styleSheet();
        ~SheetGuard() { qApp->setStyleSheet(previous); }
    } guard;
    setHour(hour);
    // The same hour goes to the clock and to the sheet, so that the window's skin and the
    // application's style agree.
    qApp->setStyleSheet(AppMain::styleSheetFor(true, hour));
    auto *w = makeWindow();
    w->show();
    // The picture taken below needs a window that is laid out at its real size.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *line = w->findChild<QLabel *>(QStringLiteral("labelMobileErrorMsg"));
    line->setText(QStringLiteral("密码错误"));
    // Lets the new text be laid out before its colour and surroundings are read.
    QApplication::processEvents();
    const QColor ink = line->palette().color(line->foregroundRole());
    // Behind the label's empty right end: the sky or the hills the words are read against.
    const QImage shot = w->grab().toImage();
    // Four pixels in from the right edge at half height, where this short text does not reach, so
    // the pixel is background and not a letter.
    const QPoint behind = line->mapTo(w, QPoint(line->width() - 4, line->height() / 2));
    const QColor back = shot.pixelColor(behind);
    // Lightness runs from 0 to 255. Ink at 60 on a background at 170 differs by 110 and passes; at
    // 140 the difference is 80 and the words would be too faint.
    QVERIFY2(
        std::abs(ink.lightness() - back.lightness()) > 90, qPrintable(ink.name() + QLatin1Char('/') + back.name()));

    QLineEdit *phone = mobileEdit(w);
    QLineEdit *password = edit(w, "editPassword");
    // The two edits have different parents, so their left edges are compared in the window's
    // coordinates. With equal widths the right edges then line up too.
    QCOMPARE(phone->mapTo(w, QPoint(0, 0)).x(), password->mapTo(w, QPoint(0, 0)).x());
    QCOMPARE(phone->width(), password->width());
}

// The class with Q_OBJECT is declared in this source file, so its generated moc code has to be
// included after it, as the last line does.
PELTO_QTEST_MAIN(TestStudentLogin)
#include "tst_studentlogin.moc"
