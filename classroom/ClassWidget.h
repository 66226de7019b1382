// The live class window: the board, the tile column and the tools of one class; the role windows build on it.
#pragma once

#include "classroom/TeacherNewCourseTips.h"
#include "classroom/WidgetClassMode.h"
#include "core/CourseMaterialType.h"
#include "net/ClassInfoEntity.h"
#include "protocol/ChatMessage.h"
#include "protocol/ClassCancelHint.h"
#include "protocol/EncourageMessage.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolSdkSwitchCmd.h"
#include "protocol/ProtocolSdkSwitchReply.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/VistrelHelpdeskEntity.h"
#include "rtc/CameraNoFrame.h"
#include "rtc/ISDKEngine.h"
#include "rtc/MicNoSoundDetector.h"
#include "session/UserList.h"
#include "whiteboard/DrawLayer.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

#include <memory>

class AgoraIMChannelMgr;
class AnimationCoursewareView;
class ClassChatHooks;
class ClassDemands;
class ClassPraise;
class ClassVideoSelection;
class ClassFunctionControl;
class ClassMaterialChange;
class ClassReceivedMessages;
class BaseEntity;
class ClassEngineEvents;
class ClassEngineSwitch;
class ClassTeacherVideoEnlarge;
class ClassLogReports;
class ClassTransportUpkeep;
class ClassRunData;
class TeacherNewCourseTips;
class UserListRoster;
class ClassTimers;
class ClassWidgetSetting;
class EntityNetworkReplyHolder;
class NetworkDisconnect;
class QLabel;
class QPushButton;
class QSplitter;
class StudentNewDemandsWidget;
class TeacherEnlargeVideo;
class WidgetAwardsList;
class WidgetBigVideo;
class WidgetChatBase;
class WidgetChatDisplay;
class WidgetColorPallet;
class WidgetInteraction;
class WidgetLargeVideoGuide;
class WidgetPens;
class WidgetVideoItem;
class studentclassperference;

namespace Ui {
class ClassWidget;
}

class ClassWidget : public WidgetClassMode
{
    Q_OBJECT
public:
    // The container becomes the parent and the host.
    explicit ClassWidget(WidgetClassRoom *room);
    ~ClassWidget() override;

    // Mode operations 1-7.
    void enterMode(WidgetClassRoom *room, WidgetVideoItemList *videos) override;
    void exitMode() override;
    void destoryMode() override;
    void switchUserVideo(const QString &uid, bool attach) override;
    WidgetVideoItemList *getVideoItemList() override;

    // Operations 8-19; 20-27 are slots below.
    virtual void init();
    virtual void startClass(WidgetClassRoom *room, const ClassInfoEntity &classInfo);
    virtual void cancelSelectVideo();
    virtual void enlargeVideo(bool zoomIn);
    virtual QWidget *createWhiteBoard();
    virtual WidgetInteraction *createInteraction();
    // Builds the tile column; returns the number of tiles.
    virtual int CreateVideo(UserList *users);
    virtual void joinVideoChannel(const QString &channel, const QString &uid, const QString &channelKey);
    virtual void onStartClass();
    virtual void updateSDK(int sdkType);
    virtual void openHelpUrl();
    virtual void muteVideo(const QString &uid, bool bMute);

    // The class start's steps.
    void imLogin(int sdkType, const QString &rtmToken, const QString &tencentUserSig);
    void rtmLogin(bool enable, const QString &rtmToken);
    void tencentImLogin(bool login, const QString &userSig);
    void loadClassDuration();
    void initClassMaterial(const ClassInfoEntity &classInfo);
    void showAnimationMaterial();
    void showPdfMaterial();
    void createTipsPanel();
    void initTeacherTips();
    void initChatRows();

