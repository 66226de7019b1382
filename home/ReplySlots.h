// One call for the usual wiring of a network reply (an API call or a download): its start, finish, success and
// failure each go to the receiver's slot of that step.
#pragma once

#include <QObject>
#include <QPointer>

template<typename Holder, typename Receiver, typename Start, typename Finish, typename Success, typename Failure>
void connectReply(
    Holder *holder, Receiver *receiver, Start onStart, Finish onFinish, Success onSuccess, Failure onFailure)
{
    QObject::connect(holder, &Holder::signal_onStart, receiver, onStart);
    QObject::connect(holder, &Holder::signal_onFinish, receiver, onFinish);
    QObject::connect(holder, &Holder::signal_onSuccess, receiver, onSuccess);
    QObject::connect(holder, &Holder::signal_onFailure, receiver, onFailure);
}

template<typename Holder, typename Receiver, typename Start, typename Finish, typename Success, typename Failure>
void connectReply(const QPointer<Holder> &holder, Receiver *receiver, Start onStart, Finish onFinish, Success onSuccess,
    Failure onFailure)
{
    connectReply(holder.data(), receiver, onStart, onFinish, onSuccess, onFailure);
}
