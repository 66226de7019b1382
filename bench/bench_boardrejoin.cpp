// A member who holds the board comes back (a media rejoin, a broker restart, the teacher's re-entry): the bytes
// the teacher's catch-up sends her for each page, when her board merges (it answers the teacher's greeting and each
// page's manifest, and nothing is missing) against the whole catch-up an older board gets in the same run (the
// page's erase and every unit again). The goal is under 1 KB a page.

#include "bench/BenchHarness.h"
#include "bench/BenchHost.h"
#include "bench/LessonPdf.h"
#include "protocol/ImMsg.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/MessageTypes.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"
#include "tests/support/ClassRoster.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/DrawCurveUnit.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>

namespace {

const QString kClass = QStringLiteral("50131");
const QString kTeacher = QStringLiteral("9001");
const QString kMia = QStringLiteral("1001");
const QString kLeo = QStringLiteral("1002");

// The dispatcher's sends, handed to the bench as they are published.
class Capture final : public MsgTransports
{
public:
    using Take = std::function<void(const QString &destination, const QString &text)>;
    explicit Capture(Take take)
        : m_take(std::move(take))
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &text) override
    {
        m_take(QString(), text);
        return 1;
    }
    int mqttSendPeerMsg(const QString &destination, const QString &text) override
    {
        m_take(destination, text);
        return 1;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }
    int waitingSends() const override { return 0; }

private:
    Take m_take;
};

template<typename T> T payloadOf(const QJsonObject &envelope)
{
    ImMsg<T> msg;
    ImMsg<T>::fromJson(envelope, msg);
    return msg.data;
}

// Hands a message to a board as its dispatcher would.
void deliver(WidgetWhiteBoard *board, const QJsonObject &envelope)
{
    ImMsgInfo info;
    info.uid = envelope.value(QLatin1String("sender")).toString();
    switch (envelope.value(QLatin1String("type")).toInt()) {
    case MessageType::WBErasure:
        board->board().takeErasure(info, payloadOf<ErasureData>(envelope));
        break;
    case MessageType::WBDraw:
        board->board().takeDrawMsg(info, payloadOf<DrawUnitData>(envelope));
        break;
    case MessageType::WBDraw_New:
        board->board().takeNewDrawMsg(info, payloadOf<DrawUnitEntity>(envelope));
        break;
    case MessageType::WBText:
        board->board().takeTextMsg(info, payloadOf<WBTextData>(envelope));
        break;
    default:
        break;
    }
}

DrawCurveUnit *stroke(const QString &owner, int index, int points, quint64 serial)
{
    auto *unit = new DrawCurveUnit(4, QColor::fromHsv(index * 37 % 360, 220, 220), owner, false);
    for (int i = 0; i < points; ++i)
        unit->appendPoint(QPoint(500 + (index * 311 + i * 17) % 9000, 500 + (index * 173 + i * 29) % 9000));
    unit->setUnitId(UnitId {serial, -1});
    return unit;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::Host host(argc, argv);
    const bench::Options &options = host.options();
    bench::useRole(host.homePath(), false, kTeacher);
    registerProtocolMetaTypes();

    const QString path = host.homePath() + QStringLiteral("/lesson.pdf");
    constexpr int kPages = 3;
    if (!bench::writeLessonPdf(path, kPages, QSizeF(1280, 720))) {
        std::fprintf(stderr, "cannot write the sample PDF\n");
        return 1;
    }
    // Each page: the teacher's strokes and two members', of a hand-drawn line's points each.
    const int strokesPerPage = options.smoke ? 4 : 24;
    constexpr int kPoints = 120;

    WidgetWhiteBoard teacher(nullptr, false);
    WidgetWhiteBoard mia(nullptr, false);
    for (WidgetWhiteBoard *board : {&teacher, &mia}) {
        board->resize(1280, 720);
        if (!board->openMaterialFile(path)) {
            std::fprintf(stderr, "the board cannot open the sample PDF\n");
            return 1;
        }
    }
    UserList teacherRoster;
    UserList miaRoster;
    pelto::test::fillClassRoster(teacherRoster, kTeacher, {kMia, kLeo}, kTeacher);
    pelto::test::fillClassRoster(miaRoster, kTeacher, {kMia, kLeo}, kMia);
    teacher.setUserList(&teacherRoster, kClass);
    mia.setUserList(&miaRoster, kClass);
    const auto outbox = [](const QString &sender) {
        return ClassOutbox(
            {[] { return SendAndReceiveMsg::instance(); }, [] { return kClass; }, [sender] { return sender; }});
    };
    const ClassOutbox teacherOutbox = outbox(kTeacher);
    const ClassOutbox miaOutbox = outbox(kMia);
    teacher.setOutbox(&teacherOutbox);
    mia.setOutbox(&miaOutbox);

    // Both boards hold the same units, each with its id.
    quint64 serial = 1734489600000000;
    for (int page = 0; page < kPages; ++page) {
        for (int i = 0; i < strokesPerPage; ++i) {
            const QString owner = i % 3 == 0 ? kMia : (i % 3 == 1 ? kLeo : kTeacher);
            ++serial;
            teacher.board().addUnit(page, stroke(owner, page * 1000 + i, kPoints, serial));
            mia.board().addUnit(page, stroke(owner, page * 1000 + i, kPoints, serial));
        }
    }

    // What reaches Mia from the teacher, and Mia's answers to the teacher; an older board answers nothing.
    qint64 bytesToMia = 0;
    bool miaMerges = true;
    SendAndReceiveMsg::instance()->setTransportsForTesting(
        std::make_unique<Capture>([&](const QString &destination, const QString &text) {
            const QJsonObject envelope = QJsonDocument::fromJson(text.toUtf8()).object();
            if (destination == kMia) {
                bytesToMia += text.toUtf8().size();
                if (miaMerges)
                    deliver(&mia, envelope);
            } else if (destination == kTeacher) {
                deliver(&teacher, envelope);
            }
        }));
    const auto catchUp = [&](bool merges) {
        bytesToMia = 0;
        miaMerges = merges;
        teacher.board().catchUpMember(kMia);
        bench::waitFor([&] { return !teacher.board().catchUps().isRunning(kMia); }, 120000);
        return bytesToMia;
    };
    const qint64 merged = catchUp(true);
    // The same board, caught up as the whole catch-up always went: the page's erase and every unit.
    const qint64 whole = catchUp(false);

    const qint64 mergedPerPage = merged / kPages;
    const qint64 wholePerPage = whole / kPages;
    bench::printRow(QStringLiteral("board: rejoin of a member holding %1 pages of %2 strokes, bytes a page")
                        .arg(kPages)
                        .arg(strokesPerPage),
        QString::number(mergedPerPage), QString::number(wholePerPage),
        QString::number(double(mergedPerPage) / double(qMax<qint64>(1, wholePerPage)), 'f', 3),
        QStringLiteral("< 1024 bytes a page"), mergedPerPage < 1024 ? QStringLiteral("yes") : QStringLiteral("no"));
    bench::printDetail(QStringLiteral("board rejoin: merged %1 bytes for %2 pages (greeting, manifests); the whole "
                                      "catch-up %3 bytes (erases, %4 units of %5 points)")
                           .arg(merged)
                           .arg(kPages)
                           .arg(whole)
                           .arg(kPages * strokesPerPage)
                           .arg(kPoints));
    teacher.board().stopCatchUps();
    return 0;
}
