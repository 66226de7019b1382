// The raw I420 frame object of the Agora-kind interface, converting itself with libyuv.
#pragma once

#include "platform/rtc/agora/IAgoraMediaEngine.h"

#include <vector>

namespace synthrtc {

// Lives only on the heap: release() deletes the object, and the private destructor stops a local
// variable or an outside delete from compiling.
class AgoraI420VideoFrame final : public agora::media::IVideoFrame
{
public:
    AgoraI420VideoFrame(int width, int height, int strideY, int strideU, int strideV);

    void release() override { delete this; }
    const unsigned char *buffer(PLANE_TYPE type) const override;
    unsigned char *mutableBuffer(PLANE_TYPE type);
    int stride(PLANE_TYPE type) const override;
    int width() const override { return m_width; }
    int height() const override { return m_height; }
    // The angle is only carried along; convertFrame() writes the pixels unrotated.
    int rotation() const override { return m_rotation; }
    void setRotation(int rotation) { m_rotation = rotation; }
    int convertFrame(VIDEO_TYPE dstVideoType, int sampleSize, unsigned char *dstFrame) const override;

private:
    ~AgoraI420VideoFrame() override = default;

    int m_width;
    int m_height;
    // Bytes per row, indexed by PLANE_TYPE like m_planes, so the order must stay Y, U, V.
    int m_strides[3];
    int m_rotation = 0;
    std::vector<unsigned char> m_planes[3];
};

} // namespace synthrtc
