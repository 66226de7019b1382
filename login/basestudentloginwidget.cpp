#include "login/basestudentloginwidget.h"

#include "ui_studentnewloginwidget.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DevConfig.h"
#include "core/LogMask.h"
#include "core/SignalQueueMgr.h"
#include "core/WorkThread.h"
#include "device/NetLinkSetting.h"
#include "home/CourseMainWidget.h"
#include "home/StudentHomePage.h"
#include "login/LineEditWithIcon.h"
#include "login/VerifyCode.h"
#include "login/WidgetRegister.h"
#include "login/WidgetResetPassword.h"
#include "net/ApiHost.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/StyleSheetHelper.h"
#include "widgets/StyleSheetUtil.h"

#include <QApplication>
#include <QHostInfo>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

const QString kDayColour = QStringLiteral("#616D2C");
const QString kNightColour = QStringLiteral("#3F817E");
const QString kSendCodeText = QStringLiteral("发送验证码");
const QString kCountDownText = QStringLiteral("%1s后重新获取");
// The phone field fills its 48-pixel row in both modes: its rounded box is 48 high, and a row that
// cuts it hides its frame.
const QPoint kMobileFieldPos(20, 0);

int localHour()
{
    return StyleSheetHelper::localTime().hour();
}

} // namespace

basestudentloginwidget::basestudentloginwidget(QWidget *parent)
    : LoginWindowBase(parent)
    , ui(std::make_unique<Ui::studentnewloginwidget>())
{
    ui->setupUi(this);
    setRecordFields({ui->editMobile->lineEdit(), ui->editPassword, ui->chkRememberPassword, ui->chkAutoLogin});
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The window starts with the network panel closed.
    setFixedSize(sizeHint().width(), height() - m_netPanelHeight - 28);

    m_isDay = StyleSheetHelper::isDayHour(localHour());
    StyleSheetHelper::instance()->init();

    ui->labelMobileErrorMsg->clear();
    ui->label_warning->hide();
    ui->chkRememberPassword->setChecked(true);
    ui->widgetNetLink->hide();
    ui->widget_6->hide();
    ui->widget_7->hide();

    m_sendCodeTimer = new QTimer(this);
    m_sendCodeTimer->setInterval(kCountDownStepMs);
}

basestudentloginwidget::~basestudentloginwidget()
{
    qInfo("network reply:basestudentloginwidget dies");
}

void basestudentloginwidget::init()
{
    m_initHour = localHour();
    m_loadingTimer = new QTimer(this);
    m_loadingTimer->setInterval(kLoadingIntervalMs);
    connect(m_loadingTimer, &QTimer::timeout, this, &basestudentloginwidget::onLoadingTimerTimeout);
    m_netPanelTimer = new QTimer(this);
    m_netPanelTimer->setSingleShot(true);
    m_netPanelTimer->setInterval(kNetPanelDelayMs);
    connect(m_netPanelTimer, &QTimer::timeout, ui->netLinkSetting, &NetLinkSetting::slot_updateNetSignalStrength);

    QLineEdit *mobile = ui->editMobile->lineEdit();
    if (isStudentRole()) {
        mobile->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,11}")), ui->editMobile));
    }
    ui->editMobile->hideIcon();
    ui->editMobile->setFontSize(14);
    mobile->setPlaceholderText(uiText(QStringLiteral("loginUsernameHint")));
    ui->editMobile->setTextColor(QStringLiteral("#4A4A4A"));
    ui->editMobile->move(kMobileFieldPos);
    ui->editPassword->setEchoMode(QLineEdit::Password);
    ui->editPassword->setPlaceholderText(uiText(QStringLiteral("loginPasswordHint")));

    connect(mobile, &QLineEdit::textChanged, this, &basestudentloginwidget::slot_textChanged_editMobile);
    connect(ui->editPassword, &QLineEdit::textChanged, this, &basestudentloginwidget::slot_textChanged_editPassword);
    connect(mobile, &QLineEdit::returnPressed, this, &basestudentloginwidget::slot_edit_returnPressed);
    connect(ui->editPassword, &QLineEdit::returnPressed, this, &basestudentloginwidget::slot_edit_returnPressed);

    setNetArrow(true);
    getVerifyCode();
    connect(m_sendCodeTimer, &QTimer::timeout, this, &basestudentloginwidget::slot_onBtnVerifyCode_update);
}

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

