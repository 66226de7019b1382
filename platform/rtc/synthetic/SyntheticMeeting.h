// Where the synthetic engines of several programs on one machine meet. Each engine in a channel keeps a
// marker named by its uid in the channel's folder and refreshes it while it stays; a scripted member
// that stands for another program's user joins only while that user's own engine is in the channel, so
// no picture is shown for somebody who has not entered.
#pragma once

#include <cstdint>
#include <string>

namespace synthrtc {

class SyntheticMeeting
{
public:
    // A marker not refreshed for this long belongs to a program that is gone.
    static constexpr int64_t kStaleMs = 5000;
    // How often an engine in a channel refreshes its marker and looks for the others.
    static constexpr int64_t kRefreshMs = 500;

    explicit SyntheticMeeting(std::string folder);

    // Writes or refreshes the own marker; a channel name that is not a plain name is left alone.
    void enter(const std::string &channel, uint32_t uid);
    // Removes the own marker, if any.
    void leave();
    // The member's own engine is in the channel now.
    bool isPresent(const std::string &channel, uint32_t uid) const;

private:
    std::string markerPath(const std::string &channel, uint32_t uid) const;

    const std::string m_folder;
    std::string m_ownMarker;
};

} // namespace synthrtc
