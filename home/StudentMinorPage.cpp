#include "home/StudentMinorPage.h"

#include "core/SignalQueueMgr.h"
#include "core/TimeUtil.h"
#include "home/TodayLessonList.h"

#include <QPushButton>
#include <QVBoxLayout>

StudentMinorPage::StudentMinorPage(QWidget *parent)
    : QWidget(parent)
    , m_lessons(new TodayLessonList(this))
{
    setObjectName(QStringLiteral("StudentMinorPage"));
    auto *enter = new QPushButton(tr("My courses"), this);
    enter->setObjectName(QStringLiteral("btnEnterCoursePage"));
    enter->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lessons, 1);
    layout->addWidget(enter, 0, Qt::AlignRight);
    connect(enter, &QPushButton::clicked, this, &StudentMinorPage::signal_enterCoursePage);
    connect(m_lessons, &TodayLessonList::signal_clickedJoinClass, this, &StudentMinorPage::signal_clickedJoinClass);
    connect(m_lessons, &TodayLessonList::signal_reloaded, this, &StudentMinorPage::slot_onReloaded);
    m_lessons->reload(getZeroTimestamp());
}

void StudentMinorPage::refresh()
{
    m_refreshing = true;
    m_lessons->reload(getZeroTimestamp());
}

void StudentMinorPage::slot_onReloaded()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    SignalQueueMgr::instance()->signalRefreshAnimateStop();
}
