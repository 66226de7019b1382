// A class board is whole without a canvas: two members' boards that no widget shows (the program runs without a
// GUI) take a classmate's stroke, her undo by id and the teacher's own unit, and a newcomer's board is caught up from
// the teacher's over the class's outbox, merging what it held: it drops the unit the class removed while it did not
// hear, and gets the units it lacked.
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

class TestBoardModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void classBoardWithoutCanvas();

private:
    QTemporaryDir m_tmp;
};

void TestBoardModel::initTestCase()
{
    registerProtocolMetaTypes();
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

PELTO_QTEST_GUILESS_MAIN(TestBoardModel)
#include "tst_boardmodel.moc"
