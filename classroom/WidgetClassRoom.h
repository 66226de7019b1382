// The classroom container window: title bar, in-class device panel, the roster, and the mode area that
// shows either the role's class window or its award mode.
#pragma once

#include "whiteboard/AnimationCoursewareView.h"

#include "classroom/ClassArrival.h"
#include "net/ClassInfoEntity.h"
#include "protocol/ClassModelControl.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/RefreshApp.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/SendSysMsg.h"
#include "protocol/SetVideoProfileMsg.h"
#include "protocol/SwitchDevice.h"
#include "widgets/BaseMainWidget.h"

#include <QHash>
#include <QPointer>
#include <QVector>

#include <functional>
#include <memory>

class ClassContainerCommands;
class ClassSession;
class MemberPacer;
class ClassWidget;
class TeacherClassWidget;
class DeviceSettingInClassWidget;
class UserList;
class WidgetClassMode;
class WidgetTitleBar;

namespace Ui {
class WidgetClassRoom;
}

class WidgetClassRoom : public BaseMainWidget
{
    Q_OBJECT
public:
    // The class window's H5 courseware view gets the hooks (none in a test that needs none).
    explicit WidgetClassRoom(AnimationCoursewareView::Hooks courseware = {}, QWidget *parent = nullptr);
    ~WidgetClassRoom() override;

    // The class information has arrived: stores it, fills the roster, sets the video profile and
    // starts the class window.
    void startClass(const ClassInfoEntity &classInfo, const ClassArrival &arrival = {});
    ClassWidget *classWidget() const { return m_classWidget; }
    // The class this container shows, owned here and handed to the role window and the award mode.
    ClassSession &session() const { return *m_session; }
    QString classId() const { return m_classId; }
    // True while the program's class context takes this container's class.
    bool isInClass() const;

    // Fills the roster: teacher, own student, then the other students in the class's order.
    void initUserList(const ClassInfoEntity &classInfo);
    UserList *getUserList() const { return m_userList; }

    // Where each member's video is rendered; an entry is replaced by a later one.
    void setUserVideoWidget(const QString &uid, QWidget *widget);
    QWidget *getUserVideoWidget(const QString &uid) const;

    void addClassMode(WidgetClassMode *mode);
    // Shows the first mode of the type (0 class, 1 award); the tiles pass from the old mode to the new.
    void setClassMode(int modeType);
    bool changeMode(WidgetClassMode *mode);
    WidgetClassMode *currentMode() const { return m_curClassMode; }
    WidgetClassMode *mode(int modeType) const;
    bool isModeSwitched() const { return m_modeSwitched; }

    // Tells the class that this client entered (103) or left (104).
    void sendEnterorLeaveMsg(bool bEnterMsg);
    // The session's pace of what members new in the class or back in it get (ClassNewcomers).
    MemberPacer &presenceCatchUps();
    // The refresh command: the class logs out of MQTT, then asks to be made again (signal_reEnterRequested).
    void reEnterClass();

    WidgetTitleBar *titleBar() const { return m_titleBar; }
    DeviceSettingInClassWidget *deviceSettingWidget() const { return m_deviceSettingWidget; }
    int fps() const { return m_fps; }
    int videoPlayMode() const { return m_videoPlayMode; }
    bool isCommented() const { return m_isCommented; }
    int freeTry() const { return m_freeTry; }
    QString homeTestingUrl() const { return m_homeTestingUrl; }
    QWidget *homeTestingWindow() const;
    ClassContainerCommands *commands() const { return m_commands.get(); }

signals:
    void signal_close(bool bUpdateClass);
    // The class's video channel was joined (channel id, own uid).
    void signal_joinVideoChannelSuccess(QString channelId, QString uid);
    // The window is closing (true) or stays (false).
    void signal_closingClassRoom(bool bClosing);
    // The roster is about to go: every holder drops its pointer now.
    void signal_releaseUserList();
    // The class logged out for a re-entry: whoever made the container closes it and makes a new one.
    void signal_reEnterRequested();
    // The page to keep for this class and material: a teacher re-entering the class comes back to it.
    void signal_pageToKeep(const QString &classId, int materialType, int page);

public slots:
    void slot_switchMode(int mode);
    void slot_receiveSwitchClassModel(const ImMsgInfo &info, const ClassModelControl &protocol);
    void slot_videoChannelSomeOneJoined(QString uid);
    void slot_videoChannelSomeOneLeaved(QString uid);
    // The session's members show a member as gone by its presence.
    void slot_goneByPresence(const QString &uid);
    // The engine's join of a member, unless the member's presence said it left and has not come back.
    void slot_engineUserJoined(const QString &uid);
    void slot_joinVideoChannelSuccess(QString channelId, QString uid);
    void slot_showDeviceSettingInClass();
    // The title bar's close button: asks first.
    void slot_closeWidget();
    // The class review is done: closes without asking.
    void slot_review_closed();
    void slot_updateWidget();
    void slot_receiveSendSysMsg(const ImMsgInfo &info, const SendSysMsg &data);
    void slot_receiveRefreshApp(const ImMsgInfo &info, const RefreshApp &data);
    void slot_receiveRequestDeivceInfo(const ImMsgInfo &info, const RequestDeivceInfo &data);
    void slot_receiveSwitchDevice(const ImMsgInfo &info, const SwitchDevice &data);
    void slot_receiveSetVideoProfileMsg(const ImMsgInfo &info, const SetVideoProfileMsg &data);
    void slot_onOpenHomeTesting();
    void slot_onHomeTestingViewClosed(QString id);

protected:
    // Ends the class: leave message, class context, every mode's leave, the hub's close signal.
    void closeEvent(QCloseEvent *event) override;

private:
    // What only a teacher's container does for the class: a member shown again in the channel, the mode switched
    // told to the class (and, through the session's newcomers, a member caught up told the mode and the class's
    // state). A student's container does none of it.
    struct Teaching
    {
        std::function<void(const QString &uid)> memberShownAgain; // the current mode shows it, for every role
        std::function<void(int mode)> modeSwitched = [](int) {};
    };
    // The teacher's steps above, made where the role chooses the class.
    void teachClass(TeacherClassWidget *teacher);
    // A mode's requests: another mode, the device panel.
    void watchMode(WidgetClassMode *mode);
    // Teacher: the current mode, to the newcomer alone.
    void sendClassModeTo(const QString &uid);
    // A member shown as gone by its presence is shown in the class again, without telling anyone.
    void showMemberAgain(const QString &uid);
    bool isClassMember(const QString &uid) const;

    std::unique_ptr<Ui::WidgetClassRoom> ui;
    WidgetTitleBar *m_titleBar = nullptr; // a child
    QVector<WidgetClassMode *> m_modes; // children, class window first
    WidgetClassMode *m_curClassMode = nullptr;
    ClassWidget *m_classWidget = nullptr; // a child, made by the constructor
    UserList *m_userList = nullptr; // owned
    QString m_classId;
    int m_fps = -1;
    int m_videoPlayMode = 1;
    bool m_isCommented = false;
    int m_freeTry = 0;
    DeviceSettingInClassWidget *m_deviceSettingWidget = nullptr; // a child
    QHash<QString, QPointer<QWidget>> m_uidVideoWidgets;
    bool m_modeSwitched = false;
    QString m_homeTestingUrl;
    bool m_closed = false;
    std::unique_ptr<ClassSession> m_session; // outlives the modes, which the destructor deletes first
    std::unique_ptr<ClassContainerCommands> m_commands;
    Teaching m_teaching;
};
