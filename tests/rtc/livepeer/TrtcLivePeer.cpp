/*
 * Joins one numeric room through the shared cloud object and turns its callbacks into the common
 * event lines. start() registers this object and asks to enter; camera, microphone and volume
 * reports are started only from onEnterRoom(). A member's frames are requested when its video
 * becomes available and reach reportFrame() through onRenderVideoFrame(). The stdin commands act
 * on the same cloud object, so they need a successful start() first.
 */
#include "tests/rtc/livepeer/TrtcLivePeer.h"

#include <cstdio>
#include <cstdlib>

namespace {

uint32_t uidOf(const char *userId)
{
    // Null or text without a leading number gives 0, which the volume and frame callbacks treat as
    // no member.
    return userId == nullptr ? 0 : uint32_t(std::strtoul(userId, nullptr, 10));
}

} // namespace

TrtcLivePeer::~TrtcLivePeer()
{
    // Null when start() refused the room or was not called. The callback is removed first, while
    // the instance still exists.
    if (m_cloud != nullptr) {
        m_cloud->removeCallback(this);
        destroyTRTCShareInstance();
    }
}

bool TrtcLivePeer::start(const std::string &channel, const std::string &key, uint32_t uid, bool receiveOnly)
{
    char *end = nullptr;
    const unsigned long room = std::strtoul(channel.c_str(), &end, 10);
    // The whole text must be a number from 1 to 4294967295: "12a" stops at the a and is refused,
    // as is "0".
    if (channel.empty() || *end != '\0' || room == 0 || room > 0xFFFFFFFFul)
        return false;
    m_receiveOnly = receiveOnly;
    m_cloud = getTRTCShareInstance();
    m_cloud->addCallback(this);
    // params holds only a pointer into this string, so it has to live until enterRoom() has been
    // called.
    const std::string userId = std::to_string(uid);
    TRTCParams params;
    params.sdkAppId = 1400000001;
    params.userId = userId.c_str();
    params.userSig = key.c_str();
    params.roomId = uint32_t(room);
    params.role = TRTCRoleAnchor;
    m_cloud->enterRoom(params, TRTCAppSceneVideoCall);
    return true;
}

void TrtcLivePeer::setVideo(bool on)
{
    m_cloud->muteLocalVideo(!on);
}

void TrtcLivePeer::setAudio(bool on)
{
    on ? m_cloud->startLocalAudio() : m_cloud->stopLocalAudio();
}

void TrtcLivePeer::leave()
{
    m_cloud->exitRoom();
}

void TrtcLivePeer::onError(TXLiteAVError errCode, const char *, void *)
{
    say("error " + std::to_string(int(errCode)));
}

// As the engine does on entering: camera and microphone start unless joining silently.
void TrtcLivePeer::onEnterRoom(int result)
{
    if (result < 0)
        return;
    if (!m_receiveOnly) {
        m_cloud->startLocalPreview(nullptr);
        m_cloud->startLocalAudio();
    }
    m_cloud->enableAudioVolumeEvaluation(200);
    say("joined");
}

void TrtcLivePeer::onRemoteUserEnterRoom(const char *userId)
{
    say("user-joined " + std::to_string(uidOf(userId)));
}

void TrtcLivePeer::onRemoteUserLeaveRoom(const char *userId, int reason)
{
    say("user-offline " + std::to_string(uidOf(userId)) + " " + std::to_string(reason));
}

void TrtcLivePeer::onUserVideoAvailable(const char *userId, bool available)
{
    if (userId == nullptr || userId[0] == '\0')
        return;
    if (available) {
        // Set before the view starts, so that the first frame already has a receiver.
        m_cloud->setRemoteVideoRenderCallback(userId, TRTCVideoPixelFormat_I420, TRTCVideoBufferType_Buffer, this);
        m_cloud->startRemoteView(userId, nullptr);
    } else {
        m_cloud->setRemoteVideoRenderCallback(
            userId, TRTCVideoPixelFormat_Unknown, TRTCVideoBufferType_Unknown, nullptr);
        m_cloud->stopRemoteView(userId);
    }
}

void TrtcLivePeer::onConnectionLost()
{
    say("lost");
}

void TrtcLivePeer::onConnectionRecovery()
{
    say("rejoined");
}

void TrtcLivePeer::onStatistics(const TRTCStatistics &statistics)
{
    // With no local stream the array is empty, and the line reports 0 instead of reading element
    // 0.
    const uint32_t kbps = statistics.localStatisticsArraySize > 0 ? statistics.localStatisticsArray[0].videoBitrate : 0;
    const uint32_t fps = statistics.localStatisticsArraySize > 0 ? statistics.localStatisticsArray[0].frameRate : 0;
    char line[128];
    std::snprintf(line, sizeof line, "stats %u %u %u %u", kbps, fps, statistics.rtt, statistics.appCpu);
    say(line);
    for (uint32_t i = 0; i < statistics.remoteStatisticsArraySize; ++i) {
        const TRTCRemoteStatistics &remote = statistics.remoteStatisticsArray[i];
        say("remote " + std::to_string(uidOf(remote.userId)) + " " + std::to_string(remote.videoBitrate) + " "
            + std::to_string(remote.frameRate));
    }
}

// Levels are said on the 0-255 scale of the other kind, so that one threshold serves both.
void TrtcLivePeer::onUserVoiceVolume(TRTCVolumeInfo *userVolumes, uint32_t userVolumesCount, uint32_t)
{
    for (uint32_t i = 0; i < userVolumesCount; ++i) {
        const uint32_t uid = uidOf(userVolumes[i].userId);
        // Multiplying first keeps the integer division exact enough: 40 becomes 10200 / 100 = 102
        // and 100 becomes 255, whereas 40 / 100 would already be 0.
        if (uid != 0)
            say("level " + std::to_string(uid) + " " + std::to_string(userVolumes[i].volume * 255 / 100));
    }
}

void TrtcLivePeer::onRenderVideoFrame(const char *userId, TRTCVideoStreamType, TRTCVideoFrame *frame)
{
    const uint32_t uid = uidOf(userId);
    if (uid == 0 || frame == nullptr || frame->data == nullptr || frame->width == 0 || frame->height == 0)
        return;
    const int width = int(frame->width);
    const int height = int(frame->height);
    // Chroma sizes round up for odd frames: 5x3 has 15 luma bytes and two planes of 3x2, so 27
    // bytes are needed. A shorter buffer is dropped before the plane pointers are formed.
    const int chromaW = (width + 1) / 2;
    const size_t luma = size_t(width) * size_t(height);
    const size_t chroma = size_t(chromaW) * size_t((height + 1) / 2);
    if (frame->length < luma + 2 * chroma)
        return;
    const auto *y = reinterpret_cast<const uint8_t *>(frame->data);
    reportFrame(uid, y, y + luma, y + luma + chroma, width, chromaW, chromaW, width, height);
}
