// The broker plugin's reader against the client's: whatever the plugin passes as the writer's own message, the
// client reads as the writer's, or not at all; on the heartbeat topic the same holds for the data's user_id, which
// the plugin checks too.
#include "protocol/ImMsg.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/brokerplugin/sender_rules.h"

#include <QJsonObject>

namespace {

const char kWriter[] = "20001";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (pelto::fuzz::initOnce(), true);
    Q_UNUSED(ready)

    const bool passes
        = pelto_check_write("tp/pelto/signal/channel/1/message", data, size, false, kWriter) == PELTO_SENDER_OK;
    const bool beatPasses
        = pelto_check_write("tp/pelto/signal/user/heartbeat", data, size, false, kWriter) == PELTO_SENDER_OK;
    if (beatPasses && !passes)
        pelto::fuzz::fail("a heartbeat passes whose sender does not");
    if (!passes)
        return 0;

    // As the client reads an arrival: the payload's bytes as UTF-8, then its envelope.
    const ImMsgParsing::ParsedMsg parsed = ImMsgParsing::parseMsg(QString::fromUtf8(pelto::fuzz::bytesOf(data, size)));
    if (parsed.error != 0)
        return 0;
    if (parsed.header.sender != QLatin1String(kWriter))
        pelto::fuzz::fail("the plugin passes a sender the client reads as another");
    if (beatPasses && !parsed.stroke
        && parsed.object.value(QLatin1String("data")).toObject().value(QLatin1String("user_id")).toString()
            != QLatin1String(kWriter))
        pelto::fuzz::fail("the plugin passes a heartbeat whose user_id the client reads as another");
    return 0;
}
