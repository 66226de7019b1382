/*
 * Sorts a message into a group by its type number, then compares its sender with the ids held for
 * the running class. setClass fills in the class's ids and clear drops them, while those from
 * setServiceSenders outlast both. allows reads this state without changing it: ungrouped types
 * pass at once, then the class id is compared, then the teacher, the members and the service ids,
 * in that order.
 */
#include "protocol/dispatch/CommandSenderCheck.h"

#include "core/RecordReaders.h"

namespace {

int intValue(const QJsonValue &value)
{
    int number = 0;
    RecordReaders::readValue(value, number);
    return number;
}

QString textValue(const QJsonValue &value)
{
    QString text;
    RecordReaders::readValue(value, text);
    return text;
}

} // namespace

CommandSenderCheck::Group CommandSenderCheck::groupOf(int type, const QJsonObject &data)
{
    switch (type) {
    case 401:
    case 402:
    case 403:
    case 404:
    case 405:
    case 410:
    case 411:
        return Group::Teacher;
    case 501: {
        // 6 is a student's readiness report, which any member sends.
        const int operation = intValue(data.value(QLatin1String("type")));
        // Operation 5 gives Teacher while 6 gives None, and None passes allows without a look at
        // the sender.
        return operation >= 1 && operation <= 5 ? Group::Teacher : Group::None;
    }
    case 130:
    case 601:
    case 602:
    case 603:
    case 605:
    case 606:
    case 631:
    case 677:
    case 682:
        return Group::Service;
    default:
        return Group::None;
    }
}

QString CommandSenderCheck::classIdKey(int type)
{
    switch (type) {
    case 3:
    case 130:
    case 411:
    case 630:
    case 631:
    case 682:
    case 683:
    case 684:
        return QStringLiteral("class_id");
    default:
        return QStringLiteral("classid");
    }
}

void CommandSenderCheck::setClass(
    const QString &classId, const QString &teacherUid, const QStringList &memberUids, const QStringList &serviceUids)
{
    m_hasClass = true;
    m_classId = classId;
    m_teacherUid = teacherUid;
    // The old members are replaced, not merged, so a change of class needs no clear in between.
    m_members = QSet<QString>(memberUids.cbegin(), memberUids.cend());
    m_classServiceSenders.clear();
    // Empty ids are left out: one alone would make the set non-empty and switch on the filter in
    // allows.
    for (const QString &uid : serviceUids) {
        if (!uid.isEmpty())
            m_classServiceSenders.insert(uid);
    }
}

void CommandSenderCheck::setServiceSenders(const QStringList &serviceUids)
{
    m_serviceSenders.clear();
    for (const QString &uid : serviceUids) {
        if (!uid.isEmpty())
            m_serviceSenders.insert(uid);
    }
}

void CommandSenderCheck::clear()
{
    m_hasClass = false;
    m_classId.clear();
    m_teacherUid.clear();
    m_members.clear();
    m_classServiceSenders.clear();
}

bool CommandSenderCheck::allows(int type, const QJsonObject &data, const QString &sender, QString *reason) const
{
    const Group group = groupOf(type, data);
    if (group == Group::None)
        return true;

    if (m_hasClass) {
        // The de-duplication memory outlives a class: a late command of the last class must not act on this one.
        const QString classId = textValue(data.value(classIdKey(type)));
        // A command that carries no class id passes here and is judged by its sender alone.
        if (!classId.isEmpty() && classId != m_classId) {
            *reason = QStringLiteral("names another class");
            return false;
        }
    }
    // Without the empty test, a class set with an empty teacher id would take a nameless sender
    // for its teacher.
    const bool isTeacher = m_hasClass && !sender.isEmpty() && sender == m_teacherUid;
    if (group == Group::Teacher) {
        if (isTeacher)
            return true;
        *reason = m_hasClass ? QStringLiteral("not the class's teacher") : QStringLiteral("no class is running");
        return false;
    }
    // Asked before the members, so a teacher who is also listed as a member is not refused as a
    // student.
    if (isTeacher)
        return true;
    if (m_members.contains(sender)) {
        *reason = QStringLiteral("a student of the class");
        return false;
    }
    // Configured ids only narrow who the service is; without a class there is no "outside", so they decide.
    const bool named = m_serviceSenders.contains(sender) || m_classServiceSenders.contains(sender);
    const bool filtered = !m_serviceSenders.isEmpty() || !m_classServiceSenders.isEmpty();
    // In a class with no ids configured, filtered is false and an outsider passes; with one id
    // configured, only that id does.
    if (sender.isEmpty() || (!m_hasClass && !named) || (filtered && !named)) {
        *reason = QStringLiteral("not a service sender");
        return false;
    }
    return true;
}
