#include "classroom/StudentNewDemandsWidget.h"

StudentNewDemandsWidget::StudentNewDemandsWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StudentNewDemandsWidget"));
}
