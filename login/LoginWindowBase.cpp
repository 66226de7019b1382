/*
 * Drives a login window from the stored record to the main window, for the student and the teacher
 * role. setFormParts must come first, since the other form methods work on the widgets it hands
 * over. readLoginInfo fills the form and may start a login; LoginFlow then reports through the
 * slots, and success writes the record and closes the window. A remembered password is known only
 * by its digest, held in m_rememberedDigest while the field shows the filler. The register and
 * reset dialogs take this window's place and may come back with a phone number and password to
 * sign in with.
 */
#include "login/LoginWindowBase.h"

#include "login/WidgetRegister.h"
#include "login/WidgetResetPassword.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/DottingLog.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "core/WorkThread.h"
#include "device/NetLinkSetting.h"
#include "login/LoginInfo.h"
#include "login/LoginUrlOpener.h"
#include "login/RememberedLogin.h"
#include "net/ApiHost.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"
#include "session/LoginFlow.h"
#include "session/StudentCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "widgets/PopupPlacement.h"
#include "widgets/WebPageOpener.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

// What the user put in place of the remembered filler: the text without the filler's bullets still
// standing before and after the edit. Select-all and type, paste over it, Backspace, Delete and a
// cut all leave only the new text.
QString textOverFiller(const QString &text, const QString &filler)
{
    // An "a" typed after the third of eight bullets gives head 3 and tail 5, which leaves "a".
    int head = 0;
    while (head < text.size() && head < filler.size() && text.at(head) == filler.at(head))
        ++head;
    // The tail may not reach into the head, or bullets would be counted twice. After a Backspace
    // seven bullets remain: head is 7, tail stays 0 and the result is empty.
    int tail = 0;
    while (tail < text.size() - head && tail < filler.size() - head
        && text.at(text.size() - 1 - tail) == filler.at(filler.size() - 1 - tail))
        ++tail;
    return text.mid(head, text.size() - head - tail);
}

} // namespace

// Stands in the password field for a password that is not known here. It has this meaning only
// while m_rememberedDigest is set.
const QString LoginWindowBase::kRememberedFiller = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

LoginWindowBase::LoginWindowBase(Hooks hooks, QWidget *parent)
    : BaseMainWidget(parent)
    , m_hooks(std::move(hooks))
    , m_remembered(std::make_unique<RememberedLogin>(isStudentRole()))
{
    // The messaging client starts again for the user who logged in.
    m_flow = new LoginFlow(
        isStudentRole() ? LoginFlow::Role::Student : LoginFlow::Role::Teacher,
        [](const QString &uid) {
            MqttImSdk::instance()->destroyClient();
            MqttImSdk::instance()->init(uid);
        },
        this);
    connect(m_flow, &LoginFlow::signal_started, this, &LoginWindowBase::slot_onWebLoginStart);
    connect(m_flow, &LoginFlow::signal_succeeded, this, &LoginWindowBase::slot_onWebLoginSuccess);
    connect(m_flow, &LoginFlow::signal_failed, this, &LoginWindowBase::slot_onWebLoginFailure);
    connect(m_flow, &LoginFlow::signal_aborted, this, &LoginWindowBase::slot_onWebLoginAbort);
}

LoginWindowBase::~LoginWindowBase() = default;

bool LoginWindowBase::isAppRestart() const
{
    // A hook that was not set counts as no restart.
    return m_hooks.restartQuery && m_hooks.restartQuery();
}

void LoginWindowBase::clearAppRestart() const
{
    if (m_hooks.restartClear)
        m_hooks.restartClear();
}

void LoginWindowBase::setShouldAutoLogin(bool value)
{
    qInfo("autologin：setShouldAutoLogin value:%d", value ? 1 : 0);
    m_autoLoginAllowed = value;
}

void LoginWindowBase::setFormParts(const FormParts &parts)
{
    m_fields = parts;
    // textEdited fires for the user's edits but not for setText, so placing the filler from code
    // does not end the remembered login.
    connect(m_fields.password, &QLineEdit::textEdited, this, &LoginWindowBase::onPasswordEdited);
}

