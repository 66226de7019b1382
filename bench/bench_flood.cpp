// A second client floods the class topic of a member in class (20,000 messages in about 10 s, QoS 0) for each
// message family; the member is its MQTT transport and its dispatcher, without the class windows. Measured on it: the
// longest stall of its event loop, resident memory above the level before the flood (at its peak and once the flood is
// handled) and the bytes of log lines written. Then one member sends strokes of the most points a board takes, each
// across the whole page, to a class board that shows them: the longest stall of the window and how many points stay;
// and texts of one line of 120,000 characters, Latin and CJK, each at a size of its own, to the same kind of board.

#include "bench/BarePahoClient.h"
#include "bench/BenchHarness.h"
#include "bench/LessonPdf.h"
#include "core/GlobalDataMgr.h"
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
#include "whiteboard/DrawUnit.h"
#include "whiteboard/TextUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

const QString kClassId = QStringLiteral("50001");
const QString kOwnUid = QStringLiteral("42");
const QString kTeacherUid = QStringLiteral("9");
const QString kFlooder = QStringLiteral("99999");
const int kTickMs = 20;

std::atomic<qint64> s_logBytes {0};

QByteArray envelope(int type, int number, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), number},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), 1}, {QStringLiteral("sender"), kFlooder},
        {QStringLiteral("uuid"), QStringLiteral("0f1000d0-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'))},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

struct Family
{
    QString name;
    int type;
    QJsonObject data;
};

// The longest wait of the event loop between timer ticks while it runs.
class StallWatch
{
public:
    explicit StallWatch(QObject *context)
    {
        m_sinceTick.start();
        m_tick.setInterval(kTickMs);
        QObject::connect(&m_tick, &QTimer::timeout, context, [this] {
            m_longest = qMax(m_longest, m_sinceTick.restart() - kTickMs);
            m_peakKib = qMax(m_peakKib, bench::residentKib());
        });
        m_tick.start();
    }
    qint64 longestMs() const { return m_longest; }
    qint64 peakKib() const { return m_peakKib; }

private:
    QElapsedTimer m_sinceTick;
    QTimer m_tick;
    qint64 m_longest = 0;
    qint64 m_peakKib = 0;
};

// Publishes count messages evenly over floodMs from a thread of its own and runs the event loop until all went
// out, then until it has been idle for a while.
void publishEvenly(BarePahoClient &flooder, const QByteArray &topic, int count, int floodMs,
    const std::function<QByteArray(int)> &message)
{
    std::atomic<bool> sent {false};
    std::thread publisher([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            flooder.publish(topic, message(i), 0);
            std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(floodMs) * 1000 * (i + 1) / count));
        }
        sent = true;
    });
    // A board that cannot keep up would be seen stalling; the wait only ends the run.
    bench::waitFor([&] { return sent.load(); }, floodMs * 4 + 600000);
    publisher.join();
    bench::waitFor([] { return false; }, 2000);
}

// A student's class board over a lesson page, shown, with the flooding member on its roster while it lives.
class FloodedBoard
{
public:
    explicit FloodedBoard(const QString &pdf)
    {
        pelto::test::fillClassRoster(m_roster, kTeacherUid, {kOwnUid, kFlooder}, kOwnUid);
        SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacherUid, {kTeacherUid, kOwnUid, kFlooder});
        m_board.resize(1280, 720);
        m_board.show();
        m_open = m_board.openMaterialFile(pdf);
        if (!m_open) {
            std::fprintf(stderr, "the board cannot open the sample PDF\n");
            return;
        }
        m_board.setUserList(&m_roster, kClassId);
        m_board.setInbox(&m_inbox);
        m_hearing = pelto::test::hearDrawing(m_inbox, m_board.board());
        bench::waitFor([] { return false; }, 300);
    }
    ~FloodedBoard()
    {
        m_hearing.reset();
        SendAndReceiveMsg::instance()->setClassMembers(kClassId, kTeacherUid, {kTeacherUid, kOwnUid});
    }
    bool isOpen() const { return m_open; }
    WidgetWhiteBoard &board() { return m_board; }

    struct Outcome
    {
        double stallMs = 0;
        double peakMb = 0;
        double logKb = 0;
        qint64 floodMs = 0;
        qint64 repaintMs = 0;
        bool met() const { return stallMs < 1000 && peakMb < 50 && logKb < 1024; }
    };

    // Publishes the messages evenly over floodMs, then resizes the window, which paints the page again with
    // everything kept on it, until it is whole.
    Outcome flood(QApplication &app, BarePahoClient &flooder, const QByteArray &topic,
        const QList<QByteArray> &messages, int floodMs)
    {
        Outcome outcome;
        const qint64 before = bench::residentKib();
        const qint64 logBefore = s_logBytes;
        StallWatch watch(&app);
        QElapsedTimer took;
        took.start();
        publishEvenly(flooder, topic, int(messages.size()), floodMs, [&](int i) { return messages.at(i); });
        outcome.floodMs = took.elapsed() - 2000;
        QElapsedTimer repaint;
        repaint.start();
        m_board.resize(1200, 700);
        bench::waitFor([] { return false; }, 100);
        bench::waitFor([this] { return !m_board.isPaintPending(); }, 60000);
        outcome.repaintMs = repaint.elapsed();
        outcome.stallMs = double(watch.longestMs());
        outcome.peakMb = double(qMax(before, watch.peakKib()) - before) / 1024.0;
        outcome.logKb = double(s_logBytes - logBefore) / 1024.0;
        return outcome;
    }

