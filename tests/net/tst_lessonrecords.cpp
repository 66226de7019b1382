#include "net/BookedCourseDetail.h"
#include "net/MaterialRecords.h"
#include "net/TeacherRecords.h"
#include "tests/net/LogCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>

namespace {

QString fixtureText(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestLessonRecords : public QObject
{
    Q_OBJECT
private slots:
    void studentScheduleDays();
    void classListPage_data();
    void classListPage();
    void bookedClassCounts();
    void lessonDebugFormLeavesKeysOut();
    void teacherScheduleDays();
    void teacherLessonDetails();
    void helpdeskPageWithoutTotal();
    void classMaterialListsReadOnlyWhenPresent();
    void mediaAnswers();
};

void TestLessonRecords::studentScheduleDays()
{
    BookedCourseDetailsResponse answer;
    LogCapture log;
    QVERIFY(parseBookedCourseDetailsResponse(fixtureText(QStringLiteral("booked_lessons.json")), answer));
    QCOMPARE(answer.data.size(), 2);

    const BookedCourseDetails &firstDay = answer.data.at(0);
    QCOMPARE(firstDay.timestamp, 1699977600);
    QCOMPARE(firstDay.data.size(), 2);
    const BookedCourseDetail &lesson = firstDay.data.at(0);
    QCOMPARE(lesson.id, QStringLiteral("880021")); // numbers in text keys arrive as their decimal text
    QCOMPARE(lesson.use_tool, QStringLiteral("1"));
    QCOMPARE(lesson.free_try, QStringLiteral("2"));
    QCOMPARE(lesson.cls_max_num, QStringLiteral("4"));
    QCOMPARE(lesson.has_play_back_video, QStringLiteral("1"));
    QCOMPARE(lesson.study_report_url, QStringLiteral("https://report.example.test/880021"));
    QVERIFY(lesson.can_enter_class);
    QCOMPARE(lesson.can_cancel_class, 1);
    QVERIFY(lesson.lesson_final_state);
    QVERIFY(lesson.has_micro_lesson);
    QCOMPARE(lesson.materials.cname, QStringLiteral("Phonics"));
    QCOMPARE(lesson.materials.prev_bdl, QStringLiteral("https://dl2.example.test/p.zip"));
    QCOMPARE(lesson.materials.voices.at(0).name, QStringLiteral("Song"));
    QCOMPARE(lesson.materials.animation_course.file_md5, QStringLiteral("dd44"));
    QCOMPARE(lesson.teacher.catalog, QStringLiteral("native"));
    QCOMPARE(lesson.students.size(), 2);
    QCOMPARE(lesson.students.at(0).sid, QStringLiteral("9002"));
    QCOMPARE(lesson.students.at(1).sid, QStringLiteral("9001"));
    QCOMPARE(lesson.class_key, QStringLiteral("class-key-1"));
    QCOMPARE(lesson.media_key, QStringLiteral("media-key-1"));
    QCOMPARE(lesson.expired_time, 3600);
    // The lesson's own micro_lesson_status text and the flag inside lesson_state are two fields.
    QCOMPARE(lesson.micro_lesson_status, QStringLiteral("0"));
    QVERIFY(lesson.lesson_state.micro_lesson_status);
    QVERIFY(lesson.lesson_state.h5_preview_status);
    QVERIFY(!lesson.lesson_state.old_preview_status);
    QVERIFY(lesson.lesson_state.cmc_status);

    const BookedCourseDetail &sparse = firstDay.data.at(1);
    QCOMPARE(sparse.id, QStringLiteral("880022"));
    QVERIFY(!sparse.can_enter_class); // 1 is not true
    QVERIFY(sparse.class_key.isEmpty());
    QVERIFY(sparse.media_key.isEmpty());
    QCOMPARE(sparse.expired_time, 0);
    QVERIFY(sparse.students.isEmpty());

    const BookedCourseDetails &secondDay = answer.data.at(1);
    QCOMPARE(secondDay.timestamp, 0);
    QCOMPARE(secondDay.data.size(), 1);
    QCOMPARE(secondDay.data.at(0).id, QStringLiteral("880030"));

    const QStringList expected {
        QStringLiteral("json field BookedCourseDetail.can_enter_class holds a number where true or false is "
                       "expected, read as false"),
        QStringLiteral("json field BookedCourseDetail.agorainfo holds a string where an object is expected, read as "
                       "no keys"),
    };
    QCOMPARE(log.warnings(), expected);
}

void TestLessonRecords::classListPage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("totalPage");

    QTest::newRow("result in order") << QByteArray(
        R"({"errorCode":200,"data":{"result":[{"id":"3"},{"id":"1"},{"id":"2"}],"total":3,)"
        R"("page":1,"page_size":10,"total_page":1}})")
                                     << QStringList {"3", "1", "2"} << 3 << 1;
    QTest::newRow("result missing") << QByteArray(
        R"({"errorCode":200,"data":{"total":"12","page":2,"page_size":10,"total_page":2}})")
                                    << QStringList() << 12 << 2;
    QTest::newRow("data missing") << QByteArray(R"({"errorCode":200})") << QStringList() << 0 << 0;
}

void TestLessonRecords::classListPage()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, ids);
    QFETCH(int, total);
    QFETCH(int, totalPage);

    ClassListPageResponse answer;
    QVERIFY(parseClassListPageResponse(QString::fromUtf8(text), answer));
    QStringList actual;
    for (const BookedCourseDetail &lesson : qAsConst(answer.data.result))
        actual << lesson.id;
    QCOMPARE(actual, ids);
    QCOMPARE(answer.data.total, total);
    QCOMPARE(answer.data.total_page, totalPage);
}

