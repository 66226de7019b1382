#include "home/StudentHomePage.h"

#include "core/ActionLog.h"
#include "core/ConfigFile.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "core/SignalQueueMgr.h"
#include "core/Translatelanguage.h"
#include "device/QDeviceDetectingWidget.h"
#include "home/ClassJoinService.h"
#include "home/GlobalAppMgr.h"
#include "home/NoviceGuidWidget.h"
#include "home/ReplySlots.h"
#include "home/StudentCoursePage.h"
#include "home/StudentMinorPage.h"
#include "net/ApiHost.h"
#include "net/Downloads.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"
#include "session/AppContext.h"
#include "session/StudentCurrentUser.h"
#include "session/Supervision.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/NetworkImageReplyHolder.h"
#include "widgets/WebPageOpener.h"

#include "ui_StudentHomePage.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace {

int &dayNightCheckMs()
{
    static int ms = StudentHomePage::kDayNightCheckMs;
    return ms;
}

int &refreshStepMs()
{
    static int ms = StudentHomePage::kRefreshStepMs;
    return ms;
}

int &refreshCapMs()
{
    static int ms = StudentHomePage::kRefreshCapMs;
    return ms;
}

const QString kDeviceGroup = QStringLiteral("device");
const QString kMinorGuideKey = QStringLiteral("minor_novice_guid");
const QString kCourseGuideKey = QStringLiteral("course_novice_guid");

// The "data" object of an answer envelope; false when the text is not JSON or has none.
bool answerData(const QString &response, QJsonObject &data)
{
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(maskSecrets(response)));
        return false;
    }
    const QJsonValue value = document.object().value(QStringLiteral("data"));
    if (!value.isObject()) {
        qCritical("answer without a data object, json:%s", qUtf8Printable(maskSecrets(response)));
        return false;
    }
    data = value.toObject();
    return true;
}

} // namespace

StudentHomePage::StudentHomePage(Hooks hooks, QWidget *parent)
    : BaseCourseMainWidget(std::move(hooks), parent)
    , ui(std::make_unique<Ui::StudentHomePage>())
{
    ui->setupUi(this);
    initMenu();
    GlobalAppMgr::instance()->setMainWidget(ui->mainPage);

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(size());
    setWindowTitle(Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0));

    setBackground(isDayHour(localHour()) ? kDayBackground : kNightBackground);
    GlobalAppMgr::instance()->setDayTime(isDay);

    courseGuideDone = !ConfigFile::getValue(kCourseGuideKey, QString(), kDeviceGroup).toString().isEmpty();
    courseGuideTimer = new QTimer(this);
    courseGuideTimer->setSingleShot(true);
    courseGuideTimer->setInterval(kCourseGuideDelayMs);
    connect(courseGuideTimer, &QTimer::timeout, this, &StudentHomePage::slot_onStartCourseNoviceGuid);
    refreshStepTimer = new QTimer(this);
    connect(refreshStepTimer, &QTimer::timeout, this, &StudentHomePage::drawRefreshFrame);
    refreshCapTimer = new QTimer(this);
    refreshCapTimer->setSingleShot(true);
    connect(refreshCapTimer, &QTimer::timeout, this, [this] {
        qWarning("refresh animation: no page reported its refresh done; stopping");
        slot_refreshAnimationStop();
    });

    loadBackgroundAndHomePage();
    showUserInfo();

    if (isSupervision())
        QTimer::singleShot(100, this, &StudentHomePage::slot_supervisionClass);

    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(this, &BaseCourseMainWidget::signal_preAppconfigGetted, this, &StudentHomePage::slot_onPreAppconfigGetted);
    connect(this, &BaseCourseMainWidget::signal_startNoviceGuide, this, &StudentHomePage::slot_onStartMinorNoviceGuid);
    connect(hub, &SignalQueueMgr::signal_class_widget_closed, this, &StudentHomePage::class_widget_closed);
    connect(ui->labRefresh, &QLabelEx::clicked, this, &StudentHomePage::on_btnRefresh_clicked);

    StudentStartupAnswers::request(this, startupRequests, &BaseCourseMainWidget::nowMs);

    userBookReply = StudentApis::instance()->checkUserCanBookCls(this);
    connect(userBookReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &StudentHomePage::slot_onCheckUserbookSuccess);
    connect(userBookReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentHomePage::slot_onCheckUserbookFailure);

    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs());
    const uint dayStart = uint(QDateTime(now.date(), QTime(0, 0)).toSecsSinceEpoch());
    qInfo().noquote() << QStringLiteral("schedule page: dateTime: %1").arg(dayStart);
    requestBookedCourseDetails(dayStart);

    GlobalAppMgr::instance()->setHomePage(this);
}

