// What one class hears for its boards: the class session makes it beside its outbox and hands it to the
// board and the courseware view, which connect to it and never to the dispatcher. It relays the
// dispatcher's drawing, page, trigger and cancel messages while a class is open, in the order the
// dispatcher hands them over; a view made outside a class is given none and hears nothing.
#pragma once

#include "protocol/ClassCancelHint.h"
#include "protocol/ClassClickElement.h"
#include "protocol/DrawUnitData.h"
#include "protocol/DrawUnitEntity.h"
#include "protocol/ErasureData.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/WBTextData.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class SendAndReceiveMsg;

class ClassInbox : public QObject
{
    Q_OBJECT
public:
    struct Source
    {
        // Read when the inbox listens: a test may make the dispatcher anew while a class lives.
        std::function<SendAndReceiveMsg *()> dispatcher;
        // The open class's id; empty before a class is opened and once it is left.
        std::function<QString()> classId;
    };

    explicit ClassInbox(Source source, QObject *parent = nullptr);
    ~ClassInbox() override;

    QString classId() const { return m_source.classId ? m_source.classId() : QString(); }
    // Whether a class is open: nothing is relayed before it opens or after it is left.
    bool isOpen() const { return !classId().isEmpty(); }
    // Hears the dispatcher the source gives now, once per dispatcher: a dispatcher made anew is heard from the
    // next call on. The session calls it as the class opens and each view as it connects.
    void listen();

signals:
    void drawReceived(const ImMsgInfo &info, const DrawUnitData &data); // 300
    void turnToPageReceived(const ImMsgInfo &info, const TurnToPageData &data); // 301
    void erasureReceived(const ImMsgInfo &info, const ErasureData &data); // 303
    void textReceived(const ImMsgInfo &info, const WBTextData &data); // 304
    void newDrawReceived(const ImMsgInfo &info, const DrawUnitEntity &data); // 305
    void undoDrawReceived(const ImMsgInfo &info, const UndoDrawData &data); // 306
    void classCancelReceived(const ImMsgInfo &info, const ClassCancelHint &data); // 631
    void clickElementReceived(const ImMsgInfo &info, const ClassClickElement &data); // 702

private:
    template<typename Payload>
    void relay(SendAndReceiveMsg *dispatcher, void (SendAndReceiveMsg::*from)(const ImMsgInfo &, const Payload &),
        void (ClassInbox::*to)(const ImMsgInfo &, const Payload &));
    void stopListening();

    Source m_source;
    QPointer<SendAndReceiveMsg> m_heard;
    QVector<QMetaObject::Connection> m_connections;
};
