// Filling the class roster from the class information.
#include "classroom/WidgetClassRoom.h"
#include "core/BuiltinSettings.h"
#include "net/ClassInfoEntity.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "session/UserList.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// fillOrder() and studentFields() make a WidgetClassRoom, hand it a ClassInfoEntity from
// classInfo() and read the result back through the room's UserList. Two inputs arrive by way of
// global state instead: the role, from a settings file that setRole() has to write before the room
// is made, and the own uid, from the current-user singletons that init() fills.
class TestClassRoster : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void fillOrder_data();
    void fillOrder();
    void studentFields();
    void releaseSignal();

private:
    void setRole(const QString &role);
    static ClassInfoEntity classInfo(const QStringList &sids);
    // Holds the role files and deletes them with the test object, so it has to outlive each read
    // of the settings.
    QTemporaryDir m_tmp;
};

void TestClassRoster::setRole(const QString &role)
{
    // One file per role: QSettings caches a file whose size and time look unchanged.
    const QString path = m_tmp.filePath(QStringLiteral("builtin-%1.ini").arg(role));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[EnvConfig]\nrole = %1\n").arg(role).toUtf8());
    // Closed before the path is handed over, so that the text is on disk and not still in the
    // write buffer when the settings are read.
    f.close();
    setBuiltinSettingsFileForTesting(path);
}

// The teacher's id is the one init() gives to TeacherCurrentUser, which is how the teacher role
// finds its own row. Students keep the order of sids, so a test can tell a moved row from one left
// in place.
ClassInfoEntity TestClassRoster::classInfo(const QStringList &sids)
{
    ClassInfoEntity info;
    info.teacher.tid = QStringLiteral("t1");
    info.teacher.nickname = QStringLiteral("Teacher");
    info.teacher.pic = QStringLiteral("https://pic.test/t1");
    // Larger than a signed 32-bit integer can hold (2147483647), so the comparison in
    // studentFields() also notices a narrowing on the way to penColor.
    info.teacher.pen_color = 4294901760.0;
    for (const QString &sid : sids) {
        ClassUserInfo student;
        student.sid = sid;
        student.nickname = QStringLiteral("name-") + sid;
        student.like_num = QStringLiteral("7");
        student.palette_type = 2;
        info.students.append(student);
    }
    return info;
}

// Qt Test runs this before each test function and each data row. Both identities are set whatever
// the role is; the role decides which of them is looked for in the roster.
void TestClassRoster::init()
{
    StudentUserInfo student;
    student.id = QStringLiteral("own");
    StudentCurrentUser::instance()->setUserInfo(student);
    TeacherUserInfo teacher;
    teacher.id = QStringLiteral("t1");
    TeacherCurrentUser::instance()->setUserInfo(teacher);
}

// Runs once after the last test, so that the settings no longer name a file in m_tmp when that
// folder is deleted.
void TestClassRoster::cleanupTestCase()
{
    setBuiltinSettingsFileForTesting(QString());
}

// expectedOrder begins with the teacher, and curUserIdx is an index into it, or -1 if no row is
// the user's own. newProtocol holds just the uid at curUserIdx, and is empty for -1.
void TestClassRoster::fillOrder_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("students");
    QTest::addColumn<QStringList>("expectedOrder");
    QTest::addColumn<int>("curUserIdx");
    QTest::addColumn<QStringList>("newProtocol"); // uids counted as new-protocol clients

    // From s1, own, s2 the own student moves up to index 1, right behind the teacher, while s1 and
    // s2 keep their order.
    QTest::newRow("own student listed second") << "student" << QStringList {"s1", "own", "s2"}
                                               << QStringList {"t1", "own", "s1", "s2"} << 1 << QStringList {"own"};
    QTest::newRow("own student listed third") << "student" << QStringList {"s1", "s2", "own"}
                                              << QStringList {"t1", "own", "s1", "s2"} << 1 << QStringList {"own"};
    // The teacher's own program reads the new protocol too: her own row does not hold her strokes to the old one.
    QTest::newRow("teacher role") << "teacher" << QStringList {"s1", "s2"} << QStringList {"t1", "s1", "s2"} << 0
                                  << QStringList {"t1"};
    QTest::newRow("own uid absent") << "student" << QStringList {"s1", "s2"} << QStringList {"t1", "s1", "s2"} << -1
                                    << QStringList {};
    // Uids are compared case-sensitively: "OWN" does not match "own", so it stays an ordinary
    // classmate's row and the index stays -1.
    QTest::newRow("uid in another case is not the own")
        << "student" << QStringList {"OWN", "s1"} << QStringList {"t1", "OWN", "s1"} << -1 << QStringList {};
    QTest::newRow("no students") << "student" << QStringList {} << QStringList {"t1"} << -1 << QStringList {};
}

