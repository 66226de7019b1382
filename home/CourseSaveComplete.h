// A row of completed or missed lesson cards, packed to the left.
#pragma once

#include <QWidget>

class QHBoxLayout;

class CourseSaveComplete : public QWidget
{
    Q_OBJECT
public:
    explicit CourseSaveComplete(QWidget *parent = nullptr);

    void addCourseItem(QWidget *item);

private:
    QHBoxLayout *m_layout = nullptr;
};
