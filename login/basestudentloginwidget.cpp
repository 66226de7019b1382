/*
 * Signs a student in by password, by SMS code or on a kept session, using one form whose password
 * field also takes the SMS code. In SMS mode a picture code goes out with the send-code request,
 * and its success starts a countdown that locks the send button. A newer picture or SMS request
 * cuts off the one before it. Login results end in loginSucceeded() or loginFailed(), which both
 * leave the loading page. init() has to follow construction, as it connects the fields and the
 * countdown timer.
 */
#include "login/basestudentloginwidget.h"

#include "ui_studentnewloginwidget.h"

#include "core/BuiltinSettings.h"
#include "core/DevConfig.h"
#include "core/LogMask.h"
#include "device/NetLinkSetting.h"
#include "home/CourseMainWidget.h"
#include "home/StudentHomePage.h"
#include "login/LineEditWithIcon.h"
#include "login/PlaceholderLook.h"
#include "login/VerifyCode.h"
#include "net/ApiHost.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "session/LoginFlow.h"
#include "widgets/StyleSheetHelper.h"
#include "widgets/StyleSheetUtil.h"

#include <QApplication>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

const QString kDayColour = QStringLiteral("#616D2C");
const QString kNightColour = QStringLiteral("#3F817E");
const QString kSendCodeText = QStringLiteral("发送验证码");
// The placeholder takes the seconds left, so 60 gives "60s后重新获取".
const QString kCountDownText = QStringLiteral("%1s后重新获取");
// The phone field fills its 48-pixel row in both modes: its rounded box is 48 high, and a row that
// cuts it hides its frame.
// The mobile box keeps 20 px inside its edges: placed and sized so that its edit lines up with the
// password field below it (x 26, 268 wide in the 320 px row).
const QPoint kMobileFieldPos(6, 0);
// With 20 px kept inside each edge, the edit starts at 6 + 20 = 26 and is 308 - 40 = 268 wide. The
// box ends at 6 + 308 = 314, which leaves 6 px on the right as on the left.
const int kMobileFieldWidth = 308;

// Day and night choices in this class take the hour from here, so they all follow the clock of
// StyleSheetHelper.
int localHour()
{
    return StyleSheetHelper::localTime().hour();
}

} // namespace

basestudentloginwidget::basestudentloginwidget(Hooks hooks, QWidget *parent)
    : LoginWindowBase(std::move(hooks), parent)
    , ui(std::make_unique<Ui::studentnewloginwidget>())
{
    ui->setupUi(this);
    setFormParts({ui->editMobile->lineEdit(), ui->editPassword, ui->chkRememberPassword, ui->chkAutoLogin,
        ui->widgetLogin, ui->widgetNetLink, ui->netLinkSetting});
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    fixClosedPanelSize();

    // Set before the first paint, because cardBackground() chooses its picture by this flag.
    m_isDay = StyleSheetHelper::isDayHour(localHour());
    StyleSheetHelper::instance()->init();

    ui->labelMobileErrorMsg->clear();
    ui->label_warning->hide();
    ui->chkRememberPassword->setChecked(true);
    ui->widgetNetLink->hide();
    ui->widget_6->hide();
    ui->widget_7->hide();
    keepPlaceholderLighter(ui->editPassword);
    keepPlaceholderLighter(ui->editImageVerify);

    // The timer is only prepared here. It starts in startCodeCountDown(), and its ticks reach the
    // slot once init() has connected it.
    m_sendCodeTimer = new QTimer(this);
    m_sendCodeTimer->setInterval(kCountDownStepMs);
}

basestudentloginwidget::~basestudentloginwidget()
{
    qInfo("network reply:basestudentloginwidget dies");
}

