/*
 * Runs the schedule window: the constructor wires the title bar, menu, lists and micro classes,
 * then starts either the supervision check or the first list load with its refresh timer. Refresh
 * requests end in reloadLists, which is refused while bClearingList is set. Today's lessons are
 * fetched by a separate request into the today member, which the window uses again when a class
 * window closes. Lists and micro classes live in helper objects that keep a pointer back to this
 * window, which matters for the order of destruction.
 */
#include "home/CourseMainWidget.h"

#include "core/SignalQueueMgr.h"
#include "home/ClassJoinService.h"
#include "home/CourseMicroClass.h"
#include "home/CourseScheduleLists.h"
#include "home/ReplySlots.h"
#include "home/StudentHomePage.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "session/AppContext.h"
#include "session/StudentCurrentUser.h"
#include "session/Supervision.h"
#include "upgrade/UpgradeMgr.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"

#include "ui_CourseMainWidget.h"

#include <QAction>
#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace {

// The interval is read once, in the constructor, so a change reaches only windows created later.
int &refreshIntervalMs()
{
    static int ms = CourseMainWidget::kRefreshIntervalMs;
    return ms;
}

// An empty function here means that the constructor falls back to QTimer::singleShot.
BaseCourseMainWidget::SingleShot &supervisionScheduler()
{
    static BaseCourseMainWidget::SingleShot scheduler;
    return scheduler;
}

} // namespace

CourseMainWidget::CourseMainWidget(Hooks hooks, QWidget *parent)
    : BaseCourseMainWidget(std::move(hooks), parent)
    , ui(std::make_unique<Ui::CourseMainWidget>())
{
    ui->setupUi(this);
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CourseMainWidget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Freezes the window at the size it has after setupUi, so this must come after that call.
    setFixedSize(size());
    ui->widgetTitleBar->installEventFilter(this);

    userInfo = StudentCurrentUser::instance()->userInfo();
    ui->labelUserName->setText(userInfo.nickname);

    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(this, &BaseCourseMainWidget::signal_preAppconfigGetted, this, &CourseMainWidget::slot_onPreAppconfigGetted);
    connect(this, &BaseCourseMainWidget::signal_refreshSchedule, this, &CourseMainWidget::on_pushButtonUpClass_clicked);

    initMenu();
    showAvatar();

    lists = new CourseScheduleLists(this, ui->listWidgetCourseDetails);
    micro = new CourseMicroClass(this);
    // The row containers must exist before loadScheduleLists runs further down.
    lists->createRowContainers();
    connect(ui->pushButtonMin, &QPushButton::clicked, this, &QWidget::showMinimized);

    courseLoadingWidget = new LoadingWidget(ui->verticalLayoutCourseDetails, this);
    courseLoadingWidget->setObjectName(QStringLiteral("widgetCourseLoading"));
    connect(courseLoadingWidget, &LoadingWidget::signal_reload, this, &CourseMainWidget::on_pushButtonUpClass_clicked);
    updateTimer = new QTimer(this);
    // The default of 300000 ms reloads the list every five minutes.
    updateTimer->setInterval(refreshIntervalMs());
    // Cards decide nothing by the clock: the list is reloaded so a lesson's join button shows in time.
    connect(updateTimer, &QTimer::timeout, this, &CourseMainWidget::timerUpdataClassList);

    // A supervision session neither loads the lists nor starts the timer here. The timer stays off
    // until on_pushButtonUpClass_clicked runs.
    if (isSupervision()) {
        // The lambda captures this, so the window is also handed over as context object; QTimer
        // then drops the call if the window is destroyed within the delay.
        const auto start = [this] { slot_supervisionClass(); };
        if (supervisionScheduler())
            supervisionScheduler()(kSupervisionDelayMs, this, start);
        else
            QTimer::singleShot(kSupervisionDelayMs, this, start);
    } else {
        lists->loadScheduleLists();
        updateTimer->start();
    }

    connect(hub, &SignalQueueMgr::signal_class_widget_closed, this, &CourseMainWidget::class_widget_closed);

    StudentStartupAnswers::request(this, startupRequests, &BaseCourseMainWidget::nowMs);

    connect(ui->listWidgetCourseDetails->verticalScrollBar(), &QScrollBar::valueChanged, lists,
        &CourseScheduleLists::onSliderChanged);
    connect(this, &CourseMainWidget::signal_updateCompletedSchedule, lists, &CourseScheduleLists::onUpdateSchedule);

    // This request is made in supervision sessions too, independent of the list loading above.
    requestBookedCourseDetails();
    hostUpdatePrompts();
}