void basestudentloginwidget::updateSkin(bool)
{
    // Decided by the hour now, whatever the caller thought.
    qApp->setStyleSheet(
        StyleSheetHelper::readSheet(StyleSheetHelper::dayNightSheetPath(StyleSheetHelper::isDayHour(localHour()))));
}

void basestudentloginwidget::updateSkinTimeout() { }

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
        m_stashedPassword = ui->editPassword->text();
        ui->editPassword->clear();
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
    ui->editPassword->clear();
    if (ui->chkRememberPassword->isChecked())
        ui->editPassword->setText(m_stashedPassword);
    m_stashedPassword.clear();
    ui->editPassword->setEchoMode(QLineEdit::Password);
    ui->btnLoginMode->setText(QStringLiteral("验证码登录  "));
    ui->editMobile->move(kMobileFieldPos);
    writeLoginEvent(
        QStringLiteral("\"event_id\":410,\"event_name\":\"change_login_mode\",\"attribute\":{\"mode\":\"1\"}"));
}

void basestudentloginwidget::abortRunning(QPointer<EntityNetworkReplyHolder> &holder, const char *what)
{
    if (!holder)
        return;
    // One request of a kind at a time: an older answer must not act after a newer one was sent.
    qInfo("abort the running %s request", what);
    EntityNetworkReplyHolder *old = holder;
    holder = nullptr;
    disconnect(old, nullptr, this, nullptr);
    old->abort();
    old->deleteLater();
}

void basestudentloginwidget::loginFromRecord()
{
    on_btnLogin_clicked();
}

void basestudentloginwidget::on_btnLogin_clicked()
{
    qInfo("autologin:on_btnLogin_clicked");
    ui->labelMobileErrorMsg->clear();
    ui->label_warning->hide();

    EntityNetworkReplyHolder *holder = nullptr;
    if (isAppRestart()) {
        abortRunning(m_loginHolder, "login");
        holder = StudentApis::instance()->getStudentInfo(this);
        m_restartLogin = true;
        setSentDigest(QString());
        qInfo("verify_code_login: app restart.");
        writeLoginEvent(QStringLiteral("\"event_id\":414,\"event_name\":\"user_get_login_info_start\""));
    } else if (m_isSmsMode) {
        if (ui->editImageVerify->text().isEmpty()) {
            showError(QStringLiteral("图片验证码为空!"));
            return;
        }
        if (ui->editPassword->text().isEmpty()) {
            showError(QStringLiteral("验证码为空!"));
            return;
        }
        abortRunning(m_loginHolder, "login");
        holder = StudentApis::instance()->loginBySms(this, ui->editPassword->text());
        m_restartLogin = false;
        setSentDigest(QString());
        writeLoginEvent(QStringLiteral("\"event_id\":411,\"event_name\":\"user_sms_login_start\""));
    } else {
        const QString userName = ui->editMobile->text();
        const QString password = ui->editPassword->text();
        const QString check = checkInput(userName, password);
        if (!check.isEmpty()) {
            qCritical("checkInput failed.errorMsg:%s", qUtf8Printable(check));
            showError(check);
            return;
        }
        ui->label_warning->hide();
        ConfigFile::setPossibleId(userName);
        abortRunning(m_loginHolder, "login");
        setSentDigest(passwordDigest(password));
        holder = sendLoginRequest(userName, password);
        m_restartLogin = false;
        ActionLog::instance()->actionNormal(
            QStringLiteral("user_login"), QStringLiteral("{username:%1}").arg(loggableUserName(userName)));
        writeLoginEvent(QStringLiteral("\"event_id\":209,\"event_name\":\"user_login_request\""));
    }

    m_loginHolder = holder;
    const QString host = QUrl(getApiBaseUrl()).host();
    if (!host.isEmpty())
        QHostInfo::lookupHost(host, this, &basestudentloginwidget::on_lookedUp);

    if (!holder) {
        slot_onWebLoginFailure(BaseEntity(-333, QString()));
        return;
    }
    holder->setAutoDelete(true);
    connect(holder, &EntityNetworkReplyHolder::signal_onStart, this, &basestudentloginwidget::slot_onWebLoginStart);
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this, &basestudentloginwidget::slot_onWebLoginFinish);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, &basestudentloginwidget::slot_onWebLoginSuccess);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, &basestudentloginwidget::slot_onWebLoginFailure);
    connect(holder, &EntityNetworkReplyHolder::signal_onAbort, this, &basestudentloginwidget::slot_onWebLoginAbort);
}

