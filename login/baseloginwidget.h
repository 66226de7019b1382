// Base of the login windows: the form, its input rules and error display, and the login it starts.
#pragma once

#include "login/LoginWindowBase.h"

#include <QString>

#include <memory>

namespace Ui {
// The forward declaration keeps the generated form header out of the files that include this one.
class baseloginwidget;
}

// Concrete windows derive from this class and replace steps such as init() and jumpToMainWidget().
class baseloginwidget : public LoginWindowBase
{
    Q_OBJECT
public:
    explicit baseloginwidget(Hooks hooks, QWidget *parent = nullptr);
    ~baseloginwidget() override;

    void init() override;
    // Returns the message to show, or an empty string when the login may go on.
    virtual QString checkInput(const QString &userName, const QString &password);
    void jumpToMainWidget() override;
    QString errorText(const BaseEntity &failure) override;

public slots:
    void on_btnLogin_clicked();
    void slot_textChanged_editMobile(const QString &text);
    void slot_textChanged_editPassword(const QString &text);
    void on_btnCancelLogin_clicked();

protected:
    void loginFromRecord() override;
    void showLoadingDots(int dots) override;
    void setNetArrow(bool closed) override;
    QPixmap cardBackground() const override;
    int shadowRadius() const override { return 12; }

    // Protected so that derived windows can set their own texts; they must include the generated
    // header to do so.
    std::unique_ptr<Ui::baseloginwidget> ui;

private:
    void applyLoginButtonRule();
    void resetErrorDisplay();
};
