/*
 * Drives the teacher login window from button click to main window, against a local HTTPS server
 * that answers the login path and records what was sent. Each test makes a window through
 * makeWindow(), fills it by hand or from a stored login record, clicks, and then compares the
 * recorded form fields, the settings file and the fake secret store. init() builds the server, the
 * remembered-login store and the language texts anew, and cleanup() takes down windows, client and
 * network services, because these are process-wide and would carry over into the next data row.
 * Windows are deleted by closing or by cleanup(), so tests hold plain pointers to them that end
 * with a successful login.
 */
#include "core/ConfigFile.h"
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "device/NetLinkSetting.h"
#include "home/TeacherCourseMainWidget.h"
#include "login/LoginInfo.h"
#include "login/LoginUrlOpener.h"
#include "login/RememberedLogin.h"
#include "login/teacherloginwidget.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "session/LoginFlow.h"
#include "session/TeacherCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeCredentialStore.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/PasswordRetype.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/MessageBoxGate.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace pelto::test;

namespace {

// The same text is written out in the raw JSON records of clearPasswordRecordRewritten(), so a
// change here has to be made there too. Its MD5 is worked out once, into m_digest.
const QString kPassword = QStringLiteral("pelto-olsen-1");
const QString kLoginPath = QStringLiteral("/PTV1/PcTeacher/login");

// Builds a successful login answer. With withList false the mqtt_list key is absent and brokers is
// ignored, which is a different case from a list that is present but empty; brokerList() tests
// both.
QByteArray loginAnswer(const QJsonArray &brokers, bool withList = true)
{
    QJsonObject data {{QStringLiteral("id"), QStringLiteral("30001")},
        {QStringLiteral("nickname"), QStringLiteral("Olsen")},
        {QStringLiteral("email"), QStringLiteral("olsen@teachers.pelto.example")}, {QStringLiteral("sdk_type"), 5}};
    if (withList)
        data.insert(QStringLiteral("mqtt_list"), brokers);
    const QJsonObject answer {
        {QStringLiteral("errorCode"), 200}, {QStringLiteral("errorMsg"), QString()}, {QStringLiteral("data"), data}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Reads the settings file from disk, not through ConfigFile, so a test sees what was really
// written. A file that can't be opened gives an empty string, which is why storage() first checks
// that the text isn't empty before it looks for things that must be absent.
QString settingsText()
{
    QFile file(ConfigFile::storeFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Counts main windows by their hidden attribute, so one that was created but not shown doesn't
// count. The cast also accepts classes derived from the main window.
int mainWindows()
{
    int count = 0;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TeacherCourseMainWidget *>(w) && !w->testAttribute(Qt::WA_WState_Hidden))
            ++count;
    }
    return count;
}

} // namespace

// Qt Test runs the private slots in order, with init() and cleanup() around each data row. A slot
// ending in _data supplies the rows for the slot of the same name.
class TestTeacherLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestFieldsAndRememberedDigest();
    void retypeOverRememberedPassword_data();
    void retypeOverRememberedPassword();
    void errorTexts_data();
    void errorTexts();
    void readLoginInfo_data();
    void readLoginInfo();
    void checkBoxCoupling();
    void storage_data();
    void storage();
    void clearPasswordRecordRewritten();
    void brokerList_data();
    void brokerList();
    void secondClickAbortsFirst();
    void timersAndNetworkPanel();
    void loginInfoReader_data();
    void loginInfoReader();
    void helpSaysWhenNoPageOpened_data();
    void helpSaysWhenNoPageOpened();

private:
    // A login window as the application start makes it.
    teacherloginwidget *makeWindow(bool autoLoginAllowed = true);
    void fill(teacherloginwidget *w, const QString &user, const QString &password);
    // Runs a login through and waits for the main window.
    bool loginThrough(teacherloginwidget *w);

    std::unique_ptr<LocalHttpServer> m_server;
    // Shared with the stores that the factory in init() makes, so a test can look at the kept
    // secrets directly or switch the store off through available.
    std::shared_ptr<FakeCredentialEntries> m_secrets;
    // MD5 of kPassword as lower-case hex: the form in which the password is sent and remembered.
    QString m_digest;
    // The restart hook reads this when it is asked, so setting it before readLoginInfo() is early
    // enough.
    bool m_restart = false;
    // Delays in milliseconds that the main window asked for through its hook, in order of request.
    QList<int> m_mainWindowDelays;
};

void TestTeacherLogin::initTestCase()
{
    trustTestCa();
    m_digest = QString::fromLatin1(QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex());
    // Reports success without opening a browser. It stays in place for the whole run, so a test
    // that sets another opener must put this one back.
    setLoginUrlOpener([](const QUrl &) { return true; });
}

void TestTeacherLogin::init()
{
    // The server comes first because its base URL is needed to point the configuration at it.
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    // The default answer for the login path. A test that needs another one calls reply() again for
    // the same path before it clicks.
    m_server->reply(kLoginPath, loginAnswer(QJsonArray {QStringLiteral("tcp://127.0.0.1:1")}));
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    m_secrets = std::make_shared<FakeCredentialEntries>();
    // The factory holds its own reference to the entries instead of reading the member through
    // this. Each call makes a new store over the same entries, so a RememberedLogin made in a test
    // sees what the window's own one has stored.
    auto secrets = m_secrets;
    RememberedLogin::setSecretStoreFactory([secrets] { return std::make_unique<FakeCredentialStore>(secrets); });
    m_restart = false;
    m_mainWindowDelays.clear();
}

void TestTeacherLogin::cleanup()
{
    // A window frees its own top-level children (the main window's account menu): guarded pointers.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    // Deleting one window can delete others further down the list. Their guarded pointers are then
    // null, and deleting null does nothing.
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Without this the login record of one row would be read by the window of the next.
    ConfigFile::openStore()->clear();
    MqttImSdk::instance()->destroyClient();
    // The network manager is reset while the server still exists, and both after the windows that
    // use them are gone.
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
}

// The window deletes itself when it closes, and a successful login closes it. Don't use the
// returned pointer after loginThrough() unless it is held in a QPointer. Windows that stay open
// are deleted in cleanup().
teacherloginwidget *TestTeacherLogin::makeWindow(bool autoLoginAllowed)
{
    LoginWindowBase::Hooks hooks;
    hooks.restartQuery = [this] { return m_restart; };
    // The main window a login opens runs its delays as usual, through the hooks handed on to it.
    hooks.mainWindow.singleShot = [this](int ms, QObject *context, std::function<void()> call) {
        m_mainWindowDelays << ms;
        // The context object is the receiver, so Qt drops the call if that object is deleted
        // before the delay has passed.
        QTimer::singleShot(ms, context, std::move(call));
    };
    auto *w = new teacherloginwidget(std::move(hooks));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->init();
    w->setShouldAutoLogin(autoLoginAllowed);
    return w;
}

// Sets the name in one go but types the password key by key, as a user would. The field is cleared
// first so that no earlier text ends up in front of the typed one.
void TestTeacherLogin::fill(teacherloginwidget *w, const QString &user, const QString &password)
{
    w->findChild<QLineEdit *>(QStringLiteral("editMobile"))->setText(user);
    auto *edit = w->findChild<QLineEdit *>(QStringLiteral("editPassword"));
    edit->clear();
    QTest::keyClicks(edit, password);
}

bool TestTeacherLogin::loginThrough(teacherloginwidget *w)
{
    // The spy has to exist before the click, or a signal sent during the click would be missed.
    QSignalSpy done(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
    // wait() returns true just for a signal that arrives while it waits, so one that came during
    // the click is caught by the count. Otherwise the event loop runs for up to five seconds.
    return done.count() == 1 || done.wait(5000);
}

void TestTeacherLogin::requestFieldsAndRememberedDigest()
{
    QPointer<teacherloginwidget> w = makeWindow();
    // The remember box is left as the window sets it. The filler further down shows that this
    // login was remembered.
    fill(w, QStringLiteral("olsen"), QStringLiteral("123456"));
    QVERIFY(loginThrough(w));
    QCOMPARE(m_server->requests(kLoginPath).size(), 1);
    const HttpRecordedRequest first = m_server->requests(kLoginPath).first();
    QVERIFY(first.isTls);
    QCOMPARE(first.formValue(QStringLiteral("username")), QStringLiteral("olsen"));
    // The MD5 of "123456", written out so that the expected value doesn't depend on the hashing
    // code used elsewhere in this test.
    QCOMPARE(first.formValue(QStringLiteral("password")), QStringLiteral("e14fcd72fc01736928c70c08a0328de5"));
    QCOMPARE(first.formValue(QStringLiteral("source")), QStringLiteral("13"));
    QCOMPARE(first.formValue(QStringLiteral("sdk_type")), QStringLiteral("2"));
    QCOMPARE(first.formValue(QStringLiteral("sdk_list_v2")), QStringLiteral("1,5"));
    // The window isn't deleted at the moment the login signal arrives, so the check is repeated
    // while the event loop runs.
    QTRY_VERIFY(w.isNull()); // the login window closed itself
    QCOMPARE(mainWindows(), 1);
    // The main window was made with the login window's hooks: its start-up delays went through them.
    QVERIFY(m_mainWindowDelays.count(BaseCourseMainWidget::kInitDelayMs) >= 2);

    // The next start fills the filler and sends the stored digest unchanged.
    auto *again = makeWindow(false);
    // Automatic login isn't allowed for this window, so reading the record fills the fields but
    // sends nothing. The second request comes from the click below.
    again->readLoginInfo();
    auto *edit = again->findChild<QLineEdit *>(QStringLiteral("editPassword"));
    QCOMPARE(edit->text(), baseloginwidget::kRememberedFiller);
    QVERIFY(loginThrough(again));
    // The server keeps its records for the whole test, so the numbering goes on: index 0 is the
    // first login, index 1 this one, index 2 the one after the edit.
    QCOMPARE(m_server->requests(kLoginPath).size(), 2);
    QCOMPARE(m_server->requests(kLoginPath).at(1).formValue(QStringLiteral("password")),
        QStringLiteral("e14fcd72fc01736928c70c08a0328de5"));

    // Any edit drops the filler: what is typed is sent.
    auto *third = makeWindow(false);
    third->readLoginInfo();
    auto *field = third->findChild<QLineEdit *>(QStringLiteral("editPassword"));
    // Puts the cursor at the end with nothing selected. In ordinary text one Backspace would then
    // remove one character, so an empty field afterwards shows that the whole filler went at once.
    field->end(false);
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(field->text().isEmpty());
    QTest::keyClicks(field, kPassword);
    QVERIFY(loginThrough(third));
    QCOMPARE(m_server->requests(kLoginPath).at(2).formValue(QStringLiteral("password")), m_digest);
}

// One row for each way of replacing the field's text that the support code knows, named after that
// way.
void TestTeacherLogin::retypeOverRememberedPassword_data()
{
    QTest::addColumn<QString>("way");
    for (const QString &way : passwordRetypeWays())
        QTest::newRow(qPrintable(way)) << way;
}

void TestTeacherLogin::retypeOverRememberedPassword()
{
    // An older password is remembered; whatever the user types in its place is sent and kept.
    QFETCH(QString, way);
    // A digest that doesn't belong to kPassword, so sending or keeping the old one can't be
    // mistaken for the new.
    RememberedLogin(false).store(QStringLiteral("0123456789abcdef0123456789abcdef"));
    ConfigFile::setValue(ConfigKeys::kLoginRecord,
        QStringLiteral(R"({"username":"olsen","shouldRememberPassword":1,"shouldAutoLogin":0})"),
        ConfigKeys::kGroupUser);
    auto *w = makeWindow(false);
    w->readLoginInfo();
    w->show();
    auto *field = w->findChild<QLineEdit *>(QStringLiteral("editPassword"));
    QCOMPARE(field->text(), baseloginwidget::kRememberedFiller);
    retypePassword(field, way, kPassword);
    // Exactly the typed text: no part of the filler may be left before or after it.
    QCOMPARE(field->text(), kPassword);
    QVERIFY(loginThrough(w));
    QCOMPARE(m_server->requests(kLoginPath).first().formValue(QStringLiteral("password")), m_digest);
    // Read through a fresh object, so this is the stored value. The login has replaced the older
    // digest with the new one.
    QCOMPARE(RememberedLogin(false).load(), m_digest);
}

// Each row maps an error code to a language key, a suffix added to the translated text, the label
// that shows it and the input row that gets a red border. An empty redRow means neither row turns
// red. For code -3, for example, the label shows the text for httpConnectionFailure followed by
// "[-3]".
void TestTeacherLogin::errorTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("redRow");
    QTest::newRow("404 user") << 404 << "userNotExist"
                              << ""
                              << "labelMobileErrorMsg"
                              << "widget_2";
    QTest::newRow("410 password") << 410 << "wrongPassword"
                                  << ""
                                  << "labelOtherErrorMsg"
                                  << "widget_3";
    QTest::newRow("500") << 500 << "agoraCertificationFailure"
                         << ""
                         << "labelNetworkErrorMsg"
                         << "";
    QTest::newRow("501") << 501 << "agoraConfigFailure"
                         << ""
                         << "labelNetworkErrorMsg"
                         << "";
    QTest::newRow("-333 unreadable") << -333 << "wrongServerResponse"
                                     << ""
                                     << "labelNetworkErrorMsg"
                                     << "";
    QTest::newRow("-3 host not found") << -3 << "httpConnectionFailure"
                                       << "[-3]"
                                       << "labelNetworkErrorMsg"
                                       << "";
}

void TestTeacherLogin::errorTexts()
{
    QFETCH(int, code);
    QFETCH(QString, key);
    QFETCH(QString, suffix);
    QFETCH(QString, label);
    QFETCH(QString, redRow);
    ActionEventLogFiles logs;
    auto *w = makeWindow();
    const QString text = Translatelanguage::instance()->translate(key, 0);
    QVERIFY2(!text.isEmpty(), qPrintable(key)); // every key is in the language file
    const QString expected = text + suffix;
    // errorText() does more than return the text: the same call fills the label, sets the borders
    // and writes the log entry that are checked below.
    QCOMPARE(w->errorText(BaseEntity(code, QStringLiteral("failed"))), expected);
    QCOMPARE(w->findChild<QLabel *>(label)->text(), expected);
    // Both rows are looked at for each code, so a border on the wrong row fails as well as a
    // missing one.
    for (const char *row : {"widget_2", "widget_3"}) {
        const bool red = redRow == QLatin1String(row);
        QCOMPARE(w->findChild<QWidget *>(QLatin1String(row))->styleSheet().contains(QLatin1String("solid red")), red);
    }
    const QStringList actions = logs.actions(QStringLiteral("user_login_failure"));
    // Of the codes listed, -3 alone leaves a login failure in the action log. For the others, the
    // log must hold no such entry.
    if (code == -3) {
        QCOMPARE(actions.size(), 1);
        QVERIFY2(
            actions.first().startsWith(QLatin1String("error|type:2, code:-3, errMsg:")), qPrintable(actions.first()));
    } else {
        QVERIFY(actions.isEmpty());
    }
}

// The column sends says whether a login is expected to be tried, not that a request goes out: a
// row with an errorKey is stopped by the input check first. "broken record, restarted" has sends
// true and userNameEmpty, so no request is expected.
void TestTeacherLogin::readLoginInfo_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<bool>("digestStored");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("restart");
    QTest::addColumn<bool>("sends");
    QTest::addColumn<bool>("rememberChecked");
    QTest::addColumn<bool>("autoChecked");
    QTest::addColumn<QString>("errorKey");
    const QString both = QStringLiteral(R"({"username":"olsen","shouldRememberPassword":1,"shouldAutoLogin":1})");
    // The automatic login is tried without a stored digest, so it ends at the empty password and
    // shows that error instead of sending.
    QTest::newRow("remember 0, auto 1: stops at the password check")
        << QStringLiteral(R"({"username":"olsen","shouldRememberPassword":0,"shouldAutoLogin":1})") << false << true
        << false << false << true << true << "passwordEmpty";
    QTest::newRow("auto login") << both << true << true << false << true << true << true << "";
    QTest::newRow("auto not allowed") << both << true << false << false << false << true << true << "";
    // A restart outweighs the ban on automatic login: the row above differs in the restart flag
    // alone and sends nothing.
    QTest::newRow("auto not allowed, restarted") << both << true << false << true << true << true << true << "";
    // The flags are strings here and must be read like the numbers 1 and 0. The restart logs in
    // although automatic login is off.
    QTest::newRow("auto off, restarted") << QStringLiteral(
        R"({"username":"olsen","shouldRememberPassword":"1","shouldAutoLogin":"0"})")
                                         << true << true << true << true << true << false << "";
    // With no record at all a restart sends nothing and shows no error, and the remember box stays
    // checked. The broken record below leaves both boxes unchecked and ends in an error.
    QTest::newRow("no record, restarted") << QString() << false << true << true << false << true << false << "";
    QTest::newRow("broken record, restarted")
        << QStringLiteral("{not json") << false << true << true << true << false << false << "userNameEmpty";
}

