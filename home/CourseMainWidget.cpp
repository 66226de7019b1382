#include "home/CourseMainWidget.h"

#include "core/TimeUtil.h"
#include "home/TodayLessonList.h"
#include "session/StudentCurrentUser.h"

#include <QLabel>
#include <QVBoxLayout>

CourseMainWidget::CourseMainWidget(QWidget *parent)
    : BaseCourseMainWidget(parent)
{
    setObjectName(QStringLiteral("CourseMainWidget"));
    setWindowTitle(QStringLiteral("pelto"));
    resize(960, 600);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(StudentCurrentUser::instance()->userInfo().nickname, this);
    name->setObjectName(QStringLiteral("labelNickname"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    m_todayLessons = new TodayLessonList(this);
    layout->addWidget(m_todayLessons, 1);
    connect(m_todayLessons, &TodayLessonList::signal_clickedJoinClass, this,
        [this](const BookedCourseDetail &lesson) { joinClass(lesson.id); });
    m_todayLessons->reload(getZeroTimestamp());
}
