/*
 * Builds the live class window around one ClassSession and leaves the work to components, which
 * get the form's widgets and send requests back through signals. Control runs in stages: the
 * constructor sets up the form and components, init adds the views that the role window supplies,
 * startClass opens the class, builds the tiles and joins the engine channel, and destoryMode takes
 * it down in a fixed order. Virtual slots forward to a component or the session, so a role window
 * can override one step and leave the rest alone. The session, the roster and the tile list are
 * shared with the outside, and the destructor deletes none of them.
 */
#include "classroom/ClassWidget.h"

#include "chat/WidgetChatBase.h"
#include "chat/WidgetChatDisplay.h"
#include "classroom/ClassBoards.h"
#include "classroom/ClassChatHooks.h"
#include "classroom/ClassClockView.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassEngineEvents.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassLogReports.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassOverlayTurns.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/ClassWidgetSetting.h"
#include "classroom/NetworkDisconnect.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ActionLog.h"
#include "core/SignalQueueMgr.h"
#include "net/EntityNetworkReplyHolder.h"
#include "rtc/SDKProxy.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"
#include "session/MouthTimeUploader.h"
#include "ui_ClassWidget.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/AnimationPaintBoard.h"
#include "whiteboard/BoardCanvas.h"
#include "whiteboard/IClassWindowTools.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/TranslatedText.h"
#include "widgets/promptMessageWidget.h"

#include <QKeyEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QtDebug>

namespace {

// Set by init as the courseware view's minimum height in pixels, so the layout it shares with the
// board cannot squeeze it further.
constexpr int kCoursewareMinHeight = 511;

} // namespace

