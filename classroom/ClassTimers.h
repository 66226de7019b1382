// The class's clocks: the late count-down, the duration reports, the class clocks and the Beijing clock.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>

class ClassSession;
class BaseEntity;
class EntityNetworkReplyHolder;

class ClassTimers
{
public:
    static constexpr int kLateCountdownMs = 1000;
    static constexpr int kRecordNowMs = 1000;
    static constexpr int kTeacherClockMs = 1000;
    static constexpr int kBeijingClockMs = 1000;
    // From here the class bar turns to its closing colour.
    static constexpr int kNearEndSeconds = 1480;
    // Past this many class seconds the teacher is told the class is over.
    static constexpr int kFinishNoticeSeconds = 1680;
    // The late count-down never runs longer than this after the begin time.
    static constexpr int kLateWindowSeconds = 180;

    // The five class timers are children of the session; they are stopped until a class runs.
    explicit ClassTimers(ClassSession &session);

    QTimer *lateCountdownTimer = nullptr;
    QTimer *durationReportTimer = nullptr; // its interval is the heartbeat interval, set when it starts
    QTimer *recordNowTimer = nullptr;
    QTimer *teacherClockTimer = nullptr;
    QTimer *studentClockTimer = nullptr; // never started: the student's clock has no interval
    QTimer beijingClockTimer; // teacher role only, started by init

    // What only these clocks keep of a running class.
    struct Clocks
    {
        int lateLimitedTime = 180;
        bool lateLogicEnabled = false;
        bool countdownStarted = false;
        int classDuration = 0;
        int classOriginCount = 0;
        qint64 totalLeaveTime = 0;
        qint64 teacherLastLeaveTime = 0;
        int runDataTick = 3;
        int preClassReportCount = 0;
        bool finishReported = false;
        bool finishNoticeShown = false;
        bool progressStyleSet = false;
        bool heartbeatStarted = false;
        QString beijingClockText = QStringLiteral("BJT ");
        QPointer<EntityNetworkReplyHolder> heartbeatReply; // held while the last duration report runs
    };

    // The one clock every decision of the class reads (epoch milliseconds): the program's.
    qint64 nowMs() const;
    qint64 nowSecs() const { return nowMs() / 1000; }
    int heartbeatIntervalMs() const;

    // "mm:ss" of the time left in a class that has run the given seconds; "00:00" once over.
    static QString remainingText(int seconds);
    // Server minus local clock by the half-round-trip rule, all in epoch milliseconds.
    static qint64 serverOffsetMs(double nowMs, double clientLocalTs, double serverLocalTs, double serverDelay);

    // The timers' slots.
    void updateTchTime();
    // The teacher's class start: the time away, the real begin time, the clock's tick.
    void startTeacherClock();
    // The class window's init: the teacher's Beijing clock ticks, the student's shows nothing.
    void startBeijingClock();
    // The teacher's entry: asks the real begin time when the clock's own ask has passed.
    void askRealBeginTimeOnEntry();
    void reportClassDuration();
    void recordClassNowTime();
    void updateDownCount();
    void updateStuTime();
    void classCancel();
    void onServerTime(const QString &response);
    void onPreClassReported(const QString &response);
    void onReportFailed(const BaseEntity &entity);
    void updateClassProgress(int seconds);
    void updateBeijingClock();
    // A student's own join: the late count-down starts when the class wants it.
    void startLateCountdown();
    // The teacher's entry: the time away since the last visit, from the run data, joins the leave total.
    void loadClassDuration();
    // The teacher's leave: the heartbeats stop and the last duration goes to the backup report.
    void stopHeartbeat();
    // The teacher's join: the count-down stops on the teacher's tile.
    void teacherJoined();

private:
    void startHeartbeat();
    // The duration-0 backup report whose answer carries the real begin time.
    void sendPreClassReport();
    // Local seconds plus the class context's server offset.
    qint64 serverNowSecs() const;
    void stopTeacherCountdown();

    ClassSession &m_session;
    Clocks m_clocks;

    friend struct ClassProbe; // tests set up a class in the middle of its run
};
