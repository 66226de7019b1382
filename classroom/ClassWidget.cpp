#include "classroom/ClassWidget.h"

#include "chat/WidgetChat.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatStu.h"
#include "classroom/ClassChatHooks.h"
#include "classroom/ClassDemands.h"
#include "classroom/ClassEngineEvents.h"
#include "classroom/ClassEngineSwitch.h"
#include "classroom/ClassFunctionControl.h"
#include "classroom/ClassLogReports.h"
#include "classroom/ClassMaterialChange.h"
#include "classroom/ClassPraise.h"
#include "classroom/ClassReceivedMessages.h"
#include "classroom/ClassRunData.h"
#include "classroom/ClassTeacherVideoEnlarge.h"
#include "classroom/ClassTimers.h"
#include "classroom/ClassToolButtons.h"
#include "classroom/ClassTransportUpkeep.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/ClassWidgetSetting.h"
#include "classroom/CurrentClassWidget.h"
#include "classroom/NetworkDisconnect.h"
#include "classroom/StudentNewDemandsWidget.h"
#include "classroom/TeacherEnlargeVideo.h"
#include "classroom/TeacherNewCourseTips.h"
#include "classroom/WidgetAwardsList.h"
#include "classroom/WidgetBigVideo.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetLargeVideoGuide.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoItemT.h"
#include "classroom/studentclassperference.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/EventRecord.h"
#include "core/GlobalDataMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "device/CNsLookup.h"
#include "net/ApiHost.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/TeacherApis.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKEventsBus.h"
#include "rtc/SDKProxy.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"
#include "session/MouthTimeUploader.h"
#include "session/Supervision.h"
#include "session/TeacherUid.h"
#include "session/UserListRoster.h"
#include "signal/AgoraIMChannelMgr.h"
#include "signal/AgoraIMRtmMgr.h"
#include "signal/MqttImSdk.h"
#include "signal/TencentIMSdk.h"
#include "ui_ClassWidget.h"
#include "whiteboard/AnimationCoursewareView.h"
#include "whiteboard/SignalBrushMgr.h"
#include "whiteboard/WidgetColorPallet.h"
#include "whiteboard/WidgetInteraction.h"
#include "whiteboard/WidgetPens.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "whiteboard/WidgetWhiteBoardStudent.h"
#include "whiteboard/WidgetWhiteBoardTeacher.h"

#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

namespace {

constexpr int kCourseSeconds = 1500;
constexpr int kHostLookupDelayMs = 200;
constexpr int kCoursewareMinHeight = 511;
constexpr int kUserVideoMutedType = 684;

const char kDemandButtonSheet[]
    = "QPushButton{border-image: url(:/image/class/left_arrow.png);background-color: rgba(70,68,68,80%);"
      "border-top-left-radius:5px;border-bottom-left-radius:5px}";
const char kSplitterSheet[] = "QSplitter::handle{background-color: rgb(203,203,203);}";

QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

QString translated(const char *id)
{
    return Translatelanguage::instance()->translate(QLatin1String(id), 0);
}

} // namespace

ClassWidget::ClassWidget(WidgetClassRoom *room)
    : WidgetClassMode(room)
    , ui(std::make_unique<Ui::ClassWidget>())
    , m_videoWidgets(new WidgetVideoItemList)
{
    m_modeType = kClassMode;
    m_networkBanner = new NetworkDisconnect(this);
    ui->setupUi(this);
    m_host = room;

    ui->pushButtonUpdateClass->hide();
    ui->btnHelpdesk->setText(translated("helpdesk"));

    if (isStudentRole()) {
        ui->progressBarCourseTiming->hide();
        ui->btnTips->hide();
        ui->btnSwitch->hide();
        ui->btnTurnPageControll->hide();
        // Tells whether the API server's name resolves here; the answer goes to the network checks.
        QTimer::singleShot(kHostLookupDelayMs, this, [this] {
            auto *lookup = new CNsLookup(this);
            connect(lookup, &CNsLookup::signal_serverName, this, &ClassWidget::slot_onHostAddress);
            lookup->lookupHost(QUrl(getApiBaseUrl()).host());
        });
    } else {
        ui->progressBarCourseTiming->setRange(0, kCourseSeconds);
        ui->progressBarCourseTiming->setValue(0);
        ui->labelCourseTiming->setText(QStringLiteral("25:00"));
        ui->labelTimeProgress->hide();
        m_splitter = new QSplitter(Qt::Vertical, ui->widget_whiteboard);
        m_splitter->setObjectName(QStringLiteral("splitterWhiteboard"));
        m_splitter->setStyleSheet(QLatin1String(kSplitterSheet));
        m_splitter->setOpaqueResize(true);
        m_splitter->setHandleWidth(3);
        m_splitter->setChildrenCollapsible(false);
        ui->btnTips->setEnabled(false);
    }

    SignalQueueMgr::instance()->signalClassWidgetOpened();
    setCurrentClassWidget(this);

    createDemandWidgets();

    m_timers = std::make_unique<ClassTimers>(*this);
    m_upkeep = std::make_unique<ClassTransportUpkeep>(*this);
    m_reports = std::make_unique<ClassLogReports>(*this);
    m_chatHooks = std::make_unique<ClassChatHooks>(*this);
    m_engineEvents = std::make_unique<ClassEngineEvents>(*this);
    m_videoEnlarge = std::make_unique<ClassTeacherVideoEnlarge>(*this);
    m_engineSwitch = std::make_unique<ClassEngineSwitch>(*this);
    m_functions = std::make_unique<ClassFunctionControl>(*this);
    m_material = std::make_unique<ClassMaterialChange>(*this);
    m_received = std::make_unique<ClassReceivedMessages>(*this);
    m_selection = std::make_unique<ClassVideoSelection>(*this);
    m_demands = std::make_unique<ClassDemands>(*this);
    m_praise = std::make_unique<ClassPraise>(*this);
    connect(m_timers->lateCountdownTimer, &QTimer::timeout, this, &ClassWidget::slot_updateDownCount);
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveClassCancelMsg, this,
        &ClassWidget::slot_classCancel);
    connect(m_timers->durationReportTimer, &QTimer::timeout, this, &ClassWidget::slot_reportClassDuration);
    connect(m_timers->recordNowTimer, &QTimer::timeout, this, &ClassWidget::slot_recordClassNowTime);
    connect(m_timers->teacherClockTimer, &QTimer::timeout, this, &ClassWidget::slot_updateTchTime);
    connect(m_timers->studentClockTimer, &QTimer::timeout, this, &ClassWidget::slot_updateStuTime);

    m_serverTimeReply = TeacherApis::instance()->getServerTime(this);
    connect(m_serverTimeReply.data(), &EntityNetworkReplyHolder::signal_onSuccess, this,
        &ClassWidget::slot_onLoginCsTsCheckSuccess);
}

void ClassWidget::createDemandWidgets()
{
    const auto makeButton = [this](const char *name) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setText(QString());
        button->setStyleSheet(QLatin1String(kDemandButtonSheet));
        button->hide();
        return button;
    };
    m_demandBtnOne = makeButton("btnStudentOneDemands");
    connect(m_demandBtnOne, &QPushButton::clicked, this, &ClassWidget::slot_studentOneDemands);
    m_perferenceOne = new studentclassperference(this);
    m_perferenceOne->setObjectName(QStringLiteral("widgetStudentOnePerference"));
    m_perferenceOne->hide();
    connect(m_perferenceOne, &studentclassperference::signal_CloseStuOnePerference, this,
        &ClassWidget::slot_ChangeStuOneWidget);

    m_demandBtnTwo = makeButton("btnStudentTwoDemands");
    connect(m_demandBtnTwo, &QPushButton::clicked, this, &ClassWidget::slot_studentTwoDemands);
    m_perferenceTwo = new studentclassperference(this);
    m_perferenceTwo->setObjectName(QStringLiteral("widgetStudentTwoPerference"));
    m_perferenceTwo->hide();
    connect(m_perferenceTwo, &studentclassperference::signal_CloseStuOnePerference, this,
        &ClassWidget::slot_ChangeStuTwoWidget);
}

