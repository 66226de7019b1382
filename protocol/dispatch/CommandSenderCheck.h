// Decides whether a received command may act: teacher commands only from the class's teacher, service commands
// never from a student of the class, and no command that names another class than the current one.
#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

class CommandSenderCheck
{
public:
    enum class Group
    {
        None, // presence, whiteboard, chat, reports: anyone may send them
        Teacher, // steer the class: only the current class's teacher
        Service, // remote console and service: the teacher or someone outside the class, never a student
    };

    // The group of a message type; 501 is a teacher command for its operations 1 to 5 only.
    static Group groupOf(int type, const QJsonObject &data);
    // The key under which a type carries its class id.
    static QString classIdKey(int type);

    void setClass(const QString &classId, const QString &teacherUid, const QStringList &memberUids);
    void clear();
    bool hasClass() const { return m_hasClass; }

    // True when the command may act; otherwise why not, in reason.
    bool allows(int type, const QJsonObject &data, const QString &sender, QString *reason) const;

private:
    bool m_hasClass = false;
    QString m_classId;
    QString m_teacherUid;
    QSet<QString> m_members;
};
