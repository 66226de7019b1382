#include "login/baseloginwidget.h"

#include "ui_baseloginwidget.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/LogMask.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "core/WorkThread.h"
#include "device/NetLinkSetting.h"
#include "home/CourseMainWidget.h"
#include "login/LoginInfo.h"
#include "login/LoginUrlOpener.h"
#include "login/RememberedLogin.h"
#include "login/WidgetRegister.h"
#include "login/WidgetResetPassword.h"
#include "net/ApiHost.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"
#include "session/GlobalCurrentUser.h"
#include "session/StudentCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "widgets/StyleSheetUtil.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMovie>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUrl>

#include <cmath>

namespace {

const QString kRowGrey2 = QStringLiteral("QWidget#widget_2\n{\nborder-bottom:1px solid #C7C7CC;\n}");
const QString kRowRed2 = QStringLiteral("QWidget#widget_2\n{\nborder-bottom:1px solid red;\n}");
const QString kRowGrey3 = QStringLiteral("QWidget#widget_3\n{\nborder-bottom:1px solid #C7C7CC;\n}");
const QString kRowRed3 = QStringLiteral("QWidget#widget_3\n{\nborder-bottom:1px solid red;\n}");

} // namespace

baseloginwidget::baseloginwidget(QWidget *parent)
    : LoginWindowBase(parent)
    , ui(std::make_unique<Ui::baseloginwidget>())
{
    ui->setupUi(this);
    setRecordFields({ui->editMobile, ui->editPassword, ui->chkRememberPassword, ui->chkAutoLogin});
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The window starts with the network panel closed.
    setFixedSize(sizeHint().width(), height() - m_netPanelHeight - 28);

    ui->labelMobileErrorMsg->clear();
    ui->labelOtherErrorMsg->clear();
    ui->labelNetworkErrorMsg->clear();
    ui->label_email->hide();
    ui->label_password->hide();
    ui->label_network->hide();

    ui->chkRememberPassword->setChecked(true);
    ui->widgetNetLink->hide();

    auto *movie = new QMovie(QStringLiteral(":/image/login/login_loading.gif"), QByteArray(), this);
    movie->setScaledSize(ui->labelAvatarLoading->size());
    ui->labelAvatarLoading->setMovie(movie);
    movie->start();
}

baseloginwidget::~baseloginwidget()
{
    qInfo("network reply:baseloginwidget dies");
}

void baseloginwidget::init()
{
    m_loadingTimer = new QTimer(this);
    m_loadingTimer->setInterval(kLoadingIntervalMs);
    connect(m_loadingTimer, &QTimer::timeout, this, &baseloginwidget::onLoadingTimerTimeout);
    m_netPanelTimer = new QTimer(this);
    m_netPanelTimer->setSingleShot(true);
    m_netPanelTimer->setInterval(kNetPanelDelayMs);
    connect(m_netPanelTimer, &QTimer::timeout, ui->netLinkSetting, &NetLinkSetting::slot_updateNetSignalStrength);

    if (isStudentRole()) {
        ui->editMobile->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,11}")), ui->editMobile));
    }
    ui->editPassword->setEchoMode(QLineEdit::Password);

    connect(ui->editMobile, &QLineEdit::textChanged, this, &baseloginwidget::slot_textChanged_editMobile);
    connect(ui->editPassword, &QLineEdit::textChanged, this, &baseloginwidget::slot_textChanged_editPassword);
    connect(ui->editMobile, &QLineEdit::returnPressed, this, &baseloginwidget::slot_edit_returnPressed);
    connect(ui->editPassword, &QLineEdit::returnPressed, this, &baseloginwidget::slot_edit_returnPressed);

    applyLoginButtonRule();
    ui->btnNetlink->setStyleSheet(QStringLiteral("border-image: url(:/image/login/arrow_down.png)"));
}

QString baseloginwidget::checkInput(const QString &userName, const QString &password)
{
    if (userName.isEmpty())
        return uiText(QStringLiteral("userNameEmpty"));
    if (password.isEmpty())
        return uiText(QStringLiteral("passwordEmpty"));
    return QString();
}

void baseloginwidget::applyLoginButtonRule()
{
    ui->btnLogin->setEnabled(
        !ui->editMobile->text().trimmed().isEmpty() && !ui->editPassword->text().trimmed().isEmpty());
}

void baseloginwidget::resetErrorDisplay()
{
    ui->labelMobileErrorMsg->clear();
    ui->label_email->hide();
    ui->widget_2->setStyleSheet(kRowGrey2);
    ui->labelOtherErrorMsg->clear();
    ui->label_password->hide();
    ui->widget_3->setStyleSheet(kRowGrey3);
    ui->labelNetworkErrorMsg->clear();
    ui->label_network->hide();
}

