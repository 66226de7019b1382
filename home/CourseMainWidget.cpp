#include "home/CourseMainWidget.h"

#include "session/StudentCurrentUser.h"

#include <QLabel>
#include <QVBoxLayout>

CourseMainWidget::CourseMainWidget(QWidget *parent)
    : BaseCourseMainWidget(parent)
{
    setObjectName(QStringLiteral("CourseMainWidget"));
    setWindowTitle(QStringLiteral("pelto"));
    resize(960, 600);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(StudentCurrentUser::instance()->userInfo().nickname, this);
    name->setObjectName(QStringLiteral("labelNickname"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
}
