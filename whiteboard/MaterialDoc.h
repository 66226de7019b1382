// One PDF document of lesson material, opened and rendered through the PDF engine.
#pragma once

#include <QImage>
#include <QPair>
#include <QString>

class MuPdfAPI;

class MaterialDoc
{
public:
    using ReleaseEngine = void (*)(MuPdfAPI *);
    using DropRender = void (*)(MuPdfAPI *);

    // Takes the library's engine.
    MaterialDoc();
    // Tests hand in an engine of their own, how to release it and, optionally, how to tell it that a
    // render was copied.
    MaterialDoc(MuPdfAPI *engine, ReleaseEngine release, DropRender dropRender = nullptr);
    virtual ~MaterialDoc();
    MaterialDoc(const MaterialDoc &) = delete;
    MaterialDoc &operator=(const MaterialDoc &) = delete;

    bool open(const QString &fileName, const QString &password);
    void close();
    bool isOpened() const { return m_opened; }
    // False when the PDF engine could not be had: then no file opens, however sound.
    bool hasEngine() const { return m_engine != nullptr; }
    int pageCount() const;
    // In points, the size at 100 %; (0, 0) when the engine has none.
    QPair<float, float> pageSize(int page) const;
    // The image owns a copy of the pixels, so it outlives the engine's buffer, which the engine may free
    // once the copy is made; compact makes the copy as compactPage() does, without a full-size copy on
    // the way.
    bool renderPage(int page, float scale, QImage *image, bool compact = false);
    // The page in the smallest format that shows it unchanged: paper is opaque, so three bytes a pixel
    // instead of four; a page with any transparent pixel, or in another format, stays as it is.
    static QImage compactPage(const QImage &page);

    static bool isPdfFile(const QString &fileName);

private:
    MuPdfAPI *m_engine = nullptr;
    ReleaseEngine m_release = nullptr;
    DropRender m_dropRender = nullptr;
    bool m_opened = false;
};
