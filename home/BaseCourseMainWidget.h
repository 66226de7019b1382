// The main-window base of both roles: the one road into a class (device check, classroom container,
// app configuration, class information, time lag, class start), the channel-join watch and re-enter,
// the class join and exit records, the device check and settings windows.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QPointer>
#include <QString>

#include <functional>

class CopyDirUtility;
class DeviceDetectingWidget;
class EntityNetworkReplyHolder;
class LoadingWidget;
class QAction;
class QDeviceDetectingWidget;
class QListWidget;
class QMenu;
class QPeltoSettingWidget;
class QPeltoShadeWidget;
class QPeltoUpdateWidget;
class QSound;
class QThread;
class QTimer;
class SettingWidget;
class WidgetClassRoom;
class BaseEntity;
struct ClassKickOut;
struct ImMsgInfo;
struct RefreshApp;

class BaseCourseMainWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    // Delays the window schedules with single shots; tests replace the scheduler.
    static constexpr int kInitDelayMs = 1000;
    static constexpr int kReEnterDelayMs = 1000;
    static constexpr int kClosingPostponeMs = 5000;
    // The loading panel's state while a join loads.
    static constexpr int kLoadingState = 0;
    // Shown with "startclassfailedchecknetwork" when the class information cannot be used.
    static constexpr int kUnreadableClassInfoCode = -333;

    using SingleShot = std::function<void(int ms, QObject *context, std::function<void()> call)>;
    using Clock = std::function<qint64()>;
    // The launch kind of an in-process restart, or -1 when this run is not one.
    using RestartKind = std::function<int()>;
    // Whether the devices are usable, with the message naming the missing ones.
    using DeviceCheck = std::function<bool(QString &message)>;

    explicit BaseCourseMainWidget(QWidget *parent = nullptr);
    ~BaseCourseMainWidget() override;

    virtual QWidget *settingWidget();
    virtual void initMenu();
    virtual void joinClass(const QString &classId);
    virtual QObject *createClassRoom();
    virtual QWidget *shadeWidget();

    // The classroom this window opened, while it is open.
    WidgetClassRoom *classRoom() const;
    QString currentClassId() const { return curClassId; }
    LoadingWidget *loading() const { return loadingWidget; }
    QTimer *joinCheck() const { return joinCheckTimer; }
    QTimer *joinTimeout() const { return joinTimeoutTimer; }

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
    void requestAppConfig();
    void requestClassInfo(const QString &classId);
    // Copies the shipped H5 player over the data folder's one when they differ; one copy at a time.
    void copyWebPlayerIfChanged();
    // A copy runs: the H5 courseware waits for signal_webPlayerCopied before it loads the player.
    static bool isWebPlayerCopyRunning();

    static void setSingleShot(SingleShot singleShot);
    static void setClock(Clock clock);
    // The composition root registers how this run was started.
    static void setRestartKind(RestartKind restartKind);
    // The device registry's check unless set.
    static void setDeviceCheck(DeviceCheck deviceCheck);
    // Where the shipped H5 player is found; the program folder unless set.
    static void setProgramDir(const QString &dir);

signals:
    void signal_joinchanneltimeout();
    void signal_webPlayerCopied(bool ok);

public slots:
    // Ends the event loop with 773: the program restarts through the launcher into the class.
    void slot_restartApp();

    void slot_onStart_getAppConfig();
    void slot_onSuccess_getAppConfig(QString response);
    void slot_onFinish_getAppConfig();
    void slot_onSuccess_getClassInfo(QString response);
    void slot_onFailure_getClassInfo(BaseEntity baseEntity);
    void slot_onFinish_getClassInfo();
    void slot_reload_getClassInfo();
    void slot_classroom_opened();
    void slot_classroom_closed();
    void slot_reEnterClassRoom();
    void slot_reEnterClassroomImp();
    void slot_detectingWidget_open(QWidget *widget);
    void slot_detectingWidget_closed();
    void slot_initDevice();
    void slot_noviceGuid();
    void slot_videoChannelJoinedSuccess(QString channelId, QString uid);
    void slot_checkJoinChannelStatus();
    void slot_joinChannelTimeout();
    void slot_closingClassRoom(bool bClosing);

    // Main-window commands and start-up answers; filled by their own issue.
    void slot_onKicked();
    void slot_receiveRefreshApp(const ImMsgInfo &info, const RefreshApp &protocol);
    void slot_UploadDevTestingInfo(int audioStat, int videoStat, int micStat);
    void slot_receiveKickOutMsg(const ImMsgInfo &info, const ClassKickOut &protocol);

protected:
    void closeEvent(QCloseEvent *event) override;

    void requestAppConfig2();
    void requestPreAppConfig();
    void reJoinAfterRestart();
    void checkWebLauncherToken();
    void logLoginOkEvent();

    QMenu *menu = nullptr;
    QAction *logoutAction = nullptr;
    QPointer<WidgetClassRoom> m_classRoom;
    bool bClearingList = false;
    QPointer<EntityNetworkReplyHolder> classInfoReply;
    QPointer<EntityNetworkReplyHolder> appConfigReply;
    QPointer<EntityNetworkReplyHolder> appConfig2Reply;
    QPointer<EntityNetworkReplyHolder> preAppConfigReply;
    QPointer<EntityNetworkReplyHolder> webLauncherTokenReply;
    LoadingWidget *loadingWidget = nullptr;
    QString curClassId;
    QPointer<EntityNetworkReplyHolder> memberCenterReply;
    bool bReEnterClassroom = false;
    SettingWidget *settingWindow = nullptr;
    QPointer<DeviceDetectingWidget> deviceDetectingWidget;
    bool bDeviceCheckShown = false;
    bool bJoinedChannel = false;
    bool bClosingClassRoom = false;
    QTimer *joinCheckTimer = nullptr;
    QTimer *joinTimeoutTimer = nullptr;
    QSound *kickOutSound = nullptr;
    QPointer<EntityNetworkReplyHolder> deviceLogReply;
    QPointer<QThread> copyThread;
    QPointer<CopyDirUtility> dirCopier;
    QPeltoShadeWidget *shade = nullptr;
    QDeviceDetectingWidget *deviceCheckPopup = nullptr;
    QPeltoSettingWidget *settingPopup = nullptr;
    QPeltoUpdateWidget *updateWidget = nullptr;

private:
    void removeLoadingWidget();
    void openDeviceCheckByRole();
    void closeClassRoom();
    void failUnreadableClassInfo(const QString &reason);
    void schedule(int ms, std::function<void()> call);
    static qint64 nowMs();

    QPointer<QObject> m_appConfigAnswered;

    // Develop builds only: "open_class" of dev_config.ini names a class to enter at once.
    void openDevelopClass();
};