// The views that init makes are still null while this runs, so the lambdas below read members when
// they are called, not when they are created. The order of the components matters where one takes
// a raw pointer to another.
ClassWidget::ClassWidget(QWidget *container, ClassSession &session, AnimationCoursewareView::Hooks courseware)
    : WidgetClassMode(container)
    , ui(std::make_unique<Ui::ClassWidget>())
    , m_session(&session)
    , m_coursewareHooks(std::move(courseware))
    , m_videoWidgets(new WidgetVideoItemList(session.capabilities()))
{
    m_modeType = kClassMode;
    // The tiles draw the session's member rows and switch the own microphone through it.
    m_videoWidgets->setMembers(&session.members());
    // Captures the session and not the window: the list is not deleted here, so its switch must
    // not depend on this window still being there.
    m_videoWidgets->setLocalAudioSwitch([s = &session](bool enabled) { return s->setLocalAudio(enabled); });
    m_networkBanner = new NetworkDisconnect(this);
    connect(session.transportUpkeep(), &ClassTransportUpkeep::classLinkChanged, m_networkBanner,
        &NetworkDisconnect::setClassLinkUp);
    // A class whose link went down before its window was made shows it from the start.
    m_networkBanner->setClassLinkUp(session.transportUpkeep()->isClassLinkUp());
    // Has to come before the components, which copy widget pointers out of the form when they are
    // made.
    ui->setupUi(this);

    ui->pushButtonUpdateClass->hide();
    connect(ui->widget_switchmode, &SwitchModeCombobox::signal_switchMode, this, &WidgetClassMode::switchModeRequested);
    ui->btnHelpdesk->setText(translated("helpdesk"));

    qInfo("signalClassWidgetOpened");
    // The container's roster goes: the window lets go of it with the session.
    connect(m_session, &ClassSession::rosterReleased, this, [this] { m_userList = nullptr; });

    // The clock view writes to the form's time labels and the progress bar, and gets the tile list
    // as well.
    m_clocks = std::make_unique<ClassClockView>(*m_session,
        ClassClockView::Widgets {ui->beiJingTimeLable, ui->labelTimeProgress, ui->progressBarCourseTiming,
            ui->labelCourseTiming, m_videoWidgets});
    connect(m_session, &ClassSession::noticeRequested, this,
        [this](const QString &text, int seconds) { showPromptMessage(text, this, seconds, false); });
    connect(m_session, &ClassSession::alertRequested, this,
        [this](const QString &text) { MessageBoxGate::about(this, translated("pelto"), text); });
    // Made before the enlarged video and the demands, which both keep the raw pointer taken from
    // it below. The header also declares it ahead of them, so it is destroyed after them.
    m_overlayTurns = std::make_unique<ClassOverlayTurns>();
    m_reports = std::make_unique<ClassLogReports>(*m_session);
    m_chatHooks = std::make_unique<ClassChatHooks>(*m_session, ClassChatHooks::Widgets {this, ui->widget_wb});
    // The lookup is read on each call, so the container may set it after construction; until then
    // the engine events get null for a member's view.
    m_engineEvents = std::make_unique<ClassEngineEvents>(*m_session, ClassEngineEvents::Widgets {this, m_videoWidgets},
        [this](const QString &uid) { return m_videoViewOf ? m_videoViewOf(uid) : nullptr; });
    m_videoEnlarge = std::make_unique<ClassTeacherVideoEnlarge>(*m_session,
        ClassTeacherVideoEnlarge::Widgets {this, ui->widget_wb, ui->widgetVideo, m_videoWidgets,
            [this] {
                // The teacher's page (the board or the courseware, whichever shows)
                // shares the board area with the tips panel, the splitter's last part,
                // below it.
                const QSplitter *splitter = m_demands ? m_demands->splitter() : nullptr;
                // m_demands is made further down in this constructor, so the null check covers a
                // call that comes before it. An empty rectangle tells the caller that there is no
                // page area to use.
                if (splitter == nullptr || !splitter->isVisible())
                    return QRect();
                // The bound leaves out the last part, the tips panel: with three parts the loop
                // looks at 0 and 1, and with one part or none it does not run.
                for (int i = 0; i + 1 < splitter->count(); ++i) {
                    const QWidget *page = splitter->widget(i);
                    // The first visible page wins. Its corner is mapped into widget_wb's
                    // coordinates, which Qt allows only while widget_wb is an ancestor of the
                    // page.
                    if (page->isVisible())
                        return QRect(page->mapTo(ui->widget_wb, QPoint(0, 0)), page->size());
                }
                return QRect();
            },
            m_overlayTurns.get(), ui->widget_page_tool});
    m_functions = std::make_unique<ClassFunctionControl>(
        *m_session, ClassFunctionControl::Widgets {m_videoWidgets, ui->btnTurnPageControll});
    m_selection = std::make_unique<ClassVideoSelection>(*m_session,
        ClassVideoSelection::Widgets {this, m_videoWidgets, ui->verticalLayoutVideo, ui->widgetVideo, ui->labelOccupied,
            ui->widget_switchmode, ui->widget_tool, ui->widget_wb});
    m_demands = std::make_unique<ClassDemands>(*m_session,
        ClassDemands::Widgets {
            this, ui->widget_whiteboard, ui->Layout_wd, ui->btnTips, m_videoWidgets, m_overlayTurns.get()});
    // A window made without a container passes itself in the container's place, so the praise
    // component gets a widget in both cases.
    m_praise = std::make_unique<ClassPraise>(
        *m_session, ClassPraise::Widgets {this, container != nullptr ? container : this, m_videoWidgets});
    // The tiles offer the courseware's click switch while the class shows the courseware.
    connect(m_session, &ClassSession::materialTypeChanged, this,
        [this](int type) { m_videoWidgets->setCoursewareShown(type == 1); });
    // Comes last because it takes raw pointers out of the components made above.
    connectVideoArea();
}

