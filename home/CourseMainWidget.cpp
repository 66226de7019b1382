#include "home/CourseMainWidget.h"

#include "core/TimeUtil.h"
#include "home/TodayLessonList.h"
#include "session/StudentCurrentUser.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

CourseMainWidget::CourseMainWidget(QWidget *parent)
    : BaseCourseMainWidget(parent)
{
    setObjectName(QStringLiteral("CourseMainWidget"));
    setWindowTitle(QStringLiteral("pelto"));
    resize(960, 600);
    initMenu();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *name = new QLabel(StudentCurrentUser::instance()->userInfo().nickname, this);
    name->setObjectName(QStringLiteral("labelNickname"));
    name->setAlignment(Qt::AlignCenter);
    auto *account = new QToolButton(this);
    account->setObjectName(QStringLiteral("btnAccount"));
    account->setText(StudentCurrentUser::instance()->userInfo().nickname);
    account->setMenu(accountMenu());
    account->setPopupMode(QToolButton::InstantPopup);
    top->addWidget(name, 1);
    top->addWidget(account);
    layout->addLayout(top);
    m_todayLessons = new TodayLessonList(this);
    layout->addWidget(m_todayLessons, 1);
    connect(m_todayLessons, &TodayLessonList::signal_clickedJoinClass, this, &CourseMainWidget::slot_clickedJoinClass);
    m_todayLessons->reload(getZeroTimestamp());
    StudentStartupAnswers::request(this, m_startupRequests);
}

void CourseMainWidget::slot_onLoginCsTsCheckStart()
{
    qInfo("slot_onLoginCsTsCheckStart");
}

void CourseMainWidget::slot_onLoginCsTsCheckFinish()
{
    qInfo("slot_onLoginCsTsCheckFinish");
}

void CourseMainWidget::slot_onLoginCsTsCheckSuccess(QString response)
{
    StudentStartupAnswers::applyLoginCsTs(response, nowMs());
}

void CourseMainWidget::slot_onLoginCsTsCheckFailure(BaseEntity baseEntity)
{
    qDebug().noquote() << baseEntity.toString();
}

void CourseMainWidget::slot_onLoginCsTsCheckAbort()
{
    qInfo("slot_onLoginCsTsCheckAbort");
}

void CourseMainWidget::slot_onLateCountDownSuccess(QString response)
{
    StudentStartupAnswers::applyLateCountDown(response);
}

void CourseMainWidget::slot_onLateCountDownFailure(BaseEntity baseEntity)
{
    qDebug("slot_onLateCountDownFailure, error:%s", qUtf8Printable(baseEntity.toString()));
}

void CourseMainWidget::slot_onClassMsgForStuSuccess(QString response)
{
    StudentStartupAnswers::applyClassMsgForStudent(response);
}

void CourseMainWidget::slot_onClassMsgForStuFailure(BaseEntity baseEntity)
{
    qDebug("newchat: error:%s", qUtf8Printable(baseEntity.toString()));
}

void CourseMainWidget::slot_clickedJoinClass(BookedCourseDetail courseInfo)
{
    StudentStartupAnswers::clickedJoinClass(this, courseInfo);
}

void CourseMainWidget::slot_clickedVideoPlayback(bool hasVideoPlayback, BookedCourseDetail courseInfo)
{
    StudentStartupAnswers::clickedVideoPlayback(hasVideoPlayback, courseInfo, nowMs());
}