    // Material: one of the board (0) and the H5 courseware view (1) is wired and shown.
    void switchClassMaterial(int type);
    void useAnimationMaterial();
    void usePdfMaterial();
    void sendMaterialSwitch(int type);
    // A student's click in the H5 courseware (702) as the teacher's window received it.
    void handleStudentClickElement(const QString &data);
    void setPageButtonsEnabled(bool enabled);
    void setPageToolEnabled(bool enabled);
    // The pen popup and the palette drive the board (0) or the courseware view (1).
    void switchBrushTarget(int materialType);
    // A Yes / No information box over the window; the button pressed.
    int deviceChangeMessageBox(const QString &messageKey);
    int currentPage() const;

    // Member function control.
    void setMemberDrawFlag(const QString &uid, bool enable);
    void setMemberVideoFlag(const QString &uid, bool enable);
    void restoreStudentVideos();
    void unmuteAllAudioFlags(bool includeTeacher);
    bool isTurnPageLocked() const;
    // Count plus one and the praise animation of one member.
    void setAndShowPraiseNum(const Utility::UserInfo &member);
    // The class leave's first step: heartbeat, engine channel, own tile.
    void leaveVideoChannel();
    // True for a non-empty id of decimal digits only: ids name topics, files and engine rooms.
    static bool isDecimalId(const QString &id);

    void setSwitchModeVisible(bool visible);
    void adjustVideoWidget();
    int hideSelectVideo(WidgetVideoItem *item);
    void checkEnlargeVideoBeforePrizeMode(int modeType);
    // The enlarged teacher video centred over the window's content.
    void setTchEnlargedVideoPosition();
    // The one-time guide to the enlarged video, placed by the teacher's tile.
    void showLargeVideoGuideOnce();
    void moveLargeVideoGuide(WidgetLargeVideoGuide *guide);
    void showDemandThanks(int which);
    // Over the interaction panel's pen button, its bottom on the tool bar; (0, 0) for no popup.
    QPoint placePenPopup(QWidget *popup);
    // The big video panel at the lower left, 10 px above the tool bar.
    void placeSelectedVideo();
    // The course and own tips of the current page in the tips panel.
    void showTeacherTips();
    void storeCustomTips(const QString &content, bool sent);
    void saveCustomTips(const QString &content);
    void showTrophyCartoon(const QList<QString> &uids);
    void createAwardsList();
    // Centred over the board, its bottom 24 px above the tool bar; (0, 0) for no popup.
    QPoint placePopup(QWidget *popup);

    AnimationCoursewareView *getAnimationCoursewareView() const { return m_coursewareView; }
    int getCurrentUserPaletteType() const;

