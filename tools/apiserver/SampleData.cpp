/*
 * Reads students, teachers, materials and lessons from one JSON object and builds from them the
 * JSON answers about logins, course lists, classes and learning material. load() must run first:
 * it turns relative lesson times into absolute ones and expands the generated lessons. The
 * builders then look people and materials up by id and join them. The data holds bare file names;
 * fileUrl() makes addresses of them, fileNames() lists them, and fillChecksums() adds checksums
 * that later answers carry. Progress lives in the Lesson records, which lesson() hands out for
 * changing.
 */
#include "tools/apiserver/SampleData.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>

namespace {

constexpr qint64 kDay = 24 * 60 * 60;

// Gives an empty text for a missing key and also for a value that is not a string. An id written
// in the JSON as the number 12 therefore reads as empty; ids have to be quoted.
QString str(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A value that is no array gives an empty list. An item that is no string stays in the list as an
// empty text, so positions are kept.
QStringList stringList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

// A stand-in key for the loopback media and signalling services; not a secret of anything.
QString sampleKey(const QString &kind, const QString &classId, const QString &userId)
{
    // The slashes keep neighbouring parts apart: class "1" with user "23" and class "12" with user
    // "3" give different seeds. The same three inputs give the same key on each call, so nothing
    // has to be stored. Sixteen hex digits are the first eight bytes of the digest.
    const QByteArray seed = (kind + QLatin1Char('/') + classId + QLatin1Char('/') + userId).toUtf8();
    return kind + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().left(16));
}

// The order decides. Cancelling wins over a status written in the data, and that status wins over
// the one derived from the state. A state other than completed or missed, such as upcoming, ends
// at "1".
QString statusOf(const SampleData::Lesson &lesson)
{
    if (!lesson.status.isEmpty() && !lesson.cancelled)
        return lesson.status;
    if (lesson.cancelled)
        return QStringLiteral("5");
    if (lesson.state == QLatin1String("completed"))
        return QStringLiteral("3");
    if (lesson.state == QLatin1String("missed"))
        return QStringLiteral("4");
    return QStringLiteral("1");
}

} // namespace

// Appends to the lists of people, materials and lessons, so it needs a fresh object: a second call
// would add its data to the first. When it returns false, error holds the reason and what was read
// before the failure is still in the object.
bool SampleData::load(const QByteArray &json, qint64 nowSecs, QString *error)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    // These four have to be arrays, though they may be empty. The other keys are optional: a
    // missing one falls back to the default given where it is read, or to an empty value.
    for (const char *part : {"students", "teachers", "materials", "lessons"}) {
        if (!root.value(QLatin1String(part)).isArray()) {
            *error = QStringLiteral("\"%1\" is missing or not an array").arg(QLatin1String(part));
            return false;
        }
    }
    m_smsCode = str(root, "sms_code");
    m_engineKind = root.value(QStringLiteral("engine_kind")).toInt(1);
    m_classMinutes = root.value(QStringLiteral("class_minutes")).toInt(25);
    for (const QJsonValue &v : root.value(QStringLiteral("students")).toArray())
        m_students << v.toObject();
    for (const QJsonValue &v : root.value(QStringLiteral("teachers")).toArray())
        m_teachers << v.toObject();
    for (const QJsonValue &v : root.value(QStringLiteral("materials")).toArray())
        m_materials << v.toObject();

    // Whole minutes, so the times a person reads are round.
    const qint64 anchor = nowSecs - nowSecs % 60;
    for (const QJsonValue &v : root.value(QStringLiteral("lessons")).toArray()) {
        const QJsonObject o = v.toObject();
        Lesson lesson;
        lesson.id = str(o, "id");
        // With now at 12:00:40 the anchor is 12:00:00, so starts_in_minutes 10 gives 12:10:00 and
        // -60 gives 11:00:00. A missing value means the anchor itself.
        lesson.beginTime = anchor + qint64(o.value(QStringLiteral("starts_in_minutes")).toInt()) * 60;
        // "day" and "clock" place a lesson on a local day counted from today, at a wall-clock time.
        const QTime clock = QTime::fromString(str(o, "clock"), QStringLiteral("HH:mm"));
        // Both keys are needed to replace the time set from the minutes; with a missing or
        // unreadable clock the offset above stands. A day of -1 and a clock of "18:30" mean half
        // past six yesterday evening in local time.
        if (o.contains(QStringLiteral("day")) && clock.isValid()) {
            const int dayOffset = o.value(QStringLiteral("day")).toInt();
            const QDate day = QDateTime::fromSecsSinceEpoch(nowSecs).date().addDays(dayOffset);
            lesson.beginTime = QDateTime(day, clock).toSecsSinceEpoch();
        }
        lesson.status = str(o, "status");
        // Read only when the key is there, since a missing one would overwrite the default of
        // Lesson with an empty text.
        if (o.contains(QStringLiteral("pub_cls_id")))
            lesson.pubClsId = str(o, "pub_cls_id");
        lesson.useTool = o.value(QStringLiteral("use_tool")).toInt(2);
        lesson.zoomId = str(o, "zoom_id");
        lesson.version = o.value(QStringLiteral("version")).toInt(1);
        lesson.platform = o.value(QStringLiteral("platform")).toInt(1);
        lesson.state = str(o, "state");
        lesson.materialId = str(o, "material");
        lesson.teacherId = str(o, "teacher");
        lesson.studentIds = stringList(o.value(QStringLiteral("students")));
        lesson.freeTry = str(o, "free_try");
        // A completed lesson starts out as commented; classInfo() passes this on as is_commented.
        lesson.commented = lesson.state == QLatin1String("completed");
        lesson.recording = str(o, "has_play_back_video");
        // Set only when the data says something. bookedCourseDetail() takes a value below 0 as
        // unsaid and goes by the lesson's state instead, so 0 and 1 must stay reserved for a real
        // answer.
        if (o.contains(QStringLiteral("has_micro_lesson")))
            lesson.microLesson = o.value(QStringLiteral("has_micro_lesson")).toBool() ? 1 : 0;
        // Whether the key is there matters apart from its value. No key means the lesson's default
        // preview page, while a key with an empty text means that the lesson has no interactive
        // preview. isLoopDone() and bookedCourseDetail() both rely on the difference.
        lesson.hasPreviewUrl = o.contains(QStringLiteral("preview_url"));
        lesson.previewUrl = str(o, "preview_url");
        lesson.previewStatus = str(o, "preview_status");
        lesson.microLessonStatus = str(o, "micro_lesson_status");
        lesson.noTime = o.value(QStringLiteral("no_time")).toBool();
        // -1 stands for not given, and bookedCourseDetail() then works the answer out from the
        // time. A value of 0 or more is sent as it is.
        lesson.cancelState = o.value(QStringLiteral("can_cancel_class")).toInt(-1);
        lesson.oldPreviewSys = o.value(QStringLiteral("has_old_preview_sys")).toBool();
        const QJsonObject done = o.value(QStringLiteral("steps_done")).toObject();
        lesson.oldPreviewDone = done.value(QStringLiteral("old_preview")).toBool();
        lesson.h5PreviewDone = done.value(QStringLiteral("h5_preview")).toBool();
        lesson.microLessonDone = done.value(QStringLiteral("micro_lesson")).toBool();
        lesson.testLesson = o.value(QStringLiteral("test_lesson")).toBool();
        lesson.cmcPage = str(o, "cmc");
        const QJsonObject demands = o.value(QStringLiteral("new_demands")).toObject();
        // Keyed by student id. A student who is in the map at all counts as having a new demand,
        // even with the value 0, because the answers test contains() for demand_is_new.
        for (auto it = demands.begin(); it != demands.end(); ++it)
            lesson.newDemands.insert(it.key(), it.value().toInt());
        const QJsonObject loop = o.value(QStringLiteral("loop")).toObject();
        // A missing or empty "loop" object leaves loopData unset, and recordLoopStep() then does
        // not report the loop as completed. The replay and cmc steps are taken over only here,
        // while the other three steps are read above with or without a loop.
        if (!loop.isEmpty()) {
            lesson.loopData = true;
            lesson.homeworkStatus = str(loop, "homework_status");
            lesson.replayWatched = done.value(QStringLiteral("replay")).toBool();
            lesson.cmcDone = done.value(QStringLiteral("cmc")).toBool();
            lesson.loopDone = loop.value(QStringLiteral("lesson_final_state")).toBool();
        }
        m_lessons << lesson;
    }
    // Has to come after the materials are loaded, because generateLessons() looks at their videos
    // to decide on the micro lesson. The generated lessons follow the written ones in the list.
    if (!generateLessons(root.value(QStringLiteral("generated_lessons")), anchor, error))
        return false;
    m_appConfig = root.value(QStringLiteral("app_config")).toObject();
    m_configByKey = root.value(QStringLiteral("config_by_key")).toObject();
    m_helpdesk = root.value(QStringLiteral("helpdesk")).toArray();
    m_webUrl = str(root, "web_url");
    m_assistModules = root.value(QStringLiteral("assist_modules")).toObject();
    m_appBackgrounds = root.value(QStringLiteral("app_backgrounds")).toObject();
    m_fileBase = str(root, "file_base");
    return true;
}

