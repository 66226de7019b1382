// The student's class window: obeys the teacher's classroom commands (sharing, function control,
// highlight, enlarged video, material) and follows the teacher's presence.
#pragma once

#include "classroom/ClassWidget.h"
#include "classroom/ClassWindowTools.h"
#include "protocol/ClassClickElement.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/EnlargeVideoPerson.h"
#include "protocol/FunctionControl.h"
#include "protocol/HighlightPerson.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "protocol/SharingDesktop.h"
#include "whiteboard/IClassWindowTools.h"

class MonitorPanel;
class StudentVideoControlUtil;
class WidgetBigVideo;

class StudentClassWidget : public ClassWidget, public ClassWindowTools<IClassWindowTools>
{
    Q_OBJECT
public:
    StudentClassWidget(QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware);
    ~StudentClassWidget() override;

    void init() override;
    QWidget *createWhiteBoard() override;
    WidgetInteraction *createInteraction() override;
    int CreateVideo(UserList *users) override;
    void onStartClass() override;
    void updateSDK(int sdkType) override;
    void muteVideo(const QString &uid, bool bMute) override;
    void downloadResource();
    // Takes a support panel to feed with the roster, the class and the engine kind; deleted with this window.
    // Nothing in the program hands one over.
    void setMonitorPanel(MonitorPanel *panel);
    MonitorPanel *monitorPanel() const { return m_monitorPanel; }

    // Read by tests.
    WidgetBigVideo *sharingWindow() const { return m_shareWindow; }
    StudentVideoControlUtil *videoControl() const { return m_videoControl; }
    bool isCameraOffByTeacher() const { return m_cameraOff; }
    bool isMicrophoneMutedByTeacher() const { return m_teacherMutedMic; }
    bool isSharingDesktop() const { return session().sharingDesktop(); }

signals:
    void signal_teacher_offline();

public slots:
    void slot_receiveSharingDesktopMsg(const ImMsgInfo &info, const SharingDesktop &data);
    void slot_receiveFunctionControl(const ImMsgInfo &info, const FunctionControl &data);
    void slot_receiveHighlightPerson(const ImMsgInfo &info, const HighlightPerson &data);
    void slot_UserOffline(QString uid);
    void slot_exitBigVideo(QString uid);
    void slot_setEnableAudio(QString uid, bool enable) override;
    void slot_receiveEnlargeVideoPerson(const ImMsgInfo &info, const EnlargeVideoPerson &data);
    void slot_monitorSwitchSDK(int type);
    void slot_receiveMonitorCmd(int sdk);
    void slot_receiveMaterialSwitchMsg(const ImMsgInfo &info, const ClassMaterialSwitch &data);
    void slot_receiveClickElementMsg(const ImMsgInfo &info, const ClassClickElement &data);
    void slot_receiveEnterClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data);
    void slot_receiveJoinChannelMsg(const ImMsgInfo &info, const JoinChannelEntity &data);
    void slot_onChannelUserLeaved(QString uid) override;

protected:
    void openingClass(const ClassInfoEntity &classInfo) override;
    WidgetChatBase *makeChat() override;
    TeacherEnlargeVideo *makeEnlargedView() override;

    void setOwnDrawBit(bool enabled);
    // On a leave or an un-highlight the own microphone comes back only when nothing of the teacher's keeps it off.
    void restoreMicrophone();
    void followTeacherWithoutAnimation(const QString &sender, int supportAnimation);

    WidgetBigVideo *m_shareWindow = nullptr;
    MonitorPanel *m_monitorPanel = nullptr;
    StudentVideoControlUtil *m_videoControl = nullptr;
    bool m_cameraOff = false;
    // The teacher switched the own microphone off (function control), or highlights someone else.
    bool m_teacherMutedMic = false;
    QString m_highlightedOther;
};