ClassWidget::~ClassWidget()
{
    if (m_runData != nullptr)
        m_runData->close();
    MouthTimeUploader::instance()->flush();
    MouthTimeUploader::instance()->stop();
    m_failedTrackUrls.clear();

    // A view leaves the engine before it is deleted, so no frame is posted to it afterwards.
    if (m_enlargedVideo != nullptr)
        m_enlargedVideo->releaseVideo();
    if (m_bigVideo != nullptr)
        m_bigVideo->detachVideoView();

    delete m_enlargedVideo;
    delete m_chat;
    delete m_chatDisplay;
    delete m_coursewareView;
    delete m_awardsList;
    delete m_tipsPanel;
    delete m_board;
    delete m_bigVideo;
    delete m_networkBanner;
    ui.reset();

    // A window deleted without leaving the class must not stay the program's current one.
    if (currentClassWidget() == this)
        setCurrentClassWidget(nullptr);
}

void ClassWidget::init()
{
    m_channelMgr = AgoraIMChannelMgr::instance();

    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(hub, &SignalQueueMgr::signal_playingVideo, this, &ClassWidget::slot_playingVideo);
    connect(hub, &SignalQueueMgr::signal_restoredWidget, this, &ClassWidget::slot_resetOriginVideoWidget);

    connectMessageSignals();
    connectEngineSignals();

    if (isStudentRole())
        m_chat = new WidgetChatStu(this);
    else
        m_chat = new WidgetChat(this);
    m_chat->hide();
    connect(m_chat, &WidgetChatBase::signal_sendChatMsg, this, &ClassWidget::slot_updateListChatWidget);
    connect(m_chat, &WidgetChatBase::signal_closeChatWidget, this, &ClassWidget::slot_receiveChatWidgetClose);
    m_chatDisplay = new WidgetChatDisplay(ui->widget_wb);
    m_chatDisplay->hide();

    layoutNetworkBanner();
    m_networkBanner->hide();

    m_board = createWhiteBoard();
    if (m_board != nullptr) {
        m_board->hide();
        ui->Layout_wd->addWidget(m_board);
    }

    m_coursewareView = new AnimationCoursewareView(this);
    m_coursewareView->setMinimumHeight(kCoursewareMinHeight);
    ui->Layout_wd->addWidget(m_coursewareView);
    m_coursewareView->hide();

    m_colorPallet = new WidgetColorPallet(this);
    m_colorPallet->move(placePopup(m_colorPallet));
    m_colorPallet->hide();
    // The board takes its pen colour from the palette once the drawing tools are wired to it.
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board)) {
        connect(m_colorPallet, &WidgetColorPallet::signal_mouseOut, board, &WidgetWhiteBoard::mouseIn);
        connect(m_colorPallet, &WidgetColorPallet::getColor, board, &WidgetWhiteBoard::setColor);
        connect(this, &ClassWidget::signal_releaseUserList, board, &WidgetWhiteBoard::slot_releaseUserList);
    }

    m_pens = new WidgetPens(this);
    m_pens->hide();
    m_pens->installEventFilter(this);
    connect(m_pens, &WidgetPens::signal_getPenType, this, &ClassWidget::on_pen_selected);
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board))
        connect(m_pens, &WidgetPens::signal_getPenType, board, &WidgetWhiteBoard::slot_getPenType);

    m_interaction = createInteraction();
    if (m_interaction != nullptr) {
        ui->layout_interaction->addWidget(m_interaction);
        m_chatHooks->connectChatButton(m_interaction);
        if (m_board != nullptr || m_coursewareView != nullptr) {
            SignalBrushMgr *brushes = SignalBrushMgr::instance();
            connect(brushes, &SignalBrushMgr::signal_setClickedTextBtn, m_interaction,
                &WidgetInteraction::slot_setClickedTextBtn);
            connect(brushes, &SignalBrushMgr::signal_setClickedPenBtn, m_interaction,
                &WidgetInteraction::slot_setClickedPenBtn);
            connect(brushes, &SignalBrushMgr::signal_setEnablePenBtn, m_interaction,
                &WidgetInteraction::slot_setEnablePenBtn);
            connect(brushes, &SignalBrushMgr::signal_setClickedPenBtn, m_pens, &WidgetPens::slot_selectPenType);
            connect(brushes, &SignalBrushMgr::signal_hideWidgetPens, this, &ClassWidget::slot_hideWidgetPens);
            connect(m_colorPallet, &WidgetColorPallet::signal_getColorIndex, m_interaction,
                &WidgetInteraction::slot_setColorBtnImg);
        }
    }
    m_deviceSetting = new ClassWidgetSetting(this);
    ui->layout_setting->addWidget(m_deviceSetting);

    m_bigVideo = new WidgetBigVideo(this);
    m_bigVideo->setDragArea(width(), height(), 50, 50);
    m_bigVideo->setShowType(0);

    m_enlargedVideo = new TeacherEnlargeVideo(ui->widget_wb);
    connect(m_enlargedVideo, &TeacherEnlargeVideo::signal_OriginTchWidget, this, &ClassWidget::slot_ZoomOutTchVideo);
    m_enlargedVideo->setVideoVisible(false);

    fillReasons();

    updateBeijingClock();
    if (isStudentRole()) {
        ui->beiJingTimeLable->setText(QString());
    } else {
        connect(&m_timers->beijingClockTimer, &QTimer::timeout, this, &ClassWidget::onShowBeiJingTimeTimeout);
        m_timers->beijingClockTimer.start(ClassTimers::kBeijingClockMs);
    }

    connect(hub, &SignalQueueMgr::signal_logoutMqttToReEnterClassroom, this, &ClassWidget::slot_reEnterClass);
}

void ClassWidget::connectMessageSignals()
{
    SendAndReceiveMsg *msg = SendAndReceiveMsg::instance();
    connect(msg, &SendAndReceiveMsg::signal_onMessageSendError, this, &ClassWidget::slot_onMessageSendError);
    connect(msg, &SendAndReceiveMsg::signal_receiveMessageWarn, this, &ClassWidget::slot_receiveMessageWarn);
    connect(msg, &SendAndReceiveMsg::signal_receiveEncourageMsg, this, &ClassWidget::slot_receiveEncourageMsg);
    connect(msg, &SendAndReceiveMsg::signal_protocolVersion, this, &ClassWidget::slot_protocolVersion);
    connect(msg, &SendAndReceiveMsg::signal_receiveChatMsg, this, &ClassWidget::slot_receiveRemoteTextMsg);
    connect(msg, &SendAndReceiveMsg::signal_onChatOkMsg, this, &ClassWidget::slot_updateListChatWidget);
    connect(msg, &SendAndReceiveMsg::signal_receiveVistrelHelpdeskMsg, this, &ClassWidget::slot_receiveVistrelMsg);
    connect(msg, &SendAndReceiveMsg::signal_receiveSdkSwitchCmd, this, &ClassWidget::slot_onReceiveSwitchSdkCmd);
    connect(msg, &SendAndReceiveMsg::signal_receiveSdkSwitchReply, this, &ClassWidget::slot_onReceiveSwitchSdkReply);
    connect(msg, &SendAndReceiveMsg::signal_receiveVideoMuted, this, &ClassWidget::slot_onReceiveUserVideoMuted);
}

void ClassWidget::connectEngineSignals()
{
    SDKEventsBus *bus = SDKEventsBus::instance();
    connect(bus, &SDKEventsBus::signal_onSelfJoined, this, &ClassWidget::slot_videoChannelJoinedSuccess);
    connect(bus, &SDKEventsBus::signal_onUserLeaved, this, &ClassWidget::slot_onChannelUserLeaved);
    connect(bus, &SDKEventsBus::signal_UserMuteVideo, this, &ClassWidget::slot_UserMuteVideo);
    connect(bus, &SDKEventsBus::signal_onReuqestChannelKey, this, &ClassWidget::slot_onReuqestChannelKey);
    connect(bus, &SDKEventsBus::signal_onSelfJoined, this, &ClassWidget::signal_joinVideoChannelSuccess);
    connect(bus, &SDKEventsBus::signal_onError, this,
        qOverload<AVSDK::SDKCore, int, QString>(&ClassWidget::slot_onSdkError));
    connect(bus, &SDKEventsBus::signal_onDeviceError, this, &ClassWidget::slot_onSdkDeviceError);
    connect(bus, &SDKEventsBus::signal_onNetworkResume, this, &ClassWidget::slot_onNetworkResume);
    connect(bus, &SDKEventsBus::signal_onCamerUsedBusy, this, &ClassWidget::slot_onCameraUsedError);
    ClassEngineEvents *events = m_engineEvents.get();
    connect(bus, &SDKEventsBus::signal_onUserVolume, events, &ClassEngineEvents::slot_currentAudioVolume);
    connect(bus, &SDKEventsBus::signal_onVideoBitrate, events, &ClassEngineEvents::slot_currentVideoBitrate);
    connect(bus, &SDKEventsBus::signal_onNetworkQuality, events, &ClassEngineEvents::slot_currentNetworkQuality);
}