void basestudentloginwidget::init()
{
    // Stored before setNetArrow() runs below, which picks the arrow pictures by this hour. Both
    // arrows so stay in one set even if day turns to night while the window is open.
    m_initHour = localHour();
    initForm();

    QLineEdit *mobile = ui->editMobile->lineEdit();
    if (isStudentRole()) {
        // Up to eleven digits pass, and none at all is valid too, so the user can clear the field.
        mobile->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,11}")), ui->editMobile));
    }
    ui->editMobile->hideIcon();
    ui->editMobile->setFixedWidth(kMobileFieldWidth);
    ui->editMobile->setFontSize(14);
    mobile->setPlaceholderText(uiText(QStringLiteral("loginUsernameHint")));
    ui->editMobile->setTextColor(QStringLiteral("#4A4A4A"));
    ui->editMobile->move(kMobileFieldPos);
    ui->editPassword->setEchoMode(QLineEdit::Password);
    ui->editPassword->setPlaceholderText(uiText(QStringLiteral("loginPasswordHint")));

    connect(mobile, &QLineEdit::textChanged, this, &basestudentloginwidget::slot_textChanged_editMobile);
    connect(ui->editPassword, &QLineEdit::textChanged, this, &basestudentloginwidget::slot_textChanged_editPassword);

    setNetArrow(true);
    // The picture's request goes out from the event loop: the window is shown first, not after the
    // network stack's first request has been set up.
    QTimer::singleShot(0, this, &basestudentloginwidget::getVerifyCode);
    connect(m_sendCodeTimer, &QTimer::timeout, this, &basestudentloginwidget::slot_onBtnVerifyCode_update);
}

// Sets a message on the error label and also returns one. on_btnLogin_clicked() then shows the
// returned text in the same label, so that is the one left standing.
QString basestudentloginwidget::checkInput(const QString &userName, const QString &password)
{
    if (userName.isEmpty()) {
        ui->labelMobileErrorMsg->setText(QStringLiteral("手机号码错误或为空!"));
        ui->label_warning->show();
        return uiText(QStringLiteral("userNameEmpty"));
    }
    if (password.isEmpty()) {
        ui->labelMobileErrorMsg->setText(QStringLiteral("用户密码码错误或为空!"));
        ui->label_warning->show();
        return uiText(QStringLiteral("passwordEmpty"));
    }
    return QString();
}

void basestudentloginwidget::showError(const QString &text)
{
    ui->labelMobileErrorMsg->setText(text);
    ui->label_warning->show();
}

// The sheet is set on the application, so the other windows change their look with it.
void basestudentloginwidget::updateSkin(bool)
{
    // Decided by the hour now, whatever the caller thought.
    qApp->setStyleSheet(
        StyleSheetHelper::readSheet(StyleSheetHelper::dayNightSheetPath(StyleSheetHelper::isDayHour(localHour()))));
}

void basestudentloginwidget::updateSkinTimeout() { }

// Repaints only when day has turned to night or back since the last check; further calls in the
// same half change nothing on this window. m_isDay has to be updated before update(), since the
// paint reads it.
void basestudentloginwidget::checkDayNight()
{
    StyleSheetHelper::instance()->refreshDayNight();
    const bool day = StyleSheetHelper::isDayHour(localHour());
    if (day != m_isDay) {
        m_isDay = day;
        update();
    }
}

