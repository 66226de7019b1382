/*
 * Relays the signals of one wrapped reply and turns its raw answer into a verdict. A successful
 * transfer is parsed as an envelope, and its error code decides between success and failure; a
 * transport error becomes a failure entity directly. The object owns the wrapped reply and, when
 * auto-delete is on, schedules its own deletion at the end of the call.
 */
#include "net/EntityNetworkReplyHolder.h"

#include "core/ActionLog.h"
#include "core/BuiltinSettings.h"
#include "core/EventRecord.h"
#include "core/LogMask.h"
#include "net/HttpUtil.h"
#include "net/NetWorkReplyHolder.h"

#include <QDebug>

namespace {

constexpr int kSuccessCode = 200;
constexpr int kEmptyAnswerCode = 5000;

QString pointerText(const void *p)
{
    // Hexadecimal without a prefix, so address 255 is logged as "ff".
    return QString::number(quintptr(p), 16);
}

} // namespace

EntityNetworkReplyHolder::EntityNetworkReplyHolder(QObject *parent, NetWorkReplyHolder *holder)
    : QObject(parent)
{
    attachReplyHolder(holder);
}

EntityNetworkReplyHolder::~EntityNetworkReplyHolder()
{
    qInfo("network reply:EntityNetworkReplyHolder dies this:%s", qPrintable(pointerText(this)));
    if (m_holder) {
        qInfo(
            "network reply:NetWorkReplyHolder dies in entity NetWorkReplyHolder:%s", qPrintable(pointerText(m_holder)));
        // Deleted here by hand because the wrapped reply is a plain pointer and is not made a
        // child of this object.
        delete m_holder;
        m_holder = nullptr;
    }
}

void EntityNetworkReplyHolder::attachReplyHolder(NetWorkReplyHolder *holder)
{
    // Attaching switches auto-delete off, so setAutoDelete has to be called after construction or
    // a later attach to have effect.
    m_autoDelete = false;
    m_holder = holder;
    if (!m_holder)
        return;
    connect(m_holder, &NetWorkReplyHolder::signal_onStart, this, &EntityNetworkReplyHolder::slot_onStart);
    connect(m_holder, &NetWorkReplyHolder::signal_onFinish, this, &EntityNetworkReplyHolder::slot_onFinish);
    connect(m_holder, &NetWorkReplyHolder::signal_onSuccess, this, &EntityNetworkReplyHolder::slot_onSuccess);
    connect(m_holder, &NetWorkReplyHolder::signal_onFailure, this, &EntityNetworkReplyHolder::slot_onFailure);
    connect(m_holder, &NetWorkReplyHolder::signal_onAbort, this, &EntityNetworkReplyHolder::slot_onAbort);
}

void EntityNetworkReplyHolder::abort()
{
    if (m_holder)
        m_holder->abort();
}

QString EntityNetworkReplyHolder::getUrl() const
{
    return m_holder ? m_holder->getUrl() : QString();
}

void EntityNetworkReplyHolder::slot_onStart()
{
    emit signal_onStart();
}

void EntityNetworkReplyHolder::slot_onFinish()
{
    emit signal_onFinish();
    // Released after the emit, and only through deleteLater, so the object outlives the receivers
    // of its last signal.
    releaseIfAutoDelete();
}

void EntityNetworkReplyHolder::slot_onAbort()
{
    emit signal_onAbort();
    releaseIfAutoDelete();
}

void EntityNetworkReplyHolder::releaseIfAutoDelete()
{
    // On a time-out this runs twice, once for the failure and once for the abort; repeated
    // deleteLater calls still delete the object once.
    if (!m_autoDelete)
        return;
    qInfo("autodeleted, this:%s", qPrintable(pointerText(this)));
    deleteLater();
}

void EntityNetworkReplyHolder::slot_onSuccess(const QString &response)
{
    if (!m_holder)
        return;
    qInfo("signal_onSuccess, url:%s, response:%s", qUtf8Printable(maskSecrets(m_holder->getRequestUrl())),
        qUtf8Printable(maskSecrets(response)));
    // Raw listeners get the answer before it is judged, so they also see answers that end as
    // failures.
    emit signal_onRawSuccess(response);
    if (m_plainAnswer) {
        emit signal_onSuccess(response);
        return;
    }

    BaseEntity entity;
    parseBaseEntity(response, entity);
    // A delivered answer is not yet a success: only code 200 inside the envelope counts, and any
    // other code goes to signal_onFailure with the parsed entity.
    if (entity.errorCode == kSuccessCode) {
        emit signal_onSuccess(response);
        return;
    }

    // An empty body has no code of its own, so receivers get 5000 instead of whatever the entity
    // held after parsing.
    if (response.isEmpty())
        entity.errorCode = kEmptyAnswerCode;
    emit signal_onFailure(entity);
    // The holder is read again after the failure was emitted, which is why receivers may not
    // delete this object directly inside their slot. Finish is still to come, so nothing is
    // released here.
    ActionLog::instance()->actionError(apiFailureEventName(m_holder->getRequestUrl()), maskSecrets(response));
    EventRecord(102, QStringLiteral("http_error"))
        .number(QStringLiteral("source"), qint64(roleCode().toInt()))
        .number(QStringLiteral("type"), qint64(1))
        .number(QStringLiteral("error_code"), qint64(entity.errorCode))
        .write();
}

void EntityNetworkReplyHolder::slot_onFailure(int errorCode)
{
    if (!m_holder)
        return;
    // A failed https call is reported as it is: sending it again over plain http would hand the
    // session cookie and any password hash or token to whoever blocked the https connection.
    qCritical("accessError, errCode:%d", errorCode);
    emit signal_onFailure(BaseEntity(errorCode, QStringLiteral("failed")));
    // A transport failure or time-out ends the call without signal_onFinish.
    releaseIfAutoDelete();
}
