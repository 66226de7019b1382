// Header row of the student's upcoming lessons; follows the day and night colours.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CourseNotStartedHeader;
}

class CourseNotStartedHeader : public QWidget
{
    Q_OBJECT
public:
    explicit CourseNotStartedHeader(QWidget *parent = nullptr);
    ~CourseNotStartedHeader() override;

public slots:
    void slot_onSwitchDayAndNight(bool isDay);

private:
    std::unique_ptr<Ui::CourseNotStartedHeader> ui;
};