    // Read by tests and by the issues that fill the later parts.
    QWidget *whiteBoard() const { return m_board; }
    WidgetBigVideo *bigVideo() const { return m_bigVideo; }
    TeacherEnlargeVideo *enlargedTeacherVideo() const { return m_enlargedVideo; }
    WidgetLargeVideoGuide *largeVideoGuide() const;
    WidgetPens *pensPopup() const { return m_pens; }
    WidgetColorPallet *colorPallet() const { return m_colorPallet; }
    WidgetChatBase *chatWidget() const { return m_chat; }
    WidgetChatDisplay *chatDisplay() const { return m_chatDisplay; }
    ClassChatHooks *chatHooks() const { return m_chatHooks.get(); }
    ClassReceivedMessages *receivedMessages() const { return m_received.get(); }
    bool isAwardsShown() const { return m_awardsShown; }
    bool isTipsShown() const { return m_tipsShown; }
    // The page tools a student may use (the teacher's page-turn permission).
    virtual bool isPageTurnAllowed() const { return false; }
    WidgetAwardsList *awardsList() const { return m_awardsList; }
    QSplitter *splitter() const { return m_splitter; }
    ClassTimers *timers() const { return m_timers.get(); }
    QString classId() const { return m_classId; }
    ClassRunData *runData() const { return m_runData.get(); }
    TeacherNewCourseTips *tipsPanel() const { return m_courseTips; }
    QMap<QString, QStringList> courseTips(CourseMaterialType type) const;
    QMap<int, CustomTipsEntry> customTips(CourseMaterialType type) const;
    ClassPraise *praise() const { return m_praise.get(); }
    ClassDemands *demands() const { return m_demands.get(); }
    qint64 realBeginTime() const { return m_nRealBeginTime; }
    qint64 totalLeaveTime() const { return m_totalLeaveTime; }
    int classOriginCount() const { return m_nClassOriginCount; }
    QPushButton *demandButton(int which) const { return which == 1 ? m_demandBtnOne : m_demandBtnTwo; }
    studentclassperference *preferencePopup(int which) const { return which == 1 ? m_perferenceOne : m_perferenceTwo; }
    StudentNewDemandsWidget *demandNote(int which) const { return which == 1 ? m_demandNoteOne : m_demandNoteTwo; }
    int demandStudentIndex(int which) const { return which == 1 ? m_stuIndexOne : m_stuIndexTwo; }
    QLabel *thanksLabel(int which) const { return which == 1 ? m_thanksOne : m_thanksTwo; }
    QMap<int, QString> reasons() const { return m_reasons; }
    bool isPressShift() const { return m_isPressShift; }
    int videoItemWidth() const { return m_videoItemWidth; }
    bool isRestoreRequested() const { return m_bNormalVideoWidget; }
    WidgetVideoItem *lastClickedVideoItem() const { return m_lastClickedVideoItem; }
    bool isTeacherVideoEnlarged() const { return m_teacherVideoEnlarged; }
    ClassTransportUpkeep *transportUpkeep() const { return m_upkeep.get(); }
    ClassEngineEvents *engineEvents() const { return m_engineEvents.get(); }
    int classDuration() const { return m_classDuration; }
    bool isTeacherArrived() const { return m_teacherArrived; }
    int lateLimitedTime() const { return m_nLateLimtedTime; }
    qint64 serverTimeOffsetMs() const { return m_serverTimeOffsetMs; }
    QString beijingClockText() const { return m_beijingClockText; }
    QStringList failedTrackUrls() const { return m_failedTrackUrls; }
    QString hostIpAddress() const { return m_hostIpAddress; }
    ClassLogReports *logReports() const { return m_reports.get(); }

    // Transport upkeep: one pending MQTT reconnect and one RTM relogin at most.
    void scheduleMqttReconnect();
    void scheduleRelogin();
    // Class timers and clocks.
    void updateClassProgress(int seconds);
    void updateBeijingClock();
    // Reports to the log service that other parts of the window make.
    void postEncourage(const QString &classId, const QString &uid);
    // Engine switch and key refresh.
    bool switchImLogin(int sdkType);
    void sendSdkSwitchReply(bool ok);
    void requestSdkSig(const QString &classId);
    ClassEngineSwitch *engineSwitch() const { return m_engineSwitch.get(); }

signals:
    void signal_startCutImage();
    void signal_joinVideoChannelSuccess(QString channelId, QString uid);
    void signal_notifySDKSwitched(int sdk_type);
    void signal_notifySDKSwitchReply(int uid, int code);
    void signal_releaseUserList();
    void signal_openHomeTesting();

public slots:
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    // Operations 20-27.
    virtual void slot_videoChannelJoinedSuccess(QString channelId, QString uid);
    virtual void slot_onImLoginSuccess(quint32 uid, int fd);
    virtual void slot_onRtmLoginSuccess(quint32 uid, int fd);
    virtual void slot_switchBigVideo(WidgetVideoItem *item);
    virtual void slot_switchSmallVideo(WidgetVideoItem *item);
    virtual void slot_enlargeTchVideo(WidgetVideoItem *item);
    virtual void slot_ZoomOutTchVideo();
    virtual void slot_setEnableAudio(QString uid, bool enable);