void LoginWindowBase::fixClosedPanelSize()
{
    // Takes off the same height that on_btnNetlink_clicked adds when the panel opens, so the two
    // must change together.
    setFixedSize(sizeHint().width(), height() - m_netPanelHeight - 28);
}

// Call after setFormParts, since the connections need its widgets. The timers are only prepared
// here: a login starts the first and opening the network panel starts the second.
void LoginWindowBase::initForm()
{
    connect(m_fields.userName, &QLineEdit::returnPressed, this, &LoginWindowBase::slot_edit_returnPressed);
    connect(m_fields.password, &QLineEdit::returnPressed, this, &LoginWindowBase::slot_edit_returnPressed);
    m_loadingTimer = new QTimer(this);
    m_loadingTimer->setInterval(kLoadingIntervalMs);
    connect(m_loadingTimer, &QTimer::timeout, this, &LoginWindowBase::onLoadingTimerTimeout);
    m_netPanelTimer = new QTimer(this);
    m_netPanelTimer->setSingleShot(true);
    m_netPanelTimer->setInterval(kNetPanelDelayMs);
    connect(m_netPanelTimer, &QTimer::timeout, m_fields.netLines, &NetLinkSetting::slot_updateNetSignalStrength);
}

QString LoginWindowBase::passwordDigest(const QString &password) const
{
    // The filler stands for the stored digest and must not be hashed itself. Without a remembered
    // digest, eight typed bullets are hashed like any other password.
    if (!m_rememberedDigest.isEmpty() && password == kRememberedFiller)
        return m_rememberedDigest;
    return md5Hex(password);
}

void LoginWindowBase::onPasswordEdited(const QString &text)
{
    // Without a digest the text is the user's own. A field that currently holds something other
    // than a password is left alone too.
    if (m_rememberedDigest.isEmpty() || !passwordFieldHoldsPassword())
        return;
    // Any edit ends the remembered login: what is left is what the user typed, wherever the old
    // text went.
    m_rememberedDigest.clear();
    // With the digest gone, further edits return at the check above and the typed text is no
    // longer trimmed.
    m_fields.password->setText(textOverFiller(text, kRememberedFiller));
}

void LoginWindowBase::dropRememberedFiller()
{
    if (m_rememberedDigest.isEmpty())
        return;
    m_rememberedDigest.clear();
    // Only an untouched filler is cleared; a password the user has typed stays.
    if (passwordFieldHoldsPassword() && m_fields.password->text() == kRememberedFiller)
        m_fields.password->clear();
}

void LoginWindowBase::on_chkAutoLogin_stateChanged(int state)
{
    // Together with rememberChanged this keeps the rule that automatic login implies remembering:
    // ticking this box ticks the other, and unticking the other unticks this one.
    if (state == Qt::Checked)
        m_fields.remember->setChecked(true);
}

void LoginWindowBase::on_chkRememberPassword_stateChanged(int state)
{
    rememberChanged(state);
}

void LoginWindowBase::rememberChanged(int state)
{
    if (state == Qt::Checked)
        return;
    m_fields.autoLogin->setChecked(false);
    // Not remembering means keeping no credential at all.
    m_remembered->forget();
    dropRememberedFiller();
}

