/*
 * Takes a user into a class: a join checks the devices, fetches the app configuration, then the
 * class information, and starts the class in a WidgetClassRoom. The steps are chained through
 * reply signals, so control returns to the event loop between them and m_classId carries the class
 * from one to the next. m_loading covers the window during the requests and also marks a join as
 * under way. Once the class has started, a single-shot timer checks that the video channel was
 * joined and otherwise offers to enter again. Closing the room, from either side, clears
 * m_classRoom and stops the timers.
 */
#include "home/ClassJoinService.h"

#include "classroom/ClassOverlayTurns.h"
#include "classroom/ClassWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/Clock.h"
#include "core/DottingLog.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/LogEventMgr.h"
#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"
#include "core/Translatelanguage.h"
#include "home/ReplySlots.h"
#include "net/AppConfigData.h"
#include "net/BaseEntity.h"
#include "net/ClassInfoEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/LogTrack.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"
#include "platform/rtc/webrtc/LiveMediaConfig.h"
#include "session/AppContext.h"
#include "session/Supervision.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/PopupPlacement.h"
#include "widgets/promptMessageWidget.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

QString translated(const char *key)
{
    return Translatelanguage::instance()->translate(QString::fromLatin1(key), 0);
}

void writeRoomEvent(int id, const char *name, const QString &room)
{
    EventRecord(id, QString::fromLatin1(name)).text(QStringLiteral("room"), room).write();
}

// While it lives, a notice box over the class window stays centred on it. The class window is maximised as it
// opens, and the window manager's answer with the new size comes after the box placed itself over the old one.
class NoticeKeptCentred final : public QObject
{
public:
    // Installs itself as an event filter on the window, so it must be made before the notice opens
    // and stay in scope until the notice is answered.
    explicit NoticeKeptCentred(QWidget *window)
        : m_window(window)
    {
        if (window != nullptr)
            window->installEventFilter(this);
    }
    ~NoticeKeptCentred() override
    {
        // A kick-out may have closed and deleted the window while its notice was up.
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    // Reacts to a resize or move of the class window itself and centres the visible message boxes
    // again.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            // Direct children only: a box whose parent is some widget deeper in the window is left
            // where it is.
            const auto boxes = m_window->findChildren<QMessageBox *>(QString(), Qt::FindDirectChildrenOnly);
            for (QMessageBox *box : boxes) {
                if (box->isVisible())
                    PopupPlacement::centreOverWindow(box, m_window);
            }
        }
        // False lets the window handle the event as usual; true would swallow its resize.
        return false;
    }

private:
    // Becomes null when the window is deleted, which the destructor relies on.
    QPointer<QWidget> m_window;
};

// A clock value of the answer: finite, positive and within what a 64-bit millisecond count can hold
// for a date this side of the year 5000, else the answer is not usable.
bool readMillis(double value, qint64 &out)
{
    constexpr double kLimit = 95617584000000.0;
    // The range is checked before the cast, since converting a double that does not fit a 64-bit
    // integer is undefined in C++. NaN and infinity fail the first test.
    if (!std::isfinite(value) || value < 0 || value > kLimit)
        return false;
    // The fraction is cut off: 1700000000000.9 becomes 1700000000000.
    out = static_cast<qint64>(value);
    return true;
}

// The answer's "material" and its "animation_course" must be objects where present; the typed
// record cannot tell a malformed value from an absent one.
bool materialShapeIsSound(const QString &response)
{
    const QJsonObject data = parseJsonText(response.toUtf8()).object().value(QStringLiteral("data")).toObject();
    const QJsonValue material = data.value(QStringLiteral("material"));
    if (material.isUndefined() || material.isNull())
        return true;
    if (!material.isObject())
        return false;
    const QJsonValue course = material.toObject().value(QStringLiteral("animation_course"));
    if (course.isUndefined() || course.isNull())
        return true;
    if (!course.isObject())
        return false;
    const QJsonValue url = course.toObject().value(QStringLiteral("main_url"));
    return url.isUndefined() || url.isNull() || url.isString();
}

} // namespace

