#include "classroom/ClassTimers.h"

ClassTimers::ClassTimers(QObject *window)
    : lateCountdownTimer(new QTimer(window))
    , durationReportTimer(new QTimer(window))
    , recordNowTimer(new QTimer(window))
    , teacherClockTimer(new QTimer(window))
    , studentClockTimer(new QTimer(window))
{
    lateCountdownTimer->setObjectName(QStringLiteral("lateCountdownTimer"));
    lateCountdownTimer->setInterval(kLateCountdownMs);
    durationReportTimer->setObjectName(QStringLiteral("durationReportTimer"));
    recordNowTimer->setObjectName(QStringLiteral("recordNowTimer"));
    recordNowTimer->setInterval(kRecordNowMs);
    teacherClockTimer->setObjectName(QStringLiteral("teacherClockTimer"));
    teacherClockTimer->setInterval(kTeacherClockMs);
    studentClockTimer->setObjectName(QStringLiteral("studentClockTimer"));
    beijingClockTimer.setObjectName(QStringLiteral("beijingClockTimer"));
    beijingClockTimer.setInterval(kBeijingClockMs);
}
