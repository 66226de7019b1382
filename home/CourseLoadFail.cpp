/*
 * Turns a mouse release on the page or on one of its watched parts into a single reload request.
 */
#include "home/CourseLoadFail.h"

#include "ui_CourseLoadFail.h"

#include <QEvent>

CourseLoadFail::CourseLoadFail(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CourseLoadFail>())
{
    ui->setupUi(this);
    // A click anywhere on the page, its labels included, asks for a reload.
    for (QObject *part :
        std::initializer_list<QObject *> {this, ui->widgetFailPanel, ui->labelFailPicture, ui->labelFailText})
        part->installEventFilter(this);
}

CourseLoadFail::~CourseLoadFail() = default;

bool CourseLoadFail::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        emit signal_updateSchedule();
        // The release is consumed here; passed on, it could travel from a label to its watched
        // parent and ask for a second reload.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
