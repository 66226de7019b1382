/*
 * Puts all four fields on one line, with the content unmasked.
 */
#include "signal/AgoraMsgRecord.h"

QString AgoraMsgRecord::toString() const
{
    return QStringLiteral("id:%1, peerId:%2, content:%3, timestamp:%4")
        .arg(id, peerId, content, QString::number(timestamp));
}
