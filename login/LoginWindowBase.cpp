#include "login/LoginWindowBase.h"

#include "login/WidgetRegister.h"
#include "login/WidgetResetPassword.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "core/LogMask.h"
#include "core/Translatelanguage.h"
#include "login/LoginInfo.h"
#include "login/LoginUrlOpener.h"
#include "login/RememberedLogin.h"
#include "net/ApiHost.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"
#include "session/GlobalCurrentUser.h"
#include "session/StudentCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "widgets/WebPageOpener.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QUrl>

namespace {

std::function<bool()> &restartQuery()
{
    static std::function<bool()> query = [] { return false; };
    return query;
}

std::function<void()> &restartClear()
{
    static std::function<void()> clear = [] {};
    return clear;
}

} // namespace

const QString LoginWindowBase::kRememberedFiller = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

LoginWindowBase::LoginWindowBase(QWidget *parent)
    : BaseMainWidget(parent)
    , m_remembered(std::make_unique<RememberedLogin>(isStudentRole()))
{ }

LoginWindowBase::~LoginWindowBase() = default;

void LoginWindowBase::setRestartQuery(std::function<bool()> query)
{
    restartQuery() = query ? std::move(query) : [] { return false; };
}

void LoginWindowBase::setRestartClear(std::function<void()> clear)
{
    restartClear() = clear ? std::move(clear) : [] {};
}

bool LoginWindowBase::isAppRestart()
{
    return restartQuery()();
}

void LoginWindowBase::clearAppRestart()
{
    restartClear()();
}

void LoginWindowBase::setShouldAutoLogin(bool value)
{
    qInfo("autologin：setShouldAutoLogin value:%d", value ? 1 : 0);
    m_autoLoginAllowed = value;
}

void LoginWindowBase::setRecordFields(const RecordFields &fields)
{
    m_fields = fields;
    connect(m_fields.password, &QLineEdit::textEdited, this, &LoginWindowBase::onPasswordEdited);
}

QString LoginWindowBase::loggableUserName(const QString &userName)
{
    const QString masked = maskMobileNumber(userName);
    return masked != userName ? masked : maskSecrets(userName);
}

QString LoginWindowBase::passwordDigest(const QString &password) const
{
    if (!m_rememberedDigest.isEmpty() && password == kRememberedFiller)
        return m_rememberedDigest;
    return md5Hex(password);
}

void LoginWindowBase::onPasswordEdited(const QString &text)
{
    if (m_rememberedDigest.isEmpty() || !passwordFieldHoldsPassword())
        return;
    // Any edit ends the remembered login: what is left is what the user typed after the filler.
    m_rememberedDigest.clear();
    m_fields.password->setText(text.startsWith(kRememberedFiller) ? text.mid(kRememberedFiller.size()) : QString());
}

void LoginWindowBase::dropRememberedFiller()
{
    if (m_rememberedDigest.isEmpty())
        return;
    m_rememberedDigest.clear();
    if (passwordFieldHoldsPassword() && m_fields.password->text() == kRememberedFiller)
        m_fields.password->clear();
}

void LoginWindowBase::autoLoginChanged(int state)
{
    if (state == Qt::Checked)
        m_fields.remember->setChecked(true);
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

void LoginWindowBase::readLoginInfo()
{
    qInfo("readLoginInfo");
    const QString json = readStoredLoginRecord();
    if (json.isEmpty()) {
        qWarning("no jsonLoginInfo");
        return;
    }
    LoginInfo info;
    loginInfoFromJson(json, info);

    if (!info.password.isEmpty()) {
        // A record from an older version kept the password itself: keep at most its digest.
        qWarning("readLoginInfo: the record holds a password, rewriting it without");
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
        if (!digest.isEmpty()) {
            m_fields.password->setText(kRememberedFiller);
            m_rememberedDigest = digest;
        }
    }

    if (m_autoLoginAllowed && info.shouldAutoLogin != 0) {
        qInfo("autologin:reason:really autologin");
        loginFromRecord();
    } else if (isAppRestart()) {
        qInfo("autologin:reason:app restart");
        loginFromRecord();
    }
}

void LoginWindowBase::writeLoginInfo()
{
    qInfo("writeLoginInfo");
    LoginInfo info;
    info.username = m_fields.userName->text().trimmed();
    info.password.clear();
    info.shouldRememberPassword = m_fields.remember->isChecked() ? 1 : 0;
    info.shouldAutoLogin = m_fields.autoLogin->isChecked() ? 1 : 0;
    info.avatarUrl = StudentCurrentUser::instance()->userInfo().avatar;
    if (info.shouldRememberPassword == 0) {
        m_remembered->forget();
    } else if (!m_sentDigest.isEmpty()) {
        m_remembered->store(m_sentDigest);
    } else {
        // A login without password (SMS code, restart) keeps the digest only for the user it belongs to.
        LoginInfo previous;
        const QString json = readStoredLoginRecord();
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

QString LoginWindowBase::jsonEscaped(const QString &text)
{
    QString array = QString::fromUtf8(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact));
    return array.mid(2, array.size() - 4);
}

void LoginWindowBase::writeLoginEvent(const QString &fragment)
{
    DottingLog::instance()->write(fragment);
}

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
    if (!opened)
        WebPageOpener::tellNotOpened(url, boxParent);
}

void LoginWindowBase::applyLoginAnswer(const QString &response)
{
    LoginAnswer answer;
    if (parseLoginAnswer(response, answer)) {
        if (answer.mqttList.isEmpty()) {
            // Keeping the known brokers beats restarting the messaging client with none.
            qWarning("newMqtt:no mqttAddrList in the answer, keeping the previous one");
        } else {
            GlobalDataMgr::instance()->setMqttAddrList(answer.mqttList);
            QString list;
            for (const QString &broker : qAsConst(answer.mqttList))
                list += broker + QLatin1Char(',');
            qInfo("newMqtt:got mqttAddrList from server:%s", qUtf8Printable(list));
            GlobalDataMgr::instance()->initMqttAddr();
        }
    }

    const QString uid = GlobalCurrentUser::uid();
    ActionLog::instance()->actionNormal(QStringLiteral("user_login_ok"), QStringLiteral("{userid:%1}").arg(uid));

    MqttImSdk::instance()->destroyClient();
    MqttImSdk::instance()->init(uid);
}

void LoginWindowBase::slot_returnLoginFromRegister(const QString &phone, const QString &password)
{
    if (m_register)
        returnFromDialog(m_register, phone, password);
}

void LoginWindowBase::slot_closeRegister()
{
    if (!m_register)
        return;
    WidgetRegister *dialog = m_register;
    m_register = nullptr;
    dialog->close();
    close();
}

void LoginWindowBase::slot_returnLoginFromResetPassword(const QString &phone, const QString &password)
{
    if (m_resetPassword)
        returnFromDialog(m_resetPassword, phone, password);
}

void LoginWindowBase::slot_closeRestPassword()
{
    if (!m_resetPassword)
        return;
    WidgetResetPassword *dialog = m_resetPassword;
    m_resetPassword = nullptr;
    dialog->close();
    close();
}
