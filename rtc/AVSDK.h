// Entry points of the real-time media engines that start-up calls.
#pragma once

#include <QMetaType>
#include <QString>

// Device kinds of the media engines; stored with the chosen device under the settings group "device".
enum PELTO_DEVICE_TYPE : int {
    PELTO_DEVICE_SPEAKER = 1,
    PELTO_DEVICE_MICROPHONE = 2,
    PELTO_DEVICE_CAMERA = 3,
};
Q_DECLARE_METATYPE(PELTO_DEVICE_TYPE)

namespace AVSDK {
// Registers the engines' queued types and hands the engine proxy its log folders (a JSON text
// with "agoraLogDir", "tencentLogDir" and "tencentImLogDir").
void init(const QString &logDirJson);
// The log-folder text of the last init, for the engines created later.
QString logDirJson();
} // namespace AVSDK