void ClassWidget::fillReasons()
{
    m_reasons.insert(1, QStringLiteral("Audio"));
    m_reasons.insert(2, QStringLiteral("Camera"));
    m_reasons.insert(3, QStringLiteral("Network"));
    m_reasons.insert(4, QStringLiteral("Material"));
    m_reasons.insert(5, QStringLiteral("Platform"));
    m_reasons.insert(6, QStringLiteral("Other(Teachnology)"));
    m_reasons.insert(101, QStringLiteral("Background Noise"));
    m_reasons.insert(102, QStringLiteral("Family Issue"));
    m_reasons.insert(103, QStringLiteral("Bad Behavior"));
    m_reasons.insert(104, QStringLiteral("Poor Participation"));
    m_reasons.insert(105, QStringLiteral("Other(Non-Teachnology)"));
}

void ClassWidget::createAwardsList()
{
    m_awardsList = new WidgetAwardsList(this);
    m_awardsList->hide();
    connect(m_awardsList, &WidgetAwardsList::signal_awardsWidgetClose, this, &ClassWidget::slot_onAwardsWidgetClose);
    connect(m_awardsList, &WidgetAwardsList::signal_sendPraise, this, &ClassWidget::slot_onSendPraise);
}

QPoint ClassWidget::placePopup(QWidget *popup)
{
    if (popup == nullptr)
        return QPoint(0, 0);
    const QRect board = ui->widget_wb->geometry();
    const int x = board.x() + (board.width() - popup->width()) / 2;
    const int y = height() - ui->widget_tool->height() - popup->height() - 24;
    return QPoint(x, y);
}

void ClassWidget::setSwitchModeVisible(bool visible)
{
    ui->widget_switchmode->setVisible(visible);
}

int ClassWidget::getCurrentUserPaletteType() const
{
    if (m_userList == nullptr) {
        qWarning() << "userList is nullptr";
        return 0;
    }
    return m_userList->getCurrentUser().paletteType;
}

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

QWidget *ClassWidget::createWhiteBoard()
{
    if (isStudentRole())
        return new WidgetWhiteBoardStudent(this);
    return new WidgetWhiteBoardTeacher(this);
}

WidgetInteraction *ClassWidget::createInteraction()
{
    return nullptr;
}

void ClassWidget::slot_releaseUserList()
{
    m_userList = nullptr;
    // The IM transport reads the roster through this adapter: it goes with the roster.
    if (m_imRoster) {
        m_imRoster->release();
        delete m_imRoster.data();
    }
    if (m_awardsList != nullptr)
        m_awardsList->setUserList(nullptr);
    emit signal_releaseUserList();
}

void ClassWidget::slot_resetOriginVideoWidget()
{
    m_bNormalVideoWidget = true;
    qInfo() << "enlargeVideo: slot_resetOriginVideoWidget bNormalVideoWidget: " << m_bNormalVideoWidget;
}

bool ClassWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pens && event->type() == QEvent::Leave)
        m_pens->hide();
    return QObject::eventFilter(watched, event);
}

void ClassWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift) {
        m_isPressShift = true;
        qDebug() << "keyPressEvent isPressShift:" << m_isPressShift;
    }
    qInfo() << "key pressed. keyValue:" << event->key();
    SignalQueueMgr::instance()->signalKeyEvent(event);
    QWidget::keyPressEvent(event);
}

void ClassWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Shift)
        m_isPressShift = false;
    QWidget::keyReleaseEvent(event);
}

void ClassWidget::paintEvent(QPaintEvent *event)
{
    layoutDemandWidgets();
    if (m_largeVideoGuide && !m_largeVideoGuide->isHidden()) {
        m_largeVideoGuide->setFixedSize(size());
        m_largeVideoGuide->resizeGuide(width(), height());
        moveLargeVideoGuide(m_largeVideoGuide);
    }
    // A plain widget subclass paints its style-sheet background only when asked to.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    (void)event;
}

void ClassWidget::resizeEvent(QResizeEvent *event)
{
    WidgetClassMode::resizeEvent(event);
    if (m_selection != nullptr)
        m_selection->layout();
}

void ClassWidget::showEvent(QShowEvent *event)
{
    WidgetClassMode::showEvent(event);
    if (m_selection != nullptr)
        placePenPopup(m_pens);
}

// ---- The video area ----------------------------------------------------------------------------

int ClassWidget::CreateVideo(UserList *users)
{
    qInfo().noquote() << QStringLiteral("CreateVideo()  this:%1").arg(address(this));
    if (m_videoWidgets != nullptr) {
        qInfo() << "teacher schedule: clearVideoLayoutWidgets begin.";
        m_videoWidgets->clear();
        while (QLayoutItem *entry = ui->verticalLayoutVideo->takeAt(0)) {
            if (QWidget *old = entry->widget()) {
                old->setParent(nullptr);
                // Nothing refers to a tile of the old column any more: it leaves the engine and goes.
                if (auto *tile = qobject_cast<WidgetVideoItem *>(old))
                    tile->detachVideoView();
                old->deleteLater();
            }
            delete entry;
        }
        qInfo() << "teacher schedule: clearVideoLayoutWidgets end.";
    }
    if (m_videoWidgets == nullptr)
        m_videoWidgets = new WidgetVideoItemList;
    m_videoWidgets->addWidgets(users, this);

    int matched = 0;
    const bool teacherRole = !isStudentRole();
    for (int i = 0; i < m_videoWidgets->count(); ++i) {
        WidgetVideoItem *item = m_videoWidgets->at(i);
        if (item == nullptr)
            continue;
        connect(item, &WidgetVideoItem::signal_setEnableVideo, this, &ClassWidget::slot_setEnableVideo);
        connect(item, &WidgetVideoItem::signal_onSelfEnableVideo, this, &ClassWidget::slot_onRoleSelfMuteVideo);
        ui->verticalLayoutVideo->addWidget(item);

        if (teacherRole) {
            const QString uid = item->getUserInfo().uid;
            for (int k = 0; k < m_classInfo.students.size(); ++k) {
                const ClassUserInfo &student = m_classInfo.students.at(k);
                if (student.sid != uid)
                    continue;
                if (matched % 2 == 0 && m_perferenceOne != nullptr) {
                    takeDemandsOf(student, k, true);
                    ++matched;
                } else if (matched % 2 == 1 && m_perferenceTwo != nullptr) {
                    takeDemandsOf(student, k, false);
                }
                break;
            }
        }

        if (auto *teacher = qobject_cast<WidgetVideoItemT *>(item)) {
            connect(teacher, &WidgetVideoItemT::signal_enlargeBigVideo, this, &ClassWidget::slot_enlargeTchVideo);
        } else if (auto *student = qobject_cast<WidgetVideoItemS *>(item)) {
            connect(student, &WidgetVideoItemS::signal_switchBigVideo, this, &ClassWidget::slot_switchBigVideo);
            connect(student, &WidgetVideoItemS::signal_switchSmallVideo, this, &ClassWidget::slot_switchSmallVideo);
            connect(student, &WidgetVideoItemS::signal_setEnableAudio, this, &ClassWidget::slot_setEnableAudio);
            connect(student, &WidgetVideoItemS::signal_setEnableDraw, this, &ClassWidget::slot_setEnableDraw);
            connect(student, &WidgetVideoItemS::signal_setEnableTrigger, this, &ClassWidget::slot_setEnableTrigger);
            connect(student, &WidgetVideoItemS::signal_clickePraise, this, &ClassWidget::slot_clickePraise);
        }
    }
    return m_videoWidgets->count();
}

