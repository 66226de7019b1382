// PDF page: a 20-page lesson PDF opened and one page rendered at board size through our PDF
// document, against bare Poppler rendering the same page at the same size.

#include "bench/BenchHarness.h"
#include "bench/LessonPdf.h"
#include "tests/support/TempDataRoot.h"
#include "whiteboard/MaterialDoc.h"

#include <poppler-qt5.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <memory>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pelto::test::TempDataRoot home;
    QApplication app(argc, argv);
    home.applySettingsPaths();
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::quietLogs();

    const QString path = home.path() + QStringLiteral("/lesson.pdf");
    const QSizeF pageSize(842, 595); // A4 landscape, in points
    if (!bench::writeLessonPdf(path, 20, pageSize)) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }
    // Board size, as the class window shows the board; the page is fitted into it.
    const QSize board(1280, 720);
    const float scale = std::min(board.width() / float(pageSize.width()), board.height() / float(pageSize.height())) * 100.0f;
    const double dpi = 72.0 * double(scale) / 100.0;
    const int page = 5;

    const int runs = options.smoke ? 3 : 60;
    const int warmup = options.smoke ? 1 : 5;
    qint64 sink = 0;

    // Open and render: what a page shows after the material arrives.
    const auto oursOpen = [&] {
        MaterialDoc doc;
        QImage image;
        if (doc.open(path, QString()) && doc.renderPage(page, scale, &image))
            sink += image.width();
    };
    const auto bareOpen = [&] {
        std::unique_ptr<Poppler::Document> doc(Poppler::Document::load(path));
        if (!doc)
            return;
        doc->setRenderHint(Poppler::Document::Antialiasing, true);
        doc->setRenderHint(Poppler::Document::TextAntialiasing, true);
        std::unique_ptr<Poppler::Page> p(doc->page(page));
        sink += p->renderToImage(dpi, dpi).width();
    };
    bench::Sample oursOpenSample;
    bench::Sample bareOpenSample;
    bench::measurePair(oursOpen, bareOpen, warmup, runs, &oursOpenSample, &bareOpenSample);

    // Render only: a page turn in an open document.
    MaterialDoc doc;
    doc.open(path, QString());
    std::unique_ptr<Poppler::Document> bareDoc(Poppler::Document::load(path));
    bareDoc->setRenderHint(Poppler::Document::Antialiasing, true);
    bareDoc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    QSize oursSize;
    QSize bareSize;
    const auto oursTurn = [&] {
        QImage image;
        if (doc.renderPage(page, scale, &image))
            oursSize = image.size();
    };
    const auto bareTurn = [&] {
        std::unique_ptr<Poppler::Page> p(bareDoc->page(page));
        bareSize = p->renderToImage(dpi, dpi).size();
    };
    bench::Sample oursTurnSample;
    bench::Sample bareTurnSample;
    bench::measurePair(oursTurn, bareTurn, warmup, runs, &oursTurnSample, &bareTurnSample);
    if (sink == 0 || oursSize != bareSize || oursSize.isEmpty()) {
        std::fprintf(stderr, "the two renders differ: %dx%d and %dx%d\n", oursSize.width(), oursSize.height(),
            bareSize.width(), bareSize.height());
        return 1;
    }

    const double openRatio = oursOpenSample.median / bareOpenSample.median;
    const double turnRatio = oursTurnSample.median / bareTurnSample.median;
    bench::printRow(QStringLiteral("5 PDF open + render page (%1x%2)").arg(oursSize.width()).arg(oursSize.height()),
        bench::formatNs(oursOpenSample.median), bench::formatNs(bareOpenSample.median),
        QString::number(openRatio, 'f', 2), QStringLiteral("<= 1.20"),
        openRatio <= 1.2 ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printRow(QStringLiteral("5 PDF render page (open document)"), bench::formatNs(oursTurnSample.median),
        bench::formatNs(bareTurnSample.median), QString::number(turnRatio, 'f', 2), QStringLiteral("<= 1.20"),
        turnRatio <= 1.2 ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(bench::describe(QStringLiteral("MaterialDoc open + renderPage"), oursOpenSample));
    bench::printDetail(bench::describe(QStringLiteral("bare Poppler load + renderToImage"), bareOpenSample));
    bench::printDetail(bench::describe(QStringLiteral("MaterialDoc renderPage"), oursTurnSample));
    bench::printDetail(bench::describe(QStringLiteral("bare Poppler renderToImage"), bareTurnSample));
    return 0;
}
