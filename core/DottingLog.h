// The event log: one JSON record per line, time-stamped in server time.
#pragma once

#include "core/LineLogFile.h"
#include "core/Singleton.h"

#include <QString>

// Its offset is also read by the log manager and the MQTT heartbeat.
class DottingLog : public LineLogFile
{
    PELTO_SINGLETON(DottingLog)

public:
    // body: the members of the record without braces ("event_id":…,"event_name":…[,"attribute":{…}]).
    void write(const QString &body);

    ~DottingLog();

private:
    DottingLog();
};