void TestTeacherLogin::readLoginInfo()
{
    QFETCH(QString, record);
    QFETCH(bool, digestStored);
    QFETCH(bool, allowed);
    QFETCH(bool, restart);
    QFETCH(bool, sends);
    QFETCH(bool, rememberChecked);
    QFETCH(bool, autoChecked);
    QFETCH(QString, errorKey);
    // An empty record column means that nothing is written, so the window finds no record rather
    // than an empty one.
    if (!record.isEmpty())
        ConfigFile::setValue(ConfigKeys::kLoginRecord, record, ConfigKeys::kGroupUser);
    if (digestStored)
        RememberedLogin(false).store(m_digest);
    m_restart = restart;

    auto *w = makeWindow(allowed);
    w->readLoginInfo();
    // A broken record still lets the restart try, and the check stops it.
    const bool sent = w->loginFlow()->currentRequest() != nullptr;
    // For "auto login" this is true and an empty key, so a request must exist. For "broken record,
    // restarted" it is true with a key set, so there must be none.
    QCOMPARE(sent, sends && errorKey.isEmpty());
    QCOMPARE(w->findChild<QCheckBox *>(QStringLiteral("chkRememberPassword"))->isChecked(), rememberChecked);
    QCOMPARE(w->findChild<QCheckBox *>(QStringLiteral("chkAutoLogin"))->isChecked(), autoChecked);
    const QString shown = w->findChild<QLabel *>(QStringLiteral("labelNetworkErrorMsg"))->text();
    QCOMPARE(shown, errorKey.isEmpty() ? QString() : Translatelanguage::instance()->translate(errorKey, 0));
    if (errorKey == QLatin1String("passwordEmpty"))
        QVERIFY(w->findChild<QLineEdit *>(QStringLiteral("editPassword"))->text().isEmpty());
}

