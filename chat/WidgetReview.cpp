/*
 * Collects a star score and a comment and saves them for one class. A star click goes through
 * setScore, which keeps m_score and the buttons in step. Submit checks score and comment, hands
 * them over with the class id and then waits for one of two signals. Success closes the window,
 * while failure leaves it open with the input in place for another try. setClassId has to be
 * called before the submit.
 */
#include "chat/WidgetReview.h"

#include "core/ActionLog.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/promptMessageWidget.h"

#include "ui_WidgetReview.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtDebug>

#include <cstdlib>

WidgetReview::WidgetReview(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetReview>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // A plain widget paints its sheet's background only when asked to.
    ui->widget->setAttribute(Qt::WA_StyledBackground);
    m_stars = {ui->btnStar1, ui->btnStar2, ui->btnStar3, ui->btnStar4, ui->btnStar5};
    // Scores start at 1 and the list at 0, so the button at index 2 sets score 3. The lambda
    // copies i, as the loop variable is gone by the time of a click.
    for (int i = 1; i <= m_stars.size(); ++i)
        connect(m_stars.at(i - 1), &QPushButton::clicked, this, [this, i] { setScore(i); });
}

WidgetReview::~WidgetReview() = default;

QPlainTextEdit *WidgetReview::commentEdit() const
{
    return ui->textEditComment;
}

void WidgetReview::setScore(int score)
{
    // Values out of range are clamped: 7 becomes 5 and -1 becomes 0. With a score of 3 the buttons
    // at 0, 1 and 2 are checked and those at 3 and 4 cleared.
    m_score = qBound(0, score, kStars);
    for (int i = 0; i < m_stars.size(); ++i)
        m_stars.at(i)->setChecked(i < m_score);
}

void WidgetReview::on_btnSubmit_clicked()
{
    const QString comment = ui->textEditComment->toPlainText();
    if (m_score < 1) {
        showPromptMessage(QStringLiteral("请点击星星进行评分！"), this, 2, false);
        return;
    }
    // A score of 1 to 3 needs a comment; 4 and 5 may go without one.
    if (m_score <= 3 && comment.isEmpty()) {
        showPromptMessage(QStringLiteral("请写下你对老师的建议"), this, 2, false);
        return;
    }
    qInfo("<ClassReview> on_btnSubmit_clicked");
    ActionLog::instance()->actionClick(
        QStringLiteral("click_review_submit"), QStringLiteral("{score:%1,comment:%2}").arg(m_score).arg(comment));
    // The answer of an earlier submit no longer concerns this one.
    if (m_saveReply)
        m_saveReply->disconnect(this);
    m_saveReply = StudentApis::instance()->saveComment(this, m_classId, m_score, comment);
    connect(m_saveReply, &EntityNetworkReplyHolder::signal_onSuccess, this, &WidgetReview::slot_onSuccess_saveComment);
    connect(m_saveReply, &EntityNetworkReplyHolder::signal_onFailure, this, &WidgetReview::slot_onFailure_saveComment);
}

void WidgetReview::slot_onSuccess_saveComment(QString response)
{
    qInfo().noquote() << QStringLiteral("<ClassReview> slot_onSuccess_saveComment, response:") << response;
    close();
}

void WidgetReview::slot_onFailure_saveComment(BaseEntity baseEntity)
{
    // The sign is dropped, so -7 and 7 give the same text. 7, 8 and 99 are told as a network
    // error, other codes as a failed submit.
    const int code = std::abs(baseEntity.errorCode);
    const QString text = (code == 7 || code == 8 || code == 99) ? QStringLiteral("网络错误，请检查网络!")
                                                                : QStringLiteral("评论发送失败，请重新提交！");
    qInfo().noquote() << QStringLiteral("<ClassReview> slot_onFailure_saveComment, errCode:") << baseEntity.errorCode;
    showPromptMessage(text, nullptr, 2, false);
}

void WidgetReview::on_btnClose_clicked()
{
    qInfo("<ClassReview> on_btnClose_clicked");
    close();
}
