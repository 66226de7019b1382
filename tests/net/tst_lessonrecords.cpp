/*
 * Checks how JSON answers about lessons, teachers, media and the home page are read into records.
 * Larger answers come from fixture files or inline text and are compared field by field, while the
 * home, preview, success and status readers share one table. For that table readAnswer() runs the
 * named reader and the digest() overloads flatten the record to one line, so a changed separator
 * or field order there must be matched in the rows. The tests share no records. Some records are
 * filled beforehand, so that a list the reader leaves alone can be told from one it replaces.
 */
#include "net/BookedCourseDetail.h"
#include "net/GetHomePageData.h"
#include "net/MaterialRecords.h"
#include "net/OldPreviewMaterials.h"
#include "net/SuccessEntity.h"
#include "net/TeacherRecords.h"
#include "tests/net/LogCapture.h"
#include "tests/support/TestMain.h"

#include <QJsonDocument>

namespace {

// A fixture that cannot be found or opened gives a null string, not a failure here, so the problem
// first shows in the caller's own check. QFINDTESTDATA also searches next to this source file,
// which is why the path starts at data/.
QString fixtureText(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("data/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Decoding as UTF-8 matters for teacher_course.json, whose course name is compared with
    // Chinese text.
    return QString::fromUtf8(file.readAll());
}

// Malformed text does not stop a test here: fromJson() gives a null document and object() an empty
// object, so the reader under test simply sees no keys. Check the literal first when a field is
// unexpectedly empty.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// One line per record, so a table row can state a whole answer as it was read.
QString digest(const BaseEntity &head)
{
    // Code 200 with message "ok" gives "200/ok", and an empty message leaves the slash at the end,
    // as in "0/". The message goes in last, so a percent sign in it is not taken for a place
    // marker.
    return QStringLiteral("%1/%2").arg(head.errorCode).arg(head.errorMsg);
}

// Lessons are listed by id in record order, but test lessons are only counted. Two lessons, one
// test lesson and five filled modules read as "lessons[7,8] tests:1 modules:P,L,S,G,R".
QString digest(const GetHomePageData &r)
{
    const AssistModules &m = r.assist_modules;
    QStringList ids;
    for (const BookedCourseDetail &lesson : r.lessons)
        ids << lesson.id;
    // The cast selects the BaseEntity overload. Without it the call would resolve to this same
    // function and recurse without end.
    return digest(static_cast<const BaseEntity &>(r))
        + QStringLiteral(" lessons[%1] tests:%2 modules:%3,%4,%5,%6,%7")
              .arg(ids.join(QLatin1Char(',')))
              .arg(r.test_lessons.size())
              .arg(m.phonics, m.live, m.stories, m.songs, m.rear);
}

// An empty entry keeps its place between the commas: "a", "" and "c" give "a,,c". The row with a
// voice missing in the middle depends on this.
QString joined(const QVector<QString> &list)
{
    return QStringList(list.begin(), list.end()).join(QLatin1Char(','));
}

// The nine texts are passed to one arg() call and substituted in a single pass, so a percent sign
// in an address or a word is not read as a marker. The videos form a tenth part and get a template
// of their own.
QString digest(const OldPreviewMaterials &r)
{
    QStringList videos;
    // A missing half leaves its side of the plus sign empty, so a video that has only a picture
    // shows as "+y.png".
    for (const OldPreviewVideo &v : r.videos)
        videos << v.video + QLatin1Char('+') + v.pic;
    return digest(static_cast<const BaseEntity &>(r))
        + QStringLiteral(" mid:%1 vocabulary[%2] sentence[%3] tips[%4] %5,%6,%7,%8 voices[%9]")
              .arg(r.mid, joined(r.vocabulary), joined(r.sentence), joined(r.tips), r.prev_mdl, r.prev_bdl, r.mainurl,
                  r.backurl, joined(r.voices))
        + QStringLiteral(" videos[%1]").arg(videos.join(QLatin1Char(',')));
}

// Reads the text with the named reader into a fresh record (preview records start with one old word in their
// lists, so a list that is replaced shows it) and answers "<parse result> <record>".
QString readAnswer(const QString &reader, const QByteArray &text)
{
    if (reader == QLatin1String("home")) {
        GetHomePageData record;
        // The page parses the text itself and hands the object over.
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // Text that is not a JSON object reaches the reader as an empty object, because object()
        // never fails.
        fromJsonGetHomePageData(document.object(), record);
        // No parse result is taken from this reader, so a dash stands where the other branches
        // print 1 or 0.
        return QStringLiteral("- ") + digest(record);
    }
    if (reader == QLatin1String("preview")) {
        OldPreviewMaterials record;
        // Only these two lists are filled beforehand. Tips, voices and videos start empty, so an
        // empty result for them does not tell whether the reader touched them.
        record.vocabulary = {QStringLiteral("old")};
        record.sentence = {QStringLiteral("old")};
        const bool ok = parseOldPreviewMaterialsResponse(QString::fromUtf8(text), record);
        // The bool is promoted to int, so a successful parse prints "1" and a failed one "0".
        return QString::number(ok) + QLatin1Char(' ') + digest(record);
    }
    if (reader == QLatin1String("success")) {
        SuccessEntity record;
        const bool ok = parseSuccessResponse(QString::fromUtf8(text), record);
        // SuccessEntity has no digest() of its own, so the base overload supplies the code and
        // message. A parsed answer with code 0, no message and a true flag gives "1 0/ success:1".
        return QStringLiteral("%1 %2 success:%3").arg(int(ok)).arg(digest(record)).arg(int(record.success));
    }
    // Any reader name other than the three above ends up here, so a misspelt name in a table row
    // is read as a status answer.
    StatusEntity record;
    const bool ok = parseStatusResponse(QString::fromUtf8(text), record);
    return QStringLiteral("%1 %2 status:%3").arg(int(ok)).arg(digest(record)).arg(int(record.status));
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data: the data slot fills the
// table, then the test slot runs once per row. Renaming one of a pair means renaming the other.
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
    void homePageAnswers_data();
    void homePageAnswers();
};

// Walks the nesting of a schedule: the answer holds days, a day holds lessons, and a lesson holds
// material, teacher, student and state records. The first lesson is richly filled, the second
// shows what sparse or wrongly typed input becomes.
void TestLessonRecords::studentScheduleDays()
{
    BookedCourseDetailsResponse answer;
    // The capture has to exist before the parse, because the warnings compared at the end are
    // logged while the fixture is being read.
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
    // This permission is a number while can_enter_class above is a bool. QCOMPARE needs matching
    // types, so the two are checked differently.
    QCOMPARE(lesson.can_cancel_class, 1);
    QVERIFY(lesson.lesson_final_state);
    QVERIFY(lesson.has_micro_lesson);
    QCOMPARE(lesson.materials.cname, QStringLiteral("Phonics"));
    QCOMPARE(lesson.materials.prev_bdl, QStringLiteral("https://dl2.example.test/p.zip"));
    QCOMPARE(lesson.materials.voices.at(0).name, QStringLiteral("Song"));
    QCOMPARE(lesson.materials.animation_course.file_md5, QStringLiteral("dd44"));
    QCOMPARE(lesson.teacher.catalog, QStringLiteral("native"));
    QCOMPARE(lesson.students.size(), 2);
    // 9002 comes before 9001, which shows that the students are not sorted by sid.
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
    // A lesson without usable details ends up with empty texts, 0 and no students, and the parse
    // of the whole schedule still succeeds.
    QVERIFY(sparse.class_key.isEmpty());
    QVERIFY(sparse.media_key.isEmpty());
    QCOMPARE(sparse.expired_time, 0);
    QVERIFY(sparse.students.isEmpty());

    const BookedCourseDetails &secondDay = answer.data.at(1);
    // A day whose timestamp reads as 0 is kept together with its lesson, not dropped.
    QCOMPARE(secondDay.timestamp, 0);
    QCOMPARE(secondDay.data.size(), 1);
    QCOMPARE(secondDay.data.at(0).id, QStringLiteral("880030"));

    // The whole list is compared, so an extra warning or a different order fails as well. Both
    // entries concern a value of the wrong type, which is replaced by a default and reported but
    // does not make the parse answer false.
    const QStringList expected {
        QStringLiteral("json field BookedCourseDetail.can_enter_class holds a number where true or false is "
                       "expected, read as false"),
        QStringLiteral("json field BookedCourseDetail.agorainfo holds a string where an object is expected, read as "
                       "no keys"),
    };
    QCOMPARE(log.warnings(), expected);
}

// The rows take away one level at a time: a full page, a page without its list, and an answer
// without a page at all. The test expects a successful parse for each of them.
void TestLessonRecords::classListPage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("totalPage");

    // The ids 3, 1, 2 are out of numeric order on purpose, so a reader that sorted them would
    // fail.
    QTest::newRow("result in order") << QByteArray(
        R"({"errorCode":200,"data":{"result":[{"id":"3"},{"id":"1"},{"id":"2"}],"total":3,)"
        R"("page":1,"page_size":10,"total_page":1}})")
                                     << QStringList {"3", "1", "2"} << 3 << 1;
    // The total is sent as the text "12" and must arrive as the number 12, independent of the
    // absent list.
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
    // qAsConst keeps the loop from detaching, and so copying, the shared list of the non-const
    // answer.
    for (const BookedCourseDetail &lesson : qAsConst(answer.data.result))
        actual << lesson.id;
    QCOMPARE(actual, ids);
    QCOMPARE(answer.data.total, total);
    QCOMPARE(answer.data.total_page, totalPage);
}

// Covers both spellings of a count and a missing date. The text "2" becomes the number 2, and the
// entry without date_time stays in the list with a date of 0.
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

// The debug text may show that a class key is present, but not the key itself.
// studentScheduleDays() confirms that the same lesson in the same fixture holds class-key-1 and
// media-key-1, so the two negative checks below have something to find.
void TestLessonRecords::lessonDebugFormLeavesKeysOut()
{
    BookedCourseDetailsResponse answer;
    QVERIFY(parseBookedCourseDetailsResponse(fixtureText(QStringLiteral("booked_lessons.json")), answer));
    QString text;
    // The temporary QDebug is destroyed at the end of this statement, which flushes its stream, so
    // the text is complete before it is searched.
    QDebug(&text) << answer.data.at(0).data.at(0);
    QVERIFY2(text.contains(QLatin1String("id:880021")), qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("class_key:<set>")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("class-key-1")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("media-key-1")), qPrintable(text));
}