void TestTeacherLogin::checkBoxCoupling()
{
    RememberedLogin(false).store(m_digest);
    ConfigFile::setValue(ConfigKeys::kLoginRecord,
        QStringLiteral(R"({"username":"olsen","shouldRememberPassword":1,"shouldAutoLogin":0})"),
        ConfigKeys::kGroupUser);
    auto *w = makeWindow(false);
    w->readLoginInfo();
    auto *remember = w->findChild<QCheckBox *>(QStringLiteral("chkRememberPassword"));
    auto *autoLogin = w->findChild<QCheckBox *>(QStringLiteral("chkAutoLogin"));
    auto *password = w->findChild<QLineEdit *>(QStringLiteral("editPassword"));
    QCOMPARE(password->text(), baseloginwidget::kRememberedFiller);

    // The record has already checked the remember box, so this shows that it stays checked when
    // automatic login is switched on.
    autoLogin->setChecked(true);
    QVERIFY(remember->isChecked());
    // Unchecking remember unchecks auto, forgets the digest and drops the filler.
    remember->setChecked(false);
    QVERIFY(!autoLogin->isChecked());
    QVERIFY(password->text().isEmpty());
    QVERIFY(RememberedLogin(false).load().isEmpty());
    // Looks into the fake store itself, so the digest is really removed there and not just no
    // longer returned by load().
    QVERIFY(m_secrets->secrets.isEmpty());
    // Checking remember alone leaves auto as it is.
    remember->setChecked(true);
    QVERIFY(!autoLogin->isChecked());
}

