// A class board is whole without a canvas: two members' boards that no widget shows (the program runs without a
// GUI) take a classmate's stroke, her undo by id and the teacher's own unit, and a newcomer's board is caught up from
// the teacher's over the class's outbox, merging what it held: it drops the unit the class removed while it did not
// hear, and gets the units it lacked.
#include "core/Clock.h"
#include "protocol/ImMsg.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolMetaTypes.h"
#include "tests/support/TestMain.h"
#include "tests/whiteboard/BoardFixture.h"
#include "whiteboard/BoardCatchUp.h"
#include "whiteboard/BoardMessages.h"
#include "whiteboard/BoardModel.h"
#include "whiteboard/DrawCurveUnit.h"

#include <QtTest>

#include <memory>

using namespace pelto::test;

namespace {

// A stroke of the author under the serial.
DrawLayer *modelStroke(const QString &author, quint64 serial)
{
    auto *unit = new DrawCurveUnit(3, Qt::red, author, false);
    for (int i = 0; i < 3; ++i)
        unit->appendPoint(QPoint(100 + 50 * int(serial) + i, 200 + 7 * i));
    unit->setUnitId(UnitId {serial, -1});
    return unit;
}

template<typename T> T modelPayload(const QJsonObject &envelope)
{
    ImMsg<T> msg;
    ImMsg<T>::fromJson(envelope, msg);
    return msg.data;
}

QStringList idsOf(const QList<DrawLayer *> &units)
{
    QStringList out;
    for (const DrawLayer *unit : units)
        out << QStringLiteral("%1:%2").arg(unit->ownerId()).arg(unit->unitId().serial);
    out.sort();
    return out;
}

// The program's transports between two boards: what one sends to a member reaches that member's board in the next
// turn of the event loop, and the broker takes every publish.
class ModelPeers final : public MsgTransports
{
public:
    ModelPeers(BoardModel *teacher, BoardModel *member)
        : m_teacher(teacher)
        , m_member(member)
    { }
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &) override { return 1; }
    int mqttSendPeerMsg(const QString &destination, const QString &text) override
    {
        const int token = ++m_lastToken;
        BoardModel *board = destination == kTeacherUid ? m_teacher : (destination == kOwnUid ? m_member : nullptr);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [board, text, token] {
                SendAndReceiveMsg::instance()->slot_mqtt_sendMsgSuccess(token);
                if (board != nullptr)
                    deliver(*board, text);
            },
            Qt::QueuedConnection);
        return token;
    }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

    static void deliver(BoardModel &board, const QString &text)
    {
        const QJsonObject envelope = envelopeOf(text);
        ImMsgInfo info;
        info.uid = envelope.value(QLatin1String("sender")).toString();
        switch (envelope.value(QLatin1String("type")).toInt()) {
        case MessageType::WBErasure:
            board.receiveErasure(info, modelPayload<ErasureData>(envelope), info.uid == kTeacherUid);
            break;
        case MessageType::WBDraw_New:
            board.receiveNewDrawMsg(info, modelPayload<DrawUnitEntity>(envelope));
            break;
        default:
            break;
        }
    }

private:
    BoardModel *m_teacher;
    BoardModel *m_member;
    int m_lastToken = 1000;
};

} // namespace

// A board of the class as the given member's program has it, outside any outbox (it sends nothing).
struct RosterBoard
{
    explicit RosterBoard(const QString &own)
    {
        fillRoster(roster, own);
        board.setUserList(&roster);
        board.setClassId(kClassId);
        board.setMaterialId(QStringLiteral("m1"));
        board.setSurfaceSize(QSize(1000, 500));
    }
    UserList roster;
    BoardModel board;
};

ImMsgInfo sentBy(const QString &uid)
{
    ImMsgInfo info;
    info.uid = uid;
    return info;
}

ErasureData erasure(int page, const QString &removed, const QString &manifest = QString())
{
    ErasureData data;
    data.classid = kClassId;
    data.mtlid = QStringLiteral("m1");
    data.toPage = page + 1;
    data.removed = removed;
    data.manifest = manifest;
    return data;
}

