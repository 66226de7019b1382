#include "home/TeacherCourseMainWidget.h"

#include "session/TeacherCurrentUser.h"

#include <QLabel>
#include <QVBoxLayout>

TeacherCourseMainWidget::TeacherCourseMainWidget(QWidget *parent)
    : BaseCourseMainWidget(parent)
{
    setObjectName(QStringLiteral("TeacherCourseMainWidget"));
    setWindowTitle(QStringLiteral("pelto"));
    resize(960, 600);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(TeacherCurrentUser::instance()->userInfo().nickname, this);
    name->setObjectName(QStringLiteral("labelNickname"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
}
