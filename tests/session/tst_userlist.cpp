// The class roster's lookups, flag writers and class-wide checks.
#include "session/UserList.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"

using pelto::test::MessageCapture;
using Utility::UserInfo;

namespace {

// The name is derived from the uid, so s2 becomes name-s2 and a hit by name can be checked against
// the uid. Whatever is not set here keeps the default of UserInfo.
UserInfo member(const QString &uid, int type)
{
    UserInfo info;
    info.uid = uid;
    info.name = QStringLiteral("name-") + uid;
    info.type = type;
    return info;
}

// Teacher t1, students s1 and s2.
void fill(UserList &list)
{
    list.append(member(QStringLiteral("t1"), 2));
    list.append(member(QStringLiteral("s1"), 1));
    list.append(member(QStringLiteral("s2"), 1));
    // Both indexes are positions in the order of the appends above: 0 is t1 and 1 is s1. The tests
    // also read at(1) and at(2), so a new record belongs at the end.
    list.setTeacherIdx(0);
    list.setCurUserIdx(1);
}

} // namespace

// The slots share no fixture: each test builds its own UserList and MessageCapture where it needs
// them, and checks() runs once for each row of checks_data().
class TestUserList : public QObject
{
    Q_OBJECT
private slots:
    void emptyRoster();
    void lookups();
    void writersByUid();
    void checks_data();
    void checks();
    void resets();
};

// With no record and an index of -1, the getters hand back a blank record and log the reason
// instead of failing. The message texts have to be spelled here as the roster logs them.
void TestUserList::emptyRoster()
{
    UserList list;
    MessageCapture capture;
    QVERIFY(list.getTeacher().uid.isEmpty());
    QVERIFY(capture.hasMessage(
        QtCriticalMsg, QStringLiteral("teacherIdx is incorrect, you may not initialized. teacheIdx:-1")));
    // The blank record carries protocol 2, a version that the checks below count as not new.
    QCOMPARE(list.getCurrentUser().imProtocolVersion, 2);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("userInfos is normal")));
    QVERIFY(list.at(0).uid.isEmpty());
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("idx is incorrect. idx:0")));
    QCOMPARE(list.getUserType(QStringLiteral("s1")), 0);
    // A condition on every member holds when there is none to break it, so these four are true,
    // while the search for an old client finds nobody.
    QVERIFY(list.allInChannelSupportNewProtocol());
    QVERIFY(list.allStudentsReportedAwardVersion());
    QVERIFY(list.isAllStudentsCanPlayLocalVideo());
    QVERIFY(list.isAllStudentsReadyForPlaying());
    QVERIFY(!list.hasOldAwardVersionStudent());
}

void TestUserList::lookups()
{
    UserList list;
    fill(list);
    list.append(member(QStringLiteral("s1"), 1)); // listed twice: the first record wins
    UserInfo out = member(QStringLiteral("keep"), 0);
    MessageCapture capture;

    // Uids match case-sensitively, so S1 does not find s1. A failed lookup leaves the output
    // record alone, which is why it was filled with a recognisable uid first.
    QVERIFY(!list.getUserByUid(QStringLiteral("S1"), out));
    QCOMPARE(out.uid, QStringLiteral("keep"));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("not found UserInfo, uid:S1")));
    QVERIFY(!list.contains(QStringLiteral("S1")));
    QVERIFY(!list.getUserByName(QStringLiteral("nobody"), out));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("not found UserInfo, name:nobody")));

    QVERIFY(list.getUserByName(QStringLiteral("name-s2"), out));
    QCOMPARE(out.uid, QStringLiteral("s2"));
    QCOMPARE(list.getUserType(QStringLiteral("t1")), 2);
    QCOMPARE(list.getCurrentUser().uid, QStringLiteral("s1"));

    // Copies: changing one does not change the roster.
    out.inChannel = true;
    QVERIFY(!list.getIsInChannel(QStringLiteral("s2")));

    // The uid s1 now stands at positions 1 and 3. The writer stops at the first match, as the
    // readers do, so only position 1 changes.
    list.setIsInChannel(QStringLiteral("s1"), true);
    QVERIFY(list.at(1).inChannel);
    QVERIFY(!list.at(3).inChannel);
}

// Writes six fields of one student through the uid setters and reads them back from a single copy,
// so a setter that landed in a neighbour's field would show.
void TestUserList::writersByUid()
{
    UserList list;
    fill(list);
    MessageCapture capture;
    const QString s2 = QStringLiteral("s2");

    list.setIsInChannel(s2, true);
    list.setVideoReadyForPlaying(s2, true);
    list.setAwardVersionCapability(s2, 3);
    list.setImProtocolVersion(s2, 3);
    list.setVideoLocalPlayCapability(s2, 0);
    list.setMutedRemoteAudio(s2, true);
    const UserInfo stored = list.at(2);
    QVERIFY(stored.isInChannel());
    QVERIFY(stored.videoReadyForPlaying);
    QCOMPARE(stored.awardVersion, 3);
    QCOMPARE(stored.imProtocolVersion, 3);
    QCOMPARE(stored.videoLocalPlayCapability, 0);
    QVERIFY(stored.isMutedRemoteAudio());
    QVERIFY(list.getIsInChannel(s2));
    QVERIFY(list.getVideoReadyForPlaying(s2));
    // This text and the next differ only in the comma after the name: one call to the setter is
    // expected to log both.
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("setIsInChannel uid:s2, value:1")));
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("setIsInChannel, uid:s2, value:1")));
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("entermsg:setImProtocolVersion uid:s2, version:3")));

    // An unknown uid changes nothing.
    const QVector<UserInfo> before = list.getUserInfos();
    // Dropping the earlier messages means that the not-found lines checked below come from the
    // calls with the unknown uid.
    capture.clear();
    list.setMutedRemoteAudio(QStringLiteral("zz"), true);
    list.setIsInChannel(QStringLiteral("zz"), true);
    list.setAwardVersionCapability(QStringLiteral("zz"), 3);
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("not found user:zz")));
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("setAwardVersionCapability:not found")));
    UserInfo ghost = member(QStringLiteral("zz"), 1);
    QVERIFY(!list.fillUserByUid(ghost));
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(list.at(i).isMutedRemoteAudio(), before.at(i).isMutedRemoteAudio());

    UserInfo replaced = member(QStringLiteral("s1"), 1);
    replaced.disabledFunctions = 8 | 16;
    // The record is found by its uid and replaced; true means that a match existed. The two bits
    // arrive together as 8 + 16 = 24.
    QVERIFY(list.fillUserByUid(replaced));
    QCOMPARE(list.at(1).disabledFunctions, 24);
}

