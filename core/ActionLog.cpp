/*
 * Turns user actions and notable steps into single comma-separated lines and hands them to the
 * line log it is built on. The action methods differ in the kind they pass to write(), which joins
 * the prefix, the name and the information; errors also go to Qt's critical output.
 */
#include "core/ActionLog.h"

#include "core/BuiltinSettings.h"
#include "core/LogClock.h"

#include <QDebug>

namespace {

// Name and information are free texts; a line break in them would split the record in two.
QString oneLine(const QString &text)
{
    // Each break character becomes one space, so "\r\n" leaves two. Commas are kept: they do no
    // harm in the information, which is the last field, but one in a name would shift the fields
    // after it.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace

ActionLog::ActionLog()
    : LineLogFile("Create ActionLog file error.")
{ }

ActionLog::~ActionLog() = default;

void ActionLog::actionError(const QString &name, const QString &info)
{
    qCritical().noquote() << QStringLiteral("actionError -> actionName:%1, actionInfo:%2").arg(name, info);
    write(kError, info, name);
}

void ActionLog::actionNormal(const QString &name, const QString &info)
{
    write(kNormal, info, name);
}

void ActionLog::actionClick(const QString &name, const QString &info)
{
    write(kClick, info, name);
}

void ActionLog::actionIm(const QString &name, const QString &info)
{
    write(kIm, info, name);
}

QString ActionLog::kindText(int kind)
{
    switch (kind) {
    case kError:
        return QStringLiteral("error");
    case kNormal:
        return QStringLiteral("normal");
    case kClick:
        return QStringLiteral("click");
    case kIm:
        return QStringLiteral("im");
    // An unknown kind is still written, as a line whose first field is empty.
    default:
        return QString();
    }
}

QString ActionLog::linePrefix(int kind) const
{
    // The offset is added to the log clock, so the stamp is in milliseconds of the corrected time.
    const qint64 stamp = logClockMs() + timeOffset();
    return kindText(kind) + QStringLiteral(",1,") + appVersion() + QLatin1Char(',') + QString::number(stamp)
        + QLatin1Char(',');
}

// The information comes before the name in the parameters but after it in the line; both are
// QString, so the compiler will not notice a swap.
void ActionLog::write(int kind, const QString &info, const QString &name)
{
    writeLine(linePrefix(kind) + oneLine(name) + QLatin1Char(',') + oneLine(info), true);
}
