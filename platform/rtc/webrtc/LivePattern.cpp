/*
 * Draws and recognises test pictures that carry their sender and their capture time. The sender's
 * uid shows in the chroma, and the time is written as 24 dark or bright luma blocks along the
 * bottom edge. Writer and readers share the band geometry and the bit order, so a change to one
 * side must be made to the other. Subtracting two stamps gives an elapsed time.
 */
#include "platform/rtc/webrtc/LivePattern.h"

#include <cstdlib>

namespace liveRtc {

namespace {

constexpr uint32_t kStampMask = (1u << kStampBits) - 1;
constexpr uint8_t kDark = 16;
constexpr uint8_t kBright = 235;

// The band: kStampBits blocks across the frame's bottom eighth, with a margin so that blocks stay
// apart after the codec's smoothing.
struct Band
{
    int top = 0;
    int height = 0;
    int blockWidth = 0;
};

// A 320x240 frame gives a band 30 rows high from row 210, with blocks 320 / 24 = 13 pixels wide.
// They cover 312 pixels, and the last 8 belong to no block.
Band bandOf(int width, int height)
{
    Band band;
    band.height = height / 8;
    band.top = height - band.height;
    band.blockWidth = width / kStampBits;
    return band;
}

int meanLuma(const synthrtc::I420Planes &planes, int x0, int y0, int w, int h)
{
    long sum = 0;
    long count = 0;
    for (int y = y0; y < y0 + h; ++y) {
        const uint8_t *row = planes.y + y * planes.strideY;
        for (int x = x0; x < x0 + w; ++x) {
            sum += row[x];
            ++count;
        }
    }
    return count == 0 ? 0 : int(sum / count);
}

} // namespace

void drawTestFrame(
    const synthrtc::I420Planes &planes, int width, int height, uint32_t uid, uint32_t counter, uint32_t stampMs)
{
    // The pattern comes first because the band is painted over it. A frame too small for blocks of
    // 2x2 keeps the plain pattern without a stamp.
    synthrtc::fillPattern(planes, width, height, uid, counter);
    const Band band = bandOf(width, height);
    if (band.blockWidth < 2 || band.height < 2)
        return;
    const uint32_t stamp = stampMs & kStampMask;
    for (int y = band.top; y < height; ++y) {
        uint8_t *row = planes.y + y * planes.strideY;
        for (int x = 0; x < width; ++x) {
            const int bit = x / band.blockWidth;
            // The leftmost block holds the highest bit: stamp 5 lights blocks 21 and 23. Pixels
            // right of the last block are dark.
            row[x] = bit < kStampBits && (stamp >> (kStampBits - 1 - bit) & 1) != 0 ? kBright : kDark;
        }
    }
}

std::optional<uint32_t> readStamp(const synthrtc::I420Planes &planes, int width, int height)
{
    const Band band = bandOf(width, height);
    if (planes.y == nullptr || band.blockWidth < 4 || band.height < 4)
        return std::nullopt;
    uint32_t stamp = 0;
    for (int bit = 0; bit < kStampBits; ++bit) {
        // The block's inner half: edges are where the codec blurs.
        const int x0 = bit * band.blockWidth + band.blockWidth / 4;
        // Skips a quarter on each side: in a 13x30 block the mean is taken over 6x15 pixels,
        // starting 3 to the right and 7 down.
        const int y0 = band.top + band.height / 4;
        const int mean = meanLuma(planes, x0, y0, band.blockWidth / 2, band.height / 2);
        // Blocks are drawn at 16 or 235, so compression has wide room: a mean up to 90 reads as 0,
        // from 160 as 1.
        if (mean > 90 && mean < 160)
            return std::nullopt; // neither dark nor bright: not a stamp
        stamp = stamp << 1 | (mean >= 160 ? 1u : 0u);
    }
    return stamp;
}

bool showsPatternOf(const synthrtc::I420Planes &planes, int width, int height, uint32_t uid)
{
    if (planes.u == nullptr || planes.v == nullptr || width < 8 || height < 8)
        return false;
    // Both values lie in 64 to 191; uid 1 gives 101 and 117. Uids that differ by a multiple of 128
    // share a colour and cannot be told apart here.
    const int u = 64 + int(uid * 37 % 128);
    const int v = 64 + int(uid * 53 % 128);
    const int cw = synthrtc::chromaWidth(width);
    const int ch = synthrtc::chromaHeight(height) * 7 / 8; // above the stamp band
    long sumU = 0;
    long sumV = 0;
    long count = 0;
    for (int y = ch / 4; y < ch * 3 / 4; ++y) {
        for (int x = cw / 4; x < cw * 3 / 4; ++x) {
            sumU += planes.u[y * planes.strideU + x];
            sumV += planes.v[y * planes.strideV + x];
            ++count;
        }
    }
    if (count == 0)
        return false;
    return std::abs(int(sumU / count) - u) <= 6 && std::abs(int(sumV / count) - v) <= 6;
}

int64_t stampDistance(uint32_t from, uint32_t to)
{
    // Unsigned subtraction and the mask handle the wrap: from 0xFFFFF0 to 0x10 is 32. The result
    // is never negative, so a stamp 1 ms earlier than from gives 16777215.
    return int64_t((to - from) & kStampMask);
}

} // namespace liveRtc
