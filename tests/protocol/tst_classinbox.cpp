// The class's inbox the boards hear the class through: each kind of board message the dispatcher hands over is
// relayed, intact and at once, while a class is open and never before it opens or after it is left; the
// dispatcher's order is kept; a dispatcher made anew is heard from the next listen on, and listening again
// never doubles a message.
#include "protocol/dispatch/ClassInbox.h"

#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using namespace pelto::test;

namespace {

const QString kClassId = QStringLiteral("50071");
const QString kTeacher = QStringLiteral("9001");
const QString kStudent = QStringLiteral("1001");

ImMsgInfo from(const QString &uid)
{
    ImMsgInfo info;
    info.uid = uid;
    return info;
}

// Each kind of message the boards hear, as "kind:sender:detail", from the dispatcher's signal or the inbox's.
struct Kind
{
    QString name;
    // Emits one message of the kind on the dispatcher, with the detail in its payload.
    std::function<void(SendAndReceiveMsg *, const QString &sender, int detail)> emitOn;
    // Records each message of the kind the inbox relays.
    std::function<void(ClassInbox *, QObject *context, QStringList *seen)> record;
};

QString entry(const QString &kind, const ImMsgInfo &info, int detail)
{
    return QStringLiteral("%1:%2:%3").arg(kind, info.uid).arg(detail);
}

QVector<Kind> kinds()
{
    using D = SendAndReceiveMsg;
    using I = ClassInbox;
    return {
        {QStringLiteral("300"),
            [](D *d, const QString &s, int n) {
                emit d->signal_receiveDrawMsg(from(s), DrawUnitData {1, n, kClassId, QStringLiteral("m7"), QString()});
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(i, &I::drawReceived, c,
                    [seen](const ImMsgInfo &info, const DrawUnitData &d) { *seen << entry("300", info, d.atPage); });
            }},
        {QStringLiteral("301"),
            [](D *d, const QString &s, int n) {
                emit d->signal_receiveTurnToPageMsg(from(s), TurnToPageData {kClassId, QStringLiteral("m7"), 0, n});
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(i, &I::turnToPageReceived, c,
                    [seen](const ImMsgInfo &info, const TurnToPageData &d) { *seen << entry("301", info, d.toPage); });
            }},
        {QStringLiteral("303"),
            [](D *d, const QString &s, int n) {
                ErasureData data;
                data.classid = kClassId;
                data.toPage = n;
                emit d->signal_receiveErasureMsg(from(s), data);
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(i, &I::erasureReceived, c,
                    [seen](const ImMsgInfo &info, const ErasureData &d) { *seen << entry("303", info, d.toPage); });
            }},
        {QStringLiteral("304"),
            [](D *d, const QString &s, int n) {
                WBTextData data;
                data.classid = kClassId;
                data.page = n;
                emit d->signal_receiveWBTextMsg(from(s), data);
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(i, &I::textReceived, c,
                    [seen](const ImMsgInfo &info, const WBTextData &d) { *seen << entry("304", info, d.page); });
            }},
        {QStringLiteral("305"),
            [](D *d, const QString &s, int n) {
                DrawUnitEntity data;
                data.classid = kClassId;
                data.page = n;
                emit d->signal_receiveNewDrawMsg(from(s), data);
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(i, &I::newDrawReceived, c,
                    [seen](const ImMsgInfo &info, const DrawUnitEntity &d) { *seen << entry("305", info, d.page); });
            }},
        {QStringLiteral("306"),
            [](D *d, const QString &s, int n) {
                UndoDrawData data;
                data.classid = kClassId;
                data.toPage = n;
                emit d->signal_receiveUndoDrawMsg(from(s), data);
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(i, &I::undoDrawReceived, c,
                    [seen](const ImMsgInfo &info, const UndoDrawData &d) { *seen << entry("306", info, d.toPage); });
            }},
        {QStringLiteral("631"),
            [](D *d, const QString &s, int n) {
                ClassCancelHint hint;
                hint.class_id = kClassId;
                hint.content_en = QString::number(n);
                emit d->signal_receiveClassCancelMsg(from(s), hint);
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(
                    i, &I::classCancelReceived, c, [seen](const ImMsgInfo &info, const ClassCancelHint &d) {
                        *seen << entry("631", info, d.content_en.toInt());
                    });
            }},
        {QStringLiteral("702"),
            [](D *d, const QString &s, int n) {
                ClassClickElement click;
                click.classid = kClassId;
                click.data = QString::number(n);
                emit d->signal_receiveClickElementMsg(from(s), click);
            },
            [](I *i, QObject *c, QStringList *seen) {
                QObject::connect(
                    i, &I::clickElementReceived, c, [seen](const ImMsgInfo &info, const ClassClickElement &d) {
                        *seen << entry("702", info, d.data.toInt());
                    });
            }},
    };
}

} // namespace

