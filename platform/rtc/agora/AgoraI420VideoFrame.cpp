/*
 * Keeps one I420 picture in three zeroed byte planes and turns it into ARGB on request. The
 * factory at the end checks size and strides before it constructs, because the constructor
 * multiplies them unchecked. A caller then fills the planes through the concrete type and gives
 * the frame back with release().
 */
#include "platform/rtc/agora/AgoraI420VideoFrame.h"

#include <libyuv.h>

#include <cstring>

namespace synthrtc {

namespace {
// The largest frame a stand-in makes; keeps a bad size from asking for gigabytes.
constexpr int kMaxSide = 8192;
} // namespace

AgoraI420VideoFrame::AgoraI420VideoFrame(int width, int height, int strideY, int strideU, int strideV)
    : m_width(width)
    , m_height(height)
    , m_strides {strideY, strideU, strideV}
{
    // Rounds up so that an odd last row keeps its colour: height 5 needs 3 chroma rows, not 2.
    const int chromaRows = (height + 1) / 2;
    m_planes[Y_PLANE].assign(size_t(strideY) * size_t(height), 0);
    m_planes[U_PLANE].assign(size_t(strideU) * size_t(chromaRows), 0);
    m_planes[V_PLANE].assign(size_t(strideV) * size_t(chromaRows), 0);
}

const unsigned char *AgoraI420VideoFrame::buffer(PLANE_TYPE type) const
{
    // The range check keeps NUM_OF_PLANES, or a stray cast, from indexing past the three planes.
    return type >= Y_PLANE && type < NUM_OF_PLANES ? m_planes[type].data() : nullptr;
}

unsigned char *AgoraI420VideoFrame::mutableBuffer(PLANE_TYPE type)
{
    return type >= Y_PLANE && type < NUM_OF_PLANES ? m_planes[type].data() : nullptr;
}

int AgoraI420VideoFrame::stride(PLANE_TYPE type) const
{
    return type >= Y_PLANE && type < NUM_OF_PLANES ? m_strides[type] : 0;
}

int AgoraI420VideoFrame::convertFrame(VIDEO_TYPE dstVideoType, int sampleSize, unsigned char *dstFrame) const
{
    if (dstFrame == nullptr || dstVideoType != VIDEO_TYPE_ARGB)
        return -1;
    // For width 640 a sampleSize of 0 gives 2560 bytes per row. A smaller positive one, such as
    // 2000, is refused because rows would overlap.
    const int dstStride = sampleSize > 0 ? sampleSize : m_width * 4;
    if (dstStride < m_width * 4)
        return -1;
    // libyuv's ARGB is the byte order B, G, R, A: a little-endian 0xAARRGGBB word, as QImage::Format_ARGB32 reads it.
    return libyuv::I420ToARGB(m_planes[Y_PLANE].data(), m_strides[Y_PLANE], m_planes[U_PLANE].data(),
        m_strides[U_PLANE], m_planes[V_PLANE].data(), m_strides[V_PLANE], dstFrame, dstStride, m_width, m_height);
}

} // namespace synthrtc

agora::media::IVideoFrame *agora::media::createI420VideoFrame(
    int width, int height, int strideY, int strideU, int strideV)
{
    const int chromaWidth = (width + 1) / 2;
    // These limits bound the Y plane at 32768 * 8192 bytes, which is 256 MiB.
    if (width <= 0 || height <= 0 || width > synthrtc::kMaxSide || height > synthrtc::kMaxSide || strideY < width
        || strideU < chromaWidth || strideV < chromaWidth || strideY > 4 * synthrtc::kMaxSide
        || strideU > 4 * synthrtc::kMaxSide || strideV > 4 * synthrtc::kMaxSide)
        return nullptr;
    return new synthrtc::AgoraI420VideoFrame(width, height, strideY, strideU, strideV);
}
