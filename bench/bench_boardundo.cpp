// The teacher's class board holding five members' full pages (about 510,000 points: each member's twenty strokes of
// the most points a stroke holds, and two of the teacher's), kept for her return, while one member draws a short
// stroke and takes it back ten times a second over the class's broker (mosquitto with our plugin). Measured: the
// longest stall of the teacher's event loop, with the kept board as it is, beside the same loop with the old keeper
// (the changed page's records rebuilt at every undo and the whole board written a second later, on the GUI thread).

#include "bench/BarePahoClient.h"
#include "bench/BenchHarness.h"
#include "bench/BoardBench.h"
#include "bench/LessonPdf.h"
#include "bench/OldBoardKeeper.h"
#include "core/WorkThread.h"
#include "protocol/MessageTypes.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/ClassInbox.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "tests/support/BoardHearing.h"
#include "tests/support/ClassRoster.h"
#include "tests/support/MosquittoBroker.h"
#include "tests/support/TempDataRoot.h"
#include "whiteboard/BoardKeeper.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Runs the same draw-and-undo load against two freshly filled boards, one kept by BoardKeeper and
// one by the old keeper, and compares the longest stall of each. The board lives on the GUI thread
// and hears the class through its inbox, while a second thread publishes the member's messages
// through the broker on a connection of her own. A message counter is carried from the first run
// into the second, so numbers do not repeat. The transport must be joined and the board filled,
// painted and followed by its keeper before the load starts. The units left afterwards show
// whether the undos were applied.
const QString kClassId = QStringLiteral("50001");
const QString kTeacherUid = QStringLiteral("9");
const QStringList kMembers {QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
    QStringLiteral("1004"), QStringLiteral("1005")};
// The member who draws and takes back.
const QString kLooper = QStringLiteral("1001");

