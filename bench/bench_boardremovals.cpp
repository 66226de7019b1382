// One member's removal messages (303 and 306) against a page of 250,000 units, sent at what the class's broker lets
// one member publish (a burst of 2 MB, then 256 KB a second): each kind of message in turn, on the class teacher's
// board and on a student's. The arrivals are handed on 100 a turn of the event loop, as the program's MQTT inbox does.
// Measured for each: the processor time of the board's longest turn, its busy share (the processor time its handling
// took over the run's wall time), and the GUI thread's longest wait between the ticks of a 1 ms timer (which on a
// busy machine includes time the program was given no core), beside the same board taking the member's plain undos
// (no list: her last stroke) at the same allowance. The goal: a turn under 16 ms and a busy share under 10 %.
//
// The messages reach the board as its inbox hands them on (the payload read); what the transport and the dispatcher
// spend on reading a 256 KB text is theirs and not counted here.

#include "bench/BenchHarness.h"
#include "bench/BoardBench.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MemberSendAllowance.h"
#include "protocol/UndoDrawData.h"
#include "session/UserList.h"
#include "tests/support/ClassRoster.h"
#include "tests/support/TempDataRoot.h"
#include "whiteboard/BoardModel.h"
#include "whiteboard/DrawCurveUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

#include <time.h>

namespace {

const QString kClassId = QStringLiteral("50122");
const QString kTeacher = QStringLiteral("9");
const QStringList kMembers {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
    QStringLiteral("1004"), QStringLiteral("1005")};
// The member who sends the removals: every tenth unit of the page is hers, three points each, within what one
// member's units may hold on a page.
const QString kSender = QStringLiteral("1002");
// What an envelope adds to a payload's text, and the broker's allowance.
constexpr qint64 kEnvelopeBytes = 300;
constexpr quint64 kBase = 1734489600000000;
// Arrivals the program's MQTT inbox hands on in one turn of the event loop (MqttImSdk::kArrivalsPerTurn).
constexpr int kPerTurn = 100;

// The serials first, first + step, ... as a list names them.
QString serialsText(quint64 first, int count, quint64 step)
{
    SerialRanges serials;
    for (int i = 0; i < count; ++i)
        serials.add(first + quint64(i) * step);
    return serials.toText();
}

struct Board
{
    Board(const QString &own, int units)
    {
        pelto::test::fillClassRoster(roster, kTeacher, kMembers, own);
        model.setUserList(&roster);
        model.setClassId(kClassId);
        model.setMaterialId(QStringLiteral("m1"));
        model.setSurfaceSize(QSize(1280, 720));
        model.setPageCount(3);
        const QStringList authors = QStringList {kTeacher} + kMembers;
        for (int i = 0; i < units; ++i) {
            const QString owner = i % 10 == 3 ? kSender : authors.at(i % 6 == 2 ? 0 : (i % 6));
            auto *unit = new DrawCurveUnit(3, Qt::red, owner, false);
            for (int k = 0; k < 3; ++k)
                unit->appendPoint(QPoint((i * 7 + k) % 1200, (i * 13 + k) % 700));
            unit->setUnitId(UnitId {kBase + quint64(i), -1});
            model.addUnit(0, unit);
        }
        for (int i = 3; i < units; i += 10)
            senderSerials.append(kBase + quint64(i));
    }
    UserList roster;
    BoardModel model;
    // The sender's units' serials in paint order, those still held from `nextHeld` on.
    QVector<quint64> senderSerials;
    int nextHeld = 0;
};

// One kind of message: its payload's bytes and how it is handed to the board (the n-th message of the run).
struct Kind
{
    QString name;
    std::function<qint64(int n)> bytes;
    std::function<void(Board &board, int n)> deliver;
};

struct Figures
{
    // The GUI thread's longest wait between timer ticks (wall clock: on a busy machine it includes the time the
    // program was not given a core), and the processor time of its longest turn of handing arrivals on.
    qint64 longestStallNs = 0;
    qint64 longestTurnNs = 0;
    qint64 longestMessageNs = 0;
    double busyShare = 0;
    int messages = 0;
};

// The processor time this thread used: what the board's handling took, not the machine's other programs.
qint64 threadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The kind's messages at the broker's allowance for the seconds given: as many as the burst carries at once, then as
// the rate lets them through, each handed on when its bytes are let through.
Figures run(Board &board, const Kind &kind, int seconds)
{
    Figures figures;
    bench::StallWatch watch;
    QElapsedTimer wall;
    wall.start();
    qint64 busyNs = 0;
    double sentBytes = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double allowed = double(MemberSendAllowance::kBurstBytes)
            + double(MemberSendAllowance::kBytesPerSecond) * double(wall.nsecsElapsed()) / 1e9;
        // As the program's MQTT inbox hands arrivals on: at most kPerTurn in one turn of the event loop, the next
        // turn at once while more wait.
        tick.setInterval(5);
        const qint64 turnStart = threadCpuNs();
        for (int turn = 0;; ++turn) {
            const double next = double(kind.bytes(figures.messages) + kEnvelopeBytes);
            if (sentBytes + next > allowed)
                break;
            if (turn == kPerTurn) {
                tick.setInterval(0);
                break;
            }
            sentBytes += next;
            const qint64 before = threadCpuNs();
            kind.deliver(board, figures.messages);
            const qint64 took = threadCpuNs() - before;
            busyNs += took;
            figures.longestMessageNs = qMax(figures.longestMessageNs, took);
            ++figures.messages;
        }
        figures.longestTurnNs = qMax(figures.longestTurnNs, threadCpuNs() - turnStart);
    });
    tick.start();
    bench::waitFor([&] { return wall.elapsed() >= seconds * 1000; }, seconds * 1000 + 60000);
    tick.stop();
    figures.longestStallNs = watch.longestNs();
    figures.busyShare = double(busyNs) / double(qMax<qint64>(1, wall.nsecsElapsed()));
    return figures;
}

