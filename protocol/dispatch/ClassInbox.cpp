/*
 * Repeats the dispatcher's signals as the inbox's own while a class is open. listen asks the
 * source for the dispatcher and has relay make one connection per message kind; stopListening cuts
 * them, and m_heard remembers which dispatcher they belong to.
 */
#include "protocol/dispatch/ClassInbox.h"

#include "protocol/dispatch/SendAndReceiveMsg.h"

ClassInbox::ClassInbox(Source source, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
{ }

ClassInbox::~ClassInbox()
{
    stopListening();
}

template<typename Payload>
void ClassInbox::relay(SendAndReceiveMsg *dispatcher,
    void (SendAndReceiveMsg::*from)(const ImMsgInfo &, const Payload &),
    void (ClassInbox::*to)(const ImMsgInfo &, const Payload &))
{
    // Direct: each message reaches the views while the dispatcher hands it over, before the next one.
    m_connections.append(connect(
        dispatcher, from, this,
        [this, to](const ImMsgInfo &info, const Payload &payload) {
            // Tested at each delivery, not when connecting, so listen may run before the class
            // opens and leaving the class silences the relay without disconnecting.
            if (isOpen())
                emit(this->*to)(info, payload);
        },
        Qt::DirectConnection));
}

void ClassInbox::listen()
{
    SendAndReceiveMsg *dispatcher = m_source.dispatcher ? m_source.dispatcher() : nullptr;
    // Repeated calls must not connect twice, or the views would get each message twice. m_heard is
    // a QPointer and turns null when its dispatcher dies, so a new one at the same address is
    // still connected.
    if (dispatcher != nullptr && dispatcher == m_heard)
        return;
    // Runs before the null test, so losing the dispatcher also drops the old connections.
    stopListening();
    if (dispatcher == nullptr)
        return;
    m_heard = dispatcher;
    using D = SendAndReceiveMsg;
    relay(dispatcher, &D::signal_receiveDrawMsg, &ClassInbox::drawReceived);
    relay(dispatcher, &D::signal_receiveTurnToPageMsg, &ClassInbox::turnToPageReceived);
    relay(dispatcher, &D::signal_receiveErasureMsg, &ClassInbox::erasureReceived);
    relay(dispatcher, &D::signal_receiveWBTextMsg, &ClassInbox::textReceived);
    relay(dispatcher, &D::signal_receiveNewDrawMsg, &ClassInbox::newDrawReceived);
    relay(dispatcher, &D::signal_receiveUndoDrawMsg, &ClassInbox::undoDrawReceived);
    relay(dispatcher, &D::signal_receiveClassCancelMsg, &ClassInbox::classCancelReceived);
    relay(dispatcher, &D::signal_receiveClickElementMsg, &ClassInbox::clickElementReceived);
}

void ClassInbox::stopListening()
{
    // A dispatcher already gone took its connections with it.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_heard = nullptr;
}
