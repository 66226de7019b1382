// The class window's side of the received encouragement, the protocol version of every message and the
// message warning; a part of the class controller.
#pragma once

#include "protocol/EncourageMessage.h"
#include "protocol/ImMsgInfo.h"
#include "session/UserList.h"

#include <QPointer>

class ClassWidget;

class ClassReceivedMessages
{
public:
    explicit ClassReceivedMessages(ClassWidget &window);
    ~ClassReceivedMessages();

    void encourage(const ImMsgInfo &info, const EncourageMessage &data);
    void protocolVersion(const ImMsgInfo &info, int version);
    void messageWarn();
    void hideMessageWidget();

private:
    ClassWidget &m_window;
};
