// A newcomer's board catch-up over a real broker with our plugin, whose per-member byte allowance is in force: the
// teacher's program (its MQTT transport, dispatcher and board, in this process) catches up one newcomer, then nine at
// once, on a page of 102,000 points drawn by five members (smoke: 10,000). Each newcomer is a bare MQTT client of her
// own account that counts what reaches her; her catch-up is done when its last unit has reached her.
//
// The baseline is the pacing before: the same units through the same outbox, each taken from the hand-drawing
// allowance (2,000 points a second after a reserve of 10,000, a quarter of it kept for the hand), newcomers one after
// another. Its one-newcomer run is measured; nine newcomers one after another at the rate it measured are projected
// (seven minutes and more would be spent waiting for a figure the rate already gives).

#include "bench/BarePahoClient.h"
#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "bench/LessonPdf.h"
#include "core/Clock.h"
#include "protocol/ErasureData.h"
#include "protocol/MemberSendAllowance.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "session/UserList.h"
#include "signal/MqttBroker.h"
#include "tests/support/ClassRoster.h"
#include "tests/support/MosquittoBroker.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/StrokeAllowance.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

const QString kClassId = QStringLiteral("900");
const QString kTeacher = QStringLiteral("42");
const QString kPassword = QStringLiteral("bench-cookie");
const int kQos = 1;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One newcomer: her own account's bare client on her peer topic, counting what reaches her.
struct Newcomer
{
    explicit Newcomer(const QString &id)
        : uid(id)
        , client(QStringLiteral("client_student_") + id)
    { }
    QString uid;
    BarePahoClient client;
    std::atomic<int> expected {0};
    std::atomic<int> received {0};
    std::atomic<qint64> bytes {0};
    std::atomic<qint64> doneNs {-1};

    void expect(int messages)
    {
        received = 0;
        bytes = 0;
        doneNs = -1;
        expected = messages;
    }
    bool done() const { return doneNs.load() >= 0; }
};

// A stroke of the points given, a walk over the page.
DrawCurveUnit *walk(QRandomGenerator &random, const QSize &page, const QString &owner, int points)
{
    auto *unit = new DrawCurveUnit(4, QColor::fromHsv(random.bounded(360), 220, 220), owner, false);
    QPoint p(random.bounded(page.width()), random.bounded(page.height()));
    unit->begin(p.x(), p.y(), page.width(), page.height());
    for (int i = 1; i < points; ++i) {
        p += QPoint(random.bounded(-9, 10), random.bounded(-9, 10));
        p = QPoint(qBound(0, p.x(), page.width() - 1), qBound(0, p.y(), page.height() - 1));
        unit->addPoint(p.x(), p.y(), page.width(), page.height());
    }
    return unit;
}

// The pacing before: each unit taken from the hand-drawing allowance, keeping a quarter of its reserve for the hand,
// looked at every 100 ms; the first newcomer's run takes what the allowance gives until it is over, then the next.
class OldPacing
{
public:
    OldPacing(const ClassOutbox &outbox, const BoardMessages::Page &page, const QVector<DrawUnitEntity> &units)
        : m_outbox(outbox)
        , m_page(page)
        , m_units(units)
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
    }
    void start(const QStringList &uids)
    {
        for (const QString &uid : uids)
            m_runs.append({uid, -1});
        step();
        m_timer.start();
    }

private:
    struct Run
    {
        QString uid;
        int next;
    };
    void step()
    {
        for (int i = 0; i < m_runs.size();) {
            Run &run = m_runs[i];
            if (run.next < 0) {
                m_outbox.toMember(
                    run.uid, ErasureData {m_page.classId, m_page.materialId, 1, {}}, MessageType::WBErasure);
                run.next = 0;
            }
            while (run.next < m_units.size()) {
                const int points = int(m_units.at(run.next).ptArray.size());
                const int keep = qMin(2500, StrokeAllowance::kReservePoints - points);
                if (m_allowance.admitKeeping(kTeacher, points, keep, Clock::program().monotonicMs())
                    != StrokeAllowance::Admitted)
                    break;
                m_outbox.toMember(run.uid, m_units.at(run.next), MessageType::WBDraw_New);
                ++run.next;
            }
            if (run.next >= m_units.size())
                m_runs.remove(i);
            else
                ++i;
        }
        if (m_runs.isEmpty())
            m_timer.stop();
    }

    const ClassOutbox &m_outbox;
    BoardMessages::Page m_page;
    QVector<DrawUnitEntity> m_units;
    StrokeAllowance m_allowance;
    QVector<Run> m_runs;
    QTimer m_timer;
};

struct Outcome
{
    std::vector<qint64> doneMs; // of each newcomer, from the start
    qint64 bytes = 0; // that reached them
    bool whole = false; // every newcomer got every message
};