// Rewrites a record that still holds a password, fills the form and only then decides on a login,
// because loginFromRecord and loginAfterRestart follow a filled form.
void LoginWindowBase::readLoginInfo()
{
    qInfo("readLoginInfo");
    const QString json = readStoredLoginRecord();
    if (json.isEmpty()) {
        qWarning("no jsonLoginInfo");
        return;
    }
    LoginInfo info;
    // A text that is no JSON object leaves info at its defaults, so the user name is empty and
    // both boxes are set to unticked.
    loginInfoFromJson(json, info);

    if (!info.password.isEmpty()) {
        // A record from an older version kept the password itself: keep at most its digest.
        qWarning("readLoginInfo: the record holds a password, rewriting it without");
        // Stored before the load further down, so the digest made here already serves this start.
        if (info.shouldRememberPassword == 1)
            m_remembered->store(md5Hex(info.password.trimmed()));
        info.password.clear();
        writeStoredLoginRecord(info);
    }

    m_fields.userName->setText(info.username);
    m_fields.remember->setChecked(info.shouldRememberPassword == 1);
    m_fields.autoLogin->setChecked(info.shouldAutoLogin == 1);
    if (info.shouldRememberPassword == 1) {
        const QString digest = m_remembered->load();
        // Without a stored digest the field gets no filler, even though the remember box is
        // ticked.
        if (!digest.isEmpty()) {
            m_fields.password->setText(kRememberedFiller);
            m_rememberedDigest = digest;
        }
    }

    // Needs both the permission set through setShouldAutoLogin and the stored wish. When either is
    // absent, a restart may still sign in by its own way, so at most one login starts here.
    if (m_autoLoginAllowed && info.shouldAutoLogin != 0) {
        qInfo("autologin:reason:really autologin");
        loginFromRecord();
    } else if (isAppRestart()) {
        qInfo("autologin:reason:app restart");
        loginAfterRestart();
    }
}

// Runs after a successful login. The record and the digest are kept apart, and the digest is
// stored, kept or forgotten before the new record is written.
void LoginWindowBase::writeLoginInfo()
{
    qInfo("writeLoginInfo");
    LoginInfo info;
    info.username = m_fields.userName->text().trimmed();
    info.password.clear();
    info.shouldRememberPassword = m_fields.remember->isChecked() ? 1 : 0;
    info.shouldAutoLogin = m_fields.autoLogin->isChecked() ? 1 : 0;
    // Taken from the current user and not from the form, so the user data must be in place before
    // this call.
    info.avatarUrl = StudentCurrentUser::instance()->userInfo().avatar;
    if (info.shouldRememberPassword == 0) {
        m_remembered->forget();
    } else if (!m_sentDigest.isEmpty()) {
        m_remembered->store(m_sentDigest);
    } else {
        // A login without password (SMS code, restart) keeps the digest only for the user it belongs to.
        LoginInfo previous;
        const QString json = readStoredLoginRecord();
        // The old record must be read before it is overwritten below, or the name would be
        // compared with itself. If it names user A and B has now signed in, A's digest is dropped;
        // a missing or unreadable record drops it too.
        if (json.isEmpty() || !loginInfoFromJson(json, previous) || previous.username != info.username) {
            qInfo("writeLoginInfo: another user, the remembered password goes");
            m_remembered->forget();
        }
    }
    writeStoredLoginRecord(info);
}

QString LoginWindowBase::uiText(const QString &key)
{
    return Translatelanguage::instance()->translate(key, 0);
}

void LoginWindowBase::writeLoginEvent(const QString &fragment)
{
    DottingLog::instance()->write(fragment);
}

// Known codes get their own text. The rest are logged with the network error text and shown to the
// user with the number in brackets.
QString LoginWindowBase::loginErrorText(const BaseEntity &failure)
{
    switch (failure.errorCode) {
    case 404:
        return uiText(QStringLiteral("userNotExist"));
    case 410:
        return uiText(QStringLiteral("wrongPassword"));
    case 500:
        return uiText(QStringLiteral("agoraCertificationFailure"));
    case 501:
        return uiText(QStringLiteral("agoraConfigFailure"));
    case -333:
        return uiText(QStringLiteral("wrongServerResponse"));
    default:
        break;
    }
    // The code is negated for the lookup: -3 is looked up as 3, while the user sees "[-3]".
    ActionLog::instance()->actionError(QStringLiteral("user_login_failure"),
        QStringLiteral("type:2, code:%1, errMsg:%2").arg(failure.errorCode).arg(networkErrorText(-failure.errorCode)));
    return uiText(QStringLiteral("httpConnectionFailure")) + QStringLiteral("[%1]").arg(failure.errorCode);
}