// Covers the four places a digest could end up: with remember on it goes to the secret store, or
// to the settings file if that store isn't available. With remember off it goes to neither.
void TestTeacherLogin::storage_data()
{
    QTest::addColumn<bool>("secretStoreRuns");
    QTest::addColumn<bool>("remember");
    QTest::newRow("secret store, remember") << true << true;
    QTest::newRow("secret store, remember off") << true << false;
    QTest::newRow("no secret store, remember") << false << true;
    QTest::newRow("no secret store, remember off") << false << false;
}

void TestTeacherLogin::storage()
{
    QFETCH(bool, secretStoreRuns);
    QFETCH(bool, remember);
    // Set before the window is made, so the stores that the window creates find the right state
    // from the start.
    m_secrets->available = secretStoreRuns;
    MessageCapture capture;
    auto *w = makeWindow();
    fill(w, QStringLiteral("olsen"), kPassword);
    // The box is changed after typing. The login below still goes through, so unchecking it
    // doesn't take away a password that the user typed.
    w->findChild<QCheckBox *>(QStringLiteral("chkRememberPassword"))->setChecked(remember);
    QVERIFY(loginThrough(w));

    const QString settings = settingsText();
    QVERIFY(!settings.isEmpty());
    QVERIFY2(!settings.contains(kPassword), qPrintable(settings));
    QCOMPARE(settings.contains(m_digest), remember && !secretStoreRuns);
    QCOMPARE(m_secrets->secrets.values().contains(m_digest), remember && secretStoreRuns);
    LoginInfo info;
    QVERIFY(loginInfoFromJson(readStoredLoginRecord(), info));
    // The record never carries a password, not even with remember on; the digest is kept apart
    // from it. The user name is kept in both cases.
    QCOMPARE(info.password, QString());
    QCOMPARE(info.shouldRememberPassword, remember ? 1 : 0);
    QCOMPARE(info.username, QStringLiteral("olsen"));

    const QString log = capture.text();
    // Shows that the capture did receive the login's messages. Without it the two checks for
    // absent text would also pass on an empty log.
    QVERIFY(log.contains(QLatin1String("onLoginFinished")));
    QVERIFY2(!log.contains(kPassword), qPrintable(log));
    QVERIFY2(!log.contains(m_digest), qPrintable(log));
    if (remember) {
        const QString where
            = secretStoreRuns ? QStringLiteral("the fake secret store") : QStringLiteral("the user settings file");
        QVERIFY(capture.contains(QStringLiteral("remembered login kept in ") + where));
    }
}

