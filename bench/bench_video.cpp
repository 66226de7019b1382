// Video frames: an I420 frame through the frame observer and the hand-off into the image the video
// view paints, against a bare libyuv conversion of the same frame; and twelve 320x240 tiles at
// 15 fps, as CPU time per second of video.

#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "classroom/WidgetVideo.h"
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "rtc/AgoraFrameObserver.h"

#include <QApplication>
#include <QGridLayout>
#include <QWidget>

#include <libyuv.h>

#include <memory>
#include <vector>

namespace {

// One I420 frame in memory, as an engine hands it to the observer.
struct Frame
{
    int width = 0;
    int height = 0;
    // The planes have no row padding, so a plane's stride is its width. Keep u declared before v:
    // members are initialised in declaration order and v takes its size from u.
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;

    Frame(int w, int h, uint32_t uid)
        : width(w)
        , height(h)
        , y(size_t(w) * size_t(h))
        , u(size_t(synthrtc::chromaWidth(w)) * size_t(synthrtc::chromaHeight(h)))
        , v(u.size())
    {
        // The planes are written through raw pointers into the vectors, which therefore must have
        // their full size before this point.
        synthrtc::I420Planes planes;
        planes.y = y.data();
        planes.u = u.data();
        planes.v = v.data();
        planes.strideY = w;
        planes.strideU = synthrtc::chromaWidth(w);
        planes.strideV = synthrtc::chromaWidth(w);
        synthrtc::fillPattern(planes, w, h, uid, 1);
    }

