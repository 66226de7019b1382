// A frame of the local command channel as the helper daemon reads it: the header split, the
// command table and the string map of the payload.
#include "core/LocalCmdFrame.h"
#include "daemon/CLocalCmdHandler.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The real table without the handlers' effects: an upload request would send the logs to the
// address in the payload, and the watched process name is process-wide.
class ReadingHandler final : public CLocalCmdHandler
{
public:
    bool handle(const Packet &packet) override
    {
        if (packet.command != LocalCmdFrame::kUploadLog && packet.command != LocalCmdFrame::kSetProcessName)
            return false;
        const StringMap map = LocalCmdFrame::decodeStringMap(packet.payload);
        // What the peer would have written for this map must read back as the same map.
        if (LocalCmdFrame::decodeStringMap(LocalCmdFrame::encodeStringMap(map)) != map)
            pelto::fuzz::fail("string map does not survive a round trip");
        return !map.isEmpty();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pelto::fuzz::initOnce();
    const QByteArray frame = pelto::fuzz::bytesOf(data, size);

    LocalCmdFrame::peekLength(frame);
    ReadingHandler handler;
    handler.parsePacket(frame);
    // The payload reader on its own, as if the whole input were a payload.
    LocalCmdFrame::decodeStringMap(frame);
    return 0;
}
