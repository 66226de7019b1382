// What the classroom container does besides the class itself: the monitoring commands addressed to this member
// (notices, device report, device switch notice, video profile), the window refresh, and the close with its
// confirmation and the after-class test page; a helper owned by the container.
#pragma once

#include "protocol/ImMsgInfo.h"
#include "protocol/RefreshApp.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/SendSysMsg.h"
#include "protocol/SetVideoProfileMsg.h"
#include "protocol/SwitchDevice.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ClassSession;

class ClassContainerCommands
{
public:
    static constexpr int kHomeTestingAfterSeconds = 1200;
    static constexpr int kSysMsgCloseMs = 10000;
    static constexpr int kRefreshAcceptMs = 100;

    // What the commands need of the container: its window (the notices' parent, repainted and closed), the
    // class facts it keeps, and its announcements of a close.
    struct Container
    {
        QWidget *window = nullptr;
        std::function<QString()> classId;
        std::function<QString()> homeTestingUrl;
        std::function<bool()> isCommented;
        std::function<int()> freeTry;
        // The window is closing (true) or stays (false); then closed without the class updated.
        std::function<void(bool closing)> closingChanged;
        std::function<void()> closed;
        std::function<void(const QString &classId)> homeTestingViewClosed;
    };

    // The container's class session: its role, its clock and its services.
    ClassContainerCommands(ClassSession &session, Container container);
    ~ClassContainerCommands();

    // http and https addresses only: the page runs inside the program.
    static bool isOpenableTestUrl(const QString &url);

    void sysMsg(const ImMsgInfo &info, const SendSysMsg &data);
    void refreshApp(const ImMsgInfo &info, const RefreshApp &data);
    void requestDeviceInfo(const ImMsgInfo &info, const RequestDeivceInfo &data);
    void switchDevice(const ImMsgInfo &info, const SwitchDevice &data);
    void setVideoProfile(const ImMsgInfo &info, const SetVideoProfileMsg &data);
    void updateWidget();
    void closeWithConfirmation();
    void openHomeTesting();
    void homeTestingClosed();
    QWidget *homeTestingWindow() const { return m_homeTestingView.data(); }

    // Seconds since the class began, by the session's clock corrected by the server's offset.
    qint64 elapsedClassSeconds() const;

private:
    void showBackendToast(const QString &alertMsg);

    ClassSession &m_session;
    Container m_container;
    // The system notice on screen: a later notice replaces its text instead of opening another window.
    QPointer<QMessageBox> m_sysMsgBox;
    bool m_isAboutOpen = false;
    // The after-class test page while it is open; let go with the container.
    QPointer<QWidget> m_homeTestingView;
    // The refresh window while it is up: one at a time however often a refresh is asked for.
    QPointer<QWidget> m_refreshWindow;
};
