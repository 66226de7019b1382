// First page of the password reset dialog: phone and picture code.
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

class WidgetResetPasswordFirst : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetResetPasswordFirst(QWidget *parent = nullptr);

signals:
    void signal_nextStep();
    void signal_close();
    void signal_returnLogin();
    void signal_phoneNum(const QString &phone);

public slots:
    void on_btnNextStep_clicked();
    void on_btnReturnLogin_clicked();
    void on_btnCode_clicked();
    void on_closePushButton_clicked();
    void on_pushBtnHelp_clicked();

    void slot_onStart_getVerifyCode();
    void slot_onSuccess_getVerifyCode(const QString &filePath);
    void slot_onFailure_getVerifyCode(int errorCode);
    void slot_onStart_resetPasswordCheck();
    void slot_onSuccess_resetPasswordCheck(const QString &response);
    void slot_onFailure_resetPasswordCheck(const BaseEntity &baseEntity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildForm();
    void getVerifyCode();
    void stopSpinner();

    QWidget *m_widgetBg = nullptr;
    QLabel *m_labelWarning = nullptr;
    QLabel *m_labelError = nullptr;
    LineEditWithIcon *m_phone = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_btnCode = nullptr;

    QPointer<EntityNetworkReplyHolder> m_checkHolder;
    LoadingIconWidget *m_spinner = nullptr;
    QPointer<NetWorkDownloadReplyHolder> m_codeHolder;
    QString m_background;
};