// The window is the QObject parent, so the service is destroyed with it.
ClassJoinService::ClassJoinService(QWidget *window, Hooks hooks)
    : QObject(window)
    , m_window(window)
    , m_hooks(std::move(hooks))
{
    // The container's close is told program-wide on the hub.
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_classroom_close, this,
        &ClassJoinService::onClassroomClosed);
    // The check reports through the signal rather than a direct call, so others can listen to the
    // same timeout.
    connect(this, &ClassJoinService::signal_joinchanneltimeout, this, &ClassJoinService::onJoinChannelTimeout);

    // Runs once per started class, from onClassInfoSuccess, and asks whether the channel was
    // joined in time.
    m_joinCheck = new QTimer(this);
    m_joinCheck->setSingleShot(true);
    connect(m_joinCheck, &QTimer::timeout, this, &ClassJoinService::checkJoinChannelStatus);
    // Used to put the timeout question off while the room is closing; it goes straight to
    // onJoinChannelTimeout without looking at m_joinedChannel again.
    m_joinTimeout = new QTimer(this);
    m_joinTimeout->setSingleShot(true);
    connect(m_joinTimeout, &QTimer::timeout, this, &ClassJoinService::onJoinChannelTimeout);
}

// createClassRoom gives the room no parent, so it would outlive the service unless deleted here. A
// room that has already freed itself reads as null.
ClassJoinService::~ClassJoinService()
{
    if (m_classRoom)
        delete m_classRoom.data();
}

qint64 ClassJoinService::nowMs() const
{
    return Clock::program().nowMs();
}

// The service is passed as context, so with QTimer a call still pending when the service is
// destroyed is dropped instead of running on a dead object.
void ClassJoinService::schedule(int ms, std::function<void()> call)
{
    if (m_hooks.singleShot)
        m_hooks.singleShot(ms, this, std::move(call));
    else
        QTimer::singleShot(ms, this, std::move(call));
}

WidgetClassRoom *ClassJoinService::classRoom() const
{
    return m_classRoom.data();
}

bool ClassJoinService::isInOpenClass() const
{
    return m_classRoom && m_classRoom->isInClass();
}

// Makes and wires a room but does not store it; the caller assigns the result to m_classRoom. The
// class/join event is logged here, so a re-enter counts as another join.
WidgetClassRoom *ClassJoinService::createClassRoom()
{
    auto *room = new WidgetClassRoom(m_hooks.courseware);
    // The container frees itself when it closes.
    room->setAttribute(Qt::WA_DeleteOnClose);
    // The flag that checkJoinChannelStatus reads when the time is up.
    connect(room, &WidgetClassRoom::signal_joinVideoChannelSuccess, this, [this] { m_joinedChannel = true; });
    connect(room, &WidgetClassRoom::signal_closingClassRoom, this, &ClassJoinService::setClosingClassRoom);
    // The class asks for a re-enter after its MQTT logout.
    connect(room, &WidgetClassRoom::signal_reEnterRequested, this, &ClassJoinService::reEnter);
    // The page a teacher turned to is kept for the program's run: re-entering the class comes back to it.
    connect(room, &WidgetClassRoom::signal_pageToKeep, this, [](const QString &classId, int materialType, int page) {
        AppContext::instance()->setShownPage(classId, materialType, page);
    });
    onClassroomOpened();
    return room;
}

// Does nothing without a room, so callers need not check first.
void ClassJoinService::closeClassRoom()
{
    WidgetClassRoom *room = m_classRoom.data();
    // Cleared before close(), so code that runs during the close already finds no open room here.
    m_classRoom = nullptr;
    if (!room)
        return;
    room->close();
    if (!room->testAttribute(Qt::WA_DeleteOnClose))
        room->deleteLater();
}

