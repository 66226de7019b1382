// A row of upcoming lesson cards side by side.
#pragma once

#include "home/LessonCardRow.h"

class CourseSaveUnstarted : public LessonCardRow
{
    Q_OBJECT
public:
    explicit CourseSaveUnstarted(QWidget *parent = nullptr);

    void addCard(QWidget *item);
};
