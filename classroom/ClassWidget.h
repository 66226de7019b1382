// The live class window: the board, the tile column and the tools of one class; the role windows build on it.
#pragma once

#include "classroom/ClassSession.h"
#include "classroom/WidgetClassMode.h"
#include "net/ClassInfoEntity.h"
#include "session/UserList.h"
#include "whiteboard/AnimationCoursewareView.h"

#include <functional>
#include <memory>

class ClassChatHooks;
class ClassClockView;
class ClassDemands;
class ClassPraise;
class ClassVideoSelection;
class ClassFunctionControl;
class ClassMaterialChange;
class ClassEngineEvents;
class ClassOverlayTurns;
class ClassTeacherVideoEnlarge;
class ClassLogReports;
class ClassToolButtons;
class ClassWidgetSetting;
class NetworkDisconnect;
class TeacherEnlargeVideo;
class WidgetAwardsList;
class WidgetBigVideo;
class WidgetChatBase;
class WidgetChatDisplay;
class WidgetColorPallet;
class WidgetInteraction;
class WidgetPens;
class WidgetVideoItem;
class QLabel;
class QPushButton;

namespace Ui {
class ClassWidget;
}

class ClassWidget : public WidgetClassMode
{
    Q_OBJECT
public:
    // The container becomes the parent; its class session outlives the window. The courseware hooks go
    // to the window's H5 courseware view.
    ClassWidget(QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware = {});
    ~ClassWidget() override;

    void enterMode(WidgetVideoItemList *videos) override;
    void exitMode() override;
    void destoryMode() override;
    void switchUserVideo(const QString &uid, bool attach) override;
    WidgetVideoItemList *getVideoItemList() override;

    virtual void init();
    // The roster is the container's; the session lets go of it when the container does.
    virtual void startClass(UserList *roster, const ClassInfoEntity &classInfo);
    virtual void cancelSelectVideo();
    virtual void enlargeVideo(bool zoomIn);
    // The role's board.
    virtual QWidget *createWhiteBoard() = 0;
    virtual WidgetInteraction *createInteraction();
    // Builds the tile column; returns the number of tiles.
    virtual int CreateVideo(UserList *users);
    virtual void joinVideoChannel(const QString &channel, const QString &uid, const QString &channelKey);
    virtual void onStartClass();
    virtual void updateSDK(int sdkType);
    virtual void openHelpUrl();
    virtual void muteVideo(const QString &uid, bool bMute);

    // The class leave's first step: heartbeat, engine channel, own tile.
    virtual void leaveVideoChannel();

    void setSwitchModeVisible(bool visible);
    // The teacher's trophy list, made by the teacher's window.
    void createAwardsList();

    AnimationCoursewareView *getAnimationCoursewareView() const { return m_coursewareView; }

    // The window's parts, for its role windows and its tests; the parts themselves never reach the window.
    QWidget *whiteBoard() const { return m_board; }
    // The column of video tiles beside the board.
    QWidget *tileColumn() const;
    WidgetBigVideo *bigVideo() const { return m_bigVideo; }
    TeacherEnlargeVideo *enlargedTeacherVideo() const { return m_enlargedVideo; }
    WidgetPens *pensPopup() const { return m_pens; }
    WidgetColorPallet *colorPallet() const { return m_colorPallet; }
    WidgetChatBase *chatWidget() const { return m_chat; }
    WidgetChatDisplay *chatDisplay() const { return m_chatDisplay; }
    ClassChatHooks *chatHooks() const { return m_chatHooks.get(); }
    WidgetAwardsList *awardsList() const { return m_awardsList; }
    ClassPraise *praise() const { return m_praise.get(); }
    ClassDemands *demands() const { return m_demands.get(); }
    ClassEngineEvents *engineEvents() const { return m_engineEvents.get(); }
    ClassLogReports *reports() const { return m_reports.get(); }
    ClassFunctionControl *functions() const { return m_functions.get(); }
    // Made by init with the views of the material (or by a class start without init).
    ClassMaterialChange *material() const { return m_material.get(); }
    // Made by init with the drawing tool bar.
    ClassToolButtons *toolButtons() const { return m_tools.get(); }
    ClassVideoSelection *selection() const { return m_selection.get(); }
    ClassTeacherVideoEnlarge *videoEnlarge() const { return m_videoEnlarge.get(); }
    // The announcements over the page take turns here: the wish notes, the enlarged video's guide, and (held
    // by the class's opener) the count-down to the start.
    ClassOverlayTurns *overlayTurns() const { return m_overlayTurns.get(); }
    // Where the container renders a member's video (none until the container tells).
    using VideoViewLookup = std::function<QWidget *(const QString &uid)>;
    void setVideoViewLookup(VideoViewLookup lookup) { m_videoViewOf = std::move(lookup); }

