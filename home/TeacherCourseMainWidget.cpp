/*
 * Runs the teacher's schedule window. loadClassList asks for the schedule, buildClassList turns
 * the answer into rows and picks one, and the change of the current row makes
 * slot_currentItemChanged ask for that class's details, whose answer fills the view. The timer,
 * the reload button and finished or stopped downloads all enter at loadClassList again.
 * m_currentCourse holds the last details answer, which the join, memo and cover clicks act on,
 * while m_selectedBeginTime carries the selection from one list to the next.
 */
#include "home/TeacherCourseMainWidget.h"

#include "ui_TeacherCourseMainWidget.h"

#include "chat/WidgetAlertMsg.h"
#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/ConfigFile.h"
#include "core/DevConfig.h"
#include "core/LogMask.h"
#include "core/Paths.h"
#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"
#include "core/Translatelanguage.h"
#include "home/ClassListItem.h"
#include "home/ClassTimeItem.h"
#include "home/NextGenClientSwitch.h"
#include "home/ReplySlots.h"
#include "home/StudentsInfoItem.h"
#include "home/TeacherMaterialDownloads.h"
#include "home/WidgetAllClassDownloadResource.h"
#include "home/WidgetSingleClassDownloadResource.h"
#include "net/ApiHost.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpUtil.h"
#include "net/MaterialRecords.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"
#include "net/TeacherApis.h"
#include "session/AppContext.h"
#include "session/GlobalCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "widgets/LoadingWidget.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/NetworkImageReplyHolder.h"
#include "widgets/StyleSheetUtil.h"
#include "widgets/WebPageOpener.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QListWidget>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QTimer>
#include <QUrl>