void basestudentloginwidget::slot_edit_returnPressed()
{
    qInfo("autologin:reason：slot_edit_returnPressed");
    on_btnLogin_clicked();
}

void basestudentloginwidget::on_lookedUp(const QHostInfo &host)
{
    const int type = host.error() != QHostInfo::NoError ? 0 : 4;
    writeLoginEvent(
        QStringLiteral("\"event_id\":221,\"event_name\":\"network_changed\",\"attribute\":{\"type\":%1}").arg(type));
}

void basestudentloginwidget::slot_onWebLoginStart()
{
    qDebug("slot_onWebLoginStart");
    ui->stackedWidget->setCurrentIndex(1);
    m_loadingTimer->start(kLoadingIntervalMs);
    ActionLog::instance()->actionNormal(QStringLiteral("login_start"), QStringLiteral("{slot_onWebLoginStart}"));
    writeLoginEvent(QStringLiteral("\"event_id\":204,\"event_name\":\"user_login_start\""));
}

void basestudentloginwidget::onLoadingTimerTimeout()
{
    ++m_loadingDots;
    ui->labelLoading->setText(QStringLiteral("%1%2").arg(loadingText(), QString(m_loadingDots, QLatin1Char('.'))));
    if (m_loadingDots > 2)
        m_loadingDots = 0;
}

void basestudentloginwidget::slot_onWebLoginFinish()
{
    qDebug("slot_onWebLoginFinish");
}

void basestudentloginwidget::backToForm()
{
    qInfo("onLoginFinished");
    ui->stackedWidget->setCurrentIndex(0);
    if (m_loadingTimer)
        m_loadingTimer->stop();
}

void basestudentloginwidget::slot_onWebLoginSuccess(const QString &response)
{
    // The answer carries the student's contact data: logged masked only.
    qDebug("slot_onWebLoginSuccess, response:%s", qUtf8Printable(maskSecrets(response)));
    writeLoginEvent(QStringLiteral("\"event_id\":205,\"event_name\":\"user_login_success\""));
    if (sender() == m_loginHolder)
        m_loginHolder = nullptr;

    if (!parseLoginResponse(response)) {
        qCritical("onWebLoginSuccess failed");
        slot_onWebLoginFailure(BaseEntity(-333, QString()));
        return;
    }
    if (m_isSmsMode)
        writeLoginEvent(QStringLiteral("\"event_id\":412,\"event_name\":\"user_sms_login_success\""));
    if (m_restartLogin)
        writeLoginEvent(QStringLiteral("\"event_id\":415,\"event_name\":\"user_get_login_info_success\""));
    stopCodeCountDown();

    applyLoginAnswer(response);
    backToForm();
    WorkThread::instance()->post([] { qInfo("testThread"); });

    writeLoginInfo();
    const QString sessionId = HttpMgr::instance()->getPhpSessionId();
    // The session id signs the student in: only whether there is one is logged.
    qInfo("verify_code_login: phpSessid= %s", sessionId.isEmpty() ? "<empty>" : "<set>");
    ConfigFile::setValue(ConfigKeys::kPhpSessId, sessionId, ConfigKeys::kGroupSessId);

    emit SignalQueueMgr::instance()->signalOnLoginOk();
    jumpToMainWidget();
    close();
}

void basestudentloginwidget::slot_onWebLoginFailure(const BaseEntity &failure)
{
    qDebug("slot_onWebLoginFailure, error:%s", qUtf8Printable(failure.toString()));
    if (sender() == m_loginHolder)
        m_loginHolder = nullptr;
    const QString text = errorText(failure);
    ActionLog::instance()->actionError(QStringLiteral("user_login_failure"),
        QStringLiteral("type:2, code:%1, errMsg:%2").arg(failure.errorCode).arg(text));
    writeLoginEvent(
        QStringLiteral("\"event_id\":206,\"event_name\":\"user_login_failure\",\"attribute\":{\"error\":\"%1\"}")
            .arg(jsonEscaped(failure.errorMsg)));
    if (m_isSmsMode) {
        getVerifyCode();
        writeLoginEvent(QStringLiteral(
            "\"event_id\":413,\"event_name\":\"user_sms_login_failure\",\"attribute\":{\"error\":\"%1\"}")
                            .arg(jsonEscaped(failure.errorMsg)));
    }
    backToForm();
    if (isAppRestart()) {
        clearAppRestart();
        m_restartLogin = false;
        writeLoginEvent(QStringLiteral("\"event_id\":416,\"event_name\":\"user_get_login_info_failure\""));
    }
}

