#include "home/CourseSaveComplete.h"

#include <QHBoxLayout>

CourseSaveComplete::CourseSaveComplete(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CourseSaveComplete"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 290);
    setMinimumHeight(290);
    setMaximumHeight(290);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 6, 0, 0);
}

void CourseSaveComplete::addCourseItem(QWidget *item)
{
    m_layout->addWidget(item, 0, Qt::AlignLeft);
}
