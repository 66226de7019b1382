// The award scene: the frame cycle, the reset of the tick, frames built only on a size change, the
// centring of a frame larger than the area, the pictures decoded only for a paint and freed with the
// panel's hiding, and the panel's step repainting only its upper half.
#include "classroom/AwardScene.h"
#include "classroom/ClassSession.h"
#include "classroom/PrizeModelWidget.h"
#include "tests/support/TestMain.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

namespace {

// A small background with blocks of one colour per frame, so each frame is told apart by one pixel.
QVector<QVector<QImage>> colouredBlocks()
{
    QVector<QVector<QImage>> blocks(AwardScene::kFrameCount);
    for (int k = 0; k < AwardScene::kFrameCount; ++k) {
        for (int j = 0; j < AwardScene::kBlockCount; ++j) {
            QImage block(AwardScene::kBlockSize, AwardScene::kBlockSize, QImage::Format_RGB32);
            block.fill(QColor(k * 50, 10, 200));
            blocks[k].append(block);
        }
    }
    return blocks;
}

QImage plainBackground(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Paints the scene into an image of the area's size and reads the red channel inside block 0.
int shownRed(AwardScene &scene, const QSize &area)
{
    QImage target(area, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    scene.paint(painter, area);
    painter.end();
    // Block 0 covers background pixels (865..1104, 692..931); the frame is drawn at scale 1 here.
    return qRed(target.pixel(985, 800));
}

// Records the rectangles the panel is asked to paint.
class ProbePanel : public PrizeModelWidget
{
public:
    using PrizeModelWidget::PrizeModelWidget;
    QVector<QRect> painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        painted.append(event->rect());
        PrizeModelWidget::paintEvent(event);
    }
};

} // namespace

class TestAwardScene : public QObject
{
    Q_OBJECT
private slots:
    void cycle_data()
    {
        QTest::addColumn<quint64>("tick");
        QTest::addColumn<int>("frame");
        const int expected[9] = {0, 1, 2, 3, 4, 3, 2, 1, 1};
        for (int t = 0; t < 9; ++t)
            QTest::newRow(qPrintable(QStringLiteral("tick %1").arg(t))) << quint64(t) << expected[t];
        QTest::newRow("second cycle") << quint64(13) << 4;
        QTest::newRow("past the reset without a paint") << quint64(10000001) << 2;
    }
    void cycle()
    {
        QFETCH(quint64, tick);
        QFETCH(int, frame);
        QCOMPARE(AwardScene::frameForTick(tick), frame);
    }

    void composeReplacesFormerFrame()
    {
        QImage background = plainBackground(QSize(4517, 3000));
        const auto blocks = colouredBlocks();
        AwardScene::composeSceneFrame(&background, blocks, 4);
        QCOMPARE(qRed(background.pixel(985 - 120, 692)), 200);
        AwardScene::composeSceneFrame(&background, blocks, 1);
        QCOMPARE(qRed(background.pixel(985 - 120, 692)), 50);
        QCOMPARE(qRed(background.pixel(985 + 119, 692 + 239)), 50);
        QCOMPARE(background.pixel(985 - 121, 692), QColor(Qt::white).rgb()); // left of the block
        AwardScene::composeSceneFrame(&background, blocks, 7); // no such frame: nothing drawn
        QCOMPARE(qRed(background.pixel(985 - 120, 692)), 50);
    }

    void composeAtPictureScale()
    {
        // Pictures decoded at half size: each block lands at half its place.
        QImage background = plainBackground(QSize(2259, 1500));
        QVector<QVector<QImage>> blocks = colouredBlocks();
        for (auto &row : blocks)
            for (QImage &block : row)
                block = block.scaled(AwardScene::kBlockSize / 2, AwardScene::kBlockSize / 2);
        AwardScene::composeSceneFrame(&background, blocks, 1, 0.5);
        const QPoint corner(433, 346); // (865, 692) / 2, rounded
        QCOMPARE(qRed(background.pixel(corner)), 50);
        QCOMPARE(qRed(background.pixel(corner + QPoint(119, 119))), 50);
        QCOMPARE(background.pixel(corner - QPoint(1, 0)), QColor(Qt::white).rgb()); // left of it
        QCOMPARE(background.pixel(corner + QPoint(120, 0)), QColor(Qt::white).rgb()); // right of it
    }

    void paintShowsTickFrameAndResets()
    {
        AwardScene scene(nullptr, 0);
        scene.timer()->stop();
        scene.setPicturesForTesting(plainBackground(QSize(4517, 3000)), colouredBlocks());
        const QSize area(4517, 3000);
        scene.setTick(4);
        QCOMPARE(shownRed(scene, area), 200);
        scene.setTick(AwardScene::kTickReset);
        QCOMPARE(shownRed(scene, area), 50); // frame 1
        QCOMPARE(scene.tick(), quint64(0));
        scene.step();
        QCOMPARE(shownRed(scene, area), 50); // tick 1: frame 1 again
        scene.step();
        QCOMPARE(shownRed(scene, area), 100); // then frame 2
        scene.setTick(AwardScene::kTickReset + 1);
        shownRed(scene, area);
        QCOMPARE(scene.tick(), AwardScene::kTickReset + 1); // only a paint at exactly the limit resets
    }

