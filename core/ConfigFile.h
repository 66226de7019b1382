// The per-user settings store: what the program remembers between runs, scoped to one install root.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// Groups and keys kept in the store ("" is the top level).
namespace ConfigKeys {
inline const QString kGroupUser = QStringLiteral("user");
inline const QString kPossibleId = QStringLiteral("possible_id");
// The login record (JSON) of the login windows, in group "user".
inline const QString kLoginRecord = QStringLiteral("login");
// The remembered password digest of a role, where no secret store answers.
inline const QString kLoginDigestTeacher = QStringLiteral("login_digest_teacher");
inline const QString kLoginDigestStudent = QStringLiteral("login_digest_student");
inline const QString kGroupSessId = QStringLiteral("sessid");
inline const QString kPhpSessId = QStringLiteral("phpsessid");
inline const QString kMqttAddr = QStringLiteral("key9_mqtt_addr");
inline const QString kGroupDevice = QStringLiteral("device");
inline const QString kFirstUse = QStringLiteral("first_use");
inline const QString kCourseNoviceGuid = QStringLiteral("course_novice_guid");
inline const QString kMinorNoviceGuid = QStringLiteral("minor_novice_guid");
inline const QString kGroupTeacherEnlargeVideo = QStringLiteral("teacherenlargevdieo");
inline const QString kTeacherFirstEnlargeVideo = QStringLiteral("teacher_first_enlarge_video10");
inline const QString kGroupHelpdesk = QStringLiteral("helpdesk");
inline const QString kLatestMsgTime = QStringLiteral("latest_msg_time");
inline const QString kGroupCourseMaterial = QStringLiteral("coursematerial");
inline const QString kCourseOverview = QStringLiteral("course_overview");
inline const QString kTeachingMaterial = QStringLiteral("teaching_material");
inline const QString kAudioContent = QStringLiteral("audio_content");
inline const QString kVideoContent = QStringLiteral("video_content");
inline const QString kOldPreviewGuid = QStringLiteral("old_preview_guid");
} // namespace ConfigKeys

class ConfigFile
{
public:
    static void setValue(const QString &key, const QVariant &value, const QString &group = QString());
    static QVariant getValue(
        const QString &key, const QVariant &defaultValue = QVariant(), const QString &group = QString());
    static void removeValue(const QString &key, const QString &group = QString());

    static QString possibleId();
    static void setPossibleId(const QString &id);

    // The store of the given install root (the running program's by default). Every access
    // opens it, touches one key and closes it again.
    static std::unique_ptr<QSettings> openStore(const QString &installRoot = QString());
    // The application name under which an install root's settings are kept: its absolute path,
    // encoded so that it makes one file name.
    static QString scopeName(const QString &installRoot);
    // The settings file of an install root.
    static QString storeFilePath(const QString &installRoot = QString());
    // Restricts a store's file to its owner after a write.
    static void restrictToOwner(QSettings &store);
};