// Joins signals that carry a uid to window operations that take a tile, looking the tile up when
// the signal arrives rather than keeping a pointer that a rebuilt column would make stale.
// Connections to the window's virtual slots still reach the role window's override, because a call
// through a member pointer is dispatched virtually.
void ClassWidget::connectVideoArea()
{
    ClassVideoSelection *selection = m_selection.get();
    ClassEngineEvents *engine = m_engineEvents.get();
    ClassFunctionControl *functions = m_functions.get();
    // The tiles' requests that the window's own operations carry out.
    connect(selection, &ClassVideoSelection::bigVideoRequested, this,
        [this](const QString &uid) { slot_switchBigVideo(m_videoWidgets->getItemByUid(uid)); });
    connect(selection, &ClassVideoSelection::smallVideoRequested, this,
        [this](const QString &uid) { slot_switchSmallVideo(m_videoWidgets->getItemByUid(uid)); });
    connect(selection, &ClassVideoSelection::teacherEnlargeRequested, this,
        [this] { slot_enlargeTchVideo(m_videoWidgets->getTeacherItem()); });
    // The version in this class does nothing, so a member's microphone request has an effect here
    // only when the role window overrides the slot.
    connect(selection, &ClassVideoSelection::memberAudioRequested, this, &ClassWidget::slot_setEnableAudio);
    connect(selection, &ClassVideoSelection::teacherZoomOutRequested, this, &ClassWidget::slot_ZoomOutTchVideo);
    // The zoom out can be asked for by the tiles or by the engine; both end in the same slot, so
    // an override sees both.
    connect(engine, &ClassEngineEvents::teacherZoomOutRequested, this, &ClassWidget::slot_ZoomOutTchVideo);
    connect(selection, &ClassVideoSelection::selectionCancelRequested, this, &ClassWidget::cancelSelectVideo);
    connect(engine, &ClassEngineEvents::selectionCancelRequested, this, &ClassWidget::cancelSelectVideo);
    // The tiles' switches of the members' functions and the microphone bits.
    connect(
        selection, &ClassVideoSelection::memberVideoSwitchRequested, functions, &ClassFunctionControl::setEnableVideo);
    connect(selection, &ClassVideoSelection::ownVideoSwitched, functions, &ClassFunctionControl::sendOwnVideoMuted);
    connect(selection, &ClassVideoSelection::memberDrawRequested, functions, &ClassFunctionControl::setEnableDraw);
    connect(
        selection, &ClassVideoSelection::memberTriggerRequested, functions, &ClassFunctionControl::setEnableTrigger);
    connect(selection, &ClassVideoSelection::audioFlagsUnmuteRequested, functions,
        &ClassFunctionControl::unmuteAllAudioFlags);
    connect(
        engine, &ClassEngineEvents::audioFlagsUnmuteRequested, functions, &ClassFunctionControl::unmuteAllAudioFlags);
    // Where a member's video shows, for the container's record; back at its normal size.
    connect(selection, &ClassVideoSelection::userVideoViewChanged, this, &ClassWidget::userVideoViewChanged);
    connect(m_videoEnlarge.get(), &ClassTeacherVideoEnlarge::userVideoViewChanged, this,
        &ClassWidget::userVideoViewChanged);
    connect(selection, &ClassVideoSelection::normalSizeRequested, this, &ClassWidget::normalSizeRequested);
    // The engine's reports to the log service; a failed device report is sent again later.
    ClassLogReports *reports = m_reports.get();
    connect(engine, &ClassEngineEvents::engineErrorReported, reports, &ClassLogReports::postEngineError);
    connect(engine, &ClassEngineEvents::sdkInfoReportRequested, reports, &ClassLogReports::postSdkInfo);
    connect(engine, &ClassEngineEvents::networkQualityReportRequested, reports, &ClassLogReports::postNetworkQuality);
    // Closes a loop: the engine events ask for the device report, the reports component posts it,
    // and the outcome comes back here for the engine events to act on.
    connect(reports, &ClassLogReports::sdkInfoReportSent, engine, &ClassEngineEvents::keepIfFailed);
}

