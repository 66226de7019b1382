// The command table of the local channel: splits a frame and runs the handler of its command.
#pragma once

#include <QByteArray>
#include <QMap>

#include <functional>

// What the frame reader hands to a handler.
struct Packet
{
    quint32 command = 0;
    QByteArray payload;
};

// Holds no state besides its table, so one may be built for every frame.
class CLocalCmdHandler
{
public:
    CLocalCmdHandler();
    virtual ~CLocalCmdHandler() = default;

    // Checks one whole frame, splits it and handles it.
    bool parsePacket(const QByteArray &frame);
    // False for a command that is not in the table; else the handler's result.
    virtual bool handle(const Packet &packet);

    // Command 2: the process to watch.
    static bool onSetProcessName(const Packet &packet);
    // Command 1: queues one upload request.
    static bool onUploadRequest(const Packet &packet);

private:
    QMap<quint32, std::function<bool(const Packet &)>> m_handlers;
};
