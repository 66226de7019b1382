#include "platform/rtc/synthetic/SyntheticPattern.h"

#include <cstdio>
#include <cstring>

namespace synthrtc {

namespace {

// 3x5 digit glyphs, one row per 3-bit group, top row in the high bits.
const uint16_t kDigits[10] = {
    0x7B6F,
    0x2C97,
    0x73E7,
    0x73CF,
    0x5BC9,
    0x79CF,
    0x79EF,
    0x7249,
    0x7BEF,
    0x7BCF,
};

void drawNumber(const I420Planes &planes, int width, int height, int top, uint32_t value, int scale)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    int left = scale;
    for (const char *c = text; *c != '\0'; ++c) {
        const uint16_t glyph = kDigits[*c - '0'];
        for (int gy = 0; gy < 5; ++gy) {
            for (int gx = 0; gx < 3; ++gx) {
                if ((glyph >> (14 - gy * 3 - gx) & 1) == 0)
                    continue;
                for (int dy = 0; dy < scale; ++dy) {
                    const int y = top + gy * scale + dy;
                    if (y < 0 || y >= height)
                        continue;
                    for (int dx = 0; dx < scale; ++dx) {
                        const int x = left + gx * scale + dx;
                        if (x >= 0 && x < width)
                            planes.y[y * planes.strideY + x] = 235;
                    }
                }
            }
        }
        left += 4 * scale;
    }
}

} // namespace

int chromaWidth(int width)
{
    return (width + 1) / 2;
}

int chromaHeight(int height)
{
    return (height + 1) / 2;
}

void fillPattern(const I420Planes &planes, int width, int height, uint32_t uid, uint32_t counter)
{
    if (width <= 0 || height <= 0 || planes.y == nullptr)
        return;
    for (int y = 0; y < height; ++y) {
        uint8_t *row = planes.y + y * planes.strideY;
        for (int x = 0; x < width; ++x)
            row[x] = uint8_t(16 + (x + y + counter) % 200);
    }
    const int scale = height >= 120 ? height / 60 : 1;
    // Left of the middle: a video tile puts its badge, buttons and name over the picture's top and its
    // tool bar over the bottom, and the numbers stay readable beside them.
    const int top = height * 9 / 20;
    drawNumber(planes, width, height, top, uid, scale);
    drawNumber(planes, width, height, top + 6 * scale, counter, scale);
    const uint8_t u = uint8_t(64 + uid * 37 % 128);
    const uint8_t v = uint8_t(64 + uid * 53 % 128);
    for (int y = 0; y < chromaHeight(height); ++y) {
        if (planes.u != nullptr)
            std::memset(planes.u + y * planes.strideU, u, size_t(chromaWidth(width)));
        if (planes.v != nullptr)
            std::memset(planes.v + y * planes.strideV, v, size_t(chromaWidth(width)));
    }
}

} // namespace synthrtc
