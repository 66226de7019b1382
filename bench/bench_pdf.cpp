// PDF page turn: a 20-page lesson PDF on the whiteboard at class size, turned to the next page until
// the board has painted it; against bare Poppler rendering a page at the same size. The goal is a turn
// within one frame.

#include "bench/BenchHarness.h"
#include "bench/LessonPdf.h"
#include "tests/support/TempDataRoot.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <poppler-qt5.h>

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>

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
    // The board as the class window shows it; its page is fitted into it.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *board = new WidgetWhiteBoard(&window, false);
    board->setFixedSize(1280, 720);
    layout->addWidget(board);
    window.show();
    QCoreApplication::processEvents();
    if (!board->openMaterialFile(path) || board->pageCount() != 20) {
        std::fprintf(stderr, "the board cannot open the sample PDF\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const float scale = board->scalePercent();
    const double dpi = 72.0 * double(scale) / 100.0;

    const int runs = options.smoke ? 3 : 60;
    const int warmup = options.smoke ? 1 : 5;

    // Ours: a turn to the next page (as the teacher turns through a lesson), until the board has
    // painted it. Baseline: bare Poppler rendering that page at the same size, which is the part of a
    // turn a page cache filled ahead of time takes off the turn.
    int oursPage = 0;
    QSize shown;
    const auto oursTurn = [&] {
        oursPage = (oursPage + 1) % board->pageCount();
        board->showPage(oursPage);
        board->repaint();
        shown = board->pageImageSize();
    };
    std::unique_ptr<Poppler::Document> bareDoc(Poppler::Document::load(path));
    if (!bareDoc) {
        std::fprintf(stderr, "Poppler cannot open the sample PDF\n");
        return 1;
    }
    bareDoc->setRenderHint(Poppler::Document::Antialiasing, true);
    bareDoc->setRenderHint(Poppler::Document::TextAntialiasing, true);
    int barePage = 0;
    QSize rendered;
    const auto bareRender = [&] {
        barePage = (barePage + 1) % bareDoc->numPages();
        std::unique_ptr<Poppler::Page> p(bareDoc->page(barePage));
        rendered = p->renderToImage(dpi, dpi).size();
    };
    bench::Sample oursSample;
    bench::Sample bareSample;
    bench::measurePair(oursTurn, bareRender, warmup, runs, &oursSample, &bareSample);
    if (board->currentPageIndex() != oursPage || shown.isEmpty() || rendered.isEmpty()) {
        std::fprintf(stderr, "the board did not show page %d\n", oursPage + 1);
        return 1;
    }

    const double frameNs = 1e9 / 60;
    bench::printRow(QStringLiteral("5 PDF page turn until on screen (%1x%2)").arg(shown.width()).arg(shown.height()),
        bench::formatNs(oursSample.median), bench::formatNs(bareSample.median),
        QString::number(oursSample.median / bareSample.median, 'f', 2), QStringLiteral("<= 16.7 ms"),
        oursSample.median <= frameNs ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(bench::describe(QStringLiteral("board turn to the next page and repaint"), oursSample));
    bench::printDetail(bench::describe(QStringLiteral("bare Poppler render of a page at %1x%2").arg(rendered.width()).arg(rendered.height()), bareSample));
    return 0;
}
