// Chat strip: the cost of one new row, from the append until the strip is laid out and painted,
// with no row yet and with 5,000 rows already received. It must not grow with the rows before.

#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "chat/WidgetChatDisplay.h"
#include "chat/WidgetChatItem.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();

    const int total = options.smoke ? 500 : 5000;
    const int sample = options.smoke ? 5 : 10;
    // Rows of several strips: the first rows of a strip, and the rows past `total` of the same strip.
    std::vector<double> firstRows;
    std::vector<double> lateRows;
    for (int strip = 0; strip < (options.smoke ? 1 : 3); ++strip) {
        QWidget window;
        window.resize(1280, 720);
        auto *display = new WidgetChatDisplay(&window);
        display->adjustWidth(1260);
        window.show();
        display->show();
        QCoreApplication::processEvents();
        auto addRow = [display](int index) {
            auto *row = new WidgetChatItem;
            row->bindData(QStringLiteral("Mia: line %1").arg(index), 3, QString(), QString());
            display->addItem(row);
            QCoreApplication::processEvents();
            // As the event loop would: the dropped row goes (processEvents alone keeps it).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            display->repaint();
        };
        for (int i = 0; i < total + sample; ++i) {
            QElapsedTimer timer;
            timer.start();
            addRow(i);
            const double ns = double(timer.nsecsElapsed());
            if (i < sample)
                firstRows.push_back(ns);
            else if (i >= total)
                lateRows.push_back(ns);
        }
    }
    const double first = median(firstRows);
    const double late = median(lateRows);
    const double ratio = late / first;
    bench::printRow(QStringLiteral("Chat strip new row, at %1 rows vs the first").arg(total), bench::formatNs(late),
        bench::formatNs(first), QString::number(ratio, 'f', 2), QStringLiteral("<= 1.50"),
        ratio <= 1.5 ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(
        QStringLiteral("chat strip: a new row %1 among the first %2 rows, %3 after %4 rows (%5 rows each)")
            .arg(bench::formatNs(first))
            .arg(sample)
            .arg(bench::formatNs(late))
            .arg(total)
            .arg(firstRows.size()));
    return 0;
}
