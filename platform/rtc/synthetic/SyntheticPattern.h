// The synthetic engines' test picture: an I420 frame that shows the sender's uid and a frame counter.
#pragma once

#include <cstdint>

namespace synthrtc {

struct I420Planes
{
    uint8_t *y = nullptr;
    uint8_t *u = nullptr;
    uint8_t *v = nullptr;
    int strideY = 0;
    int strideU = 0;
    int strideV = 0;
};

// Fills width x height pixels of the planes (chroma (width+1)/2 x (height+1)/2) and leaves the
// stride padding untouched. Luma: a diagonal ramp moving with the counter, with the uid left of the
// middle and the counter below it in white 3x5 digits; chroma: constants taken from the uid.
void fillPattern(const I420Planes &planes, int width, int height, uint32_t uid, uint32_t counter);

int chromaWidth(int width);
int chromaHeight(int height);

} // namespace synthrtc