    void framesBuiltOnlyOnSizeChange()
    {
        AwardScene scene(nullptr, 0);
        scene.timer()->stop();
        scene.setPicturesForTesting(plainBackground(QSize(600, 400)), colouredBlocks());
        QImage target(300, 200, QImage::Format_RGB32);
        QPainter painter(&target);
        scene.paint(painter, QSize(300, 200));
        scene.step();
        scene.paint(painter, QSize(300, 200));
        QCOMPARE(scene.composeCount(), AwardScene::kFrameCount);
        scene.paint(painter, QSize(310, 200));
        QCOMPARE(scene.composeCount(), 2 * AwardScene::kFrameCount);
        QCOMPARE(scene.builtSize(), QSize(310, 200));
    }

    void frameCentredAndKeepsAspect_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("offset");
        // Background 600 x 400 (3:2).
        QTest::newRow("wider area crops height") << QSize(900, 400) << QSize(900, 600) << QPoint(0, -100);
        QTest::newRow("taller area crops width") << QSize(300, 400) << QSize(600, 400) << QPoint(-150, 0);
        QTest::newRow("same ratio") << QSize(300, 200) << QSize(300, 200) << QPoint(0, 0);
    }
    void frameCentredAndKeepsAspect()
    {
        QFETCH(QSize, area);
        QFETCH(QSize, frame);
        QFETCH(QPoint, offset);
        AwardScene scene(nullptr, 0);
        scene.timer()->stop();
        scene.setPicturesForTesting(plainBackground(QSize(600, 400)), colouredBlocks());
        QImage target(area, QImage::Format_RGB32);
        QPainter painter(&target);
        scene.paint(painter, area);
        for (int k = 0; k < AwardScene::kFrameCount; ++k)
            QCOMPARE(scene.frame(k).size(), frame);
        QCOMPARE(scene.offset(), offset);
    }

    void shippedPicturesLoad()
    {
        AwardScene scene;
        QCOMPARE(scene.timer()->interval(), 100);
        QVERIFY(scene.timer()->isActive());
        // Nothing is decoded before the scene is painted.
        QVERIFY(!scene.holdsBackground());
        QVERIFY(scene.frame(0).isNull());
        QImage target(400, 300, QImage::Format_RGB32);
        QPainter painter(&target);
        scene.paint(painter, QSize(400, 300));
        // 4517 x 3000 scaled to cover 400 x 300 without distortion.
        QCOMPARE(scene.frame(0).height(), 300);
        QVERIFY(qAbs(scene.frame(0).width() - 4517 * 300 / 3000) <= 1);
        // The shipped blocks differ between frames, so the cycle moves.
        QVERIFY(scene.frame(0) != scene.frame(4));
        // Only the frames at the area's size stay.
        QVERIFY(!scene.holdsBackground());
        const QImage before = scene.frame(2);

        scene.release();
        for (int k = 0; k < AwardScene::kFrameCount; ++k)
            QVERIFY(scene.frame(k).isNull());
        // The next paint decodes again and shows the same frames.
        scene.paint(painter, QSize(400, 300));
        QCOMPARE(scene.composeCount(), 2 * AwardScene::kFrameCount);
        QCOMPARE(scene.frame(2), before);
    }

    void panelFreesPicturesWhenHidden()
    {
        ClassSession session(ClassRole::Teacher, ClassServices::program());
        PrizeModelWidget panel(session);
        panel.scene()->timer()->stop();
        panel.resize(1100, 700);
        QVERIFY(panel.scene()->frame(0).isNull());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTRY_VERIFY(!panel.scene()->frame(0).isNull());
        panel.hide();
        for (int k = 0; k < AwardScene::kFrameCount; ++k)
            QVERIFY(panel.scene()->frame(k).isNull());
        QVERIFY(!panel.scene()->holdsBackground());
    }

    void panelStepRepaintsUpperHalf()
    {
        ClassSession session(ClassRole::Teacher, ClassServices::program());
        ProbePanel panel(session);
        panel.scene()->timer()->stop();
        panel.resize(1100, 700);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCoreApplication::processEvents();
        panel.painted.clear();
        panel.slot_updateScene();
        QCOMPARE(panel.scene()->tick(), quint64(1));
        QTRY_VERIFY(!panel.painted.isEmpty());
        QCOMPARE(panel.painted.constFirst(), QRect(0, 0, panel.width(), panel.height() / 2));
        QCOMPARE(panel.scene()->composeCount(), AwardScene::kFrameCount); // the step picked a prepared frame
        panel.hide();
        panel.painted.clear();
        panel.slot_updateScene();
        QCoreApplication::processEvents();
        QCOMPARE(panel.scene()->tick(), quint64(2)); // a hidden panel keeps counting and paints nothing
        QVERIFY(panel.painted.isEmpty());
    }
};

PELTO_QTEST_MAIN(TestAwardScene)
#include "tst_awardscene.moc"
