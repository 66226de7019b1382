// What the first pages of the registration and password reset dialogs share: the phone and picture
// code fields and what a server check of the phone does to the page.
#pragma once

#include "login/RegisterPageBase.h"

#include <QPointer>

class LineEditWithIcon;
class NetWorkDownloadReplyHolder;
class QLabel;
class QLineEdit;
class QPushButton;

class RegisterPhonePage : public RegisterPageBase
{
    Q_OBJECT
public:
    explicit RegisterPhonePage(QWidget *parent = nullptr);

signals:
    void signal_phoneNum(const QString &phone);

public slots:
    void on_btnCode_clicked();

    void slot_onStart_getVerifyCode();
    void slot_onSuccess_getVerifyCode(const QString &filePath);
    void slot_onFailure_getVerifyCode(int errorCode);

protected:
    struct PhoneParts
    {
        QWidget *background = nullptr;
        QLabel *warning = nullptr;
        QLabel *errorLine = nullptr;
        LineEditWithIcon *phone = nullptr;
        QLineEdit *code = nullptr;
        QPushButton *codeButton = nullptr;
    };
    // After the page's form is built, with its widgets: the phone field's look, the hidden error
    // icon, the spinner of (page width, page height - 55) and the first picture code.
    void setUpPage(const PhoneParts &parts);
    void getVerifyCode();
    // The server accepted the phone: on to the next page with it.
    void checkPassed();
    // The server refused: its text, an empty picture code and a new picture.
    void checkFailed(const BaseEntity &failure);

    LineEditWithIcon *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_btnCode = nullptr;
    QPointer<EntityNetworkReplyHolder> m_checkHolder;

private:
    QPointer<NetWorkDownloadReplyHolder> m_codeHolder;
};
