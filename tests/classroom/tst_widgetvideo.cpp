// The video view by its state: muting, images, the raw-frame crop and flips, first-frame lines,
// and a view deleted while an observer still has it registered.
#include "classroom/WidgetVideo.h"
#include "platform/rtc/agora/IAgoraMediaEngine.h"
#include "rtc/AgoraFrameObserver.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

#include <vector>

namespace {

// Frames are given back through their own release() and not with delete. unique_ptr does not call
// the deleter for a null pointer.
struct FrameDeleter
{
    void operator()(agora::media::IVideoFrame *frame) const { frame->release(); }
};
using FramePtr = std::unique_ptr<agora::media::IVideoFrame, FrameDeleter>;

// The chroma strides are half the width rounded up, so an odd width still covers its last column:
// a width of 5 gives 3. The pixel contents are not set here.
FramePtr makeFrame(int w, int h)
{
    return FramePtr(agora::media::createI420VideoFrame(w, h, w, (w + 1) / 2, (w + 1) / 2));
}

// A frame that reports no size, as a stream does before its first picture.
class EmptyFrame final : public agora::media::IVideoFrame
{
public:
    ~EmptyFrame() override = default;
    // Does nothing, because the test keeps this frame on the stack.
    void release() override { }
    const unsigned char *buffer(PLANE_TYPE) const override { return nullptr; }
    int stride(PLANE_TYPE) const override { return 0; }
    int width() const override { return 0; }
    int height() const override { return 0; }
    int rotation() const override { return 0; }
    int convertFrame(VIDEO_TYPE, int, unsigned char *) const override { return -1; }
};

} // namespace

// Most checks read the view's state and paint nothing. firstFrameLinesOnce is the exception and
// calls grab(), because its log lines are written while painting.
class TestWidgetVideo : public QObject
{
    Q_OBJECT
private slots:
    void mutedKeepsImage()
    {
        WidgetVideo view;
        view.resize(300, 300);
        QImage image(640, 480, QImage::Format_ARGB32);
        // QImage leaves the pixels of a new image uninitialised, and the comparisons below look at
        // the content.
        image.fill(Qt::red);
        view.setVideoImage(image);
        view.setVideoMuted(true);
        QVERIFY(view.isVideoMuted());
        QCOMPARE(view.image(), image);
        view.setVideoMuted(false);
        QVERIFY(!view.isVideoMuted());
        QCOMPARE(view.image(), image); // shown again without a new frame
        // The image path draws the whole image over the whole view: nothing is cropped.
        QCOMPARE(view.rect(), QRect(0, 0, 300, 300));
        QCOMPARE(view.image().rect(), QRect(0, 0, 640, 480));
    }

    // The view holds one input at a time: a frame drops the image, and setting an image drops the
    // frame, even when the image is null.
    void inputsReplaceEachOther()
    {
        WidgetVideo view;
        FramePtr frame = makeFrame(4, 4);
        view.setVideoImage(QImage(2, 2, QImage::Format_ARGB32));
        view.slot_deliverFrame(frame.get(), 0, false);
        QVERIFY(view.image().isNull());
        // The view keeps the very pointer it was given, so the frame has to live as long as it is
        // held. The view lets go of it before the test ends and the frame is released.
        QCOMPARE(view.heldFrame(), frame.get());
        view.setVideoImage(QImage());
        QVERIFY(view.heldFrame() == nullptr);
        view.slot_deliverFrame(frame.get(), 0, false);
        view.slot_video_render_delete();
        QVERIFY(view.heldFrame() == nullptr);
        // Harmless without a renderer hook.
        view.ViewSizeChanged(10, 10);
        view.WidgetDestroyed();
    }

