#include "device/NetLinkSetting.h"

#include <QDebug>

NetLinkSetting::NetLinkSetting(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("netLinkSetting"));
}

void NetLinkSetting::slot_updateNetSignalStrength()
{
    qInfo("NetLinkSetting slot_updateNetSignalStrength");
    m_testStarted = true;
}