namespace {

// One source shared by all windows of the class. Empty, as at the start, it means the real
// getZeroTimestamp().
TeacherCourseMainWidget::ZeroTimestamp &zeroSource()
{
    static TeacherCourseMainWidget::ZeroTimestamp source;
    return source;
}

// Shared by all windows too. armTimeout reads it for each request, so a change counts from the
// next request on and leaves running ones alone.
int &requestTimeout()
{
    static int ms = TeacherCourseMainWidget::kRequestTimeoutMs;
    return ms;
}

// The least y of the lower line; placeLowerLine can only push it further down.
const int kLowerLineY = 300;

// The name is chosen by height: y 102 gives frameUpperLine, y 300 gives frameLowerLine. A line
// starts hidden and appears with the first setLinesVisible(true).
QFrame *makeLine(QWidget *parent, int y)
{
    auto *line = new QFrame(parent);
    line->setObjectName(y < 200 ? QStringLiteral("frameUpperLine") : QStringLiteral("frameLowerLine"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(287, y, 712, 1);
    line->hide();
    return line;
}

// Pictures named by the server or the login record: only web addresses are fetched.
void showPicture(QObject *owner, const QString &address, QWidget *target, const QString &section, const char *what)
{
    if (address.isEmpty())
        return;
    if (!WebPageOpener::isWebPage(QUrl(address))) {
        qWarning("teacher schedule: %s is not a web address, default picture kept", what);
        return;
    }
    NetworkImageReplyHolder::downloadImage(owner, address, target, section, true, true, QString(), QString());
}

} // namespace

// The order matters. The lines and the loading widget must exist before loadClassList, which hides
// the former and sets the state of the latter. m_downloads is made only after that call, although
// buildClassList uses it: this works because the answer is handled later, from the event loop.
TeacherCourseMainWidget::TeacherCourseMainWidget(Hooks hooks, QWidget *parent)
    : BaseCourseMainWidget(std::move(hooks), parent)
    , ui(std::make_unique<Ui::TeacherCourseMainWidget>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    ui->btnToPelto2->hide();
    connect(ui->teacherClassList, &QListWidget::currentItemChanged, this,
        &TeacherCourseMainWidget::slot_currentItemChanged);
    m_upperLine = makeLine(this, 102);
    m_lowerLine = makeLine(this, kLowerLineY);
    // The buttons' row is laid out when the window shows: the lower line follows it.
    for (QWidget *button : {static_cast<QWidget *>(ui->btnToPelto2), static_cast<QWidget *>(ui->pushButtonJoinClass),
             static_cast<QWidget *>(ui->pushButtonMemo)})
        button->installEventFilter(this);

    qInfo("classLoadingWidget....");
    classLoadingWidget = new LoadingWidget(ui->verticalLayoutCourse, this);
    classLoadingWidget->setObjectName(QStringLiteral("classLoadingWidget"));
    // Reload on the loading widget does the same as the reload button, including the restart of
    // the refresh timer.
    connect(classLoadingWidget, &LoadingWidget::signal_reload, this,
        &TeacherCourseMainWidget::on_pushButtonUpClass_clicked);

    const TeacherUserInfo teacher = TeacherCurrentUser::instance()->userInfo();
    ui->labelUserName->setText(teacher.nickname);
    qInfo("downloadImage avatarUrl:%s", qUtf8Printable(maskSecrets(teacher.avatar)));
    showPicture(this, teacher.avatar, ui->btnUserHead, QStringLiteral("QPushButton#btnUserHead"), "teacher avatar");

    loadClassList(true);
    initResourceDownload();
    // Read before the request goes out, so that onHelpdeskMsgListSuccess compares the answer with
    // the time kept from the last run and not with zero.
    m_latestHelpdeskTime = ConfigFile::getValue(QStringLiteral("latest_msg_time"), 0, helpdeskGroup()).toUInt();
    requestLatestHelpdeskMsg();

    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("timerRefreshClassList"));
    connect(m_refreshTimer, &QTimer::timeout, this, &TeacherCourseMainWidget::timerUpdataClassList);
    // Each timeout runs timerUpdataClassList; reloads made by hand restart the interval through
    // restartRefreshTimer.
    m_refreshTimer->setInterval(kRefreshIntervalMs);
    m_refreshTimer->start();

    connect(ui->pushButtonMore, &QPushButton::clicked, this, &TeacherCourseMainWidget::slot_goTo_memberCenter);
    connect(ui->labelClassCover, &ClickableLabel::clicked, this, &TeacherCourseMainWidget::slot_on_cover_clicked);

    SignalQueueMgr *hub = SignalQueueMgr::instance();
    connect(this, &BaseCourseMainWidget::signal_preAppconfigGetted, this,
        &TeacherCourseMainWidget::slot_onPreAppconfigGetted);
    connect(hub, &SignalQueueMgr::signal_updateResDownloadicon, this,
        &TeacherCourseMainWidget::on_pushButtonUpClass_clicked);

    m_nextGen = new NextGenClientSwitch(this);
    TeacherStartupAnswers::request(this, m_startupRequests, &BaseCourseMainWidget::nowMs);
}

TeacherCourseMainWidget::~TeacherCourseMainWidget() = default;

// An empty source restores the real clock, because zeroTimestamp tests it at each call.
void TeacherCourseMainWidget::setZeroTimestamp(ZeroTimestamp source)
{
    zeroSource() = std::move(source);
}

// Zero or a negative value restores kRequestTimeoutMs.
void TeacherCourseMainWidget::setRequestTimeoutMs(int ms)
{
    requestTimeout() = ms > 0 ? ms : kRequestTimeoutMs;
}

uint TeacherCourseMainWidget::zeroTimestamp()
{
    return zeroSource() ? zeroSource()() : getZeroTimestamp();
}

// Does nothing without a reply or without an inner network reply, so callers need not test for
// either.
void TeacherCourseMainWidget::armTimeout(EntityNetworkReplyHolder *reply)
{
    if (reply && reply->replyHolder())
        reply->replyHolder()->armTimeout(requestTimeout());
}

// Common path of the list, details, helpdesk and link requests. Each kind has its own held slot,
// so a details request does not disturb a running list request. Both handlers are connected before
// the timeout is armed, so the failure slot is in place when it fires. The template can stay in
// this source file because it is used only here.
template<typename Success, typename Failure>
void TeacherCourseMainWidget::sendRequest(
    QPointer<EntityNetworkReplyHolder> &held, EntityNetworkReplyHolder *reply, Success onSuccess, Failure onFailure)
{
    holdReply(held, reply, this);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, onSuccess);
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this, onFailure);
    armTimeout(reply);
}

// The place is worked out again just before showing, since the button row may have moved while the
// line was hidden.
void TeacherCourseMainWidget::setLinesVisible(bool visible)
{
    if (visible)
        placeLowerLine();
    m_upperLine->setVisible(visible);
    m_lowerLine->setVisible(visible);
}

// Installed on the three buttons of the row. It only looks at the events and hands them on;
// returning true here would keep the buttons from handling their own move and resize.
bool TeacherCourseMainWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placeLowerLine();
    return BaseCourseMainWidget::eventFilter(watched, event);
}

void TeacherCourseMainWidget::placeLowerLine()
{
    // The lower line runs under the class's buttons: at its first place (y 300) it crossed them.
    QWidget *row = ui->hlayoutButtons->parentWidget();
    if (!row)
        return;
    // The layout's geometry is in the coordinates of its parent widget, hence mapTo. Buttons
    // ending at y 280 give 290, so the line stays at 300; buttons ending at y 310 move it to 320.
    const int below = row->mapTo(this, ui->hlayoutButtons->geometry().bottomLeft()).y() + 10;
    m_lowerLine->move(m_lowerLine->x(), std::max(kLowerLineY, below));
}