    void rawSourceRect_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<QRect>("source");
        // The square view keeps the full height of 480 and takes a width of 480, centred at (640 -
        // 480) / 2 = 80. In the next row the full width stays and 200 rows are taken from (480 -
        // 200) / 2 = 140.
        QTest::newRow("too wide") << QSize(640, 480) << QSize(300, 300) << true << QRect(80, 0, 480, 480);
        QTest::newRow("too tall") << QSize(640, 480) << QSize(640, 200) << true << QRect(0, 140, 640, 200);
        // The shapes differ here too, but the frame is not larger than the view, so nothing is cut
        // off.
        QTest::newRow("not larger") << QSize(640, 480) << QSize(800, 800) << true << QRect(0, 0, 640, 480);
        QTest::newRow("crop off") << QSize(640, 480) << QSize(300, 300) << false << QRect(0, 0, 640, 480);
        QTest::newRow("same aspect") << QSize(640, 480) << QSize(320, 240) << true << QRect(0, 0, 640, 480);
        // An empty view has no aspect ratio to crop to, so the whole frame is returned.
        QTest::newRow("empty view") << QSize(640, 480) << QSize(0, 0) << true << QRect(0, 0, 640, 480);
    }
    void rawSourceRect()
    {
        QFETCH(QSize, frame);
        QFETCH(QSize, viewSize);
        QFETCH(bool, crop);
        QFETCH(QRect, source);
        QCOMPARE(WidgetVideo::rawSourceRect(frame, viewSize, crop), source);
    }

    // A half turn equals a flip in both directions. Mirroring adds one more left-right flip, which
    // cancels the first, so 180 mirrored leaves the top-bottom flip alone. At 0 and 90 degrees the
    // mirror is the one source of a flip.
    void rawOrientation_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("leftRight");
        QTest::addColumn<bool>("topBottom");
        QTest::newRow("180 mirrored") << 180 << true << false << true;
        QTest::newRow("180") << 180 << false << true << true;
        QTest::newRow("90 mirrored") << 90 << true << true << false;
        QTest::newRow("90") << 90 << false << false << false;
        QTest::newRow("0 mirrored") << 0 << true << true << false;
    }
    void rawOrientation()
    {
        QFETCH(int, rotation);
        QFETCH(bool, mirrored);
        QFETCH(bool, leftRight);
        QFETCH(bool, topBottom);
        const WidgetVideo::Orientation o = WidgetVideo::rawOrientation(rotation, mirrored);
        QCOMPARE(o.flipLeftRight, leftRight);
        QCOMPARE(o.flipTopBottom, topBottom);
    }

    void firstFrameLinesOnce()
    {
        WidgetVideo view;
        view.resize(300, 300);
        view.setUid(QStringLiteral("Ann-1234"));
        pelto::test::MessageCapture capture;
        EmptyFrame empty;
        view.slot_deliverFrame(&empty, 0, true);
        view.grab(); // a frame of no size leaves the flag set
        FramePtr frame = makeFrame(64, 48);
        view.slot_deliverFrame(frame.get(), 180, true);
        // grab() paints the view without showing it on screen. The first call writes the lines for
        // this frame, and the second must not write them again.
        view.grab();
        view.grab();
        QCOMPARE(capture.messages(QtInfoMsg)
                     .filter(QStringLiteral("The first frame image 's width:64, height:48 id:Ann-1234"))
                     .size(),
            1);
        QCOMPARE(capture.messages(QtInfoMsg).filter(QStringLiteral("Widget window's width:300, height:300")).size(), 1);
        QCOMPARE(
            capture.messages(QtInfoMsg)
                .filter(QStringLiteral("Frame data uid:Ann-1234 rotation:180, bFlipHorizontal:1 bFlipHorizontal:1"))
                .size(),
            1);
    }

    // One thread keeps delivering frames for uid 6 while the main thread creates, registers and
    // deletes views under the same uid. The many rounds give a deletion the chance to fall in the
    // middle of a delivery.
    void deletedWhileRegistered()
    {
        AgoraFrameObserver observer;
        // A 4 by 4 picture needs 16 luma bytes and 2 by 2 = 4 bytes for each chroma plane. The
        // buffers must outlive the feeder thread, which reads them until it has been waited for.
        std::vector<uint8_t> y(16, 80), u(4, 90), v(4, 240);
        agora::media::IVideoFrameObserver::VideoFrame frame;
        frame.width = 4;
        frame.height = 4;
        frame.yStride = 4;
        frame.uStride = 2;
        frame.vStride = 2;
        frame.yBuffer = y.data();
        frame.uBuffer = u.data();
        frame.vBuffer = v.data();
        QAtomicInt stop(0);
        QThread *feeder = QThread::create([&] {
            while (stop.loadAcquire() == 0)
                observer.onRenderVideoFrame(6, frame);
        });
        feeder->start();
        for (int round = 0; round < 100; ++round) {
            auto *view = new WidgetVideo;
            observer.setView(6, view);
            // Pending events are handled while the view lives and again after it is deleted, so
            // work still queued at that moment gets its turn too.
            QCoreApplication::processEvents();
            delete view; // never unregistered
            QCoreApplication::processEvents();
        }
        stop.storeRelease(1);
        // The time limit turns a deadlock into a failed check. The thread must have ended before
        // it is deleted.
        QVERIFY(feeder->wait(30000));
        delete feeder;
        QCoreApplication::processEvents();
        // The map no longer has the view: a new frame finds none.
        QVERIFY(!observer.onRenderVideoFrame(6, frame));
    }
};

PELTO_QTEST_MAIN(TestWidgetVideo)
#include "tst_widgetvideo.moc"