StudentHomePage::~StudentHomePage()
{
    GlobalAppMgr *app = GlobalAppMgr::instance();
    if (app->mainWidget() == ui->mainPage)
        app->setMainWidget(nullptr);
    if (app->homePage() == this)
        app->setHomePage(nullptr);
    // A refresh cut short by closing must not leave the program thinking one runs.
    if (bRefreshing)
        app->setRefreshing(false);
}

void StudentHomePage::setDayNightCheckIntervalMs(int ms)
{
    dayNightCheckMs() = ms > 0 ? ms : kDayNightCheckMs;
}

void StudentHomePage::setRefreshStepIntervalMs(int ms)
{
    refreshStepMs() = ms > 0 ? ms : kRefreshStepMs;
}

void StudentHomePage::setRefreshCapMs(int ms)
{
    refreshCapMs() = ms > 0 ? ms : kRefreshCapMs;
}

int StudentHomePage::localHour() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMs()).time().hour();
}

void StudentHomePage::setBackground(const QString &path)
{
    bgImagePath = path;
    bgPixmap = QPixmap(path);
    update();
}

void StudentHomePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!bgPixmap.isNull())
        painter.drawPixmap(rect(), bgPixmap);
}

void StudentHomePage::replaceHolder(QPointer<EntityNetworkReplyHolder> &slot)
{
    if (!slot)
        return;
    slot->disconnect();
    slot->abort();
    slot->deleteLater();
    slot = nullptr;
}

// ---- who is signed in ----

void StudentHomePage::showUserInfo()
{
    userInfo = StudentCurrentUser::instance()->userInfo();
    ui->labStudentName->setText(userInfo.nickname);
    StudentStartupAnswers::showAvatar(
        this, userInfo.avatar, ui->btnMemberCenter, QStringLiteral("QPushButton#btnMemberCenter"));
}

// ---- background: the server's picture or the clock ----

void StudentHomePage::loadBackgroundAndHomePage()
{
    qInfo("Start get background Image.");
    replaceHolder(bgImgsReply);
    bgImgsReply = StudentApis::instance()->getAppBgImgs(this);
    connect(
        bgImgsReply, &EntityNetworkReplyHolder::signal_onSuccess, this, &StudentHomePage::slot_onSuccess_getAppBgImgs);
    connect(
        bgImgsReply, &EntityNetworkReplyHolder::signal_onFailure, this, &StudentHomePage::slot_onFailure_getAppBgImgs);
    isDay = GlobalAppMgr::instance()->isDayTime();

    minorPage = new StudentMinorPage(this);
    connect(minorPage, &StudentMinorPage::signal_enterCoursePage, this, &StudentHomePage::slot_enterCoursePage);
    connect(minorPage, &StudentMinorPage::signal_clickedJoinClass, this, &StudentHomePage::slot_clickedJoinClass);
    connect(minorPage, &StudentMinorPage::signal_refreshAnimateStop, this, &StudentHomePage::slot_refreshAnimationStop);
    ui->hLayout->addWidget(minorPage);
}

void StudentHomePage::slot_onSuccess_getAppBgImgs(QString response)
{
    qDebug().noquote() << "Get app background image response string: " << response;
    QJsonObject data;
    if (!answerData(response, data)) {
        qCritical("getAppBgImgs: fromJson to AppBackgroundImages Failed");
        useBackgroundOfTheClock();
        return;
    }
    const QJsonValue picture = data.value(QStringLiteral("pc"));
    const QJsonValue dayFlag = data.value(QStringLiteral("is_day"));
    if (!picture.isString() || picture.toString().isEmpty()) {
        qDebug("Remote app background image empty!");
        useBackgroundOfTheClock();
        return;
    }
    // Only a web picture with a day flag settles the look; anything else leaves it to the clock.
    if (!NetworkImageReplyHolder::isWebAddress(picture.toString()) || !dayFlag.isDouble()) {
        qCritical("getAppBgImgs: unusable picture or day flag; the clock decides");
        useBackgroundOfTheClock();
        return;
    }
    bgFromServer = true;
    isDay = dayFlag.toDouble() != 0;
    GlobalAppMgr::instance()->setDayTime(isDay);
    SignalQueueMgr::instance()->signalSwitchDayAndNight(isDay);
    if (bgDownloadReply) {
        bgDownloadReply->disconnect(this);
        bgDownloadReply->abort(true);
    }
    bgDownloadReply = downloadImage(this, picture.toString());
    connectReply(bgDownloadReply, this, &StudentHomePage::onStart_download_BackgroundImageCover,
        &StudentHomePage::onFinish_download_BackgroundImageCover,
        &StudentHomePage::onSuccess_download_BackgroundImageCover,
        &StudentHomePage::onFailure_download_BackgroundImageCover);
}

