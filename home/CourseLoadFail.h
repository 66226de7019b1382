// The page shown when the lessons could not be loaded: any click asks for a reload.
#pragma once

#include <QWidget>

class CourseLoadFail : public QWidget
{
    Q_OBJECT
public:
    explicit CourseLoadFail(QWidget *parent = nullptr);

signals:
    void signal_updateSchedule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