private:
    UserList m_roster;
    ClassInbox m_inbox {{[] { return SendAndReceiveMsg::instance(); }, [] { return kClassId; }}};
    std::unique_ptr<QObject> m_hearing;
    WidgetWhiteBoard m_board {nullptr, false};
    bool m_open = false;
};

void printBoardRow(const QString &what, const FloodedBoard::Outcome &outcome, const bench::Options &options)
{
    bench::printRow(what,
        QStringLiteral("stall %1 ms, +%2 MB").arg(outcome.stallMs, 0, 'f', 0).arg(outcome.peakMb, 0, 'f', 1),
        QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("stall < 1 s, < 50 MB, log < 1 MB"),
        options.smoke ? QStringLiteral("-") : (outcome.met() ? QStringLiteral("yes") : QStringLiteral("no")));
}

// 300 strokes of 4,999 points (one under what a board takes) from one member, each point anywhere on the page,
// to a student's class board over a lesson page that shows them; then the window is resized, which paints the
// page's strokes again.
void floodBigStrokes(QApplication &app, BarePahoClient &flooder, const QByteArray &topic, const QString &pdf,
    const bench::Options &options, int *number)
{
    FloodedBoard flooded(pdf);
    if (!flooded.isOpen())
        return;

    const int strokes = options.smoke ? 10 : 300;
    const int points = StrokeCodec::kMaxStrokePoints - 1;
    QRandomGenerator random(20261216);
    QList<QByteArray> messages;
    for (int i = 0; i < strokes; ++i) {
        QJsonArray array;
        for (int p = 0; p < points; ++p)
            array.append(StrokeCodec::packPoint(QPoint(random.bounded(10000), random.bounded(10000))));
        const QJsonObject stroke {{QStringLiteral("classid"), kClassId}, {QStringLiteral("mtlid"), QString()},
            {QStringLiteral("page"), 1}, {QStringLiteral("type"), 1}, {QStringLiteral("size"), 4},
            {QStringLiteral("color"), 4278190335.0}, {QStringLiteral("isFill"), 0}, {QStringLiteral("ptArray"), array}};
        messages.append(envelope(305, *number + i, stroke));
    }

    const FloodedBoard::Outcome outcome = flooded.flood(app, flooder, topic, messages, options.smoke ? 250 : 3000);
    *number += strokes;

    qint64 kept = 0;
    for (DrawLayer *unit : flooded.board().board().pageUnits(0)) {
        if (const auto *drawn = dynamic_cast<DrawUnit *>(unit))
            kept += drawn->points().size();
    }
    printBoardRow(
        QStringLiteral("flood of %1 strokes of %2 points on a shown board").arg(strokes).arg(points), outcome, options);
    bench::printDetail(QStringLiteral("big strokes: longest stall %1 ms (window resized after the flood), memory +%2 "
                                      "MB at the peak, %3 KB of log lines, %4 of %5 points kept on the page, "
                                      "handled in %6 ms, the page painted again whole in %7 ms after the resize")
                           .arg(outcome.stallMs, 0, 'f', 0)
                           .arg(outcome.peakMb, 0, 'f', 1)
                           .arg(outcome.logKb, 0, 'f', 1)
                           .arg(kept)
                           .arg(qint64(strokes) * points)
                           .arg(outcome.floodMs)
                           .arg(outcome.repaintMs));
}

