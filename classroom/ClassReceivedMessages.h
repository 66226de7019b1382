// The class window's side of the received encouragement, the protocol version of every message and the
// message warning, and the praise count and animation of one member; a helper owned by the class window.
#pragma once

#include "protocol/EncourageMessage.h"
#include "protocol/ImMsgInfo.h"
#include "session/UserList.h"

#include <QPointer>

class ClassWidget;
class PraiseEffectsWidget;

class ClassReceivedMessages
{
public:
    explicit ClassReceivedMessages(ClassWidget &window);
    ~ClassReceivedMessages();

    void encourage(const ImMsgInfo &info, const EncourageMessage &data);
    void protocolVersion(const ImMsgInfo &info, int version);
    void messageWarn();
    void hideMessageWidget();
    // Count plus one on the roster and the tile; one praise animation at a time, later praises count only.
    void setAndShowPraiseNum(const Utility::UserInfo &member);

    bool isPraiseAnimating() const { return !m_praise.isNull(); }

private:
    ClassWidget &m_window;
    QPointer<PraiseEffectsWidget> m_praise;
};