    // The class without its widgets: state, clocks, transports, engine switch and the class's subscriptions.
    ClassSession &session() const { return *m_session; }
    const QString &classId() const { return m_session->classId(); }
    const ClassInfoEntity &classInfo() const { return m_session->classInfo(); }
    // Shift is held over the window (a screen cut then minimises it).
    bool isShiftHeld() const { return m_shiftHeld; }
    // The network banner across the window's top, placed again on every resize.
    void layoutNetworkBanner();

signals:
    void signal_joinVideoChannelSuccess(QString channelId, QString uid);
    void signal_openHomeTesting();
    // The container's business: the view now showing a member's video, for its record; back at its normal size
    // (after the app window was restored); a repaint after the courseware changed what the window shows.
    void userVideoViewChanged(const QString &uid, QWidget *view);
    void normalSizeRequested();
    void windowRefreshRequested();

public slots:
    void slot_onChannelUserJoined(QString uid) override;
    void slot_onChannelUserLeaved(QString uid) override;
    virtual void slot_videoChannelJoinedSuccess(QString channelId, QString uid);
    virtual void slot_onImLoginSuccess(quint32 uid, int fd);
    virtual void slot_onRtmLoginSuccess(quint32 uid, int fd);
    virtual void slot_switchBigVideo(WidgetVideoItem *item);
    virtual void slot_switchSmallVideo(WidgetVideoItem *item);
    virtual void slot_enlargeTchVideo(WidgetVideoItem *item);
    virtual void slot_ZoomOutTchVideo();
    virtual void slot_setEnableAudio(QString uid, bool enable);

    void slot_releaseUserList();
    void slot_resetOriginVideoWidget();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // The video area's requests to the window and to the other components.
    void connectVideoArea();

    // What the window's own steps ask of the role window. The class opens, before its tiles and material:
    virtual void openingClass(const ClassInfoEntity &classInfo) = 0;
    // The role's chat panel and enlarged teacher video, made by init.
    virtual WidgetChatBase *makeChat() = 0;
    virtual TeacherEnlargeVideo *makeEnlargedView() = 0;

    // The form's buttons and label that a role window hides or words its own way.
    QPushButton *tipsButton() const;
    QPushButton *switchMaterialButton() const;
    QPushButton *turnPageLockButton() const;
    QPushButton *helpdeskButton() const;
    QLabel *classProgressLabel() const;

    std::unique_ptr<Ui::ClassWidget> ui;
    ClassSession *m_session; // the container's
    AnimationCoursewareView::Hooks m_coursewareHooks;
    VideoViewLookup m_videoViewOf;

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

    // Video.
    WidgetVideoItemList *m_videoWidgets = nullptr; // handed between modes; not deleted here

    // The components, each owning its widgets and connections.
    std::unique_ptr<ClassOverlayTurns> m_overlayTurns; // the components below hand it their overlays
    std::unique_ptr<ClassEngineEvents> m_engineEvents;
    std::unique_ptr<ClassTeacherVideoEnlarge> m_videoEnlarge;
    std::unique_ptr<ClassLogReports> m_reports;
    std::unique_ptr<ClassChatHooks> m_chatHooks;
    std::unique_ptr<ClassFunctionControl> m_functions;
    std::unique_ptr<ClassMaterialChange> m_material;
    std::unique_ptr<ClassVideoSelection> m_selection;
    std::unique_ptr<ClassDemands> m_demands;
    std::unique_ptr<ClassPraise> m_praise;
    std::unique_ptr<ClassClockView> m_clocks;
    std::unique_ptr<ClassToolButtons> m_tools;

private:
    void makeMaterialChange();

    bool m_shiftHeld = false;
};
