#include "home/StudentCoursePage.h"

#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"
#include "home/StudentLessonCards.h"
#include "home/TodayLessonList.h"

#include <QPushButton>
#include <QVBoxLayout>

StudentCoursePage::StudentCoursePage(QWidget *parent)
    : QWidget(parent)
    , m_lessons(new TodayLessonList(this))
    , m_cards(new StudentLessonCards(this))
{
    setObjectName(QStringLiteral("StudentCoursePage"));
    auto *back = new QPushButton(tr("Home"), this);
    back->setObjectName(QStringLiteral("btnReturnHomePage"));
    back->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addWidget(m_lessons);
    layout->addWidget(m_cards, 1);
    m_lessons->setMaximumHeight(120);
    connect(back, &QPushButton::clicked, this, &StudentCoursePage::signal_returnHomePage);
    connect(m_lessons, &TodayLessonList::signal_clickedJoinClass, this, &StudentCoursePage::signal_clickedJoinClass);
    connect(m_lessons, &TodayLessonList::signal_reloaded, this, &StudentCoursePage::slot_onReloaded);
    connect(SignalQueueMgr::instance(), &SignalQueueMgr::signal_oldPreviewClicked, this,
        &StudentCoursePage::slot_onOldPreView);
    connect(m_cards, &StudentLessonCards::signal_clickedJoinClass, this, &StudentCoursePage::signal_clickedJoinClass);
    connect(m_cards, &StudentLessonCards::signal_clickedMicroClass, this,
        [](bool hasMicroClass, const BookedCourseDetail &courseInfo) {
            // The micro class window comes with its own issue.
            qInfo("micro class asked: class %s, has micro lesson: %d", qUtf8Printable(courseInfo.id), hasMicroClass);
        });
    m_lessons->reload(getZeroTimestamp());
    m_cards->reload();
}

void StudentCoursePage::refresh()
{
    m_refreshing = true;
    m_lessons->reload(getZeroTimestamp());
    m_cards->reload();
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
