// Frame observers: I420 conversion, the half turn, view lookup, bad frames, the bounded hand-over and
// conversion at the shown size.
#include "rtc/AgoraFrameObserver.h"
#include "rtc/TencentFrameObserver.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QAtomicInt>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <vector>

namespace {

// Expected from onRenderVideoFrame as well as from onCaptureVideoFrame, although the text names
// just the latter; both log it when no view is found.
const char kNoViewLine[] = "AgoraFrameObserver::onCaptureVideoFrame: local view is null.";

// Stands for a view: counts and keeps what reaches its slot.
class RecordingView : public QObject
{
    Q_OBJECT
public:
    // A kept image shares its pixel buffer with the hand-over's pool, so holding it here keeps
    // that buffer in use and removing it frees the buffer. The reuse and pool tests depend on
    // this.
    QList<QImage> images;
public slots:
    // The hand-over delivers images to this slot, which runs when the GUI thread processes events.
    // RecordingView and RecordingWidget have nothing but QObject in common, so the slot's name and
    // parameter must stay alike in both.
    void setVideoImage(QImage image) { images.append(image); }
};

// A widget view: its size is what frames are converted to once it has taken one.
class RecordingWidget : public QWidget
{
    Q_OBJECT
public:
    QList<QImage> images;
public slots:
    void setVideoImage(QImage image) { images.append(image); }
};

// Four 2x2 blocks of a 4x2 frame: Y, U, V per block (BT.601 studio range).
struct Block
{
    uint8_t y, u, v;
    QRgb rgb;
};
// Worked for red: Y 81 gives 1.164 * (81 - 16) = 75.7, and V 240 adds 1.596 * 112 = 178.7 to the
// red channel, about 254. Green and blue come out near 0. The small rounding error is what near()
// allows for.
const Block kBlocks[2] = {
    {81, 90, 240, qRgb(255, 0, 0)}, // red
    {41, 240, 110, qRgb(0, 0, 255)}, // blue
};

// A 4x2 I420 frame, two blocks side by side, with padded strides.
struct PaddedFrame
{
    // The planes are owned here while frame holds bare pointers into them. The struct therefore
    // has to outlive the observer call, and a copy of it would still point into the original's
    // vectors.
    std::vector<uint8_t> y, u, v;
    agora::media::IVideoFrameObserver::VideoFrame frame;

    // Needs strideY of at least 4 and strideC of at least 2, or the loops write outside their
    // rows. With strides 16 and 8 the second luma row starts at byte 16; a converter that stepped
    // by the width would read padding zeros from byte 4 instead.
    PaddedFrame(int strideY, int strideC, int rotation = 0)
        : y(size_t(strideY) * 2, 0)
        , u(size_t(strideC), 0)
        , v(size_t(strideC), 0)
    {
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 2; ++row)
                y[size_t(row * strideY + col)] = kBlocks[col / 2].y;
        for (int b = 0; b < 2; ++b) {
            u[size_t(b)] = kBlocks[b].u;
            v[size_t(b)] = kBlocks[b].v;
        }
        frame.width = 4;
        frame.height = 2;
        frame.yStride = strideY;
        frame.uStride = strideC;
        frame.vStride = strideC;
        frame.yBuffer = y.data();
        frame.uBuffer = u.data();
        frame.vBuffer = v.data();
        frame.rotation = rotation;
    }
};

// A frame of the given size whose pixels are numbered through the Y plane (grey levels).
struct NumberedFrame
{
    std::vector<uint8_t> y, u, v;
    agora::media::IVideoFrameObserver::VideoFrame frame;