void basestudentloginwidget::on_btnLoginMode_clicked()
{
    checkDayNight();
    m_isSmsMode = !m_isSmsMode;
    if (m_isSmsMode) {
        ui->widget_6->show();
        ui->widget_7->show();
        ui->editPassword->setPlaceholderText(QStringLiteral("输入验证码"));
        // The password must be stashed before the field is cleared, because the same field takes
        // the SMS code from here on.
        m_stashedPassword = ui->editPassword->text();
        ui->editPassword->clear();
        // The SMS code is shown as typed; the way back to password mode hides the text again.
        ui->editPassword->setEchoMode(QLineEdit::Normal);
        ui->btnLoginMode->setText(QStringLiteral("密码登录     "));
        ui->editMobile->move(kMobileFieldPos);
        writeLoginEvent(
            QStringLiteral("\"event_id\":410,\"event_name\":\"change_login_mode\",\"attribute\":{\"mode\":\"2\"}"));
        return;
    }
    ui->widget_6->hide();
    ui->widget_7->hide();
    ui->editPassword->setPlaceholderText(QStringLiteral("输入密码"));
    // Drops the SMS code first, so that it cannot be taken for a password when there is nothing to
    // put back.
    ui->editPassword->clear();
    // The password returns only if the remember box is ticked at this moment. The stash is emptied
    // in either case, so no second copy of it stays behind.
    if (ui->chkRememberPassword->isChecked())
        ui->editPassword->setText(m_stashedPassword);
    m_stashedPassword.clear();
    ui->editPassword->setEchoMode(QLineEdit::Password);
    ui->btnLoginMode->setText(QStringLiteral("验证码登录  "));
    ui->editMobile->move(kMobileFieldPos);
    // The event carries mode 1 for the return to password login and mode 2 for the change to SMS
    // login.
    writeLoginEvent(
        QStringLiteral("\"event_id\":410,\"event_name\":\"change_login_mode\",\"attribute\":{\"mode\":\"1\"}"));
}

// Runs the same steps as a press, so it reads the form's fields and follows the mode the form is
// in.
void basestudentloginwidget::loginFromRecord()
{
    on_btnLogin_clicked();
}

void basestudentloginwidget::loginAfterRestart()
{
    qInfo("autologin:on the kept session");
    ui->labelMobileErrorMsg->clear();
    ui->label_warning->hide();
    // Set before the login starts, so that a failure arriving at once is already treated by
    // loginFailed() as one of the kept session.
    m_keptSessionSignIn = true;
    // No password was typed for this sign-in, so a digest left by an earlier attempt must not
    // stay.
    setSentDigest(QString());
    loginFlow()->loginWithSavedSession();
}

void basestudentloginwidget::on_btnLogin_clicked()
{
    qInfo("autologin:on_btnLogin_clicked");
    ui->labelMobileErrorMsg->clear();
    ui->label_warning->hide();

    // What the user typed is what signs in, also while a restart or a web launch waits for a sign-in.
    m_keptSessionSignIn = false;
    // Only the SMS code is handed to the login flow. The picture code is merely required to be
    // present here; its text is read when the SMS code is requested.
    if (m_isSmsMode) {
        if (ui->editImageVerify->text().isEmpty()) {
            showError(QStringLiteral("图片验证码为空!"));
            return;
        }
        if (ui->editPassword->text().isEmpty()) {
            showError(QStringLiteral("验证码为空!"));
            return;
        }
        // An SMS login has no password, so the digest of an earlier password attempt is wiped.
        setSentDigest(QString());
        loginFlow()->loginBySmsCode(ui->editPassword->text());
        return;
    }
    const QString userName = ui->editMobile->text();
    const QString password = ui->editPassword->text();
    const QString check = checkInput(userName, password);
    if (!check.isEmpty()) {
        qCritical("checkInput failed.errorMsg:%s", qUtf8Printable(check));
        showError(check);
        return;
    }
    ui->label_warning->hide();
    // The login flow receives the digest and not the typed password.
    const QString digest = passwordDigest(password);
    setSentDigest(digest);
    loginFlow()->loginWithDigest(userName, digest);
}

// Page 1 of the stacked widget is the loading page and page 0 the form; leaveLoading() turns back
// to page 0.
void basestudentloginwidget::showLoading()
{
    ui->stackedWidget->setCurrentIndex(1);
    LoginWindowBase::showLoading();
}

// With the loading text "拼命加载中" and three dots the label reads "拼命加载中...".
void basestudentloginwidget::showLoadingDots(int dots)
{
    ui->labelLoading->setText(QStringLiteral("%1%2").arg(loadingText(), QString(dots, QLatin1Char('.'))));
}

// Shared by success and failure. The timer may be null, hence the test before stopping it.
void basestudentloginwidget::leaveLoading()
{
    qInfo("onLoginFinished");
    ui->stackedWidget->setCurrentIndex(0);
    if (loadingTimer())
        loadingTimer()->stop();
}

