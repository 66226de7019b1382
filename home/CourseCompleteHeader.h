// Header row of the student's completed lessons, with a second tab for make-up lessons.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;

class CourseCompleteHeader : public QWidget
{
    Q_OBJECT
public:
    explicit CourseCompleteHeader(QWidget *parent = nullptr);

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
    QString tabStyle() const;

    QLabel *m_label = nullptr;
    QLabel *m_labMakeUpLesson = nullptr;
    QFrame *m_frame = nullptr;
    QLabel *m_labSelect1 = nullptr;
    QLabel *m_labSelect2 = nullptr;
    bool m_isDay = true;
    bool m_makeUpSelected = false;
};
