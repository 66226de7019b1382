#include "classroom/TeacherNewCourseTips.h"

TeacherNewCourseTips::TeacherNewCourseTips(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TeacherNewCourseTips"));
}

TeacherNewCourseTips::~TeacherNewCourseTips() = default;
