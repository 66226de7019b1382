// The Agora-kind engine and its device managers, declared for headers that only point to them.
#pragma once

namespace agora::rtc {
class IRtcEngine;
class IAudioDeviceManager;
class IVideoDeviceManager;
} // namespace agora::rtc
