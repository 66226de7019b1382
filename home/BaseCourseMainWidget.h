// The main-window base of both roles: the road into a class through its ClassJoinService, the device
// check and settings windows; and the commands on the login and the program: start-up configuration,
// restart and web launch, kick-out, login elsewhere, the server's refresh and restart, logout, quit, the
// account menu, device-test upload, member centre.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QPointer>
#include <QString>

#include <functional>

class ClassJoinService;
class DeviceDetectingWidget;
class EntityNetworkReplyHolder;
class QAction;
class QDeviceDetectingWidget;
class QListWidget;
class QMenu;
class QPeltoSettingWidget;
class QPeltoShadeWidget;
class QPeltoUpdateWidget;
class QThread;
class QTimer;
class QUrl;
class SettingWidget;
class WidgetClassRoom;
class BaseEntity;
namespace platform {
class ISoundPlayer;
}
struct ClassKickOut;
struct ImMsgInfo;
struct RefreshApp;

class BaseCourseMainWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    // Delays the window schedules with single shots; tests replace the scheduler.
    static constexpr int kInitDelayMs = 1000;
    // The delay of the server's re-enter (602 type 2) and restart (602 type 3).
    static constexpr int kRefreshDelayMs = 5000;
    // The exit code on which the program's main starts the launcher again into the class.
    static constexpr int kRestartExitCode = 773;

    using SingleShot = std::function<void(int ms, QObject *context, std::function<void()> call)>;
    // How this run was started, as the composition root keeps it.
    struct RestartState
    {
        std::function<int()> kind; // the launch kind of an in-process restart, or -1 when this run is not one
        std::function<QString()> classId; // the class to return to
        std::function<QString()> token; // the web launch token
        std::function<void()> clear; // ends the restart state
    };
    // Makes the role's login window for a logout: initialised, automatic login off, the stored record
    // read; null when the role has none.
    using LoginWindowFactory = std::function<QWidget *()>;
    // Ends the event loop with a code; tests replace it.
    using ExitHandler = std::function<void(int code)>;
    // Opens a web page in the system browser; tests replace it.
    using UrlOpener = std::function<void(const QUrl &url)>;
    // Whether the devices are usable, with the message naming the missing ones.
    using DeviceCheck = std::function<bool(QString &message)>;

    // What the composition root hands the window (and a test, in its place); an empty member leaves the
    // window's own behaviour.
    struct Hooks
    {
        RestartState restart;
        LoginWindowFactory loginWindow;
        // Clears the web engine's HTTP cache from the settings panel; where the web engine is linked.
        std::function<void()> httpCacheClearer;
        // Runs a call later; QTimer's single shot when empty (the window's delays and its class join's).
        SingleShot singleShot;
        // Ends the event loop; QCoreApplication::exit when empty.
        ExitHandler exit;
        // The system browser when empty.
        UrlOpener urlOpener;
        // The device registry's check when empty.
        DeviceCheck deviceCheck;
        // Where the shipped H5 player and sounds are found; the program folder when empty.
        QString programDir;
    };

    explicit BaseCourseMainWidget(Hooks hooks, QWidget *parent = nullptr);
    ~BaseCourseMainWidget() override;

    virtual QWidget *settingWidget();
    virtual void initMenu();
    virtual void joinClass(const QString &classId);
    virtual QWidget *shadeWidget();

    // Ends the login and shows the role's login window; false when that window cannot be made.
    bool logout();
    // Closes the main window, asking first while a class is open; false when the user declines.
    bool closeWithConfirm();
    void checkWebLauncherToken();
    void joinRestartClass();
    void logLoginOkEvent();
    void requestMemberCenterUrl();
    // The upgrade side attaches its update prompt here.
    void setUpdateWidget(QPeltoUpdateWidget *widget);
    void connectUpdateWidget();
    QMenu *accountMenu() const { return menu; }

    // The road into a class: the container, the loading panel, the channel-join watch.
    ClassJoinService *classJoin() const { return m_join; }
    // The classroom this window opened, while it is open.
    WidgetClassRoom *classRoom() const;
    QString currentClassId() const;

    void clearListWidget(QListWidget *list);
    void showShadeWidget();
    // Student role: the shade, then the wizard on it.
    void showDeviceCheck();
    // Student role: the wizard, made once, on the shade when there is one, at (160, 80).
    void showDeviceCheckWizard();
    // The teacher's test page, made once and kept until it reports closing; window-modal.
    void showDeviceTestPage(QWidget *parent);
    QDeviceDetectingWidget *deviceCheckWizard() const { return deviceCheckPopup; }
    DeviceDetectingWidget *deviceTestPage() const;
    void showSettingPopup();
    void openSettingWidget();
    // Copies the shipped H5 player over the data folder's one when they differ; one copy at a time.
    void copyWebPlayerIfChanged();
    // The thread of the running copy, or null; the H5 courseware waits for it before it loads the player.
    static QThread *runningWebPlayerCopy();

    // Now in milliseconds since the epoch, by the program's clock.
    static qint64 nowMs();
    // Opens an http or https page through the window's opener; false for any other scheme (which
    // could start a program) or when the browser cannot be reached.
    bool openWebPage(const QUrl &url) const;
    // The hooks the window was made with; a window it makes gets the same.
    const Hooks &hooks() const { return m_hooks; }

