#include "home/CourseMicroClass.h"

#include "core/EventRecord.h"
#include "core/Translatelanguage.h"
#include "home/CourseMainWidget.h"
#include "home/CourseScheduleLists.h"
#include "media/MicroClassWidget.h"
#include "widgets/MessageBoxGate.h"

CourseMicroClass::CourseMicroClass(CourseMainWidget *owner)
    : QObject(owner)
    , window(owner)
    // The schedule window reports no watched micro class: its opener runs no stopwatch.
    , opener(new MicroClassOpener(owner, nullptr, this))
{
    opener->setSourceProvider([this] { return source(); });
    opener->setFailureClassId([this] { return window->currentClassId(); });
    opener->setJoinRoomQuoted(true);
}

int CourseMicroClass::source() const
{
    return window->scheduleLists()->isCompletedTabSelected() ? 1 : 2;
}

void CourseMicroClass::slot_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo)
{
    if (!hasMicroClass) {
        MessageBoxGate::about(
            window, Translatelanguage::instance()->translate(QStringLiteral("pelto"), 0), kNoMicroClassText);
        return;
    }
    if (!opener->isIdle())
        return;
    if (MicroClassWidget *open = opener->window(courseInfo.id)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    writeEnterEvent(courseInfo);
    opener->open(courseInfo);
}

void CourseMicroClass::writeEnterEvent(const BookedCourseDetail &lesson)
{
    EventRecord record(420, QStringLiteral("micro_class_enter"));
    record.id(QStringLiteral("room"), lesson.id);
    record.id(QStringLiteral("mid"), lesson.materials.mid);
    record.number(QStringLiteral("source"), source());
    record.write();
}
