/*
 * Writes the seconds to a side file, then moves it to path.
 */
#include "tests/support/ServerClock.h"

#include <QByteArray>
#include <QFile>

namespace pelto::test {

bool setServerClock(const QString &path, qint64 secs)
{
    QFile clock(path + QStringLiteral(".new"));
    if (!clock.open(QIODevice::WriteOnly) || clock.write(QByteArray::number(secs)) <= 0)
        return false;
    clock.close();
    // QFile::rename refuses an existing target, so the old file goes first.
    return (QFile::remove(path) || !QFile::exists(path)) && clock.rename(path);
}

} // namespace pelto::test
