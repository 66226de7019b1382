// First page of the registration dialog: phone, the child's birthday, the picture code and a referrer.
#pragma once

#include "net/BaseEntity.h"

#include <QPointer>
#include <QWidget>

class EntityNetworkReplyHolder;
class LineEditEx;
class LineEditWithIcon;
class LoadingIconWidget;
class NetWorkDownloadReplyHolder;
class QLabel;
class QLineEdit;
class QPushButton;
class WidgetDate;

class WidgetRegisterFirst : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetRegisterFirst(QWidget *parent = nullptr);

    WidgetDate *datePicker() const { return m_date; }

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
    void on_birthday_clicked();
    void slot_selectedDate(bool isSelected);

    void slot_onStart_getVerifyCode();
    void slot_onSuccess_getVerifyCode(const QString &filePath);
    void slot_onFailure_getVerifyCode(int errorCode);
    void slot_onStart_registerCheck();
    void slot_onSuccess_registerCheck(const QString &response);
    void slot_onFailure_registerCheck(const BaseEntity &baseEntity);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildForm();
    bool checkInput(const QString &phone, const QString &birthday, const QString &code, const QString &referrer);
    void getVerifyCode();
    void placeDatePicker();
    void stopSpinner();

    QWidget *m_widgetBg = nullptr;
    QLabel *m_labelWarning = nullptr;
    QLabel *m_labelError = nullptr;
    LineEditWithIcon *m_phone = nullptr;
    LineEditEx *m_birthday = nullptr;
    QLineEdit *m_code = nullptr;
    QPushButton *m_btnCode = nullptr;
    LineEditWithIcon *m_referrer = nullptr;

    QPointer<EntityNetworkReplyHolder> m_checkHolder;
    WidgetDate *m_date = nullptr;
    QPointer<NetWorkDownloadReplyHolder> m_codeHolder;
    LoadingIconWidget *m_spinner = nullptr;
    QString m_background;
};
