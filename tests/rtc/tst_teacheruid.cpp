// The class teacher's uid that the engine's quality records read on their own threads.
#include "rtc/AgoraEngineStats.h"
#include "session/TeacherUid.h"
#include "tests/support/TestMain.h"

#include <QtTest>

#include <atomic>
#include <thread>

class TestTeacherUid : public QObject
{
    Q_OBJECT
private slots:
    // First: nothing has stored a teacher yet in this process.
    void beforeAnyClassEveryoneIsAStudent();
    void fromText_data();
    void fromText();
    void teacherTypedOnlyWhenKnown();
    void readsFromAnotherThread();
};

void TestTeacherUid::beforeAnyClassEveryoneIsAStudent()
{
    QCOMPARE(getTeacherUid(), 0u);
    for (unsigned int uid : {0u, 1u, 501u, 4294967295u})
        QCOMPARE(AgoraEngineStats::userType(uid), 1);
}

void TestTeacherUid::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("stored");
    QTest::newRow("decimal id") << "9001" << 9001u;
    QTest::newRow("largest") << "4294967295" << 4294967295u;
    QTest::newRow("letters") << "t1" << 0u;
    QTest::newRow("empty") << "" << 0u;
    QTest::newRow("negative") << "-5" << 0u;
    QTest::newRow("beyond 32 bits") << "4294967296" << 0u;
}

void TestTeacherUid::fromText()
{
    QFETCH(QString, text);
    QFETCH(uint, stored);
    setTeacherUid(77);
    setTeacherUidText(text);
    QCOMPARE(getTeacherUid(), stored);
}

void TestTeacherUid::teacherTypedOnlyWhenKnown()
{
    setTeacherUid(9001);
    QCOMPARE(AgoraEngineStats::userType(9001), 2);
    QCOMPARE(AgoraEngineStats::userType(0), 1);
    QCOMPARE(AgoraEngineStats::userType(9002), 1);
    // A roster whose teacher has no numeric id: nobody is the teacher, uid 0 included.
    setTeacherUidText(QStringLiteral("t1"));
    QCOMPARE(AgoraEngineStats::userType(0), 1);
    QCOMPARE(AgoraEngineStats::userType(9001), 1);
}

void TestTeacherUid::readsFromAnotherThread()
{
    constexpr unsigned int kOld = 0x00000007u;
    constexpr unsigned int kNew = 0x89abcdefu;
    setTeacherUid(kOld);
    std::atomic<bool> stop {false};
    std::atomic<int> torn {0};
    std::atomic<int> reads {0};
    std::thread reader([&] {
        while (!stop.load()) {
            const unsigned int seen = getTeacherUid();
            if (seen != kOld && seen != kNew)
                ++torn;
            ++reads;
        }
    });
    for (int i = 0; i < 200000; ++i)
        setTeacherUid(i % 2 ? kNew : kOld);
    // The reader has had its turn whatever the scheduling.
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop = true;
    reader.join();
    QCOMPARE(torn.load(), 0);
}

PELTO_QTEST_GUILESS_MAIN(TestTeacherUid)
#include "tst_teacheruid.moc"