// May run twice for one click: when the devices are not usable it stops after asking for the
// device check, and the call made after that check passes straight through because
// m_deviceCheckShown is set.
void ClassJoinService::join(const QString &classId)
{
    // Undone by resumeInstallerDownload when the classroom closes. This and the click logs also
    // run for a join that is dropped just below.
    UpgradeMgr::instance()->stopDownloadBelowRatio();
    qInfo().noquote() << "joinClass _classId:" << classId;
    ActionLog::instance()->actionClick(QStringLiteral("click_join_class"), QStringLiteral("{classId:%1}").arg(classId));
    writeRoomEvent(231, "user_join_room_start", classId);

    // A join during a running one is dropped before m_classId changes; otherwise the pending
    // requests would continue with the other class.
    if (m_loading && m_loading->state() == kLoadingState)
        return;
    m_classId = classId;

    // A supervisor enters without a device check. The flag keeps the second call from asking
    // again, and is reset on each way out below so that the next join checks afresh.
    if (!isSupervision() && !m_deviceCheckShown) {
        QString message;
        // Without a hook the devices count as usable.
        const bool usable = m_hooks.devicesUsable ? m_hooks.devicesUsable(message) : true;
        if (!usable) {
            // A device check open or still to come is where the devices get chosen: the join waits for
            // it rather than warning over it and opening a second one. With every kind's devices
            // present there is nothing to warn of either: the check opens and the join waits.
            if (message.isEmpty() || (m_hooks.deviceCheckOpen && m_hooks.deviceCheckOpen())) {
                qInfo("joinClass: waits for the device check");
                m_deviceCheckShown = true;
                emit signal_deviceCheckNeeded();
                return;
            }
            // Ok leads to the device check and the join waits. With any other result the join goes
            // on without usable devices.
            if (MessageBoxGate::warning(m_window, translated("pelto"), message, QMessageBox::Ok) == QMessageBox::Ok) {
                m_deviceCheckShown = true;
                emit signal_deviceCheckNeeded();
                return;
            }
        }
    }

    // A room left from a join whose class information failed is used again rather than replaced.
    if (!m_classRoom)
        m_classRoom = createClassRoom();
    if (m_classRoom && AppContext::instance()->isInClass()) {
        // The same class again: no request is made, and minimising then restoring brings its
        // window forward.
        if (m_classRoom->classId() == m_classId) {
            m_classRoom->showMinimized();
            m_classRoom->showNormal();
            m_deviceCheckShown = false;
            return;
        }
        const QDateTime begin = QDateTime::fromSecsSinceEpoch(AppContext::instance()->classBeginTime());
        qWarning().noquote() << QStringLiteral("You are aleady in a class (%1), classId:%2.")
                                    .arg(formatClock(begin, QStringLiteral("hh:mm")), m_classId);
        // Another class is open, so the user decides. Anything but Yes keeps the open class; Yes
        // closes it and makes a fresh room before the requests start.
        const auto answer = MessageBoxGate::information(
            m_window, translated("pelto"), translated("switchclass"), QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            m_classRoom->showNormal();
            m_deviceCheckShown = false;
            return;
        }
        closeClassRoom();
        m_classRoom = createClassRoom();
    }
    requestAppConfig();
    m_deviceCheckShown = false;
}

bool ClassJoinService::isJoinWaitingForDeviceCheck() const
{
    return m_deviceCheckShown;
}

// Also runs when the loading panel asks for a reload and on a re-enter, so it relies on nothing
// but m_classId and the room being in place.
void ClassJoinService::requestAppConfig()
{
    qInfo("getAppConfig.");
    m_appConfigReply = StudentApis::instance()->getAppConfig(this);
    m_appConfigReply->setAutoDelete(true);
    // A local copy for the closure below: by the time it runs, m_appConfigReply may already point
    // to a newer request.
    EntityNetworkReplyHolder *reply = m_appConfigReply;
    connect(reply, &EntityNetworkReplyHolder::signal_onStart, this, &ClassJoinService::onAppConfigStart);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, &ClassJoinService::onAppConfigSuccess);
    // A transport failure ends the request without its finish signal; the class information follows anyway.
    // An unreadable answer reports a failure and then finishes: one class information request per reply.
    const auto finish = [this, reply] {
        // For an unreadable answer the failure comes first and asks for the class information; the
        // finish that follows finds its own reply recorded and stops here.
        if (m_appConfigAnswered.data() == reply)
            return;
        m_appConfigAnswered = reply;
        onAppConfigFinish();
    };
    connect(reply, &EntityNetworkReplyHolder::signal_onFinish, this, finish);
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this, finish);
    // A channel joined in an earlier class must not satisfy the check for this one.
    m_joinedChannel = false;
}

// The panel is built once per join and reused by a reload; its size is set each time because the
// window may have changed since.
void ClassJoinService::onAppConfigStart()
{
    if (!m_loading) {
        m_loading = new LoadingWidget(m_window);
        m_loading->setObjectName(QStringLiteral("loadingWidget"));
        qInfo("slot_onStart_getAppConfig");
        connect(m_loading, &LoadingWidget::signal_reload, this, &ClassJoinService::requestAppConfig);
        m_loading->setGif(QStringLiteral(":/image/class/classLoading_greyBG.gif"));
        m_loading->setColors(
            QStringLiteral("#ffffff"), QStringLiteral(" rgb(70, 68, 68)"), QStringLiteral("rgba(70, 68, 68, 0.2)"));
    }
    m_loading->resize(m_window->size());
    m_loading->setState(kLoadingState);
    m_loading->show();
    m_loading->raise();
}

