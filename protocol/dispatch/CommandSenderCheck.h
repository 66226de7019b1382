// Decides whether a received command may act: teacher commands only from the class's teacher, service commands
// only from the teacher or a sender outside the class, and no command that names another class than the current
// one. The broker proves who a sender is (a member cannot sign as another id); configured service ids, when there
// are any, narrow the service's senders further.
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
        Service, // remote console and service: the class's teacher or a sender who is no member of it
    };

    // The group of a message type; 501 is a teacher command for its operations 1 to 5 only.
    static Group groupOf(int type, const QJsonObject &data);
    // The key under which a type carries its class id.
    static QString classIdKey(int type);

    // serviceUids: the service sender ids the class information names, beside the program's own; with none
    // anywhere, any sender outside the class is the service.
    void setClass(const QString &classId, const QString &teacherUid, const QStringList &memberUids,
        const QStringList &serviceUids = QStringList());
    void clear();
    // The service sender ids of every class (the built-in settings).
    void setServiceSenders(const QStringList &serviceUids);
    bool hasClass() const { return m_hasClass; }

    // True when the command may act; otherwise why not, in reason.
    bool allows(int type, const QJsonObject &data, const QString &sender, QString *reason) const;

private:
    bool m_hasClass = false;
    QString m_classId;
    QString m_teacherUid;
    QSet<QString> m_members;
    QSet<QString> m_classServiceSenders;
    QSet<QString> m_serviceSenders;
};
