#include "core/DottingLog.h"

#include "core/LogClock.h"
#include "core/LogMask.h"

DottingLog::DottingLog()
    : LineLogFile("Create DottingLog file error.")
{ }

DottingLog::~DottingLog() = default;

void DottingLog::write(const QString &body)
{
    // The file is uploaded: received chat and server texts in it are masked as in the main log. One record per line: a
    // raw line break (only possible in a caller-made body) is JSON blank space.
    QString members = maskSecrets(body);
    members.replace(QLatin1Char('\r'), QLatin1Char(' '));
    members.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString line = QStringLiteral("{\"timestamp\":") + QString::number(logClockMs() + timeOffset());
    if (!members.isEmpty())
        line += QLatin1Char(',') + members;
    line += QLatin1Char('}');
    writeLine(line, false);
}