void TestClassRoster::fillOrder()
{
    QFETCH(QString, role);
    QFETCH(QStringList, students);
    QFETCH(QStringList, expectedOrder);
    QFETCH(int, curUserIdx);
    QFETCH(QStringList, newProtocol);
    setRole(role);

    WidgetClassRoom room;
    UserList *list = room.getUserList();
    QVERIFY(list);
    room.initUserList(classInfo(students));

    QStringList order;
    for (const Utility::UserInfo &info : list->getUserInfos()) {
        order << info.uid;
        QCOMPARE(info.imProtocolVersion, newProtocol.contains(info.uid) ? 3 : 2);
    }
    QCOMPARE(order, expectedOrder);
    QCOMPARE(list->getTeacherIdx(), 0);
    QCOMPARE(list->getCurUserIdx(), curUserIdx);
    QCOMPARE(list->getTeacher().type, 2);

    // Made before getCurrentUser(), because the message checked below is logged during that call.
    pelto::test::MessageCapture capture;
    const Utility::UserInfo own = list->getCurrentUser();
    // With no own row, getCurrentUser() must not index the list with -1: it logs a critical
    // message and returns a user with an empty uid and protocol version 2.
    if (curUserIdx < 0) {
        QVERIFY(own.uid.isEmpty());
        QCOMPARE(own.imProtocolVersion, 2);
        QVERIFY(capture.hasMessage(
            QtCriticalMsg, QStringLiteral("curUserIdx is incorrect, you may not initialized. curUserIdx:-1")));
    } else {
        QCOMPARE(own.uid, expectedOrder.at(curUserIdx));
    }

    // Old clients in the channel make the whole-stroke protocol unusable.
    for (const QString &uid : expectedOrder)
        list->setIsInChannel(uid, true);
    // The sizes match only if each listed uid is a new-protocol client. That is 4 against 1 in the
    // first row and 1 against 0 without students, so the rows here all expect false.
    QCOMPARE(list->allInChannelSupportNewProtocol(), expectedOrder.size() == newProtocol.size());

    // A second fill starts from an empty roster.
    room.initUserList(classInfo(students));
    QCOMPARE(list->size(), expectedOrder.size());
}

void TestClassRoster::studentFields()
{
    setRole(QStringLiteral("student"));
    ClassInfoEntity info = classInfo({QStringLiteral("s1"), QStringLiteral("s2")});
    // like_num is text in the record but a number in the roster: "abc" has to become 0 and "12"
    // has to become 12.
    info.students[0].like_num = QStringLiteral("abc");
    info.students[0].lastAwardsInfo = {QStringLiteral("x9"), QStringLiteral("a3"), QStringLiteral("1700000000")};
    info.students[1].like_num = QStringLiteral("12");

    WidgetClassRoom room;
    room.initUserList(info);
    UserList *list = room.getUserList();

    const Utility::UserInfo teacher = list->getTeacher();
    QCOMPARE(teacher.name, QStringLiteral("Teacher"));
    QCOMPARE(teacher.avatar, QStringLiteral("https://pic.test/t1"));
    QCOMPARE(teacher.penColor, 4294901760.0);
    // classInfo() sets no palette for the teacher, whereas the 2 checked for the student below
    // comes from the record.
    QCOMPARE(teacher.paletteType, 1);

    Utility::UserInfo s1;
    QVERIFY(list->getUserByUid(QStringLiteral("s1"), s1));
    QCOMPARE(s1.praiseCount, 0);
    QCOMPARE(s1.type, 1);
    QCOMPARE(s1.name, QStringLiteral("name-s1"));
    QCOMPARE(s1.lastAwardSid, QStringLiteral("x9"));
    QCOMPARE(s1.lastAwardId, QStringLiteral("a3"));
    QCOMPARE(s1.lastAwardTime, QStringLiteral("1700000000"));
    QCOMPARE(s1.paletteType, 2);
    // init()'s "own" is not among these students, so nobody is moved up and index 2 is s2.
    QCOMPARE(list->at(2).praiseCount, 12);
    // The second student's award fields are its own, not carried over from the first.
    QVERIFY(list->at(2).lastAwardId.isEmpty());
}

void TestClassRoster::releaseSignal()
{
    // On the heap, so that the test picks the moment of destruction and the spy can still be read
    // afterwards.
    auto *room = new WidgetClassRoom;
    QSignalSpy released(room, &WidgetClassRoom::signal_releaseUserList);
    // Holders hear of it while the roster still exists, so none is left pointing at freed memory.
    bool listStillThere = false;
    // Sender and receiver live in one thread, so the connection is direct and the lambda runs
    // inside the delete, at the moment of the signal. A queued call would come too late to see the
    // roster.
    connect(
        room, &WidgetClassRoom::signal_releaseUserList, this, [&] { listStillThere = room->getUserList() != nullptr; });
    delete room;
    QCOMPARE(released.count(), 1);
    QVERIFY(listStillThere);
}

PELTO_QTEST_MAIN(TestClassRoster)
#include "tst_classroster.moc"