void basestudentloginwidget::slot_onWebLoginAbort()
{
    qInfo("slot_onWebLoginAbort");
    if (sender() == m_loginHolder)
        m_loginHolder = nullptr;
    backToForm();
}

QString basestudentloginwidget::errorText(const BaseEntity &failure)
{
    const QString text = loginErrorText(failure);
    showError(text);
    return text;
}

void basestudentloginwidget::on_btnCancelLoginStu_clicked()
{
    ActionLog::instance()->actionClick(
        QStringLiteral("login_cancel"), QStringLiteral("{on_btnCancelLoginStu_clicked}"));
    qInfo("on_btnCancelLoginStu_clicked");
    ActionLog::instance()->actionError(QStringLiteral("user_login_failure"),
        QStringLiteral("type:1, code:-999, errMsg:%1").arg(QStringLiteral("user cancel login.")));
    writeLoginEvent(QStringLiteral("\"event_id\":207,\"event_name\":\"user_login_cancel\""));
    if (m_loginHolder)
        m_loginHolder->abort();
}

void basestudentloginwidget::slot_textChanged_editMobile(const QString &) { }

void basestudentloginwidget::slot_textChanged_editPassword(const QString &) { }

void basestudentloginwidget::on_btnSendVerifyCodeReq_clicked()
{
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
    abortRunning(m_smsCodeHolder, "send-code");
    EntityNetworkReplyHolder *holder = StudentApis::instance()->sendVerificationCode4Login(this, phone, pictureCode);
    m_smsCodeHolder = holder;
    if (!holder) {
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
    qInfo().noquote()
        << QStringLiteral("verify_code_login: slot_onSuccess_reqSmsCode, response:%1").arg(maskSecrets(response));
    ui->labelMobileErrorMsg->clear();
    ui->label_warning->hide();
    startCodeCountDown();
}

void basestudentloginwidget::slot_onFailure_reqSmsCode(const BaseEntity &failure)
{
    qCritical().noquote() << QStringLiteral("verify_code_login: slot_onFailure_reqSmsCode, %1").arg(failure.toString());
    const QString text = failure.errorCode == -99 ? QStringLiteral("网络错误，请重试!") : failure.errorMsg;
    showError(QStringLiteral("%1").arg(text));
    getVerifyCode();
}

void basestudentloginwidget::applySendCodeLook(const QString &background, const QString &fontSize)
{
    const QString colour = StyleSheetHelper::isDayHour(localHour()) ? kDayColour : kNightColour;
    StyleSheetUtil().setProperties(ui->btnSendVerifyCodeReq, QStringLiteral("QPushButton"),
        QStringLiteral("%1;color:%2;%3").arg(background, colour, fontSize));
}

void basestudentloginwidget::startCodeCountDown()
{
    qInfo("verify_code_login: startCodeCountDown");
    m_countDownSeconds = kCountDownSeconds;
    m_sendCodeTimer->start(kCountDownStepMs);
    ui->btnSendVerifyCodeReq->setEnabled(false);
    ui->btnSendVerifyCodeReq->setText(kCountDownText.arg(kCountDownSeconds));
    applySendCodeLook(QStringLiteral("background-color: rgb(255, 255, 255)"), QStringLiteral("font-size:14px"));
    ui->widget_7->setStyleSheet(QString());
}

void basestudentloginwidget::slot_onBtnVerifyCode_update()
{
    --m_countDownSeconds;
    ui->btnSendVerifyCodeReq->setText(kCountDownText.arg(m_countDownSeconds));
    if (m_countDownSeconds <= 0)
        stopCodeCountDown();
}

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
        disconnect(old, nullptr, this, nullptr);
        old->abort(true);
    }
    NetWorkDownloadReplyHolder *holder = ::getVerifyCode(this, ui->btnVerifyCode);
    m_pictureCodeHolder = holder;
    if (!holder) {
        slot_onFailure_updateVerifyCode(-1);
        return;
    }
    connect(holder, &NetWorkDownloadReplyHolder::signal_onStart, this,
        &basestudentloginwidget::slot_onStart_updateVerifyCode);
    connect(holder, &NetWorkDownloadReplyHolder::signal_onSuccess, this,
        [this](const QString &, const QString &filePath) { slot_onSuccess_updateVerifyCode(filePath); });
    connect(holder, &NetWorkDownloadReplyHolder::signal_onFailure, this,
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

void basestudentloginwidget::slot_onFailure_updateVerifyCode(int errorCode)
{
    qInfo("verify_code_login: slot_onFailure_updateVerifyCode, errorCode:%d", errorCode);
    showVerifyCodeFallback(ui->btnVerifyCode);
}

void basestudentloginwidget::on_btnVerifyCode_clicked()
{
    getVerifyCode();
}

void basestudentloginwidget::on_closePushButton_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void basestudentloginwidget::on_closePushButtonLoading_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void basestudentloginwidget::on_chkAutoLogin_stateChanged(int state)
{
    autoLoginChanged(state);
}

void basestudentloginwidget::on_chkRememberPassword_stateChanged(int state)
{
    if (state != Qt::Checked && m_stashedPassword == kRememberedFiller)
        m_stashedPassword.clear();
    rememberChanged(state);
}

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

void basestudentloginwidget::on_btnNetlink_clicked()
{
    const bool wasVisible = ui->widgetNetLink->isVisible();
    setNetArrow(wasVisible);
    if (wasVisible) {
        ui->widgetNetLink->hide();
        setFixedHeight(height() - m_netPanelHeight - 28);
        return;
    }
    ui->widgetNetLink->show();
    setFixedHeight(height() + m_netPanelHeight + 28);
    if (!ui->netLinkSetting->isTestStarted() && m_netPanelTimer)
        m_netPanelTimer->start();
}

void basestudentloginwidget::closeEvent(QCloseEvent *event)
{
    ui->netLinkSetting->close();
    LoginWindowBase::closeEvent(event);
}

void basestudentloginwidget::paintEvent(QPaintEvent *)
{
    // Loaded at every paint: the day or night picture may change between two paints.
    const QPixmap background(m_isDay ? QStringLiteral(":/image/login/student_login_background_day_high.png")
                                     : QStringLiteral(":/image/login/student_login_background_night_high.png"));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(5, 5, width() - 10, height() - 10), 18, 18);

    const int backgroundHeight = ui->widgetLogin->y() + ui->widgetLogin->height() - 2;
    painter.drawPixmap(QRect(5, 5, width() - 10, backgroundHeight), background);

    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 5; ++i) {
        QColor colour(20, 20, 20);
        colour.setAlpha(static_cast<int>(110 - std::sqrt(static_cast<double>(i)) * 45));
        painter.setPen(colour);
        painter.drawRoundedRect(QRectF(5 - i, 5 - i, width() - 10 + 2 * i, height() - 10 + 2 * i), 18, 18);
    }
}