void ClassWidget::takeDemandsOf(const ClassUserInfo &student, int index, bool setOne)
{
    m_demands->takeDemandsOf(student, index, setOne ? 1 : 2);
}

void ClassWidget::adjustVideoWidget()
{
    if (m_videoWidgets == nullptr) {
        qInfo() << "enlargeVideo: adjustVideoWidget videoWidgets is null.";
        return;
    }
    const int students = m_classInfo.students.size();
    const int rows = students <= 2 ? 3 : students + 1;
    // A window not yet laid out is smaller than the bars around the column.
    const int tileHeight = qMax(0, (height() - 84) / rows);
    const int tileWidth = tileHeight * 260 / 195;
    for (int i = 0; i < m_videoWidgets->count(); ++i) {
        WidgetVideoItem *item = m_videoWidgets->at(i);
        if (item == nullptr)
            return;
        item->setFixedSize(tileWidth, tileHeight);
        ui->widgetVideo->setFixedWidth(tileWidth);
        ui->labelOccupied->setFixedWidth(qMax(0, tileWidth - 50));
        m_videoItemWidth = tileWidth;
    }

    if (!m_bNormalVideoWidget || m_host == nullptr || m_board == nullptr)
        return;
    m_host->setFixedWidth(1024);
    m_host->setMaximumWidth(QWIDGETSIZE_MAX);
    m_host->setFixedHeight(710);
    m_host->setMaximumHeight(QWIDGETSIZE_MAX);
    m_host->showNormal();
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board)) {
        // Showing another page and coming back redraws the page at the restored size.
        const int page = board->currentPageIndex();
        const int pages = board->pageCount();
        if (page >= 0 && page < pages) {
            board->showPage(page + 1);
            board->showPage(page);
        } else if (page == pages) {
            board->showPage(page - 1);
            board->showPage(page);
        }
    }
    m_host->move(150, 150);
    m_bNormalVideoWidget = false;
    m_host->resize(1066, 720);
}

void ClassWidget::enterMode(WidgetClassRoom *room, WidgetVideoItemList *videos)
{
    (void)room;
    (void)videos;
    setFocus(Qt::OtherFocusReason);
    ui->widget_switchmode->setCurrentIndex(m_modeType);
    if (m_videoWidgets == nullptr)
        return;
    const QString ownUid = GlobalCurrentUser::uid();
    for (int i = 0; i < m_videoWidgets->count(); ++i) {
        WidgetVideoItem *item = m_videoWidgets->at(i);
        if (item == nullptr)
            break;
        const QString uid = item->getUserInfo().uid;
        if (item->attachVideoView()) {
            if (m_userList == nullptr)
                break;
            const bool inChannel = m_userList->getIsInChannel(uid);
            if (inChannel || uid == ownUid) {
                Utility::UserInfo member;
                if (m_userList->getUserByUid(uid, member) && (member.disabledFunctions & 16) != 0) {
                    item->muteVideo(true);
                    item->setAlertMsg(member.type == UserList::kTeacherType
                            ? translated("cameraNotOpen").arg(member.name)
                            : translated("videoIsClosed"));
                } else {
                    item->muteVideo(false);
                    item->setAlertMsg(QString());
                }
            } else {
                item->muteVideo(true);
                item->setAlertMsg(translated("notcomingyet"));
                item->setSignalVisible(false);
            }
            if (!isStudentRole() && inChannel && uid != ownUid)
                item->setJoined(true);
        }
        if (m_room != nullptr)
            m_room->setUserVideoWidget(uid, item->getVideoWidget());
    }
}

void ClassWidget::cancelSelectVideo()
{
    qInfo().noquote() << QStringLiteral("<selectSomeOne> start cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_lastClickedVideoItem));
    if (m_lastClickedVideoItem == nullptr)
        return;
    qInfo().noquote() << QStringLiteral("<selectSomeOne> end cancelSelectVideo, lastClickedVideoItem:%1")
                             .arg(address(m_lastClickedVideoItem));
    m_lastClickedVideoItem->switchSmallVideo();
    if (m_room != nullptr)
        m_room->setUserVideoWidget(m_lastClickedVideoItem->getUserInfo().uid, m_lastClickedVideoItem->getVideoWidget());
    hideSelectVideo(m_lastClickedVideoItem);
}

int ClassWidget::hideSelectVideo(WidgetVideoItem *item)
{
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> start hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_lastClickedVideoItem))
                             .arg(int(m_inSelecteSomeOne));
    if (m_lastClickedVideoItem != nullptr && item != nullptr
        && item->getUserInfo().uid == m_lastClickedVideoItem->getUserInfo().uid) {
        const QString uid = m_lastClickedVideoItem->getUserInfo().uid;
        ActionLog::instance()->actionClick(
            QStringLiteral("click_cancel_select_person"), QStringLiteral("{uid:%1}").arg(uid));
        if (m_bigVideo != nullptr)
            m_bigVideo->setShowType(0);
        muteVideo(uid, false);
        Utility::UserInfo member;
        if (m_userList != nullptr && m_userList->getUserByUid(uid, member)) {
            member.disabledFunctions &= ~16;
            m_userList->fillUserByUid(member);
        }
        m_lastClickedVideoItem = nullptr;
        m_inSelecteSomeOne = false;
    }
    qInfo().noquote() << QStringLiteral(
        "<selectSomeOne> end hideSelectVideo, lastClickedVideoItem:%1, inSelecteSomeOne:%2")
                             .arg(address(m_lastClickedVideoItem))
                             .arg(int(m_inSelecteSomeOne));
    return 0;
}

void ClassWidget::checkEnlargeVideoBeforePrizeMode(int modeType)
{
    qInfo() << "enlargeVideo: modeType:" << modeType;
    if (isStudentRole() || m_videoWidgets == nullptr)
        return;
    WidgetVideoItem *teacher = m_videoWidgets->getTeacherItem();
    if (teacher == nullptr)
        return;
    if (modeType == kPrizeMode) {
        if (m_teacherVideoEnlarged) {
            slot_ZoomOutTchVideo();
            qInfo() << "enlargeVideo: checkEnlargeVideoBeforePrizeMode slot_ZoomOutTchVideo";
        }
        teacher->setShowEnlargeBtn(false);
        qInfo() << "enlargeVideo: setShowEnlargeBtn false";
    } else {
        teacher->setShowEnlargeBtn(true);
        qInfo() << "enlargeVideo: setShowEnlargeBtn true";
    }
}

void ClassWidget::muteVideo(const QString &uid, bool bMute)
{
    if (m_videoWidgets == nullptr)
        return;
    qInfo().noquote()
        << QStringLiteral("videoWidgets:%1, uid:%2, bMute:%3").arg(address(m_videoWidgets), uid).arg(int(bMute));
    for (int i = 0; i < m_videoWidgets->count(); ++i) {
        if (m_userList == nullptr) {
            qWarning() << "userList is nullptr";
            break;
        }
        WidgetVideoItem *item = m_videoWidgets->at(i);
        if (item != nullptr && item->getUserInfo().type == UserList::kStudentType)
            item->setAudioBtnEnabled(!bMute);
    }
}

void ClassWidget::showDemandThanks(int which)
{
    m_demands->showThanks(which);
}

// ---- Enlarged teacher video --------------------------------------------------------------------

WidgetLargeVideoGuide *ClassWidget::largeVideoGuide() const
{
    return m_largeVideoGuide;
}

void ClassWidget::showLargeVideoGuideOnce()
{
    m_videoEnlarge->showGuideOnce();
}

void ClassWidget::moveLargeVideoGuide(WidgetLargeVideoGuide *guide)
{
    m_videoEnlarge->moveGuide(guide);
}

void ClassWidget::slot_enlargeTchVideo(WidgetVideoItem *item)
{
    m_videoEnlarge->enlarge(item);
}

void ClassWidget::setTchEnlargedVideoPosition()
{
    m_videoEnlarge->placeEnlarged();
}

void ClassWidget::slot_ZoomOutTchVideo()
{
    m_videoEnlarge->zoomOut();
}

// ---- Class start ------------------------------------------------------------------------------

