// A row of completed or missed lesson cards, packed to the left.
#pragma once

#include "home/LessonCardRow.h"

class CourseSaveComplete : public LessonCardRow
{
    Q_OBJECT
public:
    explicit CourseSaveComplete(QWidget *parent = nullptr);

    void addCourseItem(QWidget *item);
};
