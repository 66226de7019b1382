#include "classroom/WidgetClassRoom.h"

#include "classroom/AwardModePanel.h"
#include "classroom/ClassWidget.h"
#include "core/SignalQueueMgr.h"
#include "session/AppContext.h"
#include "net/ClassInfoEntity.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <QtDebug>

WidgetClassRoom::WidgetClassRoom(QWidget *parent)
    : QWidget(parent)
    , m_userList(new UserList)
{
    setObjectName(QStringLiteral("WidgetClassRoom"));
    setWindowTitle(tr("Classroom"));
    setMinimumSize(1024, 710);
    resize(1024, 710);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("layoutContent"));
    layout->setSpacing(0);
    layout->setContentsMargins(1, 1, 1, 1);
}

WidgetClassRoom::~WidgetClassRoom()
{
    delete m_userList;
    m_userList = nullptr;
    emit signal_releaseUserList();
}

void WidgetClassRoom::startClass(const QString &classId)
{
    m_classId = classId;
    // A later restart request re-enters this class.
    SignalQueueMgr::instance()->signalClassroomStarted(classId);
}

void WidgetClassRoom::initUserList(const ClassInfoEntity &classInfo)
{
    if (!m_userList)
        return;
    m_userList->clear();

    Utility::UserInfo teacher;
    teacher.uid = classInfo.teacher.tid;
    teacher.name = classInfo.teacher.nickname;
    teacher.type = UserList::kTeacherType;
    teacher.avatar = classInfo.teacher.pic;
    teacher.praiseCount = 0;
    teacher.disabledFunctions = 0;
    teacher.penColor = classInfo.teacher.pen_color;
    m_userList->append(teacher);
    m_userList->setTeacherIdx(0);

    const QString ownUid = GlobalCurrentUser::uid();
    QVector<Utility::UserInfo> others;
    for (const ClassUserInfo &student : classInfo.students) {
        // Each student starts from the default record: a reused one would hand the own
        // student's new-protocol version to every student listed after it.
        Utility::UserInfo info;
        info.uid = student.sid;
        info.name = student.nickname;
        info.type = UserList::kStudentType;
        info.avatar = student.pic;
        bool isNumber = false;
        const int likes = student.like_num.toInt(&isNumber, 10);
        info.praiseCount = isNumber ? likes : 0;
        info.lastAwardSid = student.lastAwardsInfo.sid;
        info.lastAwardId = student.lastAwardsInfo.award_id;
        info.lastAwardTime = student.lastAwardsInfo.award_time;
        info.penColor = student.pen_color;
        info.paletteType = student.palette_type;
        if (!ownUid.isEmpty() && info.uid == ownUid) {
            info.imProtocolVersion = 3;
            m_userList->append(info);
            m_userList->setCurUserIdx(m_userList->size() - 1);
        } else {
            others.append(info);
        }
    }
    for (const Utility::UserInfo &info : others)
        m_userList->append(info);
}

void WidgetClassRoom::startClass(const ClassInfoEntity &classInfo)
{
    startClass(classInfo.class_id);
    initUserList(classInfo);
    if (m_classWidget == nullptr) {
        qInfo() << "<classroom> create ClassWidget instance.";
        m_classWidget = new ClassWidget(this);
        m_classWidget->init();
        m_classWidget->setClassRoom(this);
        layout()->addWidget(m_classWidget);
        m_currentMode = m_classWidget;
        auto *award = new AwardModePanel(this);
        award->setClassRoom(this);
        award->hide();
        m_modes = {m_classWidget, award};
        connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_switchClassMode, this, &WidgetClassRoom::switchMode);
    }
    m_classWidget->startClass(this, classInfo);
    m_classWidget->CreateVideo(m_userList);
    AppContext *context = AppContext::instance();
    context->setCurClassId(classInfo.class_id);
    bool isNumber = false;
    const int beginTime = classInfo.begin_time.toInt(&isNumber);
    context->setClassBeginTime(isNumber ? beginTime : 0);
    context->setInClass(true);
    const bool opening = !m_inClass;
    m_inClass = true;
    show();
    if (opening)
        SignalQueueMgr::instance()->signalClassroomOpen();
}

void WidgetClassRoom::closeEvent(QCloseEvent *event)
{
    const bool wasInClass = m_inClass;
    m_inClass = false;
    if (wasInClass) {
        emit signal_closingClassRoom(true);
        AppContext::instance()->resetClassState();
        SignalQueueMgr::instance()->signalClassroomClose();
    }
    QWidget::closeEvent(event);
}

void WidgetClassRoom::setUserVideoWidget(const QString &uid, QWidget *widget)
{
    m_uidVideoWidgets.insert(uid, widget);
}

QWidget *WidgetClassRoom::getUserVideoWidget(const QString &uid) const
{
    return m_uidVideoWidgets.value(uid).data();
}

WidgetClassMode *WidgetClassRoom::mode(int modeType) const
{
    for (WidgetClassMode *candidate : m_modes) {
        if (candidate->modeType() == modeType)
            return candidate;
    }
    return nullptr;
}

void WidgetClassRoom::switchMode(int modeType)
{
    WidgetClassMode *next = mode(modeType);
    if (next == nullptr || next == m_currentMode) {
        qInfo().noquote() << QStringLiteral("switchMode: nothing to do for mode %1").arg(modeType);
        return;
    }
    qInfo().noquote() << QStringLiteral("switchMode: %1 -> %2").arg(m_currentMode->modeName(), next->modeName());
    WidgetClassMode *previous = m_currentMode;
    previous->exitMode();
    previous->hide();
    layout()->removeWidget(previous);
    next->enterMode(this, previous->getVideoItemList());
    layout()->addWidget(next);
    next->show();
    m_currentMode = next;
}
