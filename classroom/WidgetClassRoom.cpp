#include "classroom/WidgetClassRoom.h"

#include "core/SignalQueueMgr.h"

WidgetClassRoom::WidgetClassRoom(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetClassRoom"));
}

void WidgetClassRoom::startClass(const QString &classId)
{
    m_classId = classId;
    // A later restart request re-enters this class.
    SignalQueueMgr::instance()->signalClassroomStarted(classId);
}
