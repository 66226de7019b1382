// A received classroom message: the envelope read, de-duplication, the sender check and the typed
// signal with its payload record, as any transport hands it to the dispatcher.
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/StrokeCodec.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/StudentCurrentUser.h"
#include "tests/fuzz/DroppingTransports.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

// Stands in for the class window, the whiteboard and the chat: records every signal with its
// arguments, which copies each payload record through its metatype as a queued connection would.
struct Receivers
{
    explicit Receivers(SendAndReceiveMsg *hub)
    {
        const QMetaObject *meta = hub->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(hub, method));
        }
    }
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

void setUp()
{
    pelto::fuzz::initOnce();
    registerProtocolMetaTypes();
    StudentUserInfo me;
    me.id = QStringLiteral("42");
    StudentCurrentUser::instance()->setUserInfo(me);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (setUp(), true);
    Q_UNUSED(ready)

    // A fresh dispatcher per input, so that no input depends on the uuids seen before it.
    SendAndReceiveMsg *hub = SendAndReceiveMsg::instance();
    hub->setTransportsForTesting(std::make_unique<pelto::fuzz::DroppingTransports>());
    hub->setClassMembers(QStringLiteral("880021"), QStringLiteral("7"),
        {QStringLiteral("7"), QStringLiteral("42"), QStringLiteral("8")});
    {
        Receivers receivers(hub);
        const QString text = QString::fromUtf8(pelto::fuzz::bytesOf(data, size));
        hub->receiveMsg(text);
        // The same text again must be dropped as a duplicate or handled the same way; either
        // way it must not fault.
        hub->receiveMsg(text);
        // What the whiteboard does with a received stroke: its points and colour unpacked.
        const int strokeType = qMetaTypeId<DrawUnitEntity>();
        for (const auto &spy : receivers.spies) {
            for (const QList<QVariant> &args : *spy) {
                for (const QVariant &arg : args) {
                    if (arg.userType() != strokeType)
                        continue;
                    const DrawUnitEntity stroke = arg.value<DrawUnitEntity>();
                    for (const int packed : stroke.ptArray)
                        StrokeCodec::unpackPoint(packed);
                    StrokeCodec::unpackColor(stroke.color);
                }
            }
        }
        pelto::fuzz::drainEvents();
    }
    Singleton<SendAndReceiveMsg>::destroy();
    return 0;
}
