// One call for the usual wiring of a network reply (an API call or a download): its start, finish, success and
// failure each go to the receiver's slot of that step. disconnectReply undoes just those four, for a holder
// that carries other answers too; dropReply and holdReply replace a request still running.
#pragma once

#include <QObject>
#include <QPointer>

// Hands each of the holder's four step signals with the receiver's slot for it to op.
template<typename Holder, typename Start, typename Finish, typename Success, typename Failure, typename Op>
void forEachReplyStep(Start onStart, Finish onFinish, Success onSuccess, Failure onFailure, Op op)
{
    op(&Holder::signal_onStart, onStart);
    op(&Holder::signal_onFinish, onFinish);
    op(&Holder::signal_onSuccess, onSuccess);
    op(&Holder::signal_onFailure, onFailure);
}

template<typename Holder, typename Receiver, typename Start, typename Finish, typename Success, typename Failure>
void connectReply(
    Holder *holder, Receiver *receiver, Start onStart, Finish onFinish, Success onSuccess, Failure onFailure)
{
    forEachReplyStep<Holder>(onStart, onFinish, onSuccess, onFailure,
        [&](auto signal, auto slot) { QObject::connect(holder, signal, receiver, slot); });
}

template<typename Holder, typename Receiver, typename Start, typename Finish, typename Success, typename Failure>
void connectReply(const QPointer<Holder> &holder, Receiver *receiver, Start onStart, Finish onFinish, Success onSuccess,
    Failure onFailure)
{
    connectReply(holder.data(), receiver, onStart, onFinish, onSuccess, onFailure);
}

template<typename Holder, typename Receiver, typename Start, typename Finish, typename Success, typename Failure>
void disconnectReply(
    Holder *holder, Receiver *receiver, Start onStart, Finish onFinish, Success onSuccess, Failure onFailure)
{
    forEachReplyStep<Holder>(onStart, onFinish, onSuccess, onFailure,
        [&](auto signal, auto slot) { QObject::disconnect(holder, signal, receiver, slot); });
}

// Drops the request held: its answer no longer reaches receiver, and it is aborted and deleted.
template<typename Holder> void dropReply(QPointer<Holder> &held, QObject *receiver)
{
    if (!held)
        return;
    held->disconnect(receiver);
    held->abort();
    held->deleteLater();
    held = nullptr;
}

// A newer request takes the place of the one held, which is dropped; the new one deletes itself when done.
template<typename Holder> void holdReply(QPointer<Holder> &held, Holder *reply, QObject *receiver)
{
    dropReply(held, receiver);
    held = reply;
    held->setAutoDelete(true);
}
