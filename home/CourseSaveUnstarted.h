// A row of upcoming lesson cards side by side.
#pragma once

#include <QWidget>

class QHBoxLayout;

class CourseSaveUnstarted : public QWidget
{
    Q_OBJECT
public:
    explicit CourseSaveUnstarted(QWidget *parent = nullptr);

    void addCard(QWidget *item);

private:
    QHBoxLayout *m_layout = nullptr;
};
