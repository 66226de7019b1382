/*
 * Works through a list of voice addresses one request at a time and collects their lengths in a
 * map. downloadImpl asks for the first item, slot_onRawSuccess stores its length, removes it and
 * calls downloadImpl again, until the empty queue leads to the final signal. A new request() drops
 * the running one and replaces the queue, but keeps the lengths gathered so far.
 */
#include "net/RequestAudioInfos.h"

#include "core/JsonText.h"
#include "core/LogMask.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/QueuedRequests.h"
#include "net/StudentApis.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

int parseAudioDuration(const QString &answer)
{
    QJsonParseError error {};
    const QJsonDocument doc = parseJsonText(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(answer));
        return 0;
    }
    const QJsonObject root = doc.object();
    if (root.isEmpty()) {
        qCritical("root is empty");
        return 0;
    }
    const QJsonValue format = root.value(QStringLiteral("format"));
    if (!format.isObject()) {
        qCritical("error formatJsonValue");
        return 0;
    }
    const QJsonObject formatObj = format.toObject();
    if (formatObj.isEmpty()) {
        qCritical("formatObj is empty");
        return 0;
    }
    const QJsonValue duration = formatObj.value(QStringLiteral("duration"));
    bool ok = false;
    // Only a duration written as a string counts; a JSON number leaves ok false and ends as 0.
    const double seconds = duration.isString() ? duration.toString().toDouble(&ok) : 0.0;
    // Only a finite, non-negative length that fits the millisecond count is a length.
    const double ms = seconds * 1000.0;
    if (!ok || !std::isfinite(ms) || ms < 0 || ms > double(std::numeric_limits<int>::max())) {
        qCritical("duration is wrong");
        return 0;
    }
    // Fractions of a millisecond are cut off, not rounded: "1.2345" is 1234.5 ms and gives 1234.
    const int result = int(ms);
    qInfo("duration:%d", result);
    return result;
}

void RequestAudioInfos::request(QObject *receiver, const QList<VoiceMaterial> &voices)
{
    m_receiver = receiver;
    dropCurrentRequest();
    m_queue = voices;
    downloadImpl();
}

void RequestAudioInfos::dropCurrentRequest()
{
    if (!m_holder)
        return;
    // Disconnected before the abort, so nothing from the old request can reach the slots and be
    // booked on the new queue.
    m_holder->disconnect(this);
    m_holder->abort();
    m_holder->deleteLater();
    m_holder = nullptr;
}

void RequestAudioInfos::downloadImpl()
{
    qInfo("downloadImpl");
    if (m_queue.isEmpty()) {
        qWarning("no audio files left, emit signal_onSuccess");
        // The map holds the lengths of earlier lists too, so receivers look up their own
        // addresses.
        emit signal_onSuccess(m_durations);
        return;
    }
    const QString url = m_queue.first().voice + QStringLiteral("?avinfo");
    m_holder = StudentApis::instance()->getByUrl(m_receiver.data(), url);
    if (!m_holder) {
        qCritical("audio info request for %s was not made", qUtf8Printable(maskSecrets(url)));
        return;
    }
    connect(m_holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this, &RequestAudioInfos::slot_onRawSuccess);
    connect(m_holder, &EntityNetworkReplyHolder::signal_onFailure, this, &RequestAudioInfos::slot_onFailure);
}

void RequestAudioInfos::slot_onRawSuccess(QString response)
{
    if (m_queue.isEmpty())
        return;
    // Copied, because the queue's first item is removed below. An answer that cannot be read is
    // stored as 0, and the walk goes on.
    const QString key = m_queue.first().voice;
    const int duration = parseAudioDuration(response);
    m_durations[key] = duration;
    emit signal_onCurAudioSuccess(key, duration);
    finishFirstRequest(m_queue, m_holder, this);
    downloadImpl();
}

void RequestAudioInfos::slot_onFailure(BaseEntity baseEntity)
{
    // A failure without a code or text has nothing to report.
    if (baseEntity.isEmpty())
        return;
    qCritical("slot_onFailure%s", qUtf8Printable(baseEntity.toString()));
    // The queue is not advanced: the remaining items wait until request() is called again.
    emit signal_onFailure(baseEntity);
}
