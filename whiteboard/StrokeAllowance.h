// How much one member may draw on a board: the points its units hold on one page, and the points it sends
// per second. Within both a class draws freely by hand; past them a member's flood of strokes (each under the
// per-stroke cap) would otherwise fill a page with hundreds of thousands of points every board paints.
#pragma once

#include "protocol/MemberSendAllowance.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

class StrokeAllowance
{
public:
    // Points one member's units may hold on one page.
    static constexpr int kPagePoints = 100000;
    // Points a member may send per second once its reserve is used up, and that reserve: a hand draws far
    // fewer, and the longest stroke a board takes arrives whole at once.
    static constexpr int kPointsPerSecond = 2000;
    static constexpr int kReservePoints = 10000;
    // What a member's own units sent to the class again (her board's catch-up) leave of her reserve, for her hand
    // drawing meanwhile: a unit bigger than the rest waits for a fuller reserve.
    static constexpr int kHandKeeps = kReservePoints / 2;

    // How fast a sender's reserve refills, and its size.
    struct Pace
    {
        int pointsPerSecond;
        int reservePoints;
    };
    // A member drawing by hand.
    static constexpr Pace kHand {kPointsPerSecond, kReservePoints};
    // The class's teacher: besides her hand she sends a newcomer's catch-up of the whole board, paced by what the
    // broker lets her send. A board takes from her what the broker can carry, counted at the fewest bytes a point
    // takes; the broker's bound on her bytes is what bounds her.
    static constexpr Pace kClassTeacher {
        int(MemberSendAllowance::kBytesPerSecond / MemberSendAllowance::kMinPointBytes),
        int(MemberSendAllowance::kBurstBytes / MemberSendAllowance::kMinPointBytes)};

    explicit StrokeAllowance(Pace pace = kHand)
        : m_pace(pace)
    { }
    const Pace &pace() const { return m_pace; }

    enum Verdict
    {
        Admitted,
        PageFull,
        TooFast
    };

    // Whether a unit of points from sender may go on a page where the sender's units hold onPage points,
    // at nowMs of a steady clock; an admitted unit is taken from the sender's reserve.
    Verdict admit(const QString &sender, int points, int onPage, qint64 nowMs);
    // Whether units of the points given, one after another, would all be admitted as admit() admits them (each on
    // the page with the ones before); only then are they taken from the reserve. A member's own drawing is
    // checked so before it is placed and sent: what its members' boards would drop stays off its own board too.
    Verdict admitAll(const QString &sender, const QVector<int> &points, int onPage, qint64 nowMs);
    // As admit() for what a board sends besides a member's hand (a newcomer's catch-up), and only while the
    // sender's reserve keeps `keep` points afterwards, so that the hand drawing going on meanwhile still fits.
    // Counts against the same reserve; the page is the caller's to count.
    Verdict admitKeeping(const QString &sender, int points, int keep, qint64 nowMs);
    // True the first time a sender is refused for the reason: the refusal is logged then, and the sender's
    // next units are dropped without a line.
    bool firstRefusal(const QString &sender, Verdict verdict);

private:
    struct Reserve
    {
        double points = 0;
        qint64 atMs = 0;
    };
    // The sender's reserve, refilled up to nowMs.
    Reserve &refilled(const QString &sender, qint64 nowMs);

    Pace m_pace;
    QHash<QString, Reserve> m_reserves;
    QSet<QString> m_refused; // "<verdict>:<sender>"
};
