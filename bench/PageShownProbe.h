// What both web page benchmarks' child programs share: the moment a page is on screen (loaded and its
// colour in the view's pixels) and the longest the GUI thread went without an event-loop turn meanwhile.
#pragma once

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace bench {

// The page both programs load: one colour over the whole view, so a grab shows when it is drawn.
inline QColor pageColour()
{
    return QColor(0x2a, 0x6f, 0x97);
}

inline QByteArray pageHtml()
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title></head>"
           "<body style=\"margin:0;background:#2a6f97;color:#fff\"><h1>A page</h1></body></html>";
}

// Runs open() on the first event-loop turn, then watches until find() gives a widget whose centre
// shows the page's colour; prints "shown <ms> stall <ms>" and quits. Gives up after 30 s.
inline int runPageShownProbe(
    QApplication &app, const std::function<void()> &open, const std::function<QWidget *()> &find)
{
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 longestStall = 0;
    bool done = false;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = qMax(longestStall, now - lastTurn);
        lastTurn = now;
        if (done)
            return;
        if (now > 30000) {
            std::printf("timeout\n");
            done = true;
            app.quit();
            return;
        }
        QWidget *view = find();
        if (!view || !view->isVisible() || view->width() < 10)
            return;
        const QImage picture = view->grab().toImage();
        const QColor centre = picture.pixelColor(picture.rect().center());
        if (qAbs(centre.red() - pageColour().red()) + qAbs(centre.green() - pageColour().green())
                + qAbs(centre.blue() - pageColour().blue())
            < 12) {
            done = true;
            std::printf("shown %lld stall %lld\n", static_cast<long long>(now), static_cast<long long>(longestStall));
            std::fflush(stdout);
            app.quit();
        }
    });
    QTimer::singleShot(0, &app, [&] {
        clock.start();
        open();
        lastTurn = clock.elapsed();
        longestStall = lastTurn;
        heartbeat.start(10);
    });
    return app.exec();
}

} // namespace bench