ImMsgInfo fromSender()
{
    ImMsgInfo info;
    info.uid = kSender;
    return info;
}

UndoDrawData undo(const QString &units)
{
    UndoDrawData data;
    data.classid = kClassId;
    data.toPage = 1;
    data.units = units;
    return data;
}

ErasureData erase(const QString &removed)
{
    ErasureData data;
    data.classid = kClassId;
    data.mtlid = QStringLiteral("m1");
    data.toPage = 1;
    data.removed = removed;
    return data;
}

QVector<Kind> kinds()
{
    QVector<Kind> out;
    // Serials above every unit's, which no board holds.
    const quint64 invented = kBase + 10000000;
    const QString one = QString::number(invented);
    out.append({QStringLiteral("306 taking nothing"), [one](int) { return qint64(one.size()); },
        [one](Board &board, int) { board.model.receiveUndo(fromSender(), undo(one)); }});
    const QString sixtyFive = serialsText(invented, 65, 3);
    out.append({QStringLiteral("306 naming 65 serials not held"), [sixtyFive](int) { return qint64(sixtyFive.size()); },
        [sixtyFive](Board &board, int) { board.model.receiveUndo(fromSender(), undo(sixtyFive)); }});
    // 4,096 high serials, then 127,900 low ones, in turn.
    const QString high = serialsText(invented + 1000000, 4096, 2);
    const QString low = serialsText(1, 127900, 2);
    out.append({QStringLiteral("306 of 4,096 high serials, then of 127,900 low ones (256 KB)"),
        [high, low](int n) { return qint64(n % 2 ? low.size() : high.size()); },
        [high, low](Board &board, int n) { board.model.receiveUndo(fromSender(), undo(n % 2 ? low : high)); }});
    // One author named twice, her serials interleaved between the two entries.
    const QString twice = kSender + QLatin1Char(':') + serialsText(invented, 60000, 2) + QLatin1Char(';') + kSender
        + QLatin1Char(':') + serialsText(invented + 1, 60000, 2);
    out.append(
        {QStringLiteral("303 naming her twice, interleaved (250 KB)"), [twice](int) { return qint64(twice.size()); },
            [twice](Board &board, int) { board.model.receiveErasure(fromSender(), erase(twice), false); }});
    // 100 of her units a message, from the start of the page: each found where it lies among the others'.
    out.append({QStringLiteral("306 naming 100 of her units spread over the page"), [](int) { return qint64(1700); },
        [](Board &board, int) {
            SerialRanges named;
            for (int k = 0; k < 100 && board.nextHeld < board.senderSerials.size(); ++k)
                named.add(board.senderSerials.at(board.nextHeld++));
            board.model.receiveUndo(fromSender(), undo(named.isEmpty() ? QStringLiteral("1") : named.toText()));
        }});
    // Her erase: the first takes all her units left, the rest nothing.
    out.append({QStringLiteral("303 of her units"), [](int) { return qint64(0); },
        [](Board &board, int) { board.model.receiveErasure(fromSender(), erase(QString()), false); }});
    return out;
}

