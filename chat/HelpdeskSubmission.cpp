/*
 * Tracks one helpdesk report from send to result. m_token is the shared state: -1 means nothing is
 * pending, and a result counts only when its token equals the pending one. A send starts the
 * timer; delivery, failure or timeout stops it. After isDelivered returns true the token stays set
 * until finishDelivered clears it.
 */
#include "chat/HelpdeskSubmission.h"

#include "chat/ClassChat.h"
#include "core/ActionLog.h"
#include "core/LogMask.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "widgets/promptMessageWidget.h"

#include <QTimer>
#include <QWidget>
#include <QtDebug>

HelpdeskSubmission::HelpdeskSubmission(QWidget *form, const QString &failureText)
    : QObject(form)
    , m_form(form)
    , m_failureText(failureText)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDefaultTimeoutMs);
}

void HelpdeskSubmission::setChat(ClassChat *chat)
{
    m_chat = chat;
}

ClassChat *HelpdeskSubmission::chat() const
{
    return m_chat;
}

void HelpdeskSubmission::send(const HelpdeskTeacherEntiry &report)
{
    ActionLog::instance()->actionClick(QStringLiteral("click_helpdesk_submit"),
        QStringLiteral("{description:%1}").arg(maskSecrets(report.description)));
    // m_chat is a QPointer, so a chat already destroyed reads as null and takes the same failure
    // path as no chat. Token 0 counts as a successful send.
    m_token = m_chat != nullptr ? m_chat->sendHelpdeskReport(report) : -1;
    if (m_token < 0) {
        qInfo().noquote() << QStringLiteral("submit helpdesk information failure! token:") << m_token;
        showFailure();
        return;
    }
    m_timer->start();
}

bool HelpdeskSubmission::isDelivered(int token)
{
    // The first test is needed because a token of -1 would otherwise match the idle state.
    if (m_token < 0 || token != m_token)
        return false;
    qInfo().noquote()
        << QStringLiteral("submit helpdesk information success! submitToken:%1, token:%2").arg(m_token).arg(token);
    m_timer->stop();
    return true;
}

void HelpdeskSubmission::finishDelivered()
{
    m_token = -1;
}

void HelpdeskSubmission::deliveryFailed(int token, int errCode, const QString &errMsg)
{
    if (m_token < 0 || token != m_token)
        return;
    qInfo().noquote()
        << QStringLiteral("submit helpdesk information failure! submitToken:%1, token:%2").arg(m_token).arg(token)
        << errCode << errMsg;
    showFailure();
}

void HelpdeskSubmission::timedOut()
{
    // A timeout with nothing pending shows no toast.
    if (m_token < 0)
        return;
    qWarning().noquote() << QStringLiteral("submit helpdesk information timed out! submitToken:%1").arg(m_token);
    showFailure();
}

void HelpdeskSubmission::showFailure()
{
    m_timer->stop();
    showPromptMessage(m_failureText, m_form, 2, false);
    // With the token cleared, a late result for this report is ignored.
    m_token = -1;
}
