// Whiteboard: the cost of a repaint of a 1280x720 page when a stroke arrives, with 10, 1,000 and
// 10,000 strokes already on the page. It must not grow with the strokes already drawn. Then, with
// 10,000 strokes on the page: a member's stroke taken back, and a turn to the next page and back,
// each until the board is painted; and erasing one member's strokes at 10,000 and 80,000 strokes.
// Then the teacher's board as the class keeps it (a kept board following it): one removal on a board of 10,000
// and of 1,000,000 points, and the GUI thread's longest stall while a board of 100,000, 1,000,000 and 5,000,000
// points is drawn, taken back from, left and restored, beside what the whole rewrite of the kept board cost there.

#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "bench/BoardBench.h"
#include "bench/LessonPdf.h"
#include "bench/OldBoardKeeper.h"
#include "core/WorkThread.h"
#include "whiteboard/BoardKeeper.h"
#include "whiteboard/BoardManifest.h"
#include "whiteboard/BoardUnits.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTimer>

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

using bench::handStroke;
using bench::StallWatch;

void drainWorkThread()
{
    auto done = std::make_shared<QSemaphore>();
    if (WorkThread::instance()->post([done] { done->release(); }))
        done->acquire();
}

int restoreKept(BoardKeeper &keeper, BoardCanvas &board)
{
    QSignalSpy restored(&keeper, &BoardKeeper::restored);
    keeper.restore(&board.board(), QStringLiteral("pdf"), QString());
    bench::waitFor([&restored] { return !restored.isEmpty(); }, 600000);
    return restored.isEmpty() ? -1 : restored.first().at(1).toInt();
}

// A board of the lesson PDF's size (not shown: what is measured is the keeping).
std::unique_ptr<WidgetWhiteBoard> lessonBoard(const QString &pdf, bool shown)
{
    auto board = std::make_unique<WidgetWhiteBoard>(nullptr, false);
    board->resize(1280, 720);
    if (shown) {
        board->show();
        QCoreApplication::processEvents();
    }
    if (!board->openMaterialFile(pdf))
        return nullptr;
    return board;
}

struct KeptStall
{
    qint64 points = 0;
    qint64 longestNs = 0;
    qint64 oldWriteNs = 0;
    qint64 oldUndoNs = 0;
    int restored = 0;
    int units = 0;
};

// The class's board of `points` points in strokes of 5,000 drawn by ten members on as many pages as their page
// allowances take, a member's 100 strokes drawn and taken back, the class left and entered again: the GUI thread's
// longest stall through it all with the kept board following, and what the old keeper's whole rewrite and its page
// rebuild on an undo cost on the same board.
KeptStall keptBoardStall(const QString &pdf, const QString &folder, qint64 points, QRandomGenerator &random)
{
    KeptStall result;
    result.points = points;
    const QString path = folder + QStringLiteral("/50001-9001-%1.json").arg(points);
    BoardKeeper::Allowance allowance;
    allowance.members = 11;
    const int strokePoints = 5000;
    const int strokes = int(points / strokePoints);
    const int perPage = int(10 * StrokeAllowance::kPagePoints / strokePoints);
    result.units = strokes;
    std::vector<DrawCurveUnit *> units;
    units.reserve(strokes);
    const QSize page(1280, 720);
    for (int i = 0; i < strokes; ++i)
        units.push_back(handStroke(random, page, QString::number(1 + i % 10), strokePoints));
    {
        auto board = lessonBoard(pdf, false);
        // The board the class is entered again on (opening its PDF is not the keeper's).
        auto again = lessonBoard(pdf, false);
        if (!board || !again)
            return result;
        StallWatch watch;
        {
            BoardKeeper keeper(path, QStringLiteral("50001"), allowance);
            restoreKept(keeper, *board);
            // The strokes arrive a few an event-loop turn, as a class's do.
            size_t next = 0;
            bench::waitFor(
                [&] {
                    for (int i = 0; i < 5 && next < units.size(); ++i, ++next)
                        board->board().addUnit(int(next) / perPage, units[next]);
                    return next >= units.size();
                },
                600000);
            int pairs = 0;
            bench::waitFor(
                [&] {
                    board->board().addUnit(0, handStroke(random, page, QStringLiteral("11"), 10));
                    board->board().removeLastStroke(QStringLiteral("11"), 0);
                    return ++pairs >= 100;
                },
                600000);
            bench::waitFor([] { return false; }, 2 * BoardKeeper::kWriteDelayMs);
        }
        // The class is left and entered again: the rewrite runs meanwhile on the work thread.
        {
            BoardKeeper keeper(path, QStringLiteral("50001"), allowance);
            result.restored = restoreKept(keeper, *again);
            bench::waitFor([] { return false; }, 2 * BoardKeeper::kWriteDelayMs);
        }
        drainWorkThread();
        result.longestNs = watch.longestNs();
        // The same board under the old keeper: the page rebuilt at an undo, and the whole board written.
        bench::OldBoardKeeper old(folder + QStringLiteral("/old-%1.json").arg(points), QStringLiteral("50001"));
        old.follow(again.get());
        again->board().addUnit(0, handStroke(random, page, QStringLiteral("11"), 10));
        QElapsedTimer undo;
        undo.start();
        again->board().removeLastStroke(QStringLiteral("11"), 0);
        result.oldUndoNs = undo.nsecsElapsed();
        // Every page as the old keeper held it.
        for (int p = 1; p * perPage < strokes; ++p) {
            again->board().addUnit(p, handStroke(random, page, QStringLiteral("11"), 10));
            again->board().removeLastStroke(QStringLiteral("11"), p);
        }
        result.oldWriteNs = old.writeNow();
    }
    QFile::remove(path);
    return result;
}