class TestClassInbox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void relaysOnlyWhileAClassIsOpen_data();
    void relaysOnlyWhileAClassIsOpen();
    void keepsTheDispatchersOrder();
    void hearsADispatcherMadeAnewOnce();

private:
    // The inbox over the program's dispatcher, for the class whose id m_classId holds (empty: none open).
    std::unique_ptr<ClassInbox> makeInbox()
    {
        return std::make_unique<ClassInbox>(
            ClassInbox::Source {[] { return SendAndReceiveMsg::instance(); }, [this] { return m_classId; }});
    }

    QString m_classId;
};

void TestClassInbox::initTestCase()
{
    registerProtocolMetaTypes();
}

void TestClassInbox::cleanup()
{
    m_classId.clear();
    TestServices::reset<SendAndReceiveMsg>();
}

void TestClassInbox::relaysOnlyWhileAClassIsOpen_data()
{
    QTest::addColumn<int>("kind");
    const QVector<Kind> all = kinds();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(qPrintable(all.at(i).name)) << i;
}

void TestClassInbox::relaysOnlyWhileAClassIsOpen()
{
    QFETCH(int, kind);
    const Kind k = kinds().at(kind);
    std::unique_ptr<ClassInbox> inbox = makeInbox();
    inbox->listen();
    QStringList seen;
    k.record(inbox.get(), this, &seen);
    SendAndReceiveMsg *dispatcher = SendAndReceiveMsg::instance();

    // Before the class opens: nothing.
    QVERIFY(!inbox->isOpen());
    k.emitOn(dispatcher, kTeacher, 1);
    QCOMPARE(seen, QStringList());

    // Open: each message, with its sender and payload, before the dispatcher's emit returns.
    m_classId = kClassId;
    QVERIFY(inbox->isOpen());
    k.emitOn(dispatcher, kTeacher, 2);
    QCOMPARE(seen, QStringList({k.name + QStringLiteral(":9001:2")}));
    k.emitOn(dispatcher, kStudent, 3);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.last(), k.name + QStringLiteral(":1001:3"));

    // Left: nothing more.
    m_classId.clear();
    k.emitOn(dispatcher, kTeacher, 4);
    QCOMPARE(seen.size(), 2);
}

void TestClassInbox::keepsTheDispatchersOrder()
{
    m_classId = kClassId;
    std::unique_ptr<ClassInbox> inbox = makeInbox();
    inbox->listen();
    QStringList seen;
    const QVector<Kind> all = kinds();
    for (const Kind &k : all)
        k.record(inbox.get(), this, &seen);

    // Kinds mixed as a class sends them: a stroke, its undo, an erase, a turn, a stroke on the new page...
    SendAndReceiveMsg *dispatcher = SendAndReceiveMsg::instance();
    const QVector<int> order {4, 5, 2, 1, 0, 4, 3, 6, 7, 5, 4};
    QStringList sent;
    for (int i = 0; i < order.size(); ++i) {
        all.at(order.at(i)).emitOn(dispatcher, i % 2 ? kStudent : kTeacher, i);
        sent << entry(all.at(order.at(i)).name, from(i % 2 ? kStudent : kTeacher), i);
    }
    QCOMPARE(seen, sent);
}

void TestClassInbox::hearsADispatcherMadeAnewOnce()
{
    m_classId = kClassId;
    std::unique_ptr<ClassInbox> inbox = makeInbox();
    QStringList seen;
    const Kind stroke = kinds().at(4);
    stroke.record(inbox.get(), this, &seen);

    // Not listening yet: nothing.
    stroke.emitOn(SendAndReceiveMsg::instance(), kTeacher, 1);
    QCOMPARE(seen, QStringList());

    // Each view listens as it connects: the second listen on the same dispatcher adds nothing.
    inbox->listen();
    inbox->listen();
    stroke.emitOn(SendAndReceiveMsg::instance(), kTeacher, 2);
    QCOMPARE(seen, QStringList({QStringLiteral("305:9001:2")}));

    // A dispatcher made anew while the class lives is heard from the next listen on, once.
    TestServices::reset<SendAndReceiveMsg>();
    SendAndReceiveMsg *second = SendAndReceiveMsg::instance();
    inbox->listen();
    inbox->listen();
    stroke.emitOn(second, kStudent, 3);
    QCOMPARE(seen, QStringList({QStringLiteral("305:9001:2"), QStringLiteral("305:1001:3")}));
}

PELTO_QTEST_GUILESS_MAIN(TestClassInbox)
#include "tst_classinbox.moc"