// The countdown ends with the login, so the timer does not go on ticking and the send button is
// back in its normal state.
void basestudentloginwidget::loginSucceeded()
{
    stopCodeCountDown();
    leaveLoading();
}

// A failed SMS login also fetches a new picture. The kept-session flag is cleared on the first
// failure, so a later failure of a typed login does not touch the restart state again.
void basestudentloginwidget::loginFailed()
{
    if (m_isSmsMode)
        getVerifyCode();
    leaveLoading();
    if (m_keptSessionSignIn) {
        // A failed sign-in on the kept session ends the sign-in by itself: the form waits for a typed
        // one (a web launch's class is still entered after it).
        m_keptSessionSignIn = false;
        clearAppRestart();
        writeLoginEvent(QStringLiteral("\"event_id\":416,\"event_name\":\"user_get_login_info_failure\""));
    }
}

// Unlike the form with three error places, this one has a single label, so the error code does not
// change where the text goes.
QString basestudentloginwidget::errorText(const BaseEntity &failure)
{
    const QString text = loginErrorText(failure);
    showError(text);
    return text;
}

void basestudentloginwidget::on_btnCancelLoginStu_clicked()
{
    cancelLogin(QStringLiteral("on_btnCancelLoginStu_clicked"));
}

void basestudentloginwidget::slot_textChanged_editMobile(const QString &) { }

void basestudentloginwidget::slot_textChanged_editPassword(const QString &) { }

void basestudentloginwidget::on_btnSendVerifyCodeReq_clicked()
{
    // The number is trimmed before the check, and the trimmed form is also what the request sends.
    const QString phone = ui->editMobile->text().trimmed();
    const QString pictureCode = ui->editImageVerify->text();
    if (phone.isEmpty() || !isMobileNumber(phone)) {
        showError(QStringLiteral("手机号错误!"));
        return;
    }
    if (pictureCode.isEmpty()) {
        showError(QStringLiteral("请输入正确的图片验证码!"));
        return;
    }
    if (m_smsCodeHolder) {
        // One send-code request at a time: an older answer must not act after a newer one was sent.
        qInfo("abort the running send-code request");
        // The member is cleared and the signals are cut before abort(), so a failure reported by
        // the abort cannot reach the slot, show an error and fetch another picture. deleteLater()
        // leaves the deletion to the event loop, in case the holder is still on the call stack.
        EntityNetworkReplyHolder *old = m_smsCodeHolder;
        m_smsCodeHolder = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->abort();
        old->deleteLater();
    }
    EntityNetworkReplyHolder *holder = StudentApis::instance()->sendVerificationCode4Login(this, phone, pictureCode);
    // The member is a QPointer: once the holder is destroyed it reads as null, and the test above
    // does not touch a dead object.
    m_smsCodeHolder = holder;
    if (!holder) {
        // A request that could not be created takes the normal failure route, so a new picture is
        // fetched here as well.
        slot_onFailure_reqSmsCode(BaseEntity(-333, QString()));
        return;
    }
    holder->setAutoDelete(true);
    connect(holder, &EntityNetworkReplyHolder::signal_onStart, this, &basestudentloginwidget::slot_onStart_reqSmsCode);
    connect(
        holder, &EntityNetworkReplyHolder::signal_onSuccess, this, &basestudentloginwidget::slot_onSuccess_reqSmsCode);
    connect(
        holder, &EntityNetworkReplyHolder::signal_onFailure, this, &basestudentloginwidget::slot_onFailure_reqSmsCode);
}

void basestudentloginwidget::slot_onStart_reqSmsCode()
{
    qInfo("verify_code_login: slot_onStart_reqSmsCode");
}

void basestudentloginwidget::slot_onSuccess_reqSmsCode(const QString &response)
{
    // The answer passes through maskSecrets() before it is logged; keep that step if the message
    // changes.
    qInfo().noquote()
        << QStringLiteral("verify_code_login: slot_onSuccess_reqSmsCode, response:%1").arg(maskSecrets(response));
    ui->labelMobileErrorMsg->clear();
    ui->label_warning->hide();
    // The countdown starts on success and not on the press, so after a failure the button stays
    // usable.
    startCodeCountDown();
}