// Turns each entry into a run of past lessons, one per count. A missing value is an empty array
// here and succeeds without adding a lesson. When an entry is refused, the lessons made from the
// entries before it stay in the list.
bool SampleData::generateLessons(const QJsonValue &entries, qint64 anchor, QString *error)
{
    // Enough for any paging a person scrolls through, and no more.
    constexpr int kMaxCount = 500;
    for (const QJsonValue &v : entries.toArray()) {
        const QJsonObject o = v.toObject();
        const int count = o.value(QStringLiteral("count")).toInt();
        // Going through a variant accepts the id both as a JSON number and as a quoted one. A text
        // that is no number becomes 0 and is refused below.
        const qint64 firstId = o.value(QStringLiteral("first_id")).toVariant().toLongLong();
        const QStringList materials = stringList(o.value(QStringLiteral("materials")));
        const QString state = str(o, "state");
        // The materials must not be empty, since the loop takes the index modulo their number. A
        // count of 0 is accepted and adds nothing. The state is limited to the two kinds of past
        // lesson because the times below count backwards.
        if (count < 0 || count > kMaxCount || firstId <= 0 || materials.isEmpty()
            || (state != QLatin1String("completed") && state != QLatin1String("missed"))) {
            *error = QStringLiteral("a \"generated_lessons\" entry needs a count up to %1, a first_id, materials "
                                    "and the state completed or missed")
                         .arg(kMaxCount);
            return false;
        }
        const int firstDaysAgo = o.value(QStringLiteral("first_days_ago")).toInt(1);
        // At least one day, so that two lessons of an entry do not share a start time and a larger
        // i lies further back.
        const int everyDays = qMax(1, o.value(QStringLiteral("every_days")).toInt(1));
        for (int i = 0; i < count; ++i) {
            Lesson lesson;
            lesson.id = QString::number(firstId + i);
            // With first_days_ago 1 and every_days 2, the lessons for i = 0, 1 and 2 lie 1, 3 and
            // 5 days back. A day is a flat 24 hours, so the local clock time moves by an hour
            // across a daylight saving change.
            lesson.beginTime = anchor - qint64(firstDaysAgo + i * everyDays) * kDay;
            lesson.state = state;
            // The materials take turns: with three of them, i = 4 gets the one at index 1.
            lesson.materialId = materials.at(i % materials.size());
            lesson.teacherId = str(o, "teacher");
            lesson.studentIds = QStringList {str(o, "student")};
            lesson.freeTry = QStringLiteral("0");
            lesson.commented = state == QLatin1String("completed");
            // A micro lesson exactly where the material has a video to show.
            lesson.microLesson
                = material(lesson.materialId).value(QStringLiteral("videos")).toArray().isEmpty() ? 0 : 1;
            // Keeps the lesson out of lessonIds(). The lists by user and by time still include it.
            lesson.generated = true;
            // Must come after the id is set, as varyLoop() builds the name of the cmc page from
            // it.
            if (o.value(QStringLiteral("loop")).toBool())
                varyLoop(lesson, i);
            m_lessons << lesson;
        }
    }
    return true;
}

// Gives a generated lesson a mix of finished and open steps worked out from its index alone, so
// the same data gives the same lessons on each run. The differing divisors make the steps change
// out of step with each other. For i = 5 the old preview is open, the interactive preview is
// absent, there is no recording, the homework is "notSend" and the loop is not done.
void SampleData::varyLoop(Lesson &lesson, int i)
{
    static const char *const homework[] = {"finished", "unFinish", "notSend"};
    lesson.loopData = true;
    // Finished for i = 0, 7, 14 and so on.
    lesson.loopDone = i % 7 == 0;
    // False for i = 4, 9, 14 and so on; those lessons have no old preview to do.
    lesson.oldPreviewSys = i % 5 != 4;
    lesson.hasPreviewUrl = i % 6 == 5; // with an empty address: no interactive preview step
    // Lessons with an even index get a page; fileNames() picks its name up from here.
    lesson.cmcPage = i % 2 == 0 ? lesson.id + QStringLiteral("-cmc.html") : QString();
    // In a finished loop the steps must agree with it, so they are set together, and the return
    // keeps the variation below from opening some of them again. The recording is there too, as a
    // watched replay needs one.
    if (lesson.loopDone) {
        lesson.recording = QStringLiteral("1");
        lesson.homeworkStatus = QStringLiteral("finished");
        lesson.oldPreviewDone = lesson.h5PreviewDone = lesson.microLessonDone = true;
        lesson.replayWatched = lesson.cmcDone = true;
        return;
    }
    // "0", for i = 1, 5, 9 and so on, means that there is no recording; isLoopDone() then does not
    // ask for the replay.
    lesson.recording = i % 4 == 1 ? QStringLiteral("0") : QStringLiteral("1");
    lesson.homeworkStatus = QLatin1String(homework[i % 3]);
    lesson.oldPreviewDone = i % 2 == 0;
    lesson.h5PreviewDone = i % 3 != 1;
    lesson.microLessonDone = i % 4 == 0;
    lesson.replayWatched = i % 3 == 0;
    lesson.cmcDone = i % 4 == 0;
}

// A step counts only where the lesson has it, so a lesson with none of them is done at once.
// Homework and the cmc page are not looked at. Example: a completed lesson without an old preview,
// with an empty preview_url, microLesson 0 and recording "1" waits for the replay alone.
bool SampleData::isLoopDone(const Lesson &lesson)
{
    // Once set, the mark is final; the steps are not looked at again.
    if (lesson.loopDone)
        return true;
    const bool completed = lesson.state == QLatin1String("completed");
    // Without a preview_url key the lesson has its default page and so a preview. With the key, an
    // empty address means none.
    const bool hasPreview = !lesson.hasPreviewUrl || !lesson.previewUrl.isEmpty();
    // A microLesson below 0, which means unsaid, is treated like 1: the step has to be done. The
    // replay is asked for only in a completed lesson whose recording is not "0".
    return (!lesson.oldPreviewSys || lesson.oldPreviewDone) && (!hasPreview || lesson.h5PreviewDone)
        && (lesson.microLesson == 0 || lesson.microLessonDone)
        && (!completed || lesson.recording == QLatin1String("0") || lesson.replayWatched);
}