bool ClassWidget::isDecimalId(const QString &id)
{
    if (id.isEmpty() || id.size() > 20)
        return false;
    for (const QChar c : id) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

void ClassWidget::startClass(WidgetClassRoom *room, const ClassInfoEntity &classInfo)
{
    qInfo().noquote() << QStringLiteral("Start Class: cid: %1").arg(classInfo.class_id);
    const QString ownUid = GlobalCurrentUser::uid();
    // The ids become MQTT topic levels, run-data names and engine rooms: anything else is refused.
    if (!isDecimalId(classInfo.class_id) || !isDecimalId(ownUid)) {
        qCritical().noquote() << QStringLiteral("Start Class refused: class id %1 or uid %2 is not a decimal id")
                                     .arg(classInfo.class_id, ownUid);
        return;
    }
    if (!AppContext::instance()->classInfoSwitch())
        ui->btnSwitch->hide();

    m_classId = classInfo.class_id;
    m_classInfo = classInfo;
    m_userList = room != nullptr ? room->getUserList() : nullptr;
    m_host = room;
    if (room != nullptr)
        connect(room, &WidgetClassRoom::signal_releaseUserList, this, &ClassWidget::slot_releaseUserList,
            Qt::UniqueConnection);

    qInfo() << "open duration data";
    if (m_runData != nullptr)
        m_runData->close();
    m_runData = std::make_unique<ClassRunData>(m_classId, ownUid);

    if (classInfo.real_begin_time != 0) {
        m_nRealBeginTime = classInfo.real_begin_time;
        qInfo() << "classduration: StartClass nRealBeginTime: " << m_nRealBeginTime;
    }

    if (isStudentRole()) {
        if (!classInfo.cmc.isEmpty()) {
            ui->btnHelpdesk->setText(QStringLiteral("出门闯关"));
            ui->labelTimeProgress->setText(QStringLiteral("课程结束后，别忘记做出门闯关哦~"));
            ui->labelTimeProgress->show();
        } else {
            ui->btnHelpdesk->hide();
        }
    } else {
        loadClassDuration();
        if (m_timers != nullptr)
            m_timers->askRealBeginTimeOnEntry();
        if (m_timers != nullptr && m_timers->teacherClockTimer != nullptr) {
            qInfo() << "classduration:start pUpdateTchTimer";
            m_timers->teacherClockTimer->start(ClassTimers::kTeacherClockMs);
        }
        initTeacherTips();
    }

    initClassMaterial(m_classInfo);
    if (m_awardsList != nullptr)
        m_awardsList->setUserList(m_userList);

    const int sdkType = AVSDK::toValidSDKCore(classInfo.rtc_sdk_info.rtc_sdk_type);
    QString tencentUserSig;
    for (const RtcSdkInfo &entry : classInfo.rtc_sdk_info_list) {
        if (entry.rtc_sdk_type == 5) {
            tencentUserSig = entry.sig_key;
            break;
        }
    }
    imLogin(sdkType, classInfo.rtc_sdk_info.rtm_token, tencentUserSig);

    SDKProxy *proxy = SDKProxy::instance();
    if (sdkType == 5) {
        proxy->switchSDK(5);
        GlobalDataMgr::instance()->setSdkParam(classInfo.rtc_sdk_info.media_key);
    } else {
        proxy->switchSDK(1);
        GlobalDataMgr::instance()->setSdkParam(QString());
    }
    GlobalDataMgr::instance()->setSdkType(sdkType);

    joinVideoChannel(m_classId, ownUid, classInfo.rtc_sdk_info.media_key);
    onStartClass();

    MouthTimeUploader::instance()->flush();
    MouthTimeUploader::instance()->start(m_classId, ownUid.toInt());
    initChatRows();
    m_noSoundDetector.setClassBeginTime(classInfo.begin_time);
    m_noFrameDetector.setClassBeginTime(classInfo.begin_time);
}

void ClassWidget::imLogin(int sdkType, const QString &rtmToken, const QString &tencentUserSig)
{
    if (sdkType == 1) {
        qInfo() << "Agora im login.";
        rtmLogin(true, rtmToken);
    }
    qInfo() << "Tencetn im login.";
    tencentImLogin(true, tencentUserSig);

    qInfo() << "im:login MQTT IM";
    MqttImSdk *mqtt = MqttImSdk::instance();
    // The broker takes the web session id as the password; it is never logged.
    mqtt->login(m_classId, GlobalCurrentUser::uid(), HttpMgr::instance()->getPhpSessionId());
    m_upkeep->connectMqtt();
}

void ClassWidget::rtmLogin(bool enable, const QString &rtmToken)
{
    m_upkeep->rtmLogin(enable, rtmToken);
}

void ClassWidget::tencentImLogin(bool login, const QString &userSig)
{
    m_upkeep->tencentImLogin(login, userSig);
}

void ClassWidget::joinVideoChannel(const QString &channel, const QString &uid, const QString &channelKey)
{
    qInfo().noquote() << QStringLiteral("videoTxt start joinVideoChannel channel:%1, uid:%2").arg(channel, uid);
    WidgetVideoItem *item = m_videoWidgets != nullptr ? m_videoWidgets->getItemByUid(uid) : nullptr;
    SDKProxy *proxy = SDKProxy::instance();
    if (isSupervision()) {
        const int result = proxy->joinClass(channel, uid.toInt(), nullptr, channelKey);
        if (result == 0)
            qInfo() << "Join channel success.";
        else
            qCritical() << "join error";
        proxy->enableLocalAudio(false);
        qInfo() << "<ClassWidget::joinVideoChannel>: enable loacal audio is false";
        return;
    }
    if (item != nullptr) {
        qInfo() << "videoTxt pItem not NULL";
        item->muteVideo(false);
        QWidget *recorded = m_host != nullptr ? m_host->getUserVideoWidget(uid) : nullptr;
        WidgetVideo *ownView = item->getVideoWidget();
        QWidget *view = recorded != nullptr ? recorded : ownView;
        if (auto *videoView = qobject_cast<WidgetVideo *>(view))
            videoView->setVideoImage(QImage());
        const int result = proxy->joinClass(channel, uid.toInt(), view, channelKey);
        if (view != ownView)
            item->muteVideo(true);
        const QString name = item->getUserInfo().name;
        if (result == 0) {
            item->setJoined(true);
            item->setAlertMsg(QString());
            qInfo().noquote()
                << QStringLiteral("videoTxt join success,channel:%1, uid:%2, uName:%3").arg(channel, uid, name);
        } else {
            qCritical().noquote()
                << QStringLiteral("videoTxt join failure,channel:%1, uid:%2, uName:%3").arg(channel, uid, name);
        }
    } else {
        // Without the own tile there is nothing to show the own video in: the main window's join watch
        // then offers to enter again.
        qCritical().noquote()
            << QStringLiteral("videoTxt no own tile, channel not joined, classId:%1, uid:%2").arg(channel, uid);
    }
    qInfo().noquote() << QStringLiteral("videoTxt end joinVideoChannel uid:%1").arg(uid);
}

void ClassWidget::loadClassDuration()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 offset = AppContext::instance()->timeOffset() / 1000;
    if (m_nRealBeginTime == 0) {
        qCritical() << "classduration:nRealBeginTime is 0, return";
        return;
    }
    if (now + offset <= m_nRealBeginTime) {
        qInfo() << "classduration: cur time < class time";
        return;
    }
    m_nTchLastLeaveTime = m_runData != nullptr ? m_runData->value(ClassRunData::lastLeaveKey()).toLongLong() : 0;
    qInfo("classduration:nTchLastLeaveTime:%lld", m_nTchLastLeaveTime);
    if (m_nTchLastLeaveTime == 0)
        return;
    const qint64 lastTotal = m_runData != nullptr ? m_runData->value(ClassRunData::totalLeaveKey()).toLongLong() : 0;
    m_totalLeaveTime = lastTotal + (now - m_nTchLastLeaveTime);
    if (m_runData != nullptr)
        m_runData->setValue(ClassRunData::totalLeaveKey(), m_totalLeaveTime);
    m_nClassOriginCount = int(now + offset - m_nRealBeginTime - m_totalLeaveTime);
    qInfo("classduration:lastTotalLeaveTime:%lld, totalleavetime:%lld, nClassOriginCount:%d", lastTotal,
        m_totalLeaveTime, m_nClassOriginCount);
}