// A record that holds the password in clear text is converted when it is read: the text leaves the
// settings file and its digest takes over, before any login takes place.
void TestTeacherLogin::clearPasswordRecordRewritten()
{
    // With no secret store the digest goes to the settings file, the same file that must no longer
    // contain the clear password.
    m_secrets->available = false;
    ConfigFile::setValue(ConfigKeys::kLoginRecord,
        QStringLiteral(
            R"({"username":"olsen","password":"pelto-olsen-1","shouldRememberPassword":1,"shouldAutoLogin":0})"),
        ConfigKeys::kGroupUser);
    auto *w = makeWindow(false);
    w->readLoginInfo();
    QVERIFY(!settingsText().contains(kPassword));
    QCOMPARE(RememberedLogin(false).load(), m_digest);
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("editPassword"))->text(), baseloginwidget::kRememberedFiller);
    QVERIFY(loginThrough(w));
    // The digest made from the clear password is what gets sent, the same value as if it had been
    // typed.
    QCOMPARE(m_server->requests(kLoginPath).first().formValue(QStringLiteral("password")), m_digest);

    // Without remember the clear password goes and no digest is kept.
    ConfigFile::setValue(ConfigKeys::kLoginRecord,
        QStringLiteral(R"({"username":"olsen","password":"pelto-olsen-1","shouldRememberPassword":0})"),
        ConfigKeys::kGroupUser);
    auto *other = makeWindow(false);
    other->readLoginInfo();
    QVERIFY(!settingsText().contains(kPassword));
    QVERIFY(RememberedLogin(false).load().isEmpty());
}

