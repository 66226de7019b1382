// The class clocks on screen: the Beijing clock, the teacher's class bar with its count-down text, the
// student's reminder once the class time is over, the late count-down on the teacher's tile, and the
// notice when the class has run its length.
#pragma once

#include <QObject>

class ClassSession;
class QLabel;
class QProgressBar;
class WidgetVideoItemList;

// Owned by the class window; follows the session's clock signals.
class ClassClockView : public QObject
{
    Q_OBJECT
public:
    struct Widgets
    {
        QLabel *beijingClock = nullptr;
        QLabel *timeProgress = nullptr; // the count-down text before the class, the student's reminder
        QProgressBar *courseBar = nullptr;
        QLabel *courseTiming = nullptr; // the time left
        WidgetVideoItemList *tiles = nullptr; // the teacher's tile shows the late count-down
    };

    ClassClockView(ClassSession &session, const Widgets &widgets);

    // Before a class runs, the student's window shows no class clock, the teacher's the class's full length.
    void hideClassClock();
    void showClassLength();

private:
    void showProgress(int seconds, bool nearEnd);
    void showFinishedNotice();

    Widgets m_widgets;
    bool m_nearEndShown = false;
};
