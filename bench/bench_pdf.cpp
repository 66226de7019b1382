// PDF page: a 20-page lesson PDF opened and one page rendered at board size through our PDF
// document, against bare Poppler rendering the same page at the same size. Then a page turn in the
// class board, from the turn until the page is painted, against the bare render a turn waited for
// on the GUI thread.

#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "bench/LessonPdf.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <poppler-qt5.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), false, QStringLiteral("7"));

    const QString path = host.homePath() + QStringLiteral("/lesson.pdf");
    const QSizeF pageSize(842, 595); // A4 landscape, in points
    if (!bench::writeLessonPdf(path, 20, pageSize)) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }
    // Board size, as the class window shows the board; the page is fitted into it.
    const QSize board(1280, 720);
    const float scale
        = std::min(board.width() / float(pageSize.width()), board.height() / float(pageSize.height())) * 100.0f;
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

    // Page turns in the board, one page forward at a time, each once the pages next to the shown one
    // had the moment a teacher's turn leaves them; the turn back to the first page is not counted.
    std::vector<double> turns;
    {
        WidgetWhiteBoard whiteboard(nullptr, false);
        whiteboard.resize(board);
        whiteboard.show();
        QCoreApplication::processEvents();
        if (!whiteboard.openMaterialFile(path)) {
            std::fprintf(stderr, "the board cannot open the sample PDF\n");
            return 1;
        }
        const int pages = whiteboard.pageCount();
        const int turnRuns = options.smoke ? 3 : 60;
        for (int run = 0; run < warmup + turnRuns; ++run) {
            const int next = (whiteboard.currentPageIndex() + 1) % pages;
            QElapsedTimer wait;
            wait.start();
            while (!whiteboard.hasRenderedPage(next) && wait.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QElapsedTimer timer;
            timer.start();
            whiteboard.gotoPage(next, whiteboard.scalePercent());
            whiteboard.repaint();
            const double ns = double(timer.nsecsElapsed());
            if (run >= warmup && next != 0)
                turns.push_back(ns);
        }
    }
    std::sort(turns.begin(), turns.end());
    const double turnMedian = turns.empty() ? 0 : turns[turns.size() / 2];
    const double turnWorst = turns.empty() ? 0 : turns.back();

    const double openRatio = oursOpenSample.median / bareOpenSample.median;
    const double turnRatio = oursTurnSample.median / bareTurnSample.median;
    bench::printRow(QStringLiteral("5 PDF open + render page (%1x%2)").arg(oursSize.width()).arg(oursSize.height()),
        bench::formatNs(oursOpenSample.median), bench::formatNs(bareOpenSample.median),
        QString::number(openRatio, 'f', 2), QStringLiteral("<= 1.20"),
        openRatio <= 1.2 ? QStringLiteral("yes") : QStringLiteral("no"));
    const double frameNs = 1e9 / 60.0;
    bench::printRow(QStringLiteral("5 PDF page turn until painted (next page)"), bench::formatNs(turnMedian),
        bench::formatNs(bareTurnSample.median), QString::number(turnMedian / bareTurnSample.median, 'f', 2),
        QStringLiteral("< 16.7 ms"),
        turnMedian < frameNs && turnWorst < frameNs ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(QStringLiteral("board page turns: median %1, slowest %2, %3 turns; baseline: a bare render, "
                                      "which a turn cost on the GUI thread before")
                           .arg(bench::formatNs(turnMedian), bench::formatNs(turnWorst))
                           .arg(turns.size()));
    bench::printDetail(QStringLiteral("our render of a page with the document open: %1 (%2 of the bare render)")
                           .arg(bench::formatNs(oursTurnSample.median))
                           .arg(QString::number(turnRatio, 'f', 2)));
    bench::printDetail(bench::describe(QStringLiteral("MaterialDoc open + renderPage"), oursOpenSample));
    bench::printDetail(bench::describe(QStringLiteral("bare Poppler load + renderToImage"), bareOpenSample));
    bench::printDetail(bench::describe(QStringLiteral("MaterialDoc renderPage"), oursTurnSample));
    bench::printDetail(bench::describe(QStringLiteral("bare Poppler renderToImage"), bareTurnSample));
    return 0;
}
