// The page shown when the lessons could not be loaded: any click asks for a reload.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CourseLoadFail;
}

class CourseLoadFail : public QWidget
{
    Q_OBJECT
public:
    explicit CourseLoadFail(QWidget *parent = nullptr);
    ~CourseLoadFail() override;

signals:
    void signal_updateSchedule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::CourseLoadFail> ui;
};
