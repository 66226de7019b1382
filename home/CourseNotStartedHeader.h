// Header row of the student's upcoming lessons; follows the day and night colours.
#pragma once

#include <QWidget>

class QLabel;

class CourseNotStartedHeader : public QWidget
{
    Q_OBJECT
public:
    explicit CourseNotStartedHeader(QWidget *parent = nullptr);

public slots:
    void slot_onSwitchDayAndNight(bool isDay);

private:
    QLabel *m_label = nullptr;
    bool m_isDay = true;
};
