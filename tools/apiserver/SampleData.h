// The local API server's invented people, materials and lessons, and the answer payloads made from them.
#pragma once

#include <QHash>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

// Lesson times are fixed once, relative to the moment the data is loaded, so every answer of one
// run agrees with every other.
class SampleData
{
public:
    struct Lesson
    {
        QString id;
        qint64 beginTime = 0; // epoch seconds
        QString state; // "upcoming", "completed" or "missed"
        QString materialId;
        QString teacherId;
        QStringList studentIds;
        QString freeTry;
        bool cancelled = false;
        bool commented = false;
        // Teacher schedule: an explicit status ("" derives it from the state), the public class,
        // where the class runs (2 this client, 1 an outside meeting with its id) and the client version.
        QString status;
        QString pubClsId = QStringLiteral("0");
        int useTool = 2;
        QString zoomId;
        int version = 1;
        // A version-2 class: 1 the installed next-generation client, 2 its web classroom.
        int platform = 1;
        // Each student's last award in this class: award id and epoch seconds.
        QHash<QString, QPair<QString, qint64>> lastAwards;
        // Each student's praises in this class, as the student's program reports them.
        QHash<QString, int> likes;
        // Lesson-card fields; empty (or -1) takes the value the state gives. A preview URL given as ""
        // stays empty; "no_time" sends begin_time "0" (a missed lesson without a make-up time).
        QString recording;
        int microLesson = -1;
        bool hasPreviewUrl = false;
        QString previewUrl;
        QString previewStatus;
        QString microLessonStatus;
        bool noTime = false;
        // Students whose family left a demand the teacher has not read yet: student id to demand id.
        QHash<QString, int> newDemands;
        // Made from the counts of "generated_lessons": a long history, never a class to enter.
        bool generated = false;
        // Upcoming-card fields: a fixed cancel state (-1 derives it from the time), the learning-material
        // step, the steps already done (old preview, H5 preview, micro class) and whether the home page
        // lists the lesson among the test lessons instead of the booked ones.
        int cancelState = -1;
        bool oldPreviewSys = false;
        bool oldPreviewDone = false;
        bool h5PreviewDone = false;
        bool microLessonDone = false;
        bool testLesson = false;
        // The after-class test page (a file of this server); empty: the class has none.
        QString cmcPage;
        // The learning loop of a held lesson, when the data gives one: the exercise's state ("notSend",
        // "unFinish", "finished"), the recording watched, the after-class test passed and the whole loop done.
        // Without loop data a held lesson keeps the states its list state gives.
        bool loopData = false;
        QString homeworkStatus;
        bool replayWatched = false;
        bool cmcDone = false;
        bool loopDone = false;
    };

    // Reads the data file; false with a reason when it is unreadable or lacks a part.
    bool load(const QByteArray &json, qint64 nowSecs, QString *error);

    QString smsCode() const { return m_smsCode; }
    int engineKind() const { return m_engineKind; }
    // The engine kind class information hands out (1, 4 or 5), over the data file's.
    void setEngineKind(int kind) { m_engineKind = kind; }
    int classMinutes() const { return m_classMinutes; }
    // The media server the class information names, and the pin of each class's room there, which
    // every member of the class gets as its media key.
    void setMediaRooms(const QString &serverUrl, const QHash<QString, QString> &pinByClass)
    {
        m_mediaServer = serverUrl;
        m_mediaPins = pinByClass;
    }
    // The lessons of the data file, without the generated history.
    QStringList lessonIds() const;

    // Users are the data file's objects; an empty object when there is none.
    QJsonObject studentByName(const QString &userName) const;
    QJsonObject studentById(const QString &id) const;
    QJsonObject studentByMobile(const QString &mobile) const;
    QJsonObject teacherByName(const QString &userName) const;
    QJsonObject teacherById(const QString &id) const;
    // A new student made by registration, or a changed password; kept for this run only.
    void addStudent(const QJsonObject &student);
    void setStudentPasswordHash(const QString &id, const QString &passwordMd5);

    Lesson *lesson(const QString &id);
    // Lessons of the user (student or teacher id) in this state, by begin time (completed and missed: latest first).
    QList<Lesson> lessonsOf(const QString &userId, const QString &state) const;
    QList<Lesson> lessonsBetween(const QString &userId, qint64 from, qint64 to) const;
    // The door opens half an hour before the start and closes at the end.
    bool canEnter(const Lesson &lesson, qint64 nowSecs) const;