void basestudentloginwidget::slot_onFailure_reqSmsCode(const BaseEntity &failure)
{
    qCritical().noquote() << QStringLiteral("verify_code_login: slot_onFailure_reqSmsCode, %1").arg(failure.toString());
    // Code -99 gets a fixed network message; for other codes the text carried by the failure is
    // shown.
    const QString text = failure.errorCode == -99 ? QStringLiteral("网络错误，请重试!") : failure.errorMsg;
    showError(QStringLiteral("%1").arg(text));
    getVerifyCode();
}

// By day the first call of a countdown yields "background-color: rgb(255, 255,
// 255);color:#616D2C;font-size:14px". The three values go into one arg() call, so a percent sign
// inside one of them would not be taken for a placeholder.
void basestudentloginwidget::applySendCodeLook(const QString &background, const QString &fontSize)
{
    const QString colour = StyleSheetHelper::isDayHour(localHour()) ? kDayColour : kNightColour;
    StyleSheetUtil().setProperties(ui->btnSendVerifyCodeReq, QStringLiteral("QPushButton"),
        QStringLiteral("%1;color:%2;%3").arg(background, colour, fontSize));
}

void basestudentloginwidget::startCodeCountDown()
{
    qInfo("verify_code_login: startCodeCountDown");
    // Has to be set at each start, because stopCodeCountDown() leaves the counter where it was.
    m_countDownSeconds = kCountDownSeconds;
    m_sendCodeTimer->start(kCountDownStepMs);
    ui->btnSendVerifyCodeReq->setEnabled(false);
    // Written by hand because the first tick comes only a second later.
    ui->btnSendVerifyCodeReq->setText(kCountDownText.arg(kCountDownSeconds));
    applySendCodeLook(QStringLiteral("background-color: rgb(255, 255, 255)"), QStringLiteral("font-size:14px"));
    // Removes the line under the row; stopCodeCountDown() draws it again in the colour of the
    // hour.
    ui->widget_7->setStyleSheet(QString());
}

// The first tick turns 60 into 59 and the sixtieth reaches 0. The stop then follows in the same
// call and puts the normal text back, so "0s" does not stay on the button.
void basestudentloginwidget::slot_onBtnVerifyCode_update()
{
    --m_countDownSeconds;
    ui->btnSendVerifyCodeReq->setText(kCountDownText.arg(m_countDownSeconds));
    if (m_countDownSeconds <= 0)
        stopCodeCountDown();
}

// Also called after a login with no countdown running, so the look and the enabled state are
// restored whether or not the timer is active.
void basestudentloginwidget::stopCodeCountDown()
{
    qInfo("verify_code_login: stopCodeCountDown");
    ui->btnSendVerifyCodeReq->setText(kSendCodeText);
    if (m_sendCodeTimer->isActive()) {
        qInfo("verify_code_login: sendCodeTimer is active.");
        m_sendCodeTimer->stop();
    }
    ui->btnSendVerifyCodeReq->setEnabled(true);
    applySendCodeLook(QStringLiteral("background-color:rgb(255, 255, 255)"), QStringLiteral("font-size:16px"));
    const bool day = StyleSheetHelper::isDayHour(localHour());
    ui->widget_7->setStyleSheet(QStringLiteral("border-bottom:1px solid %1;").arg(day ? kDayColour : kNightColour));
}

