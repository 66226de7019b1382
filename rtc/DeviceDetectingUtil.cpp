#include "rtc/DeviceDetectingUtil.h"

#include <QDebug>
#include <QElapsedTimer>

void DeviceDetectingUtil::init()
{
    QElapsedTimer timer;
    timer.start();
    // The lists are filled from the engine's device managers once an engine exists.
    qInfo() << "speakerList.size:" << m_speakers.size();
    qInfo() << "microphoneList.size:" << m_microphones.size();
    qInfo() << "cameraList.size:" << m_cameras.size();
    qInfo().noquote() << QStringLiteral("<TimeCalculate> init spend %1ms").arg(timer.elapsed());
}