// Marks a step as done and returns true just for the call that completes the loop. Repeating a
// step afterwards returns false, so a caller can act on the completion once. The lesson is changed
// in place; to last, it must be the record from lesson(), not a copy from lessonsOf().
bool SampleData::recordLoopStep(Lesson &lesson, int type)
{
    switch (type) {
    // The first three steps are each reached by two numbers, the replay by one. An unlisted number
    // changes nothing.
    case 100:
    case 1:
        lesson.microLessonDone = true;
        break;
    case 101:
    case 3:
        lesson.oldPreviewDone = true;
        break;
    case 102:
    case 4:
        lesson.h5PreviewDone = true;
        break;
    case 104:
        lesson.replayWatched = true;
        break;
    default:
        return false;
    }
    // The step itself is already recorded at this point, also for a lesson without loop data; only
    // the loop's completion is left alone.
    if (!lesson.loopData || lesson.loopDone)
        return false;
    lesson.loopDone = isLoopDone(lesson);
    return lesson.loopDone;
}

// The comparison is exact, upper and lower case included, and the first match wins. An empty
// object means nobody was found. The result is a copy, so changing it does not change the stored
// student.
QJsonObject SampleData::studentByName(const QString &userName) const
{
    for (const QJsonObject &s : m_students) {
        if (str(s, "username") == userName)
            return s;
    }
    return QJsonObject();
}

// An unknown id gives an empty object, from which the answer builders read empty texts; they need
// no check of their own.
QJsonObject SampleData::studentById(const QString &id) const
{
    for (const QJsonObject &s : m_students) {
        if (str(s, "id") == id)
            return s;
    }
    return QJsonObject();
}

QJsonObject SampleData::studentByMobile(const QString &mobile) const
{
    for (const QJsonObject &s : m_students) {
        // The empty number is ruled out because a student without a mobile reads as an empty text
        // here and would match it.
        if (!mobile.isEmpty() && str(s, "mobile") == mobile)
            return s;
    }
    return QJsonObject();
}

QJsonObject SampleData::teacherByName(const QString &userName) const
{
    for (const QJsonObject &t : m_teachers) {
        if (str(t, "username") == userName)
            return t;
    }
    return QJsonObject();
}

// The builders call this with a lesson's teacherId. When nobody has that id, the answer still
// carries the id, beside an empty nickname.
QJsonObject SampleData::teacherById(const QString &id) const
{
    for (const QJsonObject &t : m_teachers) {
        if (str(t, "id") == id)
            return t;
    }
    return QJsonObject();
}

// Appended without looking for an equal id or name. The lookups return the first match, so a
// newcomer with an id already in use would stay hidden behind the earlier student. The caller has
// to bring a fresh id.
void SampleData::addStudent(const QJsonObject &student)
{
    m_students << student;
}

void SampleData::setStudentPasswordHash(const QString &id, const QString &passwordMd5)
{
    // Iterates by reference so that the insert reaches the stored object. An unknown id is passed
    // over silently, and the hash is stored just as it is given.
    for (QJsonObject &s : m_students) {
        if (str(s, "id") == id)
            s.insert(QStringLiteral("password_md5"), passwordMd5);
    }
}

// The pointer leads into m_lessons, so changes through it show in later answers. It must not be
// kept across anything that adds lessons, since the list may then move its items. Null means there
// is no such lesson.
SampleData::Lesson *SampleData::lesson(const QString &id)
{
    for (Lesson &l : m_lessons) {
        if (l.id == id)
            return &l;
    }
    return nullptr;
}

// Returns copies of the lessons in which the user teaches or learns. Cancelled ones are left out
// whatever their state says, so they vanish from the upcoming list as soon as the flag is set.
QList<SampleData::Lesson> SampleData::lessonsOf(const QString &userId, const QString &state) const
{
    QList<Lesson> result;
    for (const Lesson &l : m_lessons) {
        const bool mine = l.teacherId == userId || l.studentIds.contains(userId);
        if (mine && !l.cancelled && l.state == state)
            result << l;
    }
    // Upcoming lessons start with the nearest one, past lessons with the most recent.
    // classListPage() cuts its pages from the order it is given, so the order has to be settled
    // here.
    const bool latestFirst = state != QLatin1String("upcoming");
    std::sort(result.begin(), result.end(), [latestFirst](const Lesson &a, const Lesson &b) {
        return latestFirst ? a.beginTime > b.beginTime : a.beginTime < b.beginTime;
    });
    return result;
}

// The start of the range belongs to it and the end does not, so adjoining ranges, such as one day
// after another, do not both return a lesson that starts at the boundary. The state is not looked
// at: past and upcoming lessons come mixed, earliest first.
QList<SampleData::Lesson> SampleData::lessonsBetween(const QString &userId, qint64 from, qint64 to) const
{
    QList<Lesson> result;
    for (const Lesson &l : m_lessons) {
        const bool mine = l.teacherId == userId || l.studentIds.contains(userId);
        if (mine && !l.cancelled && l.beginTime >= from && l.beginTime < to)
            result << l;
    }
    std::sort(result.begin(), result.end(), [](const Lesson &a, const Lesson &b) { return a.beginTime < b.beginTime; });
    return result;
}

// A user without an entry gets is_day 1 and an empty picture address rather than an empty object.
QJsonObject SampleData::appBackground(const QString &userId) const
{
    const QJsonObject own = m_appBackgrounds.value(userId).toObject();
    return QJsonObject {{QStringLiteral("is_day"), own.value(QStringLiteral("is_day")).toInt(1)},
        {QStringLiteral("pc"), fileUrl(str(own, "pc"))}};
}

// Built field by field, so other things stored with the student, such as password_md5, stay out of
// the answer. A picture file named in avatar_picture goes before the address in avatar. The
// student's own sdk_type goes before the engine kind set for everyone.
QJsonObject SampleData::studentLoginData(const QJsonObject &student, const QStringList &mqttList) const
{
    return QJsonObject {{QStringLiteral("id"), str(student, "id")},
        {QStringLiteral("nickname"), str(student, "nickname")}, {QStringLiteral("skype"), str(student, "skype")},
        {QStringLiteral("qq"), str(student, "qq")}, {QStringLiteral("mobile"), str(student, "mobile")},
        {QStringLiteral("email"), str(student, "email")},
        {QStringLiteral("avatar"),
            str(student, "avatar_picture").isEmpty() ? str(student, "avatar")
                                                     : fileUrl(str(student, "avatar_picture"))},
        {QStringLiteral("source"), QStringLiteral("12")},
        {QStringLiteral("sdk_type"), student.value(QStringLiteral("sdk_type")).toInt(m_engineKind)},
        {QStringLiteral("mqtt_list"), QJsonArray::fromStringList(mqttList)}};
}

// Puts the answer together field by field like studentLoginData(), so a new field in the data does
// not reach the client by itself. Without a numeric sdk_type of the teacher's own, the common
// engine kind is sent.
QJsonObject SampleData::teacherLoginData(const QJsonObject &teacher, const QStringList &mqttList) const
{
    return QJsonObject {{QStringLiteral("id"), str(teacher, "id")},
        {QStringLiteral("nickname"), str(teacher, "nickname")}, {QStringLiteral("skype"), str(teacher, "skype")},
        {QStringLiteral("qq"), str(teacher, "qq")}, {QStringLiteral("email"), str(teacher, "email")},
        {QStringLiteral("avatar"), str(teacher, "avatar")}, {QStringLiteral("source"), QStringLiteral("13")},
        {QStringLiteral("sdk_type"), teacher.value(QStringLiteral("sdk_type")).toInt(m_engineKind)},
        {QStringLiteral("mqtt_list"), QJsonArray::fromStringList(mqttList)}};
}

QJsonObject SampleData::assistModules() const
{
    QJsonObject modules;
    for (auto it = m_assistModules.begin(); it != m_assistModules.end(); ++it) {
        const QString page = it.value().toString();
        // A page that already is a full address is passed on; a bare file name gets the file base.
        // fileNames() makes the same distinction, and the two must stay in step.
        modules.insert(it.key(), page.contains(QLatin1String("://")) ? page : fileUrl(page));
    }
    return modules;
}