QString percent(double share)
{
    return QString::number(share * 100.0, 'f', 2) + QLatin1Char('%');
}

} // namespace

int main(int argc, char *argv[])
{
    pelto::test::TempDataRoot home;
    QCoreApplication app(argc, argv);
    home.applySettingsPaths();
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::useRole(home.path(), false, kTeacher);
    bench::quietLogs();
    const int units = options.smoke ? 20000 : 250000;
    const int seconds = options.smoke ? 1 : 5;

    bool allMet = true;
    for (const QString &own : {kTeacher, QStringLiteral("1001")}) {
        const QString whose = own == kTeacher ? QStringLiteral("teacher's") : QStringLiteral("student's");
        Figures baseline;
        {
            // The plain undo: her last stroke, whichever it is.
            Board board(own, units);
            const Kind plain {QStringLiteral("306 without a list"), [](int) { return qint64(0); },
                [](Board &b, int) { b.model.receiveUndo(fromSender(), undo(QString())); }};
            baseline = run(board, plain, seconds);
        }
        Board board(own, units);
        Figures worst;
        QString worstName;
        for (const Kind &kind : kinds()) {
            const Figures figures = run(board, kind, seconds);
            const bool met = figures.longestTurnNs < 16000000 && figures.busyShare < 0.10;
            allMet = allMet && met;
            bench::printDetail(QStringLiteral("removals, %1 board of %2 units: %3: %4 messages in %5 s, longest turn "
                                              "%6 (longest message %7), busy %8, longest stall on the clock %9%10")
                                   .arg(whose)
                                   .arg(units)
                                   .arg(kind.name)
                                   .arg(figures.messages)
                                   .arg(seconds)
                                   .arg(bench::formatNs(double(figures.longestTurnNs)),
                                       bench::formatNs(double(figures.longestMessageNs)), percent(figures.busyShare),
                                       bench::formatNs(double(figures.longestStallNs)),
                                       met ? QString() : QStringLiteral(" (goal not met)")));
            if (figures.longestTurnNs >= worst.longestTurnNs) {
                worst = figures;
                worstName = kind.name;
            }
        }
        bench::printDetail(QStringLiteral("removals, %1 board: plain undos at the same allowance: %2 messages, longest "
                                          "turn %3, busy %4, longest stall on the clock %5")
                               .arg(whose)
                               .arg(baseline.messages)
                               .arg(bench::formatNs(double(baseline.longestTurnNs)), percent(baseline.busyShare),
                                   bench::formatNs(double(baseline.longestStallNs))));
        const bool met = worst.longestTurnNs < 16000000 && worst.busyShare < 0.10;
        bench::printRow(QStringLiteral("Removals at one member's broker allowance, %1 board of %2 units: the worst "
                                       "(%3), longest turn and busy share, vs plain undos")
                            .arg(whose)
                            .arg(units)
                            .arg(worstName),
            bench::formatNs(double(worst.longestTurnNs)) + QStringLiteral(", ") + percent(worst.busyShare),
            bench::formatNs(double(baseline.longestTurnNs)) + QStringLiteral(", ") + percent(baseline.busyShare),
            bench::ratio(worst.longestTurnNs, baseline.longestTurnNs), QStringLiteral("< 16 ms and < 10 %"),
            options.smoke ? QStringLiteral("-") : (met ? QStringLiteral("yes") : QStringLiteral("no")));
    }
    return options.smoke || allMet ? 0 : 1;
}
