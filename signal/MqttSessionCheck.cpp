/*
 * Asks the API server for the class's information and reads from the reply whether the session
 * still stands. ask() numbers each question, the reply goes through readSuccess() or
 * readFailure(), and finish() emits answered() only for the question that is still current.
 */
#include "signal/MqttSessionCheck.h"

#include "core/JsonText.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QDebug>
#include <QJsonObject>

namespace {

// The server's "please log in".
constexpr int kNoSession = 401;

} // namespace

MqttSessionCheck::MqttSessionCheck(QObject *parent)
    : QObject(parent)
{ }

MqttSessionCheck::Verdict MqttSessionCheck::readSuccess(const QString &response)
{
    // Only the class's own information shows that the server took the session; a bare success proves nothing, and
    // nor does a text the checked reader refuses (a key twice in one object, a raw NUL byte).
    const QJsonDocument document = parseJsonText(response.toUtf8());
    // The data value has to be an object, though it may be empty: {"data":{}} gives Stands, while
    // {"data":null} or {"code":0} gives Unknown.
    return document.isObject() && document.object().value(QStringLiteral("data")).isObject() ? Verdict::Stands
                                                                                             : Verdict::Unknown;
}

MqttSessionCheck::Verdict MqttSessionCheck::readFailure(const BaseEntity &answer)
{
    return answer.errorCode == kNoSession ? Verdict::Ended : Verdict::Unknown;
}

void MqttSessionCheck::ask(const QString &classId)
{
    // The lambdas below keep this number, so a late reply to question 1 is dropped once m_question
    // is 2.
    const quint64 question = ++m_question;
    m_asking = true;
    EntityNetworkReplyHolder *reply = StudentApis::instance()->getClassInfo(this, classId);
    if (!reply) {
        // Without a reply object answered() is emitted before ask() returns, so the caller has to
        // be ready for it by then.
        finish(question, Verdict::Unknown, QStringLiteral("the API server could not be asked"));
        return;
    }
    reply->setAutoDelete(true);
    connect(reply, &EntityNetworkReplyHolder::signal_onSuccess, this, [this, question](const QString &response) {
        const Verdict verdict = readSuccess(response);
        finish(question, verdict,
            verdict == Verdict::Stands ? QStringLiteral("the class's information")
                                       : QStringLiteral("a success without the class's information"));
    });
    connect(reply, &EntityNetworkReplyHolder::signal_onFailure, this, [this, question](const BaseEntity &answer) {
        finish(question, readFailure(answer), QStringLiteral("error code %1").arg(answer.errorCode));
    });
}

void MqttSessionCheck::cancel()
{
    ++m_question;
    m_asking = false;
}

void MqttSessionCheck::finish(quint64 question, Verdict verdict, const QString &detail)
{
    if (question != m_question || !m_asking) {
        qInfo().noquote() << QStringLiteral("newMqtt: the API server's answer about a connection the broker ended "
                                            "came after it stopped mattering; not acted on");
        return;
    }
    // Cleared before the signal, so a slot may call ask() again and its new question stays open.
    m_asking = false;
    emit answered(verdict, detail);
}