void TestLessonRecords::bookedClassCounts()
{
    BookedClassListResponse answer;
    QVERIFY(parseBookedClassListResponse(
        QStringLiteral(R"({"errorCode":200,"data":[{"date_time":1699977600,"class_num":"2"},{"class_num":1}]})"),
        answer));
    QCOMPARE(answer.data.size(), 2);
    QCOMPARE(answer.data.at(0).date_time, 1699977600);
    QCOMPARE(answer.data.at(0).class_num, 2);
    QCOMPARE(answer.data.at(1).date_time, 0);
}

void TestLessonRecords::lessonDebugFormLeavesKeysOut()
{
    BookedCourseDetailsResponse answer;
    QVERIFY(parseBookedCourseDetailsResponse(fixtureText(QStringLiteral("booked_lessons.json")), answer));
    QString text;
    QDebug(&text) << answer.data.at(0).data.at(0);
    QVERIFY2(text.contains(QLatin1String("id:880021")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("class_key:<set>")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("class-key-1")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("media-key-1")), qPrintable(text));
}

void TestLessonRecords::teacherScheduleDays()
{
    TeacherCourseListResponse answer;
    QVERIFY(parseTeacherCourseListResponse(fixtureText(QStringLiteral("teacher_schedule.json")), answer));
    QCOMPARE(answer.data.size(), 2);
    QCOMPARE(answer.data.at(0).timestamp, 1699977600);
    QCOMPARE(answer.data.at(1).timestamp, 1700064000);
    QCOMPARE(answer.data.at(0).data.size(), 1);
    QCOMPARE(answer.data.at(1).data.size(), 2);
    QCOMPARE(answer.data.at(1).data.at(1).class_id, QStringLiteral("880041"));

    const TeacherClassDetail &lesson = answer.data.at(0).data.at(0);
    QCOMPARE(lesson.begin_time, QStringLiteral("1700000000"));
    QCOMPARE(lesson.class_time, 25);
    QCOMPARE(lesson.pub_cls_id, QStringLiteral("p-1"));
    QCOMPARE(lesson.material.level, QStringLiteral("L2"));
    QCOMPARE(lesson.tid, QStringLiteral("5001"));
    QCOMPARE(lesson.nickname, QStringLiteral("Ms Lind"));
    QCOMPARE(lesson.students.at(0).like_num, QStringLiteral("3"));
    QCOMPARE(lesson.use_tool, 1);

    // mid as a number and as a numeric string read alike; a missing voice stays empty.
    QCOMPARE(lesson.resource.size(), 2);
    QCOMPARE(lesson.resource.at(0).mid, 77);
    QCOMPARE(lesson.resource.at(1).mid, 78);
    QCOMPARE(lesson.resource.at(1).type, 3);
    QVERIFY(lesson.resource.at(1).voice.isEmpty());
    QCOMPARE(lesson.resource.at(1).md5, QStringLiteral("ff66"));
}

