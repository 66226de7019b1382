/*
 * Sits in Qt's message chain and counts the messages whose text matches a fixed list of
 * programming errors, then hands each message to the handler installed before it.
 */
#include "tests/support/WarningGuard.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstdio>

namespace pelto::test {

namespace {

// Atomic because Qt calls the handler on whichever thread logged the message.
std::atomic<int> s_count {0};
QtMessageHandler s_previous = nullptr;

bool alwaysABug(const QString &msg)
{
    static const char *const kPatterns[] = {
        "No such signal",
        "No such slot",
        "No such method",
        "No matching signal for",
        "Cannot queue arguments of type",
        "Cannot create children for a parent that is in a different thread",
        "Timers cannot be",
        "QObject::connect: invalid nullptr parameter",
    };
    for (const char *p : kPatterns) {
        if (msg.contains(QLatin1String(p)))
            return true;
    }
    return false;
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // Debug and info output is not counted, even when it quotes one of the patterns.
    if (type != QtDebugMsg && type != QtInfoMsg && alwaysABug(msg)) {
        ++s_count;
        std::fprintf(stderr, "WarningGuard: %s\n", qPrintable(msg));
    }
    if (s_previous)
        s_previous(type, context, msg);
}

} // namespace

void WarningGuard::install()
{
    // To be called once: a second call would store handler as its own predecessor, and it would
    // then call itself.
    s_previous = qInstallMessageHandler(handler);
}

int WarningGuard::count()
{
    return s_count.load();
}

} // namespace pelto::test
