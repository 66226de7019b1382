/*
 * Drives a login form in which both text fields feed one rule that switches the login button. A
 * press clears the old error marks, checks the input and hands the user name and the password's
 * digest to the login flow. Failures come back through errorText(), which picks the place to mark
 * by error code. The object is ready only after init(), because the validator, the echo mode and
 * the field signals are set there and not in the constructor.
 */
#include "login/baseloginwidget.h"

#include "ui_baseloginwidget.h"

#include "core/BuiltinSettings.h"
#include "device/NetLinkSetting.h"
#include "home/CourseMainWidget.h"
#include "session/LoginFlow.h"

#include <QMovie>
#include <QPixmapCache>
#include <QRegularExpressionValidator>

namespace {

// The sheets select by object name, so the line is drawn under the row itself and not under its
// child widgets. The ids must stay equal to the names in the form.
const QString kRowGrey2 = QStringLiteral("QWidget#widget_2\n{\nborder-bottom:1px solid #C7C7CC;\n}");
const QString kRowRed2 = QStringLiteral("QWidget#widget_2\n{\nborder-bottom:1px solid red;\n}");
const QString kRowGrey3 = QStringLiteral("QWidget#widget_3\n{\nborder-bottom:1px solid #C7C7CC;\n}");
const QString kRowRed3 = QStringLiteral("QWidget#widget_3\n{\nborder-bottom:1px solid red;\n}");

} // namespace

baseloginwidget::baseloginwidget(Hooks hooks, QWidget *parent)
    : LoginWindowBase(std::move(hooks), parent)
    , ui(std::make_unique<Ui::baseloginwidget>())
{
    ui->setupUi(this);
    // The widget pointers exist only after setupUi(), so this call cannot move above it.
    setFormParts({ui->editMobile, ui->editPassword, ui->chkRememberPassword, ui->chkAutoLogin, ui->widgetLogin,
        ui->widgetNetLink, ui->netLinkSetting});
    // On Windows the translucent background takes effect only together with the frameless hint.
    // The flags are added to the present ones, so none set earlier is lost.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    fixClosedPanelSize();
    // Only this form has the help button of that name.
    connect(ui->pushButtonHelp, &QPushButton::clicked, this, &LoginWindowBase::on_pushButtonHelp_clicked);

    ui->labelMobileErrorMsg->clear();
    ui->labelOtherErrorMsg->clear();
    ui->labelNetworkErrorMsg->clear();
    ui->label_email->hide();
    ui->label_password->hide();
    ui->label_network->hide();

    ui->chkRememberPassword->setChecked(true);
    ui->widgetNetLink->hide();

    // QLabel takes no ownership of a movie, so the window is its parent. The size is read once
    // here and does not follow a later resize of the label.
    auto *movie = new QMovie(QStringLiteral(":/image/login/login_loading.gif"), QByteArray(), this);
    movie->setScaledSize(ui->labelAvatarLoading->size());
    ui->labelAvatarLoading->setMovie(movie);
    movie->start();
}

// Defined here because the unique_ptr can delete the form only where the generated class is
// complete.
baseloginwidget::~baseloginwidget()
{
    qInfo("network reply:baseloginwidget dies");
}

void baseloginwidget::init()
{
    initForm();
    if (isStudentRole()) {
        // Zero digits are allowed so that the field can be emptied again; a twelfth digit is
        // refused. Other roles type freely.
        ui->editMobile->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,11}")), ui->editMobile));
    }
    ui->editPassword->setEchoMode(QLineEdit::Password);

    connect(ui->editMobile, &QLineEdit::textChanged, this, &baseloginwidget::slot_textChanged_editMobile);
    connect(ui->editPassword, &QLineEdit::textChanged, this, &baseloginwidget::slot_textChanged_editPassword);

    // The field signals were connected after initForm(), so the button's state is worked out once
    // for text the fields already hold.
    applyLoginButtonRule();
    setNetArrow(true);
}

// An empty result means the input may be sent. The user name is tested first, so with both fields
// empty only its message is returned.
QString baseloginwidget::checkInput(const QString &userName, const QString &password)
{
    if (userName.isEmpty())
        return uiText(QStringLiteral("userNameEmpty"));
    if (password.isEmpty())
        return uiText(QStringLiteral("passwordEmpty"));
    return QString();
}

// Text is trimmed for this test, so a field of spaces alone counts as empty.
void baseloginwidget::applyLoginButtonRule()
{
    ui->btnLogin->setEnabled(
        !ui->editMobile->text().trimmed().isEmpty() && !ui->editPassword->text().trimmed().isEmpty());
}

// Puts all three error places back, because errorText() marks just one and leaves the others as
// they are.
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
    const QString digest = passwordDigest(password);
    // Set before the login starts, so the digest is in place even if an answer comes at once.
    setSentDigest(digest);
    loginFlow()->loginWithDigest(userName, digest);
}

// Takes the same path as a press, so the fields must be filled before. The direct call also works
// while the button is disabled.
void baseloginwidget::loginFromRecord()
{
    on_btnLogin_clicked();
}

// Three dots give "Login ...", zero leaves "Login " with its trailing blank.
void baseloginwidget::showLoadingDots(int dots)
{
    ui->btnLogin->setText(QStringLiteral("Login %1").arg(QString(dots, QLatin1Char('.'))));
}

// Code 404 reddens the line of widget_2, 410 that of widget_3, and other codes use the network
// label without a red line.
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
    cancelLogin(QStringLiteral("on_btnCancelLogin_clicked"));
}

void baseloginwidget::slot_textChanged_editMobile(const QString &)
{
    applyLoginButtonRule();
}

void baseloginwidget::slot_textChanged_editPassword(const QString &)
{
    applyLoginButtonRule();
}

void baseloginwidget::setNetArrow(bool closed)
{
    ui->btnNetlink->setStyleSheet(closed ? QStringLiteral("border-image: url(:/image/login/arrow_down.png)")
                                         : QStringLiteral("border-image: url(:/image/login/arrow_up.png)"));
}

QPixmap baseloginwidget::cardBackground() const
{
    // Loaded once; Qt's pixmap cache goes with the application, so nothing outlives it.
    const QString path = QStringLiteral(":/image/login/login_background.png");
    QPixmap background;
    if (!QPixmapCache::find(path, &background)) {
        background.load(path);
        QPixmapCache::insert(path, background);
    }
    return background;
}

void baseloginwidget::jumpToMainWidget()
{
    qInfo("jumpToMainWidget");
    // No pointer is kept: the window deletes itself when it is closed.
    auto *main = new CourseMainWidget(hooks().mainWindow);
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
}