// The session must still be alive here, because its run data is closed first. The destructor also
// copes with a window that never went through init, whose view pointers are still null.
ClassWidget::~ClassWidget()
{
    m_session->closeRunData();
    MouthTimeUploader::instance()->flush();
    MouthTimeUploader::instance()->stop();

    // A view leaves the engine before it is deleted, so no frame is posted to it afterwards.
    if (m_enlargedVideo != nullptr)
        m_enlargedVideo->releaseVideo();
    if (m_bigVideo != nullptr)
        m_bigVideo->detachVideoView();

    // These go while the components still exist; widgets left to the parent are deleted by
    // QWidget's destructor, after the members are gone. Deleting a child takes it off its parent's
    // list, so it is not deleted twice, and deleting null does nothing.
    delete m_enlargedVideo;
    delete m_chat;
    delete m_chatDisplay;
    delete m_coursewareView;
    delete m_awardsList;
    delete m_board;
    delete m_bigVideo;
    delete m_networkBanner;
    // Frees only the structure of pointers. The form's widgets belong to the window and go with
    // it.
    ui.reset();
}

// Must be called on the finished object: it calls createWhiteBoard, makeChat and makeEnlargedView,
// which are pure virtual here and cannot reach the role window from this class's constructor. Call
// it once, since a second run would make a second set of views and double the connections.
void ClassWidget::init()
{
    SignalQueueMgr *hub = SignalQueueMgr::instance();
    ClassVideoSelection *selection = m_selection.get();
    connect(hub, &SignalQueueMgr::signal_playingVideo, this,
        [selection](bool playing) { selection->playingVideo(playing); });

    m_session->connectMessages();
    connect(m_session, &ClassSession::joinChannelRequested, this, &ClassWidget::joinVideoChannel);
    ClassSession *session = m_session;
    connect(session, &ClassSession::selfJoined, this, &ClassWidget::slot_videoChannelJoinedSuccess);
    connect(session, &ClassSession::engineUserLeft, this, &ClassWidget::slot_onChannelUserLeaved);
    // Connected after slot_videoChannelJoinedSuccess, and slots run in the order of connection, so
    // the window has handled the join before it announces it to others.
    connect(session, &ClassSession::selfJoined, this, &ClassWidget::signal_joinVideoChannelSuccess);
    m_engineEvents->connectEngine();

    // The role window supplies the chat panel, and the chat hooks return the pointer kept here,
    // which the destructor deletes.
    m_chat = m_chatHooks->takeChat(makeChat());
    m_chatDisplay = m_chatHooks->createDisplay();

    layoutNetworkBanner();
    m_networkBanner->hide();

    // The role window may return null or a widget that is no BoardCanvas, so later uses of m_board
    // go through a cast or a null check.
    m_board = createWhiteBoard();
    // The canvases show the session's boards.
    if (auto *canvas = qobject_cast<BoardCanvas *>(m_board))
        canvas->setBoard(&m_session->boards().whiteBoard());
    if (m_board != nullptr) {
        // The board and the courseware view share one layout and both start hidden, so neither
        // shows before the material is known.
        m_board->hide();
        ui->Layout_wd->addWidget(m_board);
    }

    m_coursewareView
        = new AnimationCoursewareView(m_coursewareHooks, m_session->capabilities().turnsPagesForClass, this);
    m_coursewareView->getPaintBoard()->setBoard(&m_session->boards().coursewareBoard());
    m_coursewareView->setMinimumHeight(kCoursewareMinHeight);
    ui->Layout_wd->addWidget(m_coursewareView);
    m_coursewareView->hide();
    m_demands->setMaterialViews(m_board, m_coursewareView);

    m_colorPallet = new WidgetColorPallet(this);
    m_colorPallet->move(m_selection->placePopup(m_colorPallet));
    m_colorPallet->hide();
    // The flag is turned round on purpose of the parameter: a role that draws with all pens passes
    // false, and one that does not passes true.
    m_pens = new WidgetPens(!m_session->capabilities().drawsWithAllPens, this);
    m_pens->hide();
    m_interaction = createInteraction();
    // The default createInteraction returns null, so a role without this panel leaves the layout
    // empty and passes null on to the chat hooks and the tool buttons.
    if (m_interaction != nullptr)
        ui->layout_interaction->addWidget(m_interaction);
    // The last value is true when the role window does not implement IClassWindowTools. The cast
    // looks at the complete object, so it finds an interface that only the derived class inherits.
    m_chatHooks->setTools({m_interaction, m_board, dynamic_cast<IClassWindowTools *>(this) == nullptr});
    // Must follow the board, the courseware view, the pens and the pallet, as their pointers are
    // copied at this moment. The same holds for the tool buttons made next.
    makeMaterialChange();
    m_tools = std::make_unique<ClassToolButtons>(*m_session,
        ClassToolButtons::Widgets {qobject_cast<WidgetWhiteBoard *>(m_board), m_coursewareView, m_colorPallet, m_pens,
            m_interaction, ui->btnTips, ui->btnZoomIn, ui->btnZoomOut, ui->btnZoomReset, ui->btnPrePage,
            ui->btnNextPage, ui->btnHelpdesk, ui->pushButtonUpdateClass,
            [selection](QWidget *popup) { return selection->placePopup(popup); }});
    ClassToolButtons *tools = m_tools.get();
    connect(tools, &ClassToolButtons::chatToggleRequested, m_chatHooks.get(), &ClassChatHooks::toggleChat);
    connect(tools, &ClassToolButtons::tipsToggleRequested, m_demands.get(), &ClassDemands::toggleTips);
    connect(tools, &ClassToolButtons::homeTestingRequested, this, &ClassWidget::signal_openHomeTesting);
    m_deviceSetting = new ClassWidgetSetting(this);
    ui->layout_setting->addWidget(m_deviceSetting);
    connect(m_deviceSetting, &ClassWidgetSetting::signal_deviceSettingRequested, this,
        &WidgetClassMode::deviceSettingRequested);

    // Needs m_board, so it comes after createWhiteBoard.
    m_bigVideo = m_selection->createBigVideo(m_board);
    m_enlargedVideo = makeEnlargedView();
    connect(m_enlargedVideo, &TeacherEnlargeVideo::signal_OriginTchWidget, this, &ClassWidget::slot_ZoomOutTchVideo);

    m_session->startBeijingClock();
}