    void slot_releaseUserList();
    void loadingAnimationCourse(const ClassInfoEntity &classInfo);
    void loadingPdfCourse(const ClassInfoEntity &classInfo);
    void makeTeacherTips(const QVector<TeacherTips> &tips, CourseMaterialType type, bool custom = false);
    // MQTT session of the class.
    void slot_mqtt_loginSuccess(const QString &uid);
    void slot_mqtt_loginFailure(int errCode, const QString &errMsg);
    void slot_mqtt_logoutSuccess(const QString &uid);
    void slot_mqtt_logoutFailure(int errCode, const QString &errMsg);
    void slot_mqtt_connectionLost(const QString &cause);
    void slot_resetOriginVideoWidget();
    void onShowBeiJingTimeTimeout();
    // Timers.
    void slot_updateDownCount();
    void slot_reportClassDuration();
    void slot_recordClassNowTime();
    void slot_updateTchTime();
    void slot_updateStuTime();
    void slot_onLoginCsTsCheckSuccess(const QString &response);
    void slot_onSuccess_sendClassDuration(const QString &response);
    void slot_onSuccess_callHttpClassDuration(const QString &response);
    // Either backup report's failure.
    void slot_onFailure_sendClassDuration(const BaseEntity &baseEntity);
    // Transports and received messages.
    void slot_classCancel(const ImMsgInfo &info, const ClassCancelHint &hint);
    void slot_reEnterClass();
    void slot_onMessageSendError(const QString &msgId, int ecode);
    void slot_receiveMessageWarn();
    void slot_receiveEncourageMsg(const ImMsgInfo &info, const EncourageMessage &message);
    void slot_protocolVersion(const ImMsgInfo &info, int version);
    void slot_receiveRemoteTextMsg(const ImMsgInfo &info, const ChatMessage &message);
    void slot_updateListChatWidget(const QString &content, const QString &msgId);
    void slot_receiveChatWidgetClose();
    void slot_receiveVistrelMsg(const ImMsgInfo &info, const VistrelHelpdeskEntity &entity);
    void on_btnHelpdesk_clicked();
    void slot_onReceiveSwitchSdkCmd(const ImMsgInfo &info, const ProtocolSdkSwitchCmd &cmd);
    void slot_onReceiveSwitchSdkReply(const ImMsgInfo &info, const ProtocolSdkSwitchReply &reply);
    void slot_onReceiveUserVideoMuted(const ImMsgInfo &info, const ProtocolUserVideoMuted &muted);
    // Engine events.
    void slot_UserMuteVideo(QString uid, bool muted);
    void slot_onReuqestChannelKey();
    void slot_onSdkError(AVSDK::SDKCore sdkType, int errCode, QString detail);
    void slot_onSdkDeviceError(AVSDK::SDKCore sdkType, QString deviceId, int deviceType, int errCode, QString detail);
    void slot_onNetworkResume();
    void slot_onSdkError(AVSDK::SDKCore sdkType, int errCode);
    void slot_onCameraUsedError();
    void slot_onHostAddress(QString address);
    // Reports to the log service.
    void postClassEvent(int event);
    void slot_onFailure_getPostEncourage(const BaseEntity &baseEntity);
    void slot_playingVideo(bool playing);
    // Tiles, demands, praise and pens.
    void slot_setEnableVideo(QString uid, bool enable);
    void slot_onRoleSelfMuteVideo(bool enable);
    void slot_setEnableDraw(QString uid, bool enable);
    void slot_setEnableTrigger(QString uid, bool enable);
    void slot_clickePraise(Utility::UserInfo info);
    void slot_studentOneDemands();
    void slot_studentTwoDemands();
    void slot_ChangeStuOneWidget();
    void slot_ChangeStuTwoWidget();
    void slot_onOneStuDemandClosed();
    void slot_onTwoStuDemandClosed();
    void slot_onAwardsWidgetClose();
    void slot_onSendPraise(QList<QString> uids);
    void slot_hideWidgetPens();
    void slot_hideMessageWidget();
    void sendFunctionalControl(QString uid, bool enable, int type);
    // Material and page.
    void showPageNum(int pageNum, int totalNum);
    void slot_onTurnPage(int pageNumber);
    void slot_onCompleteDownload();
    void resetTipsWidget();
    // Demand notes' read receipts, thanks pictures and the teacher's own tips.
    void slot_onOneTipLabelClosed();
    void slot_onTwoTipLabelClosed();
    void slot_onSuccess_postOneStudentDemand(const QString &response);
    void slot_onSuccess_postTwoStudentDemand(const QString &response);
    void slot_onFailure_postOneStudentDemand(const BaseEntity &baseEntity);
    void slot_onFailure_postTwoStudentDemand(const BaseEntity &baseEntity);
    void slot_onSaveCustomTips(QString content);
    void slot_onSendCustomTips(QString content);
    void slot_onDeleteCustomTips();
    void slot_onSuccess_sendCustomTips(const QString &response);
    void slot_onFailure_sendCustomTips(const BaseEntity &baseEntity);
    // Screen cut for the chat: nothing connects these yet.
    void slot_clickCutImage();
    void slot_clickCutImageFinish();
    // The form's buttons, connected by name.
    void on_btnTips_clicked();
    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_btnZoomReset_clicked();
    void on_btnPrePage_clicked();
    void on_btnNextPage_clicked();
    void on_btnSwitch_clicked();
    void on_btnTurnPageControll_clicked();
    void on_pushButtonUpdateClass_clicked();

public:
    // Not slots: these buttons live in the title bar and the tool bar, outside the form.
    void on_pushButtonHelp_clicked();
    void on_btnPen_hovered_changed(bool hovered);
    // Not a slot: the form connects "on_" slots by name, and the pen popup is no child of the form.
    void on_pen_selected(DRAW_TYPE type);
    // Not a slot either: the chat button sits in the tool bar, which is no child of the form.
    void on_btnChat_clicked();

protected:
    friend class ClassTimers;
    friend class ClassTransportUpkeep;
    friend class ClassEngineEvents;
    friend class ClassLogReports;
    friend class ClassTeacherVideoEnlarge;
    friend class ClassChatHooks;
    friend class ClassEngineSwitch;
    friend class ClassFunctionControl;
    friend class ClassMaterialChange;
    friend class ClassReceivedMessages;
    friend class ClassToolButtons;
    friend class ClassVideoSelection;
    friend class ClassDemands;
    friend class ClassPraise;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    void connectMessageSignals();
    void connectEngineSignals();
    void layoutNetworkBanner();
    void layoutDemandWidgets();
    void createDemandWidgets();
    void fillReasons();
    void takeDemandsOf(const ClassUserInfo &student, int index, bool setOne);

