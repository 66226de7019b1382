// The live back-end's test picture: the synthetic pattern of the sender's uid plus a stamp of the
// capture time in large blocks, which survive video compression and so can be read back after decoding.
#pragma once

#include "platform/rtc/synthetic/SyntheticPattern.h"

#include <cstdint>
#include <optional>

namespace liveRtc {

constexpr int kStampBits = 24;

// Fills the frame with the pattern of uid and writes stampMs (modulo 2^24) into its bottom band.
void drawTestFrame(
    const synthrtc::I420Planes &planes, int width, int height, uint32_t uid, uint32_t counter, uint32_t stampMs);

// The stamp from the bottom band, or nothing when the band does not hold a clean stamp.
std::optional<uint32_t> readStamp(const synthrtc::I420Planes &planes, int width, int height);

// Whether the frame's chroma is the constant colour the pattern gives uid (within the tolerance a
// lossy codec leaves), measured over the frame's centre.
bool showsPatternOf(const synthrtc::I420Planes &planes, int width, int height, uint32_t uid);

// Milliseconds between two stamps, taking the wrap at 2^24 into account.
int64_t stampDistance(uint32_t from, uint32_t to);

} // namespace liveRtc
