// The teacher's class window: the teaching tools, highlight and enlarged video told to the class, newcomers
// brought up to date, the students' capabilities kept, the fall-back from H5 courseware to PDF, the CPU alarm.
#pragma once

#include "classroom/ClassWidget.h"
#include "classroom/ClassWindowTools.h"
#include "media/ClassVideoRoster.h"
#include "media/TeacherVideoListWidget.h"
#include "net/BaseEntity.h"
#include "net/RequestAudioInfos.h"
#include "protocol/ClassClickElement.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "whiteboard/ITeacherClassWindowTools.h"
#include "widgets/TeacherTeachingPlanWidget.h"

#include <QHash>
#include <QPointer>
#include <QSize>

#include <memory>

class TeacherAudioListWidget;
class WidgetInteractionTeacher;

class TeacherClassWidget : public ClassWidget,
                           public ClassWindowTools<ITeacherClassWindowTools>,
                           public ClassVideoRoster
{
    Q_OBJECT
public:
    TeacherClassWidget(QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware);
    ~TeacherClassWidget() override;

    void init() override;
    void startClass(UserList *roster, const ClassInfoEntity &classInfo) override;
    void cancelSelectVideo() override;
    void enlargeVideo(bool zoomIn) override;
    QWidget *createWhiteBoard() override;
    WidgetInteraction *createInteraction() override;
    // The heartbeat ends and the students' cameras switched off come back before the teacher leaves; an
    // enlarged video goes back to its tile after.
    void leaveVideoChannel() override;
    // The teacher's boards are written for her return before the leave empties them, or, once the class's time is
    // over, no longer kept.
    void destoryMode() override;

    // Roster checks for the teaching media tools.
    bool isAllStudentsCanPlayLocalVideo() override;
    bool isAllStudentsReadyForPlaying() override;
    bool getVideoReadyForPlaying(const QString &uid) override;
    void setVideoReadyForPlaying(const QString &uid, bool ready) override;
    void resetAllStudentsVideoReadyStatus() override;
    bool isClassMember(const QString &uid) override;
    // The tile column on the screen.
    QRect videoTilesArea() const override;

    // Places a tool window right of the open colour palette, else over the board.
    void ShowToolbarDetailWidget(QWidget *widget);
    // A member joining the channel or back in the class by its presence: its tile shown as joined, nothing sent.
    // True when it has a joined tile.
    bool showMemberAgain(const QString &uid);
    // What a newcomer to the channel or a member back in the class gets of its state, to it alone: the current
    // page, the shared desktop, the enlarged teacher video and its own switched-off functions (the drawing of the
    // board's pages follows from the session's newcomers).
    void sendClassStateTo(const QString &uid);
    // Whether the view of the material (the H5 courseware's, or the PDF board) shows what its board holds, so that
    // the board may catch a member up: not while the material is not shown yet (a teacher back in the class has no
    // drawing of it to give).
    bool showsBoardOf(bool courseware) const;

    // Read by tests.
    TeacherAudioListWidget *audioListWidget() const { return m_audioList; }
    TeacherVideoListWidget *videoListWidget() const { return m_videoList; }
    TeacherTeachingPlanWidget *planWidget() const { return m_planWidget; }
    QSize shareSize() const { return QSize(m_shareWidth, m_shareHeight); }
    bool isCpuAlarmShown() const { return m_cpuAlarmShown; }

public slots:
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onImLoginSuccess(quint32 uidParam, int fd) override;
    void slot_videoChannelJoinedSuccess(QString channelId, QString uid) override;
    void slot_onCpuResourceAlarm(uint value);
    void slot_onUpdateStudentDrawColor(const QString &uid, double color);
    void slot_switchBigVideo(WidgetVideoItem *item) override;
    void slot_switchSmallVideo(WidgetVideoItem *item) override;
    void slot_plan_btn_clicked(QPushButton *btn) override;
    void slot_video_btn_clicked(QPushButton *btn) override;
    void slot_audio_btn_clicked(QPushButton *btn) override;
    void slot_desktop_btn_clicked(QPushButton *btn) override;
    void slot_close_video();
    void slot_close_audio();
    void slot_close_plan();
    void slot_startScreenCapture(QSize size);
    void slot_stopScreenCapture();
    void slot_ColorPalletShowed();
    void slot_ColorPalletHidden();
    void slot_receiveEnterClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data);
    void slot_receiveExitClass(const ImMsgInfo &info, const ProtocolEnterOrLeaveClass &data);
    void slot_receiveVideoLocalCapability(const ImMsgInfo &info);
    void slot_onSuccess_getAudioInfos(DurationMap durations);
    void slot_onCurAudioSuccess_getAudioInfos(QString voiceId, int duration);
    void slot_onFailure_getAudioInfos(BaseEntity baseEntity);
    void slot_setEnableAudio(QString uid, bool enable) override;
    void slot_enlargeTchVideo(WidgetVideoItem *item) override;
    void slot_ZoomOutTchVideo() override;
    void slot_receiveClickElementMsg(const ImMsgInfo &info, const ClassClickElement &data);
    void slot_receiveMaterialSwitchMsg(const ImMsgInfo &info, const ClassMaterialSwitch &data);
    void slot_receiveJoinChannelMsg(const ImMsgInfo &info, const JoinChannelEntity &data);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The demand buttons keep beside their students' tiles.
    void paintEvent(QPaintEvent *event) override;
    void openingClass(const ClassInfoEntity &classInfo) override;
    WidgetChatBase *makeChat() override;
    TeacherEnlargeVideo *makeEnlargedView() override;

private:
    WidgetInteractionTeacher *teacherBar() const;
    // The teaching buttons of the bar, when the bar is the teacher's.
    void enableOnlyTeachingBtn(QPushButton *btn) const;
    void resetTeachingBtns() const;
    // A teaching tool window opened beside the bar, on top.
    void showToolWindow(QWidget *tool);
    // Closes the tool window that is open, or opens a new one (deleted on close) that setup fills first.
    template<typename Tool, typename Setup>
    void toggleToolWindow(QPointer<Tool> &tool, QPushButton *btn, Setup setup, void (TeacherClassWidget::*onClosed)());
    void sendHighlight(const QString &uid, int highlight);
    void sendSharing(int status, int width, int height);
    // The current page again for the class: the H5 view's or the whiteboard's, 1-based.
    void resendCurrentPage();
    // The page the class is on, 1-based, with its material id; 0 when there is none to tell.
    int pageToTell(QString *materialId) const;
    // A student's client cannot show H5 courseware, by its presence or its own 685: decided once for each member
    // as long as the material stays what the decision made it, and one question open at a time.
    void requestFallback(const QString &sender, bool logOldClient);
    // PDF for everyone: the question on H5 material, then the switch, and the class told.
    void fallbackToPdf(const QString &sender, bool logOldClient);
    void placeToolWindows();
    bool isPlayingMedia(const char *what);

    TeacherAudioListWidget *m_audioList = nullptr;
    QPointer<TeacherVideoListWidget> m_videoList;
    QPointer<TeacherTeachingPlanWidget> m_planWidget;
    bool m_desktopSharing = false;
    int m_shareWidth = 0;
    int m_shareHeight = 0;
    DurationMap m_audioDurations;
    bool m_cpuAlarmShown = false;
    // The members whose fall-back was decided, with the material's count of switches to H5 at the time.
    QHash<QString, int> m_fallbackDecided;
    bool m_fallbackAsking = false;
};
