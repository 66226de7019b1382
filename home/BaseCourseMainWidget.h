// The main-window base of both roles: schedule pages, class entry and restart requests.
#pragma once

#include <QPointer>
#include <QWidget>

class WidgetClassRoom;

class BaseCourseMainWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BaseCourseMainWidget(QWidget *parent = nullptr);

    // The classroom this window opened, while it is open.
    WidgetClassRoom *classRoom() const;

public slots:
    // Ends the event loop with 773: the program restarts through the launcher into the class.
    void slot_restartApp();

private:
    // Develop builds only: "open_class" of dev_config.ini names a class to enter at once, until the
    // schedule pages carry the join buttons.
    void openDevelopClass();

    QPointer<WidgetClassRoom> m_classRoom;
};
