// Memory over a class: six 320x240 video tiles at 15 fps from the synthetic engine's picture, and a
// stroke from the teacher every 100 ms through the message path onto the whiteboard, in a window with
// the class window's parts (tiles, board with a PDF lesson, the award panel it keeps hidden until
// award mode). Class time is counted in frames and strokes, not waited for: ten minutes of class run
// as fast as they compute. The peak memory over the class is judged against an empty Qt program's;
// the resident memory after the first minute is the baseline for the growth beyond it.

#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "bench/LessonPdf.h"
#include "classroom/ClassSession.h"
#include "classroom/PrizemodelwidgetStu.h"
#include "classroom/WidgetVideo.h"
#include "platform/os/AllocatorTuning.h"
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "protocol/MsgPacker.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/ClassInbox.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AgoraFrameObserver.h"
#include "session/UserList.h"
#include "tests/support/BoardHearing.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QRandomGenerator>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

const QString kClassId = QStringLiteral("900");
const QString kTeacher = QStringLiteral("7");
const QString kOwnUid = QStringLiteral("42");
const unsigned kTiles = 6;
// The strokes come from the teacher and nine classmates in turn: each member's share of a page and of the
// rate stays within what a board takes from one member, however fast this machine runs the class.
const QStringList kDrawers {kTeacher, QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"),
    QStringLiteral("104"), QStringLiteral("105"), QStringLiteral("106"), QStringLiteral("107"), QStringLiteral("108"),
    QStringLiteral("109")};

