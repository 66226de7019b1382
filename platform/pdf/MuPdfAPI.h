// The PDF rendering library the whiteboard opens its material with: an engine object behind two
// plain C entry points. Callers use only the virtual operations below, in this slot order.
#pragma once

// What a render hands back. The pixels are 32-bit ARGB, rows of width * 4 bytes, top row first;
// they belong to the engine and stay valid until its next render, close or release.
struct MuPdfRenderInfo
{
    int width;
    int height;
    int reserved; // not read by the program
    unsigned char *pixels;
};

class MuPdfAPI
{
public:
    // The first slot; callers never use it.
    virtual ~MuPdfAPI() = default;
    // path: zero-terminated UTF-16; password: zero-terminated UTF-8.
    virtual bool open(const unsigned short *path, const char *password) = 0;
    virtual void close() = 0;
    // Width and height of the 0-based page in points, the size at 100 %.
    virtual void pageSize(int page, float size[2]) = 0;
    // scale in percent; fills out on success.
    virtual bool render(int page, MuPdfRenderInfo *out, float scale) = 0;
    virtual int pageCount() = 0;
};

extern "C" {
MuPdfAPI *GetPdfInstance();
void DestoryPdfInstance(MuPdfAPI *engine);
}