// m_showLoading keeps the flag of the last list request, and the details request that follows a
// list uses it too. A timed refresh therefore leaves the loading widget as it is through both
// steps, while the lines are hidden in either case.
void TeacherCourseMainWidget::showRequestRunning()
{
    if (m_showLoading)
        classLoadingWidget->setState(LoadingWidget::Loading);
    // The frame lines come back with the answer.
    setLinesVisible(false);
}

void TeacherCourseMainWidget::loadClassList(bool flag)
{
    const uint date = zeroTimestamp();
    qInfo() << "loadData dateTime:" << date;
    sendRequest(m_listReply, StudentApis::instance()->getScheduleByDay(this, date),
        &TeacherCourseMainWidget::slot_onSuccess_getTeacherCourseList,
        &TeacherCourseMainWidget::slot_onFailure_getTeacherCourseList);
    // Has to be set before showRequestRunning reads it.
    m_showLoading = flag;
    showRequestRunning();
}

// An unreadable answer is not a dead end: buildClassList runs with whatever was parsed, and with
// no classes in it the window ends in the no-class view.
void TeacherCourseMainWidget::slot_onSuccess_getTeacherCourseList(QString response)
{
    qInfo("slot_onSuccess_getTeacherCourseList response:%s", qUtf8Printable(maskSecrets(response)));
    TeacherCourseListResponse answer;
    if (!parseTeacherCourseListResponse(response, answer))
        qWarning("teacher schedule: the class list answer is unreadable");
    buildClassList(answer.data);
}

