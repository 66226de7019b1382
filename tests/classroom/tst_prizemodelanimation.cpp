// The award layer: the flight path by kind and role, busy and unreadable cases, the static placement
// with its decorations, the move after a resize, and the flower rain.
#include "classroom/PraiseFlowers.h"
#include "classroom/PrizeModelAnimation.h"
#include "core/BuiltinSettings.h"
#include "core/Paths.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Looks at direct children only, so it counts the animations the layer itself owns and none that
// belongs to a widget inside it.
QList<QPropertyAnimation *> flightsOf(QWidget *layer)
{
    return layer->findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly);
}

// The place of the 160 by 160 award picture with its top left corner at the given point; flights
// animate this whole rectangle, not only a position.
QRect at(int x, int y)
{
    return QRect(x, y, 160, 160);
}

} // namespace

class TestPrizeModelAnimation : public QObject
{
    Q_OBJECT
private:
    // Never written to: it only supplies a path where no file exists, for the unreadable picture
    // case.
    QTemporaryDir m_tmp;
    QString m_picture;

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        m_picture = joinPath(resourcesDir(), QStringLiteral("crown_big.png"));
        QVERIFY2(QFileInfo::exists(m_picture), "the award pictures are deployed beside the test");
    }
    void init()
    {
        // Short path and effect delays let the tests wait for real timers, while the one-minute
        // flower flight keeps all flowers in the air as flowerRain() inspects their animations.
        // staticEffectsDelayMs keeps its default of 1 ms.
        PrizeModelAnimation::Timings quick;
        quick.pathMs = 20;
        quick.effectsDelayMs = 10;
        quick.flowerFlightMs = 60000;
        PrizeModelAnimation::setTimings(quick);
    }
    void cleanup()
    {
        // These three settings are static or global and outlive the layer, so what one test sets
        // would otherwise reach the next.
        PrizeModelAnimation::setTimings(PrizeModelAnimation::Timings());
        PraiseFlowers::setRandomSource({});
        setBuiltinSettingsFileForTesting(QString());
    }

    void defaults()
    {
        // A freshly built Timings holds the built-in values; the static ones cannot be checked
        // here because init() has already replaced them.
        const PrizeModelAnimation::Timings t;
        QCOMPARE(t.pathMs, 2500);
        QCOMPARE(t.effectsDelayMs, 1500);
        QCOMPARE(t.staticEffectsDelayMs, 1);
        QCOMPARE(t.flowerFlightMs, 1000);
        QWidget scene;
        scene.setGeometry(5, 6, 900, 700);
        PrizeModelAnimation layer(PrizeModelAnimation::kTeacherRise, &scene);
        // The layer takes the scene's geometry including its position (5, 6), not a rectangle
        // starting at the origin.
        QCOMPARE(layer.geometry(), scene.geometry());
        QVERIFY(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(layer.isIdle());
    }

    void flightPath_data()
    {
        QTest::addColumn<int>("layerRise");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rise");
        QTest::addColumn<int>("swing");
        // The rise depends on the role (150 for a student, 180 for a teacher) and the swing on the
        // kind: a crown goes straight to its end, while kinds 2 and 5 first pass 80 px above it.
        QTest::newRow("student crown") << int(PrizeModelAnimation::kStudentRise) << 1 << 150 << 0;
        QTest::newRow("teacher crown") << int(PrizeModelAnimation::kTeacherRise) << 1 << 180 << 0;
        QTest::newRow("student medal") << int(PrizeModelAnimation::kStudentRise) << 2 << 150 << 80;
        QTest::newRow("teacher car") << int(PrizeModelAnimation::kTeacherRise) << 5 << 180 << 80;
    }
    void flightPath()
    {
        QFETCH(int, layerRise);
        QFETCH(int, kind);
        QFETCH(int, rise);
        QFETCH(int, swing);
        QWidget scene;
        scene.resize(900, 700);
        PrizeModelAnimation layer(layerRise, &scene);
        // Start (300, 400), end (600, 200). The picture itself ends at x = 617, because it sits 17
        // px to the right of the given end point.
        layer.startAnimation(m_picture, 300, 400, 600, 200, kind, true);
        QVERIFY(!layer.isIdle());
        const QList<QPropertyAnimation *> flights = flightsOf(&layer);
        QCOMPARE(flights.size(), 1);
        QCOMPARE(flights.first()->targetObject(), layer.pictureLabel());
        QCOMPARE(layer.pictureLabel()->pixmap(Qt::ReturnByValue).size(), QSize(160, 160));
        const QVariantAnimation::KeyValues keys = flights.first()->keyValues();
        // For a teacher's car the heights run 400, 320, 290, then 400 - 180 = 220, then 200 - 80 =
        // 120 beside the target, then 200. The last two keys are equal, so the picture rests at
        // its end for the second half of the flight.
        const QList<QPair<qreal, QRect>> expected = {{0.0, at(300, 400)}, {0.1, at(300, 320)}, {0.2, at(300, 290)},
            {0.3, at(300, 400 - rise)}, {0.4, at(617, 200 - swing)}, {0.5, at(617, 200)}, {1.0, at(617, 200)}};
        QCOMPARE(keys.size(), expected.size());
        for (int i = 0; i < keys.size(); ++i) {
            // qFuzzyCompare is relative and does not work against 0, which is the first key's
            // step; adding 1 to both sides avoids that.
            QVERIFY(qFuzzyCompare(keys.at(i).first + 1, expected.at(i).first + 1));
            QCOMPARE(keys.at(i).second.toRect(), expected.at(i).second);
        }
        // A busy layer ignores the next award.
        QLabel *picture = layer.pictureLabel();
        // Other coordinates and another kind, so a second flight or a replaced label would show.
        // The call must come before the 20 ms path ends, with no event loop run in between.
        layer.startAnimation(m_picture, 0, 0, 10, 10, 3, true);
        QCOMPARE(layer.pictureLabel(), picture);
        QCOMPARE(flightsOf(&layer).size(), 1);
        QTRY_VERIFY(layer.isIdle());
    }

    void unreadablePicture()
    {
        QWidget scene;
        scene.resize(900, 700);
        scene.show();
        PrizeModelAnimation layer(PrizeModelAnimation::kTeacherRise, &scene);
        layer.show();
        // An unreadable file must not leave the layer busy, or it would ignore every later award.
        // Scene and layer are both shown, so an invisible label is hidden itself and not merely
        // inside a hidden parent.
        layer.startAnimation(m_tmp.filePath(QStringLiteral("missing.png")), 300, 400, 600, 200, 1, true);
        QVERIFY(layer.isIdle());
        QVERIFY(flightsOf(&layer).isEmpty());
        QVERIFY(!layer.pictureLabel()->isVisible());
    }

    // Without flight: idle at once, decorations a moment later at the kind's offsets.
    void staticPlacement_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QPoint>>("stars");
        QTest::addColumn<QPoint>("rope");
        // Positions are in the scene, for a picture resting at (617, 200): the crown's first star
        // at (695, 275) is 78 px right of it and 75 px below. An empty list means no decorations,
        // a null point no rope.
        QTest::newRow("crown") << 1 << QList<QPoint> {{695, 275}, {650, 305}, {715, 300}} << QPoint();
        QTest::newRow("medal") << 2 << QList<QPoint> {{700, 220}, {650, 240}} << QPoint(573, 120);
        QTest::newRow("doll") << 4 << QList<QPoint>() << QPoint();
    }
    void staticPlacement()
    {
        QFETCH(int, kind);
        QFETCH(QList<QPoint>, stars);
        QFETCH(QPoint, rope);
        QWidget scene;
        scene.resize(900, 700);
        scene.show();
        PrizeModelAnimation layer(PrizeModelAnimation::kTeacherRise, &scene);
        layer.show();
        layer.startAnimation(m_picture, 300, 400, 600, 200, kind, false);
        QVERIFY(layer.isIdle());
        QVERIFY(flightsOf(&layer).isEmpty());
        QCOMPARE(layer.pictureLabel()->pos(), QPoint(617, 200));
        if (stars.isEmpty()) {
            // Waiting cannot prove that nothing appears, so the slot that the delay would trigger
            // is called directly.
            layer.slot_showSpecialEffects();
            QVERIFY(layer.starLabel(0) == nullptr);
            QVERIFY(layer.ropeLabel() == nullptr);
            return;
        }
        QTRY_VERIFY(layer.starLabel(0) != nullptr);
        for (int i = 0; i < 3; ++i) {
            QLabel *star = layer.starLabel(i);
            // A kind with fewer than three stars must leave the remaining places null; the medal
            // has two, so index 2 is checked this way.
            if (i >= stars.size()) {
                QVERIFY(star == nullptr);
                continue;
            }
            QVERIFY(star->isVisible());
            QCOMPARE(star->pos(), stars.at(i));
            QVERIFY(!star->pixmap(Qt::ReturnByValue).isNull());
        }
        if (rope.isNull()) {
            QVERIFY(layer.ropeLabel() == nullptr);
        } else {
            // A widget's children are kept in stacking order, so index 0 is the lowest one.
            QCOMPARE(layer.ropeLabel()->pos(), rope);
            // The rope hangs behind the picture and the stars.
            QCOMPARE(layer.children().indexOf(layer.ropeLabel()), 0);
        }
    }

    void updatePosition_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("picture");
        QTest::addColumn<QPoint>("starA");
        QTest::addColumn<QPoint>("rope");
        // A null point marks "not checked" in the star and rope columns.
        const QPoint none;
        // The move goes to (100, 100). Each kind has its own height offset, for the crown 100 -
        // 150 = -50, while x stays 100 + 17. The crown's star keeps its distance from the picture:
        // 117 + 78 = 195 and -50 + 75 = 25.
        QTest::newRow("crown") << 1 << QPoint(117, -50) << QPoint(195, 25) << none;
        QTest::newRow("medal") << 2 << QPoint(117, 170) << QPoint(200, 190) << QPoint(97, 110);
        QTest::newRow("flower") << 3 << QPoint(117, 160) << none << none;
        QTest::newRow("car") << 5 << QPoint(117, 160) << none << none;
        QTest::newRow("ball") << 6 << QPoint(117, 150) << none << none;
        // Kinds 7 and 10 ignore the new point and stay where startAnimation() put them; only the
        // layer's size changes.
        QTest::newRow("aircraft keeps its place") << 7 << QPoint(617, 200) << none << none;
        QTest::newRow("fresh flower keeps its place") << 10 << QPoint(617, 200) << none << none;
    }
    void updatePosition()
    {
        QFETCH(int, kind);
        QFETCH(QPoint, picture);
        QFETCH(QPoint, starA);
        QFETCH(QPoint, rope);
        QWidget scene;
        scene.resize(900, 700);
        PrizeModelAnimation layer(PrizeModelAnimation::kTeacherRise, &scene);
        layer.updatePosition(QSize(800, 600), 1, 1); // no picture yet: only the size
        QCOMPARE(layer.size(), QSize(800, 600));
        layer.startAnimation(m_picture, 300, 400, 600, 200, kind, false);
        // The stars come after a delay, and there must be stars before the move for their new
        // place to be checked.
        if (!starA.isNull())
            QTRY_VERIFY(layer.starLabel(0) != nullptr);
        layer.updatePosition(QSize(1000, 750), 100, 100);
        QCOMPARE(layer.size(), QSize(1000, 750));
        QCOMPARE(layer.pictureLabel()->pos(), picture);
        if (!starA.isNull())
            QCOMPARE(layer.starLabel(0)->pos(), starA);
        if (!rope.isNull())
            QCOMPARE(layer.ropeLabel()->pos(), rope);
    }

    void flowerRain()
    {
        // A fixed start value makes the rain the same on every run. The state is shared, so copies
        // of the function continue one sequence instead of each starting over.
        auto state = std::make_shared<quint64>(11);
        PraiseFlowers::setRandomSource([state] {
            *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
            return (*state >> 33) % (32768ULL * 32768ULL);
        });
        QWidget scene;
        scene.resize(900, 700);
        scene.show();
        PrizeModelAnimation layer(PrizeModelAnimation::kTeacherRise, &scene);
        layer.show();
        layer.slot_scatterFlowers();
        QTRY_COMPARE(layer.flowers().size(), PrizeModelAnimation::kFlowerTotal);
        // Width and height are packed into one number, so a 40 by 30 flower becomes 40030 and a
        // swapped or mixed pair does not match.
        QSet<int> widths;
        for (const PraiseFlowers::Entry &entry : PraiseFlowers::tableB())
            widths.insert(entry.size.width() * 1000 + entry.size.height());
        // Finds each flower's flight by its target, so the order in which the animations were
        // created does not matter.
        QHash<QObject *, QPropertyAnimation *> flightOf;
        for (QPropertyAnimation *flight : flightsOf(&layer))
            flightOf.insert(flight->targetObject(), flight);
        for (QLabel *flower : layer.flowers()) {
            QVERIFY(widths.contains(flower->width() * 1000 + flower->height()));
            QVERIFY(flightOf.contains(flower));
            const QRect from = flightOf.value(flower)->startValue().toRect();
            const QRect to = flightOf.value(flower)->endValue().toRect();
            // Flowers start at the top edge. With 450 as half the scene's width, x lies from 151
            // to 750 at both ends, and the fall ends between y = 200 and 899, which may be below
            // the 700 px scene.
            QCOMPARE(from.y(), 0);
            QVERIFY(from.x() > 450 - 600 + 300 && from.x() <= 450 + 300);
            QVERIFY(to.x() > 450 - 600 + 300 && to.x() <= 450 + 300);
            QVERIFY(to.y() >= 200 && to.y() < 700 + 200);
        }
        // One call retires one flower, the first. The flights last a minute, so no other flower
        // can have finished by itself.
        layer.slot_animationFinished();
        QVERIFY(!layer.flowers().at(0)->isVisible());
        QVERIFY(layer.flowers().at(1)->isVisible());
    }
};

PELTO_QTEST_MAIN(TestPrizeModelAnimation)
#include "tst_prizemodelanimation.moc"