UndoDrawData undoOf(int page, const QString &units)
{
    UndoDrawData data;
    data.classid = kClassId;
    data.toPage = page + 1;
    data.units = units;
    return data;
}

// Serials first, first + step, ... as a removal names them.
QString serialsText(quint64 first, int count, quint64 step)
{
    SerialRanges serials;
    for (int i = 0; i < count; ++i)
        serials.add(first + quint64(i) * step);
    return serials.toText();
}

class TestBoardModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void classBoardWithoutCanvas();
    void aMembersListIsReadOnlyForHer_data();
    void aMembersListIsReadOnlyForHer();
    void removalsOfNothingChangeNothing();
    void removalsAreFoundAmongTheMembersOwn_data();
    void removalsAreFoundAmongTheMembersOwn();
    void aFloodOfRemovalsForgetsOnlyItsSendersOwn();
    void removalsOnlyOfWhatABoardCouldHold();
    void theBoardsMemoryOfRemovalsIsBounded();
    void anAnswerIsReadOnlyForItsSender();

private:
    QTemporaryDir m_tmp;
};

void TestBoardModel::initTestCase()
{
    registerProtocolMetaTypes();
    qRegisterMetaType<QVector<quint64>>();
    QVERIFY(m_tmp.isValid());
    useRole(m_tmp.path(), false, kTeacherUid);
}

void TestBoardModel::classBoardWithoutCanvas()
{
    UserList teacherRoster;
    UserList memberRoster;
    fillRoster(teacherRoster, kTeacherUid);
    fillRoster(memberRoster, kOwnUid);
    const ClassOutbox teacherOutbox = classOutbox(kTeacherUid);
    const ClassOutbox memberOutbox = classOutbox(kOwnUid);
    BoardModel teacher;
    BoardModel member;
    for (auto [board, roster, outbox] : {std::make_tuple(&teacher, &teacherRoster, &teacherOutbox),
             std::make_tuple(&member, &memberRoster, &memberOutbox)}) {
        board->setUserList(roster);
        board->setOutbox(outbox);
        board->setClassId(kClassId);
        board->setMaterialId(QStringLiteral("m1"));
        board->setSurfaceSize(QSize(1000, 500));
    }
    SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ModelPeers>(&teacher, &member));

    // A classmate draws two strokes; both boards hear them. The teacher draws one of her own.
    ImMsgInfo classmate;
    classmate.uid = kOtherUid;
    for (const quint64 serial : {1, 2}) {
        std::unique_ptr<DrawLayer> unit(modelStroke(kOtherUid, serial));
        DrawUnitEntity entity
            = BoardMessages::makeEntity(*static_cast<DrawUnit *>(unit.get()), teacher.boardPage(0), false);
        entity.classid = kClassId;
        teacher.receiveNewDrawMsg(classmate, entity);
        member.receiveNewDrawMsg(classmate, entity);
    }
    teacher.addUnit(0, modelStroke(kTeacherUid, 5));
    QCOMPARE(idsOf(teacher.pageUnits(0)),
        QStringList(
            {kOtherUid + QStringLiteral(":1"), kOtherUid + QStringLiteral(":2"), kTeacherUid + QStringLiteral(":5")}));

    // The classmate takes back her second stroke by its id while the member does not hear it.
    QSignalSpy removed(&teacher, &BoardModel::signal_unitsRemoved);
    UndoDrawData undo;
    undo.classid = kClassId;
    undo.toPage = 1;
    undo.units = QStringLiteral("2");
    teacher.receiveUndo(classmate, undo);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(teacher.pageUnits(0).size(), 2);
    QVERIFY(teacher.removedIds(0).value(kOtherUid).contains(2));

    // The member comes back: her board merges with the teacher's.
    QSignalSpy caughtUp(&teacher.catchUps(), &BoardCatchUp::memberCaughtUp);
    QVERIFY(teacher.catchUpMember(kOwnUid));
    QVERIFY(caughtUp.wait(20000));
    QCOMPARE(caughtUp.first().first().toString(), kOwnUid);
    QCOMPARE(idsOf(member.pageUnits(0)), idsOf(teacher.pageUnits(0)));
    QVERIFY(member.removedIds(0).value(kOtherUid).contains(2));

    // Nothing here was ever a widget.
    QVERIFY(!QCoreApplication::instance()->inherits("QGuiApplication"));
    SendAndReceiveMsg::instance()->setTransportsForTesting(nullptr);
    Singleton<SendAndReceiveMsg>::destroy();
}

