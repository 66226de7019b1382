// The main-window base of both roles: schedule pages, class entry and restart requests.
#pragma once

#include <QWidget>

class BaseCourseMainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BaseCourseMainWidget(QWidget *parent = nullptr);

public slots:
    // Ends the event loop with 773: the program restarts through the launcher into the class.
    void slot_restartApp();
};
