#include "home/CourseSaveUnstarted.h"

#include <QHBoxLayout>

CourseSaveUnstarted::CourseSaveUnstarted(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CourseSaveUnstarted"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 370);
    setMinimumHeight(370);
    setMaximumHeight(370);
    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void CourseSaveUnstarted::addCard(QWidget *item)
{
    m_layout->addWidget(item);
}