    // The "data" of the login and student info answers.
    QJsonObject studentLoginData(const QJsonObject &student, const QStringList &mqttList) const;
    QJsonObject teacherLoginData(const QJsonObject &teacher, const QStringList &mqttList) const;

    // Payloads shaped by the program's record readers.
    QJsonObject bookedCourseDetail(const Lesson &lesson, qint64 nowSecs) const;
    QJsonArray bookedCourseDetails(const QList<Lesson> &lessons, qint64 nowSecs) const;
    // Pages of kListPageSize lessons: the schedule window counts a page after a tab switch as that many.
    static constexpr int kListPageSize = 20;
    QJsonObject classListPage(const QList<Lesson> &lessons, int page, qint64 nowSecs) const;
    QJsonObject classInfo(const Lesson &lesson, const QString &userId, double clientLocalTs, qint64 nowMs) const;
    // The sender id of the service's own messages (kick-outs, engine switches, notices), as the class
    // information names it.
    static QString serviceUid() { return QStringLiteral("800001"); }
    // Whether the class information names serviceUid() as the class's service sender (the default); without
    // it, as a deployment that configures none, the members take service commands from any sender outside the
    // class.
    void setServiceUidNamed(bool named) { m_serviceUidNamed = named; }
    QJsonObject agoraInfo(const Lesson &lesson, const QString &userId, qint64 nowSecs) const;
    QJsonObject teacherClassDetail(const Lesson &lesson) const;
    QJsonObject teacherCourse(const Lesson &lesson) const;
    QJsonObject microLesson(const Lesson &lesson) const;
    // The message of a material whose micro lesson is not open yet; empty when it is.
    QString microLessonWithheld(const Lesson &lesson) const;
    QJsonObject oldPreviewMaterials(const QString &mid) const;

    QJsonObject appConfig() const { return m_appConfig; }
    // The settings asked for by a comma-separated key list; unknown keys are left out.
    QJsonObject configByKeys(const QString &keys) const;
    QJsonArray helpdesk() const { return m_helpdesk; }
    QString webUrl() const { return m_webUrl; }
    // The H5 content pages, as addresses of this server's own pages.
    QJsonObject assistModules() const;
    // The home page background of a student: "is_day" and the picture's address in "pc" (empty when the
    // student has none, so the program's own day and night pictures show).
    QJsonObject appBackground(const QString &userId) const;
    QString fileUrl(const QString &name) const;
    // The served picture of a student or teacher record when it has one, else its "avatar" address.
    QString avatarUrl(const QJsonObject &person) const;

    // Served files: a "file_base" starting with "/" is a path on this server, whose address is given here.
    void setServerBase(const QString &baseUrl) { m_serverBase = baseUrl; }
    // The path prefix of the served files ("/materials/"); empty when the files live elsewhere.
    QString filePathPrefix() const;
    // Every file name the data refers to.
    QSet<QString> fileNames() const;
    // Writes the MD5 of each named file into the data's checksum fields.
    void fillChecksums(const std::function<QString(const QString &)> &md5Of);

private:
    // Appends the lessons "generated_lessons" asks for; false with a reason when an entry is unusable.
    bool generateLessons(const QJsonValue &entries, qint64 anchor, QString *error);
    // Sets the loop of a generated lesson from its place in the list, so the list shows every state.
    static void varyLoop(Lesson &lesson, int index);

public:
    // Records a step of a lesson's loop (the event types of the lesson cards); true when the whole loop
    // is done after it.
    bool recordLoopStep(Lesson &lesson, int type);
    static bool isLoopDone(const Lesson &lesson);

private:
    QJsonObject material(const QString &mid) const;
    QJsonObject courseMaterial(const QJsonObject &material) const;
    QJsonObject classMaterial(const QJsonObject &material) const;
    QJsonArray fileList(const QJsonArray &items, const QStringList &fileKeys) const;

    QString m_smsCode;
    int m_engineKind = 1;
    bool m_serviceUidNamed = true;
    QString m_mediaServer;
    QHash<QString, QString> m_mediaPins;
    int m_classMinutes = 25;
    QList<QJsonObject> m_students;
    QList<QJsonObject> m_teachers;
    QList<QJsonObject> m_materials;
    QList<Lesson> m_lessons;
    QJsonObject m_appConfig;
    QJsonObject m_configByKey;
    QJsonArray m_helpdesk;
    QString m_webUrl;
    QJsonObject m_assistModules;
    QJsonObject m_appBackgrounds;
    QString m_fileBase;
    QString m_serverBase;
};
