// The video area's parts on a class session of their own, with plain widgets and no class window: the
// tiles' buttons and the engine's joins and leaves come out as the parts' requests, by the session's role.
#include "classroom/ClassEngineEvents.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassVideoSelection.h"
#include "classroom/SwitchModeCombobox.h"
#include "classroom/WidgetVideoItemList.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoItemT.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/classroom/RoleWindowFixture.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace pelto::test;

namespace {

// A class session of the given side with the sample class's roster (the own entry the teacher or Mia),
// and the video area over plain widgets in place of the class window's form.
struct BareVideoArea
{
    explicit BareVideoArea(bool teacher)
        : session(teacher ? ClassRole::Teacher : ClassRole::Student, ClassServices::program())
        , tiles(session.capabilities())
    {
        const ClassInfoEntity info = sampleClass();
        ClassProbe::state(session).classInfo = info;
        ClassProbe::state(session).classId = info.class_id;
        Utility::UserInfo entry;
        entry.uid = info.teacher.tid;
        entry.name = info.teacher.nickname;
        entry.type = UserList::kTeacherType;
        roster.append(entry);
        for (const ClassUserInfo &student : info.students) {
            entry.uid = student.sid;
            entry.name = student.nickname;
            entry.type = UserList::kStudentType;
            roster.append(entry);
        }
        roster.setTeacherIdx(0);
        roster.setCurUserIdx(teacher ? 0 : 1);
        session.setRoster(&roster);
        tiles.setMembers(&session.members());

        auto *row = new QHBoxLayout(&window);
        form.window = &window;
        form.tiles = &tiles;
        form.boardArea = new QWidget(&window);
        form.columnArea = new QWidget(&window);
        form.column = new QVBoxLayout(form.columnArea);
        form.occupied = new QLabel(&window);
        form.modeSwitch = new SwitchModeCombobox(&window);
        form.toolBar = new QWidget(&window);
        row->addWidget(form.boardArea);
        row->addWidget(form.columnArea);
        window.resize(1024, 700);
        selection = std::make_unique<ClassVideoSelection>(session, form);
    }

    ClassSession session;
    UserList roster;
    QWidget window;
    WidgetVideoItemList tiles;
    ClassVideoSelection::Widgets form;
    std::unique_ptr<ClassVideoSelection> selection;
};

} // namespace

class TestClassVideoSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RoleWindowFixture::initOnce();
        qRegisterMetaType<Utility::UserInfo>();
    }
    void init() { m_f.setUp(); }
    void cleanup() { m_f.tearDown(); }

    void bySide_data();
    void tileRequests_data() { bySide_data(); }
    void tileRequests();
    void engineJoinsAndLeaves_data() { bySide_data(); }
    void engineJoinsAndLeaves();

private:
    RoleWindowFixture m_f;
};

void TestClassVideoSession::bySide_data()
{
    QTest::addColumn<bool>("teacher");
    QTest::newRow("teacher") << true;
    QTest::newRow("student") << false;
}