    // Lends the planes without copying them: the returned struct points into this Frame's vectors,
    // so the Frame must outlive each use of it.
    agora::media::IVideoFrameObserver::VideoFrame agoraFrame()
    {
        agora::media::IVideoFrameObserver::VideoFrame f;
        f.width = width;
        f.height = height;
        f.yStride = width;
        f.uStride = synthrtc::chromaWidth(width);
        f.vStride = synthrtc::chromaWidth(width);
        f.yBuffer = y.data();
        f.uBuffer = u.data();
        f.vBuffer = v.data();
        return f;
    }
};

struct FrameRow
{
    const char *name;
    int width;
    int height;
};

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), true, QStringLiteral("42"));

    const int runs = options.smoke ? 5 : 300;
    const int warmup = options.smoke ? 1 : 30;
    AgoraFrameObserver observer;

    for (const FrameRow &row : {FrameRow {"1280x720", 1280, 720}, FrameRow {"320x240", 320, 240}}) {
        Frame frame(row.width, row.height, 7);
        WidgetVideo view; // not shown: the paint itself is the twelve-tile figure below
        view.resize(row.width, row.height); // as large as the frame, which is then converted whole
        // The id must be the one passed to onRenderVideoFrame below, as it ties the frames to this
        // view.
        observer.setView(7, &view);
        qint64 shown = 0;
        const auto ours = [&] {
            auto f = frame.agoraFrame();
            observer.onRenderVideoFrame(7, f);
            // The queued hand-off reaching the view's setVideoImage.
            QCoreApplication::sendPostedEvents();
            ++shown;
        };
        // Allocated once outside the timed lambda, so the baseline pays for conversion alone. ARGB
        // takes four bytes a pixel: 1280x720 needs 3,686,400 bytes.
        std::vector<uint8_t> argb(size_t(row.width) * size_t(row.height) * 4);
        const auto bare = [&] {
            // The target stride is in bytes, not pixels: 1280 * 4 = 5120 for the larger frame.
            libyuv::I420ToARGB(frame.y.data(), row.width, frame.u.data(), synthrtc::chromaWidth(row.width),
                frame.v.data(), synthrtc::chromaWidth(row.width), argb.data(), row.width * 4, row.width, row.height);
        };
        bench::Sample oursSample;
        bench::Sample bareSample;
        bench::measurePair(ours, bare, warmup, runs, &oursSample, &bareSample);
        // The view is destroyed at the end of this pass while the observer lives on, so it is
        // detached first.
        observer.setView(7, nullptr);
        // The verdict uses the unrounded ratio: 1.204 prints as 1.20 and still reads "no".
        const double ratio = oursSample.median / bareSample.median;
        bench::printRow(QStringLiteral("2 Video frame %1 (per frame)").arg(QLatin1String(row.name)),
            bench::formatNs(oursSample.median), bench::formatNs(bareSample.median), QString::number(ratio, 'f', 2),
            QStringLiteral("<= 1.20"), ratio <= 1.2 ? QStringLiteral("yes") : QStringLiteral("no"));
        bench::printDetail(
            bench::describe(QStringLiteral("observer and hand-off, %1").arg(QLatin1String(row.name)), oursSample));
        bench::printDetail(
            bench::describe(QStringLiteral("bare libyuv::I420ToARGB, %1").arg(QLatin1String(row.name)), bareSample));
    }

    // Twelve tiles, as the tile list shows a full class: every tick of 1/15 s brings one frame per
    // tile, then the window paints. Time is counted in ticks, not waited for.
    const int tiles = 12;
    const int fps = 15;
    const int seconds = options.smoke ? 1 : 20;
    QWidget window;
    auto *grid = new QGridLayout(&window);
    std::vector<WidgetVideo *> views;
    std::vector<std::unique_ptr<Frame>> frames;
    for (int i = 0; i < tiles; ++i) {
        // The window owns the tiles as their parent; the vector only lists them.
        auto *view = new WidgetVideo(&window);
        view->setFixedSize(240, 180);
        // Three rows of four: tile 7 lands in row 1, column 3.
        grid->addWidget(view, i / 4, i % 4);
        views.push_back(view);
        frames.push_back(std::make_unique<Frame>(320, 240, uint32_t(100 + i)));
        // Tiles take ids 100 to 111, and tick() uses the same sum to address them.
        observer.setView(unsigned(100 + i), view);
    }
    window.show();
    QCoreApplication::processEvents();
    // All twelve frames go in before one flush and one paint. repaint() paints synchronously, so
    // the painting falls inside the measured time instead of waiting for a later event-loop turn.
    const auto tick = [&] {
        for (int i = 0; i < tiles; ++i) {
            auto f = frames[size_t(i)]->agoraFrame();
            observer.onRenderVideoFrame(unsigned(100 + i), f);
        }
        QCoreApplication::sendPostedEvents();
        window.repaint();
    };
    // One second of video runs unmeasured first, so first-use costs stay out of the figure.
    for (int i = 0; i < fps; ++i)
        tick();
    const qint64 cpuStart = bench::processCpuNs();
    for (int i = 0; i < seconds * fps; ++i)
        tick();
    // Dividing by the seconds of video, not by elapsed time, gives the load at real speed: 2e9 ns
    // spent on 20 s is 1e8 ns per second.
    const double oursCpuPerSecond = double(bench::processCpuNs() - cpuStart) / seconds;

    std::vector<uint8_t> argb(320 * 240 * 4);
    const qint64 bareStart = bench::processCpuNs();
    // As many conversions as the tiles received, 20 * 15 * 12 = 3600 in a full run, cycling
    // through the same twelve frames.
    for (int i = 0; i < seconds * fps * tiles; ++i) {
        const Frame &f = *frames[size_t(i % tiles)];
        libyuv::I420ToARGB(f.y.data(), 320, f.u.data(), 160, f.v.data(), 160, argb.data(), 320 * 4, 320, 240);
    }
    const double bareCpuPerSecond = double(bench::processCpuNs() - bareStart) / seconds;
    // Detached while the tiles still exist; the window deletes them when main returns.
    for (int i = 0; i < tiles; ++i)
        observer.setView(unsigned(100 + i), nullptr);

    // Nanoseconds of CPU per second of video as a share of one core: 1e8 gives 10.0%. Work on
    // several threads can exceed 100%.
    const auto percent = [](double ns) { return QStringLiteral("%1% of a core").arg(ns / 1e9 * 100, 0, 'f', 1); };
    // This row has no goal and no verdict, since our side includes hand-off and painting and the
    // baseline only conversion.
    bench::printRow(QStringLiteral("2 Video 12 tiles 320x240 @15 fps (CPU per s)"),
        QStringLiteral("%1 (%2)").arg(bench::formatNs(oursCpuPerSecond), percent(oursCpuPerSecond)),
        QStringLiteral("%1 (conversion only)").arg(bench::formatNs(bareCpuPerSecond)),
        QString::number(oursCpuPerSecond / bareCpuPerSecond, 'f', 2), QStringLiteral("figure"), QStringLiteral("-"));
    bench::printDetail(QStringLiteral("twelve tiles: %1 s of video (%2 frames) converted, handed over and painted")
                           .arg(seconds)
                           .arg(seconds * fps * tiles));
    // A missed goal shows only in the printed rows; the exit code stays 0.
    return 0;
}
