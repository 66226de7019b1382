// A read-only view of one I420 frame's planes, as the live back-end and the frame observers pass
// frames on; the planes belong to whoever handed the view over.
#pragma once

#include <cstdint>

struct I420FrameView
{
    int width = 0;
    int height = 0;
    const uint8_t *y = nullptr;
    const uint8_t *u = nullptr;
    const uint8_t *v = nullptr;
    int strideY = 0;
    int strideU = 0;
    int strideV = 0;
};