// The material steps live in ClassMaterialChange.
void ClassWidget::initClassMaterial(const ClassInfoEntity &classInfo)
{
    m_material->initClassMaterial(classInfo);
}
void ClassWidget::showAnimationMaterial()
{
    m_material->showAnimation();
}
void ClassWidget::showPdfMaterial()
{
    m_material->showPdf();
}
void ClassWidget::switchClassMaterial(int type)
{
    m_material->switchClassMaterial(type);
}
void ClassWidget::useAnimationMaterial()
{
    m_material->useAnimation();
}
void ClassWidget::usePdfMaterial()
{
    m_material->usePdf();
}
void ClassWidget::sendMaterialSwitch(int type)
{
    m_material->sendMaterialSwitch(type);
}
void ClassWidget::handleStudentClickElement(const QString &data)
{
    m_material->handleStudentClickElement(data);
}
void ClassWidget::setPageButtonsEnabled(bool enabled)
{
    m_material->setPageButtonsEnabled(enabled);
}
void ClassWidget::setPageToolEnabled(bool enabled)
{
    m_material->setPageToolEnabled(enabled);
}
void ClassWidget::switchBrushTarget(int materialType)
{
    m_material->switchBrushTarget(materialType);
}
void ClassWidget::showPageNum(int pageNum, int totalNum)
{
    m_material->showPageNum(pageNum, totalNum);
}
void ClassWidget::slot_onTurnPage(int pageNumber)
{
    m_material->turnPage(pageNumber);
}
int ClassWidget::currentPage() const
{
    return m_material->currentPage();
}
void ClassWidget::slot_onCompleteDownload()
{
    m_material->restorePage();
    m_demands->completeDownload();
}
void ClassWidget::resetTipsWidget()
{
    m_demands->resetTipsWidget();
}
void ClassWidget::showTeacherTips()
{
    m_demands->showTeacherTips();
}
void ClassWidget::storeCustomTips(const QString &content, bool sent)
{
    m_demands->storeCustomTips(content, sent);
}
void ClassWidget::saveCustomTips(const QString &content)
{
    m_demands->saveCustomTips(content);
}
void ClassWidget::slot_onSaveCustomTips(QString content)
{
    m_demands->saveTip(content);
}
void ClassWidget::slot_onSendCustomTips(QString content)
{
    m_demands->sendTip(content);
}
void ClassWidget::slot_onDeleteCustomTips()
{
    m_demands->deleteTips();
}
void ClassWidget::slot_onSuccess_sendCustomTips(const QString &)
{
    m_demands->tipSent(true, nullptr);
}
void ClassWidget::slot_onFailure_sendCustomTips(const BaseEntity &e)
{
    m_demands->tipSent(false, &e);
}

void ClassWidget::createTipsPanel()
{
    if (m_splitter == nullptr) {
        qCritical() << "New horizontal splillter failed.";
        return;
    }
    const bool h5 = AppContext::instance()->classMaterialType() == 1;
    QWidget *inUse = h5 ? static_cast<QWidget *>(m_coursewareView) : m_board;
    QWidget *other = h5 ? m_board : static_cast<QWidget *>(m_coursewareView);
    if (inUse != nullptr)
        m_splitter->addWidget(inUse);
    if (other != nullptr)
        m_splitter->insertWidget(0, other);
    delete m_courseTips;
    m_courseTips = new TeacherNewCourseTips(this);
    m_courseTips->hide();
    connect(m_courseTips, &TeacherNewCourseTips::signal_sendCustomTips, this, &ClassWidget::slot_onSendCustomTips);
    connect(m_courseTips, &TeacherNewCourseTips::signal_saveCustomTips, this, &ClassWidget::slot_onSaveCustomTips);
    connect(m_courseTips, &TeacherNewCourseTips::signal_deleteCustomTips, this, &ClassWidget::slot_onDeleteCustomTips);
    m_splitter->addWidget(m_courseTips);
    m_splitter->setStretchFactor(0, 8);
    m_splitter->setStretchFactor(1, 2);
    ui->Layout_wd->addWidget(m_splitter);
}

void ClassWidget::initTeacherTips()
{
    m_pdfCourseTips.clear();
    m_h5CourseTips.clear();
    m_pdfCustomTips.clear();
    m_h5CustomTips.clear();
    const ClassMaterial &material = m_classInfo.material;
    if (!material.tch_tips.isEmpty())
        makeTeacherTips(material.tch_tips, COURSE_MATERIAL_PDF, false);
    if (!material.tch_tips_animation.isEmpty())
        makeTeacherTips(material.tch_tips_animation, COURSE_MATERIAL_ANIMATION, false);
    if (!material.self_tips.isEmpty())
        makeTeacherTips(material.self_tips, COURSE_MATERIAL_PDF, true);
    if (!material.self_tips_animation.isEmpty())
        makeTeacherTips(material.self_tips_animation, COURSE_MATERIAL_ANIMATION, true);
}

void ClassWidget::makeTeacherTips(const QVector<TeacherTips> &tips, CourseMaterialType type, bool custom)
{
    const bool h5 = type == COURSE_MATERIAL_ANIMATION;
    for (const TeacherTips &entry : tips) {
        const QStringList texts(entry.tips.begin(), entry.tips.end());
        // Own tips from the class information are the server's copy: a clear must reach it.
        if (custom && !texts.isEmpty())
            (h5 ? m_h5CustomTips : m_pdfCustomTips).insert(entry.page_no, CustomTipsEntry {true, texts});
        else if (!custom)
            (h5 ? m_h5CourseTips : m_pdfCourseTips).insert(QString::number(entry.page_no), texts);
    }
}

QMap<QString, QStringList> ClassWidget::courseTips(CourseMaterialType type) const
{
    return type == COURSE_MATERIAL_ANIMATION ? m_h5CourseTips : m_pdfCourseTips;
}

QMap<int, CustomTipsEntry> ClassWidget::customTips(CourseMaterialType type) const
{
    return type == COURSE_MATERIAL_ANIMATION ? m_h5CustomTips : m_pdfCustomTips;
}

void ClassWidget::initChatRows()
{
    m_chatHooks->startClass();
}

void ClassWidget::loadingAnimationCourse(const ClassInfoEntity &classInfo)
{
    m_material->loadAnimation(classInfo);
}
void ClassWidget::loadingPdfCourse(const ClassInfoEntity &classInfo)
{
    m_material->loadPdf(classInfo);
}

// ---- Class leave ------------------------------------------------------------------------------

void ClassWidget::destoryMode()
{
    qInfo() << "destoryMode";
    ActionLog::instance()->actionClick(
        QStringLiteral("click_exit_class"), QStringLiteral("{classid:%1}").arg(m_classId));
    leaveVideoChannel();

    if (m_videoWidgets != nullptr)
        m_videoWidgets->setStudentItemsVisible(true);
    ui->widget_spacer->show();
    if (m_interaction != nullptr)
        m_interaction->slot_setClickedChatBnt(false);
    if (auto *board = qobject_cast<WidgetWhiteBoard *>(m_board)) {
        board->resetBoard();
        board->setUserList(nullptr, m_classId);
    }
    exitMode();

    if (m_userList != nullptr)
        m_userList->clear();
    if (m_videoWidgets != nullptr)
        m_videoWidgets->clear();
    m_lastClickedVideoItem = nullptr;
    m_classId.clear();
    m_isPressShift = false;

    if (GlobalDataMgr::instance()->sdkType() == 1) {
        rtmLogin(false, QString());
    }
    tencentImLogin(false, QString());
    m_upkeep->stopRetries();
    MqttImSdk *mqtt = MqttImSdk::instance();
    if (mqtt->isInChannel())
        mqtt->leaveChannel();
    if (mqtt->isConnected())
        mqtt->logout();
    setCurrentClassWidget(nullptr);
}

