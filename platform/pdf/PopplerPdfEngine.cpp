#include "platform/pdf/PopplerPdfEngine.h"

#include "platform/pdf/PdfEngineLibrary.h"

#include <poppler-qt5.h>

#include <QString>
#include <QtDebug>

#include <cmath>
#include <utility>

PopplerPdfEngine::PopplerPdfEngine() = default;

PopplerPdfEngine::~PopplerPdfEngine() = default;

bool PopplerPdfEngine::open(const unsigned short *path, const char *password)
{
    close();
    if (!path)
        return false;
    const QString fileName = QString::fromUtf16(path);
    const QByteArray secret = password ? QByteArray(password) : QByteArray();
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(fileName, secret, secret));
    if (!document) {
        qWarning().noquote() << QStringLiteral("pdf engine: cannot read %1").arg(fileName);
        return false;
    }
    if (document->isLocked() && !document->unlock(secret, secret)) {
        qWarning().noquote() << QStringLiteral("pdf engine: %1 is locked").arg(fileName);
        return false;
    }
    if (document->numPages() <= 0) {
        qWarning().noquote() << QStringLiteral("pdf engine: %1 has no page").arg(fileName);
        return false;
    }
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    m_document = std::move(document);
    return true;
}

void PopplerPdfEngine::close()
{
    m_rendered = QImage();
    m_document.reset();
}

void PopplerPdfEngine::pageSize(int page, float size[2])
{
    if (!m_document || page < 0 || page >= m_document->numPages())
        return;
    const std::unique_ptr<Poppler::Page> pdfPage(m_document->page(page));
    if (!pdfPage)
        return;
    const QSizeF points = pdfPage->pageSizeF();
    size[0] = float(points.width());
    size[1] = float(points.height());
}

bool PopplerPdfEngine::render(int page, MuPdfRenderInfo *out, float scale)
{
    if (!m_document || !out || page < 0 || page >= m_document->numPages() || !(scale > 0) || !std::isfinite(scale))
        return false;
    const std::unique_ptr<Poppler::Page> pdfPage(m_document->page(page));
    if (!pdfPage)
        return false;
    const QSizeF points = pdfPage->pageSizeF();
    const double factor = double(scale) / 100.0;
    const double pixels = std::ceil(points.width() * factor) * std::ceil(points.height() * factor);
    if (!(pixels <= double(m_pixelBudget))) {
        qWarning().noquote() << QStringLiteral("pdf engine: page %1 at %2% needs %3 pixels, over the budget of %4")
                                    .arg(page)
                                    .arg(double(scale))
                                    .arg(pixels, 0, 'f', 0)
                                    .arg(m_pixelBudget);
        return false;
    }
    // The last render's buffer goes before the next one is made, so two never coexist.
    m_rendered = QImage();
    // 72 dpi is the page's own size in points.
    const double dpi = 72.0 * factor;
    QImage image = pdfPage->renderToImage(dpi, dpi);
    if (image.isNull())
        return false;
    if (image.format() == QImage::Format_RGB32 && image.bytesPerLine() == image.width() * 4) {
        // An opaque page is the same bytes once each alpha byte is set. Qt converts in place only buffers
        // it made itself and would copy the renderer's: set them on it instead, so that a render (often a
        // neighbour page, on its own thread, while the class is on) needs no second page-sized buffer.
        auto *owner = new QImage(std::move(image));
        auto *pixels = reinterpret_cast<quint32 *>(owner->bits());
        const qint64 count = qint64(owner->width()) * owner->height();
        for (qint64 i = 0; i < count; ++i)
            pixels[i] |= 0xff000000u;
        m_rendered = QImage(
            owner->bits(), owner->width(), owner->height(), owner->bytesPerLine(), QImage::Format_ARGB32,
            [](void *held) { delete static_cast<QImage *>(held); }, owner);
    } else {
        m_rendered = std::move(image).convertToFormat(QImage::Format_ARGB32);
    }
    if (m_rendered.isNull() || m_rendered.bytesPerLine() != m_rendered.width() * 4)
        return false;
    out->width = m_rendered.width();
    out->height = m_rendered.height();
    out->reserved = 0;
    out->pixels = m_rendered.bits();
    return true;
}

int PopplerPdfEngine::pageCount()
{
    return m_document ? m_document->numPages() : 0;
}

extern "C" MuPdfAPI *GetPdfInstance()
{
    return new PopplerPdfEngine;
}

extern "C" void DestoryPdfInstance(MuPdfAPI *engine)
{
    delete engine;
}

namespace {

void dropPopplerRender(MuPdfAPI *engine)
{
    // Only engines this library made reach here (createPdfEngine hands out no other kind).
    static_cast<PopplerPdfEngine *>(engine)->dropRender();
}

// Linked into a program or loaded as its plugin, the engine makes itself known to the documents.
[[maybe_unused]] const bool kRegistered
    = platform::registerPdfEngine(&GetPdfInstance, &DestoryPdfInstance, &dropPopplerRender);

} // namespace