// Meant to be called after init: without m_tools and m_chat the list is still made, but it is not
// handed to the tool buttons and gets no avatar updates from the chat.
void ClassWidget::createAwardsList()
{
    m_awardsList = m_praise->createAwardsList();
    // Set before the null check below, so the tool buttons are told even when no list was made.
    if (m_tools != nullptr)
        m_tools->setAwardsList(m_awardsList);
    if (m_awardsList == nullptr)
        return;
    // The list shows the avatars the chat fetches (who is in the channel comes from the container).
    if (m_chat != nullptr)
        connect(m_chat, &WidgetChatBase::signal_studentAvatarUpdated, m_awardsList,
            &WidgetAwardsList::slot_onUpdateStudentAvatar);
}

// Called by init with the views in place, or by startClass when init was not run; the board,
// courseware, pens and pallet pointers are then null. Assigning a new object deletes an earlier
// one, and its connections end with it.
void ClassWidget::makeMaterialChange()
{
    m_material = std::make_unique<ClassMaterialChange>(*m_session,
        ClassMaterialChange::Widgets {qobject_cast<WidgetWhiteBoard *>(m_board), m_coursewareView, m_pens,
            m_colorPallet, ui->Layout_wd, ui->btnTips, ui->btnZoomIn, ui->btnZoomOut, ui->btnZoomReset, ui->btnPrePage,
            ui->btnNextPage, ui->btnTurnPageControll, ui->btnSwitch, ui->btnPageNum});
    // The material's requests of the tips, the log service and the container.
    ClassMaterialChange *material = m_material.get();
    ClassDemands *demands = m_demands.get();
    connect(material, &ClassMaterialChange::tipsPanelRequested, demands, &ClassDemands::createTipsPanel);
    connect(material, &ClassMaterialChange::materialDownloaded, demands, &ClassDemands::completeDownload);
    connect(material, &ClassMaterialChange::materialNotReady, demands, &ClassDemands::withdrawTips);
    connect(
        material, &ClassMaterialChange::classEventReportRequested, m_reports.get(), &ClassLogReports::postClassEvent);
    connect(material, &ClassMaterialChange::windowRefreshRequested, this, &ClassWidget::windowRefreshRequested);
}

