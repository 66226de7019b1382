// Turns off Nagle's delay on the process's TCP connections to a port, for libraries that open their
// sockets out of our reach (the MQTT client). Small messages answered by small messages otherwise wait
// for the peer's delayed acknowledgement, about 40 ms each way.
#pragma once

#include <QtGlobal>

namespace platform {

// Sets TCP_NODELAY on every connected TCP socket of this process whose peer port is peerPort; returns
// how many sockets were changed (those already set are not counted). Linux: reads /proc/self/fd.
int setNoDelayOnConnectionsTo(quint16 peerPort);

} // namespace platform