CourseMainWidget::~CourseMainWidget()
{
    // The update prompt must never be handed to a window that is gone.
    UpgradeMgr::instance()->removeUpdatePromptHost(this);
    // The filter is removed while ui is still valid, since the title bar is reached through it.
    // ui.reset() frees only the form's pointer structure; the widgets are children of the window
    // and are destroyed later by QWidget.
    ui->widgetTitleBar->removeEventFilter(this);
    ui.reset();
    // As a child, micro would otherwise be deleted by the QObject destructor, when the members of
    // this class are already gone. Deleting it here lets it go while the window is still a
    // CourseMainWidget, and also takes it off the child list, so it is not deleted twice.
    delete micro;
    micro = nullptr;
}

void CourseMainWidget::setRefreshIntervalMs(int ms)
{
    refreshIntervalMs() = ms > 0 ? ms : kRefreshIntervalMs;
}

void CourseMainWidget::setSupervisionScheduler(SingleShot scheduler)
{
    supervisionScheduler() = std::move(scheduler);
}

QListWidget *CourseMainWidget::courseList() const
{
    return ui->listWidgetCourseDetails;
}

void CourseMainWidget::hostUpdatePrompts()
{
    // The newest schedule window keeps the prompts.
    UpgradeMgr::instance()->setUpdatePromptHost(this, [this](QPeltoUpdateWidget *prompt) { setUpdateWidget(prompt); });
}

// Adds the member centre entry just above the logout entry of the base menu. The check on
// memberCenter keeps a repeated call from adding the entry twice.
void CourseMainWidget::initMenu()
{
    BaseCourseMainWidget::initMenu();
    if (memberCenter)
        return;
    memberCenter = new QAction(QStringLiteral("个人中心"), menu);
    memberCenter->setObjectName(QStringLiteral("actionMemberCenter"));
    menu->insertAction(logoutAction, memberCenter);
    connect(memberCenter, &QAction::triggered, this, &CourseMainWidget::slot_memberCenter_triggered);
}

void CourseMainWidget::showAvatar()
{
    StudentStartupAnswers::showAvatar(
        this, userInfo.avatar, ui->pushButton_2, QStringLiteral("QPushButton#pushButton_2"));
}

// The test of ui comes first because events can still arrive after the destructor has reset it.
bool CourseMainWidget::eventFilter(QObject *watched, QEvent *event)
{
    // No maximising from the title bar: the window has one fixed size.
    if (ui && watched == ui->widgetTitleBar && event->type() == QEvent::MouseButtonDblClick)
        return true;
    return BaseCourseMainWidget::eventFilter(watched, event);
}

// ---- tool column ----

void CourseMainWidget::on_pushButtonMin_clicked()
{
    showMinimized();
}

void CourseMainWidget::on_pushButtonHelp_clicked()
{
    auto *home = new StudentHomePage(hooks());
    home->setAttribute(Qt::WA_DeleteOnClose);
    home->show();
}

void CourseMainWidget::on_btnSetting_clicked()
{
    openSettingWidget();
}

void CourseMainWidget::on_pushButton_2_clicked()
{
    requestMemberCenterUrl();
}

void CourseMainWidget::slot_memberCenter_triggered(bool)
{
    requestMemberCenterUrl();
}

// ---- refresh ----

void CourseMainWidget::reloadLists(const char *refusal)
{
    if (bClearingList) {
        qCritical("%s", refusal);
        return;
    }
    // The order matters: the old rows go first, then the schedule state that belongs to them is
    // reset, and only then does loading start on an empty list.
    clearListWidget(ui->listWidgetCourseDetails);
    ui->listWidgetCourseDetails->clear();
    lists->resetScheduleState();
    lists->loadScheduleLists();
}

