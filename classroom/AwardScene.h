// The animated landscape behind the award tiles: a large background whose twelve blocks change in a
// five-frame cycle, ten steps a second. Each award panel owns one and forwards its paint and timer.
// The background is large (4517x3000, 66 MiB decoded at full size), so it is decoded only when a panel
// paints, at the size that covers the panel, kept only as the five frames, and freed when the panel is
// hidden.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <QVector>

class QPaintDevice;
class QPainter;

class AwardScene : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameCount = 5;
    static constexpr int kBlockCount = 12;
    static constexpr int kBlockSize = 240;
    static constexpr quint64 kTickReset = 10000000;
    static constexpr int kDefaultIntervalMs = 100;

    // Starts the timer, which runs until the scene is destroyed; the pictures wait for the first paint.
    explicit AwardScene(QObject *parent = nullptr, int intervalMs = kDefaultIntervalMs);

    // Draws the blocks of one frame into the device; Source mode replaces what a former frame left.
    // scale: the device and the blocks are the shipped pictures scaled by it.
    static void composeSceneFrame(
        QPaintDevice *device, const QVector<QVector<QImage>> &blocks, int frame, qreal scale = 1.0);
    // Frame shown at a tick: 0,1,2,3,4,3,2,1,1.
    static int frameForTick(quint64 tick);

    // Builds the frames when the area's size changed, draws the tick's frame and resets the tick at its limit.
    void paint(QPainter &painter, const QSize &area);
    // Frees the frames (and the shipped pictures); the next paint decodes them again.
    void release();

    quint64 tick() const { return m_tick; }
    void setTick(quint64 tick) { m_tick = tick; }
    void step() { ++m_tick; }
    QTimer *timer() { return &m_timer; }
    QPoint offset() const { return m_offset; }
    QSize builtSize() const { return m_builtSize; }
    const QImage &frame(int k) const { return m_frames[k]; }
    int composeCount() const { return m_composeCount; }
    // Whether a full-size background is held (test pictures stay until replaced).
    bool holdsBackground() const { return !m_background.isNull(); }
    // Tests only: a smaller background and blocks in place of the shipped pictures.
    void setPicturesForTesting(const QImage &background, const QVector<QVector<QImage>> &blocks);

private:
    // Decodes the pictures scaled to cover the area (never enlarged); sets m_pictureScale.
    void loadShippedPictures(const QSize &area);

    QTimer m_timer;
    quint64 m_tick = 0;
    QImage m_background;
    QVector<QVector<QImage>> m_blocks;
    QImage m_frames[kFrameCount];
    QPoint m_offset;
    QSize m_builtSize {0, 0};
    int m_composeCount = 0;
    bool m_testPictures = false;
    qreal m_pictureScale = 1.0;
};
