/*
 * Draws a landscape whose blocks change from tick to tick, from frames built in advance. When
 * paint() meets a new area size it decodes the pictures, composes every frame and keeps only the
 * results; otherwise it just draws the frame the tick selects. m_builtSize tells the two cases
 * apart, so resetting it is how release() and setPicturesForTesting() force a rebuild.
 */
#include "classroom/AwardScene.h"

#include <QImageReader>
#include <QPainter>
#include <QtDebug>
#include <QtMath>

namespace {

// Where each block sits in the background, by its top centre.
const QPoint kBlockPlaces[AwardScene::kBlockCount] = {{985, 692}, {1428, 616}, {1605, 359}, {1600, 907}, {2007, 458},
    {2179, 754}, {2341, 545}, {2686, 629}, {2941, 402}, {2991, 722}, {3473, 479}, {3474, 967}};
// Up through the five frames and back, with frame 1 held for the last two of nine steps: tick 16
// gives 16 % 9 = 7, frame 1.
const int kCycle[9] = {0, 1, 2, 3, 4, 3, 2, 1, 1};

} // namespace

AwardScene::AwardScene(QObject *parent, int intervalMs)
    : QObject(parent)
{
    m_timer.setInterval(intervalMs);
    m_timer.start();
}

void AwardScene::loadShippedPictures(const QSize &area)
{
    QImageReader reader(QStringLiteral(":/image/background/background.jpg"));
    const QSize full = reader.size();
    m_pictureScale = 1.0;
    if (full.isValid() && !area.isEmpty()) {
        // The larger ratio covers the area in both directions. For 1280x720 and a 4517x3000
        // background they are about 0.283 and 0.24, so 0.283 is taken and the height overhangs at
        // about 850.
        m_pictureScale
            = qMin<qreal>(1.0, qMax(qreal(area.width()) / full.width(), qreal(area.height()) / full.height()));
    }
    // The decoder scales while decoding, so the full-size picture is never in memory.
    const auto scaled = [this](const QSize &size) {
        return QSize(qCeil(size.width() * m_pictureScale), qCeil(size.height() * m_pictureScale));
    };
    if (m_pictureScale < 1.0)
        reader.setScaledSize(scaled(full));
    m_background = reader.read();
    if (m_background.isNull())
        qWarning() << "award scene background missing";
    m_blocks.resize(kFrameCount);
    for (int i = 0; i < kFrameCount; ++i) {
        m_blocks[i].resize(kBlockCount);
        for (int j = 0; j < kBlockCount; ++j) {
            QImageReader block(QStringLiteral(":/image/background/background_blocks/%1_%2.jpg").arg(i).arg(j));
            if (m_pictureScale < 1.0)
                block.setScaledSize(scaled(QSize(kBlockSize, kBlockSize)));
            m_blocks[i][j] = block.read();
        }
    }
}

void AwardScene::composeSceneFrame(QPaintDevice *device, const QVector<QVector<QImage>> &blocks, int frame, qreal scale)
{
    if (device == nullptr || frame < 0 || frame >= blocks.size())
        return;
    QPainter painter(device);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QVector<QImage> &row = blocks.at(frame);
    for (int j = 0; j < kBlockCount && j < row.size(); ++j) {
        // Turns the top centre into the top left corner: the first block, at (985, 692), is drawn
        // at (865, 692), or at (433, 346) with scale 0.5.
        const QPoint place(kBlockPlaces[j].x() - kBlockSize / 2, kBlockPlaces[j].y());
        painter.drawImage(QPoint(qRound(place.x() * scale), qRound(place.y() * scale)), row.at(j));
    }
}

int AwardScene::frameForTick(quint64 tick)
{
    return kCycle[tick % 9];
}

void AwardScene::paint(QPainter &painter, const QSize &area)
{
    if (area != m_builtSize) {
        if (!m_testPictures)
            loadShippedPictures(area);
        for (int k = 0; k < kFrameCount; ++k) {
            // The frames are composed one after another on the same background; each covers the
            // blocks of the one before, so no clean copy is needed.
            composeSceneFrame(&m_background, m_blocks, k, m_testPictures ? 1.0 : m_pictureScale);
            ++m_composeCount;
            m_frames[k] = m_background.isNull()
                ? QImage()
                : m_background.scaled(area, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        }
        // Zero or negative, as the frame covers the area: a height of 850 over 720 gives -65,
        // cutting both edges equally.
        m_offset = QPoint((area.width() - m_frames[0].width()) / 2, (area.height() - m_frames[0].height()) / 2);
        m_builtSize = area;
        // The frames are all a paint needs; a new size decodes the pictures again.
        if (!m_testPictures) {
            m_background = QImage();
            m_blocks.clear();
        }
    }
    const QImage &shown = m_frames[frameForTick(m_tick)];
    if (!shown.isNull())
        painter.drawImage(m_offset, shown);
    if (m_tick == kTickReset)
        m_tick = 0;
}

void AwardScene::release()
{
    for (QImage &frame : m_frames)
        frame = QImage();
    m_builtSize = QSize(0, 0);
    // Test pictures stay, since paint() would not load them again.
    if (!m_testPictures) {
        m_background = QImage();
        m_blocks.clear();
    }
}

void AwardScene::setPicturesForTesting(const QImage &background, const QVector<QVector<QImage>> &blocks)
{
    m_background = background;
    m_blocks = blocks;
    m_builtSize = QSize(0, 0);
    // From here on paint() skips decoding and composes at scale 1.0.
    m_testPictures = true;
}