    // Chroma is rounded up, so a 3x3 frame has 2x2 chroma samples, and 128 is the neutral value
    // that makes the pixels grey. v takes its size from u, so u has to stay declared before it.
    NumberedFrame(int w, int h, int rotation)
        : y(size_t(w * h))
        , u(size_t(((w + 1) / 2) * ((h + 1) / 2)), 128)
        , v(u.size(), 128)
    {
        // Levels are distinct for up to 16 pixels: the last pixel of a 4x3 frame gets 20 + 11 * 15
        // = 185. From the 17th pixel on the value wraps round, which does no harm in the 640x480
        // frame, where only the size matters.
        for (int i = 0; i < w * h; ++i)
            y[size_t(i)] = uint8_t(20 + i * 15);
        frame.width = w;
        frame.height = h;
        frame.yStride = w;
        frame.uStride = (w + 1) / 2;
        frame.vStride = (w + 1) / 2;
        frame.yBuffer = y.data();
        frame.uBuffer = u.data();
        frame.vBuffer = v.data();
        frame.rotation = rotation;
    }
};

// A contiguous I420 frame whose left half is red and right half blue, as both engine kinds hand it over.
struct HalvesFrame
{
    // One buffer serves both frame kinds: agora points at the three planes separately, trtc at the
    // start of the whole block. Both stay valid only as long as this struct does.
    std::vector<char> data;
    agora::media::IVideoFrameObserver::VideoFrame agora;
    TRTCVideoFrame trtc;

    // Width should be a multiple of 4 and height even, so that the colour border falls at the same
    // place in luma and chroma: at width 64 luma changes at column 32 and chroma at sample 16,
    // which covers that same column. A 64x48 frame takes 3072 + 2 * 768 = 4608 bytes.
    HalvesFrame(int w, int h, int rotation)
    {
        const int cw = w / 2;
        const int ch = h / 2;
        data.resize(size_t(w * h + 2 * cw * ch));
        char *y = data.data();
        char *u = y + w * h;
        char *v = u + cw * ch;
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                y[row * w + col] = char(kBlocks[col < w / 2 ? 0 : 1].y);
        for (int row = 0; row < ch; ++row)
            for (int col = 0; col < cw; ++col) {
                u[row * cw + col] = char(kBlocks[col < cw / 2 ? 0 : 1].u);
                v[row * cw + col] = char(kBlocks[col < cw / 2 ? 0 : 1].v);
            }
        agora.width = w;
        agora.height = h;
        agora.yStride = w;
        agora.uStride = cw;
        agora.vStride = cw;
        agora.yBuffer = y;
        agora.uBuffer = u;
        agora.vBuffer = v;
        agora.rotation = rotation;
        // This kind carries no plane pointers or strides, so the observer has to derive the
        // positions of U and V from width and height, with length as the only bound.
        trtc.data = data.data();
        trtc.length = uint32_t(data.size());
        trtc.width = uint32_t(w);
        trtc.height = uint32_t(h);
    }
};

// Lays Y, U and V out without gaps, chroma rounded up. For 5x3 that is 15 + 6 + 6 = 27 bytes, with
// U at byte 15 and V at byte 21. Colours alternate every two columns, so the fifth column is red
// again and has a chroma sample of its own.
std::vector<char> contiguousFrame(int w, int h)
{
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    std::vector<char> data(size_t(w * h + 2 * cw * ch));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            data[size_t(row * w + col)] = char(kBlocks[(col / 2) % 2].y);
    for (int row = 0; row < ch; ++row)
        for (int col = 0; col < cw; ++col) {
            data[size_t(w * h + row * cw + col)] = char(kBlocks[col % 2].u);
            data[size_t(w * h + cw * ch + row * cw + col)] = char(kBlocks[col % 2].v);
        }
    return data;
}

// Allows 6 levels per channel for rounding in the conversion; alpha is not compared.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 6 && qAbs(qGreen(a) - qGreen(b)) <= 6 && qAbs(qBlue(a) - qBlue(b)) <= 6;
}

// Sets the id for both roles, so the observers find the same own id whichever role is in use.
void setOwnUid(const QString &uid)
{
    StudentUserInfo student;
    student.id = uid;
    StudentCurrentUser::instance()->setUserInfo(student);
    TeacherUserInfo teacher;
    teacher.id = uid;
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

} // namespace

// Each test plays the engine's part: it hands a frame to an observer directly and then runs the
// event loop, because the converted image is only posted to the view at first. Comparing before
// processEvents() would find no image. What the tests share is the own user id, the clock and the
// pool of image buffers.
class TestFrameObservers : public QObject
{
    Q_OBJECT
private slots:
    // Id 1001 is registered as a view in tencentLocalAndNonNumericIds alone; lookup leaves it
    // without one, to reach the fallback to id 0.
    void init() { setOwnUid(QStringLiteral("1001")); }

