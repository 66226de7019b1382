// Registry of the speakers, microphones and cameras the media engine reports.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QStringList>

class DeviceDetectingUtil : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(DeviceDetectingUtil)
public:
    void init() override;

    QStringList speakers() const { return m_speakers; }
    QStringList microphones() const { return m_microphones; }
    QStringList cameras() const { return m_cameras; }

private:
    DeviceDetectingUtil() = default;
    QStringList m_speakers;
    QStringList m_microphones;
    QStringList m_cameras;
};
