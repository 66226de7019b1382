#include "rtc/DeviceDetectingUtil.h"

#include <QDebug>

void DeviceDetectingUtil::init()
{
    // The lists are filled from the engine's device managers once an engine exists.
    qInfo() << "DeviceDetectingUtil init, speakers:" << m_speakers.size() << "microphones:" << m_microphones.size()
            << "cameras:" << m_cameras.size();
}
