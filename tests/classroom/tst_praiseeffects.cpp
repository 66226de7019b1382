// The praise show: its size over a maximized class window, the frame flip, the flights of one and of
// several trophies, the shows that cannot fly (they must still close), the sound, and the flower scatter.
#include "classroom/PraiseEffectsWidget.h"
#include "classroom/PraiseFlowers.h"
#include "platform/media/AVPlayer.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QtTest>

using pelto::test::FakeAVPlayerBackend;
using pelto::test::MessageCapture;

// QSet<QSize> in flowerScatter() needs this. It stays outside the anonymous namespace because
// argument-dependent lookup for QSize searches the global namespace, where QSize is declared.
inline uint qHash(const QSize &size, uint seed = 0)
{
    return qHash(qMakePair(size.width(), size.height()), seed);
}

namespace {

// A seeded sequence standing in for the time-seeded draw.
std::function<quint64()> seededSource(quint32 seed)
{
    // The state sits behind a shared pointer so that copies of the std::function continue one
    // sequence instead of each restarting from the seed.
    auto state = std::make_shared<quint64>(seed);
    return [state] {
        *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the high bits, as the low bits of such a generator repeat quickly, and limits the
        // draw to 0 through 1073741823 (32768 * 32768 - 1). The multiplication above wraps at 64
        // bits, which is well defined for unsigned values.
        return (*state >> 33) % (32768ULL * 32768ULL);
    };
}

// Finds running flights by parentage: an animation counts only while it is a direct child of the
// show, so the list empties once finished flights are deleted.
QList<QPropertyAnimation *> flightsOf(QWidget *window)
{
    return window->findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Each test builds a show over a plain parent widget and mostly calls the show's slots itself, so
// it can inspect flights before the event loop moves them. Timings, the player factory and the
// flower source are static settings, so init() and cleanup() must set and restore them around each
// test.
class TestPraiseEffects : public QObject
{
    Q_OBJECT
private:
    // Borrowed pointers: the factory gives each backend away as a unique_ptr, so entries die with
    // their owner and the list has to be cleared before the next test.
    QList<FakeAVPlayerBackend *> m_players;
    std::unique_ptr<QtAV::AVPlayer> m_sound;

private slots:
    void init()
    {
        m_players.clear();
        QtAV::AVPlayer::setBackendFactory([this] {
            auto backend = std::make_unique<FakeAVPlayerBackend>();
            m_players.append(backend.get());
            return backend;
        });
        // Flights and the flip shortened: the tests wait on signals, never on the clock.
        PraiseEffectsWidget::Timings quick;
        quick.frameMs = 1;
        quick.moveDelayMs = 5;
        quick.flightMs = 5;
        quick.flowerFlightMs = 5;
        PraiseEffectsWidget::setTimings(quick);
        // Created after the factory is installed, so its backend is the fake one. The tests rely
        // on this player accounting for exactly one entry in m_players.
        m_sound = std::make_unique<QtAV::AVPlayer>();
    }
    void cleanup()
    {
        m_sound.reset();
        QtAV::AVPlayer::setBackendFactory({});
        PraiseEffectsWidget::setTimings(PraiseEffectsWidget::Timings());
        PraiseFlowers::setRandomSource({});
    }

    void defaults()
    {
        // A default-constructed Timings, not timings(), because init() has already shortened the
        // values in force.
        const PraiseEffectsWidget::Timings t;
        QCOMPARE(t.frameMs, 41);
        QCOMPARE(t.moveDelayMs, 1500);
        QCOMPARE(t.flightMs, 500);
        QCOMPARE(t.flowerFlightMs, 900);
        QCOMPARE(PraiseFlowers::tableA().size(), 7);
        QCOMPARE(PraiseFlowers::tableB().size(), 14);
        // Every flower picture is exactly the size of its entry, and table B starts with table A.
        for (int i = 0; i < PraiseFlowers::tableB().size(); ++i) {
            const PraiseFlowers::Entry &entry = PraiseFlowers::tableB().at(i);
            QCOMPARE(QPixmap(entry.picture).size(), entry.size);
            if (i < 7)
                QCOMPARE(PraiseFlowers::tableA().at(i).picture, entry.picture);
        }
        // A missing picture loads as a null pixmap of size 0x0, so this also proves that every
        // frame number has its file.
        for (int frame = 0; frame < PraiseEffectsWidget::kFrameCount; ++frame)
            QCOMPARE(QPixmap(QStringLiteral(":/image/trophy/trophy_%1.png").arg(frame)).size(), QSize(450, 386));
    }

    void maximizedParentAndSound()
    {
        QWidget classWindow;
        classWindow.showMaximized();
        PraiseEffectsWidget show(&classWindow, false, m_sound.get());
        QVERIFY(show.isMaximized());
        // Over a maximized parent the 450x386 trophy grows by 1.2: 540 wide, and 463.2 cut to 463
        // high.
        QCOMPARE(show.trophyLabel()->size(), QSize(540, 463));
        // In integers the offsets are 405 and 154, so a 1920x1080 show would put the trophy at
        // 555,386: left of centre and above the middle.
        QCOMPARE(show.trophyLabel()->pos(), QPoint(show.width() / 2 - (540 * 3) / 4, show.height() / 2 - 463 / 3));
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(m_sound->file(), PraiseEffectsWidget::soundFilePath());
        QVERIFY(PraiseEffectsWidget::soundFilePath().endsWith(QLatin1String("/audioTest/praiseSoundEffect.mp3")));
        QCOMPARE(m_players.first()->volume(), 0.8);
        // The show makes no player of its own: the next one plays on the same player.
        QVERIFY(show.findChildren<QtAV::AVPlayer *>().isEmpty());
        // Moves the volume away from 0.8 so that the second show has to set it again; otherwise
        // the value left by the first show would satisfy the check.
        m_players.first()->setVolume(0.1);
        PraiseEffectsWidget next(&classWindow, true, m_sound.get());
        QCOMPARE(m_players.size(), 1);
        QCOMPARE(m_players.first()->volume(), 0.8);
        QCOMPARE(m_sound->file(), PraiseEffectsWidget::soundFilePath());
    }

    void silentWithoutPlayer()
    {
        QWidget classWindow;
        classWindow.resize(800, 600);
        // Capturing starts before the show is built because the warning is expected from its
        // constructor.
        MessageCapture capture;
        PraiseEffectsWidget show(&classWindow, false, nullptr);
        QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("praise effects: no sound player")));
        // Only the test's own player exists, and it was never asked to play.
        QCOMPARE(m_players.size(), 1);
        QVERIFY(m_sound->file().isEmpty());
    }

