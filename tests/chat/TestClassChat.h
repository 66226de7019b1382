// A class chat over the program's dispatcher, made as the class session makes it, for the chat widgets' tests:
// the open class, the roster and the sender are the test's.
#pragma once

#include "chat/ClassChat.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"

#include <QString>

#include <functional>

namespace pelto::test {

// The chat tests' class: the teacher Ms Olsen (30001), the students Mia (20001) and Leo (20002), in that order.
inline void addSampleMembers(UserList &users)
{
    const struct
    {
        const char *name;
        const char *uid;
        int type;
    } members[] {{"Ms Olsen", "30001", UserList::kTeacherType}, {"Mia", "20001", UserList::kStudentType},
        {"Leo", "20002", UserList::kStudentType}};
    for (const auto &entry : members) {
        Utility::UserInfo member;
        member.name = QString::fromUtf8(entry.name);
        member.uid = QString::fromUtf8(entry.uid);
        member.type = entry.type;
        users.append(member);
    }
}

class TestClassChat
{
public:
    // sender: the user every message goes out as; the signed-in user when not given.
    TestClassChat(
        const QString &classId, ClassChat::Side side, UserList *roster,
        std::function<QString()> sender = [] { return GlobalCurrentUser::uid(); })
        : classId(classId)
        , roster(roster)
        , outbox({[] { return SendAndReceiveMsg::instance(); }, [this] { return this->classId; }, std::move(sender)})
        , chat(outbox, side, [this] { return this->roster; })
    {
        chat.connectMessages();
    }

    // No class open yet (empty) or another one opened.
    QString classId;
    UserList *roster = nullptr;
    ClassOutbox outbox;
    ClassChat chat;
};

} // namespace pelto::test