// Reads the teacher's side of a schedule, again grouped by day. Days and lessons are checked by
// position, so their order is part of the expected result.
void TestLessonRecords::teacherScheduleDays()
{
    TeacherCourseListResponse answer;
    QVERIFY(parseTeacherCourseListResponse(fixtureText(QStringLiteral("teacher_schedule.json")), answer));
    QCOMPARE(answer.data.size(), 2);
    QCOMPARE(answer.data.at(0).timestamp, 1699977600);
    // This is 86400 more than the first timestamp, exactly one day in seconds.
    QCOMPARE(answer.data.at(1).timestamp, 1700064000);
    QCOMPARE(answer.data.at(0).data.size(), 1);
    QCOMPARE(answer.data.at(1).data.size(), 2);
    QCOMPARE(answer.data.at(1).data.at(1).class_id, QStringLiteral("880041"));

    const TeacherClassDetail &lesson = answer.data.at(0).data.at(0);
    // The start time is text in this record but a number in TeacherCourse, as
    // teacherLessonDetails() shows. Code that uses both has to convert one of them.
    QCOMPARE(lesson.begin_time, QStringLiteral("1700000000"));
    QCOMPARE(lesson.class_time, 25);
    QCOMPARE(lesson.pub_cls_id, QStringLiteral("p-1"));
    QCOMPARE(lesson.material.level, QStringLiteral("L2"));
    QCOMPARE(lesson.tid, QStringLiteral("5001"));
    QCOMPARE(lesson.nickname, QStringLiteral("Ms Lind"));
    QCOMPARE(lesson.students.at(0).like_num, QStringLiteral("3"));
    // use_tool is a number here, while BookedCourseDetail keeps it as text.
    QCOMPARE(lesson.use_tool, 1);

    // mid as a number and as a numeric string read alike; a missing voice stays empty.
    QCOMPARE(lesson.resource.size(), 2);
    QCOMPARE(lesson.resource.at(0).mid, 77);
    QCOMPARE(lesson.resource.at(1).mid, 78);
    QCOMPARE(lesson.resource.at(1).type, 3);
    QVERIFY(lesson.resource.at(1).voice.isEmpty());
    QCOMPARE(lesson.resource.at(1).md5, QStringLiteral("ff66"));
}

