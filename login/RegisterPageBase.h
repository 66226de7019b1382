// What every input page of the registration and password reset dialogs shares: the error line, the
// spinner, the page painting, the title and return buttons and how a page watches its server call.
#pragma once

#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"

#include <QPointer>
#include <QWidget>

#include <initializer_list>

class LineEditWithIcon;
class LoadingIconWidget;
class QLabel;

class RegisterPageBase : public QWidget
{
    Q_OBJECT
public:
    explicit RegisterPageBase(QWidget *parent = nullptr);

signals:
    void signal_nextStep();
    void signal_close();
    void signal_returnLogin();

public slots:
    void on_btnReturnLogin_clicked();
    void on_closePushButton_clicked();
    void on_pushBtnHelp_clicked();

protected:
    struct Check
    {
        bool passes;
        const char *message;
    };

    void paintEvent(QPaintEvent *event) override;

    // Clears the error line for each check that passes and stops at the first failure, showing its message.
    bool passesChecks(std::initializer_list<Check> checks);
    void showError(const QString &message);
    void clearError();
    // The spinner over the page above its bottom buttons, hidden until a call starts.
    void createSpinner();
    void startSpinner();
    void stopSpinner();
    // The pages' plain input look: no icon, 16 px grey text.
    static void setUpPlainEdit(LineEditWithIcon *edit, const QString &placeholder);
    // The new call takes the place of the one held (deleted unanswered) and its start, success and failure
    // go to the page's reply slots.
    template<typename Page>
    void watch(QPointer<EntityNetworkReplyHolder> &held, EntityNetworkReplyHolder *holder, void (Page::*onStart)(),
        void (Page::*onSuccess)(const QString &), void (Page::*onFailure)(const BaseEntity &))
    {
        delete held.data();
        held = holder;
        auto *page = static_cast<Page *>(this);
        connect(holder, &EntityNetworkReplyHolder::signal_onStart, page, onStart);
        connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, page, onSuccess);
        connect(holder, &EntityNetworkReplyHolder::signal_onFailure, page, onFailure);
    }

    QWidget *m_widgetBg = nullptr;
    QLabel *m_labelWarning = nullptr;
    QLabel *m_labelError = nullptr;
    LoadingIconWidget *m_spinner = nullptr;

private:
    QString m_background;
};
