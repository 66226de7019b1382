#include "home/StudentHomePage.h"

#include "session/StudentCurrentUser.h"

#include <QLabel>
#include <QVBoxLayout>

StudentHomePage::StudentHomePage(QWidget *parent)
    : BaseCourseMainWidget(parent)
{
    setObjectName(QStringLiteral("StudentHomePage"));
    setWindowTitle(QStringLiteral("pelto"));
    resize(960, 600);
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(StudentCurrentUser::instance()->userInfo().nickname, this);
    name->setObjectName(QStringLiteral("labelNickname"));
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
}