// Checks a single course from the fixture, then the student reader on its own with inline text.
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

    // The course in the fixture has no student, so the student reader is called directly to cover
    // its fields.
    TeacherStudentInfo student;
    fromJsonTeacherStudentInfo(json(R"({"id":"9002","gender":"f","proposals":["slower",3],"demand_id":"4",)"
                                    R"("demand_is_new":true})"),
        student);
    QCOMPARE(student.gender, QStringLiteral("f"));
    // The number 3 in the mixed list becomes the text "3". The extra parentheses keep the
    // preprocessor from splitting the braced list at its comma.
    QCOMPARE(student.proposals, (QVector<QString> {"slower", "3"}));
    // The opposite conversion: the text "4" becomes a number.
    QCOMPARE(student.demand_id, 4);
    QVERIFY(student.demand_is_new);
}

// The outer data object is the page and the inner data array holds its messages.
void TestLessonRecords::helpdeskPageWithoutTotal()
{
    HelpdeskMsgPage page;
    parseHelpdeskMsgListResponse(json(R"({"errorCode":200,"data":{"data":[{"id":"1","std_id":9002,)"
                                      R"("describe":"no sound"},{"id":"2"}]}})"),
        page);
    // The total is not worked out from the list: with the key absent it is 0 although two messages
    // were read.
    QCOMPARE(page.total, 0);
    QCOMPARE(page.data.size(), 2);
    QCOMPARE(page.data.at(0).std_id, QStringLiteral("9002"));
    QCOMPARE(page.data.at(0).describe, QStringLiteral("no sound"));
    QCOMPARE(page.data.at(1).id, QStringLiteral("2"));
}