void baseloginwidget::on_btnLogin_clicked()
{
    qInfo("autologin:on_btnLogin_clicked");
    resetErrorDisplay();

    const QString userName = ui->editMobile->text();
    const QString password = ui->editPassword->text();
    const QString check = checkInput(userName, password);
    if (!check.isEmpty()) {
        qCritical("checkInput failed.errorMsg:%s", qUtf8Printable(check));
        ui->labelNetworkErrorMsg->setText(check);
        ui->label_network->show();
        return;
    }

    ConfigFile::setPossibleId(userName);
    writeLoginEvent(QStringLiteral("\"event_id\":209,\"event_name\":\"user_login_request\""));

    // One login at a time: an older answer must not open a second main window.
    if (m_loginHolder) {
        qInfo("abort the running login request");
        EntityNetworkReplyHolder *old = m_loginHolder;
        m_loginHolder = nullptr;
        disconnect(old, nullptr, this, nullptr);
        old->abort();
        old->deleteLater();
    }

    setSentDigest(passwordDigest(password));
    EntityNetworkReplyHolder *holder = sendLoginRequest(userName, password);
    m_loginHolder = holder;
    ActionLog::instance()->actionNormal(
        QStringLiteral("user_login"), QStringLiteral("{username:%1}").arg(loggableUserName(userName)));

    const QString host = QUrl(getApiBaseUrl()).host();
    if (!host.isEmpty())
        QHostInfo::lookupHost(host, this, &baseloginwidget::on_lookedUp);

    if (!holder) {
        slot_onWebLoginFailure(BaseEntity(-333, QString()));
        return;
    }
    connect(holder, &EntityNetworkReplyHolder::signal_onStart, this, &baseloginwidget::slot_onWebLoginStart);
    connect(holder, &EntityNetworkReplyHolder::signal_onFinish, this, &baseloginwidget::slot_onWebLoginFinish);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, &baseloginwidget::slot_onWebLoginSuccess);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this, &baseloginwidget::slot_onWebLoginFailure);
    connect(holder, &EntityNetworkReplyHolder::signal_onAbort, this, &baseloginwidget::slot_onWebLoginAbort);
}

void baseloginwidget::slot_edit_returnPressed()
{
    qInfo("autologin:reason：slot_edit_returnPressed");
    on_btnLogin_clicked();
}

void baseloginwidget::on_lookedUp(const QHostInfo &host)
{
    const int type = host.error() != QHostInfo::NoError ? 0 : 4;
    writeLoginEvent(
        QStringLiteral("\"event_id\":221,\"event_name\":\"network_changed\",\"attribute\":{\"type\":%1}").arg(type));
}

void baseloginwidget::slot_onWebLoginStart()
{
    qDebug("slot_onWebLoginStart");
    if (m_loadingTimer)
        m_loadingTimer->start(kLoadingIntervalMs);
    ActionLog::instance()->actionNormal(QStringLiteral("login_start"), QStringLiteral("{slot_onWebLoginStart}"));
    writeLoginEvent(QStringLiteral("\"event_id\":204,\"event_name\":\"user_login_start\""));
}

void baseloginwidget::onLoadingTimerTimeout()
{
    ++m_loadingDots;
    ui->btnLogin->setText(QStringLiteral("Login %1").arg(QString(m_loadingDots, QLatin1Char('.'))));
    if (m_loadingDots >= 3)
        m_loadingDots = 0;
}

void baseloginwidget::slot_onWebLoginFinish()
{
    qDebug("slot_onWebLoginFinish");
}

void baseloginwidget::slot_onWebLoginSuccess(const QString &response)
{
    // The answer carries the user's contact data and possibly tokens: logged masked only.
    qDebug("slot_onWebLoginSuccess, response:%s", qUtf8Printable(maskSecrets(response)));
    writeLoginEvent(QStringLiteral("\"event_id\":205,\"event_name\":\"user_login_success\""));
    m_loginHolder = nullptr;

    if (!parseLoginResponse(response)) {
        qCritical("onWebLoginSuccess failed");
        slot_onWebLoginFailure(BaseEntity(-333, QString()));
        return;
    }

    applyLoginAnswer(response);

    qInfo("onLoginFinished");
    if (m_loadingTimer)
        m_loadingTimer->stop();
    WorkThread::instance()->post([] { qInfo("testThread"); });

    writeLoginInfo();
    emit SignalQueueMgr::instance()->signalOnLoginOk();
    jumpToMainWidget();
    close();
}

