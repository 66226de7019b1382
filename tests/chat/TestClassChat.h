// A class chat over the program's dispatcher, made as the class session makes it, for the chat widgets' tests:
// the open class, the roster and the sender are the test's.
#pragma once

#include "chat/ClassChat.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"

#include <QString>

#include <functional>

namespace pelto::test {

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

    // The class left (empty) or another one opened.
    QString classId;
    UserList *roster = nullptr;
    ClassOutbox outbox;
    ClassChat chat;
};

} // namespace pelto::test