void LoginWindowBase::openLoginHelp(QWidget *boxParent)
{
    const QString url = getHelpUrl();
    const bool opened = openLoginUrl(QUrl(url));
    qInfo("open help button is code:%d", opened ? 1 : 0);
    qInfo("url:%s", qUtf8Printable(url));
    ActionLog::instance()->actionClick(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
    // When the browser did not open, the user is told about the address instead of seeing nothing
    // happen.
    if (!opened)
        WebPageOpener::tellNotOpened(url, boxParent);
}

void LoginWindowBase::openHelp()
{
    openLoginHelp(this);
}

void LoginWindowBase::on_pushButtonHelp_clicked()
{
    openHelp();
}

void LoginWindowBase::slot_edit_returnPressed()
{
    qInfo("autologin:reason：slot_edit_returnPressed");
    loginFromRecord();
}

void LoginWindowBase::slot_onWebLoginStart()
{
    showLoading();
}

void LoginWindowBase::showLoading()
{
    // The check allows a call before initForm has made the timer. Starting a running timer
    // restarts its interval.
    if (m_loadingTimer)
        m_loadingTimer->start(kLoadingIntervalMs);
}

void LoginWindowBase::leaveLoading()
{
    qInfo("onLoginFinished");
    if (m_loadingTimer)
        m_loadingTimer->stop();
}

void LoginWindowBase::onLoadingTimerTimeout()
{
    ++m_loadingDots;
    showLoadingDots(m_loadingDots);
    // Reset after the display, so the tick after 3 shows 1 again.
    if (m_loadingDots >= 3)
        m_loadingDots = 0;
}

// The order matters: loginSucceeded runs before the record is written, and the main window is
// opened before this one closes.
void LoginWindowBase::slot_onWebLoginSuccess()
{
    loginSucceeded();
    WorkThread::instance()->post([] { qInfo("testThread"); });
    writeLoginInfo();
    emit SignalQueueMgr::instance()->signalOnLoginOk();
    jumpToMainWidget();
    close();
}

void LoginWindowBase::slot_onWebLoginFailure(const BaseEntity &failure)
{
    // errorText is asked first because the log entry carries the same text.
    const QString text = errorText(failure);
    ActionLog::instance()->actionError(QStringLiteral("user_login_failure"),
        QStringLiteral("type:2, code:%1, errMsg:%2").arg(failure.errorCode).arg(text));
    loginFailed();
}

void LoginWindowBase::slot_onWebLoginAbort()
{
    // An abort ends the loading display without an error text or a failure entry in the action
    // log.
    leaveLoading();
}

void LoginWindowBase::cancelLogin(const QString &slotName)
{
    ActionLog::instance()->actionClick(QStringLiteral("login_cancel"), QStringLiteral("{%1}").arg(slotName));
    qInfo("%s", qUtf8Printable(slotName));
    // Only asks the flow to stop; the loading display is not touched here.
    m_flow->cancel();
}

void LoginWindowBase::on_closePushButton_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void LoginWindowBase::on_closePushButtonLoading_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void LoginWindowBase::on_btnNetlink_clicked()
{
    // Read before the panel changes, since the arrow, the height and the branch below all depend
    // on the old state.
    const bool wasVisible = m_fields.netPanel->isVisible();
    setNetArrow(wasVisible);
    if (wasVisible) {
        m_fields.netPanel->hide();
        // Must mirror the height added on opening, or the window would drift in size with each
        // click.
        setFixedHeight(height() - m_netPanelHeight - 28);
        return;
    }
    m_fields.netPanel->show();
    setFixedHeight(height() + m_netPanelHeight + 28);
    // The signal update is started after a delay, and only when no test has been started yet.
    if (!m_fields.netLines->isTestStarted() && m_netPanelTimer)
        m_netPanelTimer->start();
}

void LoginWindowBase::closeEvent(QCloseEvent *event)
{
    // The network test widget is closed along with the window, before the base class handles the
    // event.
    m_fields.netLines->close();
    BaseMainWidget::closeEvent(event);
}

// Paints the white card first, then the background picture down to the end of the card widget, and
// the shadow rings last.
void LoginWindowBase::paintEvent(QPaintEvent *)
{
    const QPixmap background = cardBackground();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The margin of 5 on each side leaves room for the rings drawn below.
    painter.drawRoundedRect(QRectF(5, 5, width() - 10, height() - 10), 18, 18);

    const int backgroundHeight = m_fields.card->y() + m_fields.card->height() - 2;
    painter.drawPixmap(QRect(5, 5, width() - 10, backgroundHeight), background);

    painter.setBrush(Qt::NoBrush);
    const int radius = shadowRadius();
    for (int i = 0; i < 5; ++i) {
        QColor colour(20, 20, 20);
        // The rings fade outwards: alpha is 110, 65, 46, 32 and 20 for i from 0 to 4. Each is one
        // pixel larger on every side, and the last starts at 1, still inside the window.
        colour.setAlpha(static_cast<int>(110 - std::sqrt(static_cast<double>(i)) * 45));
        painter.setPen(colour);
        painter.drawRoundedRect(QRectF(5 - i, 5 - i, width() - 10 + 2 * i, height() - 10 + 2 * i), radius, radius);
    }
}

void LoginWindowBase::openRegister()
{
    beforeDialog();
    // Removes a dialog left from an earlier opening, so two never stand side by side; deleting
    // null does nothing.
    delete m_register.data();
    m_register = new WidgetRegister;
    m_register->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_register, &WidgetRegister::signal_returnLogin, this, &LoginWindowBase::slot_returnLoginFromRegister);
    connect(m_register, &WidgetRegister::signal_closeWidget, this, &LoginWindowBase::slot_closeRegister);
    // Placed over this window while it is still shown, then this one goes.
    m_register->showOver(this);
    hide();
}