// The header only forward-declares the form's class, so role windows get at its widgets through
// this and the next accessors without including the generated form header.
QPushButton *ClassWidget::tipsButton() const
{
    return ui->btnTips;
}

QPushButton *ClassWidget::switchMaterialButton() const
{
    return ui->btnSwitch;
}

QPushButton *ClassWidget::turnPageLockButton() const
{
    return ui->btnTurnPageControll;
}

QPushButton *ClassWidget::helpdeskButton() const
{
    return ui->btnHelpdesk;
}

QLabel *ClassWidget::classProgressLabel() const
{
    return ui->labelTimeProgress;
}

void ClassWidget::setSwitchModeVisible(bool visible)
{
    ui->widget_switchmode->setVisible(visible);
}

// Spans the window's full width and keeps the banner's own height. The raise is needed because the
// banner is made before the form, and Qt stacks children made later above earlier ones.
void ClassWidget::layoutNetworkBanner()
{
    if (m_networkBanner == nullptr)
        return;
    m_networkBanner->move(0, 0);
    m_networkBanner->resize(width(), m_networkBanner->height());
    m_networkBanner->raise();
}

WidgetVideoItemList *ClassWidget::getVideoItemList()
{
    return m_videoWidgets;
}

WidgetInteraction *ClassWidget::createInteraction()
{
    return nullptr;
}

// The window's pointer is cleared before the session lets go, so code that runs during the release
// cannot find the old roster here. The rosterReleased connection sets the same null, which does no
// harm twice.
void ClassWidget::slot_releaseUserList()
{
    m_userList = nullptr;
    m_session->releaseRoster();
}

void ClassWidget::slot_resetOriginVideoWidget()
{
    m_selection->requestRestore();
    qInfo() << "enlargeVideo: slot_resetOriginVideoWidget bNormalVideoWidget: " << true;
}

// Both boards get the key event, whichever of them is showing, and then the default handler.
// m_coursewareView is null before init, and the cast gives null for a missing or different board.
void ClassWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift) {
        m_shiftHeld = true;
        qDebug() << "keyPressEvent isPressShift:" << m_shiftHeld;
    }
    qInfo() << "key pressed. keyValue:" << event->key();
    // The arrow keys turn and zoom the board on show; each board decides whether it takes them.
    qInfo("signalKeyEvent");
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board))
        board->slot_keyPressEvent(event);
    if (m_coursewareView != nullptr)
        m_coursewareView->slot_keyPressEvent(event);
    QWidget::keyPressEvent(event);
}

void ClassWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_shiftHeld = false;
    QWidget::keyReleaseEvent(event);
}

void ClassWidget::paintEvent(QPaintEvent *event)
{
    // Runs on each repaint, including the one that update() in resizeEvent asks for, and before
    // the background is drawn.
    m_videoEnlarge->followWindow();
    // A plain widget subclass paints its style-sheet background only when asked to.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    (void)event;
}

// Places by hand what no layout manages: the banner, the popups, the enlarged video, the chat and
// the awards list. The enlarged video is placed from a queued call, which Qt drops if the window
// is destroyed first.
void ClassWidget::resizeEvent(QResizeEvent *event)
{
    WidgetClassMode::resizeEvent(event);
    // Covers a resize that arrives before the components exist. The constructor makes
    // m_videoEnlarge before m_selection, so passing this check means the queued call below can use
    // it unchecked.
    if (m_selection == nullptr)
        return;
    layoutNetworkBanner();
    if (m_colorPallet != nullptr)
        m_colorPallet->move(m_selection->placePopup(m_colorPallet));
    m_selection->placePenPopup(m_pens, m_interaction);
    m_selection->layout();
    // Once the resize has been handled, so the window's new geometry is in place.
    QMetaObject::invokeMethod(
        this, [this] { m_videoEnlarge->placeEnlarged(); }, Qt::QueuedConnection);
    m_selection->adjustVideoWidget();
    update();
    if (m_chatHooks != nullptr)
        m_chatHooks->place();
    // Puts the left edge 240 pixels left of the window's middle and the bottom edge 60 pixels
    // above the window's. In a 1200 by 800 window a list 300 high goes to x = 600 - 240 = 360 and
    // y = 800 - 300 - 60 = 440.
    if (m_awardsList != nullptr)
        m_awardsList->move(width() / 2 - 240, height() - m_awardsList->height() - 60);
}