void TestUserList::checks_data()
{
    // Each roster column: teacher, s1, s2 as "inChannel/protocol/award/localPlay/ready".
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<bool>("newProtocol");
    QTest::addColumn<bool>("oldAward");
    QTest::addColumn<bool>("awardReported");
    QTest::addColumn<bool>("canPlayLocal");
    QTest::addColumn<bool>("allReady");

    // These values would fail the checks if they counted: protocol 2, award 0, not ready. Being
    // outside the channel takes the members out of every check.
    QTest::newRow("nobody in channel") << QStringList {"0/2/0/0/0", "0/2/0/0/0", "0/2/0/0/0"} << true << false << true
                                       << true << true;
    // The teacher has award 0, no local playback and is not ready, yet the results are good: those
    // checks look at students only.
    QTest::newRow("all new and ready") << QStringList {"1/3/0/0/0", "1/3/3/1/1", "1/3/3/1/1"} << true << false << true
                                       << true << true;
    // Protocol 2 on the teacher is enough to fail the protocol check. The absent s2 has the same
    // protocol and award 0 but is skipped.
    QTest::newRow("old teacher counts for protocol only")
        << QStringList {"1/2/0/0/0", "1/3/3/1/1", "0/2/0/0/0"} << false << false << true << true << true;
    QTest::newRow("student award version 2")
        << QStringList {"1/3/3/1/1", "1/3/2/1/1", "1/3/3/1/1"} << true << true << true << true << true;
    // Award 0 fails both award checks, as not reported and as old. Version 2 in the row above is
    // old but reported.
    QTest::newRow("student not reported")
        << QStringList {"1/3/3/1/1", "1/3/3/1/1", "1/3/0/1/1"} << true << true << false << true << true;
    QTest::newRow("student cannot play locally")
        << QStringList {"1/3/3/1/1", "1/3/3/0/1", "1/3/3/1/1"} << true << false << true << false << true;
    QTest::newRow("student not ready") << QStringList {"1/3/3/1/1", "1/3/3/1/0", "1/3/3/1/1"} << true << false << true
                                       << true << false;
}

void TestUserList::checks()
{
    QFETCH(QStringList, members);
    QFETCH(bool, newProtocol);
    QFETCH(bool, oldAward);
    QFETCH(bool, awardReported);
    QFETCH(bool, canPlayLocal);
    QFETCH(bool, allReady);

    UserList list;
    fill(list);
    for (int i = 0; i < members.size(); ++i) {
        const QStringList v = members.at(i).split(QLatin1Char('/'));
        // Starting from the stored record keeps its uid, by which fillUserByUid() finds the place
        // to write back. Row entry i therefore belongs to position i of fill().
        UserInfo info = list.at(i);
        info.inChannel = v.at(0) == QLatin1String("1");
        info.imProtocolVersion = v.at(1).toInt();
        info.awardVersion = v.at(2).toInt();
        info.videoLocalPlayCapability = v.at(3).toInt();
        info.videoReadyForPlaying = v.at(4) == QLatin1String("1");
        QVERIFY(list.fillUserByUid(info));
    }
    QCOMPARE(list.allInChannelSupportNewProtocol(), newProtocol);
    QCOMPARE(list.hasOldAwardVersionStudent(), oldAward);
    QCOMPARE(list.allStudentsReportedAwardVersion(), awardReported);
    QCOMPARE(list.isAllStudentsCanPlayLocalVideo(), canPlayLocal);
    QCOMPARE(list.isAllStudentsReadyForPlaying(), allReady);
}

// Despite their names, both resets also reach the teacher: the flags are set for t1 too, and the
// loop expects them cleared on every record.
void TestUserList::resets()
{
    UserList list;
    fill(list);
    for (const QString &uid : {QStringLiteral("t1"), QStringLiteral("s1"), QStringLiteral("s2")}) {
        list.setIsInChannel(uid, true);
        list.setVideoReadyForPlaying(uid, true);
    }
    MessageCapture capture;
    list.resetAllStudentsInChannelStatus();
    list.resetAllStudentsVideoReadyStatus();
    for (const UserInfo &info : list.getUserInfos()) {
        QVERIFY(!info.inChannel);
        QVERIFY(!info.videoReadyForPlaying);
    }
    QVERIFY(capture.hasMessage(QtInfoMsg, QStringLiteral("setIsInChannel, uid:t1, value:0")));

    // fill() had set the indexes to 0 and 1. They must go back to -1 with the records, or they
    // would point into an empty roster.
    list.clear();
    QCOMPARE(list.size(), 0);
    QCOMPARE(list.getTeacherIdx(), -1);
    QCOMPARE(list.getCurUserIdx(), -1);
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp;
// without it the meta-object code would be missing at link time.
PELTO_QTEST_GUILESS_MAIN(TestUserList)
#include "tst_userlist.moc"
