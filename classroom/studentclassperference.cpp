#include "classroom/studentclassperference.h"

studentclassperference::studentclassperference(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studentclassperference"));
}