    std::unique_ptr<Ui::ClassWidget> ui;
    WidgetClassRoom *m_host = nullptr; // not owned

    // Children made by init.
    QWidget *m_board = nullptr;
    AnimationCoursewareView *m_coursewareView = nullptr;
    WidgetInteraction *m_interaction = nullptr;
    WidgetColorPallet *m_colorPallet = nullptr;
    WidgetPens *m_pens = nullptr;
    ClassWidgetSetting *m_deviceSetting = nullptr;
    WidgetAwardsList *m_awardsList = nullptr;
    WidgetChatBase *m_chat = nullptr;
    WidgetChatDisplay *m_chatDisplay = nullptr;
    WidgetBigVideo *m_bigVideo = nullptr;
    TeacherEnlargeVideo *m_enlargedVideo = nullptr;
    NetworkDisconnect *m_networkBanner = nullptr;
    QWidget *m_tipsPanel = nullptr;
    QSplitter *m_splitter = nullptr;

    // Video.
    WidgetVideoItemList *m_videoWidgets = nullptr; // handed between modes; not deleted here
    WidgetVideoItem *m_lastClickedVideoItem = nullptr;
    bool m_inSelecteSomeOne = false;
    bool m_sharingDesktop = false;
    bool m_teacherVideoEnlarged = false;
    bool m_bNormalVideoWidget = false;
    QPointer<WidgetLargeVideoGuide> m_largeVideoGuide;
    int m_videoItemWidth = 265;