void basestudentloginwidget::getVerifyCode()
{
    if (m_pictureCodeHolder) {
        // Only the newest picture may land on the button.
        NetWorkDownloadReplyHolder *old = m_pictureCodeHolder;
        // Disconnected before the abort, so that the old request's failure cannot put the fallback
        // over the picture now being fetched.
        disconnect(old, nullptr, this, nullptr);
        old->abort(true);
    }
    // The leading colons select the global function; without them the member of the same name
    // hides it and the call does not compile.
    NetWorkDownloadReplyHolder *holder = ::getVerifyCode(this, ui->btnVerifyCode);
    m_pictureCodeHolder = holder;
    if (!holder) {
        // No holder means no signal will come, so the failure slot is called directly to put the
        // fallback on the button.
        slot_onFailure_updateVerifyCode(-1);
        return;
    }
    watchVerifyCode(holder, this, &basestudentloginwidget::slot_onStart_updateVerifyCode,
        &basestudentloginwidget::slot_onSuccess_updateVerifyCode,
        &basestudentloginwidget::slot_onFailure_updateVerifyCode);
}

void basestudentloginwidget::slot_onStart_updateVerifyCode()
{
    qInfo("verify_code_login: slot_onStart_updateVerifyCode");
}

void basestudentloginwidget::slot_onSuccess_updateVerifyCode(const QString &filePath)
{
    qInfo().noquote()
        << QStringLiteral("verify_code_login: slot_onSuccess_updateVerifyCode, filePath:%1").arg(filePath);
    showVerifyCodeImage(ui->btnVerifyCode, filePath);
}

// There is no automatic retry; a press on the picture button asks again.
void basestudentloginwidget::slot_onFailure_updateVerifyCode(int errorCode)
{
    qInfo("verify_code_login: slot_onFailure_updateVerifyCode, errorCode:%d", errorCode);
    showVerifyCodeFallback(ui->btnVerifyCode);
}

void basestudentloginwidget::on_btnVerifyCode_clicked()
{
    getVerifyCode();
}

// In SMS mode the password sits in the private stash, where the base class cannot reach it. A
// stash equal to kRememberedFiller is dropped when the box is unticked, or ticking it again before
// the mode change would bring it back into the field. Another stashed text is kept until that
// change.
void basestudentloginwidget::rememberChanged(int state)
{
    if (state != Qt::Checked && m_stashedPassword == kRememberedFiller)
        m_stashedPassword.clear();
    LoginWindowBase::rememberChanged(state);
}

// The names with "icon_" form the night set.
void basestudentloginwidget::setNetArrow(bool closed)
{
    const bool day = StyleSheetHelper::isDayHour(m_initHour);
    QString image;
    if (closed)
        image = day ? QStringLiteral("arrow_down_day.png") : QStringLiteral("icon_arrow_down.png");
    else
        image = day ? QStringLiteral("arrow_up_day.png") : QStringLiteral("icon_arrow_up.png");
    ui->btnNetlink->setStyleSheet(QStringLiteral("border-image: url(:/image/login/%1);").arg(image));
}

QPixmap basestudentloginwidget::cardBackground() const
{
    // Loaded at every paint: the day or night picture may change between two paints.
    return QPixmap(m_isDay ? QStringLiteral(":/image/login/student_login_background_day_high.png")
                           : QStringLiteral(":/image/login/student_login_background_night_high.png"));
}

void basestudentloginwidget::on_btnRegister_clicked()
{
    openRegister();
}

// The mode button's slot is a toggle, so it may run only in SMS mode; called in password mode it
// would switch to SMS. Going through it also restores the echo mode and the hidden rows.
void basestudentloginwidget::prepareDialogLogin()
{
    // The dialog hands a password: the login runs in password mode.
    if (m_isSmsMode)
        on_btnLoginMode_clicked();
}

void basestudentloginwidget::on_pushBtnHelp_clicked()
{
    openHelp();
}

void basestudentloginwidget::jumpToMainWidget()
{
    qInfo("jumpToMainWidget");
    // Develop builds only: "student_main_window=schedule" in dev_config.ini opens the schedule window,
    // which no shipped login window opens otherwise.
    BaseCourseMainWidget *main = nullptr;
    if (apiEnvType() == 0 && devConfigValue(QStringLiteral("student_main_window")) == QLatin1String("schedule"))
        main = new CourseMainWidget(hooks().mainWindow);
    else
        main = new StudentHomePage(hooks().mainWindow);
    // Nothing here keeps the pointer, so closing the window is what frees it.
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
}
