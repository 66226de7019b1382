/*
 * Records Qt messages through one static handler that walks a chain of live captures, from
 * s_current outwards along m_outer. Captures must be destroyed in reverse order of creation, since
 * each destructor restores the handler and capture it found.
 */
#include "tests/support/MessageCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace pelto::test {

namespace {
// Guards s_current, the chain and the message lists, as messages may come from several threads.
QMutex s_mutex;
MessageCapture *s_current = nullptr;
} // namespace

MessageCapture::MessageCapture()
{
    QMutexLocker lock(&s_mutex);
    m_outer = s_current;
    s_current = this;
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    QMutexLocker lock(&s_mutex);
    qInstallMessageHandler(m_previous);
    s_current = m_outer;
}

void MessageCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    QtMessageHandler previous = nullptr;
    {
        QMutexLocker lock(&s_mutex);
        // Nested captures all see the message; only the outermost one passes it on.
        for (MessageCapture *c = s_current; c; c = c->m_outer) {
            c->m_messages.append({type, msg});
            // Ends as the outermost capture's handler; an inner one's m_previous is this function
            // itself and would recurse.
            previous = c->m_previous;
        }
    }
    // Called unlocked: the mutex is not recursive, and that handler may use a capture.
    if (previous)
        previous(type, context, msg);
}

QStringList MessageCapture::messages() const
{
    QMutexLocker lock(&s_mutex);
    QStringList list;
    for (const auto &m : m_messages)
        list << m.second;
    return list;
}

QStringList MessageCapture::messages(QtMsgType type) const
{
    QMutexLocker lock(&s_mutex);
    QStringList list;
    for (const auto &m : m_messages) {
        if (m.first == type)
            list << m.second;
    }
    return list;
}

QString MessageCapture::text() const
{
    return messages().join(QLatin1Char('\n'));
}

bool MessageCapture::contains(const QString &part) const
{
    // Searches the joined text, so "a\nb" matches two successive messages "a" and "b".
    return text().contains(part);
}

bool MessageCapture::hasMessage(QtMsgType type, const QString &text) const
{
    return messages(type).contains(text);
}

void MessageCapture::clear()
{
    QMutexLocker lock(&s_mutex);
    m_messages.clear();
}

} // namespace pelto::test
