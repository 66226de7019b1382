// How the synthetic TRTC-kind cloud reads user ids and writes levels, in its calls and its callbacks.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace synthrtc {

// User ids travel as decimal texts; anything else names no scripted member.
inline bool parseUid(const char *userId, uint32_t &uid)
{
    if (userId == nullptr || userId[0] < '0' || userId[0] > '9')
        return false;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(userId, &end, 10);
    if (*end != '\0' || value == 0 || value > 0xFFFFFFFFull)
        return false;
    uid = uint32_t(value);
    return true;
}

// Levels are scripted as 0-255; this vendor reports 0-100.
inline uint32_t percentOf(int level)
{
    return uint32_t(level * 100 / 255);
}

} // namespace synthrtc
