#include "classroom/WidgetClassRoom.h"

#include "app/AppRestart.h"

WidgetClassRoom::WidgetClassRoom(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("WidgetClassRoom"));
}

void WidgetClassRoom::startClass(const QString &classId)
{
    m_classId = classId;
    // A later restart request re-enters this class.
    AppRestart::instance()->setCurClassId(classId);
}