void TeacherCourseMainWidget::slot_onFailure_getTeacherCourseList(BaseEntity baseEntity)
{
    // The not-found code means an empty schedule rather than a failure, so it gets the no-class
    // view and no error line.
    if (baseEntity.errorCode == kNotFoundCode) {
        showNoClass();
        return;
    }
    qCritical("slot_onFailure_getTeacherCourseList failed, errorCode:%d, errorMsg:%s", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
    classLoadingWidget->setState(LoadingWidget::Failed);
    setLinesVisible(false);
    // The failed state is set first, so it is already there while the message box is open.
    if (baseEntity.errorCode == kReloginCode) {
        MessageBoxGate::critical(this, QStringLiteral("pelto"),
            QStringLiteral("server error, please logout and re-login!"), QMessageBox::Ok);
    }
}

// Rebuilds the whole list: a header row for each day, then a row for each of its classes or one
// placeholder. While the rows are made the candidates for the selection are noted, and one of them
// is made current only when the list is complete.
void TeacherCourseMainWidget::buildClassList(const QVector<TeacherClassDetails> &days)
{
    // Emptied here because the loop appends; otherwise each refresh would add the same files once
    // more.
    m_allFiles.clear();
    ui->label_red->show();
    QListWidget *list = ui->teacherClassList;
    clearListWidget(list);
    list->clear();

    QListWidgetItem *firstRow = nullptr;
    QListWidgetItem *firstOpenRow = nullptr;
    QListWidgetItem *sameRow = nullptr;
    // A develop run told which class to open ("open_class") shows that one first, so Start Class enters it.
    const QString developClass = apiEnvType() == 0 ? devConfigValue(QStringLiteral("open_class")) : QString();
    QListWidgetItem *developRow = nullptr;
    for (const TeacherClassDetails &day : days) {
        auto *header = new ClassTimeItem(list);
        header->setDate(day.timestamp);
        header->setEnabled(false);
        auto *headerItem = new QListWidgetItem(list);
        // No flags means the header can be neither selected nor clicked, so it does not become the
        // current row by a click.
        headerItem->setFlags(Qt::NoItemFlags);
        headerItem->setSizeHint(QSize(header->width(), header->height()));
        list->setItemWidget(headerItem, header);

        // The placeholder row is not a candidate for the selection. A schedule made only of empty
        // days therefore leaves chosen null and ends in showNoClass.
        if (day.data.isEmpty()) {
            createClassItem(TeacherClassDetail(), true);
            continue;
        }
        for (const TeacherClassDetail &detail : day.data) {
            QListWidgetItem *row = createClassItem(detail, false);
            if (!firstRow)
                firstRow = row;
            // The status comes as text; one that is no number becomes 0 and so does not count as
            // open.
            const int status = detail.status.toInt();
            if (!firstOpenRow && (status == 1 || status == 2))
                firstOpenRow = row;
            // The earlier selection is found again by its begin time, not by its id. If two
            // classes begin at the same time, the first one in the list is taken.
            if (!sameRow && detail.begin_time.toInt() == m_selectedBeginTime)
                sameRow = row;
            if (!developRow && !developClass.isEmpty() && detail.class_id == developClass)
                developRow = row;
            // Only the files of classes with use_tool 2 are gathered for the download of all
            // classes.
            if (detail.use_tool == 2) {
                ResourceFileList files;
                TeacherMaterialDownloads::convertToDownloadFiles(detail.resource, files);
                m_allFiles += files;
            }
        }
    }

    // The first candidate found wins in this order: the class selected before, the develop class,
    // the first class with status 1 or 2, the first class at all. With statuses 3, 2, 1 and no
    // earlier selection the second row is chosen; with 3, 3 the first.
    QListWidgetItem *chosen = sameRow ? sameRow : (developRow ? developRow : (firstOpenRow ? firstOpenRow : firstRow));
    if (chosen) {
        // This fires slot_currentItemChanged, which sends the details request. A list refresh thus
        // renews the details as well.
        list->setCurrentItem(chosen);
    } else {
        qWarning("no class at all");
        showNoClass();
    }
    // Must follow the loop, when m_allFiles is complete.
    refreshAllDownloadStatus();
}

// An item made with the list as its parent is appended at the end, so the order of the calls is
// the order of the rows. Whether the material is ready is worked out here, so the mark changes
// only when the list is built again.
QListWidgetItem *TeacherCourseMainWidget::createClassItem(const TeacherClassDetail &detail, bool empty)
{
    QListWidget *list = ui->teacherClassList;
    auto *row = new ClassListItem(list);
    auto *item = new QListWidgetItem(list);
    if (empty) {
        row->setEmptyRow();
        item->setFlags(Qt::NoItemFlags);
    } else {
        row->setClassInfo(detail);
        row->setMaterialReady(TeacherMaterialDownloads::isAllResourceDownloaded(detail.resource));
    }
    // The list does not take the height of a row from the widget set on it; without the hint the
    // row would not fit its content.
    item->setSizeHint(QSize(row->width(), row->height()));
    list->setItemWidget(item, row);
    return item;
}

// Both a click and setCurrentItem in buildClassList arrive here. The look of the two rows is
// swapped first, then the class id decides between a details request and the no-class view.
void TeacherCourseMainWidget::slot_currentItemChanged(QListWidgetItem *current, QListWidgetItem *previous)
{
    // While the rows are being removed the current item can change too; without this test such
    // changes could send requests for rows about to vanish.
    if (bClearingList)
        return;
    QListWidget *list = ui->teacherClassList;
    // Header rows carry a ClassTimeItem, for which the cast gives null, so they fall out below
    // like a missing row.
    auto *selected = current ? qobject_cast<ClassListItem *>(list->itemWidget(current)) : nullptr;
    auto *before = previous ? qobject_cast<ClassListItem *>(list->itemWidget(previous)) : nullptr;
    if (selected)
        selected->setSelected(true);
    if (before)
        before->setSelected(false);
    else
        qInfo("previousWidget is null");
    if (!selected) {
        qInfo("selectWisget is NULL");
        return;
    }
    // Kept for the next buildClassList, which looks for a class with this begin time.
    m_selectedBeginTime = selected->beginTime();
    selected->setStyleSheet(QStringLiteral("color:rgb(255,255,255);"));
    m_selectedClassId = selected->classId();
    qInfo().noquote() << "currentClassId:" << m_selectedClassId;
    if (m_selectedClassId.isEmpty()) {
        showNoClass();
        qInfo("currentClassId is Empty");
        return;
    }
    bool ok = false;
    // "1024" converts; "12a" or a number beyond the int range sets ok to false.
    const int classId = m_selectedClassId.toInt(&ok);
    if (!ok) {
        // The details call takes a number; another id cannot be asked for.
        qWarning("teacher schedule: the class id is not a number");
        showNoClass();
        return;
    }
    loadClassDetails(classId);
}

void TeacherCourseMainWidget::loadClassDetails(int classId)
{
    qInfo() << "loadClassDetails classId:" << classId;
    sendRequest(m_detailsReply, StudentApis::instance()->getTeacherClassInfo(this, classId),
        &TeacherCourseMainWidget::slot_onSuccess_getCourseDetailsList,
        &TeacherCourseMainWidget::slot_onFailure_getCourseDetailsList);
    showRequestRunning();
}

void TeacherCourseMainWidget::slot_onSuccess_getCourseDetailsList(QString response)
{
    qInfo("slot_onSuccess_getCourseDetailsList response:%s", qUtf8Printable(maskSecrets(response)));
    CourseDetailsListResponse answer;
    if (!parseCourseDetailsListResponse(response, answer))
        qWarning("teacher schedule: the class details answer is unreadable");
    classLoadingWidget->setState(LoadingWidget::HiddenToo);
    setLinesVisible(true);
    // Must come before showClassDetails, which reads m_versionType to decide which material
    // widgets to show.
    applyCourseVersion(answer.data);
    showClassDetails(answer.data);
    upStudentListWidget(answer.data);
    qInfo() << "slot_onSuccess_getCourseDetailsList begin_time:" << answer.data.begin_time;
}

void TeacherCourseMainWidget::slot_onFailure_getCourseDetailsList(BaseEntity baseEntity)
{
    qCritical("slot_onFailure_getCourseDetailsList failed, errorCode:%d", baseEntity.errorCode);
    classLoadingWidget->setState(LoadingWidget::Failed);
    setLinesVisible(false);
}

void TeacherCourseMainWidget::showClassDetails(const TeacherCourse &course)
{
    // The copy outlives the answer: later clicks on join, memo, material and cover use it, so they
    // belong to the last class whose details arrived.
    m_currentCourse = course;
    const QDateTime begin = QDateTime::fromSecsSinceEpoch(course.begin_time);
    const QString pattern = QStringLiteral("yyyy-MM-dd hh:mm");
    // The same moment is written twice, in local and in Beijing time. qMax keeps a negative begin
    // time from wrapping: -1 cast to uint would be 4294967295.
    ui->labelCST->setText(
        QStringLiteral("%1 local time (%2 BeiJing Time)")
            .arg(formatDateTime(begin, pattern), formatBeijingTime(pattern, uint(qMax(0, course.begin_time)))));
    ui->label_9->setText(QStringLiteral("Material: ") + course.material.ename);
    ui->classId->setText(course.id);

    // Tool 1 is joined in the browser by its meeting id and has no download button. For any other
    // tool the id is cleared, so that the one of the class shown before does not linger.
    m_meetingTool = course.use_tool;
    if (m_meetingTool == 1) {
        m_meetingId = course.zoom_id;
        ui->btnClassDownload->hide();
    } else {
        m_meetingId.clear();
        ui->btnClassDownload->show();
        refreshClassDownloadStatus(course);
        // Done after refreshClassDownloadStatus, so that hiding has the last word over widget_6
        // and the popup, both of which m_downloads works with.
        if (m_versionType == 2) {
            ui->widget_5->hide();
            ui->widget_6->hide();
            m_downloads->singlePopup()->hide();
            qInfo("teacher schedule: It is a 2.0 course.");
        } else {
            ui->widget_5->show();
            qInfo("teacher schedule: It is a 1.0 course.");
        }
    }

    // Grey once the class is over.
    StyleSheetUtil::setLook(ui->pushButtonJoinClass, "classOver", course.status >= 3);
    // on_btnToPelto2_clicked tests the same limit, so status 3 or more also keeps that button from
    // opening anything.
    StyleSheetUtil::setLook(ui->btnToPelto2, "classOver", course.status >= 3);
    showPicture(this, course.material.pic, ui->labelClassCover, QStringLiteral("QLabel"), "class cover");
}

// Throws the old cards away and lays out new ones, two to a row. Three students give
// widgetStudentRow_0 with the first two and widgetStudentRow_1 with the third.
void TeacherCourseMainWidget::upStudentListWidget(const TeacherCourse &course)
{
    QLayout *rows = ui->studentFormLayout;
    // takeAt hands the item over to the caller, so both the row widget and its item are deleted
    // here; the cards go with the row as its children.
    while (QLayoutItem *item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *row = nullptr;
    QHBoxLayout *rowLayout = nullptr;
    for (int i = 0; i < course.student.size(); ++i) {
        if (!row) {
            row = new QWidget(ui->studentsWidget);
            row->setObjectName(QStringLiteral("widgetStudentRow_%1").arg(i / 2));
            rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(30);
        }
        const TeacherStudentInfo &student = course.student.at(i);
        auto *card = new StudentsInfoItem(row);
        card->setObjectName(QStringLiteral("StudentsInfoItem_%1").arg(student.id));
        if (!student.proposals.isEmpty())
            card->setProposals(QStringList(student.proposals.cbegin(), student.proposals.cend()));
        else
            card->hideProposals();
        card->setStudentInfo(student);
        rowLayout->addWidget(card);
        // A row is closed after its second card or after the last student, whichever comes first.
        // Without the second test an odd last card would not reach the layout.
        if (i % 2 == 1 || i == course.student.size() - 1) {
            // The expanding spacer takes the free width, which keeps a single card at the left
            // instead of stretching it.
            rowLayout->addSpacerItem(new QSpacerItem(5, 5, QSizePolicy::Expanding, QSizePolicy::Minimum));
            rows->addWidget(row);
            qInfo("upStudentListWidget...i:%d", i);
            row = nullptr;
        }
    }
}

// Shared end for an empty schedule, a not-found answer and a row whose class id is empty or not a
// number.
void TeacherCourseMainWidget::showNoClass()
{
    classLoadingWidget->setState(LoadingWidget::NoData);
    classLoadingWidget->setStateText(Translatelanguage::instance()->translate(QStringLiteral("noclass"), 0), 2);
    setLinesVisible(false);
}

// Gives an empty URL unless the id has only the digits 0 to 9 and the host is an https address.
// The id 123456 becomes the path /j/123456, replacing any path of the host; "12-34" or "12/34" is
// refused, so an id cannot change the rest of the address.
QUrl TeacherCourseMainWidget::meetingUrl(const QString &host, const QString &meetingId)
{
    if (meetingId.isEmpty())
        return QUrl();
    for (const QChar c : meetingId) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QUrl();
    }
    QUrl url(host);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return QUrl();
    url.setPath(QStringLiteral("/j/") + meetingId);
    return url;
}

void TeacherCourseMainWidget::failMeeting(const char *why)
{
    qWarning("teacher schedule: meeting page not opened, %s", why);
    MessageBoxGate::warning(this, QStringLiteral("pelto"),
        QStringLiteral("Failed to open web page, please open it manually."), QMessageBox::Ok);
}

// Two ways in: a class with tool 1 opens its meeting page and returns, any other goes through
// joinClass. The second way needs a class that is not over and an id, which is empty until the
// first details answer.
void TeacherCourseMainWidget::on_pushButtonJoinClass_clicked()
{
    if (m_meetingTool == 1) {
        const QUrl url = meetingUrl(meetingHost(), m_meetingId);
        if (url.isEmpty()) {
            failMeeting("the meeting id is not digits only or the meeting host is not an https address");
            return;
        }
        if (!QDesktopServices::openUrl(url))
            failMeeting("the browser did not open it");
        return;
    }
    if (m_currentCourse.status < 3 && !m_currentCourse.id.isEmpty()) {
        joinClass(m_currentCourse.id);
        DownloadResourceMgr::instance()->abortDownload();
    }
}

// Counts the full interval from now, so a reload by hand is not followed at once by a timed one.
void TeacherCourseMainWidget::restartRefreshTimer()
{
    if (m_refreshTimer->isActive())
        m_refreshTimer->stop();
    m_refreshTimer->start();
}

void TeacherCourseMainWidget::on_pushButtonUpClass_clicked()
{
    loadClassList(true);
    restartRefreshTimer();
}

void TeacherCourseMainWidget::timerUpdataClassList()
{
    // False keeps the loading state away, so the periodic refresh does not put it over the view
    // the teacher is reading.
    loadClassList(false);
    requestLatestHelpdeskMsg();
}

// The configuration can arrive after the list was built. Only when it asks for self-formatted
// times is the list loaded again, to show them in that form.
void TeacherCourseMainWidget::slot_onPreAppconfigGetted()
{
    if (!AppContext::instance()->appConfig().isSelfFormatDatetime())
        return;
    qInfo("refresh class info");
    loadClassList(true);
}

void TeacherCourseMainWidget::on_pushButtonMin_clicked()
{
    showMinimized();
}

void TeacherCourseMainWidget::on_btnSetting_clicked()
{
    openSettingWidget();
}

void TeacherCourseMainWidget::on_pushButtonHelp_clicked()
{
    const QString url = getHelpUrl();
    const bool opened = QDesktopServices::openUrl(QUrl(url));
    qInfo("open help button is code:%d", opened ? 1 : 0);
    qInfo("url:%s", qUtf8Printable(url));
    // The click is recorded with its result, 1 or 0, whether or not the page opened; only a
    // failure is shown to the teacher.
    ActionLog::instance()->actionClick(
        QStringLiteral("click_help"), QStringLiteral("{code:%1,url:%2}").arg(opened ? 1 : 0).arg(url));
    if (!opened)
        WebPageOpener::tellNotOpened(url, this, QStringLiteral("Help"));
}

void TeacherCourseMainWidget::slot_goTo_memberCenter()
{
    // holdReply comes first because the connect below takes the reply from m_memberCenterReply.
    holdReply(m_memberCenterReply, StudentApis::instance()->getWebUrl(this), this);
    connect(m_memberCenterReply, &EntityNetworkReplyHolder::signal_onSuccess, this, [this](const QString &response) {
        WebUrlEntity page;
        if (!parseWebUrlResponse(response, page)) {
            qWarning("fromJson to WebUrlEntity Failed");
            return;
        }
        qInfo("memberCenter url:%s", qUtf8Printable(maskSecrets(page.url)));
        // A page that does not open says so, with its address, rather than nothing.
        WebPageOpener::open(page.url, "more classes", this);
    });
}

void TeacherCourseMainWidget::on_btnUserHead_clicked()
{
    slot_goTo_memberCenter();
}

// ---- Material downloads ----

void TeacherCourseMainWidget::initResourceDownload()
{
    // m_downloads gets the buttons and popup places of this window and works on them directly;
    // this class only forwards clicks and reacts to its signals.
    m_downloads = new TeacherMaterialDownloads(
        {this, ui->widget_6, ui->btnClassDownload, ui->btnClassDownloadAll, ui->widget_arrow_bg, ui->label_red});
    connect(m_downloads->singlePopup(), &WidgetSingleClassDownloadResource::signal_stop_download, this,
        &TeacherCourseMainWidget::slot_stopResDownload);
    connect(m_downloads->allPopup(), &WidgetAllClassDownloadResource::signal_stop_download_allres, this,
        &TeacherCourseMainWidget::slot_stopAllResDownload);
    connect(m_downloads, &TeacherMaterialDownloads::signal_downloadResOk, this,
        &TeacherCourseMainWidget::slot_giveHintForUser);
}

void TeacherCourseMainWidget::refreshAllDownloadStatus()
{
    m_downloads->refreshAll(m_allFiles);
}

void TeacherCourseMainWidget::refreshClassDownloadStatus(const TeacherCourse &course)
{
    // m_currentFiles is filled before refreshClass gets it, together with the id that
    // on_btnClassDownload_clicked passes later.
    TeacherMaterialDownloads::convertToDownloadFiles(course.resource, m_currentFiles);
    m_downloads->refreshClass(course.id, m_currentFiles);
}

void TeacherCourseMainWidget::on_btnClassDownload_clicked()
{
    m_downloads->downloadClass(m_currentCourse.id);
}

void TeacherCourseMainWidget::on_btnClassDownloadAll_clicked()
{
    m_downloads->downloadAll();
}

void TeacherCourseMainWidget::slot_on_stop_download_resource()
{
    m_downloads->stop();
}

void TeacherCourseMainWidget::slot_stopResDownload()
{
    m_downloads->stopClass();
}

void TeacherCourseMainWidget::slot_stopAllResDownload()
{
    if (!m_downloads) {
        qCritical("singleClassResDownloadUtil is null or allClassResDownloadUtil is null.");
        return;
    }
    m_downloads->stopAll();
    // The list is loaded again so that createClassItem works out the ready mark of each row from
    // the files now on disk.
    loadClassList(true);
    restartRefreshTimer();
}

// Runs when m_downloads reports success: the hint first, then a reload that brings the ready marks
// up to date.
void TeacherCourseMainWidget::slot_giveHintForUser()
{
    m_downloads->giveHint();
    loadClassList(true);
    restartRefreshTimer();
}

// ---- Course version and the next-generation client ----

void TeacherCourseMainWidget::applyCourseVersion(const TeacherCourse &course)
{
    qInfo("tch_schedule: platform: %d, version: %d", course.platform, course.version);
    if (course.version == 1) {
        m_versionType = 1;
        ui->btnToPelto2->hide();
        ui->pushButtonJoinClass->show();
        ui->pushButtonMemo->show();
    } else if (course.version == 2) {
        m_versionType = 2;
        // Kept for on_btnToPelto2_clicked, which passes it to m_nextGen.
        m_platformType = course.platform;
        if (course.platform == 1 || course.platform == 2) {
            ui->btnToPelto2->setText(course.platform == 1 ? QStringLiteral("Switch to Pelto 2.0")
                                                          : QStringLiteral("Go to Pelto 2.0 Website"));
            ui->btnToPelto2->show();
            ui->pushButtonJoinClass->hide();
            ui->pushButtonMemo->hide();
        }
    }
}

// A class that is over or of version 1 is only logged.
void TeacherCourseMainWidget::on_btnToPelto2_clicked()
{
    qInfo("platFormType: %d, versionType: %d", m_platformType, m_versionType);
    if (m_currentCourse.status >= 3) {
        qInfo("class is over!");
        return;
    }
    if (m_versionType == 1) {
        qInfo("versionType == 1");
        return;
    }
    m_nextGen->open(m_platformType, m_selectedClassId);
}

void TeacherCourseMainWidget::on_closePushButton_clicked()
{
    const int ret = MessageBoxGate::warningChoice(this, QStringLiteral("Pelto English 1.0"),
        QStringLiteral("Are you sure you want to close the platform?"),
        {QStringLiteral("Exit"), QStringLiteral("Log out"), QStringLiteral("Cancel")}, 0, 2);
    qInfo("on_closePushButton_clicked...ret:%d", ret);
    // The answer is the index of the button: 0 exits, 1 logs out, and 2, Cancel, falls through
    // with no effect.
    if (ret == 0) {
        closeWithConfirm();
    } else if (ret == 1) {
        // A running download of all classes is stopped before the logout begins.
        if (m_downloads->isAllDownloading())
            slot_on_stop_download_resource();
        logout();
    }
}

// ---- Helpdesk and web links ----

QString TeacherCourseMainWidget::helpdeskGroup()
{
    return QStringLiteral("%1/%2").arg(QStringLiteral("helpdesk"), GlobalCurrentUser::uid());
}

void TeacherCourseMainWidget::requestLatestHelpdeskMsg()
{
    sendRequest(m_helpdeskReply, StudentApis::instance()->getHelpDeskList(this, 1, 1),
        &TeacherCourseMainWidget::onHelpdeskMsgListSuccess,
        &TeacherCourseMainWidget::slot_onFailure_getHelpdeskMsgList);
}

void TeacherCourseMainWidget::onHelpdeskMsgListSuccess(QString response)
{
    uint time = 0;
    // time is compared only after firstHelpdeskTime succeeded, thanks to the order of ||. With
    // 1700 stored, an answer of 1700 or less is ignored; 1800 is taken over in memory and in the
    // configuration, so the next start knows it too.
    if (!TeacherStartupAnswers::firstHelpdeskTime(response, time) || m_latestHelpdeskTime >= time)
        return;
    m_latestHelpdeskTime = time;
    ConfigFile::setValue(QStringLiteral("latest_msg_time"), time, helpdeskGroup());
}

void TeacherCourseMainWidget::slot_onFailure_getHelpdeskMsgList(BaseEntity baseEntity)
{
    qWarning("slot_onFailure_getHelpdeskMsgList, %s", qUtf8Printable(baseEntity.toString()));
}

void TeacherCourseMainWidget::on_btnAlert_clicked()
{
    // Made at the first click and kept afterwards, so later clicks only switch it.
    if (!m_alertPanel)
        m_alertPanel = new WidgetAlertMsg(this);
    m_alertPanel->reloadList();
    // isHidden() is read before the change, so each click turns the panel over: hidden becomes
    // visible and the other way round.
    m_alertPanel->setVisible(m_alertPanel->isHidden());
    if (!m_alertPanel->isHidden()) {
        // Needed at each opening, because resizeEvent skips a hidden panel and the window may have
        // another size by now. raise() puts it above the window's other widgets.
        placeHelpdeskPanel();
        m_alertPanel->raise();
    }
}

void TeacherCourseMainWidget::placeHelpdeskPanel()
{
    // Everything below the 40 px title bar.
    m_alertPanel->move(0, 40);
    // A window of 1000 by 700 gives a panel of 1000 by 660.
    m_alertPanel->resize(width(), height() - 40);
}

void TeacherCourseMainWidget::resizeEvent(QResizeEvent *event)
{
    BaseCourseMainWidget::resizeEvent(event);
    if (m_alertPanel && !m_alertPanel->isHidden())
        placeHelpdeskPanel();
    placeLowerLine();
}

void TeacherCourseMainWidget::on_pushButtonMemo_clicked()
{
    // Set before the request and read when the answer comes. The material link uses the same name
    // and the same reply slot, so the two belong together.
    m_linkName = "Memo";
    getMemoUrl(m_currentCourse.id, QStringLiteral("2"));
}

void TeacherCourseMainWidget::on_pushButtonMeterial_clicked()
{
    m_linkName = "Material Link";
    getMemoUrl(m_currentCourse.id, QStringLiteral("3"));
}

// type tells the server which page is wanted: "2" for the memo, "3" for the material link. Both
// answers end in slot_onSuccess_getMemoUrl.
void TeacherCourseMainWidget::getMemoUrl(const QString &classId, const QString &type)
{
    sendRequest(m_linkReply, StudentApis::instance()->getWebUrlForClass(this, classId, type),
        &TeacherCourseMainWidget::slot_onSuccess_getMemoUrl, &TeacherCourseMainWidget::slot_onFailure_getMemoUrl);
}

void TeacherCourseMainWidget::slot_onSuccess_getMemoUrl(QString response)
{
    qInfo("slot_onSuccess_getMemoUrl response:%s", qUtf8Printable(maskSecrets(response)));
    WebUrlEntity page;
    if (!parseWebUrlResponse(response, page)) {
        qWarning("teacher schedule: the web link answer is unreadable");
        return;
    }
    WebPageOpener::open(page.url, m_linkName, this);
}

void TeacherCourseMainWidget::slot_onFailure_getMemoUrl(BaseEntity baseEntity)
{
    qInfo("slot_onFailure_getMemoUrl, %s", qUtf8Printable(baseEntity.toString()));
}

void TeacherCourseMainWidget::slot_on_cover_clicked()
{
    qInfo("slot_on_cover_clicked");
    // Takes the address from the last details answer, so the document belongs to the class whose
    // details are on view, even while those of another are loading.
    WebPageOpener::open(m_currentCourse.material.pdf_tch, "Teacher's course document", this);
}