    void normalParent()
    {
        QWidget classWindow;
        classWindow.setGeometry(40, 30, 1000, 700);
        PraiseEffectsWidget show(&classWindow, false, m_sound.get());
        QVERIFY(!show.isMaximized());
        // A parent that is not maximized lends the show its exact geometry, and the trophy keeps
        // the pictures' own 450x386.
        QCOMPARE(show.geometry(), classWindow.geometry());
        QCOMPARE(show.trophyLabel()->size(), QSize(450, 386));
    }

    void frameFlip()
    {
        PraiseEffectsWidget::Timings slow = PraiseEffectsWidget::timings();
        // With both delays at a minute, no timer fires during the test and the frame advances only
        // through the direct slot calls below.
        slow.frameMs = 60000;
        slow.moveDelayMs = 60000;
        PraiseEffectsWidget::setTimings(slow);
        QWidget classWindow;
        classWindow.resize(800, 600);
        PraiseEffectsWidget show(&classWindow, false, m_sound.get());
        QVERIFY(show.isFrameTimerActive());
        const QImage first = show.trophyLabel()->pixmap(Qt::ReturnByValue).toImage();
        for (int step = 1; step < PraiseEffectsWidget::kFrameCount; ++step) {
            show.slot_imageToFlash();
            QCOMPARE(show.frameNumber(), step);
            QVERIFY(show.isFrameTimerActive());
        }
        QCOMPARE(show.trophyLabel()->pixmap(Qt::ReturnByValue).toImage(),
            QPixmap(QStringLiteral(":/image/trophy/trophy_71.png")).toImage());
        QVERIFY(show.trophyLabel()->pixmap(Qt::ReturnByValue).toImage() != first);
        // The loop ended on the last picture with the timer still active. It takes one more call,
        // with no picture left to show, to stop it.
        show.slot_imageToFlash();
        QVERIFY(!show.isFrameTimerActive());
    }