struct Tile
{
    unsigned uid;
    std::vector<uint8_t> y, u, v;
    uint32_t counter = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    // The program sets its allocator up first thing; this process does not go through its main.
    platform::tuneAllocator();
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), true, kOwnUid);
    // The smoke run only shows that the class runs: two minutes at a fifth of the rates.
    const int minutes = options.smoke ? 2 : 10;
    const int fps = options.smoke ? 3 : 15;
    const int strokeEveryMs = options.smoke ? 500 : 100;

    // The writer's buffers would count in this process's peak: another run of this program writes it.
    if (options.rest.value(0) == QLatin1String("--write-lesson"))
        return bench::writeLessonPdf(options.rest.value(1), 20, QSizeF(842, 595)) ? 0 : 1;
    // Resident memory as the class window is built, to show where the peak comes from.
    QStringList stages;
    const auto stage = [&stages](const char *name) {
        stages << QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(bench::residentKib() / 1024.0, 0, 'f', 1);
    };
    stage("program");
    const QString path = host.homePath() + QStringLiteral("/lesson.pdf");
    if (QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-lesson"), path}) != 0) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }

    // The class window, reduced to what runs all class long: six tiles above the board, and the award
    // panel, made with the window and hidden until award mode; its class goes after it.
    ClassSession awardClass(ClassRole::Student, ClassServices::program());
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *row = new QHBoxLayout;
    column->addLayout(row);
    AgoraFrameObserver observer;
    std::vector<Tile> tiles;
    for (unsigned i = 0; i < kTiles; ++i) {
        auto *view = new WidgetVideo(&window);
        view->setFixedSize(240, 180);
        row->addWidget(view);
        observer.setView(100 + i, view);
        Tile t;
        t.uid = 100 + i;
        t.y.resize(320 * 240);
        t.u.resize(160 * 120);
        t.v.resize(160 * 120);
        tiles.push_back(std::move(t));
    }
    auto *award = new PrizemodelwidgetStu(awardClass, &window);
    award->hide();
    column->addWidget(award);
    stage("tiles and award panel");
    auto *board = new WidgetWhiteBoard(&window, false);
    board->setMinimumSize(1280, 720);
    column->addWidget(board);
    stage("board");
    window.show();
    QCoreApplication::processEvents();
    stage("window shown");
    if (!board->openMaterialFile(path)) {
        std::fprintf(stderr, "the board cannot open the sample PDF\n");
        return 1;
    }
    stage("material open");

    // Strokes arrive as messages and reach the board through its own receiving slots, as in class.
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setClassMembers(kClassId, kTeacher, kDrawers + QStringList {kOwnUid});
    UserList roster;
    for (const QString &uid : kDrawers + QStringList {kOwnUid}) {
        Utility::UserInfo info;
        info.uid = uid;
        info.name = uid;
        info.type = uid == kTeacher ? UserList::kTeacherType : UserList::kStudentType;
        info.inChannel = true;
        roster.append(info);
    }
    roster.setTeacherIdx(0);
    roster.setCurUserIdx(roster.size() - 1);
    board->setUserList(&roster, kClassId);
    ClassInbox inbox({[] { return SendAndReceiveMsg::instance(); }, [] { return kClassId; }});
    board->setInbox(&inbox);
    const auto hearing = pelto::test::hearDrawing(inbox, board->board());
    MsgPacker packer;
    QRandomGenerator random(20261214);
    qint64 strokes = 0;
    const auto sendStroke = [&] {
        DrawUnitEntity e;
        e.classid = kClassId;
        e.mtlid = QStringLiteral("m-5521");
        e.page = 1;
        e.size = 4;
        e.color = StrokeCodec::packColor(QColor::fromHsv(random.bounded(360), 220, 220));
        e.type = DrawUnitEntity::kCurve;
        QPoint p(random.bounded(10000), random.bounded(10000));
        for (int i = 0; i < 30; ++i) {
            p += QPoint(random.bounded(-100, 100), random.bounded(-100, 100));
            p = QPoint(qBound(0, p.x(), 10000), qBound(0, p.y(), 10000));
            e.ptArray.append(StrokeCodec::packPoint(p));
        }
        hub->receiveMsg(packer.packMsg(e, MessageType::WBDraw_New, kDrawers.at(strokes % kDrawers.size())));
        ++strokes;
    };

    qint64 classMs = 0;
    qint64 nextStrokeMs = 0;
    int frameIndex = 0;
    std::vector<qint64> perMinuteKib;
    qint64 strokesAfterFirstMinute = 0;
    for (int minute = 0; minute < minutes; ++minute) {
        for (int f = 0; f < 60 * fps; ++f, ++frameIndex) {
            classMs = qint64(frameIndex) * 1000 / fps;
            for (Tile &t : tiles) {
                synthrtc::I420Planes planes {t.y.data(), t.u.data(), t.v.data(), 320, 160, 160};
                synthrtc::fillPattern(planes, 320, 240, t.uid, ++t.counter);
                agora::media::IVideoFrameObserver::VideoFrame frame;
                frame.width = 320;
                frame.height = 240;
                frame.yStride = 320;
                frame.uStride = 160;
                frame.vStride = 160;
                frame.yBuffer = t.y.data();
                frame.uBuffer = t.u.data();
                frame.vBuffer = t.v.data();
                observer.onRenderVideoFrame(t.uid, frame);
            }
            while (nextStrokeMs <= classMs) {
                sendStroke();
                nextStrokeMs += strokeEveryMs;
            }
            QCoreApplication::processEvents();
            window.repaint();
        }
        perMinuteKib.push_back(bench::residentKib());
        if (minute == 0) {
            strokesAfterFirstMinute = strokes;
            stage("first class minute");
        }
    }
    for (unsigned i = 0; i < kTiles; ++i)
        observer.setView(100 + i, nullptr);
    const int kept = board->board().pageUnits(board->currentPageIndex()).size();
    if (kept != strokes) {
        std::fprintf(stderr, "the board kept %d of %lld strokes\n", kept, static_cast<long long>(strokes));
        return 1;
    }

    const qint64 peak = bench::peakResidentKib();
    const qint64 emptyPeak = bench::emptyWindowPeakKib();
    if (emptyPeak <= 0) {
        std::fprintf(stderr, "bench_empty_window did not show its window\n");
        return 1;
    }
    const double peakRatio = double(peak) / double(emptyPeak);
    bench::printRow(QStringLiteral("7 Peak memory, class window with %1 tiles").arg(kTiles),
        QStringLiteral("%1 MiB").arg(peak / 1024.0, 0, 'f', 1),
        QStringLiteral("%1 MiB").arg(emptyPeak / 1024.0, 0, 'f', 1), QString::number(peakRatio, 'f', 2),
        QStringLiteral("<= 3.00"), peakRatio <= 3.0 ? QStringLiteral("yes") : QStringLiteral("no"));

    const qint64 first = perMinuteKib.front();
    const qint64 last = perMinuteKib.back();
    const double growth = first > 0 ? double(last - first) / double(first) : 0;
    bench::printRow(QStringLiteral("7 Memory growth, class minute 1 to %1").arg(minutes),
        QStringLiteral("%1 MiB (%2%3%)")
            .arg(last / 1024.0, 0, 'f', 1)
            .arg(growth >= 0 ? QStringLiteral("+") : QString())
            .arg(growth * 100, 0, 'f', 1),
        QStringLiteral("%1 MiB").arg(first / 1024.0, 0, 'f', 1), QString::number(double(last) / double(first), 'f', 3),
        QStringLiteral("<= 1.05"), growth <= 0.05 ? QStringLiteral("yes") : QStringLiteral("no"));
    const qint64 laterStrokes = strokes - strokesAfterFirstMinute;
    if (laterStrokes > 0)
        bench::printDetail(QStringLiteral("growth after the first minute per stroke received: %1 bytes (%2 strokes)")
                               .arg(double(last - first) * 1024 / double(laterStrokes), 0, 'f', 0)
                               .arg(laterStrokes));
    QStringList trace;
    for (qint64 kib : perMinuteKib)
        trace << QString::number(kib / 1024.0, 'f', 1);
    bench::printDetail(
        QStringLiteral("resident memory as the class window is built, MiB: %1").arg(stages.join(QStringLiteral(", "))));
    bench::printDetail(QStringLiteral("resident memory at the end of each class minute, MiB: %1; %2 strokes, %3 frames")
                           .arg(trace.join(QLatin1Char(' ')))
                           .arg(strokes)
                           .arg(frameIndex * int(kTiles)));
    return 0;
}
