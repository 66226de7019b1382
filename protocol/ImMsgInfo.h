// What every typed receive signal passes beside the payload: who sent the message.
#pragma once

#include <QMetaType>
#include <QString>

struct ImMsgInfo
{
    QString uid; // the envelope's sender
};

Q_DECLARE_METATYPE(ImMsgInfo)