// A list present in the JSON replaces the one in the record, and a list that is absent leaves the
// record's own as it was. Reusing a filled ClassMaterial can therefore carry old entries over.
void TestLessonRecords::classMaterialListsReadOnlyWhenPresent()
{
    ClassMaterial material;
    // Page 9 is put into a list the JSON does not mention and page 8 into one it does, so the two
    // cases can be told apart afterwards.
    material.tch_tips_animation = {TeacherTips {9, {QStringLiteral("kept")}}};
    material.tch_tips = {TeacherTips {8, {}}};
    fromJsonClassMaterial(json(R"({"mid":"m","tch_tips":[{"page_no":1,"tips":["a",7]}],)"
                               R"("videos":[{"id":"d1","video":"v.mp4"}]})"),
        material);
    // One entry with page 1 means page 8 was replaced; appending would have given two.
    QCOMPARE(material.tch_tips.size(), 1);
    QCOMPARE(material.tch_tips.at(0).page_no, 1);
    QCOMPARE(material.tch_tips.at(0).tips, (QVector<QString> {"a", "7"}));
    QCOMPARE(material.tch_tips_animation.size(), 1);
    QCOMPARE(material.tch_tips_animation.at(0).page_no, 9);
    QCOMPARE(material.videos.at(0).video, QStringLiteral("v.mp4"));
    QVERIFY(material.videos.at(0).video_sm.isEmpty());
}

// Covers the micro class and chat picture readers, mainly for lists that are empty or hold
// incomplete entries.
void TestLessonRecords::mediaAnswers()
{
    MicroClassInfoEntity micro;
    // The old video must disappear, because the answer does contain video_list, only with nothing
    // in it.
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
    // The empty object still counts as a video, so the list keeps the length it was sent with.
    QCOMPARE(withVideos.video_list.size(), 2);
    QCOMPARE(withVideos.video_list.at(0).source_url, QStringLiteral("s.mp4"));

    ChatPicEntity picture;
    parseChatPicResponse(json(R"({"errorCode":200,"data":{"url":"pic.png"}})"), picture);
    QCOMPARE(picture.url, QStringLiteral("pic.png"));
    QVERIFY(picture.key.isEmpty());
}

