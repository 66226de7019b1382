#include "home/StudentHomePage.h"

#include "core/TimeUtil.h"
#include "home/TodayLessonList.h"
#include "session/StudentCurrentUser.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

StudentHomePage::StudentHomePage(QWidget *parent)
    : BaseCourseMainWidget(parent)
{
    setObjectName(QStringLiteral("StudentHomePage"));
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
    connect(m_todayLessons, &TodayLessonList::signal_clickedJoinClass, this, &StudentHomePage::slot_clickedJoinClass);
    m_todayLessons->reload(getZeroTimestamp());
    StudentStartupAnswers::request(this, m_startupRequests);
}

void StudentHomePage::slot_onLoginCsTsCheckStart()
{
    qInfo("slot_onLoginCsTsCheckStart");
}

void StudentHomePage::slot_onLoginCsTsCheckFinish()
{
    qInfo("slot_onLoginCsTsCheckFinish");
}

void StudentHomePage::slot_onLoginCsTsCheckSuccess(QString response)
{
    StudentStartupAnswers::applyLoginCsTs(response, nowMs());
}

void StudentHomePage::slot_onLoginCsTsCheckFailure(BaseEntity baseEntity)
{
    qDebug().noquote() << baseEntity.toString();
}

void StudentHomePage::slot_onLoginCsTsCheckAbort()
{
    qInfo("slot_onLoginCsTsCheckAbort");
}

void StudentHomePage::slot_onLateCountDownSuccess(QString response)
{
    StudentStartupAnswers::applyLateCountDown(response);
}

void StudentHomePage::slot_onLateCountDownFailure(BaseEntity baseEntity)
{
    qDebug("slot_onLateCountDownFailure, error:%s", qUtf8Printable(baseEntity.toString()));
}

void StudentHomePage::slot_onClassMsgForStuSuccess(QString response)
{
    StudentStartupAnswers::applyClassMsgForStudent(response);
}

void StudentHomePage::slot_onClassMsgForStuFailure(BaseEntity baseEntity)
{
    qDebug("newchat: error:%s", qUtf8Printable(baseEntity.toString()));
}

void StudentHomePage::slot_clickedJoinClass(BookedCourseDetail courseInfo)
{
    StudentStartupAnswers::clickedJoinClass(this, courseInfo);
}

void StudentHomePage::slot_clickedVideoPlayback(bool hasVideoPlayback, BookedCourseDetail courseInfo)
{
    StudentStartupAnswers::clickedVideoPlayback(hasVideoPlayback, courseInfo, nowMs());
}
