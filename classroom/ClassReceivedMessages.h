// The class's side of the received encouragement, the protocol version of every message and the message
// warning; a part of the class session.
#pragma once

#include "protocol/EncourageMessage.h"
#include "protocol/ImMsgInfo.h"
#include "session/UserList.h"

#include <QPointer>

class ClassSession;

class ClassReceivedMessages
{
public:
    explicit ClassReceivedMessages(ClassSession &session);
    ~ClassReceivedMessages();

    void encourage(const ImMsgInfo &info, const EncourageMessage &data);
    void protocolVersion(const ImMsgInfo &info, int version);
    void messageWarn();

private:
    ClassSession &m_session;
};
