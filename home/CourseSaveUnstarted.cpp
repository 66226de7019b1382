/*
 * Places upcoming lesson cards next to each other in the order they are added.
 */
#include "home/CourseSaveUnstarted.h"

#include <QHBoxLayout>

CourseSaveUnstarted::CourseSaveUnstarted(QWidget *parent)
    : LessonCardRow(parent, QStringLiteral("CourseSaveUnstarted"), 370)
{ }

void CourseSaveUnstarted::addCard(QWidget *item)
{
    cardLayout()->addWidget(item);
}
