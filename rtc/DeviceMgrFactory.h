// The process-wide device manager of each kind, made on first request and never destroyed.
#pragma once

class AgoraDeviceMgr;

// 1 speaker, 2 microphone, 3 camera; null for any other type.
AgoraDeviceMgr *DeviceMgrFactory(int type);