// Joins base and name without adding a slash, so the base has to end in one: "/files/" and "a.pdf"
// give the server's own base followed by /files/a.pdf. A base that does not start with a slash is
// used as a full address of its own.
QString SampleData::fileUrl(const QString &name) const
{
    // An empty name must stay empty. Clients take an empty address to mean that there is nothing
    // to show, and the bare base would look like a file.
    if (name.isEmpty())
        return QString();
    return (m_fileBase.startsWith(QLatin1Char('/')) ? m_serverBase + m_fileBase : m_fileBase) + name;
}

// The picture file goes before a ready address, which is passed on unchanged.
QString SampleData::avatarUrl(const QJsonObject &person) const
{
    const QString picture = str(person, "avatar_picture");
    return picture.isEmpty() ? str(person, "avatar") : fileUrl(picture);
}

// Uses the same leading slash test as fileUrl(). An empty result tells that the files do not lie
// below a path of this server.
QString SampleData::filePathPrefix() const
{
    return m_fileBase.startsWith(QLatin1Char('/')) ? m_fileBase : QString();
}

// Collects the bare names behind the addresses that the answers give out. A builder that starts to
// use a new file name needs the matching line here. The set takes care of a file shared by several
// materials or lessons. Being listed does not mean that the file exists.
QSet<QString> SampleData::fileNames() const
{
    QSet<QString> names;
    // Missing keys read as empty texts, so they are dropped in this one place instead of at each
    // use.
    auto add = [&names](const QString &name) {
        if (!name.isEmpty())
            names.insert(name);
    };
    for (const QJsonObject &s : m_students)
        add(str(s, "avatar_picture"));
    for (const QJsonObject &t : m_teachers)
        add(str(t, "avatar_picture"));
    for (const QJsonObject &m : m_materials) {
        const QString mid = str(m, "mid");
        add(str(m, "pdf"));
        add(str(m, "pdf_tch"));
        // These three names are not in the data but made from the id, in the same way as in
        // courseMaterial(): a mid of 12 gives 12.png, 12-cover.png and 12-preview.zip.
        add(mid + QStringLiteral(".png"));
        add(mid + QStringLiteral("-cover.png"));
        add(mid + QStringLiteral("-preview.zip"));
        for (const QJsonValue &v : m.value(QStringLiteral("voices")).toArray())
            add(str(v.toObject(), "voice"));
        for (const QJsonValue &v : m.value(QStringLiteral("videos")).toArray()) {
            const QJsonObject video = v.toObject();
            add(str(video, "video"));
            add(str(video, "video_sm"));
            add(str(video, "pic"));
            add(str(video, "voice"));
        }
        for (const QJsonValue &v : m.value(QStringLiteral("preview_videos")).toArray()) {
            add(str(v.toObject(), "video"));
            add(str(v.toObject(), "pic"));
        }
        const QJsonObject animation = m.value(QStringLiteral("animation_course")).toObject();
        add(str(animation, "main_url"));
        add(str(animation, "backup_url"));
        const QJsonObject preview = m.value(QStringLiteral("old_preview")).toObject();
        // The keys are those that oldPreviewMaterials() turns into addresses.
        for (const char *key : {"prev_mdl", "prev_bdl", "mainurl", "backurl"})
            add(str(preview, key));
        // In the old preview a voice is a plain file name, whereas the material's own voices above
        // are objects with a "voice" key.
        for (const QJsonValue &v : preview.value(QStringLiteral("voices")).toArray())
            add(v.toString());
        for (const QJsonValue &v : preview.value(QStringLiteral("videos")).toArray()) {
            add(str(v.toObject(), "video"));
            add(str(v.toObject(), "pic"));
        }
    }
    // Listed for each lesson, whatever its state.
    for (const Lesson &lesson : m_lessons)
        add(lesson.id + QStringLiteral("-replay.mp4"));
    // The pages of each class: the teacher's plan, memo, material page and web classroom, the preview,
    // and the replay, exercise, report and after-class test pages of a held lesson.
    for (const Lesson &lesson : m_lessons) {
        // Also added for each lesson, although the answers point to some of these pages only once
        // the lesson is completed: a lesson 41 gives 41-plan.html, 41-memo.html and so on.
        for (const char *page : {"-plan.html", "-memo.html", "-material.html", "-h5.html", "-preview.html",
                 "-replay.html", "-homework.html", "-report.html"})
            add(lesson.id + QLatin1String(page));
        // A full address is no file of this folder; it is turned into an empty text, which add()
        // drops.
        add(lesson.cmcPage.contains(QLatin1String("://")) ? QString() : lesson.cmcPage);
    }
    // The H5 content pages and the pages they lead to.
    for (const QJsonValue &page : m_assistModules)
        add(page.toString().contains(QLatin1String("://")) ? QString() : page.toString());
    // This page and the next are named by no entry of the data, so they are added by hand.
    add(QStringLiteral("newtab-target.html"));
    add(QStringLiteral("media-check.html"));
    for (const QJsonValue &background : m_appBackgrounds)
        add(str(background.toObject(), "pc"));
    return names;
}

// Run it after load() and before the first answer that carries a material, because the builders
// copy pdf_md5, tch_md5 and the other checksums out of the stored materials. md5Of gets the bare
// file name, which is empty where a material has no such file, so it has to cope with that.
void SampleData::fillChecksums(const std::function<QString(const QString &)> &md5Of)
{
    for (QJsonObject &m : m_materials) {
        m.insert(QStringLiteral("pdf_md5"), md5Of(str(m, "pdf")));
        m.insert(QStringLiteral("tch_md5"), md5Of(str(m, "pdf_tch")));
        // Reading an array or object out of a QJsonObject gives a copy. Each changed voice
        // therefore has to be put back into the array, and the array into the material, or the new
        // checksum would be lost.
        QJsonArray voices = m.value(QStringLiteral("voices")).toArray();
        for (int i = 0; i < voices.size(); ++i) {
            QJsonObject voice = voices.at(i).toObject();
            // Only voices marked "auto" carry their checksum; the others are answered without one.
            if (str(voice, "voice_md5") == QLatin1String("auto"))
                voice.insert(QStringLiteral("voice_md5"), md5Of(str(voice, "voice")));
            // The checksum has replaced the "auto" mark by now, so a second run leaves this voice
            // as it is, while the PDF checksums are taken anew.
            voices.replace(i, voice);
        }
        m.insert(QStringLiteral("voices"), voices);
        QJsonObject animation = m.value(QStringLiteral("animation_course")).toObject();
        // Without this test a material that has no animation would gain an object holding nothing
        // but a checksum.
        if (!animation.isEmpty()) {
            animation.insert(QStringLiteral("file_md5"), md5Of(str(animation, "main_url")));
            m.insert(QStringLiteral("animation_course"), animation);
        }
    }
}

// An unknown mid gives an empty object; reading "videos" or "voices" from it gives empty arrays,
// so the loops over them do nothing.
QJsonObject SampleData::material(const QString &mid) const
{
    for (const QJsonObject &m : m_materials) {
        if (str(m, "mid") == mid)
            return m;
    }
    return QJsonObject();
}

// Copies the items and replaces the file names under the given keys by addresses. A listed key
// that the item lacks is added as an empty text, so the client finds it in each item. Keys that
// are not listed go through unchanged, which also means that whatever else the data holds there
// reaches the client.
QJsonArray SampleData::fileList(const QJsonArray &items, const QStringList &fileKeys) const
{
    QJsonArray result;
    for (const QJsonValue &v : items) {
        QJsonObject o = v.toObject();
        for (const QString &key : fileKeys)
            o.insert(key, fileUrl(o.value(key).toString()));
        result.append(o);
    }
    return result;
}