void basestudentloginwidget::on_btnRegister_clicked()
{
    checkDayNight();
    delete m_register.data();
    m_register = new WidgetRegister;
    m_register->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_register, &WidgetRegister::signal_returnLogin, this, &LoginWindowBase::slot_returnLoginFromRegister);
    connect(m_register, &WidgetRegister::signal_closeWidget, this, &LoginWindowBase::slot_closeRegister);
    hide();
    m_register->showAt(x(), y());
}

void basestudentloginwidget::on_btnForgot_clicked()
{
    checkDayNight();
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
    hide();
    m_resetPassword->showAt(x(), y());
}

void basestudentloginwidget::returnFromDialog(QWidget *dialog, const QString &phone, const QString &password)
{
    checkDayNight();
    const QPoint at = dialog->pos();
    dialog->hide();
    move(at);
    showNormal();
    if (phone.isEmpty() || password.isEmpty())
        return;
    // The dialog hands a password: sign in with it, in password mode.
    if (m_isSmsMode)
        on_btnLoginMode_clicked();
    dropRememberedFiller();
    ui->editMobile->setText(phone);
    ui->editPassword->setText(password);
    on_btnLogin_clicked();
}

void basestudentloginwidget::openHelp()
{
    openLoginHelp(this);
}

void basestudentloginwidget::on_pushBtnHelp_clicked()
{
    openHelp();
}

void basestudentloginwidget::on_pushButtonHelp_clicked()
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
        main = new CourseMainWidget;
    else
        main = new StudentHomePage;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
}