Outcome await(std::vector<std::unique_ptr<Newcomer>> &newcomers, int count, qint64 startNs, int limitMs)
{
    bench::waitFor(
        [&] {
            for (int i = 0; i < count; ++i) {
                if (!newcomers[size_t(i)]->done())
                    return false;
            }
            return true;
        },
        limitMs);
    Outcome out;
    out.whole = true;
    for (int i = 0; i < count; ++i) {
        const Newcomer &n = *newcomers[size_t(i)];
        out.whole = out.whole && n.done();
        out.doneMs.push_back(n.done() ? (n.doneNs.load() - startNs) / 1000000 : -1);
        out.bytes += n.bytes.load();
    }
    return out;
}

qint64 lastOf(const Outcome &outcome)
{
    qint64 last = 0;
    for (const qint64 ms : outcome.doneMs) {
        if (ms < 0)
            return -1;
        last = qMax(last, ms);
    }
    return last;
}

QString listOf(const Outcome &outcome)
{
    QStringList out;
    for (const qint64 ms : outcome.doneMs)
        out << (ms < 0 ? QStringLiteral("not whole") : QString::number(double(ms) / 1000, 'f', 1));
    return out.join(QStringLiteral(", "));
}

// Until the broker's count of the teacher's bytes has run down: each run starts after a quiet spell.
void restAllowance(bool smoke)
{
    const int ms
        = smoke ? 200 : int(1000 * MemberSendAllowance::kBurstBytes / MemberSendAllowance::kBytesPerSecond) + 1000;
    bench::waitFor([] { return false; }, ms);
}

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), false, kTeacher);
    const bool smoke = options.smoke;
    const int maxNewcomers = smoke ? 3 : 9;

    pelto::test::MosquittoBroker broker;
    broker.addUser(QStringLiteral("username_teacher_") + kTeacher, kPassword);
    QStringList uids;
    for (int i = 1; i <= maxNewcomers; ++i) {
        uids << QString::number(20000 + i);
        broker.addUser(QStringLiteral("username_student_") + uids.last(), kPassword);
    }
    if (!bench::startBroker(broker) || !bench::joinClassTransport(broker.uri(), kClassId, kTeacher))
        return 1;

    std::vector<std::unique_ptr<Newcomer>> newcomers;
    for (const QString &uid : qAsConst(uids)) {
        auto newcomer = std::make_unique<Newcomer>(uid);
        Newcomer *n = newcomer.get();
        n->client.setCredentials(QStringLiteral("username_student_") + uid, kPassword);
        n->client.setHandler([n](const QByteArray &, const QByteArray &payload) {
            n->bytes += payload.size();
            if (++n->received == n->expected.load())
                n->doneNs = nowNs();
        });
        if (!n->client.connectTo(broker.uri()) || !n->client.subscribe(MqttBroker::peerTopic(uid, kClassId), kQos)) {
            std::fprintf(stderr, "newcomer %s could not join\n", qPrintable(uid));
            return 1;
        }
        newcomers.push_back(std::move(newcomer));
    }

    // The teacher's board: a lesson page holding 102,000 points of five members.
    const QString path = host.homePath() + QStringLiteral("/lesson.pdf");
    if (!bench::writeLessonPdf(path, 2, QSizeF(1280, 720))) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }
    WidgetWhiteBoard board(nullptr, false);
    board.resize(1280, 720);
    if (!board.openMaterialFile(path)) {
        std::fprintf(stderr, "the board cannot open the sample PDF\n");
        return 1;
    }
    UserList roster;
    pelto::test::fillClassRoster(roster, kTeacher, uids, kTeacher);
    board.setUserList(&roster, kClassId);
    const ClassOutbox outbox(
        {[] { return SendAndReceiveMsg::instance(); }, [] { return kClassId; }, [] { return kTeacher; }});
    board.setOutbox(&outbox);
    const QStringList authors {
        kTeacher, uids.value(0), uids.value(1), QStringLiteral("20101"), QStringLiteral("20102")};
    const int strokes = smoke ? 20 : 204;
    const int strokePoints = 500;
    QRandomGenerator random(20261218);
    for (int i = 0; i < strokes; ++i)
        board.board().addUnit(0, walk(random, board.pageImageSize(), authors.at(i % authors.size()), strokePoints));
    const int pagePoints = strokes * strokePoints;
    // The teacher's greeting (a bare client does not answer it: after BoardCatchUp::kAnswerMs the page goes as to
    // an older board), the page's erase and its units; the pacing before sent no greeting.
    const int messages = 2 + strokes;
    bench::quietLogs();

    int refused = 0;
    QObject::connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_onMessageSendError,
        [&refused](const QString &, int) { ++refused; });
    int caughtUp = 0;
    QObject::connect(
        &board.board().catchUps(), &BoardCatchUp::memberCaughtUp, [&caughtUp](const QString &) { ++caughtUp; });

    // Ours: one newcomer, then all of them at once.
    const auto ours = [&](int count) {
        for (int i = 0; i < count; ++i)
            newcomers[size_t(i)]->expect(messages);
        const qint64 start = nowNs();
        for (int i = 0; i < count; ++i)
            board.board().catchUpMember(newcomers[size_t(i)]->uid);
        return await(newcomers, count, start, smoke ? 30000 : 180000);
    };
    const Outcome one = ours(1);
    bench::waitFor([&] { return caughtUp >= 1; }, 10000);
    restAllowance(smoke);
    caughtUp = 0;
    const Outcome all = ours(maxNewcomers);
    bench::waitFor([&] { return caughtUp >= maxNewcomers; }, 10000);
    const int allCaughtUp = caughtUp;
    const int oursRefused = refused;
    restAllowance(smoke);

    // The baseline: the old pacing, one newcomer.
    QVector<DrawUnitEntity> entities;
    const BoardMessages::Page page = board.board().boardPage(0);
    for (const DrawLayer *layer : board.board().pageUnits(0)) {
        DrawUnitEntity entity = BoardMessages::makeEntity(*dynamic_cast<const DrawUnit *>(layer), page, false);
        entity.author = layer->ownerId();
        entities.append(entity);
    }
    newcomers[0]->expect(messages - 1);
    const qint64 baselineStart = nowNs();
    OldPacing old(outbox, page, entities);
    old.start({newcomers[0]->uid});
    const Outcome baselineOne = await(newcomers, 1, baselineStart, smoke ? 30000 : 180000);
    const qint64 baseOneMs = lastOf(baselineOne);
    // Nine one after another at the rate measured: the reserve once, then every point at that rate.
    const double reserve = StrokeAllowance::kReservePoints - 2500;
    const double rate = baseOneMs > 0 ? qMax(1.0, (pagePoints - reserve)) / double(baseOneMs) : 0;
    const qint64 baseAllMs = rate > 0 ? qint64((double(maxNewcomers) * pagePoints - reserve) / rate) : -1;

    const QString brokerLog = broker.log();
    const int brokerRefusals = brokerLog.count(QStringLiteral("bytes a second"));
    const qint64 oneMs = lastOf(one);
    const qint64 allMs = lastOf(all);
    bench::printRow(
        QStringLiteral("board catch-up of a %1-point page, one newcomer (broker with the plugin)").arg(pagePoints),
        bench::ms(oneMs), bench::ms(baseOneMs), bench::ratio(oneMs, baseOneMs), QStringLiteral("< 5000 ms"),
        smoke ? QStringLiteral("-") : (oneMs >= 0 && oneMs < 5000 ? QStringLiteral("yes") : QStringLiteral("no")));
    bench::printRow(QStringLiteral("board catch-up of a %1-point page, %2 newcomers at once, the last one whole")
                        .arg(pagePoints)
                        .arg(maxNewcomers),
        bench::ms(allMs), bench::ms(baseAllMs) + QStringLiteral(" (projected)"), bench::ratio(allMs, baseAllMs),
        QStringLiteral("< 45000 ms"),
        smoke ? QStringLiteral("-") : (allMs >= 0 && allMs < 45000 ? QStringLiteral("yes") : QStringLiteral("no")));
    bench::printDetail(
        QStringLiteral("catch-up, one newcomer: %1 messages, %2 KB reached her in %3 s, of which %4 s the greeting "
                       "waited for the answer a bare client never gives (a program of this version answers at once); "
                       "old pacing: %5 s")
            .arg(messages)
            .arg(one.bytes / 1024)
            .arg(listOf(one))
            .arg(double(BoardCatchUp::kAnswerMs) / 1000, 0, 'f', 1)
            .arg(listOf(baselineOne)));
    bench::printDetail(QStringLiteral("catch-up, %1 newcomers at once: each whole after %2 s; %3 KB in all; %4 of %1 "
                                      "counted caught up (the broker took all of it)")
                           .arg(maxNewcomers)
                           .arg(listOf(all))
                           .arg(all.bytes / 1024)
                           .arg(allCaughtUp));
    bench::printDetail(QStringLiteral("catch-up pace %1 KiB/s after a burst of %2 KiB (the broker's allowance: %3 "
                                      "KiB/s, %4 KiB); sends not taken: %5; the broker's refusals for bytes: %6")
                           .arg(BoardCatchUp::kBytesPerSecond / 1024)
                           .arg(BoardCatchUp::kBurstBytes / 1024)
                           .arg(MemberSendAllowance::kBytesPerSecond / 1024)
                           .arg(MemberSendAllowance::kBurstBytes / 1024)
                           .arg(oursRefused)
                           .arg(brokerRefusals));
    bench::printDetail(QStringLiteral("old pacing, %1 newcomers one after another: projected from its measured rate of "
                                      "%2 points a second")
                           .arg(maxNewcomers)
                           .arg(rate * 1000, 0, 'f', 0));
    return one.whole && all.whole && baselineOne.whole ? 0 : 1;
}