void TestTeacherLogin::brokerList_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("brokers");
    // Must be the same list that brokerList() sets before the login. An answer with no list or an
    // empty one leaves it in place; a filled list replaces it.
    const QStringList previous {QStringLiteral("tcp://127.0.0.1:7")};
    QTest::newRow("no list") << loginAnswer({}, false) << previous;
    QTest::newRow("empty list") << loginAnswer(QJsonArray {}) << previous;
    QTest::newRow("new list") << loginAnswer(QJsonArray {QStringLiteral("tcp://127.0.0.1:9")})
                              << QStringList {QStringLiteral("tcp://127.0.0.1:9")};
}

void TestTeacherLogin::brokerList()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, brokers);
    // Set before the login so that "kept" and "replaced" can be told apart: port 7 is the old
    // list, port 9 the new one.
    GlobalDataMgr::instance()->setMqttAddrList({QStringLiteral("tcp://127.0.0.1:7")});
    m_server->reply(kLoginPath, answer);
    auto *w = makeWindow();
    fill(w, QStringLiteral("olsen"), kPassword);
    QVERIFY(loginThrough(w));
    QCOMPARE(GlobalDataMgr::instance()->mqttAddrList(), brokers);
    QCOMPARE(TeacherCurrentUser::instance()->userInfo().id, QStringLiteral("30001"));
    // The client id is built from the id in the answer: "30001" gives "client_teacher_30001".
    QCOMPARE(MqttImSdk::instance()->clientId(), QStringLiteral("client_teacher_30001"));
}

