// The PDF engine over Poppler-Qt5. A PDF is outside input: a damaged or hostile file fails to
// open or to render, and a render beyond the pixel budget is refused instead of allocated.
#pragma once

#include "platform/pdf/MuPdfAPI.h"

#include <QImage>

#include <memory>

namespace Poppler {
class Document;
}

class PopplerPdfEngine final : public MuPdfAPI
{
public:
    // 64 megapixels, 256 MB of ARGB.
    static constexpr qint64 kDefaultPixelBudget = 64LL * 1024 * 1024;

    PopplerPdfEngine();
    ~PopplerPdfEngine() override;

    bool open(const unsigned short *path, const char *password) override;
    void close() override;
    void pageSize(int page, float size[2]) override;
    bool render(int page, MuPdfRenderInfo *out, float scale) override;
    int pageCount() override;

    void setPixelBudget(qint64 pixels) { m_pixelBudget = pixels; }
    // The last render's pixels were copied: its buffer goes now rather than at the next render.
    void dropRender() { m_rendered = QImage(); }

private:
    std::unique_ptr<Poppler::Document> m_document;
    // The buffer of the last render, kept until the next render, close, release or dropRender().
    QImage m_rendered;
    qint64 m_pixelBudget = kDefaultPixelBudget;
};
