/*
 * Turns one whole frame of the local channel into a call of the function registered for its
 * command. parsePacket() decodes the frame, handle() looks the command up in the table the
 * constructor fills, and the handler reads the payload as a string map. A false from any of these
 * steps goes back to the caller.
 */
#include "daemon/CLocalCmdHandler.h"

#include "core/LocalCmdFrame.h"
#include "core/LogMask.h"
#include "daemon/CUploadLogThread.h"
#include "daemon/WatchedProcessName.h"

CLocalCmdHandler::CLocalCmdHandler()
{
    // A new command needs an entry here, or handle() refuses it.
    m_handlers.insert(LocalCmdFrame::kUploadLog, &CLocalCmdHandler::onUploadRequest);
    m_handlers.insert(LocalCmdFrame::kSetProcessName, &CLocalCmdHandler::onSetProcessName);
}

bool CLocalCmdHandler::parsePacket(const QByteArray &frame)
{
    Packet packet;
    if (!LocalCmdFrame::decode(frame, &packet.command, &packet.payload))
        return false;
    return handle(packet);
}

bool CLocalCmdHandler::handle(const Packet &packet)
{
    // Looking up with operator[] would insert an empty function for an unknown command, and
    // calling that throws.
    const auto it = m_handlers.constFind(packet.command);
    if (it == m_handlers.constEnd())
        return false;
    return (*it)(packet);
}

bool CLocalCmdHandler::onSetProcessName(const Packet &packet)
{
    if (packet.payload.isEmpty())
        return false;
    const StringMap map = LocalCmdFrame::decodeStringMap(packet.payload);
    const QString name = map.value(QStringLiteral("quilloraName"));
    qDebug("\n##Set quillora process name: %s ##", name.toLocal8Bit().constData());
    setWatchedProcessName(name);
    return true;
}

bool CLocalCmdHandler::onUploadRequest(const Packet &packet)
{
    if (packet.payload.isEmpty())
        return false;
    const StringMap map = LocalCmdFrame::decodeStringMap(packet.payload);
    // A key the map lacks leaves its field empty, and the request is still queued.
    upload_log_param param;
    param.logDirPath = map.value(QStringLiteral("logDirPath"));
    param.curLogFileName = map.value(QStringLiteral("curLogFileName"));
    param.curActionLogFileName = map.value(QStringLiteral("curActionLogFileName"));
    param.appVersion = map.value(QStringLiteral("appVersion"));
    param.possibleId = map.value(QStringLiteral("possibleId"));
    param.uId = map.value(QStringLiteral("uId"));
    param.baseUrl = map.value(QStringLiteral("baseUrl"));
    param.logSrc = map.value(QStringLiteral("logSrc"));
    param.curDottingLogFileName = map.value(QStringLiteral("curDottingLogFileName"));

    qInfo("\n##new upload request arrived.##");
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        // Both texts go in with one arg() call, so a "%2" inside a received key is not replaced by
        // the value.
        const QString line = maskSecrets(QStringLiteral("%1 -> %2").arg(it.key(), it.value()));
        qInfo("%s", qUtf8Printable(line));
    }
    qInfo("##add upload request to queue.##\n");
    // True from here on means queued, not uploaded.
    CUploadLogThread::instance()->enqueue(param);
    return true;
}
