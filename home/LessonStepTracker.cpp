/*
 * Sends a lesson event to the server and reports an accepted step by signal. Requests are kept by
 * step number, while the class id travels inside the callbacks, so an answer names the class it
 * was sent for.
 */
#include "home/LessonStepTracker.h"

#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "net/SuccessEntity.h"

#include <QDebug>

namespace {

constexpr int kSuccessCode = 200;

} // namespace

LessonStepTracker::LessonStepTracker(QObject *parent)
    : QObject(parent)
{ }

EntityNetworkReplyHolder *LessonStepTracker::request(int step) const
{
    // The result is null for a step that was never saved and once the request object is gone.
    return m_requests.value(step).data();
}

void LessonStepTracker::save(int step, int type, const QString &classId, const Texts &texts)
{
    qInfo().noquote() << QString::fromLatin1(texts.startLine).arg(type).arg(classId);
    EntityNetworkReplyHolder *holder = StudentApis::instance()->saveLessonEvents(this, type, classId);
    holder->setAutoDelete(true);
    m_requests.insert(step, holder);
    // The texts are copied because the answer arrives after save() has returned, when the caller's
    // struct may no longer exist.
    const QString unreadable = QString::fromLatin1(texts.unreadableLine);
    const QString failure = QString::fromLatin1(texts.failureLine);
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this,
        [this, step, classId, unreadable](const QString &response) {
            StatusEntity entity;
            parseStatusResponse(response, entity);
            if (entity.isEmpty()) {
                qCritical().noquote() << unreadable;
                return;
            }
            // An answer with another code emits nothing, so the owner's flag stays unchanged.
            if (entity.errorCode == kSuccessCode)
                emit signal_stepSaved(step, classId, entity.status);
        });
    connect(
        holder, &EntityNetworkReplyHolder::signal_onFailure, this, [classId, failure](const BaseEntity &baseEntity) {
            qCritical().noquote() << failure.arg(classId).arg(baseEntity.errorCode).arg(baseEntity.errorMsg);
        });
}