    // Class.
    QString m_classId;
    ClassInfoEntity m_classInfo;
    bool m_isPressShift = false;
    bool m_playingVideo = false;
    AgoraIMChannelMgr *m_channelMgr = nullptr;
    MicNoSoundDetector m_noSoundDetector;
    CameraNoFrame m_noFrameDetector;
    std::unique_ptr<ClassTimers> m_timers;
    QString m_beijingClockText = QStringLiteral("BJT ");
    QStringList m_failedTrackUrls;

    // Duration.
    int m_nLateLimtedTime = 180;
    bool m_bEnableLateLogic = false;
    int m_classDuration = 0;
    qint64 m_nRealBeginTime = 0;
    int m_nClassOriginCount = 0;
    qint64 m_totalLeaveTime = 0;
    qint64 m_nTchLastLeaveTime = 0;
    int m_runDataTick = 3;
    // 64 bits: a clock 25 days off would wrap 32.
    qint64 m_serverTimeOffsetMs = 0;
    int m_preClassReportCount = 0;
    bool m_finishReported = false;
    bool m_finishNoticeShown = false;
    bool m_progressStyleSet = false;
    bool m_countdownStarted = false;
    bool m_teacherArrived = false;

    // Engine events and transports.
    bool m_cameraBusyShown = false;
    QString m_hostIpAddress;
    qint64 m_lastNetworkToastMs = 0;
    QString m_enterMessageId; // no send assigns it: the send-error slot logs only a match
    std::unique_ptr<ClassTransportUpkeep> m_upkeep;
    std::unique_ptr<ClassEngineEvents> m_engineEvents;
    std::unique_ptr<ClassTeacherVideoEnlarge> m_videoEnlarge;
    std::unique_ptr<ClassLogReports> m_reports;
    std::unique_ptr<ClassChatHooks> m_chatHooks;
    std::unique_ptr<ClassEngineSwitch> m_engineSwitch;
    std::unique_ptr<ClassFunctionControl> m_functions;
    std::unique_ptr<ClassMaterialChange> m_material;
    std::unique_ptr<ClassReceivedMessages> m_received;
    std::unique_ptr<ClassVideoSelection> m_selection;
    std::unique_ptr<ClassDemands> m_demands;
    std::unique_ptr<ClassPraise> m_praise;
    bool m_awardsShown = false;
    bool m_tipsShown = true;

    // Teacher demands.
    QPushButton *m_demandBtnOne = nullptr;
    QPushButton *m_demandBtnTwo = nullptr;
    studentclassperference *m_perferenceOne = nullptr;
    studentclassperference *m_perferenceTwo = nullptr;
    StudentNewDemandsWidget *m_demandNoteOne = nullptr;
    StudentNewDemandsWidget *m_demandNoteTwo = nullptr;
    int m_stuIndexOne = -1;
    int m_stuIndexTwo = -1;
    QLabel *m_thanksOne = nullptr;
    QLabel *m_thanksTwo = nullptr;

    // Tips and reasons.
    QMap<QString, QStringList> m_pdfCourseTips;
    QMap<QString, QStringList> m_h5CourseTips;
    QMap<int, CustomTipsEntry> m_pdfCustomTips;
    QMap<int, CustomTipsEntry> m_h5CustomTips;
    QMap<int, QString> m_reasons;

    // Replies held while a request runs.
    QPointer<EntityNetworkReplyHolder> m_serverTimeReply;
    QPointer<EntityNetworkReplyHolder> m_encourageReply;
    QPointer<EntityNetworkReplyHolder> m_heartbeatReply;
    QPointer<EntityNetworkReplyHolder> m_sdkInfoReply;

    // Class start and leave.
    std::unique_ptr<ClassRunData> m_runData;
    QPointer<UserListRoster> m_imRoster; // handed to the IM transport; dropped with the roster
    TeacherNewCourseTips *m_courseTips = nullptr;
    bool m_heartbeatStarted = false;
};
