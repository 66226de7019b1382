#include "home/BaseCourseMainWidget.h"

#include <QApplication>
#include <QDebug>

BaseCourseMainWidget::BaseCourseMainWidget(QWidget *parent)
    : QWidget(parent)
{
}

void BaseCourseMainWidget::slot_restartApp()
{
    qInfo() << "<AppRestart> slot_restartApp";
    QApplication::closeAllWindows();
    QCoreApplication::exit(773);
}
