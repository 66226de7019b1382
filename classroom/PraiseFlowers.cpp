/*
 * Supplies the flower pictures with their sizes, the random numbers and the record of flights for
 * a flower scatter. A scatter draws numbers, picks an entry and passes it to launch, which
 * animates a label. Its finish callback is the place to call closeNext, which closes labels in
 * launch order, whichever flight has just ended. The random source is one function shared by the
 * whole program, so replacing it changes the numbers for every user of draw.
 */
#include "classroom/PraiseFlowers.h"

#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTime>

#include <iterator>
#include <random>

namespace PraiseFlowers {

namespace {

std::function<quint64()> &source()
{
    static std::function<quint64()> s;
    return s;
}

quint64 defaultDraw()
{
    // Seeded anew at every draw, as the scatters always were: draws within one millisecond repeat.
    std::minstd_rand generator(
        static_cast<std::minstd_rand::result_type>(QTime::currentTime().msecsSinceStartOfDay()) + 1);
    std::uniform_int_distribution<int> value(0, 32767);
    const quint64 a = value(generator);
    // At most 32767 * 32767 = 1073676289, and 0 as soon as either factor is 0.
    return a * quint64(value(generator));
}

} // namespace

const QVector<Entry> &tableB()
{
    // The Nth size is that of flowerN.png.
    static const QVector<Entry> table = [] {
        const QSize sizes[] = {{18, 10}, {28, 41}, {28, 41}, {11, 39}, {18, 60}, {42, 47}, {64, 71}, {29, 16}, {36, 18},
            {21, 21}, {33, 32}, {34, 33}, {22, 21}, {41, 39}};
        QVector<Entry> entries;
        for (int i = 0; i < int(std::size(sizes)); ++i)
            entries.append({QStringLiteral(":/image/class/flower%1.png").arg(i + 1), sizes[i]});
        return entries;
    }();
    return table;
}

const QVector<Entry> &tableA()
{
    // A copy of the first seven entries, so an index from 0 to 6 means the same flower in both
    // tables.
    static const QVector<Entry> table = tableB().mid(0, 7);
    return table;
}

quint64 draw()
{
    return source() ? source()() : defaultDraw();
}

void setRandomSource(std::function<quint64()> s)
{
    source() = std::move(s);
}

QLabel *Flights::launch(
    QWidget *parent, const Entry &entry, QPoint from, QPoint to, int ms, std::function<void()> onFinished)
{
    auto *label = new QLabel(parent);
    label->setAttribute(Qt::WA_TranslucentBackground);
    m_flowers.insert(qMin(m_count, m_flowers.size()), label);
    auto *flight = new QPropertyAnimation(label, "geometry", parent);
    const QRect start(from, entry.size);
    label->setGeometry(start);
    label->setPixmap(QPixmap(entry.picture));
    label->show();
    flight->setStartValue(start);
    flight->setEndValue(QRect(to, entry.size));
    flight->setDuration(ms);
    // With parent as context the callback is dropped once parent is destroyed, so it may capture
    // parent.
    QObject::connect(flight, &QPropertyAnimation::finished, parent, std::move(onFinished));
    flight->start(QAbstractAnimation::DeleteWhenStopped);
    ++m_count;
    return label;
}

void Flights::closeNext()
{
    // The first test keeps a flight that finishes inside its own start from closing a label that
    // is not counted yet.
    if (m_nextToClose < m_count && m_nextToClose < m_flowers.size() && m_flowers.at(m_nextToClose)) {
        // Closing hides the label but leaves it a child of its parent, so labels() still returns
        // it.
        m_flowers.at(m_nextToClose)->close();
        ++m_nextToClose;
    }
}

QList<QLabel *> Flights::labels() const
{
    QList<QLabel *> labels;
    for (const QPointer<QLabel> &flower : m_flowers)
        labels.append(flower.data());
    return labels;
}

} // namespace PraiseFlowers
