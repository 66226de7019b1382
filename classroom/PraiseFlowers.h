// The flowers of the two flower scatters (the praise show's and the award layer's) and the random
// draw both use. The tables are built on first use and live until the program ends.
#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QVector>

#include <functional>

class QLabel;
class QPoint;
class QWidget;

namespace PraiseFlowers {

struct Entry
{
    QString picture;
    QSize size; // the picture's own size
};

// Seven flowers for the praise show.
const QVector<Entry> &tableA();
// Fourteen flowers for the award layer; the first seven are table A's.
const QVector<Entry> &tableB();

// A non-negative random number: by default the generator is seeded with the milliseconds since
// midnight and the product of its next two values (each 0 to 32767) is returned.
quint64 draw();
// Replaces the draw (tests use a seeded sequence); an empty function restores the default.
void setRandomSource(std::function<quint64()> source);

// The flowers of one scatter in the order they flew off: each finished flight closes the oldest
// one still open.
class Flights
{
public:
    // A new flower on parent, flying from one point to the other in ms; the end of its flight calls
    // onFinished. It is counted once its flight has started (a flight without duration finishes
    // within its start, before it counts).
    QLabel *launch(
        QWidget *parent, const Entry &entry, QPoint from, QPoint to, int ms, std::function<void()> onFinished);
    void closeNext();
    int count() const { return m_count; }
    QList<QLabel *> labels() const;

private:
    QList<QPointer<QLabel>> m_flowers;
    int m_count = 0;
    int m_nextToClose = 0;
};

} // namespace PraiseFlowers
