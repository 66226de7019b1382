// The service's own sender ids from the built-in settings: the senders the service gives its commands from.
#pragma once

#include <QStringList>

// The ids the service sends its commands from in every class (kick-out, restart, engine switch, notices), from
// the comma-separated "service_senders" of the "Signal" group; empty when none is set.
QStringList serviceSenderIds();
