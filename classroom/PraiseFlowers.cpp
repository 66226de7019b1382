#include "classroom/PraiseFlowers.h"

#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTime>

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
    return a * quint64(value(generator));
}

} // namespace

const QVector<Entry> &tableA()
{
    static const QVector<Entry> table = {
        {QStringLiteral(":/image/class/flower1.png"), QSize(18, 10)},
        {QStringLiteral(":/image/class/flower2.png"), QSize(28, 41)},
        {QStringLiteral(":/image/class/flower3.png"), QSize(28, 41)},
        {QStringLiteral(":/image/class/flower4.png"), QSize(11, 39)},
        {QStringLiteral(":/image/class/flower5.png"), QSize(18, 60)},
        {QStringLiteral(":/image/class/flower6.png"), QSize(42, 47)},
        {QStringLiteral(":/image/class/flower7.png"), QSize(64, 71)},
    };
    return table;
}

const QVector<Entry> &tableB()
{
    static const QVector<Entry> table = tableA()
        + QVector<Entry> {
            {QStringLiteral(":/image/class/flower8.png"), QSize(29, 16)},
            {QStringLiteral(":/image/class/flower9.png"), QSize(36, 18)},
            {QStringLiteral(":/image/class/flower10.png"), QSize(21, 21)},
            {QStringLiteral(":/image/class/flower11.png"), QSize(33, 32)},
            {QStringLiteral(":/image/class/flower12.png"), QSize(34, 33)},
            {QStringLiteral(":/image/class/flower13.png"), QSize(22, 21)},
            {QStringLiteral(":/image/class/flower14.png"), QSize(41, 39)},
        };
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
    QObject::connect(flight, &QPropertyAnimation::finished, parent, std::move(onFinished));
    flight->start(QAbstractAnimation::DeleteWhenStopped);
    ++m_count;
    return label;
}

void Flights::closeNext()
{
    if (m_nextToClose < m_count && m_nextToClose < m_flowers.size() && m_flowers.at(m_nextToClose)) {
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
