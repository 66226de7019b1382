/*
 * Opens one PDF at a time in an engine it holds until destruction, and hands out pages as images
 * of their own. open() checks the file's first bytes before it touches the engine. renderPage()
 * copies the engine's pixels and only then lets the engine drop them. Without an engine, opening
 * and rendering fail and the page count is 0.
 */
#include "whiteboard/MaterialDoc.h"

#include "platform/pdf/MuPdfAPI.h"
#include "platform/pdf/PdfEngineLibrary.h"

#include <QFile>
#include <QtDebug>

MaterialDoc::MaterialDoc()
    : MaterialDoc(platform::createPdfEngine(), &platform::releasePdfEngine, &platform::dropPdfRender)
{ }

MaterialDoc::MaterialDoc(MuPdfAPI *engine, ReleaseEngine release, DropRender dropRender)
    : m_engine(engine)
    , m_release(release)
    , m_dropRender(dropRender)
{ }

MaterialDoc::~MaterialDoc()
{
    if (m_engine && m_release)
        m_release(m_engine);
    m_engine = nullptr;
}

bool MaterialDoc::isPdfFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(10);
    file.close();
    // Only a signature at the very start counts; a file with other bytes before it is refused.
    const bool isPdf = head.size() >= 5 && head.startsWith("%PDF-");
    if (isPdf)
        qInfo().noquote() << QStringLiteral("The file of  %1 is PDF.").arg(fileName);
    else
        qCritical().noquote() << QStringLiteral("The file of %1 is not PDF.").arg(fileName);
    return isPdf;
}

bool MaterialDoc::open(const QString &fileName, const QString &password)
{
    if (fileName.isEmpty()) {
        qWarning().noquote() << QStringLiteral("the variable of fileName is empty.");
        return false;
    }
    // Checked before closing, so a wrong file leaves the shown document open.
    if (!isPdfFile(fileName)) {
        qWarning().noquote() << QStringLiteral("the file of \"%1\" is not PDF format.").arg(fileName);
        return false;
    }
    if (!m_engine)
        return false;
    // From here on the old document is gone: if the new one fails to open, none is open.
    if (m_opened) {
        m_engine->close();
        m_opened = false;
    }
    // The engine gets a bare pointer into this array, so the array must be a named local that
    // lives through the call.
    const QByteArray secret = password.toUtf8();
    m_opened = m_engine->open(fileName.utf16(), secret.constData());
    return m_opened;
}

void MaterialDoc::close()
{
    if (m_engine)
        m_engine->close();
    m_opened = false;
}

int MaterialDoc::pageCount() const
{
    return m_engine ? m_engine->pageCount() : 0;
}

QPair<float, float> MaterialDoc::pageSize(int page) const
{
    float size[2] = {0, 0};
    if (m_engine)
        m_engine->pageSize(page, size);
    return qMakePair(size[0], size[1]);
}

bool MaterialDoc::renderPage(int page, float scale, QImage *image, bool compact)
{
    if (!m_engine || !image || page < 0 || page >= pageCount())
        return false;
    MuPdfRenderInfo info = {0, 0, 0, nullptr};
    if (!m_engine->render(page, &info, scale))
        return false;
    if (!info.pixels || info.width <= 0 || info.height <= 0)
        return false;
    // This image only wraps the engine's memory, four bytes a pixel without row padding, and does
    // not keep it alive.
    const QImage shared(info.pixels, info.width, info.height, info.width * 4, QImage::Format_ARGB32);
    // A copy: the engine's buffer goes at its next render, close or release.
    QImage kept = compact ? compactPage(shared) : shared;
    // compactPage() may hand back the same image, which still points at the engine's buffer. Equal
    // pixel addresses show that, and a deep copy follows; a converted page already has its own
    // memory.
    const bool copied = kept.constBits() != shared.constBits();
    *image = copied ? kept : shared.copy();
    // Nothing reads the engine's pixels any more: its page-sized buffer need not stay beside the copy.
    if (m_dropRender)
        m_dropRender(m_engine);
    // Qt gives a null image when it cannot allocate the copy, which counts as a failed render.
    return !image->isNull();
}

QImage MaterialDoc::compactPage(const QImage &page)
{
    if (page.format() != QImage::Format_ARGB32)
        return page;
    for (int y = 0; y < page.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            // One pixel that is not fully opaque is enough to keep the format, since RGB888 has no
            // alpha. An opaque 1000 x 1400 page goes from 5.6 to 4.2 million bytes.
            if (qAlpha(line[x]) != 255)
                return page;
        }
    }
    return page.convertToFormat(QImage::Format_RGB888);
}
