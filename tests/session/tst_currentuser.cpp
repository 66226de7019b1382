/*
 * Checks how the JSON of a login answer becomes a user record, and how the per-role singletons
 * hand that record back. The text passes through dataOf and the fromJson functions into a plain
 * struct, which setUserInfo stores and userInfo returns, and GlobalCurrentUser then answers with
 * the id of the user that matches the built-in role. The singletons and the settings path belong
 * to the whole process, so cleanup puts both back after every test and data row.
 */
#include "core/BuiltinSettings.h"
#include "session/GlobalCurrentUser.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using pelto::test::TestServices;

namespace {

// Text that does not parse, or whose top level is not an object, gives an empty object. A typo in
// a literal therefore shows up as missing fields, not as a parse error.
QJsonObject dataOf(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

class TestCurrentUser : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void uidFollowsTheBuiltInRole_data();
    void uidFollowsTheBuiltInRole();
    void studentRecordFromLoginAnswer();
    void teacherRecordHasNoMobile();
    void fieldReadingRules_data();
    void fieldReadingRules();
    void secondLoginOverwritesEveryField();

private:
    void setRole(const QString &role);
    // Lives as long as the test object, so the role files of earlier rows stay on disk until the
    // whole run ends.
    QTemporaryDir m_tmp;
};

void TestCurrentUser::cleanup()
{
    // uidFollowsTheBuiltInRole expects a null id at its start, yet its first row stores both
    // users. Without this reset the second row would find them.
    TestServices::reset<StudentCurrentUser, TeacherCurrentUser>();
    setBuiltinSettingsFileForTesting(QString());
}

void TestCurrentUser::setRole(const QString &role)
{
    // One file per role: QSettings caches a file whose size and time look unchanged.
    const QString path = m_tmp.filePath(QStringLiteral("builtin-%1.ini").arg(role));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[EnvConfig]\nrole = %1\n").arg(role).toUtf8());
    // Closing flushes the buffered text, so the file is complete before the settings are pointed
    // at it.
    f.close();
    setBuiltinSettingsFileForTesting(path);
}

void TestCurrentUser::uidFollowsTheBuiltInRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");
    // QTestLib turns the bare literals into QString for these columns.
    QTest::newRow("student") << "student"
                             << "s1";
    QTest::newRow("teacher") << "teacher"
                             << "t1";
}

void TestCurrentUser::uidFollowsTheBuiltInRole()
{
    QFETCH(QString, role);
    QFETCH(QString, expected);
    setRole(role);

    // Before any login the id is a null text.
    QVERIFY(GlobalCurrentUser::uid().isNull());

    // Both users are stored under different ids in each row, so the result shows which one the
    // role selected. Code that ignored the role would pass one row and fail the other.
    StudentUserInfo student;
    student.id = QStringLiteral("s1");
    StudentCurrentUser::instance()->setUserInfo(student);
    TeacherUserInfo teacher;
    teacher.id = QStringLiteral("t1");
    TeacherCurrentUser::instance()->setUserInfo(teacher);
    QCOMPARE(GlobalCurrentUser::instance()->uid(), expected);
}

void TestCurrentUser::studentRecordFromLoginAnswer()
{
    StudentUserInfo info;
    fromJsonStudentUserInfo(dataOf(R"({"id":"1001","nickname":"Ann","skype":"ann.s","qq":"55","mobile":"138",
                                       "email":"a@x.test","source":"12","sdk_type":2,"extra":"ignored"})"),
        info);
    StudentCurrentUser::instance()->setUserInfo(info);

    const StudentUserInfo stored = StudentCurrentUser::instance()->userInfo();
    QCOMPARE(stored.id, QStringLiteral("1001"));
    QCOMPARE(stored.nickname, QStringLiteral("Ann"));
    QCOMPARE(stored.skype, QStringLiteral("ann.s"));
    QCOMPARE(stored.qq, QStringLiteral("55"));
    QCOMPARE(stored.mobile, QStringLiteral("138"));
    QCOMPARE(stored.email, QStringLiteral("a@x.test"));
    QCOMPARE(stored.source, QStringLiteral("12"));
    QCOMPARE(stored.sdk_type, 2);
    // No "avatar" in the answer: the avatar stays empty.
    QVERIFY(stored.avatar.isEmpty());
    QVERIFY(StudentCurrentUser::instance()->avatar().isEmpty());
}