void CourseMainWidget::on_pushButtonUpClass_clicked()
{
    // The guard is repeated here although reloadLists has its own, so that a refused refresh also
    // leaves the timer untouched.
    if (bClearingList) {
        qCritical("isDoingFreeListWidget is true.");
        return;
    }
    reloadLists("isDoingFreeListWidget is true.");
    if (updateTimer->isActive())
        updateTimer->stop();
    // Restarting gives a full interval after a manual refresh. With the default, a press four
    // minutes into the interval moves the next reload to five minutes after the press, instead of
    // one.
    updateTimer->start();
}

void CourseMainWidget::slot_onUpdateAllSchedule()
{
    qInfo("schedule page: slot_onUpdateAllSchedule");
    on_pushButtonUpClass_clicked();
}

void CourseMainWidget::timerUpdataClassList()
{
    // The timer repeats by itself, so unlike the button path nothing is restarted here.
    reloadLists("isDoingFreeListWidget is true.");
}

// ---- closing ----

void CourseMainWidget::on_closePushButton_clicked()
{
    // During a class the three-way question is skipped, so logging out is not offered there.
    if (AppContext::instance()->isInClass()) {
        closeWithConfirm();
        return;
    }
    // The answer is an index into the button list: 0 quits, 1 logs out, and any other value leaves
    // the window open.
    const int answer = MessageBoxGate::warningChoice(this, QStringLiteral("Pelto少儿英语"),
        QStringLiteral("你确定要退出上课平台软件吗?"),
        {QStringLiteral("确定"), QStringLiteral("退出登录"), QStringLiteral("取消")}, 0, 2);
    qInfo("on_closePushButton_clicked...ret:%d", answer);
    if (answer == 0)
        closeWithConfirm();
    else if (answer == 1)
        logout();
}

// ---- supervision ----

void CourseMainWidget::slot_supervisionClass()
{
    classJoin()->checkSupervision(0);
    showMinimized();
}

// ---- today's lessons and their videos ----

void CourseMainWidget::requestBookedCourseDetails()
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs());
    // Local midnight of the current day in whole seconds: at 15:30 it is the timestamp of 00:00 on
    // the same date. The day comes from nowMs(), not directly from the system clock.
    const qint64 dayStart = QDateTime(now.date(), QTime(0, 0)).toSecsSinceEpoch();
    qInfo().noquote() << QStringLiteral("schedule page: dateTime: %1").arg(dayStart);
    if (bookedCoursesReply) {
        // Disconnecting before the abort keeps signals of the old request from reaching this
        // window's slots while the new one is being set up.
        bookedCoursesReply->disconnect(this);
        bookedCoursesReply->abort();
    }
    bookedCoursesReply = StudentApis::instance()->getBookedClass(this, dayStart);
    // The reply disposes of itself, which is why bookedCoursesReply is a QPointer: it turns null
    // then, and the check above does not touch a dead object.
    bookedCoursesReply->setAutoDelete(true);
    connectReply(bookedCoursesReply, this, &CourseMainWidget::slot_onStart_getBookedCourseDetails,
        &CourseMainWidget::slot_onFinish_getBookedCourseDetails,
        &CourseMainWidget::slot_onSuccess_getBookedCourseDetails,
        &CourseMainWidget::slot_onFailure_getBookedCourseDetails);
}

void CourseMainWidget::slot_onSuccess_getBookedCourseDetails(QString response)
{
    today.read(response, "slot_onSuccess_getBookedCourseDetails");
}

void CourseMainWidget::class_widget_closed()
{
    qInfo("class_widget_closed");
    // Works on the lessons read from the last successful answer; no new request for the day's
    // lessons is sent.
    today.downloadAgain();
}

void CourseMainWidget::slot_onPreAppconfigGetted()
{
    qInfo("%s", "");
    if (AppContext::instance()->isSelfFormatDatetime())
        qInfo("refresh class info");
}

void CourseMainWidget::slot_clickedJoinClass(BookedCourseDetail courseInfo)
{
    StudentStartupAnswers::clickedJoinClass(this, courseInfo);
}
