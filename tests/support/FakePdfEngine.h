// A PDF engine for tests: pages of given sizes in points, opaque white renders, every call counted.
#pragma once

#include "platform/pdf/MuPdfAPI.h"

#include <QSizeF>
#include <QString>
#include <QVector>

namespace pelto::test {

class FakePdfEngine final : public MuPdfAPI
{
public:
    explicit FakePdfEngine(const QVector<QSizeF> &pages = {QSizeF(600, 800)});

    bool open(const unsigned short *path, const char *password) override;
    void close() override;
    void pageSize(int page, float size[2]) override;
    bool render(int page, MuPdfRenderInfo *out, float scale) override;
    int pageCount() override;

    // For MaterialDoc: the test keeps the engine, so releasing does nothing.
    static void keep(MuPdfAPI *) { }

    int openCalls = 0;
    int closeCalls = 0;
    int renderCalls = 0;
    bool isOpen = false;
    QString openedPath;
    bool failOpen = false;
    bool failRender = false;
    // The colour of rendered pages, ARGB.
    unsigned int pageColor = 0xffffffffu;

private:
    QVector<QSizeF> m_pages;
    // Overwritten and freed on close, like a library that reuses its buffer.
    QVector<unsigned int> m_pixels;
};

} // namespace pelto::test
