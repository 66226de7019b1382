// What the first pages of the registration and password reset dialogs share: the phone and picture
// code fields, the error line, the spinner, the page painting and the title and return buttons, and
// what a server check of the phone does to the page.
#pragma once

#include "net/BaseEntity.h"

#include <QPointer>
#include <QWidget>

class EntityNetworkReplyHolder;
class LineEditWithIcon;
class LoadingIconWidget;
class NetWorkDownloadReplyHolder;
class QLabel;
class QLineEdit;
class QPushButton;

class RegisterPhonePage : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterPhonePage(QWidget *parent = nullptr);

signals:
    void signal_nextStep();
    void signal_close();
    void signal_returnLogin();
    void signal_phoneNum(const QString &phone);

public slots:
    void on_btnReturnLogin_clicked();
    void on_btnCode_clicked();
    void on_closePushButton_clicked();
    void on_pushBtnHelp_clicked();

    void slot_onStart_getVerifyCode();
    void slot_onSuccess_getVerifyCode(const QString &filePath);
    void slot_onFailure_getVerifyCode(int errorCode);

protected:
    void paintEvent(QPaintEvent *event) override;

    // After the page's form is built: the phone field's look, the hidden error icon, the spinner of
    // (page width, page height - 55) and the first picture code.
    void setUpPage();
    void getVerifyCode();
    void showError(const QString &message);
    void clearError();
    // The server accepted the phone: on to the next page with it.
    void checkPassed();
    // The server refused: its text, an empty picture code and a new picture.
    void checkFailed(const BaseEntity &failure);
    void stopSpinner();

    QWidget *m_widgetBg = nullptr;
    QLabel *m_labelWarning = nullptr;
    QLabel *m_labelError = nullptr;
    LineEditWithIcon *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_btnCode = nullptr;
    QPointer<EntityNetworkReplyHolder> m_checkHolder;
    LoadingIconWidget *m_spinner = nullptr;

private:
    QPointer<NetWorkDownloadReplyHolder> m_codeHolder;
    QString m_background;
};
