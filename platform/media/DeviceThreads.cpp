/*
 * Keeps a list of watched threads and ends those still in it when the application object goes.
 */
#include "platform/media/DeviceThreads.h"

#include <QCoreApplication>
#include <QList>
#include <QThread>

namespace devicethreads {
namespace {

QList<QThread *> &running()
{
    static QList<QThread *> threads;
    return threads;
}

void endAll()
{
    while (!running().isEmpty())
        end(running().constFirst());
}

} // namespace

void track(QThread *thread)
{
    static const bool cleanUpAdded = [] {
        qAddPostRoutine(endAll);
        return true;
    }();
    Q_UNUSED(cleanUpAdded)
    running().append(thread);
}

void end(QThread *thread)
{
    // Removal comes first; endAll loops until the list is empty.
    running().removeAll(thread);
    thread->quit();
    thread->wait();
}

} // namespace devicethreads
