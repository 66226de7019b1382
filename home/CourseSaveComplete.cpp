/*
 * Sets a row of cards without gaps, 6 pixels below its top edge, and appends each card aligned
 * left.
 */
#include "home/CourseSaveComplete.h"

#include <QHBoxLayout>

CourseSaveComplete::CourseSaveComplete(QWidget *parent)
    : LessonCardRow(parent, QStringLiteral("CourseSaveComplete"), 290)
{
    cardLayout()->setSpacing(0);
    cardLayout()->setContentsMargins(0, 6, 0, 0);
}

void CourseSaveComplete::addCourseItem(QWidget *item)
{
    cardLayout()->addWidget(item, 0, Qt::AlignLeft);
}