// The number serves as the sequence and, padded to 12 digits, as the tail of the uuid: 41 gives a
// uuid ending in 000000000041. Messages are therefore distinct as long as the caller does not
// reuse a number.
QByteArray envelope(const QString &sender, int type, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QStringLiteral("0f2000d0-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

using bench::handStroke;
using bench::StallWatch;

// The teacher's board of the class, shown, hearing the class through its inbox.
class TeacherBoard
{
public:
    // Returns early with isOpen() false when the PDF does not open; the board then has no roster,
    // inbox or strokes, so the caller must check before using it.
    TeacherBoard(const QString &pdf, int strokesPerMember, int points)
    {
        pelto::test::fillClassRoster(m_roster, kTeacherUid, kMembers, kTeacherUid);
        m_board.resize(1280, 720);
        m_board.show();
        m_open = m_board.openMaterialFile(pdf);
        if (!m_open)
            return;
        m_board.setUserList(&m_roster, kClassId);
        m_board.setInbox(&m_inbox);
        m_hearing = pelto::test::hearDrawing(m_inbox, m_board.board());
        // Each member's full share of the page, and two of the teacher's strokes.
        QRandomGenerator random(20261218);
        const QSize page = m_board.pageImageSize();
        // Members take turns stroke by stroke, so their units lie interleaved in paint order. The
        // generator's seed is fixed, which gives both runs the same strokes.
        for (int i = 0; i < strokesPerMember; ++i) {
            for (const QString &member : kMembers)
                m_board.board().addUnit(0, handStroke(random, page, member, points));
        }
        m_board.board().addUnit(0, handStroke(random, page, kTeacherUid, points));
        m_board.board().addUnit(0, handStroke(random, page, kTeacherUid, points));
        m_board.repaint();
        // The first painting of the full page has to be over before a run begins, or its cost
        // would be counted as a stall. The wait gives up after two minutes.
        bench::waitFor([this] { return !m_board.isPaintPending(); }, 120000);
    }
    // Members are destroyed in reverse order of declaration, which would take m_board before
    // m_hearing. Resetting here ends the hearing while both the board and the inbox it connects
    // still exist.
    ~TeacherBoard() { m_hearing.reset(); }
    bool isOpen() const { return m_open; }
    WidgetWhiteBoard &board() { return m_board; }
    qint64 points() const
    {
        qint64 all = 0;
        // Layers that are not a DrawUnit have no points to count and are skipped.
        for (const DrawLayer *unit : m_board.board().pageUnits(0)) {
            if (const auto *drawn = dynamic_cast<const DrawUnit *>(unit))
                all += drawn->points().size();
        }
        return all;
    }

private:
    UserList m_roster;
    ClassInbox m_inbox {{[] { return SendAndReceiveMsg::instance(); }, [] { return kClassId; }}};
    std::unique_ptr<QObject> m_hearing;
    WidgetWhiteBoard m_board {nullptr, false};
    bool m_open = false;
};

// What one run leaves for the report. The unit counts are taken after the event loop has had time
// to settle, not when the last message was sent.
struct Loop
{
    qint64 longestNs = 0;
    int pairs = 0;
    int unitsAfter = 0;
    int looperUnitsAfter = 0;
};

// The member draws a 10-point stroke and takes it back, a pair every 100 ms for the time given.
Loop drawAndUndo(TeacherBoard &teacher, BarePahoClient &member, const QByteArray &topic, int seconds, int *number)
{
    Loop loop;
    // Ten pairs a second: 20 seconds give 200 pairs, which is 400 messages.
    const int pairs = seconds * 10;
    StallWatch watch;
    // Set by the publisher thread and polled by the GUI thread, hence atomic.
    std::atomic<bool> sent {false};
    // Pair i uses the numbers first + 2i for the stroke and first + 2i + 1 for its undo: with
    // first at 0, pair 3 sends 6 and 7.
    const int first = *number;
    std::thread publisher([&] {
        QRandomGenerator random(7);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < pairs; ++i) {
            QJsonArray points;
            QPoint p(random.bounded(9000), random.bounded(9000));
            // The point moves by 0 to 59 on each axis before it is packed, so from a start of at
            // most 8999 the tenth point is at most 9589.
            for (int k = 0; k < 10; ++k)
                points.append(StrokeCodec::packPoint(p += QPoint(random.bounded(60), random.bounded(60))));
            // The colour is written as a double because its value does not fit a 32-bit int. Page
            // 1 here is the page the board holds at index 0.
            const QJsonObject stroke {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), QString()},
                {QStringLiteral("page"), 1}, {QStringLiteral("type"), 1}, {QStringLiteral("size"), 4},
                {QStringLiteral("color"), 4278190335.0}, {QStringLiteral("isFill"), 0},
                {QStringLiteral("ptArray"), points}};
            member.publish(topic, envelope(kLooper, MessageType::WBDraw_New, first + 2 * i, stroke), 1);
            // Times are counted from the common start, so a slow publish does not push later pairs
            // back: pair 3 draws at 300 ms, undoes at 350 ms, and pair 4 follows at 400 ms.
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * i + 50));
            // No list of units is given, so the undo takes back her last stroke, which is the one
            // just sent.
            const QJsonObject undo {{QStringLiteral("classid"), kClassId}, {QStringLiteral("toPage"), 1}};
            member.publish(topic, envelope(kLooper, MessageType::WBUndo, first + 2 * i + 1, undo), 1);
            std::this_thread::sleep_until(start + std::chrono::milliseconds(100 * (i + 1)));
        }
        sent = true;
    });
    // Waiting here keeps the GUI thread's event loop turning, and that loop is what the watch
    // measures.
    bench::waitFor([&] { return sent.load(); }, seconds * 4000 + 60000);
    // The thread uses this function's locals by reference, so it must end before they go.
    publisher.join();
    // Handled once the event loop has been idle for a while (the kept board written meanwhile).
    bench::waitFor([] { return false; }, 2500);
    *number += 2 * pairs;
    // Read only after the quiet 2.5 seconds, so a keeper's delayed write, such as the old one's a
    // second after the change, still counts.
    loop.longestNs = watch.longestNs();
    loop.pairs = pairs;
    const QList<DrawLayer *> units = teacher.board().board().pageUnits(0);
    loop.unitsAfter = int(units.size());
    for (const DrawLayer *unit : units) {
        const auto *drawn = dynamic_cast<const DrawUnit *>(unit);
        // Exactly ten points marks a stroke of the loop. Her page-filling strokes have 500 points
        // or more, so they are not mistaken for undos that failed.
        loop.looperUnitsAfter += unit->ownerId() == kLooper && drawn && drawn->points().size() == 10 ? 1 : 0;
    }
    return loop;
}

} // namespace

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pelto::test::TempDataRoot home;
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    home.applySettingsPaths();
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::useRole(home.path(), false, kTeacherUid);
    registerProtocolMetaTypes();
    bench::quietLogs();
    WorkThread::instance()->start();

    pelto::test::MosquittoBroker broker;
    if (!bench::startBroker(broker))
        return 1;
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setClassMembers(kClassId, kTeacherUid, QStringList {kTeacherUid} + kMembers);
    if (!bench::joinClassTransport(broker.uri(), kClassId, kTeacherUid))
        return 1;
    BarePahoClient member(QStringLiteral("client_student_") + kLooper);
    if (!member.connectTo(broker.uri())) {
        std::fprintf(stderr, "the member's client could not connect\n");
        return 1;
    }
    const QByteArray topic = MqttImSdk::instance()->channelTopic().toUtf8();
    const QString pdf = home.path() + QStringLiteral("/lesson.pdf");
    if (!bench::writeLessonPdf(pdf, 3, QSizeF(1280, 720))) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }

    const int strokes = options.smoke ? 2 : 20;
    const int points = options.smoke ? 500 : StrokeCodec::kMaxStrokePoints - 1;
    const int seconds = options.smoke ? 2 : 20;
    int number = 0;
    Loop ours;
    Loop old;
    qint64 boardPoints = 0;
    {
        // The block destroys this board and its keeper before the next is built, so the second run
        // is not slowed by the first board handling the same messages.
        TeacherBoard teacher(pdf, strokes, points);
        if (!teacher.isOpen())
            return 1;
        boardPoints = teacher.points();
        BoardKeeper keeper(home.path() + QStringLiteral("/boards/50001-9.json"), kClassId);
        // The spy is attached before restore() is called so that the signal cannot be missed; the
        // load starts after the wait for it.
        QSignalSpy restored(&keeper, &BoardKeeper::restored);
        keeper.restore(&teacher.board().board(), QStringLiteral("pdf"), QString());
        bench::waitFor([&restored] { return !restored.isEmpty(); });
        ours = drawAndUndo(teacher, member, topic, seconds, &number);
    }
    {
        TeacherBoard teacher(pdf, strokes, points);
        bench::OldBoardKeeper keeper(home.path() + QStringLiteral("/old-50001-9.json"), kClassId);
        keeper.follow(&teacher.board());
        old = drawAndUndo(teacher, member, topic, seconds, &number);
    }
    // Each pair adds one unit and removes it, so the count should return to the filling: 20
    // strokes for 5 members and 2 of the teacher's make 102, or 12 in a smoke run.
    const int expectedUnits = strokes * int(kMembers.size()) + 2;
    const bool allApplied = ours.unitsAfter == expectedUnits && ours.looperUnitsAfter == 0;
    // The limit is 100 ms in nanoseconds. It decides the row's yes or no, while the exit code
    // depends on allApplied alone, so a slow machine does not fail the program.
    const bool met = ours.longestNs < 100000000 && allApplied;
    // The ratio's divisor is held to at least 1 ns, which avoids dividing by zero if the old run
    // recorded no stall.
    bench::printRow(QStringLiteral("Teacher's board of %1 points, one member's draw-and-undo loop over the broker "
                                   "(%2 pairs): longest stall, vs the old keeper")
                        .arg(boardPoints)
                        .arg(ours.pairs),
        bench::formatNs(double(ours.longestNs)), bench::formatNs(double(old.longestNs)),
        QString::number(double(ours.longestNs) / double(qMax<qint64>(1, old.longestNs)), 'f', 3),
        QStringLiteral("< 100 ms, every undo applied"),
        options.smoke ? QStringLiteral("-") : (met ? QStringLiteral("yes") : QStringLiteral("no")));
    bench::printDetail(QStringLiteral("draw-and-undo loop: %1 pairs in %2 s; after it the board holds %3 units (%4 "
                                      "expected), %5 of the member's short strokes left; the old keeper: longest "
                                      "stall %6, %7 units after")
                           .arg(ours.pairs)
                           .arg(seconds)
                           .arg(ours.unitsAfter)
                           .arg(expectedUnits)
                           .arg(ours.looperUnitsAfter)
                           .arg(bench::formatNs(double(old.longestNs)))
                           .arg(old.unitsAfter));

    // The channel is left and the session closed while the client still exists; the work thread is
    // stopped last.
    MqttImSdk *sdk = MqttImSdk::instance();
    sdk->leaveChannel();
    sdk->logout();
    sdk->destroyClient();
    WorkThread::instance()->stop();
    return allApplied ? 0 : 1;
}
