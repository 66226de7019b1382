// Measures the length of each audio material of a class by asking the file server, audio by audio.
#pragma once

#include "core/Singleton.h"
#include "net/BaseEntity.h"
#include "net/MaterialRecords.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;

// The "voice" address of an audio material -> its length in milliseconds.
using DurationMap = QMap<QString, int>;
Q_DECLARE_METATYPE(DurationMap)

// Milliseconds of an audio information answer {"format":{"duration":"<seconds>"}}; 0 on any fault.
int parseAudioDuration(const QString &answer);

// One for the program; GUI thread only. The map is never cleared: it grows over the classes of a run.
class RequestAudioInfos : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(RequestAudioInfos)
public:
    // Measures the list from its start; an answer still due for an earlier list is dropped.
    void request(QObject *receiver, const QList<VoiceMaterial> &voices);
    DurationMap durations() const { return m_durations; }

signals:
    void signal_onSuccess(DurationMap durations);
    void signal_onCurAudioSuccess(QString voiceId, int duration);
    void signal_onFailure(BaseEntity baseEntity);

public slots:
    void slot_onRawSuccess(QString response);
    void slot_onFailure(BaseEntity baseEntity);

private:
    RequestAudioInfos() = default;
    void downloadImpl();
    void dropCurrentRequest();

    QPointer<QObject> m_receiver;
    QPointer<EntityNetworkReplyHolder> m_holder;
    QList<VoiceMaterial> m_queue;
    DurationMap m_durations;
};