void TestCurrentUser::teacherRecordHasNoMobile()
{
    // The two answers differ only in the mobile key. Comparing the stored record with the one
    // parsed without it shows that the key spills into none of the compared fields.
    TeacherUserInfo withMobile;
    fromJsonTeacherUserInfo(
        dataOf(R"({"id":"7","nickname":"T","mobile":"13800000000","avatar":"https://p/a.png"})"), withMobile);
    TeacherUserInfo without;
    fromJsonTeacherUserInfo(dataOf(R"({"id":"7","nickname":"T","avatar":"https://p/a.png"})"), without);
    TeacherCurrentUser::instance()->setUserInfo(withMobile);

    const TeacherUserInfo stored = TeacherCurrentUser::instance()->userInfo();
    QCOMPARE(stored.id, without.id);
    QCOMPARE(stored.nickname, without.nickname);
    QCOMPARE(stored.skype, without.skype);
    QCOMPARE(stored.qq, without.qq);
    QCOMPARE(stored.email, without.email);
    // Compared with a literal, because two empty avatars would also be equal.
    QCOMPARE(stored.avatar, QStringLiteral("https://p/a.png"));
    QCOMPARE(stored.source, without.source);
    QCOMPARE(stored.sdk_type, without.sdk_type);
}

void TestCurrentUser::fieldReadingRules_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("sdkType");

    QTest::newRow("id as number") << QByteArray(R"({"id":1001,"sdk_type":5})") << "1001" << 5;
    // Ten to the sixteenth must come out digit by digit, not in exponent form such as 1e+16.
    QTest::newRow("id as a long whole number")
        << QByteArray(R"({"id":10000000000000000,"sdk_type":-3})") << "10000000000000000" << -3;
    // 3000000000 is above the int maximum of 2147483647. The field becomes 0; it neither wraps
    // round nor keeps its old 9.
    QTest::newRow("sdk_type out of int range") << QByteArray(R"({"id":"y","sdk_type":3000000000})") << "y" << 0;
    // Fractions are not cut down to 10 and 2; both fields fall back to zero.
    QTest::newRow("fractions") << QByteArray(R"({"id":10.5,"sdk_type":2.5})") << "0" << 0;
    QTest::newRow("sdk_type as text") << QByteArray(R"({"id":"x","sdk_type":"30"})") << "x" << 30;
    // A key that is present with the wrong kind of value still overwrites its field, unlike a
    // missing key in the next row.
    QTest::newRow("wrong kinds") << QByteArray(R"({"id":null,"sdk_type":true})") << "" << 0;
    QTest::newRow("missing keys keep the fields") << QByteArray(R"({})") << "kept" << 9;
    QTest::newRow("not an object") << QByteArray(R"([1,2])") << "kept" << 9;
}

void TestCurrentUser::fieldReadingRules()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, id);
    QFETCH(int, sdkType);

    // Both start values differ from what the overwriting rows expect, so a field left alone can be
    // told from one that was reset.
    StudentUserInfo info;
    info.id = QStringLiteral("kept");
    info.sdk_type = 9;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // object() on an array document returns an empty object, which would make the array row a copy
    // of the missing-keys row. The array is therefore passed on as it is.
    fromJsonStudentUserInfo(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), info);
    QCOMPARE(info.id, id);
    QCOMPARE(info.sdk_type, sdkType);
}

void TestCurrentUser::secondLoginOverwritesEveryField()
{
    StudentUserInfo first;
    fromJsonStudentUserInfo(dataOf(R"({"id":"1","nickname":"A","avatar":"u1","sdk_type":2,"mobile":"138"})"), first);
    StudentCurrentUser::instance()->setUserInfo(first);
    // A fresh struct is needed here, since parsing leaves fields without a key untouched. Parsed
    // into the first record, the answer would keep nickname A and sdk_type 2, and the test would
    // say nothing about setUserInfo.
    StudentUserInfo second;
    fromJsonStudentUserInfo(dataOf(R"({"id":"2"})"), second);
    StudentCurrentUser::instance()->setUserInfo(second);

    const StudentUserInfo stored = StudentCurrentUser::instance()->userInfo();
    QCOMPARE(stored.id, QStringLiteral("2"));
    QVERIFY(stored.nickname.isEmpty());
    QVERIFY(stored.avatar.isEmpty());
    QVERIFY(stored.mobile.isEmpty());
    QCOMPARE(stored.sdk_type, 0);
}

PELTO_QTEST_GUILESS_MAIN(TestCurrentUser)
#include "tst_currentuser.moc"
