// The role's application object: start order of the managers, login window, quit server.
#pragma once

#include "login/LoginWindowBase.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;

class BaseApplication : public QObject
{
    Q_OBJECT
public:
    explicit BaseApplication(QObject *parent = nullptr);
    ~BaseApplication() override;

    virtual void init(int argc, char *argv[]);
    virtual void initialize();
    virtual LoginWindowBase *createTeacherLoginWidget();
    virtual LoginWindowBase *createStudentLoginWidget();

    void showLoginWidget(int argc, char *argv[]);
    void migrateCarriedSettings();

    static QString sdkLogDirJson();
    static QString agoraLogFilePath();
    static QString agoraRtmLogFilePath();
    static QString tencentImLogPath();
    // The path of the local server by which a newer instance asks this one to quit, in the
    // user's private socket folder (empty when there is none).
    static QString quitServerName(const QString &installRoot);
    // "+8", "-5", "+0": the whole hours of the local zone's standard offset from UTC.
    static QString utcOffsetText();

    // Whether the quit server listens (false when another instance of this install holds it).
    bool isQuitServerListening() const;
    // The login window made by showLoginWidget (null when the role made none or it was closed).
    LoginWindowBase *loginWidget() const;

signals:
    void signal_quit_app();

public slots:
    void slot_receiveQuitMsg();
    void slot_newConnection();

private:
    QLocalServer *m_quitServer = nullptr;
    QPointer<LoginWindowBase> m_login;
};

// The application object of the built-in role.
BaseApplication *createApplication(int argc, char *argv[]);
