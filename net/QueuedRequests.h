// The step shared by the owners that work through a list one request at a time: from a finished request to the
// next.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtDebug>

// Takes the first item off the queue and lets the finished request's holder go once its own signal has returned;
// the owner then starts the request of the next item.
template<typename Item, typename Holder>
void finishFirstRequest(QList<Item> &queue, QPointer<Holder> &holder, QObject *owner)
{
    if (!queue.isEmpty()) {
        qInfo("remove first item after download successful");
        queue.removeFirst();
    }
    if (holder) {
        holder->disconnect(owner);
        holder->deleteLater();
        holder = nullptr;
    }
}
