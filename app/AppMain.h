// The steps of the program's run loop: single instance, Qt set-up, style, services, shut-down.
#pragma once

#include <QList>
#include <QSize>
#include <QString>

namespace AppMain {

// What main does once the event loop has returned with an exit code.
struct ExitDecision
{
    bool finish = true; // false: run start-up again in this process
    int returnCode = 0; // main's result when finish is set
    QStringList launcherArguments; // empty: the launcher is not started
};

ExitDecision decideExit(int exitCode, const QString &restartClassId);

// Start-up reruns in the same process for an unknown exit code; a program that keeps failing
// the same way must end instead of looping for ever.
constexpr int kMaxReruns = 3;
// Whether another pass may start after rerunsDone reruns.
bool rerunAllowed(int rerunsDone);
// Starts the launcher where the decision asks for it (logging the restart argument).
void startLauncherFor(int exitCode, const ExitDecision &decision);

// Pid of another process of this user running the same program, or -1.
qint64 findPreviousInstance();
// Connects to the old instance's quit server, then waits up to 10 x 500 ms for it to go and
// ends it if it is still there.
void askPreviousInstanceToQuit(qint64 previousPid);
void terminatePreviousInstance(qint64 previousPid);

// 1.0, 1.25, 1.5, 1.75 or 2.0 for a configured DPI value (0 when there is none).
double appliedDpiRate(double appliedDpi);
// The "QT_SCREEN_SCALE_FACTORS" text for the screens, empty when the variable stays unset.
QString computeScreenScaleFactors(const QList<QSize> &screens, double dpiRate);
// Sets the variable from the real screens unless a Qt scale variable is already set.
void applyScreenScaleFactors(int argc, char *argv[]);

// The style sheet that start-up sets for the role and the local hour.
QString styleSheetFor(bool studentRole, int localHour);

// Runs the whole program; returns main's result.
int run(int argc, char *argv[]);

// The shut-down steps after the event loop, up to closing the main log.
void onApplicationQuit(int exitCode);

} // namespace AppMain