void StudentHomePage::slot_onFailure_getAppBgImgs(BaseEntity)
{
    qCritical("Get app background image list failed!");
    useBackgroundOfTheClock();
}

void StudentHomePage::useBackgroundOfTheClock()
{
    bgFromServer = false;
    startDayNightTimer();
}

void StudentHomePage::onSuccess_download_BackgroundImageCover(QString url, QString filePath)
{
    qInfo().noquote() << QStringLiteral("schedule page: url: %1, filePath: %2").arg(maskSecrets(url), filePath);
    setBackground(filePath);
}

void StudentHomePage::onFailure_download_BackgroundImageCover(int errorCode)
{
    qCritical() << "schedule page: onFailure_download_CouserCover errorCode:" << errorCode;
}

void StudentHomePage::startDayNightTimer()
{
    qDebug("Change app background and start timer.");
    isDay = isDayHour(localHour());
    setBackground(isDay ? kDayBackground : kNightBackground);
    GlobalAppMgr::instance()->setDayTime(isDay);
    if (!dayNightTimer) {
        dayNightTimer = new QTimer(this);
        connect(dayNightTimer, &QTimer::timeout, this, &StudentHomePage::slot_onReplaceBgTimeout);
    }
    dayNightTimer->setInterval(dayNightCheckMs());
    dayNightTimer->start();
}

void StudentHomePage::slot_onReplaceBgTimeout()
{
    const bool dayNow = isDayHour(localHour());
    if (dayNow == isDay)
        return;
    isDay = dayNow;
    setBackground(isDay ? kDayBackground : kNightBackground);
    GlobalAppMgr::instance()->setDayTime(isDay);
    if (coursePage && !onHomePage)
        SignalQueueMgr::instance()->signalSwitchDayAndNight(GlobalAppMgr::instance()->isDayTime());
}

// ---- the two pages ----

void StudentHomePage::slot_enterCoursePage()
{
    ui->hLayout->removeWidget(minorPage);
    minorPage->hide();
    onHomePage = false;
    if (coursePage) {
        coursePage->reloadSchedule();
    } else {
        coursePage = new StudentCoursePage(this);
        connect(coursePage, &StudentCoursePage::signal_returnHomePage, this, &StudentHomePage::slot_returnHomePage);
        connect(coursePage, &StudentCoursePage::signal_clickedJoinClass, this, &StudentHomePage::slot_clickedJoinClass);
        connect(coursePage, &StudentCoursePage::signal_refreshAnimateStop, this,
            &StudentHomePage::slot_refreshAnimationStop);
    }
    ui->hLayout->addWidget(coursePage);
    coursePage->show();
    if (!courseGuideDone && !launchedIntoClass())
        courseGuideTimer->start();
}

void StudentHomePage::slot_returnHomePage()
{
    ui->hLayout->removeWidget(coursePage);
    coursePage->hide();
    onHomePage = true;
    ui->hLayout->addWidget(minorPage);
    minorPage->refresh();
    minorPage->show();
}

void StudentHomePage::slot_clickedJoinClass(BookedCourseDetail courseInfo)
{
    StudentStartupAnswers::clickedJoinClass(this, courseInfo);
}

// ---- first-use guides ----

void StudentHomePage::slot_onStartMinorNoviceGuid()
{
    // A first start opens the device check and the guide together. A guide made under the check would
    // freeze a picture of it and take the first clicks after it closes, so it waits for the close.
    if (QWidget *check = deviceCheckWizard(); check && check->isVisible()) {
        if (!homeGuideWaits) {
            homeGuideWaits = true;
            check->installEventFilter(this);
        }
        return;
    }
    homeGuideWaits = false;
    if (noviceGuide && noviceGuide->isVisible())
        return;
    showNoviceGuide(NoviceGuidWidget::kHomeMode);
}

void StudentHomePage::slot_onStartCourseNoviceGuid()
{
    // The guide may have been finished while the delay ran; and one guide at a time: the next entry to
    // the course page tries again.
    if (courseGuideDone || homeGuideWaits || (noviceGuide && noviceGuide->isVisible()))
        return;
    showNoviceGuide(NoviceGuidWidget::kCourseMode);
}