void TestBoardModel::aMembersListIsReadOnlyForHer_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QVector<quint64>>("remembered"); // of the sender, kOtherUid
    QTest::newRow("her entry after another's malformed one") << "1003:x;1002:7" << QVector<quint64> {7};
    QTest::newRow("her entries apart, interleaved") << "1002:5;1003:6;1002:3,4" << QVector<quint64> {3, 5, 7};
    QTest::newRow("another's entry alone") << "1003:6" << QVector<quint64> {};
    QTest::newRow("her entry malformed") << "1002:5,0" << QVector<quint64> {};
}

void TestBoardModel::aMembersListIsReadOnlyForHer()
{
    // A member's erase names the units it took: only hers are read, another author's entries are passed over
    // unread, whatever they hold.
    QFETCH(QString, removed);
    QFETCH(QVector<quint64>, remembered);
    RosterBoard teacher(kTeacherUid);
    teacher.board.addUnit(0, modelStroke(kThirdUid, 6));
    teacher.board.receiveErasure(sentBy(kOtherUid), erasure(0, removed), false);
    QCOMPARE(teacher.board.pageUnits(0).size(), 1);
    QVERIFY(!teacher.board.removedIds(0).contains(kThirdUid));
    for (const quint64 serial : {3, 4, 5, 6, 7}) {
        QCOMPARE(teacher.board.removedIds(0).value(kOtherUid).contains(serial), remembered.contains(serial));
    }
}

void TestBoardModel::removalsOfNothingChangeNothing()
{
    // A member with nothing on a full page erases it, takes back a stroke and names units she never drew: nothing
    // of the page changes, and nothing is painted again.
    RosterBoard teacher(kTeacherUid);
    for (quint64 serial = 1; serial <= 2000; ++serial)
        teacher.board.addUnit(0, modelStroke(serial % 2 ? kOtherUid : kThirdUid, serial));
    QSignalSpy changed(&teacher.board, &BoardModel::signal_pageUnitsChanged);
    QSignalSpy going(&teacher.board, &BoardModel::signal_unitsGoing);
    teacher.board.receiveErasure(sentBy(kQuietUid), erasure(0, QString()), false);
    teacher.board.receiveUndo(sentBy(kQuietUid), undoOf(0, QString()));
    teacher.board.receiveUndo(sentBy(kQuietUid), undoOf(0, serialsText(1, 200, 1)));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(going.size(), 0);
    QCOMPARE(teacher.board.pageUnits(0).size(), 2000);
    QVERIFY(!teacher.board.removedIds(0).contains(kOtherUid));
}

void TestBoardModel::removalsAreFoundAmongTheMembersOwn_data()
{
    QTest::addColumn<bool>("filedBelow");
    QTest::newRow("each filed on top") << false;
    // The page's paint order is not the order the units were filed in (a catch-up's units go below live ones).
    QTest::newRow("each filed below the others") << true;
}

