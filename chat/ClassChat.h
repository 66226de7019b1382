// The class's chat without its widgets: what the class says in it (phrases, texts, pictures, helpdesk notices),
// what this user says and how each own line's send went. The class session makes it; the chat widgets draw its
// lines and ask it to send.
#pragma once

#include "core/LogSummary.h"
#include "protocol/ChatMessage.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ImageMessage.h"
#include "protocol/TextMessage.h"
#include "protocol/VistrelHelpdeskEntity.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class ClassOutbox;
class UserList;
struct HelpdeskTeacherEntiry;

// One line of the class's chat, received or the user's own.
struct ClassChatLine
{
    enum Kind : int
    {
        Phrase, // a preset phrase between the teacher and one student (3)
        Text, // a free text to the class (1)
        Picture, // a picture to the class (2)
        HelpdeskNotice, // the monitoring service's word on a helpdesk request (677)
    };
    enum State : int
    {
        Received,
        Sending,
        Sent,
        Failed,
    };

    Kind kind = Phrase;
    State state = Received;
    ImMsgInfo info; // a received line's envelope
    QString msgId; // an own line's message, under which its send result comes
    QString shown; // an own line's text as its row shows it; an own picture's local file
    ChatMessage phrase;
    TextMessage text;
    ImageMessage picture;
    VistrelHelpdeskEntity notice;

    bool isOwn() const { return state != Received; }
};

class ClassChat : public QObject
{
    Q_OBJECT
public:
    // The side decides the own lines' language: a student reads Chinese, a teacher English.
    enum class Side
    {
        Student,
        Teacher,
    };
    // Lines kept; the oldest go first, so a flood cannot grow the chat without bound.
    static constexpr int kMaxLines = 300;

    // The outbox (the open class, the sender, the dispatcher) outlives the chat; the roster is read at each use.
    ClassChat(const ClassOutbox &outbox, Side side, std::function<UserList *()> roster, QObject *parent = nullptr);
    ~ClassChat() override;

    bool isStudent() const { return m_side == Side::Student; }
    QString classId() const;
    QString ownUid() const;
    const QVector<ClassChatLine> &lines() const { return m_lines; }

    // The dispatcher's chat messages and send results, once; the class window calls it from its init.
    void connectMessages();

    // ---- What arrives (the dispatcher's messages come here) ----
    // A phrase of the open class for this user from a member of the class; others are dropped.
    void receivePhrase(const ImMsgInfo &info, const ChatMessage &message);
    // A text or picture of the open class.
    void receiveText(const ImMsgInfo &info, const TextMessage &message);
    void receivePicture(const ImMsgInfo &info, const ImageMessage &message);
    void receiveHelpdeskNotice(const ImMsgInfo &info, const VistrelHelpdeskEntity &notice);

    // ---- What the user says: each adds the own line and returns the id its send result comes under ----
    // A phrase to message.to_user; shown is the phrase as the user's row shows it.
    QString sendPhrase(const ChatMessage &message, const QString &shown);
    // The "OK" answer to a member's phrase, in the side's language in the own row.
    QString sendOkReply(const QString &classId, const QString &toUid);
    QString sendText(const TextMessage &message);
    // The picture uploaded from localFile, which the own row shows.
    QString sendPicture(const ImageMessage &message, const QString &localFile);
    // A failed own line sent again; false when the dispatcher no longer has it.
    bool resend(const QString &msgId);
    // A helpdesk report to the service; the MQTT send token, -1 when refused.
    int sendHelpdeskReport(const HelpdeskTeacherEntiry &report);

signals:
    void lineAdded(const ClassChatLine &line);
    // An own line's send went (Sent), failed (Failed, with the transport's code) or was sent again (Sending).
    void sendStateChanged(const QString &msgId, int state, int code);

private:
    void onSendError(const QString &msgId, int code);
    void onSendSuccess(const QString &msgId);
    // Whether a received chat message belongs to the open class; names the drop when not.
    bool isOfOpenClass(const ImMsgInfo &info, const QString &classId, int type);
    QString addOwnLine(ClassChatLine line, const QString &msgId);
    void addLine(const ClassChatLine &line);
    void setState(const QString &msgId, ClassChatLine::State state, int code = 0);

    const ClassOutbox &m_outbox;
    Side m_side;
    std::function<UserList *()> m_roster;
    QVector<ClassChatLine> m_lines;
    // Ids of the own lines, newest last: only their results concern the chat; bounded like the lines.
    QStringList m_ownIds;
    // A flood of dropped lines from one sender writes a few a second and a count.
    LogSummary m_droppedLog {QStringLiteral("newchat dropped phrases"), QtWarningMsg};
    bool m_connected = false;
};
