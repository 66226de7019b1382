// Whiteboard: the cost of a repaint of a 1280x720 page when a stroke arrives, with 10, 1,000 and
// 10,000 strokes already on the page. It must not grow with the strokes already drawn. Then, with
// 10,000 strokes on the page: a member's stroke taken back, and a turn to the next page and back,
// each until the board is painted; and erasing one member's strokes at 10,000 and 80,000 strokes.

#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "bench/LessonPdf.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <algorithm>

#include <map>
#include <vector>

namespace {

DrawCurveUnit *randomStroke(QRandomGenerator &random, const QSize &page, const QString &owner = QStringLiteral("7"))
{
    auto *unit = new DrawCurveUnit(4, QColor::fromHsv(random.bounded(360), 220, 220), owner, false);
    QPoint p(random.bounded(page.width()), random.bounded(page.height()));
    unit->begin(p.x(), p.y(), page.width(), page.height());
    for (int i = 0; i < 30; ++i) {
        p += QPoint(random.bounded(-12, 12), random.bounded(-12, 12));
        p = QPoint(qBound(0, p.x(), page.width()), qBound(0, p.y(), page.height()));
        unit->addPoint(p.x(), p.y(), page.width(), page.height());
    }
    return unit;
}

// The board paints a page of many strokes over several event-loop turns: the figures are of a page shown whole.
void paintWhole(WidgetWhiteBoard &board)
{
    board.repaint();
    bench::waitFor([&board] { return !board.isPaintPending(); });
}

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), false, QStringLiteral("7"));

    const QString path = host.homePath() + QStringLiteral("/lesson.pdf");
    if (!bench::writeLessonPdf(path, 3, QSizeF(1280, 720))) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }

    const int runs = options.smoke ? 5 : 200;
    const int warmup = options.smoke ? 1 : 20;
    QRandomGenerator random(20261214);
    // The smoke run only shows that the board paints: a tenth of the strokes.
    const int scale = options.smoke ? 10 : 1;
    const std::vector<int> counts {10, 1000 / scale, 10000 / scale};
    std::map<int, bench::Sample> strokeRepaint;
    std::map<int, bench::Sample> plainRepaint;
    QSize pageSize;
    for (int strokes : counts) {
        WidgetWhiteBoard board(nullptr, false);
        board.resize(1280, 720);
        board.show();
        QCoreApplication::processEvents();
        if (!board.openMaterialFile(path)) {
            std::fprintf(stderr, "the board cannot open the sample PDF\n");
            return 1;
        }
        pageSize = board.pageImageSize();
        for (int i = 0; i < strokes; ++i)
            board.addUnit(0, randomStroke(random, pageSize));
        paintWhole(board);
        // A stroke arrives and the board shows it.
        strokeRepaint[strokes] = bench::measure(
            [&] {
                board.addUnit(0, randomStroke(random, pageSize));
                board.repaint();
            },
            warmup, runs);
        // A repaint with nothing new, as when a window above it moves.
        plainRepaint[strokes] = bench::measure([&] { board.repaint(); }, warmup, runs);
    }

    // Undo and page return on a page with the most strokes.
    bench::Sample undo;
    bench::Sample pageReturn;
    {
        WidgetWhiteBoard board(nullptr, false);
        board.resize(1280, 720);
        board.show();
        QCoreApplication::processEvents();
        if (!board.openMaterialFile(path))
            return 1;
        for (int i = 0; i < counts.back(); ++i)
            board.addUnit(0, randomStroke(random, pageSize, i % 2 ? QStringLiteral("7") : QStringLiteral("8")));
        paintWhole(board);
        const int fewRuns = options.smoke ? 2 : 40;
        // The member draws a stroke and takes it back; the time counts the stroke's arrival too.
        undo = bench::measure(
            [&] {
                board.addUnit(0, randomStroke(random, pageSize, QStringLiteral("8")));
                board.repaint();
                board.removeLastStroke(QStringLiteral("8"), 0);
                board.repaint();
            },
            2, fewRuns);
        pageReturn = bench::measure(
            [&] {
                board.gotoPage(1, board.scalePercent());
                board.repaint();
                board.gotoPage(0, board.scalePercent());
                board.repaint();
            },
            2, fewRuns);
    }

    // Erasing one member's strokes, half of the page's: the list work, before the repaint.
    // The two sizes take turns, so that what else the machine does meets both alike.
    const std::vector<int> eraseCounts {10000 / scale, 80000 / scale};
    std::map<int, std::vector<double>> eraseRuns;
    for (int run = 0; run < (options.smoke ? 1 : 9); ++run) {
        for (int strokes : eraseCounts) {
            WidgetWhiteBoard board(nullptr, false);
            for (int i = 0; i < strokes; ++i)
                board.addUnit(
                    0, randomStroke(random, QSize(1280, 720), i % 2 ? QStringLiteral("7") : QStringLiteral("8")));
            QElapsedTimer timer;
            timer.start();
            board.clearUserUnits(QStringLiteral("8"), 0);
            eraseRuns[strokes].push_back(double(timer.nsecsElapsed()));
        }
    }
    std::map<int, double> eraseNs;
    for (auto &[strokes, times] : eraseRuns) {
        std::sort(times.begin(), times.end());
        eraseNs[strokes] = times[times.size() / 2];
    }

    const double frameNs = 1e9 / 60.0;
    const bench::Sample &few = strokeRepaint[10];
    const bench::Sample &many = strokeRepaint[counts.back()];
    const double ratio = many.median / few.median;
    const bool met = ratio <= 1.5 && many.median < frameNs;
    bench::printRow(QStringLiteral("4 Whiteboard repaint, %1 vs 10 strokes (%2x%3)")
                        .arg(counts.back())
                        .arg(pageSize.width())
                        .arg(pageSize.height()),
        bench::formatNs(many.median), bench::formatNs(few.median), QString::number(ratio, 'f', 2),
        QStringLiteral("<= 1.50 and < 16.7 ms"), met ? QStringLiteral("yes") : QStringLiteral("no"));
    const double undoGoal = 50e6;
    bench::printRow(QStringLiteral("4 Whiteboard undo, %1 strokes (stroke added and taken back)").arg(counts.back()),
        bench::formatNs(undo.median), bench::formatNs(undoGoal), QString::number(undo.median / undoGoal, 'f', 2),
        QStringLiteral("<= 50 ms"), undo.median <= undoGoal ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printRow(QStringLiteral("4 Whiteboard page away and back, %1 strokes").arg(counts.back()),
        bench::formatNs(pageReturn.median), bench::formatNs(undoGoal),
        QString::number(pageReturn.median / undoGoal, 'f', 2), QStringLiteral("<= 50 ms"),
        pageReturn.median <= undoGoal ? QStringLiteral("yes") : QStringLiteral("no"));
    // Linear: the cost per stroke at eight times the strokes stays near the cost at the fewer.
    const double perFew = eraseNs[eraseCounts.front()] / eraseCounts.front();
    const double perMany = eraseNs[eraseCounts.back()] / eraseCounts.back();
    const double eraseRatio = perMany / perFew;
    bench::printRow(QStringLiteral("4 Whiteboard erase a member, per stroke at %1 vs %2")
                        .arg(eraseCounts.back())
                        .arg(eraseCounts.front()),
        bench::formatNs(perMany), bench::formatNs(perFew), QString::number(eraseRatio, 'f', 2),
        QStringLiteral("<= 1.50 (linear)"), eraseRatio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(bench::describe(QStringLiteral("undo with %1 strokes").arg(counts.back()), undo));
    bench::printDetail(
        bench::describe(QStringLiteral("page away and back with %1 strokes").arg(counts.back()), pageReturn));
    for (int strokes : eraseCounts)
        bench::printDetail(QStringLiteral("erase one member's half of %1 strokes: %2")
                               .arg(strokes)
                               .arg(bench::formatNs(eraseNs[strokes])));
    for (int strokes : counts) {
        bench::printDetail(bench::describe(
            QStringLiteral("new stroke and repaint, %1 strokes on the page").arg(strokes), strokeRepaint[strokes]));
        bench::printDetail(bench::describe(
            QStringLiteral("repaint alone, %1 strokes on the page").arg(strokes), plainRepaint[strokes]));
    }
    return 0;
}
