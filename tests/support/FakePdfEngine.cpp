/*
 * Serves page sizes and single-colour bitmaps from the list given at construction, once open() has
 * succeeded. The pixels handed out by render() belong to the engine, so they may be used only
 * until the next render() or close().
 */
#include "tests/support/FakePdfEngine.h"

#include <cmath>

namespace pelto::test {

FakePdfEngine::FakePdfEngine(const QVector<QSizeF> &pages)
    : m_pages(pages)
{ }

bool FakePdfEngine::open(const unsigned short *path, const char *password)
{
    Q_UNUSED(password)
    ++openCalls;
    // The attempt has been counted by now, but a failed open leaves openedPath and isOpen as they
    // were.
    if (failOpen)
        return false;
    openedPath = QString::fromUtf16(path);
    isOpen = true;
    return true;
}

void FakePdfEngine::close()
{
    ++closeCalls;
    m_pixels.fill(0u);
    m_pixels.clear();
    m_pixels.squeeze();
    isOpen = false;
}

void FakePdfEngine::pageSize(int page, float size[2])
{
    if (!isOpen || page < 0 || page >= m_pages.size())
        return;
    size[0] = float(m_pages.at(page).width());
    size[1] = float(m_pages.at(page).height());
}

bool FakePdfEngine::render(int page, MuPdfRenderInfo *out, float scale)
{
    ++renderCalls;
    if (failRender || !isOpen || page < 0 || page >= m_pages.size())
        return false;
    // The scale is a percentage: a 600 by 800 page at 150 gives 900 by 1200 pixels.
    const int width = int(std::lround(m_pages.at(page).width() * scale / 100.0));
    const int height = int(std::lround(m_pages.at(page).height() * scale / 100.0));
    if (width <= 0 || height <= 0)
        return false;
    m_pixels.fill(pageColor, width * height);
    out->width = width;
    out->height = height;
    out->pixels = reinterpret_cast<unsigned char *>(m_pixels.data());
    return true;
}

int FakePdfEngine::pageCount()
{
    return isOpen ? m_pages.size() : 0;
}

} // namespace pelto::test
