/*
 * Holds what the classroom's modes share and drops the roster pointer without deleting it, since
 * the container owns it.
 */
#include "classroom/WidgetClassMode.h"

WidgetClassMode::WidgetClassMode(QWidget *parent)
    : QWidget(parent)
{ }

WidgetClassMode::~WidgetClassMode()
{
    m_userList = nullptr;
}

QString WidgetClassMode::modeName(int modeType)
{
    if (modeType == kClassMode)
        return QStringLiteral("ClassMode");
    if (modeType == kPrizeMode)
        return QStringLiteral("PrizeMode");
    return QString();
}