void TestTeacherLogin::secondClickAbortsFirst()
{
    // The delay keeps the first request unanswered while the second click arrives.
    m_server->reply(kLoginPath, HttpCannedAnswer::json(loginAnswer({})).delayed(200));
    QSignalSpy done(SignalQueueMgr::instance(), &SignalQueueMgr::signal_on_login_ok);
    auto *w = makeWindow();
    fill(w, QStringLiteral("olsen"), kPassword);
    auto *button = w->findChild<QPushButton *>(QStringLiteral("btnLogin"));
    QTest::mouseClick(button, Qt::LeftButton);
    // Guarded, because the holder of an aborted request may be deleted while the test still looks
    // at it.
    QPointer<EntityNetworkReplyHolder> first = w->loginFlow()->currentRequest();
    QVERIFY(first);
    QSignalSpy aborted(first.data(), &EntityNetworkReplyHolder::signal_onAbort);
    QTest::mouseClick(button, Qt::LeftButton);
    // The second click has put a new request in place before it returns.
    QVERIFY(w->loginFlow()->currentRequest() != first.data());
    // The deletion counts as an end too, since a deleted holder can't be asked for its signal any
    // more.
    QTRY_VERIFY(aborted.count() == 1 || first.isNull());
    QVERIFY(done.wait(5000));
    // Two clicks give one finished login and one main window; a first request that was still
    // followed up would show here as a second one.
    QCOMPARE(done.count(), 1);
    QCOMPARE(mainWindows(), 1);
}

void TestTeacherLogin::timersAndNetworkPanel()
{
    auto *w = makeWindow();
    QCOMPARE(w->loadingTimer()->interval(), 800);
    QCOMPARE(w->netPanelTimer()->interval(), 500);
    QVERIFY(w->netPanelTimer()->isSingleShot());

    auto *button = w->findChild<QPushButton *>(QStringLiteral("btnLogin"));
    // The slot is called directly, so the test needn't wait for the timer. The dots go from one to
    // three and then start again at one.
    for (const char *text : {"Login .", "Login ..", "Login ...", "Login ."}) {
        w->onLoadingTimerTimeout();
        QCOMPARE(button->text(), QLatin1String(text));
    }

    w->show();
    // Measured after show() and before the panel opens, as the base for both height checks:
    // opening adds 128 pixels and closing takes them off again.
    const int closedHeight = w->height();
    auto *panel = w->findChild<QWidget *>(QStringLiteral("widgetNetLink"));
    auto *lines = w->findChild<NetLinkSetting *>(QStringLiteral("netLinkSetting"));
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnNetlink")), Qt::LeftButton);
    QVERIFY(panel->isVisible());
    QCOMPARE(w->height(), closedHeight + 128);
    QVERIFY(w->netPanelTimer()->isActive());
    // Opening the panel starts just the timer. The line test begins when the timer's slot runs,
    // which the test does by hand next.
    QVERIFY(!lines->isTestStarted());
    lines->slot_updateNetSignalStrength(); // what the timer runs

    QVERIFY(lines->isTestStarted());
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnNetlink")), Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QCOMPARE(w->height(), closedHeight);

    // The login button follows both fields.
    w->findChild<QLineEdit *>(QStringLiteral("editMobile"))->setText(QStringLiteral("  "));
    w->findChild<QLineEdit *>(QStringLiteral("editPassword"))->setText(QStringLiteral("x"));
    // A name made of spaces counts as empty, so the button stays disabled although the password
    // field has text.
    QVERIFY(!button->isEnabled());
    w->findChild<QLineEdit *>(QStringLiteral("editMobile"))->setText(QStringLiteral("olsen"));
    QVERIFY(button->isEnabled());
}