// The popup is placed again on showing, because layouts may not have settled the form's geometry
// while the window was hidden.
void ClassWidget::showEvent(QShowEvent *event)
{
    WidgetClassMode::showEvent(event);
    if (m_selection != nullptr)
        m_selection->placePenPopup(m_pens, m_interaction);
}

// ---- The video area ----------------------------------------------------------------------------

int ClassWidget::CreateVideo(UserList *users)
{
    // The tiles have to exist before they are told about the courseware. The materialTypeChanged
    // connection reports changes only, so newly built tiles get the present state here.
    const int count = m_selection->buildColumn(users);
    m_videoWidgets->setCoursewareShown(m_session->showsCourseware());
    return count;
}

void ClassWidget::enterMode(WidgetVideoItemList *videos)
{
    (void)videos;
    // The list passed in is not used: the selection was given its tile list at construction.
    // exitMode is the counterpart and detaches the column.
    m_selection->attachColumn();
}

void ClassWidget::cancelSelectVideo()
{
    m_selection->cancelSelection();
}

void ClassWidget::muteVideo(const QString &uid, bool bMute)
{
    m_selection->setStudentAudioButtons(uid, bMute);
}

// ---- Enlarged teacher video --------------------------------------------------------------------

void ClassWidget::slot_enlargeTchVideo(WidgetVideoItem *item)
{
    m_videoEnlarge->enlarge(item);
}

void ClassWidget::slot_ZoomOutTchVideo()
{
    m_videoEnlarge->zoomOut();
}

// ---- Class start ------------------------------------------------------------------------------

void ClassWidget::startClass(UserList *roster, const ClassInfoEntity &classInfo)
{
    qInfo().noquote() << QStringLiteral("Start Class: cid: %1").arg(classInfo.class_id);
    // When the session refuses the class, the start ends before the roster is stored, so no tiles,
    // transports or channel join follow.
    if (!m_session->openClass(classInfo))
        return;
    if (!AppContext::instance()->classInfoSwitch())
        ui->btnSwitch->hide();

    // The window and the session get the roster before openingClass and the tiles, which may rely
    // on it. It may be null; then no tiles are built and the rest of the start still runs.
    m_userList = roster;
    m_session->setRoster(m_userList);

    openingClass(classInfo);

    if (m_userList != nullptr)
        CreateVideo(m_userList);
    // A window started without init has no views of the material: its material change has none either.
    if (m_material == nullptr)
        makeMaterialChange();
    m_material->initClassMaterial(classInfo);
    m_praise->startClass();

    m_session->startTransports(classInfo);
    // Only asks for the join; success arrives later through the session's selfJoined. onStartClass
    // therefore runs without waiting for the channel.
    joinVideoChannel(m_session->classId(), GlobalCurrentUser::uid(), classInfo.rtc_sdk_info.media_key);
    onStartClass();
    m_session->startRecorders();
    m_engineEvents->startDetectors(classInfo.begin_time);
    m_chatHooks->startClass();
}

// Reached from startClass and, after init, from the session's joinChannelRequested, so an override
// affects both ways in.
void ClassWidget::joinVideoChannel(const QString &channel, const QString &uid, const QString &channelKey)
{
    m_engineEvents->joinChannel(channel, uid, channelKey);
}

// ---- Class leave ------------------------------------------------------------------------------