void baseloginwidget::slot_onWebLoginFailure(const BaseEntity &failure)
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
    qInfo("onLoginFinished");
    if (m_loadingTimer)
        m_loadingTimer->stop();
}

void baseloginwidget::slot_onWebLoginAbort()
{
    qInfo("slot_onWebLoginAbort");
    if (sender() == m_loginHolder)
        m_loginHolder = nullptr;
    qInfo("onLoginFinished");
    if (m_loadingTimer)
        m_loadingTimer->stop();
}

QString baseloginwidget::errorText(const BaseEntity &failure)
{
    const QString text = loginErrorText(failure);
    if (failure.errorCode == 404) {
        ui->labelMobileErrorMsg->setText(text);
        ui->label_email->show();
        ui->widget_2->setStyleSheet(kRowRed2);
    } else if (failure.errorCode == 410) {
        ui->labelOtherErrorMsg->setText(text);
        ui->label_password->show();
        ui->widget_3->setStyleSheet(kRowRed3);
    } else {
        ui->labelNetworkErrorMsg->setText(text);
        ui->label_network->show();
    }
    return text;
}

void baseloginwidget::on_btnCancelLogin_clicked()
{
    ActionLog::instance()->actionClick(QStringLiteral("login_cancel"), QStringLiteral("{on_btnCancelLogin_clicked}"));
    qInfo("on_btnCancelLogin_clicked");
    ActionLog::instance()->actionError(QStringLiteral("user_login_failure"),
        QStringLiteral("type:1, code:-999, errMsg:%1").arg(QStringLiteral("user cancel login.")));
    writeLoginEvent(QStringLiteral("\"event_id\":207,\"event_name\":\"user_login_cancel\""));
    if (m_loginHolder)
        m_loginHolder->abort();
}

void baseloginwidget::slot_textChanged_editMobile(const QString &)
{
    applyLoginButtonRule();
}

void baseloginwidget::slot_textChanged_editPassword(const QString &)
{
    applyLoginButtonRule();
}

void baseloginwidget::on_closePushButton_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void baseloginwidget::on_closePushButtonLoading_clicked()
{
    qInfo("login window close btn clicked");
    close();
}

void baseloginwidget::on_chkAutoLogin_stateChanged(int state)
{
    autoLoginChanged(state);
}

void baseloginwidget::on_chkRememberPassword_stateChanged(int state)
{
    rememberChanged(state);
}

void baseloginwidget::loginFromRecord()
{
    on_btnLogin_clicked();
}

void baseloginwidget::on_btnNetlink_clicked()
{
    const bool wasVisible = ui->widgetNetLink->isVisible();
    ui->btnNetlink->setStyleSheet(wasVisible ? QStringLiteral("border-image: url(:/image/login/arrow_down.png)")
                                             : QStringLiteral("border-image: url(:/image/login/arrow_up.png)"));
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

void baseloginwidget::closeEvent(QCloseEvent *event)
{
    ui->netLinkSetting->close();
    BaseMainWidget::closeEvent(event);
}

void baseloginwidget::paintEvent(QPaintEvent *)
{
    // Loaded once; Qt's pixmap cache goes with the application, so nothing outlives it.
    const QString backgroundPath = QStringLiteral(":/image/login/login_background.png");
    QPixmap background;
    if (!QPixmapCache::find(backgroundPath, &background)) {
        background.load(backgroundPath);
        QPixmapCache::insert(backgroundPath, background);
    }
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
        painter.drawRoundedRect(QRectF(5 - i, 5 - i, width() - 10 + 2 * i, height() - 10 + 2 * i), 12, 12);
    }
}

void baseloginwidget::on_btnForgot_clicked()
{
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

void baseloginwidget::openHelp()
{
    openLoginHelp(this);
}

void baseloginwidget::on_pushButtonHelp_clicked()
{
    openHelp();
}

void baseloginwidget::returnFromDialog(QWidget *dialog, const QString &phone, const QString &password)
{
    const QPoint at = dialog->pos();
    dialog->hide();
    move(at);
    showNormal();
    if (!phone.isEmpty() && !password.isEmpty()) {
        dropRememberedFiller();
        ui->editMobile->setText(phone);
        ui->editPassword->setText(password);
        on_btnLogin_clicked();
    }
}

void baseloginwidget::jumpToMainWidget()
{
    qInfo("jumpToMainWidget");
    auto *main = new CourseMainWidget;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
}
