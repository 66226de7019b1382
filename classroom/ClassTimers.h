// The class window's clocks: the late count-down, the duration reports, the class clocks and the Beijing clock.
#pragma once

#include <QTimer>

class QObject;

class ClassTimers
{
public:
    static constexpr int kLateCountdownMs = 1000;
    static constexpr int kRecordNowMs = 1000;
    static constexpr int kTeacherClockMs = 1000;
    static constexpr int kBeijingClockMs = 1000;

    // The five class timers are children of the window; they are stopped until a class runs.
    explicit ClassTimers(QObject *window);

    QTimer *lateCountdownTimer = nullptr;
    QTimer *durationReportTimer = nullptr; // its interval is the heartbeat interval, set when it starts
    QTimer *recordNowTimer = nullptr;
    QTimer *teacherClockTimer = nullptr;
    QTimer *studentClockTimer = nullptr; // never started: the student's clock has no interval
    QTimer beijingClockTimer; // teacher role only, started by init
};
