/*
 * Passes micro-class clicks from the lesson cards to a MicroClassOpener, together with the tab
 * they came from.
 */
#include "home/CourseMicroClass.h"

#include "home/CourseMainWidget.h"
#include "home/CourseScheduleLists.h"
#include "media/MicroClassWidget.h"

CourseMicroClass::CourseMicroClass(CourseMainWidget *owner)
    : QObject(owner)
    , window(owner)
    // The schedule window reports no watched micro class: its opener runs no stopwatch.
    , opener(new MicroClassOpener(owner, this))
{
    opener->setStopwatch(false);
    // The source is a callback, so the opener gets the tab selected at the time it asks, not at
    // construction.
    opener->setSourceProvider([this] { return source(); });
    opener->setFailureClassId([this] { return window->currentClassId(); });
}

int CourseMicroClass::source() const
{
    return window->scheduleLists()->isCompletedTabSelected() ? 1 : 2;
}

void CourseMicroClass::slot_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo)
{
    opener->click(hasMicroClass, courseInfo, source(), [](MicroClassWidget *open) {
        open->show();
        // Showing an already visible window does not bring it to the front, so it is raised and
        // activated too.
        open->raise();
        open->activateWindow();
    });
}