// An unreadable configuration does not stop the join: the stored one stays in force and the class
// information is still requested by the finish handler.
void ClassJoinService::onAppConfigSuccess(const QString &response)
{
    AppConfigResponse answer;
    if (!parseAppConfigResponse(response, answer)) {
        qCritical("from json to AppConfigData failed");
        return;
    }
    qInfo("slot_onSuccess_getAppConfig");
    // Stored before the signal goes out, so that listeners read the new values.
    AppContext::instance()->setAppConfig(answer.data);
    SignalQueueMgr::instance()->signalOnGetAllAppConfig();
}

void ClassJoinService::onAppConfigFinish()
{
    qInfo("slot_onFinish_getAppConfig");
    requestClassInfo();
}

void ClassJoinService::requestClassInfo()
{
    qInfo().noquote() << "getClassInfo classId:" << m_classId;
    m_classInfoReply = StudentApis::instance()->getClassInfo(this, m_classId);
    m_classInfoReply->setAutoDelete(true);
    connect(
        m_classInfoReply, &EntityNetworkReplyHolder::signal_onFinish, this, [] { qInfo("getClassInfo finished."); });
    connect(m_classInfoReply, &EntityNetworkReplyHolder::signal_onSuccess, this, &ClassJoinService::onClassInfoSuccess);
    connect(m_classInfoReply, &EntityNetworkReplyHolder::signal_onFailure, this, &ClassJoinService::onClassInfoFailure);
    writeRoomEvent(321, "user_join_room_request", m_classId);
}

// Clearing m_loading matters as much as hiding the panel: join tests it to see whether a join is
// under way, and the next request builds a new panel.
void ClassJoinService::removeLoading()
{
    if (!m_loading)
        return;
    m_loading->setState(4);
    m_loading->deleteLater();
    m_loading = nullptr;
}

// For an answer that arrived but cannot be used. There is no server error code then, so the fixed
// kUnreadableClassInfoCode goes into the log and the message.
void ClassJoinService::failUnreadableClassInfo(const QString &reason)
{
    qCritical().noquote() << reason;
    ActionLog::instance()->actionError(QStringLiteral("get_classinfo_failure"),
        QStringLiteral("{classid:%1,code:%2,errMsg:%3}").arg(m_classId).arg(kUnreadableClassInfoCode).arg(reason));
    removeLoading();
    MessageBoxGate::about(m_window, translated("pelto"),
        translated("startclassfailedchecknetwork") + QStringLiteral("\n[%1]").arg(kUnreadableClassInfoCode));
}