// Main and backup address, mdl and bdl, lead to the same PDF, and likewise for the preview zip.
// The animation object is sent even where the material has none, with empty texts in it.
QJsonObject SampleData::courseMaterial(const QJsonObject &m) const
{
    const QJsonObject animation = m.value(QStringLiteral("animation_course")).toObject();
    return QJsonObject {{QStringLiteral("mid"), str(m, "mid")}, {QStringLiteral("cname"), str(m, "cname")},
        {QStringLiteral("mname"), str(m, "mname")}, {QStringLiteral("pic"), fileUrl(str(m, "mid") + ".png")},
        {QStringLiteral("mdl"), fileUrl(str(m, "pdf"))}, {QStringLiteral("bdl"), fileUrl(str(m, "pdf"))},
        {QStringLiteral("pdf_md5"), str(m, "pdf_md5")},
        {QStringLiteral("cover"), fileUrl(str(m, "mid") + "-cover.png")},
        {QStringLiteral("prev_mdl"), fileUrl(str(m, "mid") + "-preview.zip")},
        {QStringLiteral("prev_bdl"), fileUrl(str(m, "mid") + "-preview.zip")},
        {QStringLiteral("voices"), fileList(m.value(QStringLiteral("voices")).toArray(), {QStringLiteral("voice")})},
        {QStringLiteral("videos"),
            fileList(m.value(QStringLiteral("videos")).toArray(),
                {QStringLiteral("video"), QStringLiteral("video_sm"), QStringLiteral("pic"), QStringLiteral("voice")})},
        {QStringLiteral("preview_videos"),
            fileList(
                m.value(QStringLiteral("preview_videos")).toArray(), {QStringLiteral("video"), QStringLiteral("pic")})},
        {QStringLiteral("animation_course"),
            QJsonObject {{QStringLiteral("main_url"), fileUrl(str(animation, "main_url"))},
                {QStringLiteral("backup_url"), fileUrl(str(animation, "backup_url"))},
                {QStringLiteral("name"), str(animation, "name")},
                {QStringLiteral("file_md5"), str(animation, "file_md5")}}}};
}

// Differs from courseMaterial() in giving both the bare file name (pdf, pdf_tch) and the address
// (mainurl, tch_mainurl) of the student's and the teacher's PDF.
QJsonObject SampleData::classMaterial(const QJsonObject &m) const
{
    // Voices, videos and the animation are taken from the course form, so both answers carry the
    // same addresses and checksums.
    const QJsonObject course = courseMaterial(m);
    return QJsonObject {{QStringLiteral("mid"), str(m, "mid")}, {QStringLiteral("pdf"), str(m, "pdf")},
        {QStringLiteral("md5"), str(m, "pdf_md5")}, {QStringLiteral("pdf_tch"), str(m, "pdf_tch")},
        {QStringLiteral("tch_md5"), str(m, "tch_md5")}, {QStringLiteral("pic"), fileUrl(str(m, "mid") + ".png")},
        {QStringLiteral("mainurl"), fileUrl(str(m, "pdf"))}, {QStringLiteral("backurl"), fileUrl(str(m, "pdf"))},
        {QStringLiteral("tch_mainurl"), fileUrl(str(m, "pdf_tch"))},
        {QStringLiteral("tch_backurl"), fileUrl(str(m, "pdf_tch"))},
        {QStringLiteral("voices"), course.value(QStringLiteral("voices"))},
        {QStringLiteral("videos"), course.value(QStringLiteral("videos"))},
        {QStringLiteral("tch_tips"), m.value(QStringLiteral("tch_tips")).toArray()},
        {QStringLiteral("tch_tips_animation"), QJsonArray()},
        {QStringLiteral("self_tips"), m.value(QStringLiteral("self_tips")).toArray()},
        {QStringLiteral("self_tips_animation"), QJsonArray()},
        {QStringLiteral("preview_videos"), course.value(QStringLiteral("preview_videos"))},
        {QStringLiteral("animation_course"), course.value(QStringLiteral("animation_course"))}};
}

// The door opens 30 minutes before the start and closes when the class time is over. With 25
// minutes of class, a lesson at 10:00 can be entered from 9:30:00 up to 10:24:59. A completed or
// missed lesson is shut at whatever time.
bool SampleData::canEnter(const Lesson &lesson, qint64 nowSecs) const
{
    const qint64 end = lesson.beginTime + qint64(m_classMinutes) * 60;
    return lesson.state == QLatin1String("upcoming") && nowSecs >= lesson.beginTime - 30 * 60 && nowSecs < end;
}

// Describes one lesson as the course lists show it. What the data sets outright goes before what
// is worked out from state and time, so a test case can show combinations that the clock alone
// would not give.
QJsonObject SampleData::bookedCourseDetail(const Lesson &lesson, qint64 nowSecs) const
{
    const QJsonObject teacher = teacherById(lesson.teacherId);
    QJsonArray students;
    // A student id without a record is still listed, with empty fields, so that the list stays as
    // long as cls_app_num says.
    for (const QString &sid : lesson.studentIds) {
        const QJsonObject s = studentById(sid);
        students.append(QJsonObject {{QStringLiteral("sid"), sid}, {QStringLiteral("nickname"), str(s, "nickname")},
            {QStringLiteral("skype"), str(s, "skype")}, {QStringLiteral("qq"), str(s, "qq")},
            {QStringLiteral("pic"), str(s, "avatar")}});
    }
    const bool upcoming = lesson.state == QLatin1String("upcoming");
    const bool completed = lesson.state == QLatin1String("completed");
    const bool heldWithoutLoop = completed && !lesson.loopData;
    // The keys handed out below run out one day after this moment, not one day after the request.
    const qint64 end = lesson.beginTime + qint64(m_classMinutes) * 60;
    // Cancelling closes two hours before the start.
    const bool canEnter = this->canEnter(lesson, nowSecs);
    // For a lesson at 10:00 the last moment is 7:59:59; at 8:00:00 sharp it is too late. The value
    // applies only when the lesson has no cancelState of its own.
    const bool canCancel = upcoming && nowSecs < lesson.beginTime - 2 * 60 * 60;
    const QString classId = lesson.id;
    // Picks the lesson's own text, or the fallback when that is empty. An explicit "0" is a text
    // and therefore stands.
    const auto given
        = [](const QString &value, const QString &otherwise) { return value.isEmpty() ? otherwise : value; };
    // A missed lesson gets empty replay, homework and report addresses, since those ask for
    // completed, but its cmc page does show, as that one is held back only while the lesson is
    // upcoming. With noTime just the displayed begin_time becomes "0"; entering and cancelling
    // still go by the real time.
    return QJsonObject {{QStringLiteral("id"), classId},
        {QStringLiteral("begin_time"), lesson.noTime ? QStringLiteral("0") : QString::number(lesson.beginTime)},
        {QStringLiteral("use_tool"), QStringLiteral("1")}, {QStringLiteral("status"), statusOf(lesson)},
        {QStringLiteral("free_try"), lesson.freeTry}, {QStringLiteral("cls_type"), QStringLiteral("1")},
        {QStringLiteral("type"), QStringLiteral("1")}, {QStringLiteral("cls_max_num"), QStringLiteral("4")},
        {QStringLiteral("cls_app_num"), QString::number(lesson.studentIds.size())},
        {QStringLiteral("has_play_back_video"),
            given(lesson.recording, completed ? QStringLiteral("1") : QStringLiteral("0"))},
        // Pages rather than video files, so the replay shows whatever codecs the web engine has.
        {QStringLiteral("play_back_url"), completed ? fileUrl(classId + "-replay.html") : QString()},
        {QStringLiteral("preview_url"), lesson.hasPreviewUrl ? lesson.previewUrl : fileUrl(classId + "-preview.html")},
        {QStringLiteral("preview_status"),
            given(lesson.previewStatus, completed ? QStringLiteral("1") : QStringLiteral("0"))},
        {QStringLiteral("micro_lesson_status"), given(lesson.microLessonStatus, QStringLiteral("0"))},
        {QStringLiteral("homework_url"), completed ? fileUrl(classId + "-homework.html") : QString()},
        {QStringLiteral("study_report_url"), completed ? fileUrl(classId + "-report.html") : QString()},
        {QStringLiteral("homework_status"), lesson.loopData ? lesson.homeworkStatus : QStringLiteral("0")},
        {QStringLiteral("cmc"), lesson.cmcPage.isEmpty() || upcoming ? QString() : fileUrl(lesson.cmcPage)},
        {QStringLiteral("can_enter_class"), canEnter},
        {QStringLiteral("can_cancel_class"), lesson.cancelState >= 0 ? lesson.cancelState : (canCancel ? 1 : 0)},
        {QStringLiteral("has_old_preview_sys"), lesson.oldPreviewSys},
        {QStringLiteral("lesson_final_state"), lesson.loopData ? lesson.loopDone : completed},
        {QStringLiteral("has_micro_lesson"),
            lesson.microLesson < 0 ? lesson.state != QLatin1String("upcoming") : lesson.microLesson == 1},
        {QStringLiteral("is_web_test"), false},
        {QStringLiteral("materials"), courseMaterial(material(lesson.materialId))},
        {QStringLiteral("teacher"),
            QJsonObject {{QStringLiteral("tid"), lesson.teacherId},
                {QStringLiteral("nickname"), str(teacher, "nickname")},
                {QStringLiteral("skype"), str(teacher, "skype")}, {QStringLiteral("qq"), str(teacher, "qq")},
                {QStringLiteral("pic"), str(teacher, "avatar")}, {QStringLiteral("is_tester"), QStringLiteral("0")},
                {QStringLiteral("catalog"), QStringLiteral("1")}}},
        {QStringLiteral("students"), students},
        {QStringLiteral("agorainfo"),
            QJsonObject {{QStringLiteral("class_key"), sampleKey(QStringLiteral("class"), classId, QString())},
                {QStringLiteral("media_key"), sampleKey(QStringLiteral("media"), classId, QString())},
                {QStringLiteral("expired_time"), int(end + kDay)}}},
        // A held lesson without loop data has its loop done (lesson_final_state): every step says so too,
        // else its card praises a finished loop beside steps marked not done.
        {QStringLiteral("lesson_state"),
            QJsonObject {{QStringLiteral("old_preview_status"), heldWithoutLoop || lesson.oldPreviewDone},
                {QStringLiteral("h5_preview_status"), heldWithoutLoop || lesson.h5PreviewDone},
                {QStringLiteral("micro_lesson_status"), heldWithoutLoop || lesson.microLessonDone},
                {QStringLiteral("watch_lesson_rec_video_status"), heldWithoutLoop || lesson.replayWatched},
                {QStringLiteral("homework_finish_status"), lesson.homeworkStatus == QLatin1String("finished")},
                {QStringLiteral("cmc_status"), heldWithoutLoop || lesson.cmcDone}}}};
}

