#include "chat/ClassChat.h"

#include "core/LogMask.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "protocol/dispatch/ClassOutbox.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/UserList.h"

#include <QtDebug>

namespace {

// What a log line shows of a class id from the wire: a member may write one of any length.
constexpr int kLoggedClassIdChars = 64;

} // namespace

ClassChat::ClassChat(const ClassOutbox &outbox, Side side, std::function<UserList *()> roster, QObject *parent)
    : QObject(parent)
    , m_outbox(outbox)
    , m_side(side)
    , m_roster(std::move(roster))
{ }

ClassChat::~ClassChat() = default;

QString ClassChat::classId() const
{
    return m_outbox.classId();
}

QString ClassChat::ownUid() const
{
    return m_outbox.sender();
}

void ClassChat::connectMessages()
{
    if (m_connected)
        return;
    m_connected = true;
    SendAndReceiveMsg *dispatcher = m_outbox.dispatcher();
    connect(dispatcher, &SendAndReceiveMsg::signal_receiveChatMsg, this, &ClassChat::receivePhrase);
    connect(dispatcher, &SendAndReceiveMsg::signal_receiveTextMsg, this, &ClassChat::receiveText);
    connect(dispatcher, &SendAndReceiveMsg::signal_receiveImageMsg, this, &ClassChat::receivePicture);
    connect(dispatcher, &SendAndReceiveMsg::signal_receiveVistrelHelpdeskMsg, this, &ClassChat::receiveHelpdeskNotice);
    connect(dispatcher, &SendAndReceiveMsg::signal_onMessageSendError, this, &ClassChat::onSendError);
    connect(dispatcher, &SendAndReceiveMsg::signal_onMessageSendSuccess, this, &ClassChat::onSendSuccess);
}

// ---- receiving ----

bool ClassChat::isOfOpenClass(const ImMsgInfo &info, const QString &classId, int type)
{
    // Nothing shows before a class is open; a line naming another class (a late one of the last class, a member
    // of two classes) is not this class's.
    const QString open = m_outbox.classId();
    if (!open.isEmpty() && (classId.isEmpty() || classId == open))
        return true;
    if (m_droppedLog.admit(QString::number(type), info.uid))
        qWarning().noquote() << QStringLiteral("newchat: line of class %1 dropped in class %2, type:%3, sender:%4")
                                    .arg(maskedExcerpt(classId, kLoggedClassIdChars), open)
                                    .arg(type)
                                    .arg(info.uid);
    return false;
}

void ClassChat::receivePhrase(const ImMsgInfo &info, const ChatMessage &message)
{
    // A student sees only the lines addressed to her; the others are dropped without a word.
    if (isStudent() && message.to_user != ownUid())
        return;
    if (!isOfOpenClass(info, message.class_id, MessageType::Chat))
        return;
    UserList *roster = m_roster ? m_roster() : nullptr;
    if (roster == nullptr) {
        qCritical() << "newchat userList is null.";
        return;
    }
    Utility::UserInfo sender;
    // A line from someone outside the class would get a row and an "OK" reply to a stranger: dropped.
    if (!roster->getUserByUid(info.uid, sender)) {
        if (m_droppedLog.admit(QStringLiteral("3"), info.uid))
            qWarning().noquote()
                << QStringLiteral("newchat: phrase from a non-member dropped, sender:%1").arg(info.uid);
        return;
    }
    ClassChatLine line;
    line.kind = ClassChatLine::Phrase;
    line.info = info;
    line.phrase = message;
    addLine(line);
}

void ClassChat::receiveText(const ImMsgInfo &info, const TextMessage &message)
{
    if (!isOfOpenClass(info, message.classid, MessageType::Text))
        return;
    ClassChatLine line;
    line.kind = ClassChatLine::Text;
    line.info = info;
    line.text = message;
    addLine(line);
}

void ClassChat::receivePicture(const ImMsgInfo &info, const ImageMessage &message)
{
    if (!isOfOpenClass(info, message.classid, MessageType::Picture))
        return;
    ClassChatLine line;
    line.kind = ClassChatLine::Picture;
    line.info = info;
    line.picture = message;
    addLine(line);
}

void ClassChat::receiveHelpdeskNotice(const ImMsgInfo &info, const VistrelHelpdeskEntity &notice)
{
    // The service's notice may be about any lesson of this user: it names the lesson itself.
    ClassChatLine line;
    line.kind = ClassChatLine::HelpdeskNotice;
    line.info = info;
    line.notice = notice;
    addLine(line);
}

void ClassChat::addLine(const ClassChatLine &line)
{
    while (m_lines.size() >= kMaxLines)
        m_lines.removeFirst();
    m_lines.append(line);
    emit lineAdded(line);
}

// ---- sending ----

QString ClassChat::addOwnLine(ClassChatLine line, const QString &msgId)
{
    line.state = ClassChatLine::Sending;
    line.msgId = msgId;
    line.info.uid = ownUid();
    while (m_ownIds.size() >= kMaxLines)
        m_ownIds.removeFirst();
    m_ownIds.append(msgId);
    addLine(line);
    return msgId;
}

QString ClassChat::sendPhrase(const ChatMessage &message, const QString &shown)
{
    ClassChatLine line;
    line.kind = ClassChatLine::Phrase;
    line.phrase = message;
    line.shown = shown;
    return addOwnLine(line, m_outbox.trackedToMember(message.to_user, message, MessageType::Chat));
}

QString ClassChat::sendOkReply(const QString &classId, const QString &toUid)
{
    const ChatMessage reply = ChatMessage::okReply(classId, toUid);
    return sendPhrase(reply, isStudent() ? reply.content_cn : reply.content_en);
}

QString ClassChat::sendText(const TextMessage &message)
{
    ClassChatLine line;
    line.kind = ClassChatLine::Text;
    line.text = message;
    line.shown = message.content;
    return addOwnLine(line, m_outbox.trackedToClass(message, MessageType::Text));
}

QString ClassChat::sendPicture(const ImageMessage &message, const QString &localFile)
{
    ClassChatLine line;
    line.kind = ClassChatLine::Picture;
    line.picture = message;
    line.shown = localFile;
    return addOwnLine(line, m_outbox.trackedToClass(message, MessageType::Picture));
}

bool ClassChat::resend(const QString &msgId)
{
    if (msgId.isEmpty() || !m_ownIds.contains(msgId))
        return false;
    const bool resent = m_outbox.resendTracked(msgId);
    // The row turns back to sending either way; a message the dispatcher no longer keeps stays unsent.
    setState(msgId, ClassChatLine::Sending);
    return resent;
}

int ClassChat::sendHelpdeskReport(const HelpdeskTeacherEntiry &report)
{
    return m_outbox.toServer(report, MessageType::HelpdeskTeacher);
}

void ClassChat::onSendError(const QString &msgId, int code)
{
    setState(msgId, ClassChatLine::Failed, code);
}

void ClassChat::onSendSuccess(const QString &msgId)
{
    setState(msgId, ClassChatLine::Sent);
}

void ClassChat::setState(const QString &msgId, ClassChatLine::State state, int code)
{
    // Results of other tracked messages (the class entry's, ...) are not the chat's.
    if (msgId.isEmpty() || !m_ownIds.contains(msgId))
        return;
    for (ClassChatLine &line : m_lines) {
        if (line.msgId == msgId)
            line.state = state;
    }
    emit sendStateChanged(msgId, state, code);
}