signals:
    void signal_webPlayerCopied(bool ok);
    // The start-up app configuration is stored: the role's window reads its switches.
    void signal_preAppconfigGetted();
    // A class was closed by the server's kick-out: the schedule loads again.
    void signal_refreshSchedule();
    // First run: the role's window starts its guide.
    void signal_startNoviceGuide();

public slots:
    // Ends the event loop with 773: the program restarts through the launcher into the class.
    void slot_restartApp();

    void slot_detectingWidget_open(QWidget *widget);
    void slot_detectingWidget_closed();
    void slot_initDevice();
    void slot_noviceGuid();

    // Main-window commands and start-up answers; filled by their own issue.
    void slot_onKicked();
    // The API server ended the login's session mid-class (not another device): the class closes, and the user is
    // asked to log in again.
    void slot_onSessionEnded();
    void slot_receiveRefreshApp(const ImMsgInfo &info, const RefreshApp &protocol);
    void slot_UploadDevTestingInfo(int audioStat, int videoStat, int micStat);
    void slot_receiveKickOutMsg(const ImMsgInfo &info, const ClassKickOut &protocol);
    void slot_exit_triggered(bool checked);
    void slot_refreshApp();
    void slot_onSuccess_checkWebLauncherToken(QString response);
    void slot_onFailure_checkWebLauncherToken(BaseEntity baseEntity);
    void slot_onSuccess_UploadDeviceTestingInfo(QString response);
    void slot_onFailure_UploadDeviceTestingInfo(BaseEntity entity);
    void slot_onSuccess_GetAppConfig2(QString response);
    void slot_onFailure_GetAppConfig2(BaseEntity baseEntity);
    void slot_onSuccess_preGetAppconfig(QString response);
    void slot_onSuccess_getMemberCenterUrl(QString response);
    void receiveMsgFromPeltoUpdateWidget(int currentBtnIndex);

protected:
    // The window manager's close (Alt+F4, its frame's button) is asked about as the window's own × asks:
    // it is put off to askToClose, whose yes closes the window.
    void closeEvent(QCloseEvent *event) override;
    // What the window's × does: the question, then the close, the logout or nothing.
    virtual void askToClose() { closeWithConfirm(); }

    void requestAppConfig2();
    void requestPreAppConfig();
    // This run was started into a class (a web launch, a restart into a class): the child came for that
    // class, and the first-use guides wait for a plain start rather than stand between her and the class.
    bool launchedIntoClass() const { return m_launchedIntoClass; }

    QMenu *menu = nullptr;
    QAction *logoutAction = nullptr;
    bool bClearingList = false;
    QPointer<EntityNetworkReplyHolder> appConfig2Reply;
    QPointer<EntityNetworkReplyHolder> preAppConfigReply;
    QPointer<EntityNetworkReplyHolder> webLauncherTokenReply;
    QPointer<EntityNetworkReplyHolder> memberCenterReply;
    SettingWidget *settingWindow = nullptr;
    QPointer<DeviceDetectingWidget> deviceDetectingWidget;
    platform::ISoundPlayer *kickOutSound = nullptr;
    QPointer<EntityNetworkReplyHolder> deviceLogReply;
    QPeltoShadeWidget *shade = nullptr;
    QDeviceDetectingWidget *deviceCheckPopup = nullptr;
    QPeltoSettingWidget *settingPopup = nullptr;
    QPointer<QPeltoUpdateWidget> updateWidget;

private:
    void openDeviceCheckByRole();
    // The role's device check is on screen now.
    bool isDeviceCheckOpen() const;
    // The first start's device check has not been shown yet.
    bool isFirstDeviceCheckDue() const;
    // A device check went away, however it was left: a join that waited for it runs again.
    void deviceCheckEnded();
    void closeDeviceTestForClass();
    // Whether a speaker, a microphone and a camera are chosen and present; else message names the missing.
    bool devicesUsable(QString &message) const;
    void schedule(int ms, std::function<void()> call);
    QString programBase() const;

    const Hooks m_hooks;
    bool m_launchedIntoClass = false;
    ClassJoinService *m_join = nullptr;

    // Develop builds only: "open_class" of dev_config.ini names a class to enter at once.
    void openDevelopClass();
};
