// A message the older signalling wrapper keeps until its send result arrives.
#pragma once

#include <QString>
#include <QtGlobal>

struct AgoraMsgRecord
{
    QString id;
    QString content;
    QString peerId;
    qint64 timestamp = 0;

    QString toString() const;
};