// Keeps the order given, and uses one nowSecs for the whole list, so that two lessons at the same
// time cannot differ in whether they may be entered.
QJsonArray SampleData::bookedCourseDetails(const QList<Lesson> &lessons, qint64 nowSecs) const
{
    QJsonArray result;
    for (const Lesson &l : lessons)
        result.append(bookedCourseDetail(l, nowSecs));
    return result;
}

// Pages count from 1. The lessons have to come filtered and sorted, since the page is cut straight
// from the list. A page beyond the end has an empty result but still the right totals.
QJsonObject SampleData::classListPage(const QList<Lesson> &lessons, int page, qint64 nowSecs) const
{
    constexpr int kPageSize = kListPageSize;
    const int total = lessons.size();
    // Rounds up. Were the page size 10, 21 lessons would make (21 + 9) / 10 = 3 pages and 20
    // lessons 29 / 10 = 2. An empty list has 0 pages.
    const int totalPages = (total + kPageSize - 1) / kPageSize;
    // A page of 0 or below is taken as the first; otherwise the start index for mid() would be
    // negative.
    const int pageNo = qMax(1, page);
    return QJsonObject {
        {QStringLiteral("result"), bookedCourseDetails(lessons.mid((pageNo - 1) * kPageSize, kPageSize), nowSecs)},
        {QStringLiteral("total"), total}, {QStringLiteral("page"), pageNo}, {QStringLiteral("page_size"), kPageSize},
        {QStringLiteral("total_page"), totalPages}};
}

// The keys depend on the user as well as on the lesson, apart from a room pin, which is the same
// for the whole class. They are said to expire one day after the request.
QJsonObject SampleData::agoraInfo(const Lesson &lesson, const QString &userId, qint64 nowSecs) const
{
    // Empty for a lesson that has no pin set; the derived key then takes the place of media_key,
    // so the field is filled either way.
    const QString roomPin = m_mediaPins.value(lesson.id);
    QJsonObject info {{QStringLiteral("sig_key"), sampleKey(QStringLiteral("sig"), lesson.id, userId)},
        {QStringLiteral("media_key"),
            roomPin.isEmpty() ? sampleKey(QStringLiteral("media"), lesson.id, userId) : roomPin},
        {QStringLiteral("record_key"), sampleKey(QStringLiteral("record"), lesson.id, userId)},
        {QStringLiteral("rtm_token"), sampleKey(QStringLiteral("rtm"), lesson.id, userId)},
        {QStringLiteral("expired_time"), int(nowSecs + kDay)}};
    // Left out rather than sent empty when no media server is set.
    if (!m_mediaServer.isEmpty())
        info.insert(QStringLiteral("media_server"), m_mediaServer);
    return info;
}

// Lists the lessons written out in the data, in the order they were loaded, without the ones that
// generateLessons() made up.
QStringList SampleData::lessonIds() const
{
    QStringList ids;
    for (const Lesson &lesson : m_lessons) {
        if (!lesson.generated)
            ids << lesson.id;
    }
    return ids;
}

namespace {

// What the class information says of a student's last award in the class (empty texts for none).
QJsonObject lastAwardOf(const SampleData::Lesson &lesson, const QString &sid)
{
    // Without an award the student's id is left empty too, so the three fields are either filled
    // together or empty together. The time goes out as text.
    const auto award = lesson.lastAwards.constFind(sid);
    const bool has = award != lesson.lastAwards.constEnd();
    return QJsonObject {{QStringLiteral("sid"), has ? sid : QString()},
        {QStringLiteral("award_id"), has ? award->first : QString()},
        {QStringLiteral("award_time"), has ? QString::number(award->second) : QString()}};
}

} // namespace

