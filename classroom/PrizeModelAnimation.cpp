/*
 * Shows one award picture on a see-through layer, either flying along key frames or put straight
 * in its place, and adds decorations shortly after. startAnimation stores the kind and end point,
 * which slot_showSpecialEffects reads when its timer fires and updatePosition uses, by kind, after
 * a resize. The idle flag turns away a second start while a flight is running. Separately,
 * slot_scatterFlowers launches flowers in batches by rescheduling itself, and their finished
 * flights close them in launch order.
 */
#include "classroom/PrizeModelAnimation.h"

#include "classroom/PraiseFlowers.h"
#include "core/Paths.h"
#include "ui_PrizeModelAnimation.h"

#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVector>
#include <QtDebug>

namespace {

// One set of timings for all layers. timings() hands out a copy, so a change reaches only what is
// started afterwards.
PrizeModelAnimation::Timings &currentTimings()
{
    static PrizeModelAnimation::Timings t;
    return t;
}

} // namespace

PrizeModelAnimation::PrizeModelAnimation(int rise, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::PrizeModelAnimation>())
    , m_rise(rise)
{
    ui->setupUi(this);
    // Clicks go through to the tiles beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (parent)
        setGeometry(parent->geometry());
}

PrizeModelAnimation::~PrizeModelAnimation() = default;

QLabel *PrizeModelAnimation::starLabel(int index) const
{
    switch (index) {
    case 0:
        return m_starA;
    case 1:
        return m_starB;
    case 2:
        return m_starC;
    default:
        return nullptr;
    }
}

QList<QLabel *> PrizeModelAnimation::flowers() const
{
    return m_flowers.labels();
}

PrizeModelAnimation::Timings PrizeModelAnimation::timings()
{
    return currentTimings();
}

void PrizeModelAnimation::setTimings(const Timings &timings)
{
    currentTimings() = timings;
}

QString PrizeModelAnimation::effectPicturePath(const QString &name)
{
    return joinPath(resourcesDir(), name);
}