// Missing keys are accepted and give an empty name and zeros. Text that isn't a JSON object is
// refused, and the rows then expect the same empty values.
void TestTeacherLogin::loginInfoReader_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("remember");
    QTest::addColumn<int>("autoLogin");
    QTest::newRow("numbers") << R"({"username":"a","shouldRememberPassword":1,"shouldAutoLogin":0})" << true << "a" << 1
                             << 0;
    QTest::newRow("numeric strings") << R"({"username":"a","shouldRememberPassword":"1","shouldAutoLogin":"1"})" << true
                                     << "a" << 1 << 1;
    // The number is larger than a 32-bit integer can hold, and it must come back digit for digit,
    // without an exponent.
    QTest::newRow("number as name") << R"({"username":15500000001})" << true << "15500000001" << 0 << 0;
    QTest::newRow("missing keys") << "{}" << true << "" << 0 << 0;
    QTest::newRow("not json") << "{" << false << "" << 0 << 0;
    QTest::newRow("array") << "[1]" << false << "" << 0 << 0;
    // The JSON parser would keep the last value and leak the object it dropped.
    QTest::newRow("key twice") << R"({"username":"a","avatarUrl":{},"avatarUrl":{}})" << false << "" << 0 << 0;
}

void TestTeacherLogin::loginInfoReader()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);
    QFETCH(QString, username);
    QFETCH(int, remember);
    QFETCH(int, autoLogin);
    LoginInfo info;
    QCOMPARE(loginInfoFromJson(json, info), ok);
    QCOMPARE(info.username, username);
    QCOMPARE(info.shouldRememberPassword, remember);
    QCOMPARE(info.shouldAutoLogin, autoLogin);

    // Written back compact, keys in alphabetical order.
    QVERIFY(loginInfoToJson(info).startsWith(QLatin1String("{\"avatarUrl\":")));
}

void TestTeacherLogin::helpSaysWhenNoPageOpened_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << true;
    QTest::newRow("no browser") << false;
}

// The help button opens the develop server's page; when nothing can open it, a box says so and
// names the address.
void TestTeacherLogin::helpSaysWhenNoPageOpened()
{
    QFETCH(bool, opens);
    QList<QUrl> asked;
    // Both handlers hold references to local variables of this function, so neither may stay
    // installed after it returns.
    setLoginUrlOpener([&asked, opens](const QUrl &url) {
        asked << url;
        return opens;
    });
    QList<MessageBoxGate::Request> boxes;
    MessageBoxGate::setHandler([&boxes](const MessageBoxGate::Request &request) {
        boxes << request;
        return QMessageBox::Ok;
    });
    teacherloginwidget *w = makeWindow(false);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("pushButtonHelp")), Qt::LeftButton);
    // Put back before the first check, because a failing QCOMPARE leaves the function at once and
    // would skip these lines.
    setLoginUrlOpener([](const QUrl &) { return true; });
    MessageBoxGate::setHandler(nullptr);

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().toString(), devApiServer() + QStringLiteral("/Web/Index/faq"));
    // A page that opened needs no box. Otherwise there is exactly one, and its text contains the
    // address that was tried.
    QCOMPARE(boxes.size(), opens ? 0 : 1);
    if (!opens)
        QVERIFY(boxes.first().text.contains(asked.first().toString()));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included here,
// after the class.
PELTO_QTEST_MAIN(TestTeacherLogin)
#include "tst_teacherlogin.moc"