// Answers for one user, though userId goes into nothing but the keys; the rest is the same for the
// whole class. Likes, awards and the commented mark are read from the Lesson passed in, so the
// caller has to pass the current record and not an older copy.
QJsonObject SampleData::classInfo(const Lesson &lesson, const QString &userId, double clientLocalTs, qint64 nowMs) const
{
    // The key expiry counts in seconds, while server_local_ts below stays in milliseconds.
    const qint64 nowSecs = nowMs / 1000;
    const QJsonObject teacher = teacherById(lesson.teacherId);
    QJsonArray students;
    for (const QString &sid : lesson.studentIds) {
        const QJsonObject s = studentById(sid);
        // demand_is_new comes from the student being in the map, not from the number: a demand_id
        // of 0 can stand for no demand or for a new one with that value.
        students.append(QJsonObject {{QStringLiteral("sid"), sid}, {QStringLiteral("nickname"), str(s, "nickname")},
            {QStringLiteral("like_num"), QString::number(lesson.likes.value(sid))},
            {QStringLiteral("pic"), avatarUrl(s)}, {QStringLiteral("age"), str(s, "age")},
            {QStringLiteral("grd_level"), str(s, "grd_level")},
            {QStringLiteral("lastAwardsInfo"), lastAwardOf(lesson, sid)}, {QStringLiteral("pen_color"), 4294901760.0},
            {QStringLiteral("palette_type"), 1},
            {QStringLiteral("proposals"), s.value(QStringLiteral("proposals")).toArray()},
            {QStringLiteral("demand_id"), lesson.newDemands.value(sid, 0)},
            {QStringLiteral("demand_is_new"), lesson.newDemands.contains(sid)}});
    }
    // The keys for the engine in use. The list below holds the same keys for two fixed kinds; as
    // agoraInfo() is called with the same arguments, the sets differ in rtc_sdk_type alone.
    QJsonObject chosen = agoraInfo(lesson, userId, nowSecs);
    chosen.insert(QStringLiteral("rtc_sdk_type"), m_engineKind);
    QJsonArray others;
    for (int kind : {1, 5}) {
        QJsonObject set = agoraInfo(lesson, userId, nowSecs);
        set.insert(QStringLiteral("rtc_sdk_type"), kind);
        others.append(set);
    }
    // The client's own timestamp is returned unchanged beside the server's time, so the client has
    // both in one answer. The PDF checksums within the material are those that fillChecksums()
    // stored. An empty service_uids list means that no sender is named to the client as the
    // service.
    return QJsonObject {{QStringLiteral("class_id"), lesson.id}, {QStringLiteral("room_id"), lesson.id},
        {QStringLiteral("begin_time"), QString::number(lesson.beginTime)},
        {QStringLiteral("class_time"), m_classMinutes}, {QStringLiteral("free_try"), lesson.freeTry},
        {QStringLiteral("cls_type"), QStringLiteral("1")}, {QStringLiteral("type"), QStringLiteral("1")},
        {QStringLiteral("status"), statusOf(lesson)}, {QStringLiteral("cls_max_num"), QStringLiteral("4")},
        {QStringLiteral("cls_app_num"), QString::number(lesson.studentIds.size())},
        {QStringLiteral("tch_plan_url"), fileUrl(lesson.id + "-plan.html")},
        // An empty address hides the after-class test button.
        {QStringLiteral("cmc"), fileUrl(lesson.cmcPage)},
        // A material with an H5 package makes an H5 class; the others run on their PDF.
        {QStringLiteral("material"), classMaterial(material(lesson.materialId))},
        {QStringLiteral("teacher"),
            QJsonObject {{QStringLiteral("tid"), lesson.teacherId},
                {QStringLiteral("nickname"), str(teacher, "nickname")}, {QStringLiteral("pic"), avatarUrl(teacher)},
                {QStringLiteral("pen_color"), teacher.value(QStringLiteral("pen_color")).toDouble()}}},
        {QStringLiteral("students"), students}, {QStringLiteral("rtc_sdk_info_list"), others},
        {QStringLiteral("agorainfo"), agoraInfo(lesson, userId, nowSecs)}, {QStringLiteral("rtc_sdk_info"), chosen},
        {QStringLiteral("cs_ts"),
            QJsonObject {{QStringLiteral("client_local_ts"), clientLocalTs},
                {QStringLiteral("server_local_ts"), double(nowMs)}, {QStringLiteral("server_delay"), 0.0}}},
        {QStringLiteral("app_config"),
            QJsonObject {{QStringLiteral("fps"), 15}, {QStringLiteral("video_play_mode"), 1}}},
        {QStringLiteral("is_commented"), lesson.commented}, {QStringLiteral("apply_sdk"), m_engineKind},
        {QStringLiteral("real_begin_time"), 0},
        // The service's sender id: its kick-outs, engine switches and notices are obeyed in class.
        {QStringLiteral("service_uids"), m_serviceUidNamed ? QJsonArray {serviceUid()} : QJsonArray()}};
}

// The shorter teacher's view of a class: it carries no keys and only a few fields of the material.
// The times and status are texts here, as in classInfo(), whereas teacherCourse() sends them as
// numbers.
QJsonObject SampleData::teacherClassDetail(const Lesson &lesson) const
{
    const QJsonObject m = material(lesson.materialId);
    const QJsonObject teacher = teacherById(lesson.teacherId);
    QJsonArray students;
    for (const QString &sid : lesson.studentIds) {
        const QJsonObject s = studentById(sid);
        students.append(QJsonObject {{QStringLiteral("sid"), sid}, {QStringLiteral("nickname"), str(s, "nickname")},
            {QStringLiteral("like_num"), QString::number(lesson.likes.value(sid))},
            {QStringLiteral("pic"), str(s, "avatar")}, {QStringLiteral("age"), str(s, "age")},
            {QStringLiteral("grd_level"), str(s, "grd_level")}});
    }
    // The resource list is taken out of a full teacherCourse() answer, so both answers name the
    // same files with the same types and checksums. A change to the list there shows here as well.
    return QJsonObject {{QStringLiteral("class_id"), lesson.id}, {QStringLiteral("room_id"), lesson.id},
        {QStringLiteral("begin_time"), QString::number(lesson.beginTime)},
        {QStringLiteral("class_time"), m_classMinutes}, {QStringLiteral("pub_cls_id"), lesson.pubClsId},
        {QStringLiteral("free_try"), lesson.freeTry}, {QStringLiteral("cls_type"), QStringLiteral("1")},
        {QStringLiteral("type"), QStringLiteral("1")}, {QStringLiteral("status"), statusOf(lesson)},
        {QStringLiteral("cls_max_num"), QStringLiteral("4")},
        {QStringLiteral("cls_app_num"), QString::number(lesson.studentIds.size())},
        {QStringLiteral("tch_plan_url"), fileUrl(lesson.id + "-plan.html")},
        {QStringLiteral("material"),
            QJsonObject {{QStringLiteral("mid"), str(m, "mid")}, {QStringLiteral("mainurl"), fileUrl(str(m, "pdf"))},
                {QStringLiteral("backurl"), fileUrl(str(m, "pdf"))},
                {QStringLiteral("tch_mainurl"), fileUrl(str(m, "pdf_tch"))},
                {QStringLiteral("tch_backurl"), fileUrl(str(m, "pdf_tch"))},
                {QStringLiteral("pic"), fileUrl(str(m, "mid") + ".png")}, {QStringLiteral("level"), str(m, "level")}}},
        {QStringLiteral("teacher"),
            QJsonObject {
                {QStringLiteral("tid"), lesson.teacherId}, {QStringLiteral("nickname"), str(teacher, "nickname")}}},
        {QStringLiteral("students"), students},
        {QStringLiteral("resource"), teacherCourse(lesson).value(QStringLiteral("resource"))},
        {QStringLiteral("use_tool"), lesson.useTool}};
}