void ClassWidget::leaveVideoChannel()
{
    if (!isStudentRole() && m_heartbeatStarted) {
        if (m_timers != nullptr) {
            m_timers->durationReportTimer->stop();
            m_timers->recordNowTimer->stop();
        }
        m_heartbeatStarted = false;
        qInfo() << "slot_updateTchTime heartbeat timer stop.";
        const int reported = qMin(m_classDuration, kCourseSeconds);
        m_heartbeatReply = TeacherApis::instance()->backupHeartbeat(this, m_classId.toInt(), reported);
        qInfo().noquote() << QStringLiteral("leaveVideoChannel heartbeat %1").arg(m_classDuration);
    }
    // The students' cameras the teacher switched off come back before the teacher leaves.
    if (!isStudentRole())
        restoreStudentVideos();
    SDKProxy::instance()->leaveClass();
    WidgetVideoItem *own = m_videoWidgets != nullptr ? m_videoWidgets->getCurUserItem() : nullptr;
    if (own != nullptr) {
        own->setJoined(false);
        own->muteVideo(true);
        if (m_bigVideo != nullptr)
            m_bigVideo->hide();
        if (m_enlargedVideo != nullptr) {
            m_enlargedVideo->setVideoVisible(false);
            qInfo() << "enlargeVideo: showView false.";
        }
    }
    if (!isStudentRole() && m_teacherVideoEnlarged)
        slot_ZoomOutTchVideo();
}

void ClassWidget::exitMode()
{
    if (m_inSelecteSomeOne)
        hideSelectVideo(m_lastClickedVideoItem);
    if (m_videoWidgets != nullptr) {
        for (int i = m_videoWidgets->count() - 1; i >= 0; --i) {
            if (WidgetVideoItem *item = m_videoWidgets->at(i))
                item->detachVideoView();
        }
    }
    qInfo() << "signalClassWidgetClosed";
    SignalQueueMgr::instance()->signalClassWidgetClosed();
}

// ---- Class runtime: the clocks, the transports' upkeep, the engine's events and the log service ----

void ClassWidget::onShowBeiJingTimeTimeout()
{
    m_timers->updateBeijingClock();
}

void ClassWidget::updateBeijingClock()
{
    m_timers->updateBeijingClock();
}

void ClassWidget::updateClassProgress(int seconds)
{
    m_timers->updateClassProgress(seconds);
}

void ClassWidget::slot_updateTchTime()
{
    m_timers->updateTchTime();
}

void ClassWidget::slot_reportClassDuration()
{
    m_timers->reportClassDuration();
}

void ClassWidget::slot_recordClassNowTime()
{
    m_timers->recordClassNowTime();
}

void ClassWidget::slot_updateDownCount()
{
    m_timers->updateDownCount();
}

void ClassWidget::slot_updateStuTime()
{
    m_timers->updateStuTime();
}

void ClassWidget::slot_classCancel(const ImMsgInfo &, const ClassCancelHint &)
{
    // The dispatcher has already refused a notice that did not come from the service.
    m_timers->classCancel();
}

void ClassWidget::slot_onLoginCsTsCheckSuccess(const QString &response)
{
    m_timers->onServerTime(response);
}

void ClassWidget::slot_onSuccess_sendClassDuration(const QString &response)
{
    m_timers->onPreClassReported(response);
}

void ClassWidget::slot_onSuccess_callHttpClassDuration(const QString &)
{
    qInfo() << "slot_onSuccess_sendClassDuration";
}

void ClassWidget::slot_onFailure_sendClassDuration(const BaseEntity &baseEntity)
{
    m_timers->onReportFailed(baseEntity);
}

void ClassWidget::scheduleMqttReconnect()
{
    m_upkeep->scheduleMqttReconnect();
}

void ClassWidget::scheduleRelogin()
{
    m_upkeep->scheduleRelogin();
}

void ClassWidget::slot_mqtt_loginSuccess(const QString &uid)
{
    m_upkeep->mqttLoginSuccess(uid);
}

void ClassWidget::slot_mqtt_loginFailure(int errCode, const QString &errMsg)
{
    qCritical().noquote() << "newMqtt:slot_mqtt_loginFailure" << errCode << errMsg;
    m_upkeep->mqttLoginFailure();
}

void ClassWidget::slot_mqtt_logoutSuccess(const QString &)
{
    m_upkeep->mqttLogoutSuccess();
}

void ClassWidget::slot_mqtt_logoutFailure(int, const QString &) { }

void ClassWidget::slot_mqtt_connectionLost(const QString &cause)
{
    qCritical().noquote() << "newMqtt: slot_mqtt_connectionLost " + cause;
    m_upkeep->mqttConnectionLost();
}

void ClassWidget::slot_reEnterClass()
{
    m_upkeep->reEnterClass();
}

void ClassWidget::slot_onMessageSendError(const QString &msgId, int)
{
    if (msgId == m_enterMessageId)
        qCritical() << "entermsg:slot_onMessageSendError";
}

void ClassWidget::slot_onRtmLoginSuccess(quint32 uid, int)
{
    m_upkeep->rtmLoginSuccess(uid);
}

void ClassWidget::slot_onImLoginSuccess(quint32, int)
{
    m_upkeep->imLoginSuccess();
}

void ClassWidget::slot_videoChannelJoinedSuccess(QString, QString uid)
{
    m_engineEvents->selfJoined(uid);
    m_engineSwitch->selfJoined();
}

void ClassWidget::slot_onChannelUserJoined(QString uid)
{
    m_engineEvents->userJoined(uid);
}

void ClassWidget::slot_onChannelUserLeaved(QString uid)
{
    m_engineEvents->userLeaved(uid);
}

void ClassWidget::slot_UserMuteVideo(QString uid, bool muted)
{
    m_engineEvents->userMuteVideo(uid, muted);
}

void ClassWidget::slot_onReceiveUserVideoMuted(const ImMsgInfo &info, const ProtocolUserVideoMuted &muted)
{
    if (muted.class_id == m_classId)
        m_engineEvents->userMuteVideo(info.uid, muted.mute != 0);
}

void ClassWidget::slot_onRoleSelfMuteVideo(bool enable)
{
    ProtocolUserVideoMuted muted;
    muted.class_id = m_classId;
    muted.mute = enable ? 0 : 1;
    SendAndReceiveMsg::instance()->sendChannelMsg(muted, kUserVideoMutedType, GlobalCurrentUser::uid());
}

void ClassWidget::slot_onSdkError(AVSDK::SDKCore sdkType, int errCode, QString detail)
{
    m_engineEvents->sdkError(sdkType, errCode, detail);
}

void ClassWidget::slot_onSdkError(AVSDK::SDKCore sdkType, int errCode)
{
    m_engineEvents->sdkError(sdkType, errCode, QString());
}

void ClassWidget::slot_onSdkDeviceError(
    AVSDK::SDKCore sdkType, QString deviceId, int deviceType, int errCode, QString detail)
{
    m_engineEvents->sdkDeviceError(sdkType, deviceId, deviceType, errCode, detail);
}

void ClassWidget::slot_onCameraUsedError()
{
    m_engineEvents->cameraUsedError();
}

void ClassWidget::slot_onHostAddress(QString address)
{
    qInfo().noquote() << "Get domain ip address is" << (address.isEmpty() ? QStringLiteral("null") : address);
    m_hostIpAddress = address;
}

void ClassWidget::slot_onNetworkResume()
{
    m_engineEvents->networkResume();
}

void ClassWidget::postClassEvent(int event)
{
    m_reports->postClassEvent(event);
}

void ClassWidget::postEncourage(const QString &classId, const QString &uid)
{
    m_reports->postEncourage(classId, uid);
}

void ClassWidget::slot_onFailure_getPostEncourage(const BaseEntity &baseEntity)
{
    qInfo() << "slot_onFailure_getPostEncourage:" << baseEntity.errorCode;
}

// ---- Filled by the class start, leave, timers, transports, engine events, messages, demands,
// ---- praise, layout and member control ---------------------------------------------------------