// 200 texts of one line of 120,000 characters from one member, every other one CJK, each at a drawn size of its own
// (its own font size and rectangle), to a student's class board over a lesson page that shows them; then the window
// is resized, which paints the page's texts again.
void floodTexts(QApplication &app, BarePahoClient &flooder, const QByteArray &topic, const QString &pdf,
    const bench::Options &options, int *number)
{
    FloodedBoard flooded(pdf);
    if (!flooded.isOpen())
        return;

    const int texts = options.smoke ? 10 : 200;
    const int characters = 120000;
    QRandomGenerator random(20261217);
    QList<QByteArray> messages;
    for (int i = 0; i < texts; ++i) {
        const bool cjk = i % 2 == 1;
        QString line(characters, Qt::Uninitialized);
        for (int c = 0; c < characters; ++c) {
            line[c] = cjk ? QChar(ushort(0x4e00 + random.bounded(0x5000)))
                          : QChar(ushort(c % 7 == 6 ? ' ' : 'a' + random.bounded(26)));
        }
        // A rectangle of its own height and a font size of its own: no two are drawn at one size.
        const int top = 200 + (i % 20) * 300;
        const int bottom = top + 200 + i * 20;
        const QJsonArray rect {StrokeCodec::packPoint(QPoint(100, top)), StrokeCodec::packPoint(QPoint(9900, bottom))};
        const QJsonObject text {{QStringLiteral("classid"), kClassId}, {QStringLiteral("page"), 1},
            {QStringLiteral("color"), 4278190335.0}, {QStringLiteral("rect"), rect},
            {QStringLiteral("fontName"), QString()}, {QStringLiteral("fontSize"), 100 + i * 7},
            {QStringLiteral("text"), line}};
        messages.append(envelope(304, *number + i, text));
    }

    const FloodedBoard::Outcome outcome = flooded.flood(app, flooder, topic, messages, options.smoke ? 250 : 10000);
    *number += texts;

    int kept = 0;
    qint64 keptCharacters = 0;
    for (DrawLayer *unit : flooded.board().board().pageUnits(0)) {
        if (const auto *text = dynamic_cast<TextUnit *>(unit)) {
            ++kept;
            keptCharacters += text->text().size();
        }
    }
    printBoardRow(QStringLiteral("flood of %1 texts of %2 characters on a shown board").arg(texts).arg(characters),
        outcome, options);
    bench::printDetail(QStringLiteral("long texts: longest stall %1 ms (window resized after the flood), memory +%2 MB "
                                      "at the peak, %3 KB of log lines, %4 of %5 texts kept on the page with %6 "
                                      "characters, handled in %7 ms, the page painted again whole in %8 ms after the "
                                      "resize")
                           .arg(outcome.stallMs, 0, 'f', 0)
                           .arg(outcome.peakMb, 0, 'f', 1)
                           .arg(outcome.logKb, 0, 'f', 1)
                           .arg(kept)
                           .arg(texts)
                           .arg(keptCharacters)
                           .arg(outcome.floodMs)
                           .arg(outcome.repaintMs));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pelto::test::TempDataRoot home;
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(resources);
    home.applySettingsPaths();
    const bench::Options options = bench::parseOptions(argc, argv);
    bench::useRole(home.path(), true, kOwnUid);
    registerProtocolMetaTypes();
    // Lines are counted, not written: the figure is what a flood would add to the log.
    qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { s_logBytes += text.toUtf8().size() + 1; });

    pelto::test::MosquittoBroker broker;
    if (!bench::startBroker(broker))
        return 1;

    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setClassMembers(kClassId, kTeacherUid, {kTeacherUid, kOwnUid});
    if (!bench::joinClassTransport(broker.uri(), kClassId, kOwnUid))
        return 1;
    MqttImSdk *sdk = MqttImSdk::instance();
    BarePahoClient flooder(QStringLiteral("client_student_") + kFlooder);
    if (!flooder.connectTo(broker.uri())) {
        std::fprintf(stderr, "the flooding client could not connect\n");
        return 1;
    }
    const QByteArray channel = sdk->channelTopic().toUtf8();

    const QJsonObject classId {{QStringLiteral("classid"), kClassId}};
    QJsonObject chat = classId;
    chat.insert(QStringLiteral("content"), QStringLiteral("hello from outside"));
    QJsonObject system = classId;
    system.insert(QStringLiteral("uid"), kOwnUid);
    system.insert(QStringLiteral("content"), QStringLiteral("notice"));
    QJsonObject cancel {{QStringLiteral("class_id"), kClassId}, {QStringLiteral("content_cn"), QStringLiteral("x")},
        {QStringLiteral("content_en"), QStringLiteral("x")}};
    QJsonObject stroke = classId;
    stroke.insert(QStringLiteral("page"), 1);
    stroke.insert(QStringLiteral("type"), 1);
    stroke.insert(QStringLiteral("ptArray"), QJsonArray {65537, 131074, 196611, 262148});
    const QList<Family> families {{QStringLiteral("chat"), 1, chat}, {QStringLiteral("system"), 601, system},
        {QStringLiteral("class cancel"), 631, cancel}, {QStringLiteral("presence"), 111, classId},
        {QStringLiteral("unknown type"), 999, classId}, {QStringLiteral("drawing"), 305, stroke}};

    const int count = options.smoke ? 500 : 20000;
    const int floodMs = options.smoke ? 250 : 10000;
    int number = 0;
    for (const Family &family : families) {
        // The level before the flood, with the event loop idle.
        bench::waitFor([] { return false; }, 300);
        const qint64 before = bench::residentKib();
        const qint64 logBefore = s_logBytes;
        qint64 peak = before;
        qint64 longestStall = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setInterval(kTickMs);
        QObject::connect(&tick, &QTimer::timeout, &app, [&] {
            longestStall = qMax(longestStall, sinceTick.restart() - kTickMs);
            peak = qMax(peak, bench::residentKib());
        });
        tick.start();

        std::atomic<bool> sent {false};
        const int first = number;
        std::thread publisher([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                flooder.publish(channel, envelope(family.type, first + i, family.data), 0);
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds(qint64(floodMs) * 1000 * (i + 1) / count));
            }
            sent = true;
        });
        number += count;
        bench::waitFor([&] { return sent.load(); }, floodMs * 4);
        publisher.join();
        // Handled once the event loop has been idle for a while.
        bench::waitFor([] { return false; }, 2000);
        tick.stop();
        const qint64 after = bench::residentKib();

        const double stallMs = double(longestStall);
        const double peakMb = double(peak - before) / 1024.0;
        const double afterMb = double(after - before) / 1024.0;
        const double logKb = double(s_logBytes - logBefore) / 1024.0;
        const bool met = stallMs < 1000 && peakMb < 50 && logKb < 1024;
        bench::printRow(QStringLiteral("flood of %1 %2 messages").arg(count).arg(family.name),
            QStringLiteral("stall %1 ms, +%2 MB").arg(stallMs, 0, 'f', 0).arg(peakMb, 0, 'f', 1), QStringLiteral("-"),
            QStringLiteral("-"), QStringLiteral("stall < 1 s, < 50 MB, log < 1 MB"),
            options.smoke ? QStringLiteral("-") : (met ? QStringLiteral("yes") : QStringLiteral("no")));
        bench::printDetail(QStringLiteral("%1: longest stall %2 ms, memory +%3 MB at the peak, +%4 MB after, "
                                          "%5 KB of log lines")
                               .arg(family.name)
                               .arg(stallMs, 0, 'f', 0)
                               .arg(peakMb, 0, 'f', 1)
                               .arg(afterMb, 0, 'f', 1)
                               .arg(logKb, 0, 'f', 1));
    }

    const QString pdf = home.path() + QStringLiteral("/lesson.pdf");
    if (!bench::writeLessonPdf(pdf, 3, QSizeF(1280, 720))) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }
    floodBigStrokes(app, flooder, channel, pdf, options, &number);
    floodTexts(app, flooder, channel, pdf, options, &number);

    sdk->leaveChannel();
    sdk->logout();
    sdk->destroyClient();
    return 0;
}