void TestBoardModel::removalsAreFoundAmongTheMembersOwn()
{
    // Her units lie all over the page among others': an undo naming many of them takes exactly those, in one go,
    // her undo without a list her last stroke, and her erase takes the rest; the others keep their order.
    QFETCH(bool, filedBelow);
    RosterBoard teacher(kTeacherUid);
    for (quint64 n = 1; n <= 600; ++n) {
        const quint64 serial = filedBelow ? 601 - n : n;
        DrawLayer *unit = modelStroke(serial % 3 == 0 ? kOtherUid : kThirdUid, serial);
        if (filedBelow)
            teacher.board.insertUnit(0, 0, unit);
        else
            teacher.board.addUnit(0, unit);
    }
    QSignalSpy removed(&teacher.board, &BoardModel::signal_unitsRemoved);
    // Hers are 3, 6, ..., 600: every other one of them named, and serials of another's units, which stay.
    teacher.board.receiveUndo(sentBy(kOtherUid), undoOf(0, serialsText(3, 100, 6) + QStringLiteral(",1+1")));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(2).value<QVector<quint64>>().size(), 100);
    QCOMPARE(teacher.board.pageUnits(0).size(), 500);
    for (quint64 serial = 3; serial <= 600; serial += 6)
        QVERIFY(teacher.board.removedIds(0).value(kOtherUid).contains(serial));
    // Her last stroke is her unit of 600, on top of the page.
    teacher.board.receiveUndo(sentBy(kOtherUid), undoOf(0, QString()));
    QVERIFY(teacher.board.removedIds(0).value(kOtherUid).contains(600));
    QCOMPARE(teacher.board.pageUnits(0).size(), 499);
    teacher.board.receiveErasure(sentBy(kOtherUid), erasure(0, QString()), false);
    QCOMPARE(removed.size(), 3);
    QCOMPARE(removed.last().at(2).value<QVector<quint64>>().size(), 99);
    const QList<DrawLayer *> left = teacher.board.pageUnits(0);
    QCOMPARE(left.size(), 400);
    quint64 before = 0;
    for (const DrawLayer *unit : left) {
        QCOMPARE(unit->ownerId(), kThirdUid);
        QVERIFY(unit->unitId().serial > before);
        before = unit->unitId().serial;
    }
}

void TestBoardModel::aFloodOfRemovalsForgetsOnlyItsSendersOwn()
{
    // One member's undos name 64 invented serials on each of 1,030 pages: her memory of removals stays within her
    // bound, none of those pages is offered to a newcomer, and another member's removal on a page of its own is
    // still remembered (once 1,024 pages of the class were taken first come, never evicted).
    RosterBoard teacher(kTeacherUid);
    teacher.board.addUnit(0, modelStroke(kTeacherUid, 1));
    const quint64 base = 1734489600000000;
    for (int page = 1; page <= 1030; ++page) {
        teacher.board.receiveUndo(sentBy(kOtherUid), undoOf(page, serialsText(base + quint64(page) * 1000, 64, 2)));
    }
    teacher.board.receiveUndo(sentBy(kThirdUid), undoOf(0, QStringLiteral("5")));
    QVERIFY(teacher.board.removedIds(0).value(kThirdUid).contains(5));
    QCOMPARE(teacher.board.units().heldPages(), QList<int> {0});
    const BoardUnits &units = teacher.board.units();
    QVERIFY(units.removedRangeCount(kOtherUid) <= BoardUnits::kMostRemovalRanges);
    QVERIFY(units.removedRangeCount() <= BoardUnits::kMostRemovedRanges);
    QCOMPARE(units.removedRangeCount(kThirdUid), 1);
    // What she forgot is her oldest; her newest stays.
    QVERIFY(teacher.board.removedIds(1000).value(kOtherUid).contains(base + 1000 * 1000));
    QVERIFY(!teacher.board.removedIds(1).value(kOtherUid).contains(base + 1000));

    // The material's pages known: what was remembered past them is forgotten, and nothing there is taken.
    teacher.board.setPageCount(3);
    QVERIFY(teacher.board.removedIds(1000).isEmpty());
    teacher.board.receiveUndo(sentBy(kThirdUid), undoOf(5, QStringLiteral("9")));
    QVERIFY(teacher.board.removedIds(5).isEmpty());
    teacher.board.receiveUndo(sentBy(kThirdUid), undoOf(2, QStringLiteral("9")));
    QVERIFY(teacher.board.removedIds(2).value(kThirdUid).contains(9));
    // Two members' removals on a page make it one the board knows.
    teacher.board.receiveUndo(sentBy(kOtherUid), undoOf(2, QStringLiteral("11")));
    QCOMPARE(teacher.board.units().heldPages(), (QList<int> {0, 2}));
}