// The answer is checked in full before anything is changed, so a refused one leaves the time
// offset, the context and the room as they were. After that the offset and the context are set
// before the room starts, since the class works from them.
void ClassJoinService::onClassInfoSuccess(const QString &response)
{
    ClassInfoResponse answer;
    if (!parseClassInfoResponse(response, answer)) {
        failUnreadableClassInfo(QStringLiteral("from json to ClassInfoEntity failed"));
        return;
    }
    const ClassInfoEntity &info = answer.data;
    qint64 clientLocal = 0;
    qint64 serverLocal = 0;
    qint64 serverDelay = 0;
    // A clock of zero means the value is missing or useless, and would shift the offset by
    // decades.
    if (!readMillis(info.client_local_ts, clientLocal) || !readMillis(info.server_local_ts, serverLocal)
        || !readMillis(info.server_delay, serverDelay) || clientLocal == 0 || serverLocal == 0) {
        failUnreadableClassInfo(QStringLiteral("class info has no usable cs_ts"));
        return;
    }
    if (!materialShapeIsSound(response)) {
        failUnreadableClassInfo(QStringLiteral("class info has an unreadable material"));
        return;
    }
    // The answer is logged through the record's own form, which leaves the keys out.
    qInfo().noquote() << "slot_onSuccess_getClassInfo: classId:" << m_classId << " response:";
    qInfo() << info;
    removeLoading();
    emit signal_classInfoAccepted();

    const qint64 now = nowMs();
    // Half the round trip, less the server's own delay, is added to the server's clock to estimate
    // its time now; the offset is that minus local time. With client 1000, server 6050, delay 20
    // and now 1100: (1100 - 20 - 1000) / 2 = 40, and 40 + 6050 - 1100 = 4990, so the server is
    // 4990 ms ahead.
    const qint64 offset = (now - serverDelay - clientLocal) / 2 + serverLocal - now;
    qInfo().noquote() << QStringLiteral("<TimeLag> curTimeStamp:%1, time lag between server and client is offset:%2")
                             .arg(now)
                             .arg(offset);
    ActionLog::instance()->setTimeOffset(offset);
    DottingLog::instance()->setTimeOffset(offset);

    // The class's media server, for an engine on the live media back-end; the others ignore it.
    const QString mediaServer
        = !info.rtc_sdk_info.media_server.isEmpty() ? info.rtc_sdk_info.media_server : info.agorainfo.media_server;
    if (!mediaServer.isEmpty())
        liveRtc::setMediaServer(mediaServer.toStdString());
    qInfo().noquote() << QStringLiteral("<rtc> class %1 media back-end: %2")
                             .arg(
                                 m_classId, QString::fromStdString(liveRtc::backendChoice(liveRtc::liveMediaConfig())));

    AppContext *context = AppContext::instance();
    // A class has H5 courseware exactly when its material names a main_url; the same value picks
    // the kept page below.
    const bool h5 = !info.material.animation_course.main_url.isEmpty();
    context->setClassInfoSwitch(h5);

    // The room may have been closed while the request ran; then there is nothing to start.
    if (m_classRoom) {
        // The class's own announcements over the page wait while the count-down to the start is up.
        ClassWidget *window = m_classRoom->classWidget();
        // Lives to the end of this block, so it covers the start of the class as well as the
        // notice.
        const ClassOverlayTurns::Hold turns(window != nullptr ? window->overlayTurns() : nullptr);
        context->setTimeOffset(offset);
        ClassArrival arrival;
        arrival.serverOffsetMs = offset;
        // Pages are kept per class and material type, 1 for H5 and 0 otherwise, so a page of one
        // kind is not applied to the other.
        arrival.keptPage = context->shownPage(info.class_id, h5 ? 1 : 0);
        m_classRoom->startClass(info, arrival);
        m_classRoom->show();
        if (!isStudentRole()) {
            // In seconds, by the server's clock: the begin time is in seconds, the offset and
            // local time in milliseconds. Begin 1000600, now 1000290000 and offset 10000 give
            // 1000600 - 1000300 = 300, so the notice appears. At 60 or less, or after the start,
            // it does not.
            const qint64 remaining = context->classBeginTime() - (context->timeOffset() + nowMs()) / 1000;
            if (remaining > 60) {
                const NoticeKeptCentred centred(m_classRoom);
                MessageBoxGate::about(m_classRoom, QStringLiteral("Pelto"),
                    QStringLiteral("This class will start in ") + formatRemainingTime(static_cast<uint>(remaining)));
            }
        }
        emit signal_classStarted();
        // The configured timeout is in seconds, so 30 becomes 30000 ms. The watch starts after the
        // notice, so reading it does not use up the time. If the room was closed meanwhile,
        // onJoinChannelTimeout finds none and returns.
        m_joinCheck->start(context->joinChannelTimeout() * 1000);
    }
    ActionLog::instance()->actionNormal(
        QStringLiteral("get_calssinfo_success"), QStringLiteral("classid=") + m_classId);
    writeRoomEvent(232, "user_join_room_success", info.class_id);
}

// The room stays in m_classRoom for a later join; the loading panel goes, which lets that join
// through.
void ClassJoinService::onClassInfoFailure(const BaseEntity &baseEntity)
{
    const QString line = QStringLiteral("getClassInfo failured, errCode:%1, errMsg:%2")
                             .arg(baseEntity.errorCode)
                             .arg(baseEntity.errorMsg);
    qCritical().noquote() << line;
    ActionLog::instance()->actionError(QStringLiteral("get_classinfo_failure"),
        QStringLiteral("{classid:%1,code:%2,errMsg:%3}")
            .arg(m_classId)
            .arg(baseEntity.errorCode)
            .arg(baseEntity.errorMsg));
    removeLoading();
    // For 410 the server's own message is shown to the user; other codes get the general text with
    // the code below it, such as [500].
    if (baseEntity.errorCode == 410) {
        showPromptMessage(baseEntity.errorMsg, m_window, 2);
    } else {
        MessageBoxGate::about(m_window, translated("pelto"),
            translated("startclassfailedchecknetwork") + QStringLiteral("\n[%1]").arg(baseEntity.errorCode));
    }
    qCritical().noquote() << line;
}

