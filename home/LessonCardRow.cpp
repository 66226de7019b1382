/*
 * Builds the base of a card row, pinning minimum and maximum height to one value so that a layout
 * can stretch only its width.
 */
#include "home/LessonCardRow.h"

#include <QHBoxLayout>

LessonCardRow::LessonCardRow(QWidget *parent, const QString &name, int height)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
{
    setObjectName(name);
    setWindowTitle(QStringLiteral("Form"));
    resize(400, height);
    setMinimumHeight(height);
    setMaximumHeight(height);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_layout->setContentsMargins(0, 0, 0, 0);
}
