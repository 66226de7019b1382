// Media-engine side of the Agora-kind RTC interface: raw frames and the frame observer the engine registers.
#pragma once

#include <cstdint>

namespace agora {
namespace media {

enum VIDEO_FRAME_TYPE : int
{
    FRAME_TYPE_YUV420 = 0,
};

enum VIDEO_OBSERVER_POSITION : unsigned
{
    POSITION_POST_CAPTURER = 1u << 0,
    POSITION_PRE_RENDERER = 1u << 1,
    POSITION_PRE_ENCODER = 1u << 2,
};

// The raw frame object a view may be handed; it converts itself into a caller's buffer.
class IVideoFrame
{
public:
    enum PLANE_TYPE : int
    {
        Y_PLANE = 0,
        U_PLANE = 1,
        V_PLANE = 2,
        NUM_OF_PLANES = 3
    };
    enum VIDEO_TYPE : int
    {
        VIDEO_TYPE_UNKNOWN = 0,
        VIDEO_TYPE_I420 = 1,
        VIDEO_TYPE_ARGB = 5,
    };

    virtual void release() = 0;
    virtual const unsigned char *buffer(PLANE_TYPE type) const = 0;
    virtual int stride(PLANE_TYPE type) const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int rotation() const = 0;
    // Writes the frame as dstVideoType into dstFrame (width * height * 4 bytes for ARGB; rows
    // sampleSize bytes apart, or tightly packed when 0). Answers 0 on success.
    virtual int convertFrame(VIDEO_TYPE dstVideoType, int sampleSize, unsigned char *dstFrame) const = 0;

protected:
    virtual ~IVideoFrame() = default;
};

// Creates an I420 frame of the given size with the given strides, pixels zeroed; null for a bad size.
// The caller owns it and gives it back with release().
IVideoFrame *createI420VideoFrame(int width, int height, int strideY, int strideU, int strideV);

// Receives the engine's captured and decoded frames on the engine's frame threads.
class IVideoFrameObserver
{
public:
    struct VideoFrame
    {
        VIDEO_FRAME_TYPE type = FRAME_TYPE_YUV420;
        int width = 0;
        int height = 0;
        int yStride = 0;
        int uStride = 0;
        int vStride = 0;
        // Valid only during the callback.
        void *yBuffer = nullptr;
        void *uBuffer = nullptr;
        void *vBuffer = nullptr;
        int rotation = 0;
        int64_t renderTimeMs = 0;
        int avsync_type = 0;
    };

    virtual ~IVideoFrameObserver() = default;
    virtual bool onCaptureVideoFrame(VideoFrame &videoFrame) = 0;
    virtual bool onRenderVideoFrame(unsigned int uid, VideoFrame &videoFrame) = 0;

    virtual bool onPreEncodeVideoFrame(VideoFrame &videoFrame)
    {
        (void)videoFrame;
        return true;
    }
    virtual VIDEO_FRAME_TYPE getVideoFormatPreference() { return FRAME_TYPE_YUV420; }
    virtual bool getRotationApplied() { return false; }
    virtual bool getMirrorApplied() { return false; }
    virtual bool getSmoothRenderingEnabled() { return false; }
    virtual uint32_t getObservedFramePosition() { return POSITION_POST_CAPTURER | POSITION_PRE_RENDERER; }
    virtual bool isMultipleChannelFrameWanted() { return false; }
    virtual bool onRenderVideoFrameEx(const char *channelId, unsigned int uid, VideoFrame &videoFrame)
    {
        (void)channelId;
        (void)uid;
        (void)videoFrame;
        return true;
    }
};

// The engine's media interface (interface id 4).
class IMediaEngine
{
public:
    virtual void release() = 0;
    // A null observer unregisters; answers 0.
    virtual int registerVideoFrameObserver(IVideoFrameObserver *observer) = 0;

protected:
    virtual ~IMediaEngine() = default;
};

} // namespace media
} // namespace agora
