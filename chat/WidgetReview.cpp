#include "chat/WidgetReview.h"

#include "core/ActionLog.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"
#include "widgets/promptMessageWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtDebug>

#include <cstdlib>

WidgetReview::WidgetReview(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("WidgetReview"));
    setWindowTitle(QStringLiteral("Form"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    resize(420, 320);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(1, 1, 1, 1);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("widget"));
    body->setAttribute(Qt::WA_StyledBackground);
    root->addWidget(body);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(20, 10, 10, 16);

    auto *titleRow = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("课堂评价"), body);
    caption->setObjectName(QStringLiteral("labelReviewTitle"));
    titleRow->addWidget(caption);
    titleRow->addStretch();
    auto *close = new QPushButton(body);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(20, 20);
    titleRow->addWidget(close);
    stack->addLayout(titleRow);

    auto *starRow = new QHBoxLayout;
    starRow->addStretch();
    for (int i = 1; i <= kStars; ++i) {
        auto *star = new QPushButton(body);
        star->setObjectName(QStringLiteral("btnStar%1").arg(i));
        star->setCheckable(true);
        star->setFixedSize(36, 36);
        starRow->addWidget(star);
        m_stars.append(star);
        connect(star, &QPushButton::clicked, this, [this, i] { setScore(i); });
    }
    starRow->addStretch();
    stack->addLayout(starRow);

    m_comment = new QPlainTextEdit(body);
    m_comment->setObjectName(QStringLiteral("textEditComment"));
    m_comment->setPlaceholderText(QStringLiteral("请写下你对老师的建议"));
    stack->addWidget(m_comment, 1);

    auto *submit = new QPushButton(QStringLiteral("提交"), body);
    submit->setObjectName(QStringLiteral("btnSubmit"));
    submit->setMinimumHeight(40);
    submit->setMaximumWidth(120);
    stack->addWidget(submit, 0, Qt::AlignHCenter);

    connect(close, &QPushButton::clicked, this, &WidgetReview::on_btnClose_clicked);
    connect(submit, &QPushButton::clicked, this, &WidgetReview::on_btnSubmit_clicked);
}

WidgetReview::~WidgetReview() = default;

void WidgetReview::setScore(int score)
{
    m_score = qBound(0, score, kStars);
    for (int i = 0; i < m_stars.size(); ++i)
        m_stars.at(i)->setChecked(i < m_score);
}

void WidgetReview::on_btnSubmit_clicked()
{
    const QString comment = m_comment->toPlainText();
    if (m_score < 1) {
        showPromptMessage(QStringLiteral("请点击星星进行评分！"), this, 2, false);
        return;
    }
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
