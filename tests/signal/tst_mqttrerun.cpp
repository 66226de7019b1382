// The start-up of the program runs again in the same process after its application object ended: arrivals are
// handed on in the new run too, also when the last turn of the old run was posted after its event loop returned.
#include "signal/MqttArrivalTurns.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    int handled = 0;
    std::unique_ptr<MqttArrivalTurns> turns;
    const QString text = QStringLiteral("{\"type\":3,\"sender\":\"7\"}");
    {
        QCoreApplication app(argc, argv);
        turns = std::make_unique<MqttArrivalTurns>(10, 100000, 5, [&](const MqttInbox::Arrival &) { ++handled; });
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        // The library's thread delivers one more message while the run shuts down: its turn is posted, never run.
        turns->push(QStringLiteral("t"), text);
    }
    if (handled != 0) {
        std::fprintf(stderr, "FAIL: an arrival was handed on after the run ended\n");
        return 1;
    }
    {
        QCoreApplication app(argc, argv);
        turns->push(QStringLiteral("t"), text);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (handled == 2)
                app.quit();
        });
        poll.start(10);
        QTimer::singleShot(10000, &app, &QCoreApplication::quit);
        app.exec();
        turns.reset();
    }
    if (handled != 2) {
        std::fprintf(stderr, "FAIL: %d of 2 arrivals handed on in the second run\n", handled);
        return 1;
    }
    std::printf("PASS: both arrivals handed on in the second run\n");
    return 0;
}
