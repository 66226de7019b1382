/*
 * Turns a click on the cancel link into a question, a request and one of two outcome signals.
 * onLinkClicked decides by the canCancel value whether to refuse, ask or do nothing, and a yes
 * leads to send. The answer comes back through the reply holder's signals, where m_answered
 * carries what the raw response said over to the failure handler. A DialogHandler, when given,
 * stands in for the dialogs and answers at once.
 */
#include "home/LessonCancelRequest.h"

#include "home/ReplySlots.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "net/SuccessEntity.h"
#include "widgets/CustomMessageDialog.h"
#include "widgets/CustomMessageDialogEx.h"

#include <QDebug>

namespace {

// Compared with the code inside the parsed SuccessEntity; the envelope's errorCode is judged
// separately, against zero.
constexpr int kSuccessCode = 200;

QString refusedText()
{
    return QStringLiteral("两小时内课程无法取消");
}

QString inCardFont(const QString &text)
{
    return QStringLiteral("<font style = 'font-family:MicrosoftYaHei; font-size:22px; color:#525252;'>%1</font>")
        .arg(text);
}

// A modal dialog in the cards' font that frees itself when closed.
template<typename Dialog> Dialog *cardDialog(QWidget *parent, const QString &text)
{
    // Never deleted by hand: closing frees it, so callers must not keep the pointer past that.
    auto *dialog = new Dialog(parent);
    dialog->setAttribute(Qt::WA_ShowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setCenterAligned(true);
    dialog->setText(inCardFont(text));
    return dialog;
}

} // namespace

LessonCancelRequest::LessonCancelRequest(QObject *parent)
    : QObject(parent)
{ }

void LessonCancelRequest::showMessage(const QString &text, QWidget *dialogParent, const DialogHandler &handler)
{
    if (handler) {
        handler(text, false);
        return;
    }
    auto *dialog = cardDialog<CustomMessageDialog>(dialogParent, text);
    dialog->setButtonText(QStringLiteral("确定"));
    dialog->show();
}

void LessonCancelRequest::onLinkClicked(
    int canCancel, const QString &classId, QWidget *dialogParent, const DialogHandler &handler)
{
    if (canCancel == 2) {
        showMessage(refusedText(), dialogParent, handler);
        return;
    }
    // Any value other than 1 or 2 makes the click do nothing.
    if (canCancel != 1)
        return;
    const QString question = QStringLiteral("是否确定取消课程？");
    if (handler) {
        if (handler(question, true))
            send(classId);
        return;
    }
    auto *dialog = cardDialog<CustomMessageDialogEx>(dialogParent, question);
    // The dialog is shown without blocking, so classId is copied into the lambda and the request
    // goes out later, when the student picks an answer.
    connect(dialog, &CustomMessageDialogEx::signal_SelectResult, this, [this, classId](bool cancel) {
        if (cancel)
            send(classId);
    });
    dialog->show();
}

EntityNetworkReplyHolder *LessonCancelRequest::request() const
{
    return m_request.data();
}

void LessonCancelRequest::send(const QString &classId)
{
    // Cleared for each request, or a refusal of the previous one would make a lost connection look
    // like a refusal.
    m_answered = false;
    // Has to precede the connects, which reach the new holder through m_request.
    holdReply(m_request, StudentApis::instance()->cancelClass(this, classId), this);
    // The reply holder reports a refusal as a failure: the server's envelope tells it from a lost connection.
    connect(m_request, &EntityNetworkReplyHolder::signal_onRawSuccess, this, [this](const QString &response) {
        BaseEntity envelope;
        // Set only for a readable envelope with a nonzero code, and it counts only because the raw
        // response is reported ahead of the failure.
        m_answered = parseBaseEntity(response, envelope) && envelope.errorCode != 0;
    });
    connect(m_request, &EntityNetworkReplyHolder::signal_onSuccess, this, [this](const QString &response) {
        SuccessEntity entity;
        parseSuccessResponse(response, entity);
        if (entity.isEmpty()) {
            qCritical("Post cancel class event response process error");
            return;
        }
        // Any other code in a parsed answer is shown as the two-hour refusal, with the refused
        // flag set.
        if (entity.errorCode == kSuccessCode)
            emit signal_cancelled();
        else
            emit signal_failed(refusedText(), true);
    });
    connect(m_request, &EntityNetworkReplyHolder::signal_onFailure, this, [this](const BaseEntity &baseEntity) {
        qCritical().noquote() << QStringLiteral("Post cancel class failed: errorCode: %1, errorMsg: %2")
                                     .arg(baseEntity.errorCode)
                                     .arg(baseEntity.errorMsg);
        // An envelope with errorCode 5, say, has set the flag and gives the refusal text with
        // true; with no readable answer it stays false, and the student is told to retry.
        if (m_answered)
            emit signal_failed(refusedText(), true);
        else
            emit signal_failed(QStringLiteral("请求网络失败，请重新再试"), false);
    });
}