bool StudentHomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide && homeGuideWaits && watched == deviceCheckWizard()) {
        watched->removeEventFilter(this);
        // After the check and its shade are gone, so that the guide's picture is the window itself.
        QTimer::singleShot(0, this, [this] {
            if (homeGuideWaits)
                slot_onStartMinorNoviceGuid();
        });
    }
    return BaseCourseMainWidget::eventFilter(watched, event);
}

void StudentHomePage::showNoviceGuide(int mode)
{
    // The home guide always begins at its welcome step, so a finished one is not reused for it.
    if (noviceGuide && mode != NoviceGuidWidget::kCourseMode) {
        delete noviceGuide;
        noviceGuide = nullptr;
    }
    if (!noviceGuide) {
        noviceGuide = new NoviceGuidWidget(ui->mainPage, NoviceGuidWidget::kHomeMode);
        noviceGuide->setTarget(ui->mainPage);
        noviceGuide->setGuideRect(ui->mainPage->geometry());
        connect(noviceGuide, &NoviceGuidWidget::signal_minorGuidDown, this, &StudentHomePage::slot_onMinorGuidDown);
        connect(noviceGuide, &NoviceGuidWidget::signal_courseGuidDown, this, &StudentHomePage::slot_onCourseGuidDown);
        // The tool bar's buttons open what lies above the guide (the device check and the settings on the
        // shade, help and the member centre in the browser), so they stay usable during it.
        noviceGuide->setClickThrough({ui->btnMemberCenter, ui->btnDeviceDetection, ui->btnHelp, ui->btnSetting});
    }
    if (mode == NoviceGuidWidget::kCourseMode)
        noviceGuide->startGuide(NoviceGuidWidget::kCourseMode);
    noviceGuide->captureBackground();
    noviceGuide->show();
    noviceGuide->raise();
}

void StudentHomePage::slot_onMinorGuidDown()
{
    ConfigFile::setValue(kMinorGuideKey, 0, kDeviceGroup);
}

void StudentHomePage::slot_onCourseGuidDown()
{
    ConfigFile::setValue(kCourseGuideKey, 0, kDeviceGroup);
    courseGuideDone = true;
}

// ---- tool bar ----

void StudentHomePage::on_btnMin_clicked()
{
    showMinimized();
}

void StudentHomePage::on_btnDeviceDetection_clicked()
{
    showDeviceCheck();
}

void StudentHomePage::on_btnSetting_clicked()
{
    showShadeWidget();
    showSettingPopup();
    EventRecord(435, QStringLiteral("homepage_click_setting")).write();
}