// A row gives the reader, the text to read, the full line readAnswer() must return, and the start
// of the critical log line. An empty last column means that nothing critical may be logged.
void TestLessonRecords::homePageAnswers_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("criticalLine");

    // The tail of a preview record that the reader did not touch: both old words are still there,
    // and the four empty file fields leave just their three commas.
    const QString empty = QStringLiteral(" mid: vocabulary[old] sentence[old] tips[] ,,, voices[] videos[]");
    QTest::newRow("home: empty lessons, no test lessons, only live")
        << "home" << QByteArray(R"({"errorCode":0,"errorMsg":"","data":{"lessons":[],"assist_modules":{"live":"L"}}})")
        << "- 0/ lessons[] tests:0 modules:,L,,," << QString();
    // Types are mixed deliberately: the code arrives as text and is read as 200, and the second id
    // arrives as the number 8 and is read as text.
    QTest::newRow("home: lessons in order, error code as text")
        << "home"
        << QByteArray(R"({"errorCode":"200","errorMsg":"ok","data":{"lessons":[{"id":"7"},{"id":8}],)"
                      R"("test_lessons":[{"id":"9"}],"assist_modules":{"phonics":"P","live":"L","stories":"S",)"
                      R"("songs":"G","rear":"R"}}})")
        << "- 200/ok lessons[7,8] tests:1 modules:P,L,S,G,R" << QString();
    // An array in place of the data object counts as no data, while the error code next to it is
    // still read.
    QTest::newRow("home: data not an object")
        << "home" << QByteArray(R"({"errorCode":3,"data":[1]})") << "- 3/ lessons[] tests:0 modules:,,,," << QString();
    QTest::newRow("preview: whole answer")
        << "preview"
        << QByteArray(
               R"({"errorCode":0,"errorMsg":"","data":{"preview_goal":{"mid":"m1","vocabulary":["cat","dog"],)"
               R"("sentence":["I see."],"tips":["t"]},"prev_mdl":"a.zip","prev_bdl":"b.zip","mainurl":"m.pdf",)"
               R"("backurl":"k.pdf","voices":[{"voice":"v1"}],"videos":[{"video":"x.mp4","pic":"x.png"},{"pic":"y.png"}]}})")
        << "1 0/ mid:m1 vocabulary[cat,dog] sentence[I see.] tips[t] a.zip,b.zip,m.pdf,k.pdf voices[v1] "
           "videos[x.mp4+x.png,+y.png]"
        << QString();
    QTest::newRow("preview: voice missing in the middle")
        << "preview" << QByteArray(R"({"data":{"voices":[{"voice":"a"},{"other":1},{"voice":"c"}]}})")
        << "1 0/ mid: vocabulary[old] sentence[old] tips[] ,,, voices[a,,c] videos[]" << QString();
    QTest::newRow("preview: numeric mid, text error code")
        << "preview" << QByteArray(R"({"errorCode":"200","data":{"preview_goal":{"mid":1234}}})")
        << "1 200/ mid:1234 vocabulary[old] sentence[old] tips[] ,,, voices[] videos[]" << QString();
    // The two lists behave differently here: vocabulary is present with the wrong type and is
    // cleared, sentence is absent and keeps its old word.
    QTest::newRow("preview: vocabulary not an array empties it, absent sentence kept")
        << "preview" << QByteArray(R"({"data":{"preview_goal":{"vocabulary":"cat"}}})")
        << "1 0/ mid: vocabulary[] sentence[old] tips[] ,,, voices[] videos[]" << QString();
    // The parse fails, so the record keeps its contents and one critical line is logged.
    QTest::newRow("preview: not JSON") << "preview" << QByteArray("<html>502</html>") << "0 0/" + empty
                                       << "parse json error:";
    QTest::newRow("success: true") << "success" << QByteArray(R"({"errorCode":0,"data":{"success":true}})")
                                   << "1 0/ success:1" << QString();
    QTest::newRow("success: missing") << "success" << QByteArray(R"({"errorCode":0,"errorMsg":"x","data":{}})")
                                      << "1 0/x success:0" << QString();
    QTest::newRow("success: not JSON") << "success" << QByteArray("{") << "0 0/ success:0"
                                       << "parse json error:";
    QTest::newRow("status: true") << "status" << QByteArray(R"({"errorCode":0,"data":{"status":true}})")
                                  << "1 0/ status:1" << QString();
    // The leading 1 says only that the text was valid JSON. An answer with error code 500 still
    // counts as parsed, so callers must look at the code separately.
    QTest::newRow("status: no data") << "status" << QByteArray(R"({"errorCode":500})") << "1 500/ status:0"
                                     << QString();
    QTest::newRow("status: not JSON") << "status" << QByteArray("") << "0 0/ status:0"
                                      << "parse json error:";
}

// Runs one row and checks both the record and the log, so a reader that gives the right result but
// logs a critical line without need also fails.
void TestLessonRecords::homePageAnswers()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, text);
    QFETCH(QString, read);
    QFETCH(QString, criticalLine);
    // Capturing starts before readAnswer(), since the critical line is written during the parse.
    LogCapture log;
    QCOMPARE(readAnswer(reader, text), read);
    const QStringList critical = log.lines(QtCriticalMsg);
    // When a line is expected there must be exactly one, and only its beginning is compared, so
    // the rest of the message is free to vary.
    if (criticalLine.isEmpty())
        QVERIFY2(critical.isEmpty(), qPrintable(critical.join('\n')));
    else
        QVERIFY(critical.size() == 1 && critical.first().startsWith(criticalLine));
}

// The test class is declared in this .cpp, so its moc output has to be included below; without it
// the functions promised by Q_OBJECT would be undefined when linking.
PELTO_QTEST_GUILESS_MAIN(TestLessonRecords)
#include "tst_lessonrecords.moc"
