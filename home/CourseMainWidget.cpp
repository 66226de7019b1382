#include "home/CourseMainWidget.h"

CourseMainWidget::CourseMainWidget(QWidget *parent)
    : StudentHomePage(parent)
{
    setObjectName(QStringLiteral("CourseMainWidget"));
}
