// The road into a class for a main window: the device gate, the classroom container, the app
// configuration and class information, the time lag, the class start, the channel-join watch, the
// re-enter and the class join and exit records. The window calls down; what it must show itself
// (the device check, the web player copy, hiding under supervision) comes up as signals.
#pragma once

#include "whiteboard/AnimationCoursewareView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class BaseEntity;
class EntityNetworkReplyHolder;
class LoadingWidget;
class QTimer;
class QWidget;
class WidgetClassRoom;

class ClassJoinService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReEnterDelayMs = 1000;
    static constexpr int kClosingPostponeMs = 5000;
    // The loading panel's state while a join loads.
    static constexpr int kLoadingState = 0;
    // Shown with "startclassfailedchecknetwork" when the class information cannot be used.
    static constexpr int kUnreadableClassInfoCode = -333;

    struct Hooks
    {
        // Runs a call later; QTimer's single shot when empty.
        std::function<void(int ms, QObject *context, std::function<void()> call)> singleShot;
        // Whether the devices are usable, with the message naming the missing ones; an empty message
        // when no device is missing but a choice is, which the device check makes.
        std::function<bool(QString &message)> devicesUsable;
        // The window's device check is on screen now, or the first start's check is still to come.
        std::function<bool()> deviceCheckOpen;
        // The class window's H5 courseware view.
        AnimationCoursewareView::Hooks courseware;
    };

    // The window parents the loading panel and the questions; the service is its child.
    ClassJoinService(QWidget *window, Hooks hooks);
    ~ClassJoinService() override;

    // Checks the devices, makes or reuses the container and loads the class.
    void join(const QString &classId);
    // A join went to the device check and runs again when the check closes.
    bool isJoinWaitingForDeviceCheck() const;
    // Closes the container and makes a new one after a moment.
    void reEnter();
    // Loads the app configuration, then the class information.
    void requestAppConfig();
    void closeClassRoom();
    // A supervised launch: the server checks the monitor's permission for the launch's class before it
    // is joined. A time-out above 0 gives up an answer that never comes.
    void checkSupervision(int timeoutMs);

    WidgetClassRoom *classRoom() const;
    QString classId() const { return m_classId; }
    // A class is open and running in the container.
    bool isInOpenClass() const;
    LoadingWidget *loading() const { return m_loading; }
    QTimer *joinCheck() const { return m_joinCheck; }
    QTimer *joinTimeout() const { return m_joinTimeout; }

    // Test entries for the channel-join watch.
    void checkJoinChannelStatus();
    void onJoinChannelTimeout();
    void setClosingClassRoom(bool closing) { m_closingClassRoom = closing; }

signals:
    // The devices are not usable and the user agreed to fix them: the window opens its check.
    void signal_deviceCheckNeeded();
    // The class information was accepted, before the class starts.
    void signal_classInfoAccepted();
    // The container shows the started class.
    void signal_classStarted();
    void signal_joinchanneltimeout();
    void signal_supervisionGranted(const QString &classId);
    // Told to the user already; the window closes.
    void signal_supervisionRefused();

private:
    WidgetClassRoom *createClassRoom();
    void requestClassInfo();
    void onAppConfigStart();
    void onAppConfigSuccess(const QString &response);
    void onAppConfigFinish();
    void onClassInfoSuccess(const QString &response);
    void onClassInfoFailure(const BaseEntity &baseEntity);
    void onClassroomOpened();
    void onClassroomClosed();
    void reEnterNow();
    void removeLoading();
    void failUnreadableClassInfo(const QString &reason);
    qint64 nowMs() const;
    void schedule(int ms, std::function<void()> call);

    QWidget *m_window;
    Hooks m_hooks;
    QPointer<WidgetClassRoom> m_classRoom;
    QString m_classId;
    LoadingWidget *m_loading = nullptr;
    QTimer *m_joinCheck = nullptr;
    QTimer *m_joinTimeout = nullptr;
    QPointer<EntityNetworkReplyHolder> m_appConfigReply;
    QPointer<EntityNetworkReplyHolder> m_classInfoReply;
    QPointer<EntityNetworkReplyHolder> m_supervisionReply;
    QPointer<QObject> m_appConfigAnswered;
    bool m_deviceCheckShown = false;
    bool m_joinedChannel = false;
    bool m_closingClassRoom = false;
    bool m_reEntering = false;
};