void LoginWindowBase::on_btnForgot_clicked()
{
    beforeDialog();
    // Only the student role uses the reset dialog built here; the other role goes to
    // openForgotPassword and this window is not hidden here.
    if (!isStudentRole()) {
        openForgotPassword();
        return;
    }
    delete m_resetPassword.data();
    m_resetPassword = new WidgetResetPassword;
    m_resetPassword->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_resetPassword, &WidgetResetPassword::signal_returnLogin, this,
        &LoginWindowBase::slot_returnLoginFromResetPassword);
    connect(m_resetPassword, &WidgetResetPassword::signal_closeWidget, this, &LoginWindowBase::slot_closeRestPassword);
    // As in openRegister, the dialog is placed while this window is still shown.
    m_resetPassword->showOver(this);
    hide();
}

// Shared way back from both dialogs. This window is positioned while the dialog is still visible,
// then the two swap places.
void LoginWindowBase::returnFromDialog(QWidget *dialog, const QString &phone, const QString &password)
{
    beforeDialog();
    PopupPlacement::centreOverWindow(this, dialog);
    // Hidden and not closed, so WA_DeleteOnClose does not take effect here; the next opening
    // deletes the dialog.
    dialog->hide();
    showNormal();
    // With either value empty the user only came back, and the form stays as it was.
    if (phone.isEmpty() || password.isEmpty())
        return;
    // The dialog hands a password: sign in with it.
    prepareDialogLogin();
    // setText does not fire textEdited, so the remembered digest has to be dropped by hand before
    // the new password goes in.
    dropRememberedFiller();
    m_fields.userName->setText(phone);
    m_fields.password->setText(password);
    loginFromRecord();
}

void LoginWindowBase::slot_returnLoginFromRegister(const QString &phone, const QString &password)
{
    // Without a dialog there is no window to take the place of, so the signal is ignored.
    if (m_register)
        returnFromDialog(m_register, phone, password);
}

void LoginWindowBase::slot_closeRegister()
{
    closeWithDialog(m_register);
}

void LoginWindowBase::slot_returnLoginFromResetPassword(const QString &phone, const QString &password)
{
    if (m_resetPassword)
        returnFromDialog(m_resetPassword, phone, password);
}

void LoginWindowBase::slot_closeRestPassword()
{
    closeWithDialog(m_resetPassword);
}