// Sends begin_time, status and the resource mid as numbers, while other answers give them as
// texts; statusOf() returns a text, hence the conversion. A status in the data that is no number
// would come out as 0.
QJsonObject SampleData::teacherCourse(const Lesson &lesson) const
{
    const QJsonObject m = material(lesson.materialId);
    const QJsonObject teacher = teacherById(lesson.teacherId);
    QJsonArray students;
    for (const QString &sid : lesson.studentIds) {
        const QJsonObject s = studentById(sid);
        students.append(QJsonObject {{QStringLiteral("id"), sid}, {QStringLiteral("nickname"), str(s, "nickname")},
            {QStringLiteral("email"), str(s, "email")}, {QStringLiteral("gender"), str(s, "gender")},
            {QStringLiteral("age"), str(s, "age")},
            {QStringLiteral("avatar"),
                str(s, "avatar_picture").isEmpty() ? str(s, "avatar") : fileUrl(str(s, "avatar_picture"))},
            {QStringLiteral("grd_level"), str(s, "grd_level")},
            {QStringLiteral("proposals"), s.value(QStringLiteral("proposals")).toArray()},
            {QStringLiteral("demand_id"), lesson.newDemands.value(sid, 0)},
            {QStringLiteral("demand_is_new"), lesson.newDemands.contains(sid)}});
    }
    QJsonArray resource;
    // A mid that is no number becomes 0 in the resources, while the material object below keeps
    // the text as it is.
    const int mid = str(m, "mid").toInt();
    // The type tells the entries apart: 1 is the teacher's PDF, 2 a voice clip, 3 a video. The PDF
    // comes first and is added without a condition, so the list has at least one entry even when
    // the material is unknown.
    resource.append(QJsonObject {{QStringLiteral("mid"), mid}, {QStringLiteral("name"), str(m, "mname")},
        {QStringLiteral("type"), 1}, {QStringLiteral("path"), fileUrl(str(m, "pdf_tch"))},
        {QStringLiteral("voice"), QString()}, {QStringLiteral("md5"), str(m, "tch_md5")}});
    for (const QJsonValue &v : m.value(QStringLiteral("voices")).toArray()) {
        const QJsonObject voice = v.toObject();
        // The checksum is empty for a voice that the data gives none; see fillChecksums() for the
        // "auto" mark.
        resource.append(QJsonObject {{QStringLiteral("mid"), mid}, {QStringLiteral("name"), str(voice, "name")},
            {QStringLiteral("type"), 2}, {QStringLiteral("path"), fileUrl(str(voice, "voice"))},
            {QStringLiteral("voice"), QString()}, {QStringLiteral("md5"), str(voice, "voice_md5")}});
    }
    for (const QJsonValue &v : m.value(QStringLiteral("videos")).toArray()) {
        const QJsonObject video = v.toObject();
        // A video can have a sound file of its own, which goes into "voice"; its checksum is left
        // empty.
        resource.append(QJsonObject {{QStringLiteral("mid"), mid}, {QStringLiteral("name"), str(video, "name")},
            {QStringLiteral("type"), 3}, {QStringLiteral("path"), fileUrl(str(video, "video"))},
            {QStringLiteral("voice"), fileUrl(str(video, "voice"))}, {QStringLiteral("md5"), QString()}});
    }
    // Counts the same arrays that the loops above walk through, so count_voice and count_video
    // agree with the entries of type 2 and 3 in the resource list.
    const auto count = [&m](const char *key) { return m.value(QLatin1String(key)).toArray().size(); };
    return QJsonObject {{QStringLiteral("id"), lesson.id}, {QStringLiteral("begin_time"), int(lesson.beginTime)},
        {QStringLiteral("class_time"), m_classMinutes}, {QStringLiteral("status"), statusOf(lesson).toInt()},
        {QStringLiteral("use_tool"), lesson.useTool}, {QStringLiteral("free_try"), lesson.freeTry},
        {QStringLiteral("zoom_id"), lesson.zoomId}, {QStringLiteral("version"), lesson.version},
        {QStringLiteral("platform"), lesson.platform},
        {QStringLiteral("teacher"),
            QJsonObject {{QStringLiteral("id"), lesson.teacherId},
                {QStringLiteral("nickname"), str(teacher, "nickname")},
                {QStringLiteral("email"), str(teacher, "email")}, {QStringLiteral("skype"), str(teacher, "skype")},
                {QStringLiteral("qq"), str(teacher, "qq")}, {QStringLiteral("avatar"), str(teacher, "avatar")},
                {QStringLiteral("tx_identifier"), str(teacher, "tx_identifier")}}},
        {QStringLiteral("material"),
            QJsonObject {{QStringLiteral("id"), str(m, "mid")}, {QStringLiteral("cid"), lesson.id},
                {QStringLiteral("course_name"), str(m, "cname")}, {QStringLiteral("course_ename"), str(m, "ename")},
                {QStringLiteral("stype"), str(m, "stype")}, {QStringLiteral("pdf"), fileUrl(str(m, "pdf"))},
                {QStringLiteral("stu_back_pdf"), fileUrl(str(m, "pdf"))},
                {QStringLiteral("pdf_tch"), fileUrl(str(m, "pdf_tch"))},
                {QStringLiteral("tea_back_pdf"), fileUrl(str(m, "pdf_tch"))},
                {QStringLiteral("stype_cname"), str(m, "stype_cname")},
                {QStringLiteral("stype_ename"), str(m, "stype_ename")}, {QStringLiteral("cname"), str(m, "cname")},
                {QStringLiteral("ename"), str(m, "ename")}, {QStringLiteral("md5"), str(m, "pdf_md5")},
                {QStringLiteral("pic"), fileUrl(str(m, "mid") + ".png")}, {QStringLiteral("count_pdf"), 1},
                {QStringLiteral("count_voice"), count("voices")}, {QStringLiteral("count_video"), count("videos")}}},
        {QStringLiteral("student"), students}, {QStringLiteral("resource"), resource}};
}

// Built from the material's videos, so lessons on the same material show the same micro lesson.
// generateLessons() looks at this very array before it offers a micro lesson, and so a generated
// lesson that has one does not end up with an empty video_list.
QJsonObject SampleData::microLesson(const Lesson &lesson) const
{
    const QJsonObject m = material(lesson.materialId);
    QJsonArray videos;
    for (const QJsonValue &v : m.value(QStringLiteral("videos")).toArray()) {
        const QJsonObject video = v.toObject();
        videos.append(QJsonObject {{QStringLiteral("poster"), fileUrl(str(video, "pic"))},
            {QStringLiteral("source_url"), fileUrl(str(video, "video"))}});
    }
    return QJsonObject {{QStringLiteral("title"), str(m, "mname")}, {QStringLiteral("mid_name"), str(m, "ename")},
        {QStringLiteral("description"), QStringLiteral("A short lesson to watch again.")},
        {QStringLiteral("video_list"), videos}};
}

// Kept with the material, so it applies to each lesson that uses it. Empty when the material says
// nothing of the kind.
QString SampleData::microLessonWithheld(const Lesson &lesson) const
{
    return str(material(lesson.materialId), "micro_lesson_withheld");
}

QJsonObject SampleData::oldPreviewMaterials(const QString &mid) const
{
    // The old-format learning material: an overview, the teaching PDF, the class PDF, voice clips and videos, each
    // left empty where the material has none (the window then drops that tab).
    const QJsonObject preview = material(mid).value(QStringLiteral("old_preview")).toObject();
    // The data holds plain names here, but the client gets objects with a "voice" key, the same
    // shape as the other voice lists.
    QJsonArray voices;
    for (const QJsonValue &v : preview.value(QStringLiteral("voices")).toArray())
        voices.append(QJsonObject {{QStringLiteral("voice"), fileUrl(v.toString())}});
    QJsonArray videos;
    for (const QJsonValue &v : preview.value(QStringLiteral("videos")).toArray()) {
        videos.append(QJsonObject {{QStringLiteral("video"), fileUrl(str(v.toObject(), "video"))},
            {QStringLiteral("pic"), fileUrl(str(v.toObject(), "pic"))}});
    }
    // A missing key gives an empty array, so the three lists are there in the answer even for an
    // unknown mid, which is itself sent back as asked.
    const auto list = [&preview](const char *key) { return preview.value(QLatin1String(key)).toArray(); };
    return QJsonObject {
        {QStringLiteral("preview_goal"),
            QJsonObject {{QStringLiteral("mid"), mid}, {QStringLiteral("vocabulary"), list("vocabulary")},
                {QStringLiteral("sentence"), list("sentence")}, {QStringLiteral("tips"), list("tips")}}},
        {QStringLiteral("prev_mdl"), fileUrl(str(preview, "prev_mdl"))},
        {QStringLiteral("prev_bdl"), fileUrl(str(preview, "prev_bdl"))},
        {QStringLiteral("mainurl"), fileUrl(str(preview, "mainurl"))},
        {QStringLiteral("backurl"), fileUrl(str(preview, "backurl"))}, {QStringLiteral("voices"), voices},
        {QStringLiteral("videos"), videos}};
}

// Takes the keys as one comma-separated text. With "a" and "c" known, "a, b,,c" gives these two:
// the empty piece is skipped, the space is trimmed and "b" is left out.
QJsonObject SampleData::configByKeys(const QString &keys) const
{
    QJsonObject result;
    for (const QString &key : keys.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString k = key.trimmed();
        // An unknown key is missing from the answer instead of being null, so the client can tell
        // it from a key whose value is empty.
        if (m_configByKey.contains(k))
            result.insert(k, m_configByKey.value(k));
    }
    return result;
}
