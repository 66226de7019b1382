#include "home/LessonCancelRequest.h"

#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "net/SuccessEntity.h"

#include <QDebug>

namespace {

constexpr int kSuccessCode = 200;

QString refusedText()
{
    return QStringLiteral("两小时内课程无法取消");
}

} // namespace

LessonCancelRequest::LessonCancelRequest(QObject *parent)
    : QObject(parent)
{ }

EntityNetworkReplyHolder *LessonCancelRequest::request() const
{
    return m_request.data();
}

void LessonCancelRequest::send(const QString &classId)
{
    if (m_request) {
        m_request->disconnect(this);
        m_request->abort();
        m_request->deleteLater();
        m_request = nullptr;
    }
    m_answered = false;
    m_request = StudentApis::instance()->cancelClass(this, classId);
    m_request->setAutoDelete(true);
    // The reply holder reports a refusal as a failure: the server's envelope tells it from a lost connection.
    connect(m_request, &EntityNetworkReplyHolder::signal_onRawSuccess, this, [this](const QString &response) {
        BaseEntity envelope;
        m_answered = parseBaseEntity(response, envelope) && envelope.errorCode != 0;
    });
    connect(m_request, &EntityNetworkReplyHolder::signal_onSuccess, this, [this](const QString &response) {
        SuccessEntity entity;
        parseSuccessResponse(response, entity);
        if (entity.isEmpty()) {
            qCritical("Post cancel class event response process error");
            return;
        }
        if (entity.errorCode == kSuccessCode)
            emit signal_cancelled();
        else
            emit signal_failed(refusedText(), true);
    });
    connect(m_request, &EntityNetworkReplyHolder::signal_onFailure, this, [this](const BaseEntity &baseEntity) {
        qCritical().noquote() << QStringLiteral("Post cancel class failed: errorCode: %1, errorMsg: %2")
                                     .arg(baseEntity.errorCode)
                                     .arg(baseEntity.errorMsg);
        if (m_answered)
            emit signal_failed(refusedText(), true);
        else
            emit signal_failed(QStringLiteral("请求网络失败，请重新再试"), false);
    });
}
