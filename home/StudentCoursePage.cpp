#include "home/StudentCoursePage.h"

#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"
#include "home/TodayLessonList.h"

#include <QPushButton>
#include <QVBoxLayout>

StudentCoursePage::StudentCoursePage(QWidget *parent)
    : QWidget(parent)
    , m_lessons(new TodayLessonList(this))
{
    setObjectName(QStringLiteral("StudentCoursePage"));
    auto *back = new QPushButton(tr("Home"), this);
    back->setObjectName(QStringLiteral("btnReturnHomePage"));
    back->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addWidget(m_lessons, 1);
    connect(back, &QPushButton::clicked, this, &StudentCoursePage::signal_returnHomePage);
    connect(m_lessons, &TodayLessonList::signal_clickedJoinClass, this, &StudentCoursePage::signal_clickedJoinClass);
    connect(m_lessons, &TodayLessonList::signal_reloaded, this, &StudentCoursePage::slot_onReloaded);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_oldPreviewClicked, this,
        &StudentCoursePage::slot_onOldPreView);
    m_lessons->reload(getZeroTimestamp());
}

void StudentCoursePage::refresh()
{
    m_refreshing = true;
    m_lessons->reload(getZeroTimestamp());
}

void StudentCoursePage::slot_onOldPreView(QString classID, QString mid, int courseType)
{
    qInfo("slot_onOldPreView classId:%s, mid:%s, courseType:%d", qUtf8Printable(classID), qUtf8Printable(mid),
        courseType);
    m_previewClassId = classID;
    m_previewCourseType = courseType;
}

void StudentCoursePage::slot_onReloaded()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    SignalQueueMgr::instance()->signalRefreshAnimateStop();
}