void TestBoardModel::removalsOnlyOfWhatABoardCouldHold()
{
    // No member's clock a day ahead of this one stamped a unit: such serials are not remembered, the others are.
    RosterBoard teacher(kTeacherUid);
    const quint64 now = quint64(Clock::program().nowMs()) * 1000;
    const quint64 twoDays = quint64(2) * 24 * 3600 * 1000 * 1000;
    teacher.board.receiveUndo(sentBy(kOtherUid), undoOf(0, QStringLiteral("%1,%2").arg(now).arg(twoDays)));
    QVERIFY(teacher.board.removedIds(0).value(kOtherUid).contains(now));
    QVERIFY(!teacher.board.removedIds(0).value(kOtherUid).contains(now + twoDays));
    teacher.board.receiveErasure(sentBy(kThirdUid), erasure(0, QStringLiteral("1003:%1").arg(now + twoDays)), false);
    QVERIFY(!teacher.board.removedIds(0).contains(kThirdUid));

    // What one removal may name: the newest of it.
    teacher.board.receiveUndo(sentBy(kQuietUid), undoOf(0, serialsText(1, BoardUnits::kMostNamedRanges + 10, 2)));
    QCOMPARE(teacher.board.units().removedRangeCount(kQuietUid), BoardUnits::kMostNamedRanges);
    QVERIFY(!teacher.board.removedIds(0).value(kQuietUid).contains(1));
}

void TestBoardModel::theBoardsMemoryOfRemovalsIsBounded()
{
    // Five authors each fill their share of the memory on pages of their own, after a sixth named a few: the board
    // keeps its bound in all, and what gives way is the most-holding authors' oldest, never the sixth's.
    BoardUnits units;
    AuthorRanges few;
    few.insert(QStringLiteral("2001"), SerialRanges::fromUnsorted({{5, 5}, {9, 9}, {20, 30}}));
    units.rememberRemoved(0, few);
    for (int author = 0; author < 5; ++author) {
        for (int page = 1; page <= 4; ++page) {
            QVector<SerialRanges::Range> ranges;
            for (int i = 0; i < BoardUnits::kMostRemovalRanges / 4; ++i) {
                const quint64 serial = quint64(page) * 1000000 + quint64(i) * 2 + 1;
                ranges.append({serial, serial});
            }
            units.rememberRemoved(
                page, AuthorRanges {{QString::number(3001 + author), SerialRanges::fromUnsorted(ranges)}});
        }
    }
    QVERIFY(units.removedRangeCount() <= BoardUnits::kMostRemovedRanges);
    QCOMPARE(units.removedRangeCount(QStringLiteral("2001")), 3);
    QVERIFY(units.isRemoved(0, QStringLiteral("2001"), 25));
    for (int author = 0; author < 5; ++author) {
        const QString uid = QString::number(3001 + author);
        QVERIFY(units.removedRangeCount(uid) <= BoardUnits::kMostRemovalRanges);
        // Each keeps her newest.
        QVERIFY(units.isRemoved(4, uid, 4000000 + quint64(BoardUnits::kMostRemovalRanges / 4 - 1) * 2 + 1));
    }
}

void TestBoardModel::anAnswerIsReadOnlyForItsSender()
{
    // A member's answer to a catch-up tells what she removed of her own: another author's entries are not read,
    // whatever they hold, and what the board holds of that author stays.
    RosterBoard teacher(kTeacherUid);
    teacher.board.addUnit(0, modelStroke(kOtherUid, 7));
    teacher.board.addUnit(0, modelStroke(kThirdUid, 8));
    teacher.board.receiveErasure(sentBy(kOtherUid),
        erasure(0, QString(), QStringLiteral("answer lacks=1003:x removed=1003:x;1003:8;1002:7")), false);
    QCOMPARE(idsOf(teacher.board.pageUnits(0)), QStringList {kThirdUid + QStringLiteral(":8")});
    QVERIFY(teacher.board.removedIds(0).value(kOtherUid).contains(7));
    QVERIFY(!teacher.board.removedIds(0).contains(kThirdUid));
}

PELTO_QTEST_GUILESS_MAIN(TestBoardModel)
#include "tst_boardmodel.moc"
