// Where the teacher's class video player goes beside the video tiles and the open list it was started from,
// on plain rectangles: the tiles always stay in sight, the list wherever the window leaves room for the player
// at its minimum size beside, above or below it.
#include "media/PlayerPlacement.h"

#include "tests/support/TestMain.h"

namespace {

const QSize kPlayer(800, 600);
const QSize kMinimum(600, 480);
const QRect kScreen(0, 0, 1920, 1080);

} // namespace

class TestPlayerPlacement : public QObject
{
    Q_OBJECT
private slots:
    void besideTiles_data();
    void besideTiles();
};

void TestPlayerPlacement::besideTiles_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("tiles");
    QTest::addColumn<QRect>("list");
    QTest::addColumn<bool>("placed");
    QTest::addColumn<bool>("listInSight");

    const QRect maximised(1, 41, 1918, 1038);
    QTest::newRow("no list") << maximised << QRect(1497, 41, 422, 1038) << QRect() << true << true;
    QTest::newRow("list near the left edge: the player right of it")
        << maximised << QRect(1497, 41, 422, 1038) << QRect(20, 591, 310, 422) << true << true;
    // Neither side of the list holds the player at its minimum width: it goes above the list, lowered.
    QTest::newRow("list in the middle of a maximised window")
        << maximised << QRect(1497, 41, 422, 1038) << QRect(593, 591, 310, 422) << true << true;
    QTest::newRow("tiles on the left, list in the middle of the rest")
        << maximised << QRect(1, 41, 422, 1038) << QRect(1013, 591, 310, 422) << true << true;
    // No room anywhere around the list: the tiles still stay in sight.
    QTest::newRow("list as tall as the window")
        << maximised << QRect(1497, 41, 422, 1038) << QRect(593, 41, 310, 1038) << true << false;
    QTest::newRow("no tiles") << maximised << QRect() << QRect(593, 591, 310, 422) << false << false;
    QTest::newRow("tiles over the whole window") << maximised << maximised << QRect() << false << false;
}

void TestPlayerPlacement::besideTiles()
{
    QFETCH(QRect, window);
    QFETCH(QRect, tiles);
    QFETCH(QRect, list);
    QFETCH(bool, placed);
    QFETCH(bool, listInSight);

    const QRect frame
        = PlayerPlacement::frameBesideTiles(window, kScreen, kScreen.size(), tiles, list, kPlayer, kMinimum);
    QCOMPARE(frame.isValid(), placed);
    if (!placed)
        return;
    const QSize player = frame.size() - PlayerPlacement::kFrameAllowance;
    QVERIFY2(player.width() >= kMinimum.width() && player.height() >= kMinimum.height(),
        qPrintable(QStringLiteral("%1 x %2").arg(player.width()).arg(player.height())));
    QVERIFY(player.width() <= kPlayer.width() && player.height() <= kPlayer.height());
    QVERIFY(kScreen.contains(frame));
    QVERIFY(window.contains(frame));
    QVERIFY(!frame.intersects(tiles));
    QCOMPARE(!frame.intersects(list), listInSight);
}

PELTO_QTEST_MAIN(TestPlayerPlacement)
#include "tst_playerplacement.moc"
