// Header row of the student's completed lessons, with a second tab for make-up lessons.
#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class CourseCompleteHeader;
}

class CourseCompleteHeader : public QWidget
{
    Q_OBJECT
public:
    explicit CourseCompleteHeader(QWidget *parent = nullptr);
    ~CourseCompleteHeader() override;

    // 0 first tab selected, 1 make-up tab selected, 2 make-up tab disabled, 3 make-up tab enabled.
    void setState(int state);
    // Shows or hides the make-up tab, its underline and its notice together.
    void setMakeUpVisible(bool visible);

signals:
    // 0 the first tab, 1 the make-up tab.
    void signal_CourseHeaderClicked(int idx);

public slots:
    void slot_onSwitchDayAndNight(bool value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::CourseCompleteHeader> ui;
    bool m_makeUpSelected = false;
};
