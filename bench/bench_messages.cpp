// Message path: recorded classroom messages from raw bytes through the MQTT transport's arrival,
// envelope parsing and dispatch to a receiving slot, against a bare JSON parse of the same bytes. The
// main, action and event logs are open as the program opens them, so their cost is part of the figure.

#include "bench/BenchHarness.h"
#include "core/LogMgr.h"
#include "protocol/ClassDurationHeartbeat.h"
#include "protocol/MsgPacker.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "signal/MqttImSdk.h"
#include "tests/support/TempDataRoot.h"

#include <QApplication>
#include <QColor>
#include <QJsonDocument>
#include <QPoint>
#include <QRandomGenerator>

#include <vector>

namespace {

const QString kClassId = QStringLiteral("900");
const QString kTeacher = QStringLiteral("7");
const QString kOwnUid = QStringLiteral("42");
const QStringList kStudents {QStringLiteral("43"), QStringLiteral("44"), QStringLiteral("45")};

// Builds a curve by a random walk: the start lies anywhere in 0 to 9999 on both axes, and each
// further point moves by -80 to 79 per axis, since the upper bound of bounded() is exclusive. The
// start itself is not stored, so the curve holds exactly the given number of points.
DrawUnitEntity stroke(QRandomGenerator &random, int points)
{
    DrawUnitEntity e;
    e.classid = kClassId;
    e.mtlid = QStringLiteral("m-5521");
    e.page = 3;
    e.size = 4;
    e.color = StrokeCodec::packColor(QColor(255, 0, 0));
    e.type = DrawUnitEntity::kCurve;
    QPoint p(random.bounded(10000), random.bounded(10000));
    for (int i = 0; i < points; ++i) {
        p += QPoint(random.bounded(-80, 80), random.bounded(-80, 80));
        // Keeps the walk on the 0 to 10000 grid before packing: x = 9990 with a step of +50 would
        // be 10040 and is stored as 10000.
        p = QPoint(qBound(0, p.x(), 10000), qBound(0, p.y(), 10000));
        e.ptArray.append(StrokeCodec::packPoint(p));
    }
    return e;
}

// A lesson's mix per 100 messages: mostly strokes, then old-style stroke segments, page turns, chat,
// undo, praise, video commands and heartbeats (which have no typed signal).
std::vector<QByteArray> recordClass(MsgPacker &packer, int count, QRandomGenerator &random)
{
    std::vector<QByteArray> out;
    out.reserve(size_t(count));
    while (int(out.size()) < count) {
        // One message is added per pass, so the output size picks the kind and the mix repeats
        // after 100 messages. The count has to be a multiple of 100 for the shares to come out
        // whole.
        const int slot = int(out.size()) % 100;
        const QString student = kStudents.at(random.bounded(kStudents.size()));
        QString text;
        if (slot < 70) {
            // Strokes have 20 to 79 points. Of the 70 slots, the 24 divisible by 3 (0, 3, ... 69)
            // come from a student and the other 46 from the teacher.
            text = packer.packMsg(
                stroke(random, 20 + random.bounded(60)), MessageType::WBDraw_New, slot % 3 == 0 ? student : kTeacher);
        } else if (slot < 80) {
            // Only the first segment of the 40-point stroke is sent, so this slot too yields
            // exactly one message.
            const QVector<DrawUnitData> segments = StrokeCodec::segmentMessages(stroke(random, 40));
            text = packer.packMsg(segments.value(0), MessageType::WBDraw, kTeacher);
        } else if (slot < 85) {
            TurnToPageData page;
            page.classid = kClassId;
            page.mtlid = QStringLiteral("m-5521");
            page.toPage = random.bounded(1, 20);
            text = packer.packMsg(page, MessageType::WBPage, kTeacher);
        } else if (slot < 90) {
            ChatMessage chat;
            chat.class_id = kClassId;
            chat.content_cn = QStringLiteral("Teacher, I can see the apple on page three!");
            chat.content_en = chat.content_cn;
            chat.to_user = kTeacher;
            text = packer.packMsg(chat, MessageType::Chat, student);
        } else if (slot < 93) {
            UndoDrawData undo;
            undo.classid = kClassId;
            undo.toPage = 3;
            text = packer.packMsg(undo, MessageType::WBUndo, kTeacher);
        } else if (slot < 96) {
            EncourageMessage praise;
            praise.classid = kClassId;
            praise.type = 1;
            praise.uid = kOwnUid;
            praise.name = QStringLiteral("Mia");
            text = packer.packMsg(praise, MessageType::Encourage, kTeacher);
        } else if (slot < 98) {
            ProtocolVideoControl video;
            video.type = 2;
            video.classid = kClassId;
            video.mid = QStringLiteral("m-5521");
            video.videoid = QStringLiteral("v-17");
            video.video = QStringLiteral("https://media.example/lesson/v-17.mp4");
            video.name = QStringLiteral("Fruit song");
            text = packer.packMsg(video, MessageType::VideoControl, kTeacher);
        } else {
            // Slots 98 and 99 are the two messages in 100 that none of the counted signals report.
            // The 98/100 in main's expected count rests on this share.
            ClassDurationHeartbeat beat;
            beat.user_id = student;
            beat.class_id = kClassId;
            beat.timestamp = QStringLiteral("1765700000000");
            beat.source = QStringLiteral("12");
            beat.duration = 600;
            text = packer.packMsg(beat, MessageType::ConfigHeartBeat, student);
        }
        out.push_back(text.toUtf8());
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is constructed, as Qt picks its platform plugin there. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pelto::test::TempDataRoot home;
    QApplication app(argc, argv);
    home.applySettingsPaths();
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::useRole(home.path(), true, kOwnUid);
    LogMgr::instance()->init();

    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    MqttImSdk *mqtt = MqttImSdk::instance();
    // Every sender that recordClass uses, the teacher and the three students, is in this list.
    hub->setClassMembers(kClassId, kTeacher, QStringList {kTeacher, kOwnUid} + kStudents);

    // The receiving slots: what the windows connect to.
    qint64 received = 0;
    QObject receiver;
    // One counter serves all seven signals. Per 100 messages they add 70 new strokes, 10 old
    // segments, 5 page turns, 5 chats, 3 undos, 3 praises and 2 video commands, 98 together.
    const auto count = [&received] { ++received; };
    QObject::connect(hub, &SendAndReceiveMsg::signal_receiveNewDrawMsg, &receiver, count);
    QObject::connect(hub, &SendAndReceiveMsg::signal_receiveDrawMsg, &receiver, count);
    QObject::connect(hub, &SendAndReceiveMsg::signal_receiveTurnToPageMsg, &receiver, count);
    QObject::connect(hub, &SendAndReceiveMsg::signal_receiveChatMsg, &receiver, count);
    QObject::connect(hub, &SendAndReceiveMsg::signal_receiveUndoDrawMsg, &receiver, count);
    QObject::connect(hub, &SendAndReceiveMsg::signal_receiveEncourageMsg, &receiver, count);
    QObject::connect(hub, &SendAndReceiveMsg::signal_receiveVideoControl, &receiver, count);

    // Both sizes are multiples of 100, so each run holds whole mixes and the expected count
    // divides without a remainder.
    const int perRun = options.smoke ? 200 : 2000;
    const int runs = options.smoke ? 3 : 25;
    const int warmup = options.smoke ? 1 : 3;
    // The fixed seed gives the same strokes, pages and choice of students at each start, which
    // keeps figures comparable.
    QRandomGenerator random(20261214);
    MsgPacker packer;
    // Every run gets messages of its own: a replayed uuid would be dropped as a duplicate.
    std::vector<std::vector<QByteArray>> recorded;
    // Warm-up runs use up a batch as well, so 28 are recorded in full mode (3 + 25) and 4 in smoke
    // mode.
    for (int i = 0; i < (warmup + runs); ++i)
        recorded.push_back(recordClass(packer, perRun, random));
    qint64 bytes = 0;
    // The first batch stands for the size of all of them; stroke lengths are random, so the others
    // differ a little.
    for (const QByteArray &m : recorded.front())
        bytes += m.size();

    size_t next = 0;
    qint64 sink = 0;
    // Each call consumes the next batch without a bounds check, so it may be called at most warmup
    // + runs times. The conversion from UTF-8 is inside the measured time.
    const auto ours = [&] {
        for (const QByteArray &raw : recorded[next])
            mqtt->slot_messageArrived(QString::fromUtf8(raw)); // as the library's callback hands it over
        ++next;
    };
    // An index of its own lets the bare parse go through the same batches in the same order,
    // however the two sides are interleaved.
    size_t nextBare = 0;
    const auto bare = [&] {
        // Summing the member counts uses each parse's result, and a sum of zero later shows that
        // nothing was parsed.
        for (const QByteArray &raw : recorded[nextBare])
            sink += QJsonDocument::fromJson(raw).object().size();
        ++nextBare;
    };
    bench::Sample oursSample;
    bench::Sample bareSample;
    bench::measurePair(ours, bare, warmup, runs, &oursSample, &bareSample);

    // Warm-up messages are counted too, as the slots are connected throughout: 28 * 2000 * 98 /
    // 100 = 54880 in full mode, 784 in smoke mode.
    const qint64 expected = qint64(warmup + runs) * perRun * 98 / 100;
    // A message lost or reported twice on the way would distort the timing, so a wrong count ends
    // the program without a figure.
    if (received != expected || sink == 0) {
        std::fprintf(stderr, "message path: %lld typed signals, expected %lld\n", received, expected);
        return 1;
    }
    // The median is in nanoseconds: 1,000,000 bytes in 10,000,000 ns is 0.01 s, or 100 MB/s.
    const auto mbPerS = [bytes](const bench::Sample &s) { return double(bytes) / (s.median / 1e9) / 1e6; };
    // Bare time over our time equals our throughput over the bare one, so higher is better: 8 ms
    // against 10 ms gives 0.80, which just meets the goal.
    const double ratio = bareSample.median / oursSample.median;
    bench::printRow(QStringLiteral("1 Message path (throughput)"),
        QStringLiteral("%1 MB/s").arg(mbPerS(oursSample), 0, 'f', 1),
        QStringLiteral("%1 MB/s").arg(mbPerS(bareSample), 0, 'f', 1), QString::number(ratio, 'f', 2),
        QStringLiteral(">= 0.80"), ratio >= 0.8 ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(bench::describe(
        QStringLiteral("message path, %1 messages (%2 KB) per run").arg(perRun).arg(bytes / 1024), oursSample));
    bench::printDetail(bench::describe(QStringLiteral("bare QJsonDocument::fromJson, same bytes"), bareSample));
    bench::printDetail(
        QStringLiteral("message path: %1 per message, bare parse %2 per message")
            .arg(bench::formatNs(oursSample.median / perRun), bench::formatNs(bareSample.median / perRun)));
    return 0;
}