void StudentHomePage::on_btnHelp_clicked()
{
    const QString url = getHelpUrl();
    const bool opened = openWebPage(QUrl(url));
    qInfo() << "open help button is code:" << opened;
    qInfo().noquote() << "url:" << url;
    ActionLog::instance()->actionClick(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
    EventRecord(437, QStringLiteral("homepage_click_help")).write();
    if (!opened)
        WebPageOpener::tellNotOpened(url, this);
}

void StudentHomePage::on_btnMemberCenter_clicked()
{
    requestMemberCenterUrl();
    connect(memberCenterReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &StudentHomePage::slot_onFailure_getMemberCenterUrl);
}

void StudentHomePage::slot_onFailure_getMemberCenterUrl(BaseEntity)
{
    MessageBoxGate::critical(
        this, QStringLiteral("失败"), QStringLiteral("进入个人中心失败，请稍后再试"), QMessageBox::Ok);
}

// ---- refresh ----

void StudentHomePage::on_btnRefresh_clicked()
{
    GlobalAppMgr::instance()->setRefreshing(true);
    // Set here, not when the animation starts: a page may report done before the first frame.
    bRefreshing = true;
    refreshCapTimer->start(refreshCapMs());
    QTimer::singleShot(10, this, &StudentHomePage::slot_rotateAnimation);
    if (onHomePage)
        minorPage->refresh();
    else if (coursePage)
        coursePage->reloadSchedule();
    EventRecord(434, QStringLiteral("homepage_click_refresh"))
        .text(QStringLiteral("type"), onHomePage ? QStringLiteral("1") : QStringLiteral("2"))
        .write();
}

bool StudentHomePage::isRefreshAnimating() const
{
    return refreshStepTimer->isActive();
}

void StudentHomePage::slot_rotateAnimation()
{
    if (refreshStepTimer->isActive())
        return;
    qDebug("Start refresh animation!");
    setRefreshLook(true);
    refreshAngleDegrees = 0;
    refreshStepTimer->start(refreshStepMs());
}

void StudentHomePage::drawRefreshFrame()
{
    refreshAngleDegrees = (refreshAngleDegrees + kRefreshStepDegrees) % 360;
    if (!bRefreshing && refreshAngleDegrees == 0) {
        refreshStepTimer->stop();
        ui->labRefresh->setPixmap(QPixmap());
        setRefreshLook(false);
        return;
    }
    const QPixmap icon(QStringLiteral(":/image/class/mainrefresh.png"));
    QPixmap frame(icon.size());
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    painter.translate(frame.width() / 2.0, frame.height() / 2.0);
    painter.rotate(refreshAngleDegrees);
    painter.translate(-frame.width() / 2.0, -frame.height() / 2.0);
    painter.drawPixmap(0, 0, icon);
    painter.end();
    ui->labRefresh->setPixmap(frame);
}

void StudentHomePage::setRefreshLook(bool turning)
{
    ui->labRefresh->setProperty("turning", turning);
    ui->labRefresh->style()->unpolish(ui->labRefresh);
    ui->labRefresh->style()->polish(ui->labRefresh);
}

void StudentHomePage::slot_refreshAnimationStop()
{
    bRefreshing = false;
    refreshCapTimer->stop();
    GlobalAppMgr::instance()->setRefreshing(false);
}

// ---- closing ----

void StudentHomePage::on_btnClose_clicked()
{
    if (AppContext::instance()->isInClass()) {
        closeWithConfirm();
        return;
    }
    const int answer
        = MessageBoxGate::warningChoice(this, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0),
            QStringLiteral("你确定要退出上课平台软件吗?"),
            {QStringLiteral("确定"), QStringLiteral("退出登录"), QStringLiteral("取消")}, 0, 2);
    if (answer == 0) {
        closeWithConfirm();
    } else if (answer == 1) {
        if (noviceGuide) {
            noviceGuide->close();
            delete noviceGuide;
            noviceGuide = nullptr;
        }
        logout();
    }
}

// ---- today's lessons and their videos ----

void StudentHomePage::requestBookedCourseDetails(uint dayStart)
{
    replaceHolder(bookedCoursesReply);
    bookedCoursesReply = StudentApis::instance()->getBookedClass(this, dayStart);
    if (NetWorkReplyHolder *holder = bookedCoursesReply->replyHolder())
        holder->armTimeout(kRequestTimeoutMs);
    connectReply(bookedCoursesReply, this, &StudentHomePage::slot_onStart_getBookedCourseDetails,
        &StudentHomePage::slot_onFinish_getBookedCourseDetails, &StudentHomePage::slot_onSuccess_getBookedCourseDetails,
        &StudentHomePage::slot_onFailure_getBookedCourseDetails);
}

void StudentHomePage::slot_onStart_getBookedCourseDetails()
{
    qInfo("slot_onStart_getBookedCourseDetails");
}

void StudentHomePage::slot_onFailure_getBookedCourseDetails()
{
    qCritical("slot_onFailure_getBookedCourseDetails");
}

void StudentHomePage::slot_onSuccess_getBookedCourseDetails(QString response)
{
    today.read(response, "slot_onSuccess_getBookedClassList");
}

void StudentHomePage::class_widget_closed()
{
    qInfo("class_widget_closed");
    today.downloadAgain();
}

// ---- user book, configuration ----

void StudentHomePage::slot_onCheckUserbookSuccess(QString response)
{
    qInfo("slot_onCheckUserbookSuccess");
    QJsonObject data;
    if (!answerData(response, data) || !data.value(QStringLiteral("can_book_cls")).isBool()) {
        qCritical("slot_onCheckUserbookSuccess from json failed.");
        return;
    }
    GlobalAppMgr::instance()->setUserBook(data.value(QStringLiteral("can_book_cls")).toBool());
}

void StudentHomePage::slot_onCheckUserbookFailure(BaseEntity baseEntity)
{
    qCritical().noquote() << QStringLiteral("slot_onCheckUserbookFailure errorCode: %1, errorMsg: %2")
                                 .arg(baseEntity.errorCode)
                                 .arg(baseEntity.errorMsg);
}

void StudentHomePage::slot_onPreAppconfigGetted()
{
    if (AppContext::instance()->isSelfFormatDatetime())
        qInfo("refresh class info");
}

// ---- supervision ----

void StudentHomePage::slot_supervisionClass()
{
    classJoin()->checkSupervision(kRequestTimeoutMs);
    showMinimized();
}