void PrizeModelAnimation::startAnimation(
    const QString &picture, int x0, int y0, int x1, int y1, int kind, bool animated)
{
    qInfo() << " end point=========x:" << x1 << "y:" << y1;
    // A call during a flight is dropped; slot_destroyAnimation makes the layer idle again when the
    // flight finishes.
    if (!m_idle)
        return;
    m_kind = kind;
    m_endX = x1;
    m_endY = y1;
    m_idle = false;
    m_picture = new QLabel(this);
    const QPixmap pixmap(picture);
    // An unreadable picture makes the layer idle again, so another award can still be started on
    // it; the empty label is not shown.
    if (pixmap.isNull()) {
        qWarning() << "award picture unreadable:" << picture;
        m_idle = true;
        return;
    }
    m_picture->setPixmap(pixmap.scaled(kPictureSize, kPictureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    m_picture->show();
    const Timings t = timings();
    if (!animated) {
        m_picture->move(x1 + 17, y1);
        QTimer::singleShot(t.staticEffectsDelayMs, this, &PrizeModelAnimation::slot_showSpecialEffects);
        // No finished signal will come on this path, so the layer has to become idle here.
        m_idle = true;
        return;
    }

    const QSize size(kPictureSize, kPictureSize);
    const int rise = m_rise;
    // Three rising steps, then across to the tile. With y0 = 300 and a rise of 180 the picture
    // passes 300, 220, 190 and 120. A crown (kind 1) then goes straight to its end, while other
    // kinds arrive 80 above it and drop.
    const QVector<QRect> path = {
        QRect(QPoint(x0, y0), size),
        QRect(QPoint(x0, y0 - 80), size),
        QRect(QPoint(x0, y0 - 110), size),
        QRect(QPoint(x0, y0 - rise), size),
        QRect(kind == 1 ? QPoint(x1 + 17, y1) : QPoint(x1 + 17, y1 - 80), size),
        QRect(QPoint(x1 + 17, y1), size),
    };
    auto *flight = new QPropertyAnimation(m_picture, "geometry", this);
    flight->setDuration(t.pathMs);
    flight->setStartValue(path.first());
    // Integer division gives 10 / 6 = 1, so the six frames sit at 0, 0.1 up to 0.5. The end value
    // repeats the last frame at 1.0, so with 2500 ms the picture arrives after 1250 ms and rests,
    // before the decorations appear at 1500 ms.
    const int step = 10 / path.size();
    for (int i = 0; i < path.size(); ++i)
        flight->setKeyValueAt(i * step * 0.1, path.at(i));
    flight->setEndValue(path.last());
    connect(flight, &QPropertyAnimation::finished, this, &PrizeModelAnimation::slot_destroyAnimation);
    flight->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(t.effectsDelayMs, this, &PrizeModelAnimation::slot_showSpecialEffects);
}

// Returns a label even when the picture cannot be read, only not shown, so callers may use the
// result without a null check.
QLabel *PrizeModelAnimation::effectLabel(const QString &name, int x, int y)
{
    auto *label = new QLabel(this);
    const QPixmap pixmap(effectPicturePath(name));
    if (pixmap.isNull()) {
        qWarning() << "effect picture unreadable:" << name;
        return label;
    }
    label->setPixmap(pixmap);
    label->adjustSize();
    label->move(x, y);
    label->show();
    return label;
}

void PrizeModelAnimation::slot_showSpecialEffects()
{
    const int x1 = m_endX;
    const int y1 = m_endY;
    if (m_kind == 1) {
        m_starA = effectLabel(QStringLiteral("star1.png"), x1 + 95, y1 + 75);
        m_starB = effectLabel(QStringLiteral("star2.png"), x1 + 50, y1 + 105);
        m_starC = effectLabel(QStringLiteral("star1.png"), x1 + 115, y1 + 100);
    } else if (m_kind == 2) {
        m_starA = effectLabel(QStringLiteral("star1.png"), x1 + 100, y1 + 20);
        m_starB = effectLabel(QStringLiteral("star2.png"), x1 + 50, y1 + 40);
        m_rope = effectLabel(QStringLiteral("rope.png"), x1 - 27, y1 - 80);
        // Puts the rope beneath the medal picture, which was created earlier and would otherwise
        // be covered.
        m_rope->lower();
    }
}

// The stars keep their distance from the picture that slot_showSpecialEffects gave them. For a
// crown the picture goes to y - 150 and its first star, 75 lower, to y - 75.
void PrizeModelAnimation::updatePosition(const QSize &size, int x, int y)
{
    setFixedSize(size);
    if (!m_picture)
        return;
    // Decorations may not exist yet, or not for this kind, so null labels are skipped.
    const auto place = [](QLabel *label, int px, int py) {
        if (label)
            label->move(px, py);
    };
    switch (m_kind) {
    case 1:
        place(m_picture, x + 17, y - 150);
        place(m_starA, x + 95, y - 75);
        place(m_starB, x + 50, y - 45);
        place(m_starC, x + 115, y - 50);
        break;
    case 2:
        place(m_picture, x + 17, y + 70);
        place(m_starA, x + 100, y + 90);
        place(m_starB, x + 50, y + 110);
        place(m_rope, x - 3, y + 10);
        break;
    case 3:
    case 4:
    case 5:
        place(m_picture, x + 17, y + 60);
        break;
    case 6:
        place(m_picture, x + 17, y + 50);
        break;
    default:
        break;
    }
}

void PrizeModelAnimation::slot_destroyAnimation()
{
    m_idle = true;
}

void PrizeModelAnimation::slot_scatterFlowers()
{
    const QVector<PraiseFlowers::Entry> &table = PraiseFlowers::tableB();
    const quint64 spread = 600;
    for (int i = 0; i < 5; ++i) {
        // Lands between width / 2 - 299 and width / 2 + 300, so 201 to 800 for a width of 1000.
        // Each flower takes four draws in a fixed order: start, picture, end x, end y. A fixed
        // sequence set through setRandomSource depends on that order.
        const int startX = width() / 2 - int(PraiseFlowers::draw() % spread) + 300;
        const PraiseFlowers::Entry &entry = table.at(int(PraiseFlowers::draw() % quint64(table.size())));
        const int endX = width() / 2 - int(PraiseFlowers::draw() % spread) + 300;
        // qMax keeps the modulo from dividing by zero while the layer has no height.
        const int endY = int(PraiseFlowers::draw() % quint64(qMax(1, height()))) + 200;
        QLabel *flower = m_flowers.launch(this, entry, QPoint(startX, 0), QPoint(endX, endY), timings().flowerFlightMs,
            [this] { slot_animationFinished(); });
        // Under the award picture and its decorations.
        flower->lower();
    }
    // Five flowers a batch, with a return to the event loop between batches, so reaching 60 takes
    // twelve batches.
    if (m_flowers.count() < kFlowerTotal)
        QTimer::singleShot(1, this, &PrizeModelAnimation::slot_scatterFlowers);
}

void PrizeModelAnimation::slot_animationFinished()
{
    m_flowers.closeNext();
}