void ClassWidget::switchUserVideo(const QString &uid, bool attach)
{
    m_selection->switchUserVideo(uid, attach);
}
void ClassWidget::enlargeVideo(bool) { }
void ClassWidget::onStartClass() { }
void ClassWidget::updateSDK(int) { }
void ClassWidget::openHelpUrl()
{
    ClassToolButtons::openHelpUrl(*this);
}
void ClassWidget::slot_switchBigVideo(WidgetVideoItem *item)
{
    m_selection->switchBigVideo(item);
}
void ClassWidget::slot_switchSmallVideo(WidgetVideoItem *item)
{
    m_selection->switchSmallVideo(item);
}
QPoint ClassWidget::placePenPopup(QWidget *popup)
{
    return m_selection->placePenPopup(popup);
}
void ClassWidget::placeSelectedVideo()
{
    m_selection->placeSelectedVideo();
}
void ClassWidget::slot_setEnableAudio(QString, bool) { }
void ClassWidget::slot_receiveMessageWarn()
{
    m_received->messageWarn();
}
void ClassWidget::slot_receiveEncourageMsg(const ImMsgInfo &i, const EncourageMessage &m)
{
    m_received->encourage(i, m);
}
void ClassWidget::slot_protocolVersion(const ImMsgInfo &i, int v)
{
    m_received->protocolVersion(i, v);
}
// The chat and helpdesk steps live in ClassChatHooks.
void ClassWidget::slot_receiveRemoteTextMsg(const ImMsgInfo &info, const ChatMessage &message)
{
    m_chatHooks->receivePhrase(info, message);
}
void ClassWidget::slot_updateListChatWidget(const QString &content, const QString &msgId)
{
    m_chatHooks->ownPhraseSent(content, msgId);
}
void ClassWidget::slot_receiveChatWidgetClose()
{
    m_chatHooks->chatClosed();
}
void ClassWidget::on_btnChat_clicked()
{
    ClassToolButtons::chatClicked(*this);
}
void ClassWidget::on_btnHelpdesk_clicked()
{
    ClassToolButtons::helpdeskClicked(*this);
}
void ClassWidget::slot_receiveVistrelMsg(const ImMsgInfo &i, const VistrelHelpdeskEntity &e)
{
    m_chatHooks->receiveHelpdeskNotice(i, e);
}
void ClassWidget::slot_onReceiveSwitchSdkCmd(const ImMsgInfo &i, const ProtocolSdkSwitchCmd &c)
{
    m_engineSwitch->receiveCommand(i, c);
}
void ClassWidget::slot_onReceiveSwitchSdkReply(const ImMsgInfo &i, const ProtocolSdkSwitchReply &r)
{
    m_engineSwitch->receiveReply(i, r);
}
void ClassWidget::slot_onReuqestChannelKey()
{
    m_engineSwitch->requestChannelKey();
}
bool ClassWidget::switchImLogin(int sdkType)
{
    return m_engineSwitch->switchImLogin(sdkType);
}
void ClassWidget::sendSdkSwitchReply(bool ok)
{
    m_engineSwitch->sendSdkSwitchReply(ok);
}
void ClassWidget::requestSdkSig(const QString &classId)
{
    m_engineSwitch->requestSdkSig(classId);
}
void ClassWidget::slot_playingVideo(bool playing)
{
    m_selection->playingVideo(playing);
}
// Member function control lives in ClassFunctionControl.
void ClassWidget::slot_setEnableVideo(QString uid, bool enable)
{
    m_functions->setEnableVideo(uid, enable);
}
void ClassWidget::slot_setEnableDraw(QString uid, bool enable)
{
    m_functions->setEnableDraw(uid, enable);
}
void ClassWidget::slot_setEnableTrigger(QString uid, bool enable)
{
    m_functions->setEnableTrigger(uid, enable);
}
void ClassWidget::sendFunctionalControl(QString uid, bool enable, int type)
{
    m_functions->send(uid, enable, type);
}
void ClassWidget::setMemberDrawFlag(const QString &uid, bool enable)
{
    m_functions->setDrawFlag(uid, enable);
}
void ClassWidget::setMemberVideoFlag(const QString &uid, bool enable)
{
    m_functions->setVideoFlag(uid, enable);
}
void ClassWidget::restoreStudentVideos()
{
    m_functions->restoreStudentVideos();
}
void ClassWidget::unmuteAllAudioFlags(bool includeTeacher)
{
    m_functions->unmuteAllAudioFlags(includeTeacher);
}
bool ClassWidget::isTurnPageLocked() const
{
    return m_functions->isTurnPageLocked();
}
void ClassWidget::setAndShowPraiseNum(const Utility::UserInfo &member)
{
    m_praise->setAndShowPraiseNum(member);
}
void ClassWidget::showTrophyCartoon(const QList<QString> &uids)
{
    m_praise->showTrophyCartoon(uids);
}
void ClassWidget::slot_hideMessageWidget()
{
    m_received->hideMessageWidget();
}
void ClassWidget::slot_clickePraise(Utility::UserInfo info)
{
    m_praise->clickePraise(info);
}
void ClassWidget::slot_onAwardsWidgetClose()
{
    m_praise->awardsClosed();
}
void ClassWidget::slot_onSendPraise(QList<QString> uids)
{
    m_praise->sendPraise(uids);
}
void ClassWidget::slot_clickCutImage()
{
    m_praise->clickCutImage();
}
void ClassWidget::slot_clickCutImageFinish()
{
    m_praise->clickCutImageFinish();
}
// Demands: the steps live in ClassDemands.
void ClassWidget::slot_studentOneDemands()
{
    m_demands->openPreference(1);
}
void ClassWidget::slot_studentTwoDemands()
{
    m_demands->openPreference(2);
}
void ClassWidget::slot_ChangeStuOneWidget()
{
    m_demands->preferenceClosed(1);
}
void ClassWidget::slot_ChangeStuTwoWidget()
{
    m_demands->preferenceClosed(2);
}
void ClassWidget::slot_onOneStuDemandClosed()
{
    m_demands->noteClosed(1);
}
void ClassWidget::slot_onTwoStuDemandClosed()
{
    m_demands->noteClosed(2);
}
void ClassWidget::slot_onOneTipLabelClosed()
{
    m_demands->thanksTimeout(1);
}
void ClassWidget::slot_onTwoTipLabelClosed()
{
    m_demands->thanksTimeout(2);
}
void ClassWidget::slot_onSuccess_postOneStudentDemand(const QString &)
{
    m_demands->demandPosted(1, true, nullptr);
}
void ClassWidget::slot_onSuccess_postTwoStudentDemand(const QString &)
{
    m_demands->demandPosted(2, true, nullptr);
}
void ClassWidget::slot_onFailure_postOneStudentDemand(const BaseEntity &e)
{
    m_demands->demandPosted(1, false, &e);
}
void ClassWidget::slot_onFailure_postTwoStudentDemand(const BaseEntity &e)
{
    m_demands->demandPosted(2, false, &e);
}
void ClassWidget::slot_hideWidgetPens()
{
    if (m_pens != nullptr)
        m_pens->hide();
}
void ClassWidget::on_pen_selected(DRAW_TYPE type)
{
    if (type != -1 && m_interaction != nullptr)
        m_interaction->slot_setClickedPenBtn(true);
}
// The buttons' steps live in ClassToolButtons.
void ClassWidget::on_btnPen_hovered_changed(bool hovered)
{
    ClassToolButtons::penHovered(*this, hovered);
}
void ClassWidget::on_btnTips_clicked()
{
    ClassToolButtons::tipsClicked(*this);
}
void ClassWidget::on_btnZoomIn_clicked()
{
    ClassToolButtons::zoom(*this, 1);
}
void ClassWidget::on_btnZoomOut_clicked()
{
    ClassToolButtons::zoom(*this, -1);
}
void ClassWidget::on_btnZoomReset_clicked()
{
    ClassToolButtons::zoom(*this, 0);
}
void ClassWidget::on_btnPrePage_clicked()
{
    ClassToolButtons::turnPage(*this, -1);
}
void ClassWidget::on_btnNextPage_clicked()
{
    ClassToolButtons::turnPage(*this, 1);
}
void ClassWidget::on_btnSwitch_clicked()
{
    ClassToolButtons::switchClicked(*this);
}
void ClassWidget::on_btnTurnPageControll_clicked()
{
    m_functions->toggleTurnPageLock();
}
void ClassWidget::on_pushButtonHelp_clicked()
{
    openHelpUrl();
}
void ClassWidget::on_pushButtonUpdateClass_clicked()
{
    slot_reEnterClass();
}
int ClassWidget::deviceChangeMessageBox(const QString &messageKey)
{
    return ClassToolButtons::deviceChangeMessageBox(*this, messageKey);
}
void ClassWidget::layoutDemandWidgets()
{
    m_demands->layout();
}