void TestLessonRecords::teacherLessonDetails()
{
    CourseDetailsListResponse answer;
    QVERIFY(parseCourseDetailsListResponse(fixtureText(QStringLiteral("teacher_course.json")), answer));
    const TeacherCourse &course = answer.data;
    QCOMPARE(course.id, QStringLiteral("880021"));
    QCOMPARE(course.begin_time, 1491570000); // a number here, sent as a string
    QCOMPARE(course.free_try, QStringLiteral("0"));
    QCOMPARE(course.zoom_id, QStringLiteral("z-123"));
    QCOMPARE(course.version, 2);
    QCOMPARE(course.teacher.tx_identifier, QStringLiteral("t_5001"));
    QCOMPARE(course.material.course_name, QStringLiteral("拼读"));
    QCOMPARE(course.material.tea_back_pdf, QStringLiteral("https://dl2.example.test/tch.pdf"));
    QCOMPARE(course.material.count_voice, 2);
    QVERIFY(course.student.isEmpty());
    QCOMPARE(course.resource.size(), 1);

    TeacherStudentInfo student;
    fromJsonTeacherStudentInfo(json(R"({"id":"9002","gender":"f","proposals":["slower",3],"demand_id":"4",)"
                                    R"("demand_is_new":true})"),
        student);
    QCOMPARE(student.gender, QStringLiteral("f"));
    QCOMPARE(student.proposals, (QVector<QString> {"slower", "3"}));
    QCOMPARE(student.demand_id, 4);
    QVERIFY(student.demand_is_new);
}

void TestLessonRecords::helpdeskPageWithoutTotal()
{
    HelpdeskMsgPage page;
    parseHelpdeskMsgListResponse(json(R"({"errorCode":200,"data":{"data":[{"id":"1","std_id":9002,)"
                                      R"("describe":"no sound"},{"id":"2"}]}})"),
        page);
    QCOMPARE(page.total, 0);
    QCOMPARE(page.data.size(), 2);
    QCOMPARE(page.data.at(0).std_id, QStringLiteral("9002"));
    QCOMPARE(page.data.at(0).describe, QStringLiteral("no sound"));
    QCOMPARE(page.data.at(1).id, QStringLiteral("2"));
}

void TestLessonRecords::classMaterialListsReadOnlyWhenPresent()
{
    ClassMaterial material;
    material.tch_tips_animation = {TeacherTips {9, {QStringLiteral("kept")}}};
    material.tch_tips = {TeacherTips {8, {}}};
    fromJsonClassMaterial(json(R"({"mid":"m","tch_tips":[{"page_no":1,"tips":["a",7]}],)"
                               R"("videos":[{"id":"d1","video":"v.mp4"}]})"),
        material);
    QCOMPARE(material.tch_tips.size(), 1);
    QCOMPARE(material.tch_tips.at(0).page_no, 1);
    QCOMPARE(material.tch_tips.at(0).tips, (QVector<QString> {"a", "7"}));
    QCOMPARE(material.tch_tips_animation.size(), 1);
    QCOMPARE(material.tch_tips_animation.at(0).page_no, 9);
    QCOMPARE(material.videos.at(0).video, QStringLiteral("v.mp4"));
    QVERIFY(material.videos.at(0).video_sm.isEmpty());
}

void TestLessonRecords::mediaAnswers()
{
    MicroClassInfoEntity micro;
    micro.video_list = {MicroClassVideo {QStringLiteral("old"), QString()}};
    parseMicroClassInfoResponse(json(R"({"errorCode":200,"data":{"title":"Colours","mid_name":"Unit 1",)"
                                     R"("description":"A song","video_list":[]}})"),
        micro);
    QCOMPARE(micro.title, QStringLiteral("Colours"));
    QCOMPARE(micro.mid_name, QStringLiteral("Unit 1"));
    QCOMPARE(micro.description, QStringLiteral("A song"));
    QVERIFY(micro.video_list.isEmpty());

    MicroClassInfoEntity withVideos;
    parseMicroClassInfoResponse(
        json(R"({"data":{"video_list":[{"poster":"p.png","source_url":"s.mp4"},{}]}})"), withVideos);
    QCOMPARE(withVideos.video_list.size(), 2);
    QCOMPARE(withVideos.video_list.at(0).source_url, QStringLiteral("s.mp4"));

    ChatPicEntity picture;
    parseChatPicResponse(json(R"({"errorCode":200,"data":{"url":"pic.png"}})"), picture);
    QCOMPARE(picture.url, QStringLiteral("pic.png"));
    QVERIFY(picture.key.isEmpty());
}

PELTO_QTEST_GUILESS_MAIN(TestLessonRecords)
#include "tst_lessonrecords.moc"