    void singleFlight()
    {
        QWidget classWindow;
        classWindow.resize(1200, 600);
        QWidget tile(&classWindow);
        tile.setGeometry(900, 120, 240, 180);
        PraiseEffectsWidget show(&classWindow, false, m_sound.get());
        show.setVideoItem(&tile);
        QSignalSpy closed(&show, &PraiseEffectsWidget::signal_close);
        show.show();
        // Called directly so that the flight exists at once and can be examined before the event
        // loop lets it run and finish.
        show.slot_moveTrophy();
        const QList<QPropertyAnimation *> flights = flightsOf(&show);
        QCOMPARE(flights.size(), 1);
        QCOMPARE(flights.first()->targetObject(), show.trophyLabel());
        // The target hugs the show's right edge by the tile's width and ignores the tile's own x
        // of 900. With a 1200x600 show that is x 960, y 180 and a size of 200x100.
        QCOMPARE(flights.first()->endValue().toRect(),
            QRect(show.width() - 240, 120 + 60, show.width() / 6, show.height() / 6));
        QVERIFY(closed.wait());
        QCOMPARE(closed.size(), 1);
        QVERIFY(!show.isVisible());
    }

    void severalFlights()
    {
        QWidget classWindow;
        classWindow.resize(1200, 700);
        QWidget a(&classWindow), b(&classWindow), c(&classWindow);
        a.setGeometry(950, 10, 240, 180);
        b.setGeometry(950, 200, 200, 150);
        c.setGeometry(950, 400, 220, 160);
        PraiseEffectsWidget show(&classWindow, true, m_sound.get());
        show.setVideoItems({&a, &b, &c});
        QSignalSpy closed(&show, &PraiseEffectsWidget::signal_close);
        show.show();
        // Read before the flights start: the copies must take off from here, and the original
        // trophy must still be here afterwards.
        const QPoint trophyAt = show.trophyLabel()->pos();
        show.slot_moveTrophy();
        const QList<QPropertyAnimation *> flights = flightsOf(&show);
        QCOMPARE(flights.size(), 3);
        const QList<QWidget *> tiles = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            // With several tiles the trophy itself stays put and a separate label flies to each
            // one. Flight i is matched with tile i, so the flights must be created in the order
            // the tiles were given.
            auto *copy = qobject_cast<QLabel *>(flights.at(i)->targetObject());
            QVERIFY(copy && copy != show.trophyLabel());
            QCOMPARE(copy->pixmap(Qt::ReturnByValue).size(), QSize(360, 360));
            QCOMPARE(flights.at(i)->startValue().toRect().topLeft(), trophyAt);
            // For the first tile in a 1200x700 show this gives x 960, y 70 and a size of 200x116,
            // as 700 / 6 is cut to 116.
            QCOMPARE(flights.at(i)->endValue().toRect(),
                QRect(show.width() - tiles.at(i)->width(), tiles.at(i)->y() + 60, show.width() / 6, show.height() / 6));
        }
        QCOMPARE(show.trophyLabel()->pos(), trophyAt);
        QVERIFY(closed.wait());
        // All three land; the show closes once.
        QTRY_VERIFY(flightsOf(&show).isEmpty());
        // Counted only after every flight is gone, so a second close caused by a later landing
        // would be noticed.
        QCOMPARE(closed.size(), 1);
    }

    // Shows with nothing to fly to close at once, so the class window's waiting loop returns.
    void showsWithoutFlightStillClose_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<bool>("deletedTile");
        QTest::newRow("several, empty list") << true << false;
        QTest::newRow("several, tile gone") << true << true;
        QTest::newRow("single, no tile") << false << false;
        QTest::newRow("single, tile gone") << false << true;
    }
    void showsWithoutFlightStillClose()
    {
        QFETCH(bool, multiple);
        QFETCH(bool, deletedTile);
        QWidget classWindow;
        classWindow.resize(800, 600);
        PraiseEffectsWidget show(&classWindow, multiple, m_sound.get());
        // Without a deleted tile neither setter is called, which is what the "empty list" and "no
        // tile" rows stand for.
        if (deletedTile) {
            auto *tile = new QWidget(&classWindow);
            if (multiple)
                show.setVideoItems({tile});
            else
                show.setVideoItem(tile);
            // The tile dies after the show has been given it, so the show must notice that its
            // target no longer exists.
            delete tile;
        }
        QSignalSpy closed(&show, &PraiseEffectsWidget::signal_close);
        show.show();
        // No slot is called here: the show has to reach its close through its own timers while
        // wait() runs the event loop.
        QVERIFY(closed.wait());
        QCOMPARE(closed.size(), 1);
        QVERIFY(flightsOf(&show).isEmpty());
    }

    void flowerScatter()
    {
        // A fixed seed makes the draws repeatable, so the check for more than one flower size does
        // not depend on luck.
        PraiseFlowers::setRandomSource(seededSource(7));
        PraiseEffectsWidget::Timings t = PraiseEffectsWidget::timings();
        // Minute-long delays keep the trophy in place and all flowers in flight, so none closes
        // before the test finishes flights by hand.
        t.moveDelayMs = 60000;
        t.flowerFlightMs = 60000;
        PraiseEffectsWidget::setTimings(t);
        QWidget classWindow;
        classWindow.resize(1000, 800);
        PraiseEffectsWidget show(&classWindow, false, m_sound.get());
        show.show();
        show.slot_scatterFlowers();
        QTRY_COMPARE(show.flowers().size(), PraiseEffectsWidget::kFlowerTotal);
        // A show for a single trophy draws its flowers from table A, so only that table's sizes
        // are allowed.
        QSet<QSize> sizes;
        for (const PraiseFlowers::Entry &entry : PraiseFlowers::tableA())
            sizes.insert(entry.size);
        QSet<QSize> seen;
        // Maps each flower to its flight through the animation's target, so the check does not
        // depend on the order of the children.
        QHash<QObject *, QPropertyAnimation *> flightOf;
        for (QPropertyAnimation *flight : flightsOf(&show))
            flightOf.insert(flight->targetObject(), flight);
        for (QLabel *flower : show.flowers()) {
            QVERIFY(sizes.contains(flower->size()));
            QVERIFY(flightOf.contains(flower));
            const QRect to = flightOf.value(flower)->endValue().toRect();
            // Every flower starts with its top left corner at 500,380: half the width of 1000, and
            // 20 above half the height of 800.
            QCOMPARE(flightOf.value(flower)->startValue().toRect(), QRect(QPoint(500, 380), flower->size()));
            // Landing corners may lie anywhere across the width but only in the top fifth, y 0 to
            // 159.
            QVERIFY(to.x() >= 0 && to.x() < 1000 && to.y() >= 0 && to.y() < 800 / 5);
            seen.insert(flower->size());
        }
        QVERIFY(seen.size() > 1);
        // Flowers close in creation order, one per finished flight.
        show.slot_animationFinished();
        show.slot_animationFinished();
        QVERIFY(!show.flowers().at(0)->isVisible());
        QVERIFY(!show.flowers().at(1)->isVisible());
        QVERIFY(show.flowers().at(2)->isVisible());
        // The trophy stays above the flowers.
        QWidget *top = nullptr;
        // Qt keeps sibling widgets in children() in stacking order, so the last widget found is
        // the topmost. The flights are children too, hence the type check.
        for (QObject *child : show.children()) {
            if (child->isWidgetType())
                top = static_cast<QWidget *>(child);
        }
        QCOMPARE(top, static_cast<QWidget *>(show.trophyLabel()));
    }
};

PELTO_QTEST_MAIN(TestPraiseEffects)
#include "tst_praiseeffects.moc"