    void agoraConvertsPaddedStrides()
    {
        AgoraFrameObserver observer;
        RecordingView view;
        observer.setView(7, &view);
        PaddedFrame padded(16, 8);
        QVERIFY(observer.onRenderVideoFrame(7, padded.frame));
        QCoreApplication::processEvents();
        QCOMPARE(view.images.size(), 1);
        const QImage image = view.images.first();
        QCOMPARE(image.size(), QSize(4, 2));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 4; ++col)
                QVERIFY2(near(image.pixel(col, row), kBlocks[col / 2].rgb),
                    qPrintable(
                        QStringLiteral("pixel %1,%2 is %3").arg(col).arg(row).arg(image.pixel(col, row), 0, 16)));
    }

    void tencentConvertsContiguousBuffers_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("4x2") << 4 << 2;
        // Five columns need three chroma samples per row and three rows need two chroma rows.
        // Rounding down would place U and V wrongly and tint the last column.
        QTest::newRow("odd 5x3") << 5 << 3;
    }
    void tencentConvertsContiguousBuffers()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        TencentFrameObserver observer;
        RecordingView view;
        observer.setView(42, &view);
        std::vector<char> data = contiguousFrame(width, height);
        TRTCVideoFrame frame;
        frame.data = data.data();
        frame.length = uint32_t(data.size());
        frame.width = uint32_t(width);
        frame.height = uint32_t(height);
        // The user id arrives as text and is turned into the number the view was registered under.
        observer.onRenderVideoFrame("42", TRTCVideoStreamTypeBig, &frame);
        QCoreApplication::processEvents();
        QCOMPARE(view.images.size(), 1);
        const QImage image = view.images.first();
        QCOMPARE(image.size(), QSize(width, height));
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                QVERIFY2(near(image.pixel(col, row), kBlocks[(col / 2) % 2].rgb),
                    qPrintable(QStringLiteral("pixel %1,%2").arg(col).arg(row)));
    }

    // Quarter turns are passed on unturned with the frame's own size. The odd 3x3 size also covers
    // a middle row that has to be reversed in itself at 180 degrees.
    void agoraTurnsOnlyAtHalfTurn_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("rotation");
        QTest::newRow("3x3 at 180") << 3 << 3 << 180;
        QTest::newRow("4x3 at 180") << 4 << 3 << 180;
        QTest::newRow("4x3 at 90") << 4 << 3 << 90;
        QTest::newRow("3x3 at 270") << 3 << 3 << 270;
    }
    void agoraTurnsOnlyAtHalfTurn()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, rotation);
        AgoraFrameObserver observer;
        RecordingView straightView;
        RecordingView view;
        observer.setView(1, &straightView);
        observer.setView(2, &view);
        // The same pixels go to a second view without rotation, and that image serves as the
        // reference, so no grey level after conversion has to be known here.
        NumberedFrame straight(width, height, 0);
        NumberedFrame turned(width, height, rotation);
        QVERIFY(observer.onRenderVideoFrame(1, straight.frame));
        QVERIFY(observer.onRenderVideoFrame(2, turned.frame));
        QCoreApplication::processEvents();
        QCOMPARE(view.images.size(), 1);
        const QImage a = straightView.images.first();
        const QImage b = view.images.first();
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                // At 180 degrees each pixel comes from the point opposite: in a 4x3 frame (0,0)
                // shows what was at (3,2), while the centre of a 3x3 frame stays in place.
                const QRgb expected = rotation == 180 ? a.pixel(width - 1 - c, height - 1 - r) : a.pixel(c, r);
                QCOMPARE(b.pixel(c, r), expected);
            }
    }

    // A captured frame goes to the view of the own id and, failing that, to the view of id 0; a
    // rendered frame goes to the view of its uid or nowhere. The own id has no view here, so each
    // step turns on what is registered under 0.
    void lookup()
    {
        AgoraFrameObserver observer;
        RecordingView zeroView;
        RecordingView other;
        PaddedFrame padded(4, 2);

        // Only id 0: the local frame goes there.
        observer.setView(0, &zeroView);
        QVERIFY(observer.onCaptureVideoFrame(padded.frame));
        QCoreApplication::processEvents();
        QCOMPARE(zeroView.images.size(), 1);

        // Neither the own id nor 0: false and the line.
        observer.setView(0, nullptr);
        observer.setView(0, nullptr); // no entry: nothing happens
        pelto::test::MessageCapture capture;
        QVERIFY(!observer.onCaptureVideoFrame(padded.frame));
        QVERIFY(capture.hasMessage(QtCriticalMsg, QString::fromLatin1(kNoViewLine)));

        // A remote uid has no fallback to 0.
        observer.setView(0, &zeroView);
        QVERIFY(!observer.onRenderVideoFrame(5, padded.frame));

        // Replacing a view, then removing it: nothing more is posted.
        observer.setView(5, &other);
        observer.setView(5, &zeroView);
        // True says that a view was registered, not that it received the image. Both views are
        // removed before the event loop runs, so the posted image is dropped and zeroView keeps
        // the single image from the start of the test.
        QVERIFY(observer.onRenderVideoFrame(5, padded.frame));
        observer.setView(5, nullptr);
        observer.setView(0, nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(other.images.size(), 0);
        QCOMPARE(zeroView.images.size(), 1);
    }

    void noViewLineIsThrottled()
    {
        AgoraFrameObserver observer;
        pelto::test::FakeClock &clock = pelto::test::TestServices::clock();
        // With the clock stopped the five frames fall in the same instant, so the count does not
        // depend on how fast the test runs.
        clock.stop();
        PaddedFrame padded(4, 2);
        pelto::test::MessageCapture capture;
        for (int i = 0; i < 5; ++i)
            QVERIFY(!observer.onRenderVideoFrame(9, padded.frame));
        QCOMPARE(capture.messages(QtCriticalMsg).count(QString::fromLatin1(kNoViewLine)), 1);
        // Exactly one interval is enough for the line to be logged again; the limit is inclusive.
        clock.advance(VideoFrameHandOff::kWarnIntervalMs);
        QVERIFY(!observer.onRenderVideoFrame(9, padded.frame));
        QVERIFY(!observer.onRenderVideoFrame(10, padded.frame));
        // One line from the first five frames, one for uid 9 after the interval and one for uid 10
        // at that same instant: each uid is throttled on its own.
        QCOMPARE(capture.messages(QtCriticalMsg).count(QString::fromLatin1(kNoViewLine)), 3);
        // The clock is shared between tests, so it has to run with the system again before the
        // next one.
        clock.followSystem();
    }

    void tencentLocalAndNonNumericIds()
    {
        TencentFrameObserver observer;
        RecordingView own;
        RecordingView zero;
        std::vector<char> data = contiguousFrame(4, 2);
        TRTCVideoFrame frame;
        frame.data = data.data();
        frame.length = uint32_t(data.size());
        frame.width = 4;
        frame.height = 2;

        observer.setView(0, &zero);
        observer.onRenderVideoFrame("teacher", TRTCVideoStreamTypeBig, &frame); // not a number: id 0
        QCoreApplication::processEvents();
        QCOMPARE(zero.images.size(), 1);

        // With views under both 1001 and 0, an empty user id must pick the own one; the count of
        // zero stays at 1.
        observer.setView(1001, &own);
        observer.onRenderVideoFrame("", TRTCVideoStreamTypeBig, &frame); // the own camera
        QCoreApplication::processEvents();
        QCOMPARE(own.images.size(), 1);
        QCOMPARE(zero.images.size(), 1);

        pelto::test::MessageCapture capture;
        // An empty frame is dropped without a log line, unlike a buffer that is merely too short,
        // which badFramesDropped expects to be warned about.
        frame.length = 0;
        observer.onRenderVideoFrame("", TRTCVideoStreamTypeBig, &frame);
        QCoreApplication::processEvents();
        QCOMPARE(own.images.size(), 1);
        QVERIFY(capture.messages().isEmpty());
    }

    void badFramesDropped_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("strideY");
        QTest::addColumn<int>("strideC");
        QTest::addColumn<bool>("missingPlane");
        // Any value other than 0 also sends the row to the Tencent observer, as only that kind has
        // a buffer length. For odd widths the value just selects this path, since the given length
        // is then worked out by formula.
        QTest::addColumn<int>("lengthDelta"); // bytes missing from a contiguous buffer
        QTest::newRow("zero width") << 0 << 2 << 4 << 2 << false << 0;
        QTest::newRow("negative height") << 4 << -2 << 4 << 2 << false << 0;
        // Over the accepted size although its strides fit. The planes hold just 64 bytes, so the
        // frame has to be refused before a pixel is read.
        QTest::newRow("huge") << 5000 << 2 << 5000 << 2500 << false << 0;
        QTest::newRow("luma stride short") << 4 << 2 << 3 << 2 << false << 0;
        // Width 5 needs 3 chroma bytes per row; checking against 5 / 2 = 2 would let this frame
        // through.
        QTest::newRow("chroma stride short, odd width") << 5 << 2 << 5 << 2 << false << 0;
        QTest::newRow("missing plane") << 4 << 2 << 4 << 2 << true << 0;
        QTest::newRow("short buffer") << 4 << 2 << 4 << 2 << false << 1;
        QTest::newRow("odd size, buffer of the even formula") << 5 << 3 << 5 << 3 << false << 2;
    }
    void badFramesDropped()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, strideY);
        QFETCH(int, strideC);
        QFETCH(bool, missingPlane);
        QFETCH(int, lengthDelta);
        pelto::test::MessageCapture capture;
        RecordingView view;
        std::vector<uint8_t> plane(64, 128);
        if (lengthDelta == 0) {
            AgoraFrameObserver observer;
            observer.setView(3, &view);
            agora::media::IVideoFrameObserver::VideoFrame frame;
            frame.width = width;
            frame.height = height;
            frame.yStride = strideY;
            frame.uStride = strideC;
            frame.vStride = strideC;
            frame.yBuffer = plane.data();
            frame.uBuffer = missingPlane ? nullptr : plane.data();
            frame.vBuffer = plane.data();
            for (int i = 0; i < 3; ++i)
                observer.onRenderVideoFrame(3, frame);
        } else {
            TencentFrameObserver observer;
            observer.setView(3, &view);
            const int w = width;
            const int h = height;
            // Odd sizes: the even-size formula gives w*h*3/2, short of the rounded-up need.
            const qint64 need = qint64(w) * h + 2 * qint64((w + 1) / 2) * ((h + 1) / 2);
            // For 5x3 the need is 15 + 2 * 3 * 2 = 27 bytes, while the even-size formula gives 45
            // / 2 = 22. For 4x2 the need is 12 and the buffer is given 11. A check built on the
            // even-size formula would accept the first of these.
            const qint64 given = (w % 2 == 1) ? qint64(w) * h * 3 / 2 : need - lengthDelta;
            QVERIFY(given < need);
            std::vector<char> data(size_t(given), 0);
            TRTCVideoFrame frame;
            frame.data = data.data();
            frame.length = uint32_t(given);
            frame.width = uint32_t(w);
            frame.height = uint32_t(h);
            for (int i = 0; i < 3; ++i)
                observer.onRenderVideoFrame("3", TRTCVideoStreamTypeBig, &frame);
        }
        QCoreApplication::processEvents();
        QCOMPARE(view.images.size(), 0);
        // Three bad frames give one warning, so this line is throttled like the missing-view line.
        QCOMPARE(capture.messages(QtWarningMsg).size(), 1);
    }

    void blockedGuiThreadKeepsOnePendingImage()
    {
        AgoraFrameObserver observer;
        RecordingView view;
        observer.setView(8, &view);
        // The two frames differ in size, 2x2 and 4x2, so the size of the delivered image tells
        // which of them it came from.
        NumberedFrame first(2, 2, 0);
        PaddedFrame last(4, 2);
        // The GUI thread does not run events while the frames arrive.
        QThread *feeder = QThread::create([&] {
            for (int i = 0; i < 50; ++i)
                observer.onRenderVideoFrame(8, first.frame);
            observer.onRenderVideoFrame(8, last.frame);
        });
        feeder->start();
        // wait() blocks this thread without running its events, so all 51 frames arrive before one
        // can be delivered.
        QVERIFY(feeder->wait(30000));
        delete feeder;
        QCOMPARE(QCoreApplication::instance()->thread(), QThread::currentThread());
        QCoreApplication::processEvents();
        // A newer image takes the place of the one still waiting. Posting one event per frame
        // would deliver 51 images and let memory grow for as long as the GUI is blocked.
        QCOMPARE(view.images.size(), 1);
        QCOMPARE(view.images.first().size(), QSize(4, 2)); // the newest frame
    }

    // A frame's buffer serves the next frame of its size once its image is gone, never while a copy lives.
    void frameBuffersReusedOnlyWhenFree()
    {
        AgoraFrameObserver observer;
        RecordingView view;
        observer.setView(9, &view);
        PaddedFrame blocks(4, 2);
        NumberedFrame numbered(4, 2, 0);
        // Runs the event loop after each frame, so the image reaches the view before the next one
        // is converted; otherwise the newer frame would replace it while it waits.
        const auto show = [&](agora::media::IVideoFrameObserver::VideoFrame &frame) {
            QVERIFY(observer.onRenderVideoFrame(9, frame));
            QCoreApplication::processEvents();
        };
        const auto showsBlocks = [](const QImage &image) {
            for (int col = 0; col < 4; ++col) {
                if (!near(image.pixel(col, 0), kBlocks[col / 2].rgb))
                    return false;
            }
            return true;
        };

        show(blocks.frame);
        show(numbered.frame);
        QCOMPARE(view.images.size(), 2);
        // Copying a QImage shares its pixels, so this holds the first buffer even if the view's
        // list lets go of it.
        const QImage kept = view.images.first();
        // constBits() does not detach a shared image, so the addresses compared are those of the
        // real buffers; bits() would make a copy first.
        QVERIFY(kept.constBits() != view.images.last().constBits());
        QVERIFY(showsBlocks(kept));

        const uchar *freed = view.images.last().constBits();
        // Drops the only image using the second buffer. The address noted before is then compared
        // but not read, and the next frame of the same size has to land in that buffer.
        view.images.removeLast();
        show(blocks.frame);
        QCOMPARE(view.images.size(), 2);
        QCOMPARE(view.images.last().constBits(), freed);
        QVERIFY(showsBlocks(view.images.last()));
        // The image still held kept its own pixels through all of it.
        QVERIFY(showsBlocks(kept));
        QVERIFY(kept.constBits() != freed);
    }

    // A view smaller than the frame gets frames at its own size (it stretches whatever it gets over its
    // area); a larger view gets the whole frame, also after it grew.
    void framesConvertedAtTheShownSize_data()
    {
        QTest::addColumn<bool>("tencent");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("converted");
        QTest::newRow("tile smaller than the frame") << false << QSize(64, 48) << QSize(32, 24) << 0 << QSize(32, 24);
        QTest::newRow("turned, in a smaller tile") << false << QSize(64, 48) << QSize(32, 24) << 180 << QSize(32, 24);
        QTest::newRow("view larger than the frame") << false << QSize(64, 48) << QSize(128, 96) << 0 << QSize(64, 48);
        // Each side is limited separately, without keeping the proportions: min(64, 40) by min(48,
        // 96) gives 40x48.
        QTest::newRow("narrower and taller view") << false << QSize(64, 48) << QSize(40, 96) << 0 << QSize(40, 48);
        QTest::newRow("Tencent kind, smaller tile") << true << QSize(64, 48) << QSize(32, 24) << 0 << QSize(32, 24);
    }
    void framesConvertedAtTheShownSize()
    {
        QFETCH(bool, tencent);
        QFETCH(QSize, frame);
        QFETCH(QSize, view);
        QFETCH(int, rotation);
        QFETCH(QSize, converted);
        AgoraFrameObserver agora;
        TencentFrameObserver trtc;
        RecordingWidget widget;
        widget.resize(view);
        // Both observers get the widget, but each row feeds just one of them, so all images come
        // from the kind under test.
        agora.setView(5, &widget);
        trtc.setView(5, &widget);
        HalvesFrame halves(frame.width(), frame.height(), rotation);
        const auto show = [&] {
            if (tencent)
                trtc.onRenderVideoFrame("5", TRTCVideoStreamTypeBig, &halves.trtc);
            else
                QVERIFY(agora.onRenderVideoFrame(5, halves.agora));
            QCoreApplication::processEvents();
        };
        show(); // registered on its thread: its size is known from the first frame on
        const QImage image = widget.images.last();
        QCOMPARE(image.size(), converted);
        const bool turned = rotation == 180;
        const int middle = image.height() / 2;
        // Samples the third pixel from either edge, well away from the middle, where scaling can
        // blend red and blue. A half turn swaps the two halves, so the expected colours swap too.
        QVERIFY(near(image.pixel(2, middle), kBlocks[turned ? 1 : 0].rgb));
        QVERIFY(near(image.pixel(image.width() - 3, middle), kBlocks[turned ? 0 : 1].rgb));

        // Enlarged: the frame that tells the view's new size is still the old one's, the next is whole.
        widget.resize(frame * 2);
        show();
        show();
        QCOMPARE(widget.images.last().size(), frame);
    }

    // A stream that changed its size (or ended) leaves no buffers of its old size kept for reuse.
    void bufferPoolDropsSizesNoLongerShown()
    {
        AgoraFrameObserver observer;
        RecordingView view;
        observer.setView(11, &view);
        NumberedFrame large(640, 480, 0);
        QVERIFY(observer.onRenderVideoFrame(11, large.frame));
        QCoreApplication::processEvents();
        // Dropping the image frees its buffer for reuse; it is then held by the pool alone.
        view.images.clear();
        // The images are 32 bits per pixel, so this one takes 640 * 480 * 4 = 1228800 bytes. The
        // pool's size is read through a static function and may include buffers from other tests,
        // hence the comparison with at least this much.
        const size_t largeBytes = 640 * 480 * 4;
        QVERIFY(VideoFrameHandOff::pooledBytes() >= largeBytes);
        PaddedFrame small(4, 2);
        // The pool gives up old sizes as further frames pass, not at the moment the size changes.
        // The small images take 32 bytes each and are cleared every round, so they cannot make up
        // the large amount themselves.
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(observer.onRenderVideoFrame(11, small.frame));
            QCoreApplication::processEvents();
            view.images.clear();
        }
        QVERIFY(VideoFrameHandOff::pooledBytes() < largeBytes);
    }

    // Passes by running to the end without touching a deleted view. How many images arrive depends
    // on timing, so no count is compared.
    void viewDeletedWhileFramesFlow()
    {
        AgoraFrameObserver observer;
        QAtomicInt stop(0);
        PaddedFrame padded(4, 2);
        QThread *feeder = QThread::create([&] {
            while (stop.loadAcquire() == 0)
                observer.onRenderVideoFrame(4, padded.frame);
        });
        feeder->start();
        for (int round = 0; round < 200; ++round) {
            auto *view = new RecordingView;
            observer.setView(4, view);
            QCoreApplication::processEvents();
            // Deleted while registered: the hand-over must forget it.
            VideoFrameHandOff::forgetViewEverywhere(view);
            delete view;
            // Runs whatever was posted for the view before it was deleted; a delivery that still
            // pointed at it would show here.
            QCoreApplication::processEvents();
        }
        // The feeder uses observer, padded and stop by reference, so it has to be told to end and
        // be waited for before they go out of scope.
        stop.storeRelease(1);
        QVERIFY(feeder->wait(30000));
        delete feeder;
        QCoreApplication::processEvents();
    }
};

PELTO_QTEST_MAIN(TestFrameObservers)
#include "tst_frameobservers.moc"
