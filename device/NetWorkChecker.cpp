/*
 * Emits false and logs the reason when a finished lookup carries an error, else true.
 */
#include "device/NetWorkChecker.h"

#include <QtDebug>

void NetWorkChecker::slot_onLookupHost(QHostInfo host)
{
    if (host.error() != QHostInfo::NoError) {
        qDebug().noquote() << "Lookup failed:" << host.errorString();
        emit signalLookUpHostResult(false);
        return;
    }
    emit signalLookUpHostResult(true);
}
