// The teacher's panel of course and own tips beside the material. Stand-in until the tips panel lands:
// an empty hidden panel with the panel's signals.
#pragma once

#include <QStringList>
#include <QWidget>

class TeacherNewCourseTips : public QWidget
{
    Q_OBJECT
public:
    explicit TeacherNewCourseTips(QWidget *parent = nullptr);
    ~TeacherNewCourseTips() override;

signals:
    void signal_sendCustomTips(int page, QString tips);
    void signal_saveCustomTips(int page, QStringList tips);
    void signal_deleteCustomTips(int page, int index);
};