struct RemovalsStall
{
    qint64 longestNs = 0;
    qint64 atOnceNs = 0;
    bool whole = false;
};

// A kept board whose memory of removals is at its bound (one member's undos of invented serials on every page a
// board remembers, as many ranges each as it keeps), entered again: the GUI thread's longest stall while the keeper
// gives it back, beside the same memory handed to a board at once.
RemovalsStall keptRemovalsStall(const QString &pdf, const QString &folder, int pages, int ranges)
{
    RemovalsStall result;
    const QString path = folder + QStringLiteral("/50001-9001-removals.json");
    SerialRanges serials;
    for (int i = 0; i < ranges; ++i)
        serials.add(1000 + 3 * quint64(i));
    const QString text = BoardManifest::rangesText(AuthorRanges {{QStringLiteral("1001"), serials}});
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return result;
        file.write("{\"version\":2,\"class\":\"50001\"}\n");
        for (int page = 0; page < pages; ++page) {
            file.write(QStringLiteral("{\"board\":\"pdf\",\"material\":\"\",\"op\":\"removed\",\"page\":%1,"
                                      "\"removed\":\"%2\"}\n")
                           .arg(page)
                           .arg(text)
                           .toLatin1());
        }
    }
    auto board = lessonBoard(pdf, false);
    auto atOnce = lessonBoard(pdf, false);
    if (!board || !atOnce)
        return result;
    {
        BoardKeeper keeper(path, QStringLiteral("50001"));
        StallWatch watch;
        restoreKept(keeper, *board);
        result.longestNs = watch.longestNs();
        result.whole = board->board().removedIds(pages - 1).value(QStringLiteral("1001")).rangeCount() == ranges;
    }
    drainWorkThread();
    QElapsedTimer timer;
    timer.start();
    for (int page = 0; page < pages; ++page)
        atOnce->board().rememberRemoved(page, AuthorRanges {{QStringLiteral("1001"), serials}});
    result.atOnceNs = timer.nsecsElapsed();
    QFile::remove(path);
    return result;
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
            board.board().addUnit(0, randomStroke(random, pageSize));
        paintWhole(board);
        // A stroke arrives and the board shows it.
        strokeRepaint[strokes] = bench::measure(
            [&] {
                board.board().addUnit(0, randomStroke(random, pageSize));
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
            board.board().addUnit(0, randomStroke(random, pageSize, i % 2 ? QStringLiteral("7") : QStringLiteral("8")));
        paintWhole(board);
        const int fewRuns = options.smoke ? 2 : 40;
        // The member draws a stroke and takes it back; the time counts the stroke's arrival too.
        undo = bench::measure(
            [&] {
                board.board().addUnit(0, randomStroke(random, pageSize, QStringLiteral("8")));
                board.repaint();
                board.board().removeLastStroke(QStringLiteral("8"), 0);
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
                board.board().addUnit(
                    0, randomStroke(random, QSize(1280, 720), i % 2 ? QStringLiteral("7") : QStringLiteral("8")));
            QElapsedTimer timer;
            timer.start();
            board.board().clearUserUnits(QStringLiteral("8"), 0);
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
    // ---- the teacher's board as the class keeps it ----
    WorkThread::instance()->start();
    const QString keptFolder = host.homePath() + QStringLiteral("/boards");
    QDir().mkpath(keptFolder);

    // One removal: a member's short stroke taken back on a shown board of 10,000 and of 1,000,000 points, the
    // kept board following each. The two boards take turns, so that what else the machine does meets both alike.
    const std::vector<qint64> removalSizes {10000, options.smoke ? 100000 : 1000000};
    std::vector<std::unique_ptr<WidgetWhiteBoard>> removalBoards;
    std::vector<std::unique_ptr<BoardKeeper>> removalKeepers;
    for (const qint64 points : removalSizes) {
        auto board = lessonBoard(path, true);
        if (!board)
            return 1;
        auto keeper = std::make_unique<BoardKeeper>(
            keptFolder + QStringLiteral("/removal-%1.json").arg(points), QStringLiteral("50001"));
        restoreKept(*keeper, *board);
        // Five members' strokes of the most points a stroke holds, as a hand draws them.
        for (qint64 drawn = 0; drawn + 4999 <= points; drawn += 4999)
            board->board().addUnit(0, handStroke(random, pageSize, QString::number(1 + drawn / 4999 % 5), 4999));
        paintWhole(*board);
        removalBoards.push_back(std::move(board));
        removalKeepers.push_back(std::move(keeper));
    }
    std::vector<std::vector<double>> removalNs(removalSizes.size());
    std::vector<std::vector<double>> removalPaintNs(removalSizes.size());
    for (int run = 0; run < (options.smoke ? 5 : 300); ++run) {
        for (size_t i = 0; i < removalSizes.size(); ++i) {
            WidgetWhiteBoard &board = *removalBoards[i];
            board.board().addUnit(0, handStroke(random, pageSize, QStringLiteral("8"), 10));
            paintWhole(board);
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            board.board().removeLastStroke(QStringLiteral("8"), 0);
            removalNs[i].push_back(double(timer.nsecsElapsed()));
            timer.restart();
            paintWhole(board);
            removalPaintNs[i].push_back(double(timer.nsecsElapsed()));
        }
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    const double removalFew = median(removalNs.front());
    const double removalMany = median(removalNs.back());
    const double removalRatio = removalMany / removalFew;
    bench::printRow(QStringLiteral("4 Whiteboard removal (a member's undo, kept board following), %1 vs %2 points")
                        .arg(removalSizes.back())
                        .arg(removalSizes.front()),
        bench::formatNs(removalMany), bench::formatNs(removalFew), QString::number(removalRatio, 'f', 2),
        QStringLiteral("<= 1.50"),
        options.smoke ? QStringLiteral("-") : (removalRatio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no")));
    for (size_t i = 0; i < removalSizes.size(); ++i) {
        bench::printDetail(QStringLiteral("removal on a board of %1 points: %2 (median of %3), then the area it left "
                                          "painted over at the next paint: %4")
                               .arg(removalSizes[i])
                               .arg(bench::formatNs(median(removalNs[i])))
                               .arg(removalNs[i].size())
                               .arg(bench::formatNs(median(removalPaintNs[i]))));
    }
    removalKeepers.clear();
    removalBoards.clear();
    drainWorkThread();

    // The GUI thread's longest stall from keeping the board, at three sizes, beside the old whole rewrite.
    const std::vector<qint64> keptSizes
        = options.smoke ? std::vector<qint64> {10000, 50000, 100000} : std::vector<qint64> {100000, 1000000, 5000000};
    for (const qint64 points : keptSizes) {
        const KeptStall stall = keptBoardStall(path, keptFolder, points, random);
        const qint64 oldNs = qMax(stall.oldWriteNs, stall.oldUndoNs);
        const bool met = stall.longestNs < 16000000 && stall.restored == stall.units;
        bench::printRow(QStringLiteral("4 Kept board: longest GUI-thread stall at %1 points (draw, undo, leave, "
                                       "restore) vs the old whole rewrite")
                            .arg(points),
            bench::formatNs(double(stall.longestNs)), bench::formatNs(double(oldNs)),
            QString::number(double(stall.longestNs) / double(oldNs), 'f', 3), QStringLiteral("< 16 ms"),
            options.smoke ? QStringLiteral("-") : (met ? QStringLiteral("yes") : QStringLiteral("no")));
        bench::printDetail(QStringLiteral("kept board of %1 points (%2 strokes): longest GUI-thread stall %3, %4 "
                                          "units restored; the old keeper on the same board: whole write %5, an "
                                          "undo's page rebuild %6")
                               .arg(points)
                               .arg(stall.units)
                               .arg(bench::formatNs(double(stall.longestNs)))
                               .arg(stall.restored)
                               .arg(bench::formatNs(double(stall.oldWriteNs)))
                               .arg(bench::formatNs(double(stall.oldUndoNs))));
    }
    // The memory of removals at its bound, given back a slice at a time.
    const int removalPages = options.smoke ? 64 : BoardUnits::kMostRemovalPages;
    const RemovalsStall removals = keptRemovalsStall(path, keptFolder, removalPages, BoardUnits::kMostRemovalRanges);
    bench::printRow(QStringLiteral("4 Kept board: longest GUI-thread stall restoring a memory of removals of %1 pages "
                                   "of %2 ranges vs all of it at once")
                        .arg(removalPages)
                        .arg(BoardUnits::kMostRemovalRanges),
        bench::formatNs(double(removals.longestNs)), bench::formatNs(double(removals.atOnceNs)),
        QString::number(double(removals.longestNs) / double(qMax<qint64>(1, removals.atOnceNs)), 'f', 3),
        QStringLiteral("< 16 ms"),
        options.smoke
            ? QStringLiteral("-")
            : (removals.longestNs < 16000000 && removals.whole ? QStringLiteral("yes") : QStringLiteral("no")));
    WorkThread::instance()->stop();
    return 0;
}