void ClassWidget::destoryMode()
{
    // The order matters: the channel is left while the tiles and roster are still filled, the
    // board lets go of the roster before it is cleared, and the column is detached before its
    // tiles are. closeClass follows the last use of the class id here, and the logout comes at the
    // end.
    qInfo() << "destoryMode";
    ActionLog::instance()->actionClick(
        QStringLiteral("click_exit_class"), QStringLiteral("{classid:%1}").arg(m_session->classId()));
    leaveVideoChannel();

    if (m_videoWidgets != nullptr)
        m_videoWidgets->setStudentItemsVisible(true);
    ui->widget_spacer->show();
    if (m_interaction != nullptr)
        m_interaction->slot_setClickedChatBnt(false);
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board)) {
        // Boards handed on to the window made next keep what they hold.
        if (m_session->boards().keptForReEntry())
            board->closeMaterial();
        else
            board->resetBoard();
        // Takes the roster and the outbox away from the board, which may be kept after this class
        // has ended.
        board->setUserList(nullptr, m_session->classId());
        board->setOutbox(nullptr);
    }
    exitMode();

    // The pointer leads to the container's own roster, not to a copy, so this empties it for the
    // container too.
    if (m_userList != nullptr)
        m_userList->clear();
    if (m_videoWidgets != nullptr)
        m_videoWidgets->clear();
    m_selection->forgetSelection();
    m_session->closeClass();
    // If the class is left with Shift held down, the release may go to another window, and the
    // flag would stay set.
    m_shiftHeld = false;

    m_session->logoutAll();
}

// The enlarged view is hidden only when leaveOwnTile returns true; otherwise it is left as it is.
void ClassWidget::leaveVideoChannel()
{
    m_session->engine()->leaveClass();
    if (m_selection->leaveOwnTile())
        m_videoEnlarge->hideView();
}

// Also usable apart from destoryMode: it detaches the column and announces the closing, but leaves
// the session and the roster untouched.
void ClassWidget::exitMode()
{
    m_selection->detachColumn();
    qInfo() << "signalClassWidgetClosed";
    SignalQueueMgr::instance()->signalClassWidgetClosed();
}

// ---- The role windows' operations on the engine and transports; each part does the work -----------

void ClassWidget::slot_onRtmLoginSuccess(quint32 uid, int)
{
    m_session->rtmLoggedIn(uid);
}

void ClassWidget::slot_onImLoginSuccess(quint32, int)
{
    m_session->imLoggedIn();
}

// The engine events handle the join before the session is told that the channel is joined; the
// channel name is not used.
void ClassWidget::slot_videoChannelJoinedSuccess(QString, QString uid)
{
    m_engineEvents->selfJoined(uid);
    m_session->channelJoined();
}

void ClassWidget::slot_onChannelUserJoined(QString uid)
{
    m_engineEvents->userJoined(uid);
}

void ClassWidget::slot_onChannelUserLeaved(QString uid)
{
    m_engineEvents->userLeaved(uid);
}

void ClassWidget::switchUserVideo(const QString &uid, bool attach)
{
    m_selection->switchUserVideo(uid, attach);
}
// Empty defaults that a role window may override, unlike the pure virtual functions, which it must
// supply. startClass calls onStartClass on each successful start.
void ClassWidget::enlargeVideo(bool) { }
void ClassWidget::onStartClass() { }
void ClassWidget::updateSDK(int) { }
// A static call, so it works before init has made m_tools.
void ClassWidget::openHelpUrl()
{
    ClassToolButtons::openHelpUrl(this);
}
void ClassWidget::slot_switchBigVideo(WidgetVideoItem *item)
{
    m_selection->switchBigVideo(item);
}
void ClassWidget::slot_switchSmallVideo(WidgetVideoItem *item)
{
    m_selection->switchSmallVideo(item);
}
void ClassWidget::slot_setEnableAudio(QString, bool) { }

QWidget *ClassWidget::tileColumn() const
{
    return ui->widgetVideo;
}