// Asks whether the supervision token may enter its class. It does not join by itself: the answer
// is passed on as granted or refused, and whoever listens carries on.
void ClassJoinService::checkSupervision(int timeoutMs)
{
    // The token goes to the server only; it is never logged.
    holdReply(m_supervisionReply,
        StudentApis::instance()->hasPermissionSupervise(getSupervisionToken(), getSupervisionClassId(), this), this);
    // Zero or a negative timeout arms nothing, and neither does a reply without a holder.
    if (NetWorkReplyHolder *holder = timeoutMs > 0 ? m_supervisionReply->replyHolder() : nullptr)
        holder->armTimeout(timeoutMs);
    connect(m_supervisionReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        [this] { emit signal_supervisionGranted(getSupervisionClassId()); });
    connect(
        m_supervisionReply, &EntityNetworkReplyHolder::signal_onFailure, this, [this](const BaseEntity &baseEntity) {
            qCritical().noquote() << "Get Verification Supervision failed, errorCode: " << baseEntity.errorCode
                                  << " errorMsg: " << baseEntity.errorMsg;
            MessageBoxGate::critical(m_window, QStringLiteral("监课"),
                QStringLiteral("监课权限验证失败，请从后台重新点击‘监课’进入！"), QMessageBox::Ok, QMessageBox::Ok);
            // Sent after the message box, so the user has seen the reason before listeners act on
            // the refusal.
            emit signal_supervisionRefused();
        });
    qInfo("slot_supervisionClass _classId:%s", qUtf8Printable(getSupervisionClassId()));
}

void ClassJoinService::checkJoinChannelStatus()
{
    if (!m_joinedChannel)
        emit signal_joinchanneltimeout();
}

// Reached from the join check and from the postponed timer. Answering No leaves the class open and
// starts no further check.
void ClassJoinService::onJoinChannelTimeout()
{
    if (!m_classRoom)
        return;
    // Asking would be pointless while the room is closing, so the question is put off, repeatedly
    // if need be, until the room is gone or the closing was given up.
    if (m_closingClassRoom) {
        m_joinTimeout->start(kClosingPostponeMs);
        return;
    }
    const auto answer = MessageBoxGate::warning(nullptr, translated("pelto"), translated("JoinChannelTimeoutAndRejoin"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        reEnter();
}

// Leaves the class and enters the same one again after a delay, skipping the device check and the
// question about an open class. m_reEntering stays true until reEnterNow begins.
void ClassJoinService::reEnter()
{
    qInfo("<reEnterClassroom> slot_reEnterClassRoom bReEnterClassroom:%d", m_reEntering ? 1 : 0);
    m_reEntering = true;
    closeClassRoom();
    schedule(kReEnterDelayMs, [this] { reEnterNow(); });
}

void ClassJoinService::reEnterNow()
{
    qInfo("<reEnterClassroom> start reEnterClassroom bReEnterClassroom:%d", m_reEntering ? 1 : 0);
    m_reEntering = false;
    // A join during the delay may already have made a room; it is kept.
    if (!m_classRoom)
        m_classRoom = createClassRoom();
    qInfo("<reEnterClassroom> initionzalized classroom bReEnterClassroom:%d", m_reEntering ? 1 : 0);
    requestAppConfig();
    qInfo("<reEnterClassroom> end reEnterClassroom bReEnterClassroom:%d", m_reEntering ? 1 : 0);
}

void ClassJoinService::onClassroomOpened()
{
    StudentApis::instance()->logEventAutoDelete(
        this, {KvEvent {LogEventMgr::eventCategory(), QStringLiteral("class/join"), m_classId}});
}

// Hears the close through the hub, whoever caused it. Both timers stop here so that a timeout of
// the closed class cannot raise its question over the next one.
void ClassJoinService::onClassroomClosed()
{
    UpgradeMgr::instance()->resumeInstallerDownload();
    m_classRoom = nullptr;
    StudentApis::instance()->logEventAutoDelete(
        this, {KvEvent {LogEventMgr::eventCategory(), QStringLiteral("class/exit"), m_classId}});
    qInfo("<reEnterClassroom> slot_reEnterClassRoom bReEnterClassroom:%d", m_reEntering ? 1 : 0);
    m_joinCheck->stop();
    m_joinTimeout->stop();
}