void TestClassVideoSession::tileRequests()
{
    QFETCH(bool, teacher);
    m_f.useRole(teacher ? QStringLiteral("teacher") : QStringLiteral("student"), teacher ? kTeacherUid : kMiaUid);
    BareVideoArea area(teacher);
    ClassVideoSelection &selection = *area.selection;
    UserList &roster = area.roster;

    QStringList placed;
    connect(&selection, &ClassVideoSelection::demandSetAssigned, this,
        [&placed](const ClassUserInfo &student, int index, int which) {
            placed << QStringLiteral("%1 %2 %3").arg(student.sid).arg(index).arg(which);
        });
    QCOMPARE(selection.buildColumn(&roster), 3);
    QCOMPARE(area.form.column->count(), 3);
    // The column gives the students their demand sets (the teacher's window shows them): the first student the
    // first, the second the second.
    QCOMPARE(placed, QStringList({"1001 0 1", "1002 1 2"}));

    auto *mia = qobject_cast<WidgetVideoItemS *>(area.tiles.getItemByUid(kMiaUid));
    auto *olsen = qobject_cast<WidgetVideoItemT *>(area.tiles.getTeacherItem());
    QVERIFY(mia && olsen);
    QSignalSpy big(&selection, &ClassVideoSelection::bigVideoRequested);
    QSignalSpy small(&selection, &ClassVideoSelection::smallVideoRequested);
    QSignalSpy audio(&selection, &ClassVideoSelection::memberAudioRequested);
    QSignalSpy draw(&selection, &ClassVideoSelection::memberDrawRequested);
    QSignalSpy trigger(&selection, &ClassVideoSelection::memberTriggerRequested);
    QSignalSpy praise(&selection, &ClassVideoSelection::praiseRequested);
    QSignalSpy enlarge(&selection, &ClassVideoSelection::teacherEnlargeRequested);
    mia->slot_switchBigVideo();
    mia->slot_switchSmallVideo();
    mia->slot_setEnableAudio(false);
    mia->slot_setEnableDraw(true);
    mia->slot_setEnableTrigger(false);
    mia->slot_clickePraise();
    olsen->on_btnVideoEnlarge_clicked();
    QCOMPARE(big.value(0), QVariantList({kMiaUid}));
    QCOMPARE(small.value(0), QVariantList({kMiaUid}));
    QCOMPARE(audio.value(0), QVariantList({kMiaUid, false}));
    QCOMPARE(draw.value(0), QVariantList({kMiaUid, true}));
    QCOMPARE(trigger.value(0), QVariantList({kMiaUid, false}));
    QCOMPARE(praise.size(), 1);
    QCOMPARE(praise.at(0).at(0).value<Utility::UserInfo>().uid, kMiaUid);
    QCOMPARE(enlarge.size(), 1);
    // A column built again sends each request once, from the new tiles only.
    QCOMPARE(selection.buildColumn(&roster), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    big.clear();
    qobject_cast<WidgetVideoItemS *>(area.tiles.getItemByUid(kMiaUid))->slot_switchBigVideo();
    QCOMPARE(big.size(), 1);
}

void TestClassVideoSession::engineJoinsAndLeaves()
{
    QFETCH(bool, teacher);
    const QString ownUid = teacher ? kTeacherUid : kMiaUid;
    m_f.useRole(teacher ? QStringLiteral("teacher") : QStringLiteral("student"), ownUid);
    BareVideoArea area(teacher);
    ClassSession &session = area.session;
    area.selection->buildColumn(&area.roster);
    QStringList asked;
    ClassEngineEvents events(
        session, ClassEngineEvents::Widgets {&area.window, &area.tiles}, [&asked](const QString &uid) {
            asked << uid;
            return static_cast<QWidget *>(nullptr);
        });

    QSignalSpy ownJoined(&events, &ClassEngineEvents::ownChannelJoined);
    events.selfJoined(ownUid);
    // The own join is told on either side (the teacher's window shows the enlarge guide, the student's starts
    // the late count-down).
    QCOMPARE(ownJoined.size(), 1);
    QVERIFY(area.tiles.getItemByUid(ownUid)->isJoined());

    QSignalSpy studentJoined(&events, &ClassEngineEvents::studentJoinedChannel);
    ClassProbe::state(session).teacherVideoEnlarged = true;
    events.userJoined(kLeoUid);
    QCOMPARE(asked, QStringList({kLeoUid}));
    QVERIFY(area.tiles.getItemByUid(kLeoUid)->isJoined());
    // A student's join is told on either side; the teacher's window answers it (the enlarged video, the
    // page lock).
    QCOMPARE(studentJoined.value(0), QVariantList({kLeoUid}));

    QSignalSpy cancel(&events, &ClassEngineEvents::selectionCancelRequested);
    QSignalSpy cleared(&events, &ClassEngineEvents::audioFlagsUnmuteRequested);
    QSignalSpy zoomOut(&events, &ClassEngineEvents::teacherZoomOutRequested);
    events.userLeaved(kLeoUid);
    QCOMPARE(cancel.size(), 1);
    QCOMPARE(cleared.value(0), QVariantList({false}));
    QCOMPARE(zoomOut.size(), 0);
    // The teacher leaving takes the enlarged video back to the tile, for both sides.
    events.userLeaved(kTeacherUid);
    QCOMPARE(zoomOut.size(), 1);
    QVERIFY(!ClassProbe::state(session).teacherArrived);
    // A member without a tile changes nothing on the tiles.
    cancel.clear();
    events.userLeaved(QStringLiteral("4242"));
    QCOMPARE(cancel.size(), 0);
}

PELTO_QTEST_MAIN(TestClassVideoSession)
#include "tst_classvideosession.moc"
